// Test entry for widget tests: a QApplication on the offscreen platform.
#include "platform/memory_tuning.h"
#include "platform/settings_store.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QCursor>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The process environment as POSIX defines it: a null-terminated array of "NAME=value" strings.
extern char** environ;

namespace {

// What a widget test shares with the tests after it in the same process. A test that leaves
// any of it changed fails, whatever order the tests run in.
struct SharedState {
    // Each field is a snapshot taken by Now(), and the fields are compared one by one after every
    // test.
    QPoint pointer;
    Qt::MouseButtons heldButtons;
    QPointer<QWidget> focusWidget;
    QPointer<QWidget> activeWindow;
    QByteArray clipboard;
    // Keyed by the path the iterator returned; an unreadable file gets an empty digest, so it
    // still shows up if it appears or vanishes.
    std::map<QString, QByteArray> settings; // file -> digest
    // Only the store's address is kept, so a different store object counts as a change even when
    // its contents are equal.
    const void* settingsStore = nullptr;
    std::vector<std::string> environment;
    QString locale;

    static SharedState Now() {
        SharedState s;
        s.pointer = QCursor::pos();
        // The buttons QTest's private state records as pressed by its own simulated mouse events.
        s.heldButtons = QTestPrivate::qtestMouseButtons;
        s.focusWidget = QApplication::focusWidget();
        s.activeWindow = QApplication::activeWindow();
        if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
            for (const QString& format : data->formats()) s.clipboard += format.toUtf8() + '\0' + data->data(format) + '\0';
        // The settings files of the process's scratch configuration folder, and the store in use.
        // (Tests also keep scratch files there: only the settings formats count.)
        for (QDirIterator it(QString::fromLocal8Bit(TestScratchDir()), {QStringLiteral("*.ini"), QStringLiteral("*.conf")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            s.settings[file.fileName()] = file.open(QIODevice::ReadOnly)
                                              ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                              : QByteArray();
        }
        s.settingsStore = &CurrentSettingsStore();
        // The strings are copied and sorted, so only the entries themselves count, not the order
        // they are listed in.
        for (char** e = environ; *e; ++e) s.environment.emplace_back(*e);
        std::sort(s.environment.begin(), s.environment.end());
        s.locale = QLocale().name();
        return s;
    }
};

class SharedStateCheck : public ::testing::EmptyTestEventListener {
    // The snapshot is retaken before every test, so a leak is reported only for the test that
    // caused it.
    void OnTestStart(const ::testing::TestInfo&) override { m_before = SharedState::Now(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const SharedState after = SharedState::Now();
        EXPECT_EQ(after.pointer, m_before.pointer) << "the test left the mouse pointer moved";
        EXPECT_EQ(after.heldButtons, m_before.heldButtons) << "the test left a mouse button held";
        // QPointer turns null when the widget is deleted, so a focus widget destroyed by the test
        // counts as a change.
        EXPECT_EQ(after.focusWidget.data(), m_before.focusWidget.data()) << "the test left the keyboard focus changed";
        EXPECT_EQ(after.activeWindow.data(), m_before.activeWindow.data()) << "the test left another window active";
        EXPECT_EQ(after.clipboard, m_before.clipboard) << "the test left the clipboard changed";
        QStringList changed;
        // The first loop finds files that are new or have a different digest, and the second finds
        // files that are gone.
        for (const auto& [name, digest] : after.settings) {
            const auto was = m_before.settings.find(name);
            if (was == m_before.settings.end() || was->second != digest) changed << name;
        }
        for (const auto& [name, digest] : m_before.settings)
            if (!after.settings.count(name)) changed << name;
        EXPECT_TRUE(changed.isEmpty()) << "the test left settings files changed: " << changed.join(", ").toStdString();
        EXPECT_EQ(after.settingsStore, m_before.settingsStore) << "the test left another settings store installed";
        EXPECT_EQ(after.environment, m_before.environment) << "the test left the environment changed";
        EXPECT_EQ(after.locale, m_before.locale) << "the test left the default locale changed";
    }
    SharedState m_before;
};

} // namespace

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    // The test environment is prepared before the application object is built.
    PrepareTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SharedStateCheck);
    return RUN_ALL_TESTS();
}
