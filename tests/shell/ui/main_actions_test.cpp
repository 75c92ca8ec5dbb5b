// The main window's actions: the enabling rules over named states, the property that each
// conditional action can be both on and off, the zoom box, the model box and the Delete key
// while an object floats.

#include "compiler/precompiler.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/page_export_dialog.h"
#include "editor/ui/page_print_dialog.h"
#include "editor/ui/page_window.h"
#include "platform/program_folder.h"
#include "platform/win_message.h"
#include "shell/config_records.h"
#include "shell/main_messages.h"
#include "shell/project_sources.h"
#include "shell/ui/main_actions.h"
#include "shell/ui/main_form.h"
#include "shell/ui/project_tree_dock.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <functional>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Splits on spaces into a set, so repeated or trailing spaces (Join leaves one at the end) add no
// empty word and duplicate names collapse; comparing sets makes the order of names in the expected
// strings irrelevant.
std::set<std::string> Words(const char* text) {
    std::set<std::string> words;
    std::string word;
    for (const char* p = text;; ++p) {
        if (*p == ' ' || *p == '\0') {
            if (!word.empty()) words.insert(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
    return words;
}

// The actions with a rule that holds in State (actions without a rule are always on).
std::set<std::string> ConditionalOn(const ShellState& state) {
    // Unruled actions are left out here, so the expected lists below name only conditional
    // actions.
    std::set<std::string> on;
    for (const MainActionSpec& action : MainActionTable())
        if (action.Rule && action.Rule(state)) on.insert(action.Name);
    return on;
}

// A page window in front with one child window; the cases pass Kind 0 for a plain page and 1 for
// the macro page.
ShellState PageState(int kind = 0) {
    ShellState s;
    s.Page = true;
    s.Kind = kind;
    s.Children = 1;
    return s;
}

// kIdle, kPage and kProject are the shared pieces of the expected lists; each case joins the
// pieces it uses with its own extra names.
constexpr const char* kIdle = "acNewMacroSrc acProgOpenFile acCommConfig acCommFindZLK";
constexpr const char* kPage =
    "acSavePageAs acFilePrint acFileExport acEditDuplicate acInsTextBox acEditDelete "
    "acSrcCompProps acSrcProps acSrcGrid acSrcShowSeal acSrcClearHighlight acWinOrganizeIcons";
constexpr const char* kProject =
    "acProjSaveAs acProjClose acPrjAddPage acPrjRemovePage acProjPreCompilePrj "
    "acProjCompilePrj acPrjEditInfo";

// Each part is followed by a space so the parts form one space-separated list; Words discards the
// trailing space.
std::string Join(std::initializer_list<const char*> parts) {
    std::string all;
    for (const char* part : parts) (all += part) += ' ';
    return all;
}

TEST(MainActionRules, NamedStatesEnableExactlyTheirActions) {
    struct Case {
        const char* name;
        ShellState state;
        std::string expected;
    };
    std::vector<Case> cases;
    // A default ShellState enables only the four idle actions.
    cases.push_back({"nothing open", ShellState{}, kIdle});
    cases.push_back({"a saved page", PageState(), Join({kIdle, kPage, "acInsLabel acProjPreCompile acProjCompile"})});
    {
        ShellState s = PageState();
        s.PageModified = s.AnyModified = s.CanUndo = s.CanRedo = true;
        // Two child windows enable cascade and the two tilings, which a single page does not.
        s.Children = 2;
        cases.push_back({"a modified page beside another", s,
                         Join({kIdle, kPage,
                               "acInsLabel acProjPreCompile acProjCompile acSavePage acFileSaveAll "
                               "acEditUndo acEditRedo acWinCascade acWinTileHorizontal acWinTileVertical"})});
    }
    cases.push_back({"a macro page", PageState(1),
                     Join({kIdle, kPage,
                           "acInsMacConIN acInsMacConOUT acMacroProps acSaveAsMacro acProjPreCompile "
                           "acProjCompile"})});
    {
        ShellState s = PageState();
        s.EditBusy = true;
        s.MouseMode = mmHolding;
        // Compared with the saved page, acEditDuplicate, acInsTextBox and acInsLabel are off while
        // the object floats, and acEditDelete stays on.
        cases.push_back({"an object floats over a page", s,
                         Join({kIdle,
                               "acSavePageAs acFilePrint acFileExport acEditDelete acSrcCompProps acSrcProps "
                               "acSrcGrid acSrcShowSeal acSrcClearHighlight acWinOrganizeIcons acProjPreCompile "
                               "acProjCompile"})});
    }
    {
        ShellState s;
        s.Project = true;
        // An open project drops acNewMacroSrc from the idle actions and adds the project actions;
        // the other three idle actions stay.
        cases.push_back({"an empty project", s, Join({kProject, "acProgOpenFile acCommConfig acCommFindZLK"})});
    }
    {
        ShellState s = PageState(1);
        s.Project = s.ProjectModified = s.AnyModified = true;
        // With a project open the macro page loses its connector, macro property and save-as-macro
        // actions and the single-page compile actions, while the modified flags add acProjSave and
        // acFileSaveAll.
        cases.push_back({"a modified project with a macro page", s,
                         Join({kProject, kPage, "acProjSave acFileSaveAll acProgOpenFile acCommConfig acCommFindZLK"})});
    }
    {
        ShellState s;
        s.CW = s.Active = true;
        s.ProgramState = 2;
        s.Children = 1;
        // ProgramState 2 in an active compile window with no link open enables the program actions
        // but none that talk over a link beyond acCommOpen.
        cases.push_back({"the compile window with a compiled program", s,
                         Join({kIdle,
                               "acProgClose acProgCompilar acProgConfigHardw acProgListVars acZLKChangeZKNetAddr "
                               "acZLKSetSenhaProg acWinOrganizeIcons acCommOpen"})});
    }
    {
        ShellState s;
        s.CW = s.Active = s.Open = s.Monitoring = s.Layout = s.StatusKnown = s.HasIHMModule = true;
        s.ProgramState = 3;
        s.CrcState = 4;
        s.LinkState = 4;
        s.Children = 1;
        // This list is written whole rather than built on kIdle because acCommConfig and
        // acCommFindZLK are off in this state.
        cases.push_back(
            {"a controller that runs the sent program, monitored", s,
             "acNewMacroSrc acProgOpenFile acProgClose acProgCompilar acProgSendToZLK acProgConfigHardw acProgListVars "
             "acProgLayOutNew acProgLayOutLoad acProgLayOutModify acProgLayOutEmpty acZLKChangeZKNetAddr "
             "acZLKSendSenhaProg acZLKSetSenhaProg acZLKModoNormal acZLKModoProg acZLKStart acZLKStop acZLKStatus "
             "acZLKSoftReset acZLKHardReset acZLKSendFirmw acZLKMonitStop acZLKBuffer232 acZLKLoadRamTable "
             "acZLKIHMCursorVars acZLKSetClock acCommClose acMMCConsulta acWinOrganizeIcons"});
    }
    {
        ShellState s;
        s.CW = s.Active = s.Open = s.CWBusy = true;
        s.ProgramState = 2;
        s.LinkState = 6;
        s.Children = 1;
        // While the compile window is busy, acProgOpenFile, compiling and the communication setup
        // actions are off, and among the send actions only the cancel is on.
        cases.push_back({"a program being sent", s,
                         "acNewMacroSrc acProgClose acProgCancelSendToZLK acProgListVars acZLKChangeZKNetAddr "
                         "acZLKSetSenhaProg acWinOrganizeIcons"});
    }
    {
        ShellState s;
        s.Graph = true;
        s.Children = 2;
        cases.push_back({"a graphic monitor replaying", s,
                         Join({kIdle,
                               "acMGrProps acMGrGo acMGrPause acMGrCursor acMGrPgUP acMGrPgDN acMGrMoveUp "
                               "acMGrMoveDn acWinCascade acWinTileHorizontal acWinTileVertical acWinOrganizeIcons"})});
    }
    {
        ShellState s;
        s.Graph = true;
        // Compared with the replaying case (GraphMode 0, two children), GraphMode 2 swaps the
        // paging and moving actions for acMGrRecord, and one child drops cascade and tiling.
        s.GraphMode = 2;
        s.Children = 1;
        cases.push_back({"a graphic monitor recording", s,
                         Join({kIdle, "acMGrProps acMGrGo acMGrPause acMGrCursor acMGrRecord acWinOrganizeIcons"})});
    }
    // Whole sets are compared, so an extra enabled action fails a case just as a missing one does.
    for (const Case& c : cases) EXPECT_EQ(ConditionalOn(c.state), Words(c.expected.c_str())) << c.name;
}

TEST(MainActionRules, EveryConditionalActionHasAStateThatEnablesItAndOneThatDisablesIt) {
    // A fixed seed draws the same 20000 states on every run, so a failure repeats.
    std::mt19937 random(20);
    std::set<std::string> seenOn;
    std::set<std::string> seenOff;
    for (int i = 0; i < 20000; ++i) {
        auto flag = [&] { return (random() & 1) != 0; };
        ShellState s;
        s.Page = flag();
        s.Kind = int(random() % 2);
        s.EditBusy = flag();
        s.PageModified = flag();
        s.CanUndo = flag();
        s.CanRedo = flag();
        // MouseMode is either zero or one single bit: 1, 2, 4, 8, 16 or 32.
        s.MouseMode = std::uint8_t(flag() ? 0 : (1u << (random() % 6)));
        s.Project = flag();
        // ProjectModified and Active are only ever true together with Project and CW respectively,
        // so those dependent flags never appear on their own.
        s.ProjectModified = s.Project && flag();
        s.AnyModified = flag();
        s.Children = int(random() % 3);
        s.CW = flag();
        s.Active = s.CW && flag();
        s.ProgramState = int(random() % 5);
        s.CrcState = int(random() % 5);
        s.Layout = flag();
        // Two draws make CWBusy true about a quarter of the time.
        s.CWBusy = flag() && flag();
        s.Open = flag();
        s.LinkState = int(random() % 9);
        s.Monitoring = flag();
        s.StatusKnown = flag();
        s.HasIHMModule = flag();
        s.Graph = flag();
        s.GraphMode = int(random() % 3);
        for (const MainActionSpec& action : MainActionTable()) {
            if (!action.Rule) continue;
            (action.Rule(s) ? seenOn : seenOff).insert(action.Name);
        }
    }
    // Each rule must have come out both true and false over the samples; a rule that is constant
    // over all of them is reported by name.
    for (const MainActionSpec& action : MainActionTable()) {
        if (!action.Rule) continue;
        EXPECT_TRUE(seenOn.count(action.Name)) << action.Name << " is never enabled";
        EXPECT_TRUE(seenOff.count(action.Name)) << action.Name << " is never disabled";
    }
}

TEST(MainActionRules, AnActionWithoutAHandlerStaysDisabled) {
    ShellState s;
    s.CW = s.Active = s.Open = true;
    s.ProgramState = 3;
    s.CrcState = 4;
    s.LinkState = 4;
    const MainActionSpec* layout = FindMainAction("acProgLayOutNew");
    ASSERT_NE(layout, nullptr);
    // The rule holds in this state and the table's handler is present, so the action is enabled.
    EXPECT_TRUE(ActionEnabled(*layout, s));
    MainActionSpec bare = *layout;
    // Clearing only the handler keeps the rule true but makes ActionEnabled false, so enabling
    // needs both.
    bare.Handler = nullptr;
    EXPECT_TRUE(ActionRuleHolds(bare, s));
    EXPECT_FALSE(ActionEnabled(bare, s));
    const MainActionSpec* compile = FindMainAction("acProgCompilar");
    ASSERT_NE(compile, nullptr);
    // acProgCompilar, with its handler left in place, stays enabled in the same state.
    EXPECT_TRUE(ActionEnabled(*compile, s));
}

TEST(MainActionRules, TheZoomBoxRaisesToTwoAndCapsAtTwenty) {
    const struct {
        const char* text;
        int zoom;
    } cases[] = {{"1", 2}, {"25", 20}, {"abc", 2}, {"", 2}, {"10", 10}, {" 7 ", 7}, {"-5", 2}, {"12", 12}};
    // Empty, non-numeric or values below 2 give 2, values above 20 give 20, and surrounding spaces
    // are accepted, as " 7 " giving 7 shows.
    for (const auto& c : cases) EXPECT_EQ(ZoomFromText(QString::fromLatin1(c.text)), c.zoom) << c.text;
}

// Runs `fn` on the next modal dialog of type T once it shows (inside the call that opens it).
template <typename T>
void WhenModalShows(std::function<void(T&)> fn) {
    // The timer is heap-allocated and polls every 5 ms because the caller next enters the dialog's
    // modal loop, which does not return until the dialog closes; the polling runs inside that
    // loop.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        // The timer stops and schedules its own deletion before calling fn, so fn runs only once
        // even if it spins the event loop; deleteLater is used because this lambda runs from the
        // timer's own signal.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(*dialog);
        }
    });
    timer->start();
}

