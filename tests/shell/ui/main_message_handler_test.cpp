// The main window's message handler on its own: a small host records what each message asks
// of the window, with no main window, page window or tool window made.

#include "editor/src_messages.h"
#include "editor/ui/float_insertion.h"
#include "model/files/page_source.h"
#include "platform/win_message.h"
#include "shell/main_messages.h"
#include "shell/ui/main_message_handler.h"
#include "shell/ui/mouse_modes.h"
#include "tests/support/scripted_prompter.h"

#include <QObject>
#include <QStringList>

#include <any>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Keeps the last message sent to it and the type its lParam arrived with.
class MessageSink final : public QObject {
public:
    // The last message is kept; lParam stays a std::any so a test can check which type it arrived
    // with.
    std::uint32_t msg = 0;
    std::intptr_t wParam = 0;
    std::any lParam;
    // Other events go to QObject; every WinMessage is recorded and answered with 77, so a test can
    // tell that a reply came from this sink.
    bool event(QEvent* event) override {
        if (event->type() != WinMessage::eventType()) return QObject::event(event);
        auto* m = static_cast<WinMessage*>(event);
        msg = m->msg;
        wParam = m->wParam;
        lParam = m->lParam;
        m->result = 77;
        return true;
    }
};

// Each host call adds one line to log in a fixed format; the page calls return pageResult, and the
// compile window state comes from compileMaximized.
class MessageHostFake final : public MainMessageHost {
public:
    QObject& MessageTarget() override { return sink; }
    void ActionStateChanged() override { ++stateChanges; }
    MouseModes& Mouse() override { return mouse; }
    TFloatInsertion& Floats() override { return floats; }
    void PageActivated() override { log << QStringLiteral("activated"); }
    // The flag shows as 1 or 0 in the log, as the cases expect.
    std::intptr_t CloseQueryAll(bool projectOnly) override {
        log << QStringLiteral("close query all %1").arg(projectOnly);
        return pageResult;
    }
    // A message with no file name logs empty brackets, e.g. close pages 1 [].
    std::intptr_t ClosePages(std::intptr_t mode, const QString& fileName) override {
        log << QStringLiteral("close pages %1 [%2]").arg(mode).arg(fileName);
        return pageResult;
    }
    void OpenPage(const QString& fileName) override { log << QStringLiteral("open [%1]").arg(fileName); }
    void ResetDockDesktop() override { log << QStringLiteral("reset desktop"); }
    void SetDockPanelsVisible(bool visible) override { log << QStringLiteral("docks %1").arg(visible); }
    bool CompileWindowMaximized() const override { return compileMaximized; }
    void CloseCompileInterfaceWindows() override { log << QStringLiteral("close compile windows"); }
    void ProcessCommandLine() override { log << QStringLiteral("command line"); }
    void Repaint() override { log << QStringLiteral("repaint"); }
    void StartUpdateCheck(bool interactive) override { log << QStringLiteral("check %1").arg(interactive); }
    void ShowHiddenMenu() override { log << QStringLiteral("hidden menu"); }

    // The clipboard is declared before floats, whose initialiser takes it by reference, so it is
    // built first and outlives it.
    MessageSink sink;
    TZkPageSource clipboard;
    MouseModes mouse;
    TFloatInsertion floats{clipboard};
    QStringList log;
    int stateChanges = 0;
    std::intptr_t pageResult = 0;
    bool compileMaximized = false;
};

class MainMessageHandlerAlone : public ::testing::Test {
protected:
    // Calls the handler directly with no event delivery and returns the result it set; lParam
    // defaults to an empty std::any.
    std::intptr_t Handle(std::uint32_t msg, std::intptr_t wParam = 0, std::any lParam = {}) {
        WinMessage message(msg, wParam, std::move(lParam));
        handler.Handle(message);
        return message.result;
    }

    // The prompter records any box the handler shows, so a test can check how many were shown and
    // their text.
    ScopedPrompter prompter;
    MessageHostFake host;
    MainMessageHandler handler{host};
};

