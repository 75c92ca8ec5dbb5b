// The docking framework on a real main window, offscreen: layout round trips, damaged and
// older texts, panels that collapse and open again, and tabbed hosts that dissolve.
#include "controls/ui/dock_framework.h"

#include "platform/pump_wait.h"
#include "platform/settings_store.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Drives the docking handler on a shown QMainWindow with four edge panels and four dockable forms.
// It checks that saved layout text reloads into the same arrangement, that damaged or older texts
// are refused or translated, that panels shrink to zero when empty and reopen at a remembered
// size, and that tab hosts go away when too few forms remain. Each test builds its own
// DockedWindow, and layouts pass between windows only as text, so a second window proves a round
// trip without sharing objects. processEvents after each change lets queued layout work settle
// before sizes are read. PrintTo, placed in Qt's namespace, lets gtest print QString values in
// failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// One main window, its handler, four panels on the four dock areas and four forms with fixed
// object names. Layout texts name forms and panels by these object names, so a second DockedWindow
// matches the text saved from the first.
struct DockedWindow {
    QMainWindow main;
    TDockHandler* handler;
    TDockPanel* left;
    TDockPanel* top;
    TDockPanel* right;
    TDockPanel* bottom;
    TVexaDockableForm* tree;
    TVexaDockableForm* comps;
    TVexaDockableForm* msg;
    TVexaDockableForm* log;

    DockedWindow() {
        // A central widget gives the dock areas a centre to surround.
        main.setCentralWidget(new QLabel(QStringLiteral("mdi")));
        // A fixed geometry gives every test the same window, so widths and floating positions can
        // be compared exactly.
        main.setGeometry(100, 100, 900, 700);
        handler = new TDockHandler(main);
        handler->SetOption(2);
        // These panel names are the ones layout texts use, for example DockPanelBottom in the
        // unknown-panel test.
        left = new TDockPanel(*handler, QStringLiteral("DockPanelLeft"), Qt::LeftDockWidgetArea);
        top = new TDockPanel(*handler, QStringLiteral("DockPanelTop"), Qt::TopDockWidgetArea);
        right = new TDockPanel(*handler, QStringLiteral("DockPanelRight"), Qt::RightDockWidgetArea);
        bottom = new TDockPanel(*handler, QStringLiteral("DockPanelBottom"), Qt::BottomDockWidgetArea);
        // The object name is the key in layout text. The caption becomes the window title, which a
        // tab host can take on as its own caption.
        tree = Form("FormDockPrjSources", "Fontes do Projeto");
        comps = Form("FormDockComps", "Componentes");
        msg = Form("FormDockCompileMsg", "Mensagens de Compilação");
        log = Form("FormAeeCplMessages", "Mensagens do Compilador");
        // Showing the window and pumping events gives the widgets real geometry before any test
        // measures or saves.
        main.show();
        QApplication::processEvents();
    }

    TVexaDockableForm* Form(const char* name, const char* caption) {
        auto* form = new TVexaDockableForm;
        form->setObjectName(QString::fromUtf8(name));
        form->setWindowTitle(QString::fromUtf8(caption));
        form->setWidget(new QLabel(QString::fromUtf8(caption)));
        return form;
    }

    // Tree and palette in the left panel, the messages tabbed with the palette, the log floating.
    void Arrange() {
        // Order matters: comps must sit in the left panel before msg is tabbed onto it, so the new
        // host lands there. The result is exactly one host, holding comps and msg.
        handler->DockForm(tree, left);
        handler->DockForm(comps, left);
        handler->DockAsTab(comps, msg);
        // This floating rectangle is what the round trip test expects back exactly.
        handler->FloatForm(log, QRect(300, 250, 320, 180));
        QApplication::processEvents();
    }

    // Pumping first lets pending layout changes reach the text that SaveLayout writes into its out
    // parameter.
    QString Save() {
        QApplication::processEvents();
        QString text;
        handler->SaveLayout(text);
        return text;
    }
};

} // namespace