class MainActionsWindow : public ::testing::Test {
protected:
    class Factory final : public ShellFactory {
    public:
        QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
        // No palette: there are no libraries here.
        std::unique_ptr<PaletteWindow> createPalette(TFormMain&) override { return nullptr; }
    };
    // Each test builds a new main window from the factory, sizes and shows it, and waits until it
    // is exposed so geometry and key events apply.
    void SetUp() override {
        main = std::make_unique<TFormMain>(factory);
        main->resize(1000, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void TearDown() override {
        // Every page skips its close query so destroying the main window does not run it for
        // unsaved pages.
        for (TFormSourcePage* page : main->PageWindows()) page->SkipCloseQuery = true;
        main.reset();
    }
    // Makes the new page the active subwindow and processes pending events so updates that follow
    // activation run before the test looks at state.
    TFormSourcePage* NewPage() {
        TFormSourcePage* page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
        page->show();
        main->WorkArea()->setActiveSubWindow(page);
        QCoreApplication::processEvents();
        return page;
    }

    // Declared before main, so the scripted prompter outlives the window that calls it.
    ScopedPrompter prompter;
    Factory factory;
    std::unique_ptr<TFormMain> main;
};

TEST_F(MainActionsWindow, MenusToolBarsAndTheHiddenServiceMenu) {
    QStringList menus;
    for (QAction* action : main->menuBar()->actions())
        if (action->menu()) menus << action->menu()->objectName();
    EXPECT_EQ(menus, QStringList({"mnArquivo", "mnMacro", "mnEdit", "mnProjeto", "mnPagina", "mnPrograma", "mnZLK", "mnComm",
                                  "mnMonitoracao", "mnMMC", "mnConfig", "mnWindow", "mnAjuda", "mnQuorin"}));
    // The service menu starts hidden; posting the window message and processing events must show
    // it.
    EXPECT_FALSE(main->HiddenMenu()->menuAction()->isVisible());
    for (const MainToolBarSpec& spec : MainToolBarTable()) {
        auto* bar = main->findChild<QToolBar*>(QString::fromLatin1(spec.Name));
        ASSERT_NE(bar, nullptr) << spec.Name;
        EXPECT_EQ(bar->property("tag").toInt(), spec.Tag) << spec.Name;
        for (QAction* action : bar->actions()) {
            // Separators and widget actions are skipped because only plain actions are expected to
            // carry an icon.
            if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
            EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
        }
    }
    // The Ctrl+C and Ctrl+A keys are the program's own commands.
    EXPECT_EQ(main->Action("acEditDuplicate")->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    EXPECT_EQ(main->Action("acLoadPage")->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    // Delete is active only while the main window or one of its children has focus.
    EXPECT_EQ(main->Action("acEditDelete")->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    PostWinMessage(main.get(), WM_MAIN_SHOWHIDDENMENU);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->HiddenMenu()->menuAction()->isVisible());
}

TEST_F(MainActionsWindow, TheRefreshFollowsTheActivePageAndItsZoom) {
    // With no page, the page actions and zoom box are off while acNewPage is on.
    main->UpdateActions();
    EXPECT_FALSE(main->Action("acSrcProps")->isEnabled());
    EXPECT_FALSE(main->Menus().cboSrdScale->isEnabled());
    EXPECT_TRUE(main->Action("acNewPage")->isEnabled());
    TFormSourcePage* page = NewPage();
    // A short wait lets the refresh that follows activation run before the checks.
    QTest::qWait(10);
    EXPECT_TRUE(main->Action("acSrcProps")->isEnabled());
    EXPECT_TRUE(main->Menus().cboSrdScale->isEnabled());
    EXPECT_EQ(main->Menus().cboSrdScale->currentText(), QString::number(page->Editor()->Controller().Zoom()));
    // An entry of 25 lands at 20, the cap also tested for ZoomFromText above.
    main->Menus().ApplyZoomText(QStringLiteral("25"));
    EXPECT_EQ(page->Editor()->Controller().Zoom(), 20);
    main->Action("acSrcGrid")->trigger();
    // The grid action's checked state must match whether the editor shows its dots after the
    // trigger.
    EXPECT_EQ(main->Action("acSrcGrid")->isChecked(), page->Editor()->DotsShown());
    // Actions of tools not in this build stay off whatever the state.
    EXPECT_FALSE(main->Action("acZLKStart")->isEnabled());
}

TEST_F(MainActionsWindow, TheZoomBoxGivesTheKeyboardBackToThePage) {
    TFormSourcePage* page = NewPage();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    TEditPage* editor = page->Editor();
    PageBuilder b(editor->Controller().Page());
    // A block with one pin gives BeginConduit a connection to start from; the page is then tied to
    // the editor's canvas.
    TZkConnection* out = b.Pin(b.Block("A", {5, 5, 11, 9}), "S", 6, 2, TZkDirection(1));
    editor->Controller().Page().SetCanvas(&editor->Canvas());
    QComboBox* box = main->Menus().cboSrdScale;
    // Each section starts a conduit drawing so the test can see whether Escape later reaches the
    // editor and ends it.
    const auto drawing = [&] {
        editor->Controller().BeginConduit(out);
        EXPECT_TRUE(editor->Controller().IsDrawingConduit());
    };
    // The key as the window system routes it: the press to the box, the release to whatever
    // has the keyboard by then.
    const auto escapeFromTheBox = [&] {
        QTest::keyPress(box, Qt::Key_Escape);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
    };

    // Chosen from the list, which opens on the zoom shown.
    drawing();
    box->setFocus();
    box->showPopup();
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    // Down then Return picks the item after the current one, which the test expects to be 12, and
    // hands focus back to the editor.
    EXPECT_EQ(editor->Controller().Zoom(), 12);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Escape now reaches the editor, so the drawing ends.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor->Controller().IsDrawingConduit());

    // Typed: each digit applies and the box keeps the keyboard until Enter; the list keeps
    // its items.
    drawing();
    box->setFocus();
    box->lineEdit()->selectAll();
    // Each typed digit applies at once, so after "1" then "13" the zoom is 13 while the box still
    // holds focus.
    QTest::keyClicks(box, QStringLiteral("13"));
    EXPECT_EQ(editor->Controller().Zoom(), 13);
    EXPECT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Typing a value does not add an entry; the list still has its eight items.
    EXPECT_EQ(box->count(), 8);
    // After Enter the editor has focus, so the release goes there and the drawing must end.
    escapeFromTheBox();
    EXPECT_FALSE(editor->Controller().IsDrawingConduit());

    // Escape in the box itself ends the drawing too.
    drawing();
    box->setFocus();
    // Escape pressed with the box focused returns focus to the editor and ends the drawing.
    escapeFromTheBox();
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_FALSE(editor->Controller().IsDrawingConduit());

    // The "Zoom" menu.
    drawing();
    box->setFocus();
    // The third item of the Zoom menu sets zoom 5; focus returns to the editor and the box text
    // follows.
    main->Menus().mnZoom->actions().at(2)->trigger();
    EXPECT_EQ(editor->Controller().Zoom(), 5);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(box->currentText(), QStringLiteral("5"));
}

TEST_F(MainActionsWindow, DeleteWhileAnObjectFloatsSendsEscape) {
    TFormSourcePage* page = NewPage();
    // Records every key press the editor receives and lets it through unchanged.
    struct KeyLog : QObject {
        QList<int> keys;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(e)->key();
            return false;
        }
    } log;
    page->Editor()->installEventFilter(&log);
    main->UpdateActions();
    // With no floating object the action sends Delete to the editor; with mmHolding set it sends
    // Escape instead, giving the logged order Delete then Escape.
    main->Action("acEditDelete")->trigger();
    main->Mouse().SetMouseMode(mmHolding);
    main->Action("acEditDelete")->trigger();
    // Clears the mode again so the held state does not outlast this test.
    main->Mouse().ClearMouseMode(mmHolding);
    EXPECT_EQ(log.keys, QList<int>({Qt::Key_Delete, Qt::Key_Escape}));
}

TEST_F(MainActionsWindow, TheModelBoxRefusesWhileAProjectIsOpen) {
    main->TargetModel = mdl200;
    main->DeviceBox()->setCurrentIndex(main->DeviceBox()->findData(int(mdl200)));
    // Showing the project tree and marking its project open is enough for DeviceChosen to refuse a
    // change.
    main->Desktop().ShowProjectTree();
    TFormDockPrjSources* tree = main->ProjectTreeForm();
    ASSERT_NE(tree, nullptr);
    tree->Project().ProjectOpen = true;
    // The refusal leaves both the target model and the box selection on mdl200 and shows exactly
    // one message box.
    main->DeviceChosen(main->DeviceBox()->findData(int(mdl201)));
    EXPECT_EQ(main->TargetModel, mdl200);
    EXPECT_EQ(main->DeviceBox()->currentData().toInt(), int(mdl200));
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(prompter->texts().front(), QStringLiteral("Dispositivo alvo não pode ser alterado enquanto houver projeto "
                                                        "aberto.\r\n(O dispositivo está associado com o projeto)"));
    tree->Project().ProjectOpen = false;
    // With the project closed the same choice is taken and no further box appears.
    main->DeviceChosen(main->DeviceBox()->findData(int(mdl201)));
    EXPECT_EQ(main->TargetModel, mdl201);
    EXPECT_EQ(prompter->boxes.size(), 1u);
}

TEST_F(MainActionsWindow, PreCompileRefusesWithoutASavedPageOrAProject) {
    // With nothing open both pre-compile commands return false with their own messages; a new
    // unsaved page then refuses with a third, in that order.
    EXPECT_FALSE(main->PageActions().PreCompileActivePage());
    EXPECT_FALSE(main->PageActions().PreCompileProject());
    NewPage();
    EXPECT_FALSE(main->PageActions().PreCompileActivePage());
    EXPECT_EQ(prompter->texts(),
              QStringList({QStringLiteral("Nenhum fonte selecionado !"), QStringLiteral("Não há projeto selecionado!"),
                           QStringLiteral("Grave a página antes de acionar a compilação pela "
                                          "primeira vez.")}));
}

TEST_F(MainActionsWindow, PreCompilingTheProjectTakesAnOpenPageFromMemory) {
    QTemporaryDir dir;
    TProjectSources writer;
    writer.Header.Model = mdl201;
    for (const char* name : {"a.zkg", "b.zkg"}) {
        TFormSourcePage* page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
        // Each page is saved to disk and its window deleted so the project opens from files.
        ASSERT_TRUE(page->SavePageTo(dir.filePath(QString::fromLatin1(name))));
        page->SkipCloseQuery = true;
        delete page;
        writer.Pages << QString::fromLatin1(name);
    }
    const QString project = dir.filePath(QStringLiteral("obra.zkp"));
    ASSERT_TRUE(writer.WriteProjectFile(project));
    ASSERT_TRUE(main->PageActions().OpenProjectFile(project));
    // Opening the project takes its target model from the project header.
    EXPECT_EQ(main->TargetModel, mdl201);

    ASSERT_TRUE(main->PageActions().OpenPageFile(dir.filePath(QStringLiteral("b.zkg"))));
    TFormSourcePage* open = main->FindPageWindow(dir.filePath(QStringLiteral("b.zkg")));
    ASSERT_NE(open, nullptr);
    // Adding a block and marking the page modified makes the open b.zkg differ from its file on
    // disk.
    PageBuilder(open->Editor()->Controller().Page()).Block("N1", {20, 20, 26, 24});
    open->Editor()->Controller().SetModified();

    main->PageActions().PreCompileProject();
    const TPreCompiler& pc = *main->PreCompiler();
    // The output is the project's name with the .zlp extension, in the project folder.
    EXPECT_EQ(pc.OutputFileName, dir.filePath(QStringLiteral("obra.zlp")));
    ASSERT_EQ(pc.SourceCount(), 2);
    // a.zkg comes from disk with Flag 0, while b.zkg has Flag 1 and points at the open page
    // object, so the unsaved block is what the pre-compiler sees.
    EXPECT_EQ(pc.GetSource(0)->Flag, 0);
    EXPECT_EQ(pc.GetSource(1)->Flag, 1);
    EXPECT_EQ(pc.GetSource(1)->Page, &open->Editor()->Controller().Page());
    // The project stays open; its model box refuses another model meanwhile.
    main->DeviceChosen(main->DeviceBox()->findData(int(mdl200)));
    EXPECT_EQ(main->TargetModel, mdl201);
}

TEST_F(MainActionsWindow, TheProductsDocumentGoesToTheDesktopOpener) {
    QTemporaryDir dir;
    OverrideProgramFolder(dir.path());
    QStringList opened;
    bool opens = false;
    // OpenDocument is replaced to record each call; `opens` sets its return value.
    main->OpenDocument = [&](const QString& file) {
        opened << file;
        return opens;
    };
    // With no PDF in the program folder the opener is not called and a not-installed message
    // appears.
    main->Menus().OpenProductsDocument();
    EXPECT_TRUE(opened.isEmpty());
    QFile pdf(dir.filePath(QStringLiteral("Produtos.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.close();
    // With the file present but the opener returning false a could-not-open message appears; once
    // it returns true no message follows, so two boxes and two calls in all.
    main->Menus().OpenProductsDocument();
    opens = true;
    main->Menus().OpenProductsDocument();
    EXPECT_EQ(opened, QStringList({pdf.fileName(), pdf.fileName()}));
    ASSERT_EQ(prompter->boxes.size(), 2u);
    EXPECT_TRUE(
        prompter->texts()[0].startsWith(QStringLiteral("O arquivo PDF com apresentação dos produtos e acessórios "
                                                       "Quorin não está instalado")));
    EXPECT_TRUE(prompter->texts()[1].startsWith(QStringLiteral("Não foi possível abrir o arquivo PDF")));
    // Resets the folder override so later tests use the real program folder.
    OverrideProgramFolder(QString());
}

TEST_F(MainActionsWindow, TilingPutsTheWindowsSideBySideAndArrangingLinesUpTheMinimisedOnes) {
    TFormSourcePage* a = NewPage();
    TFormSourcePage* b = NewPage();
    // Horizontal tiling puts both pages at the top, one at x 0 and the other at half the viewport
    // width.
    main->Desktop().TileWindows(Qt::Horizontal);
    const int width = main->WorkArea()->viewport()->width();
    EXPECT_EQ(a->y(), 0);
    EXPECT_EQ(b->y(), 0);
    EXPECT_EQ(std::min(a->x(), b->x()), 0);
    EXPECT_EQ(std::max(a->x(), b->x()), width / 2);
    main->Desktop().TileWindows(Qt::Vertical);
    EXPECT_EQ(a->x(), 0);
    // Vertical tiling stacks them at x 0, the second starting at half the viewport height.
    EXPECT_EQ(std::max(a->y(), b->y()), main->WorkArea()->viewport()->height() / 2);
    a->showMinimized();
    b->showMinimized();
    QCoreApplication::processEvents();
    // Arranging lines both minimised windows up along the bottom edge at different x positions;
    // bottom() is the last pixel row, hence the + 1.
    main->Desktop().ArrangeIcons();
    const int bottom = main->WorkArea()->viewport()->height();
    EXPECT_EQ(a->geometry().bottom() + 1, bottom);
    EXPECT_EQ(b->geometry().bottom() + 1, bottom);
    EXPECT_NE(a->x(), b->x());
}

TEST_F(MainActionsWindow, FileDialogsOnTheProjectsFilesStartInItsFolder) {
    QTemporaryDir dir;
    const QString projects = dir.filePath(QStringLiteral("Projetos"));
    const QString obra = projects + QStringLiteral("/obra");
    const QString outros = dir.filePath(QStringLiteral("outros"));
    for (const QString& folder : {obra, outros}) ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& file : {obra + QStringLiteral("/a.zkg"), outros + QStringLiteral("/c.zkg")}) {
        TFormSourcePage* page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
        ASSERT_TRUE(page->SavePageTo(file));
        page->SkipCloseQuery = true;
        delete page;
    }
    TProjectSources writer;
    writer.Header.Model = mdl201;
    writer.Pages << QStringLiteral("a.zkg");
    ASSERT_TRUE(writer.WriteProjectFile(obra + QStringLiteral("/obra.zkp")));
    // The projects folder preference is saved for restoring later and set with a trailing slash;
    // cleanPath below strips it before comparing.
    const QString projectsBefore = EditorPrefs().ProjectsFolder;
    EditorPrefs().ProjectsFolder = projects + u'/';

    // Where each dialog starts, every one of them cancelled: open a page, open a program
    // (Ctrl+F5) and, with a page open, print to a PDF file and export.
    const auto startFolders = [&] {
        prompter->fileDialogs.clear();
        main->PageActions().LoadPageDialog();
        main->OnlineActions().OpenProgramDialog();
        if (main->ActiveSourcePage()) {
            WhenModalShows<TFormSrcPrint>([](TFormSrcPrint& d) {
                d.btPdfFileClick();
                d.reject();
            });
            main->PageActions().PrintActivePage();
            WhenModalShows<TFormSrcExportBmp>([](TFormSrcExportBmp& d) {
                d.btOkClick();
                d.reject();
            });
            main->PageActions().ExportActivePage();
        }
        QStringList folders;
        // Records the start folder of every file request made, in order.
        for (const FileRequest& request : prompter->fileDialogs) folders << QDir::cleanPath(request.directory);
        return folders;
    };
    // With nothing open only two requests are made, both in the projects folder.
    EXPECT_EQ(startFolders(), QStringList(2, projects)) << "nothing open: the user's projects folder";
    ASSERT_TRUE(main->PageActions().OpenPageFile(outros + QStringLiteral("/c.zkg")));
    // With a page open, print and export add two requests, four in all, each in the page's folder.
    EXPECT_EQ(startFolders(), QStringList(4, outros)) << "a page alone: its folder";
    ASSERT_TRUE(main->PageActions().OpenProjectFile(obra + QStringLiteral("/obra.zkp")));
    // c.zkg is outside the project, yet with the project open all four requests start in the
    // project folder.
    main->PageActions().OpenPage(outros + QStringLiteral("/c.zkg"));
    ASSERT_NE(main->ActiveSourcePage(), nullptr);
    EXPECT_EQ(startFolders(), QStringList(4, obra)) << "a project: its folder, whatever page is in front";
    EditorPrefs().ProjectsFolder = projectsBefore;
    // Clears the project's modified flag so the window closes at teardown with an unmodified
    // project.
    main->ProjectTreeForm()->Project().Modified = false;
}

TEST_F(MainActionsWindow, SavePageAsRenamesOnlyAPageOfTheProject) {
    QTemporaryDir dir;
    TProjectSources writer;
    writer.Header.Model = mdl201;
    for (const char* name : {"a.zkg", "c.zkg"}) {
        TFormSourcePage* page = main->PageActions().NewPageWindow(TZkPageSource::KindPage);
        ASSERT_TRUE(page->SavePageTo(dir.filePath(QString::fromLatin1(name))));
        page->SkipCloseQuery = true;
        delete page;
    }
    writer.Pages << QStringLiteral("a.zkg");
    const QString project = dir.filePath(QStringLiteral("obra.zkp"));
    ASSERT_TRUE(writer.WriteProjectFile(project));
    ASSERT_TRUE(main->PageActions().OpenProjectFile(project));
    TFormDockPrjSources* tree = main->ProjectTreeForm();
    ASSERT_NE(tree, nullptr);

    // A page outside the project: saved under the new name, the project left alone.
    ASSERT_TRUE(main->PageActions().OpenPageFile(dir.filePath(QStringLiteral("c.zkg"))));
    // The prompter returns d.zkg as the answer to the save-as dialog.
    prompter->paths.push_back(dir.filePath(QStringLiteral("d.zkg")));
    main->PageActions().SaveActivePageAs();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("d.zkg"))));
    // The project list keeps only a.zkg, and no message box was shown.
    EXPECT_EQ(tree->Project().Pages, QStringList({QStringLiteral("a.zkg")}));
    EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join(u'|').toStdString();

    // A page of the project: its entry follows the new name.
    ASSERT_TRUE(main->PageActions().OpenPageFile(dir.filePath(QStringLiteral("a.zkg"))));
    prompter->paths.push_back(dir.filePath(QStringLiteral("e.zkg")));
    main->PageActions().SaveActivePageAs();
    // Saving a.zkg as e.zkg replaces its entry in the project list.
    EXPECT_EQ(tree->Project().Pages, QStringList({QStringLiteral("e.zkg")}));
    tree->Project().Modified = false;
}

} // namespace
