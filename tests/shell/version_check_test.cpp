/*
 * Tests the version check. ParseVersionNumber must pack four dotted parts into one 32-bit number,
 * and a settings key can override the default URL. StartVersionCheck is run against a
 * LocalHttpServer. Each check runs while the event loop turns: WaitForCheck pumps events until
 * VersionCheckRunning is false, and any box raised is caught by the installed prompter.
 * ShowsTheRightBoxInEachMode crosses a table of server replies with interactive and silent modes.
 * The remaining tests cover the request the check sends, the thread its box appears on, how
 * repeated triggers fold into one request, and AbortVersionCheck.
 */
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "platform/pump_wait.h"
#include "platform/settings_store.h"
#include "shell/version_check.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scripted_prompter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ParseVersionNumber, ReadsFourPartsAndRefusesTheRest) {
    EXPECT_EQ(ParseVersionNumber(QStringLiteral("1.2.3.4")), 0x01020304u);
    EXPECT_EQ(ParseVersionNumber(QStringLiteral("255.255.255.255")), 0xFFFFFFFFu);
    EXPECT_EQ(ParseVersionNumber(QStringLiteral("200.0.0.0")), 0xC8000000u);
    EXPECT_EQ(ParseVersionNumber(QStringLiteral(" 1.0.0.0\r")), 0x01000000u);
    // A part above 255 would overflow into its neighbour: "1.2.3.256" must not read as 1.2.4.0.
    for (const char* bad : {"1.2.3", "1.2.3.256", "256.0.0.0", "4294967296.0.0.1", "1.2.x.4", "1.2.3.4.5", "1..3.4", "",
                            "1.2.3.-4", "1.2.3.+4"})
        EXPECT_THROW(ParseVersionNumber(QString::fromLatin1(bad)), EZkError) << bad;
}

TEST(VersionCheckUrl, IsASettingWithTheMakersServerAsDefault) {
    QTemporaryDir dir;
    // InstallSettingsStore returns the store it replaces, which goes back in at the end. The
    // temporary file starts with no key, so the default URL applies first.
    auto previous = InstallSettingsStore(std::make_unique<QSettingsStore>(dir.filePath(QStringLiteral("s.ini"))));
    EXPECT_EQ(VersionCheckUrl(), DefaultVersionCheckUrl());
    EXPECT_TRUE(DefaultVersionCheckUrl().endsWith(QStringLiteral("/vexa200vr.txt")));
    SettingsKey key;
    // A VersionCheckUrl string under the program key takes over from the default.
    key.setString(QStringLiteral("VersionCheckUrl"), QStringLiteral("http://127.0.0.1:1/v.txt"));
    ASSERT_TRUE(CurrentSettingsStore().writeKey(ProgramConfigKey(), key));
    EXPECT_EQ(VersionCheckUrl(), QStringLiteral("http://127.0.0.1:1/v.txt"));
    InstallSettingsStore(std::move(previous));
}

// Pumps events for up to 20 seconds while a check runs; false means it never ended.
bool WaitForCheck() {
    return PumpUntil([] { return !VersionCheckRunning(); }, 20000);
}

// The box a case expects: caption, text and the icon part of the style.
struct Box {
    QString caption;
    QString text;
    unsigned icon;
};

// Box for a published version above the running one; it is the only box that silent mode also
// shows.
const Box kNewer{QStringLiteral("Informação"),
                 QStringLiteral("Há uma nova versão deste aplicativo disponível para download no web site da "
                                "Quorin.\r\nConsulte: www.quorin.com.br"),
                 MB_ICONINFORMATION};
const Box kNotNewer{QStringLiteral("Informação"), QStringLiteral("Não há versão mais recente disponível."),
                    MB_ICONINFORMATION};
// Failure box with the error icon, expected for an unreachable server, an HTTP error, an empty or
// malformed reply, or an unreadable running version.
const Box kFailed{QStringLiteral("Erro !"),
                  QStringLiteral("Não foi possível acessar as informações de novas versões no web site da Quorin."),
                  MB_ICONERROR};

