// The main window's private messages: mouse modes and cursors, closing and opening pages,
// the command line, floating insertion through the main window, and messages that name
// objects of pages closed meanwhile.

#include "compiler/ui/compile_messages.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "editor/ui/page_window.h"
#include "platform/win_message.h"
#include "shell/main_messages.h"
#include "shell/ui/cursors.h"
#include "shell/ui/main_form.h"
#include "tests/editor/edit_modes.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// Shared by the fakes: each records its calls in log, and the project tree answers from
// projectPages.
struct Calls {
    QStringList log;
    QStringList projectPages; // files the open project holds
};

// Always agrees to close the project; opening a project only logs the file.
struct Tree final : ProjectTreeWindow {
    Calls& c;
    explicit Tree(Calls& calls) : c(calls) {}
    bool closeProjectQuery() override { return true; }
    void closeWindow() override {}
    bool openProject(const QString& file) override {
        c.log << QStringLiteral("project ") + file;
        return true;
    }
    // Compares without case, so a path listed in upper case still counts as the project's.
    bool ownsPage(const QString& file) const override { return c.projectPages.contains(file, Qt::CaseInsensitive); }
    void selectPage(const QString& file) override { c.log << QStringLiteral("select ") + file; }
};

// Its target widget is the compile window's message target, which a test maximises and restores;
// showing the window and opening a program are only logged.
struct CompileWindow final : CompileInterfaceWindow {
    Calls& c;
    QWidget target;
    explicit CompileWindow(Calls& calls) : c(calls) {}
    QObject* messageTarget() override { return &target; }
    void setModel(TZkModel) override {}
    void closeWindow() override {}
    void showWindow() override { c.log << QStringLiteral("compile window"); }
    void openProgram(const QString& file) override { c.log << QStringLiteral("program ") + file; }
};

// Supplies the test's command line and logs the update check with its interactive flag.
class Factory final : public ShellFactory {
public:
    Factory(Calls& calls, QStringList arguments) : c(calls), args(std::move(arguments)) {}
    std::unique_ptr<ProjectTreeWindow> createProjectTree(TFormMain&) override { return std::make_unique<Tree>(c); }
    std::unique_ptr<CompileInterfaceWindow> createCompileInterface(TFormMain&) override {
        return std::make_unique<CompileWindow>(c);
    }
    QStringList commandLine() const override { return args; }
    void startUpdateCheck(TFormMain&, bool interactive) override { c.log << QStringLiteral("check %1").arg(interactive); }
    Calls& c;
    QStringList args;
};