// Saves from one window, destroys it, and loads the text into a fresh window. Saving again must
// give the same text, and the second window must show the same structure.
TEST(DockFramework, SaveLoadSaveGivesTheSameText) {
    QString first;
    {
        // The scope destroys window a before b is built, so nothing in b can come from a's
        // objects.
        DockedWindow a;
        a.Arrange();
        ASSERT_EQ(a.handler->Hosts().size(), 1);
        first = a.Save();
    }
    DockedWindow b;
    ASSERT_TRUE(b.handler->LoadLayout(first));
    QApplication::processEvents();
    EXPECT_EQ(b.Save(), first);

    // Both tabbed forms report one host. That host counts as a single client of the left panel
    // beside the tree, which makes two clients.
    TPageControlHost* host = b.handler->HostOf(b.msg);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, b.handler->HostOf(b.comps));
    EXPECT_EQ(b.handler->PanelOf(b.msg), b.left);
    EXPECT_EQ(b.handler->PanelOf(b.tree), b.left);
    EXPECT_EQ(b.left->Clients().size(), 2);
    EXPECT_TRUE(b.log->isFloating());
    EXPECT_EQ(b.log->geometry(), QRect(300, 250, 320, 180));
    // A form alone in a panel shows its own caption strip, while a form inside a tab host does
    // not.
    EXPECT_TRUE(b.tree->CaptionStripVisible());
    EXPECT_FALSE(b.msg->CaptionStripVisible());
    EXPECT_TRUE(b.msg->isVisible() && b.comps->isVisible() && b.tree->isVisible());
    EXPECT_EQ(b.main.dockWidgetArea(b.tree), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(b.main.tabifiedDockWidgets(b.msg).contains(b.comps));
}

// A layout kept from a larger screen brings a floating window back inside this screen.
TEST(DockFramework, AFloatingWindowComesBackInsideTheScreen) {
    QString text;
    {
        DockedWindow a;
        // Places the floating form far beyond the window's screen. After loading, its size must
        // stay the same while the whole frame is moved inside the available geometry.
        a.handler->FloatForm(a.log, QRect(3000, 2500, 320, 180));
        text = a.Save();
    }
    DockedWindow b;
    ASSERT_TRUE(b.handler->LoadLayout(text));
    QApplication::processEvents();
    EXPECT_TRUE(b.log->isFloating());
    EXPECT_EQ(b.log->size(), QSize(320, 180));
    // frameGeometry includes the window frame, so this check is stricter than one on geometry. The
    // streamed x shows where the form landed if the check fails.
    EXPECT_TRUE(b.main.screen()->availableGeometry().contains(b.log->frameGeometry())) << b.log->frameGeometry().x();
}

// A panel the user widened by its splitter keeps that width when another window docks, in
// another panel or as a tab.
TEST(DockFramework, DockingAWindowKeepsTheWidthTheUserGaveAPanel) {
    DockedWindow w;
    w.Arrange();
    const int before = w.tree->width();
    // resizeDocks widens the tree's dock by 120 pixels, the way a splitter drag would.
    w.main.resizeDocks({w.tree}, {before + 120}, Qt::Horizontal);
    QApplication::processEvents();
    const int widened = w.tree->width();
    ASSERT_GT(widened, before);
    w.handler->DockForm(w.log, w.bottom);
    QApplication::processEvents();
    EXPECT_EQ(w.tree->width(), widened);
    // The panel's Width follows the dock's actual width, not the width it was created with.
    EXPECT_EQ(w.left->Width, widened);
    // Moves the log from the bottom panel into msg's tab host, a second kind of layout change that
    // must also leave the left width alone.
    w.handler->DockAsTab(w.log, w.msg);
    QApplication::processEvents();
    EXPECT_EQ(w.tree->width(), widened);
}

TEST(DockFramework, KeyValueRestoresAndDamagedTextsFallBack) {
    DockedWindow w;
    w.Arrange();
    SettingsKey key;
    w.handler->SaveToKey(key);
    ASSERT_TRUE(key.hasValue(QStringLiteral("dockData")));
    // Loaded is set by a successful load and cleared by each failed one, as the loop below checks.
    EXPECT_TRUE(w.handler->LoadFromKey(key));
    EXPECT_TRUE(w.handler->Loaded);

    // No value, or text in no known format: nothing restored and nothing changed, so the
    // caller builds the default desktop.
    const QString before = w.Save();
    // None of these strings parses as a layout in any format the handler reads.
    const QString damaged[] = {QStringLiteral("garbage"), QStringLiteral("\"FloatingDockForms=\"\"FormLog=Left"),
                               QStringLiteral("Version=7,Other=1"), QStringLiteral(",,,\"")};
    for (const QString& text : damaged) {
        SettingsKey bad;
        bad.setString(QStringLiteral("dockData"), text);
        EXPECT_FALSE(w.handler->LoadFromKey(bad)) << text.toStdString();
        EXPECT_FALSE(w.handler->Loaded);
        // The saved text matching the earlier one shows that a refused load changed nothing.
        EXPECT_EQ(w.Save(), before) << text.toStdString();
    }
    // A key without any dockData value is also refused.
    EXPECT_FALSE(w.handler->LoadFromKey(SettingsKey()));

    // An empty value is still a layout: every window put away, no host, panels unchanged.
    SettingsKey empty;
    // An empty string differs from a missing value: it loads successfully and hides every form.
    empty.setString(QStringLiteral("dockData"), QString());
    EXPECT_TRUE(w.handler->LoadFromKey(empty));
    EXPECT_TRUE(w.handler->Hosts().isEmpty());
    EXPECT_TRUE(w.tree->isHidden() && w.msg->isHidden() && w.log->isHidden());
}

