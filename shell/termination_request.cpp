/*
 * Turns SIGTERM and SIGINT into a call of the given function on the Qt event loop: the handler
 * only writes one byte to a non-blocking pipe, a QSocketNotifier on its read end wakes the loop,
 * and Read drains the pipe and calls back. The pipe and saved handlers are process-wide, so only
 * the first living instance installs them and its destructor restores them.
 */
#include "shell/termination_request.h"

#include "shell/logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previousTerm;
struct sigaction g_previousInt;

extern "C" void OnTerminationSignal(int signal) {
    // write may change errno; restoring it keeps the interrupted code's errno intact.
    const int saved = errno;
    const char byte = char(signal);
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationRequest::TerminationRequest(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), m_onRequest(std::move(onRequest)) {
    // A second instance while the pipe is open installs nothing and never hears of a signal.
    if (g_pipe[0] >= 0) {
        qCWarning(lcShell) << "Termination signals are already handled";
        return;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcShell) << "No pipe for termination signals:" << std::strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &g_previousTerm) != 0 || ::sigaction(SIGINT, &action, &g_previousInt) != 0) {
        qCWarning(lcShell) << "Termination signals cannot be handled:" << std::strerror(errno);
        ::sigaction(SIGTERM, &g_previousTerm, nullptr);
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Read(); });
}

TerminationRequest::~TerminationRequest() {
    if (!m_notifier) return;
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    ::sigaction(SIGINT, &g_previousInt, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationRequest::Read() {
    char bytes[16];
    bool requested = false;
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) requested = true;
    if (!requested) return;
    qCInfo(lcShell) << "Termination requested: closing the main window";
    if (m_onRequest) m_onRequest();
}
