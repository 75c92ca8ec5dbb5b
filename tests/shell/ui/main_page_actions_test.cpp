// The page actions on their own: page windows in a plain work area, and a small host that
// stands in for the main window, its project tree and its desktop.

#include "editor/ui/edit_page.h"
#include "editor/ui/page_window.h"
#include "model/base/message_boxes.h"
#include "shell/collaborators.h"
#include "shell/ui/main_page_actions.h"
#include "shell/ui/mouse_modes.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <gtest/gtest.h>

namespace {

// A project tree with nothing but two lists. ownsPage matches names against owned without regard
// to case, so the project's pages are exactly the files listed there. selectPage appends each file
// it is asked to select, in order, so a test can see what an activation selected.
struct PagesTree final : ProjectTreeWindow {
    QStringList owned;
    QStringList selected;
    // Closing the project always agrees and closing the window does nothing, so the tree never
    // stops a close.
    bool closeProjectQuery() override { return true; }
    void closeWindow() override {}
    bool ownsPage(const QString& file) const override { return owned.contains(file, Qt::CaseInsensitive); }
    void selectPage(const QString& file) override { selected << file; }
};

// A real QMainWindow with a QMdiArea as its central widget, where the page actions open their
// windows. Every other part returns null or true, or does nothing. Only ShowCompileMessages and
// SetDockPanelsVisible write to log, so a test can tell which of them ran and with what
// visibility.
class PageHostFake final : public MainPageHost {
public:
    PageHostFake() {
        // The area is made without a parent; setCentralWidget then gives it to the window, which
        // deletes it.
        area = new QMdiArea;
        window.setCentralWidget(area);
        window.resize(900, 700);
    }
    QMainWindow& Window() override { return window; }
    QMdiArea& WorkArea() override { return *area; }
    TSrcWindowHost* PageWindowHost() override { return nullptr; }
    TCommonConfig* Config() const override { return nullptr; }
    ProjectTreeWindow* ProjectTree() const override { return tree; }
    // The tree is returned rather than made, so a test decides whether a project tree exists by
    // setting tree.
    ProjectTreeWindow* MakeProjectTree() override { return tree; }
    TFormDockPrjSources* ProjectTreeForm() const override { return nullptr; }
    PaletteWindow* Palette() const override { return nullptr; }
    TFormDockCompileMsg* CompileMessagesForm() const override { return nullptr; }
    bool SelectTargetDevice(TZkModel, bool) override { return true; }
    void RefreshMacroList(bool) override {}
    void ShowProjectTree() override {}
    void ShowPalette() override {}
    void ShowCompileMessages() override { log << QStringLiteral("compile messages"); }
    void SetDockPanelsVisible(bool visible) override { log << QStringLiteral("docks %1").arg(visible); }
    TPreCompiler* PreCompiler() const override { return nullptr; }
    MouseModes& Mouse() override { return mouse; }
    QAction* Action(const char*) const override { return nullptr; }
    void RefreshZoomBox() override {}

