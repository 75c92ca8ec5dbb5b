// The page editor as a person uses it in the program's own main window: undo and redo that keep
// every edit (property edits included), copy and duplicate that follow the pointer on one and
// on two pages, the actions' enabling right after each step, conduits that stay readable after
// a block moves, the status bar while drawing them, paper formats and out-of-range addresses.
// Everything goes through the window: palette clicks, mouse events on the page, the actions and
// their shortcuts, the dialogs' own controls.

#include "controls/ui/palette_buttons.h"
#include "editor/ui/control_props.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/form_edit_macro_props.h"
#include "editor/ui/form_edit_source_props.h"
#include "editor/ui/form_new_page.h"
#include "editor/ui/page_format_frame.h"
#include "editor/ui/page_window.h"
#include "editor/ui/palette_dock.h"
#include "editor/ui/prop_frames.h"
#include "editor/ui/props_grid.h"
#include "model/diagram/conduit.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/text_box.h"
#include "shell/main_messages.h"
#include "shell/ui/main_form.h"
#include "shell/ui/project_info_dialog.h"
#include "shell/ui/project_tree_dock.h"
#include "tests/acceptance/modal_dialog.h"
#include "tests/editor/edit_modes.h"
#include "tests/support/required.h"
#include "tests/support/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kWaitMs = 30000;