class MainMessages : public ::testing::Test {
protected:
    void Make(QStringList args = {QStringLiteral("vexa")}) {
        // TFormMain takes the factory by reference, so the factory is kept as a member beside it.
        factory = std::make_unique<Factory>(calls, std::move(args));
        main = std::make_unique<TFormMain>(*factory);
        main->resize(1000, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    // Marks every page to skip its close query, so destroying the main window asks nothing about
    // modified pages; the command-line test also calls this itself between cases.
    void TearDown() override {
        if (main)
            for (TFormSourcePage* page : main->PageWindows()) page->SkipCloseQuery = true;
        main.reset();
    }
    static void Flush() {
        // Three rounds, because handling one event can post another; posted deferred deletes run
        // afterwards, so closed windows are gone before the pages are counted.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A saved page with one block, named Name in the scratch folder.
    QString SavedPage(const char* name) {
        // The page is saved and then deleted without a query, so only its file remains.
        TFormSourcePage* page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
        PageBuilder(page->Editor()->Controller().Page()).Block("B1", {5, 5, 11, 9});
        const QString file = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(page->SavePageTo(file));
        page->SkipCloseQuery = true;
        delete page;
        return file;
    }
    TFormSourcePage* Opened(const QString& file) {
        // FindPageWindow gives null when the open made no window.
        EXPECT_TRUE(main->PageActions().OpenPageFile(file));
        Flush();
        return main->FindPageWindow(file);
    }
    // A second block makes the page differ from its file, and SetModified makes closing it ask
    // first.
    static void Modify(TFormSourcePage* page) {
        PageBuilder(page->Editor()->Controller().Page()).Block("N1", {20, 20, 26, 24});
        page->Editor()->Controller().SetModified();
    }

    ScopedPrompter prompter;
    QTemporaryDir dir;
    Calls calls;
    std::unique_ptr<Factory> factory;
    std::unique_ptr<TFormMain> main;
};

// Negative values are Qt standard cursors, 0 means none. Busy beats holding and conduit, holding
// beats moving, conduit beats sizing; with moving and a segment grab, directions 0, 1 and 2 pick
// vertical, horizontal and all-ways sizing, and any other, such as 7, drag-move. A plain move uses
// the single or many cursor by count, and a segment grab without moving gives none.
TEST(MouseCursor, FirstRuleThatAppliesChoosesTheCursor) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t direction;
        int count;
        int cursor;
    };
    const int wait = -int(Qt::WaitCursor);
    for (const Case& k :
         {Case{0, 0, 0, 0}, Case{mmSelection, 0, 3, 0}, Case{mmBusy | mmHolding | mmConduit, 0, 0, wait},
          Case{mmHolding | mmMoving, 0, 1, crDragBlock}, Case{mmConduit | mmSizing | mmMoving, 0, 0, crConduit},
          Case{mmSizing | mmMoving, 0, 0, crSizing}, Case{mmMoving | mmSegmentGrab, 0, 1, -int(Qt::SizeVerCursor)},
          Case{mmMoving | mmSegmentGrab, 1, 1, -int(Qt::SizeHorCursor)},
          Case{mmMoving | mmSegmentGrab, 2, 1, -int(Qt::SizeAllCursor)},
          Case{mmMoving | mmSegmentGrab, 7, 1, -int(Qt::DragMoveCursor)}, Case{mmMoving, 0, 1, crMoveSingle},
          Case{mmMoving | mmSelection, 0, 2, crMoveMany}, Case{mmSegmentGrab, 0, 0, 0}})
        EXPECT_EQ(MouseModes::CursorForMode(k.mode, k.direction, k.count), k.cursor)
            << int(k.mode) << " " << int(k.direction);
}

TEST_F(MainMessages, EditorMessagesSetTheModesAndChangeOneOverrideCursor) {
    Make();
    SendWinMessage(main.get(), WM_SRC_SELECTION, 1, std::intptr_t(2));
    SendWinMessage(main.get(), WM_SRC_MOVING, 1, std::intptr_t(0));
    EXPECT_EQ(main->Mouse().MouseMode, mmSelection | mmMoving);
    EXPECT_EQ(main->Mouse().SelectionCount, 2);
    // Starting a move sets an override cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    SendWinMessage(main.get(), WM_SRC_SEGMENTGRAB, 1, std::intptr_t(1));
    EXPECT_EQ(main->Mouse().SegmentDirection, 1);
    // Direction 1 with a segment grab gives the horizontal sizing cursor, as in the cursor table.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    SendWinMessage(main.get(), WM_SRC_MOVING, 1, std::intptr_t(1));
    EXPECT_EQ(main->Mouse().MouseMode, mmSelection | mmMoving | mmSegmentGrab | mmSizing);
    SendWinMessage(main.get(), WM_SRC_CONDUITDRAW, 1);
    SendWinMessage(main.get(), WM_SRC_CONDUITDRAW, 0);
    SendWinMessage(main.get(), WM_SRC_MOVING, 0);
    SendWinMessage(main.get(), WM_SRC_SELECTION, 0, std::intptr_t(0));
    // Every flag is off again.
    EXPECT_EQ(main->Mouse().MouseMode, 0);
    // The cursor was set once and changed after: one restore leaves none.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(MainMessages, ClosePagesByModeProjectAndFileName) {
    Make();
    const QString a = SavedPage("a.zkg"), b = SavedPage("b.zkg"), c = SavedPage("c.zkg"), d = SavedPage("d.zkg");
    // a is listed in upper case to check that project ownership ignores case.
    calls.projectPages = {a.toUpper(), c, d};
    // Opening the project makes the project tree, whose ownsPage the close decides by.
    ASSERT_TRUE(main->PageActions().OpenProjectFile(QStringLiteral("p.zkp"))); // makes the project tree
    struct Case {
        const char* name;
        std::intptr_t mode;
        QString file;
        bool refuseC; // c is modified and its query is cancelled
        std::intptr_t result;
        QStringList left;
    };
    const std::vector<Case> cases{
        {"project pages, c refuses", 1, {}, true, -1, {b, c, d}},
        {"project pages", 1, {}, false, 0, {b}},
        {"forced project pages", 2, {}, true, 0, {b}},
        {"every page, c refuses", 0, {}, true, -1, {c, d}},
        {"one file, other case", 0, b.toUpper(), true, 0, {a, c, d}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const QString& f : {a, b, c, d}) Opened(f);
        if (k.refuseC) Modify(main->FindPageWindow(c));
        // Every query is answered Cancel; only the modified c is ever asked.
        prompter->answers = {IDCANCEL};
        const std::intptr_t result =
            SendWinMessage(main.get(), WM_SRC_CLOSEPAGES, k.mode, k.file.isEmpty() ? std::any() : std::any(k.file));
        Flush();
        EXPECT_EQ(result, k.result);
        QStringList left;
        for (TFormSourcePage* page : main->PageWindows()) left << page->FileName();
        // Compared as std::string so a failure prints the two lists.
        EXPECT_EQ(left.join(u' ').toStdString(), k.left.join(u' ').toStdString());
        // Closes the remaining windows without asking, so each case starts with none.
        for (TFormSourcePage* page : main->PageWindows()) page->CloseWithoutQuery();
        Flush();
    }
}

TEST_F(MainMessages, CloseQueryAllAsksWithoutClosing) {
    Make();
    const QString a = SavedPage("a.zkg"), b = SavedPage("b.zkg");
    calls.projectPages = {a};
    ASSERT_TRUE(main->PageActions().OpenProjectFile(QStringLiteral("p.zkp")));
    Opened(a);
    Opened(b);
    Modify(main->FindPageWindow(b));
    prompter->answers = {IDCANCEL, IDCANCEL};
    // Only project pages are asked about, and a is not modified, so no box shows and the answer is
    // 0.
    EXPECT_EQ(SendWinMessage(main.get(), WM_SRC_CLOSEQUERYALL, 1), 0); // b is not the project's
    // Now b is asked too, and the Cancel answer makes the result -1; nothing is closed either
    // time.
    EXPECT_EQ(SendWinMessage(main.get(), WM_SRC_CLOSEQUERYALL, 0), -1);
    EXPECT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(main->PageWindows().size(), 2);
}

TEST_F(MainMessages, OpenPageRestoresAnOpenWindowInsteadOfOpeningItTwice) {
    Make();
    const QString a = SavedPage("a.zkg");
    SendWinMessage(main.get(), WM_SRC_OPENPAGE, 0, a);
    Flush();
    ASSERT_EQ(main->PageWindows().size(), 1);
    TFormSourcePage* page = main->PageWindows().front();
    // The title holds the file's base name without its extension.
    EXPECT_EQ(page->windowTitle().toStdString(), "Página Zlk - a");
    page->showMinimized();
    Flush();
    // The same path in upper case finds the window already open, which is restored and made active
    // instead of being opened again.
    SendWinMessage(main.get(), WM_SRC_OPENPAGE, 0, a.toUpper());
    Flush();
    EXPECT_EQ(main->PageWindows().size(), 1);
    EXPECT_FALSE(page->isMinimized());
    EXPECT_EQ(main->ActiveSourcePage(), page);

    SendWinMessage(main.get(), WM_SRC_OPENPAGE, 0, dir.filePath(QStringLiteral("nada.zkg")));
    Flush();
    EXPECT_EQ(main->PageWindows().size(), 1); // a page that does not load leaves no window
}

TEST_F(MainMessages, CommandLineFirstSwitchDecides) {
    QTemporaryDir pages;
    struct Case {
        QStringList args;
        QStringList log;
        int pageWindows;
        std::uint8_t kind;
    };
    const QString page = pages.filePath(QStringLiteral("linha.zkg"));
    const QString macroPage = pages.filePath(QStringLiteral("linha.zkm"));
    const QString page2 = pages.filePath(QStringLiteral("outra.zkg"));
    {
        Make();
        // Kind 0 is saved as the .zkg page and kind 1 as the .zkm macro page.
        for (std::uint8_t kind : {0, 1}) {
            TFormSourcePage* window = main->PageActions().NewPageWindow(kind);
            PageBuilder(window->Editor()->Controller().Page()).Block("B1", {5, 5, 11, 9});
            window->SkipCloseQuery = true;
            ASSERT_TRUE(window->SavePageTo(kind ? macroPage : page));
        }
        ASSERT_TRUE(QFile::copy(page, page2));
        main.reset();
    }
    const QString v = QStringLiteral("vexa");
    const std::vector<Case> cases{
        {{v, "-comp", "-ozkp", "p.zkp"}, {"project p.zkp"}, 0, 0},
        {{v, "-ozkg", page, "-comp"}, {}, 1, 0},
        {{v, "-ozkg", page, "-ozkg", page2}, {}, 2, 0},
        {{v, "-ozkm", macroPage}, {}, 1, 1},
        {{v, "-ozlp", "x.zlp", "-comp"}, {"compile window", "program x.zlp"}, 0, 0},
        {{v, "-comp"}, {"compile window"}, 0, 0},
        {{v, "-noconfig"}, {}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(u' ').toStdString());
        calls.log.clear();
        Make(k.args);
        // Posted and then flushed, so the command line is handled after the window's own start.
        PostWinMessage(main.get(), WM_MAIN_COMMANDLINE);
        Flush();
        // Tree selection calls are not part of what the cases compare.
        calls.log.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("select ")); });
        EXPECT_EQ(calls.log, k.log);
        ASSERT_EQ(main->PageWindows().size(), k.pageWindows) << prompter->texts().join(u'|').toStdString();
        if (k.pageWindows) {
            TFormSourcePage* opened = main->PageWindows().front();
            EXPECT_EQ(opened->FileName(), k.kind ? macroPage : page);
            EXPECT_EQ(opened->Editor()->Controller().Page().Kind, k.kind);
            EXPECT_TRUE(opened->isVisible());
            EXPECT_EQ(opened->Editor()->Controller().Page().Count(), 1);
            // The last page opened is the active one.
            EXPECT_EQ(main->ActiveSourcePage(), main->PageWindows().back());
            if (k.pageWindows == 2) {
                EXPECT_EQ(main->PageWindows().back()->FileName(), page2);
            }
        }
        // Called directly so each case's pages skip their close query before the next Make
        // replaces the main window.
        TearDown();
    }
}