    QMainWindow window;
    QMdiArea* area;
    // Points at a PagesTree on the test's own stack; null means there is no project tree.
    PagesTree* tree = nullptr;
    MouseModes mouse;
    QStringList log;
};

class MainPageActionsAlone : public ::testing::Test {
protected:
    void SetUp() override {
        // The window must be shown and exposed before subwindows can be activated or minimized to
        // any effect.
        host.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
    }
    void TearDown() override {
        // Pages left open, some of them modified, are marked to skip the close query, so taking
        // the area down does not stop on a question.
        for (TFormSourcePage* page : PageWindowsOf(*host.area)) page->SkipCloseQuery = true;
    }
    static void Flush() {
        // Three rounds of events and then the deferred deletes, so a window closed through
        // deleteLater is really gone before OpenFiles counts it.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A page with one block saved in the scratch folder, not open.
    QString SavedPage(const char* name) {
        // The window is made through the actions, filled with block B1, saved into the temporary
        // folder and deleted. This leaves the file on disk with no window open.
        TFormSourcePage* page = pages.NewPageWindow(TZkPageSource::KindPage);
        PageBuilder(page->Editor()->Controller().Page()).Block("B1", {5, 5, 11, 9});
        const QString file = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(page->SavePageTo(file));
        page->SkipCloseQuery = true;
        delete page;
        return file;
    }
    TFormSourcePage* Opened(const QString& file) {
        EXPECT_TRUE(pages.OpenPageFile(file));
        Flush();
        return FindPageWindowIn(*host.area, file);
    }
    QStringList OpenFiles() const {
        QStringList files;
        for (TFormSourcePage* page : PageWindowsOf(*host.area)) files << QFileInfo(page->FileName()).fileName();
        return files;
    }

    // Members build in this order: pages takes host, so it must follow it, and it is destroyed
    // before host, dir and prompter.
    ScopedPrompter prompter;
    QTemporaryDir dir;
    PageHostFake host;
    MainPageActions pages{host};
};

// Both files are saved and opened, so b is the current window, and a is minimized so that bringing
// it back can be seen in isMinimized.
TEST_F(MainPageActionsAlone, OpeningAnOpenFileBringsItsWindowBackInsteadOfASecondOne) {
    const QString a = SavedPage("a.zkg"), b = SavedPage("b.zkg");
    TFormSourcePage* first = Opened(a);
    TFormSourcePage* second = Opened(b);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(CurrentPageOf(*host.area), second);
    first->showMinimized();
    Flush();

    // Names are compared without case, so the upper-cased path finds a's window. That window is
    // restored and made current instead of a third one opening.
    pages.OpenPage(a.toUpper());
    Flush();
    EXPECT_EQ(OpenFiles(), QStringList({QStringLiteral("a.zkg"), QStringLiteral("b.zkg")}));
    EXPECT_EQ(CurrentPageOf(*host.area), first);
    EXPECT_FALSE(first->isMinimized());

    // An empty name opens nothing and leaves the current page as it was.
    pages.OpenPage(QString());
    Flush();
    EXPECT_EQ(OpenFiles().size(), 2);
    EXPECT_EQ(CurrentPageOf(*host.area), first);
}

TEST_F(MainPageActionsAlone, ClosingForTheProjectAsksAndClosesOnlyItsPages) {
    const QString a = SavedPage("a.zkg"), b = SavedPage("b.zkg");
    PagesTree tree;
    tree.owned = {a};
    host.tree = &tree;
    for (const QString& file : {a, b}) {
        TFormSourcePage* page = Opened(file);
        ASSERT_NE(page, nullptr);
        // Each page gets a new block N1 and is marked modified, so closing it would ask about
        // saving.
        PageBuilder(page->Editor()->Controller().Page()).Block("N1", {20, 20, 26, 24});
        page->Editor()->Controller().SetModified();
    }
    // Asked for the project only: a is asked, b is not, and asking closes nothing.
    prompter->answers = {IDNO};
    EXPECT_EQ(pages.CloseQueryAll(true), 0);
    EXPECT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(OpenFiles().size(), 2);
    // A page that refuses stops the asking.
    prompter->boxes.clear();
    // CloseQueryAll(false) would ask about both pages, but the IDCANCEL on the first returns -1
    // before the second is asked.
    prompter->answers = {IDCANCEL};
    EXPECT_EQ(pages.CloseQueryAll(false), -1);
    EXPECT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(OpenFiles().size(), 2);
    // Closed by force for the project: no question, and b stays.
    EXPECT_EQ(pages.ClosePages(2, QString()), 0);
    Flush();
    EXPECT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(OpenFiles(), QStringList{QStringLiteral("b.zkg")});
    // Without a project tree no page belongs to a project.
    host.tree = nullptr;
    // The same call with no tree finds no project page, so b stays.
    EXPECT_EQ(pages.ClosePages(2, QString()), 0);
    Flush();
    EXPECT_EQ(OpenFiles(), QStringList{QStringLiteral("b.zkg")});
}

TEST_F(MainPageActionsAlone, AnActivatedPageBringsTheDocksBackAndIsSelectedInTheTree) {
    const QString a = SavedPage("a.zkg");
    PagesTree tree;
    host.tree = &tree;
    // With no page open the docks are still shown (true formats as 1), but nothing is selected.
    pages.SrcActivated();
    EXPECT_EQ(host.log, QStringList{QStringLiteral("docks 1")});
    EXPECT_TRUE(tree.selected.isEmpty());
    Opened(a);
    // Now the current page's full path is handed to the tree.
    pages.SrcActivated();
    EXPECT_EQ(tree.selected, QStringList{a});
}

TEST_F(MainPageActionsAlone, PreCompilingAPageNeedsASavedPageThatIsNoMacro) {
    struct Case {
        const char* name;
        std::uint8_t kind; // 255: no page window
        bool saved;
        QString warning;
    };
    const std::vector<Case> cases{
        {"no page", 255, false, QStringLiteral("Nenhum fonte selecionado !")},
        {"macro page", TZkPageSource::KindMacroPage, true,
         QStringLiteral("Macros não podem ser compiladas para uso direto no Zlk.")},
        {"page never saved", TZkPageSource::KindPage, false,
         QStringLiteral("Grave a página antes de acionar a compilação pela primeira vez.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        prompter->boxes.clear();
        host.log.clear();
        // A page of the case's kind is made, saved as m.zkm only in the macro case, shown and made
        // active so PreCompileActivePage finds it.
        if (k.kind != 255) {
            TFormSourcePage* page = pages.NewPageWindow(k.kind);
            if (k.saved) {
                ASSERT_TRUE(page->SavePageTo(dir.filePath(QStringLiteral("m.zkm"))));
            }
            page->show();
            host.area->setActiveSubWindow(page);
        }
        // Every case must fail with exactly one warning.
        EXPECT_FALSE(pages.PreCompileActivePage());
        ASSERT_EQ(prompter->boxes.size(), 1u);
        EXPECT_EQ(prompter->texts()[0], k.warning);
        // Nothing was started: the messages window was not even shown.
        EXPECT_TRUE(host.log.isEmpty());
        // The case's page is closed and the events flushed, so the next case starts with an empty
        // area.
        for (TFormSourcePage* page : PageWindowsOf(*host.area)) page->CloseWithoutQuery();
        Flush();
    }
}

} // namespace
