// The installation a user gets from `cmake --install`: the program with its data files in a
// prefix, a desktop entry, the icon and the MIME types of its files. The installed program,
// started the way a file manager starts it for a double-clicked file, opens that file.
//
// The update check of a fresh configuration is pointed at a closed port on 127.0.0.1.

#include "shell/project_sources.h"
#include "tests/support/scoped_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QStringList kTypes = {QStringLiteral("application/x-vexa-project"), QStringLiteral("application/x-vexa-page"),
                            QStringLiteral("application/x-vexa-macro-page"),
                            QStringLiteral("application/x-vexa-precompiled")};

// One `cmake --install` into a temporary prefix for every test of the file.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_prefix = new QTemporaryDir;
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(VEXA_TEST_CMAKE), {QStringLiteral("--install"), QStringLiteral(VEXA_TEST_BUILD_DIR),
                                                        QStringLiteral("--prefix"), s_prefix->path()});
        const bool ended = install.waitForFinished(120000);
        s_log = new QString(QString::fromLocal8Bit(install.readAll()));
        s_installed = ended && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
    }
    static void TearDownTestSuite() {
        delete s_prefix;
        delete s_log;
    }
    void SetUp() override { ASSERT_TRUE(s_installed) << qPrintable(*s_log); }

    static QString Path(const QString& relative) { return s_prefix->filePath(relative); }

    // The desktop entry's keys.
    static QMap<QString, QString> DesktopEntry() {
        QMap<QString, QString> keys;
        QFile file(Path(QStringLiteral("share/applications/vexa.desktop")));
        if (!file.open(QIODevice::ReadOnly)) return keys;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && !line.startsWith(u'#')) keys.insert(line.left(eq), line.mid(eq + 1));
        }
        return keys;
    }

    static QTemporaryDir* s_prefix;
    static QString* s_log;
    static bool s_installed;
};

QTemporaryDir* Installed::s_prefix = nullptr;
QString* Installed::s_log = nullptr;
bool Installed::s_installed = false;

TEST_F(Installed, PutsTheProgramItsDataAndItsDesktopFilesInThePrefix) {
    // The program folder as the build lays it out, and a link in the prefix's bin/.
    const QFileInfo link(Path(QStringLiteral("bin/vexa")));
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(Path(QStringLiteral("lib/vexa/bin/vexa"))).canonicalFilePath());
    EXPECT_TRUE(link.isExecutable());
    for (const char* file : {"lib/vexa/bin/zkstdpk.dld", "lib/vexa/bin/i2c_desc.txt", "share/mime/packages/vexa.xml",
                             "share/icons/hicolor/48x48/apps/vexa.png", "share/icons/hicolor/256x256/apps/vexa.png"})
        EXPECT_TRUE(QFileInfo(Path(QString::fromLatin1(file))).isFile()) << file;
    // Every standard library the build wrote.
    const QStringList built = QDir(QStringLiteral(VEXA_TEST_BUILD_DIR "/Lib")).entryList({QStringLiteral("*.dlx")});
    EXPECT_FALSE(built.isEmpty());
    EXPECT_EQ(QDir(Path(QStringLiteral("lib/vexa/Lib"))).entryList({QStringLiteral("*.dlx")}), built);

    // The desktop entry starts the installed program with the files given, for every kind.
    const auto entry = DesktopEntry();
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), u'"' + Path(QStringLiteral("bin/vexa")) + QStringLiteral("\" %F"));
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QStringLiteral("vexa"));
    QStringList types = entry.value(QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
    types.sort();
    QStringList expected = kTypes;
    expected.sort();
    EXPECT_EQ(types, expected);
}

TEST_F(Installed, TheDesktopEntryPassesTheValidator) {
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, {Path(QStringLiteral("share/applications/vexa.desktop"))});
    ASSERT_TRUE(validate.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(validate.readAll());
    EXPECT_EQ(validate.exitCode(), 0) << qPrintable(output);
    // Hints are not failures, but an entry this small should give none.
    EXPECT_TRUE(output.trimmed().isEmpty()) << qPrintable(output);
}