// `own` is passed as the running version and `published` is the reply body. `refused` points the
// URL at a closed port instead of the server. `interactive` and `silent` hold the box expected in
// each mode, with nullopt meaning no box at all.
struct CheckCase {
    const char* name;
    const char* own;
    QByteArray published;
    int status;
    bool gzip;
    bool refused;
    std::optional<Box> interactive;
    std::optional<Box> silent;
};

TEST(VersionCheck, ShowsTheRightBoxInEachMode) {
    const CheckCase cases[] = {
        {"newer", "1.2.3.9", "1.2.3.10\r\nnotes\r\n", 200, false, false, kNewer, kNewer},
        {"equal", "1.2.3.9", "1.2.3.9\n", 200, false, false, kNotNewer, std::nullopt},
        {"older", "1.2.3.9", "1.2.3.8", 200, false, false, kNotNewer, std::nullopt},
        {"three parts", "1.2.3.9", "1.2.3\r\n", 200, false, false, kFailed, std::nullopt},
        {"not found", "1.2.3.9", "1.2.3.10", 404, false, false, kFailed, std::nullopt},
        {"refused", "1.2.3.9", "", 200, false, true, kFailed, std::nullopt},
        {"empty body", "1.2.3.9", "", 200, false, false, kFailed, std::nullopt},
        {"gzip body", "1.2.3.9", "1.2.3.10\r\n", 200, true, false, kNewer, kNewer},
        {"unsigned compare", "2.0.0.0", "200.0.0.0", 200, false, false, kNewer, kNewer},
        {"first part over 255", "2.0.0.0", "256.0.0.0", 200, false, false, kFailed, std::nullopt},
        {"last part over 255", "1.2.3.255", "1.2.3.256", 200, false, false, kFailed, std::nullopt},
        {"own version unreadable", "", "1.2.3.10", 200, false, false, kFailed, std::nullopt},
    };
    for (const CheckCase& c : cases) {
        for (bool interactive : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (interactive ? " interactive" : " silent"));
            // A fresh server and prompter for each run, so requests and boxes from one run are
            // never counted in the next.
            LocalHttpServer server;
            ASSERT_TRUE(server.listening());
            server.status = c.status;
            server.body = c.published;
            server.gzipBody = c.gzip;
            // ClosedPort gives a port with nothing listening, so the connection fails and no
            // request reaches the server.
            const QString url = c.refused
                                    ? QStringLiteral("http://127.0.0.1:%1/vexa200vr.txt").arg(LocalHttpServer::ClosedPort())
                                    : server.url(QStringLiteral("/vexa200vr.txt"));
            ScopedPrompter prompter;
            StartVersionCheck(url, interactive, QString::fromLatin1(c.own));
            ASSERT_TRUE(WaitForCheck());
            const std::optional<Box>& expected = interactive ? c.interactive : c.silent;
            // When no box is expected the prompter must stay empty; any texts it did get are
            // printed to help find the cause.
            if (!expected) {
                EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join(QStringLiteral(" | ")).toStdString();
                continue;
            }
            ASSERT_EQ(prompter->boxes.size(), 1u);
            const BoxRequest& box = prompter->boxes[0].box;
            EXPECT_EQ(box.caption, expected->caption);
            EXPECT_EQ(box.text, expected->text);
            // The style must carry the expected icon and an OK-only button set.
            EXPECT_EQ(box.style & MB_ICONMASK, expected->icon);
            EXPECT_EQ(box.style & MB_BUTTONMASK, unsigned(MB_OK));
            // A refused connection never reaches the server, so the single request is only checked
            // when it did. A gzip reply is only valid if the request offered gzip.
            if (!c.refused) {
                ASSERT_EQ(server.requests.size(), 1);
                if (c.gzip) {
                    EXPECT_TRUE(server.requests[0].headers.value("accept-encoding").contains("gzip"));
                }
            }
        }
    }
}

