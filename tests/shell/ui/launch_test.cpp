// The real program, started as a user would: pages given on the command line open in their
// windows once the message loop runs, and the program keeps running.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The update check at start asks a closed port on this machine, never the maker's server.
void PointUpdateCheckAtLoopback(const QString& configHome) {
    QSettings ini(configHome + QStringLiteral("/Quorin/Vexa.ini"), QSettings::IniFormat);
    if (!ini.contains(QStringLiteral("VEXA_EDITOR/VersionCheckUrl")))
        ini.setValue(QStringLiteral("VEXA_EDITOR/VersionCheckUrl"), QStringLiteral("http://127.0.0.1:9/vexa200vr.txt"));
}

TEST(Launch, TwoPagesFromTheCommandLineOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("primeira.zkg"));
    const QString second = dir.filePath(QStringLiteral("segunda.zkg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXA_TEST_SAMPLE_PAGE), first));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXA_TEST_SAMPLE_PAGE), second));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    PointUpdateCheckAtLoopback(dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A Portuguese desktop: no language warning waits for an answer.
    env.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexa.shell.info=true"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(VEXA_TEST_PROGRAM), {QStringLiteral("-ozkg"), first, QStringLiteral("-ozkg"), second});
    ASSERT_TRUE(program.waitForStarted(10000));

    // Read until both pages are reported open, or the program ends, or the deadline passes.
    QByteArray output;
    const QByteArray openedFirst = "Page opened: \"" + first.toUtf8() + '"';
    const QByteArray openedSecond = "Page opened: \"" + second.toUtf8() + '"';
    QDeadlineTimer deadline(20000);
    while (!(output.contains(openedFirst) && output.contains(openedSecond)) && !deadline.hasExpired() &&
           program.state() == QProcess::Running) {
        program.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        output += program.readAll();
    }
    EXPECT_TRUE(output.contains(openedFirst)) << output.toStdString();
    EXPECT_TRUE(output.contains(openedSecond)) << output.toStdString();
    EXPECT_LT(output.indexOf(openedFirst), output.indexOf(openedSecond));
    EXPECT_EQ(program.state(), QProcess::Running) << output.toStdString();
    program.terminate();
    if (!program.waitForFinished(10000)) program.kill();
}

} // namespace