TEST_F(MainMessages, FloatThroughTheMainWindowAndEscapeReleasesIt) {
    Make();
    TZkPageSource palette;
    TZkBlock* block = PageBuilder(palette).Block("P1", {0, 0, 6, 4});
    // The block's address goes as the raw lParam, as a page window would send it.
    const auto pick = [&] { return main->SrcMessage(WM_SRC_PICKUP, 0, reinterpret_cast<std::intptr_t>(block)); };
    EXPECT_EQ(pick(), -1); // no page window
    EXPECT_EQ(main->HeldPage(), nullptr);

    TFormSourcePage* page = main->PageActions().NewPageWindow(0);
    page->show();
    main->WorkArea()->setActiveSubWindow(page);
    Flush();
    // With a page active the pick-up answers 0 and the held object is a copy owned by the
    // clipboard page, not the palette's block.
    ASSERT_EQ(pick(), 0);
    EXPECT_EQ(main->HeldPage(), page);
    ASSERT_NE(main->HeldObject(), nullptr);
    EXPECT_EQ(main->HeldObject()->Owner(), main->ClipboardPage());
    EXPECT_EQ(main->Mouse().MouseMode & mmHolding, mmHolding);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape sent to the active page's editor releases the hold: the clipboard empties, the held
    // object and page clear, and no edit mode is left.
    QCoreApplication::sendEvent(page->Editor(), &escape);
    Flush();
    EXPECT_EQ(main->ClipboardPage()->Count(), 0);
    EXPECT_EQ(main->HeldObject(), nullptr);
    EXPECT_EQ(main->HeldPage(), nullptr);
    EXPECT_EQ(main->Mouse().MouseMode & mmHolding, 0);
    EXPECT_EQ(EditModesOf(page->Editor()->Controller()), 0);
}

