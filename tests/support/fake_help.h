/*
 * A guard that keeps the service it replaced in m_previous and exposes the recorded topics in the
 * order they were requested.
 */
#pragma once

#include "platform/help_service.h"

#include <memory>
#include <vector>

// Records the help topics asked for while installed.
class ScopedFakeHelp {
public:
    ScopedFakeHelp();
    ~ScopedFakeHelp();
    ScopedFakeHelp(const ScopedFakeHelp&) = delete;
    ScopedFakeHelp& operator=(const ScopedFakeHelp&) = delete;

    const std::vector<int>& topics() const { return *m_topics; }

private:
    std::shared_ptr<std::vector<int>> m_topics;
    std::unique_ptr<HelpService> m_previous;
};