TEST(DockFramework, UnknownPanelIsSkippedAndUnknownHostIsCreated) {
    DockedWindow w;
    // Built with TDockLayoutText so the names are visible. NewHost holds msg and log, and
    // GhostHost holds a form nobody created. dpNowhere is a panel that does not exist, holding the
    // tree, and DockPanelBottom holds NewHost.
    const QString text =
        TDockLayoutText{{},
                        {{QStringLiteral("NewHost"),
                          {{{QStringLiteral("FormDockCompileMsg"), {0, 0, 200, 100, true, false}},
                            {QStringLiteral("FormAeeCplMessages"), {0, 0, 200, 100, true, false}}},
                           QStringLiteral("Mensagens do Compilador"),
                           0,
                           0,
                           200,
                           100,
                           1,
                           true,
                           false}},
                         {QStringLiteral("GhostHost"),
                          {{{QStringLiteral("FormNobodyMade"), {}}}, QString(), 0, 0, 200, 100, 0, true, true}}},
                        {{QStringLiteral("dpNowhere"), {{{QStringLiteral("FormDockPrjSources"), {}}}, 150, 150, 150, {}}},
                         {QStringLiteral("DockPanelBottom"), {{{QStringLiteral("NewHost"), {}}}, 900, 130, 130, {}}}},
                        {},
                        QStringLiteral("1")}
            .ToText();
    ASSERT_TRUE(w.handler->LoadLayout(text));
    QApplication::processEvents();
    // GhostHost lists only an unknown form, so no host is made for it.
    EXPECT_EQ(w.handler->Hosts().size(), 1) << "a host of unknown windows is dropped";
    TPageControlHost* host = w.handler->FindHost(QStringLiteral("NewHost"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Forms().size(), 2);
    // The log, the second form listed in NewHost, comes back as the active tab.
    EXPECT_EQ(host->ActiveForm(), w.log);
    EXPECT_EQ(w.handler->PanelOf(w.msg), w.bottom);
    // The window of the missing panel stays put away.
    EXPECT_EQ(w.handler->PanelOf(w.tree), nullptr);
    EXPECT_TRUE(w.tree->isHidden());
    // NewHost was placed in DockPanelBottom, so its forms sit in Qt's bottom area.
    EXPECT_EQ(w.main.dockWidgetArea(w.msg), Qt::BottomDockWidgetArea);
}

TEST(DockFramework, PanelCollapsesWithoutClientsAndReopensAtItsSize) {
    DockedWindow w;
    w.handler->DockForm(w.msg, w.bottom);
    // For a bottom panel the axis size is its height, so 140 shows up as Height once Apply runs.
    w.bottom->SetAxisSize(140);
    w.handler->Apply();
    QApplication::processEvents();
    EXPECT_EQ(w.bottom->Height, 140);
    // The left panel has no clients, so its width is zero.
    EXPECT_EQ(w.left->Width, 0);

    // Floating the only client shrinks the panel to zero in both directions. iWidth keeps 140 as
    // the size to reopen at.
    w.handler->FloatForm(w.msg, QRect(200, 200, 300, 200));
    EXPECT_EQ(w.bottom->Width, 0);
    EXPECT_EQ(w.bottom->Height, 0);
    EXPECT_EQ(w.bottom->iWidth, 140);

    w.handler->DockForm(w.msg, w.bottom);
    QApplication::processEvents();
    EXPECT_FALSE(w.msg->isFloating());
    EXPECT_EQ(w.bottom->Height, 140);
    // The form only has to be close to the panel's height, not equal to it.
    EXPECT_NEAR(w.msg->height(), 140, 30);

    // Hiding the only client remembers the size; showing it opens the panel again.
    w.bottom->SetAxisSize(110);
    // Hiding the form directly, without calling the handler, still shrinks the panel.
    w.msg->hide();
    EXPECT_EQ(w.bottom->Height, 0);
    EXPECT_EQ(w.bottom->iWidth, 110);
    // Showing the form reopens the panel at the remembered 110.
    w.msg->ShowDockable(true);
    EXPECT_EQ(w.bottom->Height, 110);

    // Never below the minimum size.
    w.bottom->SetAxisSize(10);
    w.handler->UpdateLayout();
    // The requested 10 is raised to the minimum of 50 when the layout updates.
    EXPECT_EQ(w.bottom->Height, 50);
}

TEST(DockFramework, HostOfTwoDissolvesWhenOneLeavesHostOfThreeStays) {
    DockedWindow w;
    w.handler->DockForm(w.msg, w.bottom);
    // msg stays in the bottom panel and the log joins it as a tab. The host takes the log's
    // caption.
    TPageControlHost* host = w.handler->DockAsTab(w.msg, w.log);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->Caption(), QStringLiteral("Mensagens do Compilador"));
    EXPECT_EQ(w.handler->DockAsTab(w.msg, w.log), nullptr); // already a tab here
    w.handler->DockAsTab(w.msg, w.tree);
    EXPECT_EQ(host->Forms().size(), 3);

    w.handler->FloatForm(w.tree, QRect(50, 50, 200, 200));
    // With two forms still in the host, it survives even after pending events run.
    PumpFor(20);
    ASSERT_EQ(w.handler->Hosts().size(), 1);

    // The host goes away after a delay, so a QPointer is watched until it becomes null, for at
    // most 2000 ms.
    QPointer<TPageControlHost> guard(host);
    w.handler->FloatForm(w.log, QRect(60, 60, 200, 200));
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }, 2000));
    EXPECT_TRUE(w.handler->Hosts().isEmpty());
    // Once the host is gone, msg is again the panel's direct client and shows its own caption
    // strip.
    ASSERT_EQ(w.bottom->Clients().size(), 1);
    EXPECT_EQ(w.bottom->Clients()[0].data(), w.msg);
    EXPECT_TRUE(w.msg->CaptionStripVisible());
    EXPECT_TRUE(w.log->isFloating());

    // A tab that is destroyed leaves its host as an undock does.
    TPageControlHost* again = w.handler->DockAsTab(w.msg, w.comps);
    ASSERT_NE(again, nullptr);
    QPointer<TPageControlHost> againGuard(again);
    // Deleting a form outright, rather than floating it, must also break up a host of two.
    delete w.comps;
    ASSERT_TRUE(PumpUntil([&] { return againGuard.isNull(); }, 2000));
    EXPECT_EQ(w.bottom->Clients()[0].data(), w.msg);

    // Tag 1 and 2 are never tabs.
    w.tree->Tag = 1;
    EXPECT_EQ(w.handler->DockAsTab(w.msg, w.tree), nullptr);
}