TEST_F(MainMessages, MessageObjectsOfClosedPagesAreNotFound) {
    Make();
    const QString a = SavedPage("a.zkg");
    TFormSourcePage* page = Opened(a);
    ASSERT_NE(page, nullptr);
    auto* control = dynamic_cast<TZkControl*>(page->Editor()->Controller().Page().GetChild(0));
    // The reference names the file in upper case, so the lookup must ignore case.
    const TCompileMessageRef ref = TCompileMessageRef::Of(control, a.toUpper(), 50001);
    EXPECT_EQ(main->PageActions().FindMessageObject(ref), control);
    // Showing the block selects it and highlights it in its page.
    main->PageActions().ShowBlockInPage(control, QStringLiteral("ERRO"));
    EXPECT_EQ(page->Editor()->Controller().Selection(), std::vector<TZkControl*>{control});
    EXPECT_EQ(page->Editor()->Controller().Highlights(), std::vector<TZkControl*>{control});

    page->CloseWithoutQuery();
    Flush();
    // Once the page is closed the same reference finds nothing.
    EXPECT_EQ(main->PageActions().FindMessageObject(ref), nullptr);
}

TEST_F(MainMessages, IncompatibleRemovalWarnsAndAnswersOne) {
    Make();
    // The message answers 1 whatever its wParam, after showing the warning text.
    EXPECT_EQ(SendWinMessage(main.get(), WM_SRC_INCOMPATREMOVED, 2), 1);
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("ATENÇÃO\r\nUm ou mais componentes incompatíveis com essa página de fonte foram "
                                         "automaticamente removidos.")});
    // wParam 1 reaches the factory's update check as an interactive check.
    SendWinMessage(main.get(), WM_MAIN_CHECKVERSION, 1);
    SendWinMessage(main.get(), WM_MAIN_SHOWHIDDENMENU);
    EXPECT_EQ(calls.log, QStringList{QStringLiteral("check 1")});
    // The hidden menu's action becomes visible.
    EXPECT_TRUE(main->HiddenMenu()->menuAction()->isVisible());
}