TEST_F(Installed, MimeTypesNameTheFilesByTheirExtensions) {
    // The shared MIME database accepts the package and the toolkit reads the kinds from it.
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    ASSERT_FALSE(updater.isEmpty()) << "shared-mime-info is missing: run scripts/setup";
    QProcess update;
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(updater, {Path(QStringLiteral("share/mime"))});
    ASSERT_TRUE(update.waitForFinished(60000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("share/mime/application/x-vexa-project.xml"))));

    const ScopedEnv dataDirs("XDG_DATA_DIRS", (Path(QStringLiteral("share")) + QStringLiteral(":/usr/share")).toLocal8Bit());
    const QMimeDatabase db;
    const struct {
        const char* file;
        int type;
    } rows[] = {{"planta.zkp", 0}, {"PAGINA.ZKG", 1}, {"macro.zkm", 2}, {"programa.zlp", 3}};
    for (const auto& row : rows)
        EXPECT_EQ(db.mimeTypeForFile(QString::fromLatin1(row.file), QMimeDatabase::MatchExtension).name(), kTypes[row.type])
            << row.file;
}

// The installed program started as the desktop entry says, with one file, on a fresh
// configuration; it is asked to end once its window shows.
class OpenedFromTheFileManager : public Installed {
protected:
    void SetUp() override {
        Installed::SetUp();
        ASSERT_TRUE(m_home.isValid());
        QSettings ini(m_home.filePath(QStringLiteral("config/Quorin/Vexa.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("VEXA_EDITOR/VersionCheckUrl"), QStringLiteral("http://127.0.0.1:9/vexa200vr.txt"));
        ini.sync();
        ASSERT_EQ(ini.status(), QSettings::NoError);
    }

    // Runs the desktop entry's command for File; the program's output, once it ended. With
    // VEXA_SCREENSHOT_DIR set under Xvfb, the screen is kept there as Shot before the end.
    QString RunForFile(const QString& file, const char* shot = nullptr) {
        QStringList command = QProcess::splitCommand(DesktopEntry().value(QStringLiteral("Exec")));
        EXPECT_EQ(command.size(), 2);
        if (command.size() != 2) return {};
        command[1] = file; // %F: the files chosen
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
        const bool onScreen = shot && !shots.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), onScreen ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vexa.shell.debug=true"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command[0], command.mid(1));
        QString log;
        const QDeadlineTimer deadline(60000);
        while (!log.contains(QStringLiteral("Main window shown")) && !deadline.hasExpired() &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            log += QString::fromUtf8(process.readAll());
        }
        // Let the posted command line run before asking the program to end.
        QDeadlineTimer settle(2000);
        while (!settle.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            log += QString::fromUtf8(process.readAll());
        }
        if (onScreen)
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(QString::fromLocal8Bit(shots)).filePath(QString::fromLatin1(shot)));
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        log += QString::fromUtf8(process.readAll());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << qPrintable(log);
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(log);
        return log;
    }

    QTemporaryDir m_home;
};

TEST_F(OpenedFromTheFileManager, APageOpensInItsWindow) {
    const QString page = m_home.filePath(QStringLiteral("Bomba Norte.zkg"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg"), page));
    const QString log = RunForFile(page);
    EXPECT_TRUE(log.contains(QStringLiteral("Page opened: \"") + page + u'"')) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("Erro"))) << qPrintable(log);
}

TEST_F(OpenedFromTheFileManager, AProjectOpensAndIsRememberedAsTheLastOneUsed) {
    QDir(m_home.path()).mkpath(QStringLiteral("obra"));
    const QString folder = m_home.filePath(QStringLiteral("obra"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg"),
                            folder + QStringLiteral("/exemplo.zkg")));
    TProjectSources project;
    project.Header.Name = QStringLiteral("Obra");
    project.Header.Model = 2;
    project.Pages = {QStringLiteral("exemplo.zkg")};
    ASSERT_TRUE(project.WriteProjectFile(folder + QStringLiteral("/obra.zkp")));

    const QString log = RunForFile(folder + QStringLiteral("/obra.zkp"), "opened_from_file_manager.png");
    EXPECT_FALSE(log.contains(QStringLiteral("Erro"))) << qPrintable(log);
    // The program keeps the folder of the project it opened for the next new project.
    const QSettings ini(m_home.filePath(QStringLiteral("config/Quorin/Vexa.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("VEXA_EDITOR/LastProjectFolder")).toString(), folder) << qPrintable(log);
}

} // namespace