// A silent check against an equal version, used only to inspect the request line and the headers
// the check sends.
TEST(VersionCheck, AsksForPlainTextAndAcceptsGzip) {
    LocalHttpServer server;
    server.body = "1.0.0.0";
    ScopedPrompter prompter;
    StartVersionCheck(server.url(QStringLiteral("/vexa200vr.txt")), false, QStringLiteral("1.0.0.0"));
    ASSERT_TRUE(WaitForCheck());
    ASSERT_EQ(server.requests.size(), 1);
    const LocalHttpServer::Request& request = server.requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/vexa200vr.txt");
    EXPECT_EQ(request.headers.value("accept"), "text/plain");
    EXPECT_TRUE(request.headers.value("accept-encoding").contains("gzip"))
        << request.headers.value("accept-encoding").toStdString();
    // The user agent must match word for word.
    EXPECT_EQ(request.headers.value("user-agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows 98)");
}

// Records on which thread each box was asked for.
class ThreadRecordingPrompter final : public Prompter {
public:
    // Returns IDOK, as a user pressing OK would, after noting whether the call came on the
    // application's own thread.
    int showBox(const BoxRequest&) override {
        onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        return IDOK;
    }
    // No file or folder prompt is expected from a version check, so these return empty.
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::vector<bool> onGuiThread;
};

TEST(VersionCheck, ShowsItsBoxOnTheGuiThread) {
    LocalHttpServer server;
    server.body = "9.0.0.0";
    // The raw pointer stays usable after ownership passes to InstallPrompter, because the records
    // are read back before the previous prompter is put back.
    auto owned = std::make_unique<ThreadRecordingPrompter>();
    ThreadRecordingPrompter* prompter = owned.get();
    auto previous = InstallPrompter(std::move(owned));
    StartVersionCheck(server.url(QStringLiteral("/vexa200vr.txt")), true, QStringLiteral("1.0.0.0"));
    const bool ended = WaitForCheck();
    // Copied before the previous prompter goes back in; `prompter` is not touched after that.
    const std::vector<bool> threads = prompter->onGuiThread;
    InstallPrompter(std::move(previous));
    // Asserted only after the prompter is restored, so a failure does not leave this one installed
    // for later tests.
    ASSERT_TRUE(ended);
    EXPECT_EQ(threads, std::vector<bool>{true});
}

// With a 400 ms delay, triggers that come after the request reached the server and before the
// reply are dropped. The result is one request and one "newer" box, although one of the extra
// triggers is interactive and the other silent.
TEST(VersionCheck, TriggersDuringASlowReplyMakeOneRequest) {
    LocalHttpServer server;
    server.body = "9.0.0.0";
    server.delayMs = 400;
    ScopedPrompter prompter;
    const QString url = server.url(QStringLiteral("/vexa200vr.txt"));
    StartVersionCheck(url, true, QStringLiteral("1.0.0.0"));
    // Waiting for the request to arrive makes sure the next two triggers land while the first
    // check is still in flight.
    ASSERT_TRUE(PumpUntil([&] { return server.requests.size() == 1; }, 10000));
    StartVersionCheck(url, true, QStringLiteral("1.0.0.0"));
    StartVersionCheck(url, false, QStringLiteral("1.0.0.0"));
    EXPECT_TRUE(VersionCheckRunning());
    ASSERT_TRUE(WaitForCheck());
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(prompter->texts(), QStringList{kNewer.text});

    // Once the box is closed the next trigger checks again.
    StartVersionCheck(url, false, QStringLiteral("1.0.0.0"));
    ASSERT_TRUE(WaitForCheck());
    // A second request shows that the running state was cleared when the first check ended.
    EXPECT_EQ(server.requests.size(), 2);
}

// The reply is due after 5 seconds. AbortVersionCheck must clear the running state at once and let
// no box appear.
TEST(VersionCheck, AbortStopsASlowCheckWithoutABox) {
    LocalHttpServer server;
    server.body = "9.0.0.0";
    server.delayMs = 5000;
    ScopedPrompter prompter;
    StartVersionCheck(server.url(QStringLiteral("/v.txt")), true, QStringLiteral("1.0.0.0"));
    ASSERT_TRUE(PumpUntil([&] { return server.requests.size() == 1; }, 10000));
    AbortVersionCheck();
    EXPECT_FALSE(VersionCheckRunning());
    // Gives queued events a 50 ms turn, so a box posted by the aborted check would show up before
    // the check that none did.
    PumpFor(50);
    EXPECT_TRUE(prompter->boxes.empty());
}

} // namespace
