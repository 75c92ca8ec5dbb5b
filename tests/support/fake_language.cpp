/*
 * The guard installs a FixedLanguage that always reports the identifier it was given. It keeps the
 * previously installed language and reinstalls it when the guard ends.
 */
#include "tests/support/fake_language.h"

namespace {
class FixedLanguage final : public SystemLanguage {
public:
    explicit FixedLanguage(int id) : m_id(id) {}
    int languageId() const override { return m_id; }

private:
    int m_id;
};
} // namespace

ScopedSystemLanguage::ScopedSystemLanguage(int languageId)
    : m_previous(InstallSystemLanguage(std::make_unique<FixedLanguage>(languageId))) {}

ScopedSystemLanguage::~ScopedSystemLanguage() { InstallSystemLanguage(std::move(m_previous)); }
