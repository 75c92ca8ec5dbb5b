#pragma once

// The system asks the program to end (SIGTERM at logout or from `kill`, SIGINT from a
// terminal): the program closes its main window as the user would, so the configuration is
// saved and an unsaved project is offered for saving. The signal handler only writes a byte to
// a pipe; the handler given here runs on the main thread, from the event loop.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationRequest final : public QObject {
public:
    explicit TerminationRequest(std::function<void()> onRequest, QObject* parent = nullptr);
    // Puts the signals' previous handling back.
    ~TerminationRequest() override;
    TerminationRequest(const TerminationRequest&) = delete;
    TerminationRequest& operator=(const TerminationRequest&) = delete;

    // False when the pipe or the handlers could not be set up (the signals then end the
    // program as they would without it).
    bool active() const { return m_notifier != nullptr; }

private:
    void Read();

    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
};
