/*
 * A RecordingHelp appends each requested topic to a vector it shares with the guard. The guard
 * installs it and restores the previous service when it ends.
 */
#include "tests/support/fake_help.h"

namespace {
class RecordingHelp final : public HelpService {
public:
    // Shared ownership keeps the vector alive for whichever of the guard and the installed service
    // lives longer.
    explicit RecordingHelp(std::shared_ptr<std::vector<int>> topics) : m_topics(std::move(topics)) {}
    void showTopic(int context) override { m_topics->push_back(context); }

private:
    std::shared_ptr<std::vector<int>> m_topics;
};
} // namespace

ScopedFakeHelp::ScopedFakeHelp() : m_topics(std::make_shared<std::vector<int>>()) {
    m_previous = InstallHelpService(std::make_unique<RecordingHelp>(m_topics));
}

ScopedFakeHelp::~ScopedFakeHelp() { InstallHelpService(std::move(m_previous)); }