TEST_F(MainMessages, PaletteMacroFloatsOnTheActivePage) {
    Make();
    TFormSourcePage* macroPage = main->PageActions().NewPageWindow(TZkPageSource::KindMacroPage);
    PageBuilder b(macroPage->Editor()->Controller().Page());
    // A macro page with one entry and one exit, saved as a macro to the path the prompter
    // supplies.
    b.MacroIn("ENT", 2, 6, 1);
    b.MacroOut("SAI", 20, 6, 1);
    const QString file = dir.filePath(QStringLiteral("m.dmb"));
    prompter->paths = {file};
    ASSERT_TRUE(macroPage->SaveAsMacro());
    macroPage->CloseWithoutQuery();
    Flush();

    // With no page window, inserting a palette component puts nothing on the clipboard.
    main->PageActions().InsertPaletteComponent(file); // no page window: nothing
    EXPECT_EQ(main->ClipboardPage()->Count(), 0);
    TFormSourcePage* page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
    page->show();
    main->WorkArea()->setActiveSubWindow(page);
    Flush();
    // With a page active, the macro goes to the clipboard and is held on that page, and the editor
    // enters Adding mode.
    main->PageActions().InsertPaletteComponent(file);
    ASSERT_EQ(main->ClipboardPage()->Count(), 1);
    EXPECT_EQ(main->HeldPage(), page);
    EXPECT_EQ(std::string(main->HeldObject()->ClassName()), "TZkMacro");
    EXPECT_EQ(EditModesOf(page->Editor()->Controller()) & Adding, Adding);
}

TEST_F(MainMessages, ResetDesktopCentresTheWindowOnTheScreen) {
    Make();
    PostWinMessage(main.get(), WM_MAIN_RESETDESKTOP);
    Flush();
    const QRect screen = main->screen()->geometry();
    // The reset gives the window 90% of the screen width and 80% of its height and centres it;
    // e.g. a 1920x1080 screen gives 1728x864 at left 96, top 108.
    const int width = int(std::nearbyint(screen.width() * 0.9));
    const int height = int(std::nearbyint(screen.height() * 0.8));
    EXPECT_EQ(main->geometry(), QRect(screen.left() + (screen.width() - width) / 2,
                                      screen.top() + (screen.height() - height) / 2, width, height));
}

TEST_F(MainMessages, DockedWindowsStepAsideWhileTheCompileWindowIsMaximised) {
    Make();
    auto* messages = new TFormDockCompileMsg(main.get());
    // The message window is docked in the bottom panel by hand here.
    main->Desktop().DockHandler()->DockForm(messages, main->Desktop().Panels.Bottom);
    messages->show();
    Flush();
    ASSERT_TRUE(messages->isVisible());
    main->OnlineActions().ShowCompilerWindow();
    auto* compile = dynamic_cast<CompileWindow*>(main->CompileInterface());
    ASSERT_NE(compile, nullptr);
    compile->target.showMaximized();
    // The message reads the compile window's state: maximised hides the docked windows, and
    // restored shows them again.
    SendWinMessage(main.get(), WM_MAIN_COMPILERSTATE);
    EXPECT_FALSE(messages->isVisible());
    compile->target.showNormal();
    SendWinMessage(main.get(), WM_MAIN_COMPILERSTATE);
    EXPECT_TRUE(messages->isVisible());
}

} // namespace