TEST(DockFramework, OlderTextDocksSideRecordsIntoHosts) {
    // Older text nests key=value lists inside quotes, with inner quotes doubled.
    DockedWindow w;
    const QString text = QStringLiteral(
        "Floating=\"MainForm=\"\"Left=1\"\",FormAeeCplMessages=\"\"Left=40,Top=50,Width=300,Height=100\"\"\","
        "pcLeft=\"Width=210,Height=400,TabIndex=1,FormDockPrjSources=\"\"Floating=FALSE\"\",FormDockComps=\"\"Floating="
        "FALSE\"\"\","
        "pcBottom=\"Width=1,Height=2,TabIndex=0\",Version=0");
    QString other;
    // The MainForm entry in the Floating record is not one of the handler's forms. It is passed to
    // this callback with one level of quoting removed.
    w.handler->OnLoadOtherHosts = [&](TDockHandler&, const QString& t) { other = t; };
    ASSERT_TRUE(w.handler->LoadLayout(text));
    QApplication::processEvents();
    EXPECT_EQ(other, QStringLiteral("MainForm=Left=1"));
    // The pcLeft side record becomes a host named pcLeft that holds the tree and the palette.
    // TabIndex=1 makes the palette the active tab.
    TPageControlHost* host = w.handler->FindHost(QStringLiteral("pcLeft"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->ActiveForm(), w.comps);
    EXPECT_EQ(w.handler->PanelOf(w.tree), w.left);
    // pcBottom lists no forms, so no host is made for it.
    EXPECT_EQ(w.handler->FindHost(QStringLiteral("pcBottom")), nullptr);
    EXPECT_TRUE(w.log->isFloating());
    // The floating form gets back the Left, Top, Width and Height values from its record.
    EXPECT_EQ(w.log->geometry(), QRect(40, 50, 300, 100));
}
