// The real program, started as a user starts it: the vexa executable on the offscreen
// platform, with a configuration folder of its own. It must show its main window and end
// cleanly when the system asks it to, keeping its configuration. Grows as the program does.
//
// A fresh configuration has the update check on: its address is pointed at a closed port on
// 127.0.0.1 before the first start, never left at the maker's server.

#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kLoopbackCheck = QStringLiteral("http://127.0.0.1:9/vexa200vr.txt");

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_config.isValid());
        QSettings ini = Stored();
        ini.setValue(QStringLiteral("VEXA_EDITOR/VersionCheckUrl"), kLoopbackCheck);
        ini.sync();
        ASSERT_EQ(ini.status(), QSettings::NoError);
    }

    // Reads the program's output until Text appears; false when it ended or the time ran out.
    bool WaitForOutput(const QString& text, int milliseconds = 60000) {
        const QDeadlineTimer deadline(milliseconds);
        while (!m_log.contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(100);
            m_log += QString::fromUtf8(m_process.readAll());
        }
        return true;
    }

    // Starts the program with Arguments and waits for its main window; false (with the log
    // in Log) when it ended or did not show the window in time.
    bool StartAndWaitForTheWindow(const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A Brazilian desktop: no language warning before the window.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexa.shell.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_log.clear();
        m_process.start(QStringLiteral(VEXA_TEST_PROGRAM), arguments);
        if (!m_process.waitForStarted(30000)) return false;
        return WaitForOutput(QStringLiteral("Main window shown"));
    }

    // Asks the program to end as the system does (SIGTERM) and waits; the exit code, or -1
    // when it crashed or did not end.
    int Terminate() {
        m_process.terminate();
        const bool ended = m_process.waitForFinished(30000);
        m_log += QString::fromUtf8(m_process.readAll());
        if (!ended) {
            m_process.kill();
            m_process.waitForFinished();
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QSettings Stored() const {
        return QSettings(m_config.filePath(QStringLiteral("Quorin/Vexa.ini")), QSettings::IniFormat);
    }

    QTemporaryDir m_config;
    QProcess m_process;
    QString m_log;
};

TEST_F(Program, ShowsItsMainWindowAndEndsCleanlyKeepingItsConfiguration) {
    // First run: no configuration yet, only the update address. The check asks it (and fails:
    // nothing listens there) instead of the maker's server.
    ASSERT_TRUE(StartAndWaitForTheWindow()) << qPrintable(m_log);
    EXPECT_FALSE(m_log.contains(QStringLiteral("Erro"))) << qPrintable(m_log);
    EXPECT_TRUE(WaitForOutput(QStringLiteral("HTTP GET \"") + kLoopbackCheck + QStringLiteral("\" failed")))
        << qPrintable(m_log);
    EXPECT_EQ(Terminate(), 0) << qPrintable(m_log);
    EXPECT_EQ(m_log.count(QStringLiteral("HTTP GET")), 1) << qPrintable(m_log);
    const QSettings first = Stored();
    EXPECT_TRUE(first.contains(QStringLiteral("VEXA_EDITOR/MainForm_Width"))) << qPrintable(first.fileName());
    EXPECT_EQ(first.value(QStringLiteral("VEXA_EDITOR/VersionCheckUrl")).toString(), kLoopbackCheck);

    // Second run: the configuration the first one left is loaded, and kept again.
    ASSERT_TRUE(StartAndWaitForTheWindow()) << qPrintable(m_log);
    EXPECT_FALSE(m_log.contains(QStringLiteral("Erro"))) << qPrintable(m_log);
    EXPECT_EQ(Terminate(), 0) << qPrintable(m_log);
    EXPECT_TRUE(Stored().childGroups().contains(QStringLiteral("VEXA_EDITOR")));
}

} // namespace