TEST_F(MainMessageHandlerAlone, EachMessageReachesWhatItAsksForWithItsArguments) {
    struct Case {
        const char* name;
        std::uint32_t msg;
        std::intptr_t wParam;
        std::any lParam;
        bool compileMaximized;
        std::intptr_t result;
        QString call;
    };
    // Page-close calls return -1, so a -1 result can only have come from the host, while messages
    // whose host call returns nothing answer 0.
    host.pageResult = -1;
    const std::vector<Case> cases{
        {"close query, project only", WM_SRC_CLOSEQUERYALL, 1, {}, false, -1, QStringLiteral("close query all 1")},
        {"close query, every page", WM_SRC_CLOSEQUERYALL, 0, {}, false, -1, QStringLiteral("close query all 0")},
        {"close one file", WM_SRC_CLOSEPAGES, 2, QStringLiteral("a.zkg"), false, -1,
         QStringLiteral("close pages 2 [a.zkg]")},
        {"close without a name", WM_SRC_CLOSEPAGES, 1, {}, false, -1, QStringLiteral("close pages 1 []")},
        {"open a page", WM_SRC_OPENPAGE, 0, QStringLiteral("b.zkg"), false, 0, QStringLiteral("open [b.zkg]")},
        // Nothing floats: the float has nowhere to follow.
        {"page activated", WM_SRC_ACTIVATED, 0, {}, false, -1, QStringLiteral("activated")},
        {"reset desktop", WM_MAIN_RESETDESKTOP, 0, {}, false, 0, QStringLiteral("reset desktop")},
        {"command line", WM_MAIN_COMMANDLINE, 0, {}, false, 0, QStringLiteral("command line")},
        {"compile window maximised", WM_MAIN_COMPILERSTATE, 0, {}, true, 0, QStringLiteral("docks 0")},
        {"compile window restored", WM_MAIN_COMPILERSTATE, 0, {}, false, 0, QStringLiteral("docks 1")},
        {"version check asked for", WM_MAIN_CHECKVERSION, 1, {}, false, 0, QStringLiteral("check 1")},
        {"version check at the start", WM_MAIN_CHECKVERSION, 0, {}, false, 0, QStringLiteral("check 0")},
        {"hidden menu", WM_MAIN_SHOWHIDDENMENU, 0, {}, false, 0, QStringLiteral("hidden menu")},
        {"compile window closed", WM_MAIN_CLOSEMAINTWINDOWS, 0, {}, false, 0, QStringLiteral("close compile windows")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with an empty log and its own compile state, and the count of state
        // changes is taken before the message.
        host.log.clear();
        host.compileMaximized = k.compileMaximized;
        const int changes = host.stateChanges;
        EXPECT_EQ(Handle(k.msg, k.wParam, k.lParam), k.result);
        // Exactly one host call per message, with the arguments the message carried.
        EXPECT_EQ(host.log, QStringList{k.call});
        // Whatever a message does may change what the actions' rules read.
        EXPECT_EQ(host.stateChanges, changes + 1);
    }
    // No message in the table shows a box.
    EXPECT_TRUE(prompter->boxes.empty());
}

TEST_F(MainMessageHandlerAlone, RemovedComponentsRepaintThenWarn) {
    // The warning comes after the repaint, and the message answers 1.
    EXPECT_EQ(Handle(WM_SRC_INCOMPATREMOVED), 1);
    EXPECT_EQ(host.log, QStringList{QStringLiteral("repaint")});
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_TRUE(prompter->texts()[0].contains(QStringLiteral("componentes incompatíveis")));
}

TEST_F(MainMessageHandlerAlone, MouseMessagesChangeOnlyTheModes) {
    // wParam 1 turns selection on and lParam gives the count, 3 here.
    Handle(WM_SRC_SELECTION, 1, std::intptr_t(3));
    EXPECT_EQ(host.mouse.MouseMode, mmSelection);
    EXPECT_EQ(host.mouse.SelectionCount, 3);
    // Moving with lParam 1 is a resize.
    Handle(WM_SRC_MOVING, 1, std::intptr_t(1));
    EXPECT_EQ(host.mouse.MouseMode, mmSelection | mmMoving | mmSizing);
    // lParam carries the segment direction, 2 here.
    Handle(WM_SRC_SEGMENTGRAB, 1, std::intptr_t(2));
    EXPECT_EQ(host.mouse.SegmentDirection, 2);
    EXPECT_EQ(host.mouse.MouseMode, mmSelection | mmMoving | mmSizing | mmSegmentGrab);
    // The end of a move ends the grab and the resize with it.
    Handle(WM_SRC_MOVING, 0);
    // Only the selection mode is left.
    EXPECT_EQ(host.mouse.MouseMode, mmSelection);
    Handle(WM_SRC_CONDUITDRAW, 1);
    EXPECT_EQ(host.mouse.MouseMode, mmSelection | mmConduit);
    Handle(WM_SRC_CONDUITDRAW, 0);
    // Conduit drawing and then selection with count 0 are both turned off, which leaves no mode at
    // all.
    Handle(WM_SRC_SELECTION, 0, std::intptr_t(0));
    EXPECT_EQ(host.mouse.MouseMode, 0);
    EXPECT_TRUE(host.log.isEmpty());
    // Seven messages, seven state changes, and no host call logged.
    EXPECT_EQ(host.stateChanges, 7);
}

TEST_F(MainMessageHandlerAlone, APickUpWithAnUnknownArgumentHoldsNothing) {
    // A pick-up whose lParam is a string gets -1 and neither holds an object nor sets the holding
    // mode.
    EXPECT_EQ(Handle(WM_SRC_PICKUP, 0, QStringLiteral("bloco")), -1);
    EXPECT_FALSE(host.floats.Holding());
    EXPECT_EQ(host.mouse.MouseMode, 0);
}

TEST_F(MainMessageHandlerAlone, APageWindowsRawMessageArrivesTyped) {
    // A pick-up names a control: the window's handler takes it by its type. The address is
    // only compared, never followed.
    const std::intptr_t address = 0x1230;
    // SrcMessage turns the raw integer of a pick-up into a TZkControl pointer before sending it to
    // the message target, and returns the sink's 77.
    EXPECT_EQ(handler.SrcMessage(WM_SRC_PICKUP, 0, address), 77);
    EXPECT_EQ(host.sink.msg, std::uint32_t(WM_SRC_PICKUP));
    const auto* control = std::any_cast<TZkControl*>(&host.sink.lParam);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(*control), address);
    // Any other message keeps its number.
    handler.SrcMessage(WM_SRC_SELECTION, 1, 5);
    EXPECT_EQ(host.sink.msg, std::uint32_t(WM_SRC_SELECTION));
    EXPECT_EQ(host.sink.wParam, 1);
    const auto* number = std::any_cast<std::intptr_t>(&host.sink.lParam);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(*number, 5);
}

} // namespace
