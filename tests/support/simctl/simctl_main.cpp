// vexa_simctl: the simulated controller as a program, so the program can be tried without
// hardware. It listens on loopback TCP, on a pseudo-terminal, or both, prints where, and runs
// until SIGTERM or SIGINT.
//
//     vexa_simctl --tcp PORT      (0 picks a free port; the line printed names it)
//     vexa_simctl --pty           (prints the terminal's path, for VEXA_COMn)
//     vexa_simctl ... --model 200|201|202

#include "tests/support/simctl/sim_controller.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Self-pipe between the signal handler and the event loop: OnSignal writes to [1], and the
// notifier on [0] quits the application. Both stay -1 until pipe2 succeeds, and the handlers are
// installed only after that.
int g_signalPipe[2] = {-1, -1};

// Installed for SIGTERM and SIGINT. The byte's value is never read, because its arrival alone
// marks the read end readable.
void OnSignal(int) {
    const char byte = 1;
    // Nothing else is safe here; a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Returns the exit code 2 so callers can write "return Usage(...)". The --help branch prints the
// same text but exits with 0.
int Usage(const char* why) {
    std::fprintf(stderr,
                 "vexa_simctl: %s\n"
                 "usage: vexa_simctl [--tcp PORT] [--pty] [--model 200|201|202]\n"
                 "  --tcp PORT   listen on 127.0.0.1:PORT (0: a free port)\n"
                 "  --pty        answer on a pseudo-terminal (its path is printed)\n"
                 "  --model M    the controller model (default 201)\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int tcpPort = -1;
    bool pty = false;
    // The model is kept as the code minus 199, so 200..202 become 1..3 and the default 2 is model
    // 201. It is printed back as 199 + model.
    int model = 2;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        bool ok = false;
        // "--tcp" or "--model" given as the last argument, without a value, fails this test and
        // ends in the "unknown argument" branch.
        if (arg == QLatin1String("--tcp") && i + 1 < args.size()) {
            // ++i consumes the value so the next pass does not read it as an option. A non-number
            // such as "abc" leaves ok false.
            tcpPort = args[++i].toInt(&ok);
            if (!ok || tcpPort < 0 || tcpPort > 65535) return Usage("the TCP port must be a number from 0 to 65535");
        } else if (arg == QLatin1String("--pty")) {
            pty = true;
        } else if (arg == QLatin1String("--model") && i + 1 < args.size()) {
            const int code = args[++i].toInt(&ok);
            if (!ok || code < 200 || code > 202) return Usage("the model must be 200, 201 or 202");
            model = code - 199;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            Usage("the simulated controller");
            return 0;
        } else {
            return Usage(qPrintable(QStringLiteral("unknown argument %1").arg(arg)));
        }
    }
    // tcpPort stays -1 unless --tcp was given, because 0 is a valid request for a free port.
    if (tcpPort < 0 && !pty) return Usage("give --tcp PORT, --pty or both");

    // O_NONBLOCK keeps the handler's write from blocking when the pipe is full. O_CLOEXEC keeps
    // both ends out of any program this process executes.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("vexa_simctl: pipe");
        return 1;
    }
    // A byte written before exec() starts stays in the pipe, and the notifier fires once the loop
    // runs.
    QSocketNotifier wake(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // Zero-initialised, so sa_flags is 0.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    // Without --tcp, 0 is passed, the same value "--tcp 0" passes. In that case no TCP port is
    // checked or printed below.
    simctl::SimController sim(model, quint16(tcpPort < 0 ? 0 : tcpPort));
    std::printf("vexa_simctl: model %d, network address %d\n", 199 + model, int(sim.address()));
    if (tcpPort >= 0) {
        // A port of 0 after construction is taken as a failed listen. With "--tcp 0", a successful
        // listen reports the port that was picked.
        if (sim.port() == 0) {
            std::fprintf(stderr, "vexa_simctl: cannot listen on 127.0.0.1:%d\n", tcpPort);
            return 1;
        }
        std::printf("vexa_simctl: TCP 127.0.0.1:%u\n", unsigned(sim.port()));
    }
    if (pty) {
        const QString path = sim.openPty();
        // An empty path is the failure sign, and errno is read straight away for the reason.
        if (path.isEmpty()) {
            std::fprintf(stderr, "vexa_simctl: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
            return 1;
        }
        std::printf("vexa_simctl: pty %s\n", qPrintable(path));
    }
    // When stdout is a pipe it is block-buffered. Flushing lets a parent reading it see the
    // address lines before the loop blocks.
    std::fflush(stdout);

    // Returns once the notifier's lambda calls quit().
    const int result = app.exec();
    // sim still exists here, so its frame count covers the whole run.
    std::printf("vexa_simctl: %d frames received, ending\n", sim.frameCount());
    std::fflush(stdout);
    return result;
}
