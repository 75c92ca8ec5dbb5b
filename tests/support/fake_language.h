#pragma once

#include "platform/system_language.h"

#include <memory>

// Makes the system language a fixed identifier for the life of the guard.
class ScopedSystemLanguage {
public:
    explicit ScopedSystemLanguage(int languageId);
    ~ScopedSystemLanguage();
    ScopedSystemLanguage(const ScopedSystemLanguage&) = delete;
    ScopedSystemLanguage& operator=(const ScopedSystemLanguage&) = delete;

private:
    std::unique_ptr<SystemLanguage> m_previous;
};