class EditorWindowFactory final : public ShellFactory {
public:
    QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
    void startUpdateCheck(TFormMain&, bool) override {}
    bool showLanguageWarning(TFormMain&) override { return true; }
};

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_main = std::make_unique<TFormMain>(m_factory);
        ASSERT_TRUE(m_main->StartUp()) << m_main->StartUpFailure().toStdString();
        m_main->resize(1280, 860);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        Settle();
    }

    void TearDown() override {
        for (TFormSourcePage* page : m_main->PageWindows()) page->SkipCloseQuery = true;
        m_main.reset();
        Settle();
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Runs Fill on the next modal dialog of type T once it is up.
    template <class T>
    std::shared_ptr<bool> OnModal(std::function<void(T&)> fill) {
        return OnModalDialog<T>(m_main.get(), kWaitMs, std::move(fill));
    }

    bool Trigger(const char* name) {
        m_main->UpdateActions();
        QAction* action = m_main->Action(name);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        Settle();
        return true;
    }

    // What the window shows now, without asking it to refresh first: the enabling must have
    // followed the last step by itself.
    bool Shown(const char* name) {
        Settle();
        QAction* action = m_main->Action(name);
        return action && action->isEnabled();
    }

    // A shortcut typed on the page, as the keyboard does.
    void Keys(QKeySequence keys) {
        // The window is active again once a dialog is gone, as for the user.
        QApplication::setActiveWindow(m_main.get());
        if (Editor()) Editor()->setFocus(Qt::OtherFocusReason);
        QWidget* target = Editor() ? Editor()->viewport() : static_cast<QWidget*>(m_main.get());
        const QKeyCombination combo = keys[0];
        QTest::keyClick(target, combo.key(), combo.keyboardModifiers());
        Settle();
    }

    TEditPage* Editor() const {
        TFormSourcePage* page = m_main->ActiveSourcePage();
        return page ? page->Editor() : nullptr;
    }
    // The active page's editor, for a step that needs one.
    TEditPage& Page() const { return Required(Editor(), "the active page"); }

    QPoint Px(int x, int y) const {
        const TEditPage& e = Page();
        return {x * e.Controller().Zoom() - e.HorzPosition(), y * e.Controller().Zoom() - e.VertPosition()};
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons held = Qt::NoButton) {
        QWidget* port = Page().viewport();
        QMouseEvent event(type, QPointF(at), QPointF(port->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &event);
    }
    void MoveTo(QPoint at) { Mouse(QEvent::MouseMove, at); }
    void ClickAt(QPoint at) {
        Mouse(QEvent::MouseMove, at);
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        Settle();
    }
    void DragFromTo(QPoint from, QPoint to) {
        Mouse(QEvent::MouseMove, from);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, from + QPoint(4, 4), Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        Settle();
    }

    // Moves what floats to grid (X, Y) and clicks it down there.
    void DropAt(int x, int y) {
        MoveTo(Px(x, y) + QPoint(0, 20));
        ClickAt(Px(x, y));
    }

    // A new page of the given kind, maximised at zoom 5.
    void NewPage(const char* action = "acNewPage") {
        ASSERT_TRUE(Trigger(action));
        ASSERT_NE(Editor(), nullptr);
        m_main->ActiveSourcePage()->showMaximized();
        Settle();
        for (QAction* zoom : m_main->Menus().mnZoom->actions())
            if (zoom->data().toInt() == 5) zoom->trigger();
        Settle();
    }

    TZkBlock* PlaceBlock(const QString& name, int x, int y) {
        auto* palette = m_main->findChild<TFormDockComps*>();
        if (!palette) {
            ADD_FAILURE() << "no palette";
            return nullptr;
        }
        TButtonSBox* button = nullptr;
        for (TButtonSBox* b : palette->findChildren<TButtonSBox*>())
            if (b->Entry && b->Entry->Name == name) button = b;
        if (!button) {
            ADD_FAILURE() << "no palette button " << name.toStdString();
            return nullptr;
        }
        const int before = Page().Controller().Page().Count();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(button->mapToGlobal(QPoint(4, 4))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(button->mapToGlobal(QPoint(4, 4))),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);
        Settle();
        DropAt(x, y);
        if (Page().Controller().Page().Count() != before + 1) {
            ADD_FAILURE() << name.toStdString() << " did not land";
            return nullptr;
        }
        return LastOnPage();
    }

    TZkBlock* LastOnPage() const {
        TZkPageSource& page = Page().Controller().Page();
        return page.Count() ? dynamic_cast<TZkBlock*>(page.GetChild(page.Count() - 1)) : nullptr;
    }

    static TZkConnection* PinNamed(TZkBlock* block, const QString& name) {
        for (int i = 0; i < block->GetPins().Count(); ++i)
            if (block->GetPins().GetConnection(i)->Socket().Name == name) return block->GetPins().GetConnection(i);
        throw std::runtime_error("no pin " + name.toStdString());
    }
    static QPoint OnGrid(const TZkConnection* pin) {
        const TZkControl* block = pin->Block();
        return {block->Bounds.Left + pin->Bounds.Left, block->Bounds.Top + pin->Bounds.Top};
    }
    // A pixel just inside the pin's block, on the pin's row.
    QPoint OnPin(const TZkConnection* pin) const {
        const QPoint g = OnGrid(pin);
        return Px(g.x(), g.y()) + (pin->Socket().Side == TZkSocket::SideLeft ? QPoint(1, 0) : QPoint(-1, 0));
    }

    // From a right-hand pin to a left-hand pin, turning at column TurnX.
    void DrawConduit(TZkConnection* from, int turnX, TZkConnection* to) {
        ClickAt(OnPin(from));
        ASSERT_TRUE(Page().Controller().IsDrawingConduit()) << "drawing did not start";
        const int fromY = OnGrid(from).y(), toY = OnGrid(to).y();
        ClickAt(Px(turnX, fromY));
        ClickAt(Px(turnX, toY));
        MoveTo(Px(OnGrid(to).x() - 2, toY));
        MoveTo(OnPin(to));
        Mouse(QEvent::MouseButtonRelease, OnPin(to), Qt::LeftButton, Qt::NoButton);
        Settle();
        ASSERT_FALSE(Page().Controller().IsDrawingConduit()) << "drawing did not end";
    }

    static QPushButton* OkButton(QWidget& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Ok") || b->text() == QStringLiteral("&Ok")) return b;
        ADD_FAILURE() << "no Ok button";
        return nullptr;
    }

    QString StatusText() const { return m_main->StatusPanel(1)->text(); }

    template <class T>
    int CountOnPage() const {
        int n = 0;
        for (const auto& child : Page().Controller().Page().Children.Items()) n += dynamic_cast<T*>(child.get()) ? 1 : 0;
        return n;
    }

    // Opens the component properties of the selected object with Space and sets the value of
    // the parameter called Name; Ok is pressed. The prompter keeps any box the Ok raised.
    std::shared_ptr<bool> SetParameter(const QString& name, const QString& value) {
        auto ran = OnModal<TFormControlProps>([name, value](TFormControlProps& d) {
            auto* frame = d.FindFrame<TFrameCmpPropVariables>();
            if (frame)
                for (int row = 1; row <= frame->Grid->DataRows(); ++row)
                    if (frame->Grid->Cells(0, row) == name) frame->Grid->SetCells(2, row, value);
            QTest::mouseClick(d.btOk, Qt::LeftButton);
            // A refused value leaves the dialog up: it is left with Cancel.
            if (d.isVisible()) QTest::mouseClick(d.btCancela, Qt::LeftButton);
        });
        Keys(QKeySequence(Qt::Key_Space));
        return ran;
    }

    static QString ParameterValue(TZkBlock* block, const QString& name) {
        TZkParameter* p = block->Parameters.FindByName(name);
        return p ? p->Socket().Value : QStringLiteral("<none>");
    }

    // A picture of the main window in VEXA_ACCEPTANCE_SHOTS, when set.
    void Shot(const char* name) {
        const QByteArray dir = qgetenv("VEXA_ACCEPTANCE_SHOTS");
        if (dir.isEmpty()) return;
        Settle();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(m_main->grab().save(QString::fromLocal8Bit(dir) + u'/' + QString::fromLatin1(name) + ".png"));
    }

    EditorWindowFactory m_factory;
    ScopedPrompter m_prompter;
    QTemporaryDir m_work;
    std::unique_ptr<TFormMain> m_main;
};

// S = 1 to 2 in the properties, Ctrl+Z, Ctrl+Shift+Z: the edit comes back, and a text box, a
// label and property edits survive a series of undos and redos.
TEST_F(EditorWindow, PropertyEditsAreUndoStepsAndRedoGivesEveryEditBack) {
    NewPage();
    EXPECT_FALSE(Shown("acEditUndo")) << "a new page has nothing to undo";
    TZkBlock* out = PlaceBlock(QStringLiteral("Saída Digital"), 10, 10);
    ASSERT_NE(out, nullptr);
    ClickAt(Px(12, 12));
    ASSERT_EQ(Page().Controller().SelectedObject(), out);
    ASSERT_TRUE(*SetParameter(QStringLiteral("Saída"), QStringLiteral("2")));
    EXPECT_EQ(ParameterValue(out, QStringLiteral("Saída")), QStringLiteral("2"));
    EXPECT_TRUE(Shown("acEditUndo"));

    Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    out = dynamic_cast<TZkBlock*>(Page().Controller().Page().GetChild(0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ParameterValue(out, QStringLiteral("Saída")), QStringLiteral("1"));
    EXPECT_TRUE(Shown("acEditRedo"));
    Keys(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    out = dynamic_cast<TZkBlock*>(Page().Controller().Page().GetChild(0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ParameterValue(out, QStringLiteral("Saída")), QStringLiteral("2")) << "the redo lost the edit";
    EXPECT_FALSE(Shown("acEditRedo"));

    // More edits: a text box, a second property edit, a label; four undos and four redos.
    ASSERT_TRUE(Trigger("acInsTextBox"));
    DropAt(30, 10);
    ASSERT_EQ(CountOnPage<TZkTextBox>(), 1);
    ClickAt(Px(12, 12));
    ASSERT_TRUE(*SetParameter(QStringLiteral("Módulo"), QStringLiteral("3")));
    ASSERT_TRUE(Trigger("acInsLabel"));
    DropAt(30, 30);
    const QByteArray last = Page().Controller().TakeSnapshot();
    for (int i = 0; i < 4; ++i) Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(CountOnPage<TZkTextBox>(), 0);
    for (int i = 0; i < 4; ++i) Keys(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    EXPECT_EQ(Page().Controller().TakeSnapshot(), last);
    EXPECT_EQ(CountOnPage<TZkTextBox>(), 1);
    EXPECT_EQ(CountOnPage<TZkLabel>(), 1);
    out = dynamic_cast<TZkBlock*>(Page().Controller().Page().GetChild(0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(ParameterValue(out, QStringLiteral("Saída")), QStringLiteral("2"));
    EXPECT_EQ(ParameterValue(out, QStringLiteral("Módulo")), QStringLiteral("3"));
}

// A macro pin placed on a new macro page can be undone at once; nothing undoes while a new
// object floats, and the float still ends normally.
TEST_F(EditorWindow, MacroPinUndoesAndUndoWaitsWhileSomethingFloats) {
    NewPage("acNewMacroSrc");
    ASSERT_TRUE(Trigger("acInsMacConIN"));
    EXPECT_FALSE(Shown("acEditUndo")) << "undo while the pin floats";
    DropAt(6, 10);
    ASSERT_EQ(CountOnPage<TZkMacConnIN>(), 1);
    EXPECT_TRUE(Shown("acEditUndo")) << "the placed pin cannot be undone";

    ASSERT_TRUE(Trigger("acInsMacConOUT"));
    Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_TRUE(Page().Controller().IsFloating()) << "the float must survive a refused undo";
    EXPECT_EQ(CountOnPage<TZkMacConnIN>(), 1);
    DropAt(30, 10);
    EXPECT_EQ(CountOnPage<TZkMacConnOUT>(), 1);
    EXPECT_EQ(m_main->Mouse().MouseMode & mmHolding, 0);

    Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(Page().Controller().Page().Count(), 0);
    EXPECT_FALSE(Shown("acEditUndo"));

    // The macro properties' Ok is an undo step too.
    const auto ran = OnModal<TFormEditMacroProps>([](TFormEditMacroProps& d) {
        d.edNome->setText(QStringLiteral("Relé"));
        QTest::mouseClick(OkButton(d), Qt::LeftButton);
    });
    ASSERT_TRUE(Trigger("acMacroProps"));
    ASSERT_TRUE(*ran);
    EXPECT_EQ(Page().Controller().Page().MacroInfo.MacroName, QStringLiteral("Relé"));
    Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(Page().Controller().Page().MacroInfo.MacroName, QString());
}

// Duplicate and Ctrl+C on one and on many objects, on one page and onto a second page: the copy
// follows the pointer until the click, lands under it, and the editing actions are back on at
// once after every drop.
TEST_F(EditorWindow, CopyAndDuplicateFollowThePointerAcrossTwoPages) {
    NewPage();
    TFormSourcePage* first = m_main->ActiveSourcePage();
    TZkBlock* in = PlaceBlock(QStringLiteral("Entrada Digital"), 6, 6);
    TZkBlock* out = PlaceBlock(QStringLiteral("Saída Digital"), 40, 6);
    ASSERT_TRUE(in && out);
    DrawConduit(PinNamed(in, QStringLiteral("S")), 30, PinNamed(out, QStringLiteral("E")));
    ASSERT_EQ(CountOnPage<TZkConduit>(), 1);
    // The whole page in view, so the pointer can reach its far corner.
    for (QAction* zoom : m_main->Menus().mnZoom->actions())
        if (zoom->data().toInt() == 2) zoom->trigger();
    Settle();
    ASSERT_EQ(Page().Controller().Zoom(), 2);

    auto afterDrop = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(EditModesOf(Page().Controller()) & (Adding | Moving | Copying), 0);
        EXPECT_TRUE(Shown("acEditUndo"));
        EXPECT_TRUE(Shown("acEditDuplicate"));
        EXPECT_TRUE(Shown("acInsTextBox"));
        EXPECT_TRUE(Shown("acInsLabel"));
    };

    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        // One object, by the toolbar's Duplicar: it follows the pointer and lands under it.
        const int before = Page().Controller().Page().Count();
        ClickAt(Px(8, 8));
        ASSERT_EQ(Page().Controller().SelCount(), 1);
        ASSERT_TRUE(Trigger("acEditDuplicate"));
        ASSERT_TRUE(Page().Controller().IsFloating()) << "Duplicar floated nothing";
        const int y = 30 + 12 * cycle;
        MoveTo(Px(20, y - 4));
        MoveTo(Px(20, y));
        if (cycle == 0) Shot("editor_duplicate_follows_the_pointer");
        TZkControl* floating = Page().Controller().SelectedObject();
        ASSERT_NE(floating, nullptr);
        EXPECT_LE(std::abs(floating->Bounds.Left + floating->Bounds.Width() / 2 - 20), 2) << "not under the pointer";
        ClickAt(Px(20, y));
        EXPECT_EQ(Page().Controller().Page().Count(), before + 1);
        afterDrop("one by Duplicar");

        // Everything on the page, by Ctrl+C: the copy keeps inside the page while it follows.
        const int all = Page().Controller().Page().Count();
        DragFromTo(QPoint(2, 2), QPoint(Page().ClientWidth() - 3, Page().ClientHeight() - 3));
        ASSERT_EQ(Page().Controller().SelCount(), all);
        Keys(QKeySequence(QStringLiteral("Ctrl+C")));
        ASSERT_TRUE(Page().Controller().IsFloatingCopy()) << "Ctrl+C floated nothing";
        // Towards the page's far corner: the copy cannot go all the way, it stops at the edge.
        const TRect limits = Page().Controller().GridBounds();
        MoveTo(Px(limits.Right - 10, limits.Bottom - 10));
        MoveTo(Px(limits.Right - 1, limits.Bottom - 1));
        if (cycle == 0) Shot("editor_whole_page_copy_stops_at_the_edge");
        ClickAt(Px(limits.Right - 1, limits.Bottom - 1));
        EXPECT_EQ(Page().Controller().Page().Count(), 2 * all);
        int right = 0, bottom = 0;
        for (const auto& child : Page().Controller().Page().Children.Items()) {
            auto* c = dynamic_cast<TZkControl*>(child.get());
            if (!c || dynamic_cast<TZkConduit*>(c)) continue;
            EXPECT_TRUE(limits.Encloses(c->Bounds)) << "a copy left the page";
            right = std::max(right, c->Bounds.Right);
            bottom = std::max(bottom, c->Bounds.Bottom);
        }
        EXPECT_EQ(right, limits.Right) << "the copy did not follow the pointer";
        EXPECT_EQ(bottom, limits.Bottom) << "the copy did not follow the pointer";
        afterDrop("all by Ctrl+C");
        Keys(QKeySequence(Qt::Key_Escape));
        ClickAt(Px(150, 2));
        // Back to the two blocks and their conduit for the next cycle.
        Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
        Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
        ASSERT_EQ(Page().Controller().Page().Count(), 3);
    }

    // From the first page onto a second: the float follows the user to the page activated.
    NewPage();
    TFormSourcePage* second = m_main->ActiveSourcePage();
    m_main->WorkArea()->setActiveSubWindow(first);
    Settle();
    ClickAt(Px(8, 8));
    ASSERT_TRUE(Trigger("acEditDuplicate"));
    m_main->WorkArea()->setActiveSubWindow(second);
    Settle();
    ASSERT_EQ(Editor(), second->Editor());
    ASSERT_TRUE(Page().Controller().IsFloating());
    DropAt(20, 20);
    EXPECT_EQ(second->Editor()->Controller().Page().Count(), 1);
    EXPECT_EQ(first->Editor()->Controller().Page().Count(), 3);
    afterDrop("onto the second page");
}

// After the gate moves, the conduit into E1 is not drawn over E2 (the inputs would look joined).
TEST_F(EditorWindow, AMovedBlocksConduitNeverRunsOverAnotherPin) {
    NewPage();
    TZkBlock* gate = PlaceBlock(QStringLiteral("Porta E (AND)"), 34, 8);
    TZkBlock* in = PlaceBlock(QStringLiteral("Entrada Digital"), 4, 40);
    ASSERT_TRUE(gate && in);
    TZkConnection* e1 = PinNamed(gate, QStringLiteral("E1"));
    TZkConnection* e2 = PinNamed(gate, QStringLiteral("E2"));
    DrawConduit(PinNamed(in, QStringLiteral("S")), 28, e1);
    ASSERT_EQ(CountOnPage<TZkConduit>(), 1);

    // The gate goes left onto the conduit's turning column and a little down.
    const QPoint grab = Px(gate->Bounds.Left + 2, gate->Bounds.Top + 1);
    DragFromTo(grab, grab + QPoint(-6 * Page().Controller().Zoom(), 2 * Page().Controller().Zoom()));
    ASSERT_EQ(gate->Bounds.Left, 28);
    TZkConduit* conduit = nullptr;
    for (const auto& child : Page().Controller().Page().Children.Items())
        if (auto* c = dynamic_cast<TZkConduit*>(child.get())) conduit = c;
    ASSERT_NE(conduit, nullptr);
    const QPoint p = OnGrid(e2);
    for (int i = 0; i < conduit->Segments.Count(); ++i) {
        const TRect r{std::min(conduit->Segment(i)->Start().X, conduit->Segment(i)->End().X),
                      std::min(conduit->Segment(i)->Start().Y, conduit->Segment(i)->End().Y),
                      std::max(conduit->Segment(i)->Start().X, conduit->Segment(i)->End().X) + 1,
                      std::max(conduit->Segment(i)->Start().Y, conduit->Segment(i)->End().Y) + 1};
        EXPECT_FALSE(r.Contains({p.x(), p.y()})) << "segment " << i << " runs over E2";
    }
    EXPECT_EQ(conduit->RouteEnd(), (TPoint{OnGrid(e1).x(), OnGrid(e1).y()}));
    Shot("editor_conduit_rerouted_past_E2");
    EXPECT_EQ(e2->ConnectedTo.Count(), 0);
}

// The status bar says how a conduit starts over a free pin, and why one was cancelled.
TEST_F(EditorWindow, TheStatusBarExplainsConduitDrawing) {
    NewPage();
    TZkBlock* in = PlaceBlock(QStringLiteral("Entrada Digital"), 6, 6);
    TZkBlock* out = PlaceBlock(QStringLiteral("Saída Digital"), 40, 20);
    ASSERT_TRUE(in && out);
    ClickAt(Px(70, 70));
    MoveTo(OnPin(PinNamed(in, QStringLiteral("S"))));
    EXPECT_TRUE(StatusText().contains(QStringLiteral("condutor"))) << StatusText().toStdString();
    Shot("editor_status_over_a_free_pin");
    MoveTo(Px(70, 70));
    EXPECT_TRUE(StatusText().isEmpty()) << StatusText().toStdString();

    // The last leg ends one row below the pin it is released on: cancelled.
    TZkConnection* s = PinNamed(in, QStringLiteral("S"));
    TZkConnection* e = PinNamed(out, QStringLiteral("E"));
    ClickAt(OnPin(s));
    ASSERT_TRUE(Page().Controller().IsDrawingConduit());
    ClickAt(Px(30, OnGrid(s).y()));
    ClickAt(Px(30, OnGrid(e).y() + 1));
    const QPoint below = OnPin(e) + QPoint(0, Page().Controller().Zoom() - 1);
    MoveTo(below);
    Mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    Settle();
    EXPECT_FALSE(Page().Controller().IsDrawingConduit());
    EXPECT_EQ(CountOnPage<TZkConduit>(), 0);
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("Condutor cancelado"))) << StatusText().toStdString();
    Shot("editor_status_conduit_cancelled");
}

// The page properties show their statistics; a new paper resizes the editor at once and the
// change is an undo step.
TEST_F(EditorWindow, PagePropertiesShowStatisticsAndANewPaperAppliesAtOnce) {
    NewPage();
    ASSERT_NE(PlaceBlock(QStringLiteral("Entrada Digital"), 6, 6), nullptr);
    ASSERT_TRUE(Trigger("acInsLabel"));
    DropAt(30, 6);
    TEditPage* e = Editor();
    ASSERT_NE(e, nullptr);
    const int width = e->HorzRange();
    const int height = e->VertRange();
    const int orientation = e->Controller().Page().Header.PageFormat.Orientation;
    QString primitives, labels;
    int tabs = 0;
    const auto ran = OnModal<TFormEditSourceProps>([&](TFormEditSourceProps& d) {
        tabs = d.PageControl->count();
        primitives = d.pnQntPrimitive->text();
        labels = d.pnQntLabel->text();
        d.PageControl->setCurrentIndex(2);
        const QByteArray dir = qgetenv("VEXA_ACCEPTANCE_SHOTS");
        if (!dir.isEmpty())
            d.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/editor_page_properties_statistics.png"));
        d.PageControl->setCurrentIndex(1);
        d.FrameFormato->cboOrient->setCurrentIndex(1 - orientation); // the other way round
        QTest::mouseClick(OkButton(d), Qt::LeftButton);
    });
    ASSERT_TRUE(Trigger("acSrcProps"));
    ASSERT_TRUE(*ran);
    EXPECT_EQ(tabs, 3);
    EXPECT_EQ(primitives, QStringLiteral("1"));
    EXPECT_EQ(labels, QStringLiteral("1"));
    EXPECT_EQ(e->HorzRange(), height) << "the editor kept the old paper";
    EXPECT_EQ(e->VertRange(), width);
    Shot("editor_new_paper_applied_at_once");
    EXPECT_EQ(e->Controller().GridBounds().Right, e->Controller().Page().Header.PageFormat.PageWidth / 10 - 1);
    Keys(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(e->HorzRange(), width);
    EXPECT_EQ(e->Controller().Page().Header.PageFormat.Orientation, orientation);
}

// A page made in the new-page dialog with its own paper is shown on that paper at once.
TEST_F(EditorWindow, ANewPageWithItsOwnPaperIsShownOnIt) {
    const auto project = OnModal<TFormProjInfoEdit>([this](TFormProjInfoEdit& d) {
        d.edFileName->setText(QStringLiteral("obra"));
        d.edPath->setText(m_work.path());
        d.edPrjName->setText(QStringLiteral("Obra"));
        QTest::mouseClick(d.btOk, Qt::LeftButton);
    });
    ASSERT_TRUE(Trigger("acProjNew"));
    ASSERT_TRUE(*project);
    int orientation = -1;
    const auto made = OnModal<TFormNewPage>([&](TFormNewPage& d) {
        d.edFileName->setText(QStringLiteral("deitada"));
        d.edPath->setText(m_work.path());
        OnModal<TFormEditSourceProps>([&](TFormEditSourceProps& props) {
            orientation = 1 - props.FrameFormato->cboOrient->currentIndex();
            props.FrameFormato->cboOrient->setCurrentIndex(orientation);
            QTest::mouseClick(OkButton(props), Qt::LeftButton);
        });
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Propri&edades da página...")) QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(OkButton(d), Qt::LeftButton);
    });
    ASSERT_TRUE(Trigger("acNewPage"));
    ASSERT_TRUE(*made);
    const QString file = QDir(m_work.path()).filePath(QStringLiteral("deitada.zkg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main->FindPageWindow(file) != nullptr; }, kWaitMs));
    TEditPage* e = m_main->FindPageWindow(file)->Editor();
    const TZkPageFormat& format = e->Controller().Page().Header.PageFormat;
    ASSERT_EQ(format.Orientation, orientation);
    EXPECT_EQ(e->HorzRange(), format.PageWidth * e->Controller().Zoom() / 10);
    EXPECT_EQ(e->VertRange(), format.PageHeight * e->Controller().Zoom() / 10);
    EXPECT_EQ(e->Controller().GridBounds(), (TRect{1, 1, format.PageWidth / 10 - 1, format.PageHeight / 10 - 1}));
    EXPECT_FALSE(e->Controller().CanUndo()) << "a new page has nothing to undo";
}

// E = 99 where the module has 1 to 8 points is refused in the properties, and so is module 40.
TEST_F(EditorWindow, AnOutOfRangeInputOrModuleIsRefused) {
    NewPage();
    TZkBlock* in = PlaceBlock(QStringLiteral("Entrada Digital"), 10, 10);
    ASSERT_NE(in, nullptr);
    ClickAt(Px(12, 12));
    for (const auto& [name, value] : {std::pair{QStringLiteral("Entrada"), QStringLiteral("99")},
                                      std::pair{QStringLiteral("Módulo"), QStringLiteral("40")},
                                      std::pair{QStringLiteral("Entrada"), QStringLiteral("0")}}) {
        SCOPED_TRACE(value.toStdString());
        m_prompter->boxes.clear();
        ASSERT_TRUE(*SetParameter(name, value));
        EXPECT_EQ(ParameterValue(in, name), QStringLiteral("1"));
        ASSERT_FALSE(m_prompter->boxes.empty()) << "refused without a word";
    }
    m_prompter->boxes.clear();
    ASSERT_TRUE(*SetParameter(QStringLiteral("Entrada"), QStringLiteral("8")));
    EXPECT_EQ(ParameterValue(in, QStringLiteral("Entrada")), QStringLiteral("8"));
    EXPECT_TRUE(m_prompter->boxes.empty());
}

} // namespace
