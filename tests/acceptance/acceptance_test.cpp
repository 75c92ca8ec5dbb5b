// The whole program end to end against the simulated controller, over loopback TCP and over a
// pseudo-terminal: the program's own main window, started as the program starts it, driven
// through its actions, dialogs, palette, page editors and tool windows. Each step checks what
// the user sees and, where the controller is involved, what the controller received.
//
// One step is one function of the fixture; the run at the bottom lists them in order. With
// VEXA_ACCEPTANCE_SHOTS set, every step leaves a picture of the main window in that folder.

#include "compiler/ui/compiler_log_window.h"
#include "controls/ui/palette_buttons.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/form_new_page.h"
#include "editor/ui/page_window.h"
#include "editor/ui/palette_dock.h"
#include "link/link_settings.h"
#include "link/net_comm_vexa.h"
#include "link/ui/link_settings_dialog.h"
#include "model/base/message_boxes.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/primitive.h"
#include "model/files/macro.h"
#include "online/ui/compile_window.h"
#include "online/ui/controller_dialogs.h"
#include "online/ui/element_list_view.h"
#include "online/ui/graphic_monitor_dialogs.h"
#include "online/ui/graphic_monitor_window.h"
#include "online/ui/layout_editor_window.h"
#include "online/ui/rack_view.h"
#include "service/card_reader.h"
#include "service/ui/memory_card_window.h"
#include "shell/ui/config_editor.h"
#include "shell/ui/main_form.h"
#include "shell/ui/project_info_dialog.h"
#include "shell/ui/project_tree_dock.h"
#include "tests/acceptance/modal_dialog.h"
#include "tests/support/required.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/shared_state.h"
#include "tests/support/simctl/sim_controller.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using simctl::SimController;

enum class Link { Tcp, Pty };

// The serial port the program is told the pseudo-terminal is.
constexpr int kPtyPort = 9;
// Generous: a loaded CI machine must never fail a step on time.
constexpr int kWaitMs = 30000;

// The program's own factory, with the update check kept off the network.
class AcceptanceFactory final : public ShellFactory {
public:
    QStringList commandLine() const override { return {QStringLiteral("vexa")}; }
    void startUpdateCheck(TFormMain&, bool) override {}
    bool showLanguageWarning(TFormMain&) override { return true; }
};

class Acceptance : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_work.isValid());
        m_sim = std::make_unique<SimController>(2); // a model 201
        ASSERT_NE(m_sim->port(), 0);
        if (GetParam() == Link::Pty) {
            const QString path = m_sim->openPty();
            ASSERT_FALSE(path.isEmpty());
            m_comPort.emplace("VEXA_COM" + QByteArray::number(kPtyPort), path.toLocal8Bit());
        }
        m_main = std::make_unique<TFormMain>(m_factory);
        ASSERT_TRUE(m_main->StartUp()) << m_main->StartUpFailure().toStdString();
        m_main->resize(1280, 860);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        Settle();
    }

    void TearDown() override {
        if (!m_main) return;
        if (TFormCompileInterface* cw = CompileInterface()) {
            cw->Online().StopMonitoring();
            cw->close();
        }
        for (TFormSourcePage* page : m_main->PageWindows()) page->SkipCloseQuery = true;
        if (TFormDockPrjSources* tree = m_main->ProjectTreeForm()) tree->Project().Modified = false;
        m_main.reset();
        Settle();
    }

    // ----------------------------------------------------------------------------------
    // Helpers: waits on conditions, modal dialogs, pictures, mouse on a page.

    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    static bool WaitFor(const std::function<bool()>& condition, int ms = kWaitMs) { return QTest::qWaitFor(condition, ms); }

    // Which windows are active, for a failure where a window's actions are off.
    QString ActiveWindows() const {
        const QWidget* top = QApplication::activeWindow();
        const QMdiSubWindow* sub = m_main->WorkArea()->activeSubWindow();
        return QStringLiteral("active window: %1, active page window: %2")
            .arg(top ? top->metaObject()->className() : "none",
                 sub && sub->widget() ? sub->widget()->metaObject()->className() : "none");
    }

    // Moves the pointer onto a widget and waits until the window system has told the program:
    // under X the move is a warp of the server's pointer, whose enter and leave events come
    // back later, not within a fixed number of turns of the event loop.
    static bool PointTo(QWidget* widget, QPoint at) {
        QTest::mouseMove(widget, at);
        return WaitFor([widget] { return widget->underMouse(); });
    }

    // Runs Fill on the next modal dialog of type T once it is up (it shows inside the action
    // that opens it). Returns a flag that tells whether it ran.
    template <class T>
    std::shared_ptr<bool> OnModal(std::function<void(T&)> fill) {
        return OnModalDialog<T>(m_main.get(), kWaitMs, std::move(fill));
    }

    // Triggers a main window action as the menu does; false when it is off.
    bool Trigger(const char* name) {
        m_main->UpdateActions();
        QAction* action = m_main->Action(name);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        Settle();
        return true;
    }

    bool ActionOn(const char* name) {
        m_main->UpdateActions();
        QAction* action = m_main->Action(name);
        return action && action->isEnabled();
    }

    void Shot(const char* step) {
        const QByteArray dir = qgetenv("VEXA_ACCEPTANCE_SHOTS");
        if (dir.isEmpty()) return;
        Settle();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                 .arg(QString::fromLocal8Bit(dir))
                                 .arg(++m_shot, 2, 10, QLatin1Char('0'))
                                 .arg(GetParam() == Link::Tcp ? QStringLiteral("tcp") : QStringLiteral("pty"))
                                 .arg(QString::fromLatin1(step));
        EXPECT_TRUE(m_main->grab().save(file)) << file.toStdString();
    }

    // A picture of a window of its own (a dialog), beside the main window's pictures.
    void ShotOf(QWidget& window, const char* step) {
        const QByteArray dir = qgetenv("VEXA_ACCEPTANCE_SHOTS");
        if (dir.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        const QString file = QStringLiteral("%1/%2_%3_%4.png")
                                 .arg(QString::fromLocal8Bit(dir))
                                 .arg(++m_shot, 2, 10, QLatin1Char('0'))
                                 .arg(GetParam() == Link::Tcp ? QStringLiteral("tcp") : QStringLiteral("pty"))
                                 .arg(QString::fromLatin1(step));
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }

    // Brings the compile window to the front of the work area, as a click on it does.
    void ActivateCompileWindow() {
        TFormCompileInterface* w = Window();
        ASSERT_NE(w, nullptr);
        for (QMdiSubWindow* sub : m_main->WorkArea()->subWindowList())
            if (sub == static_cast<QWidget*>(w) || sub->widget() == w || sub->isAncestorOf(w))
                m_main->WorkArea()->setActiveSubWindow(sub);
        Settle();
        ASSERT_TRUE(m_main->CurrentState().Active) << "the compile window is not the active one";
    }

    static QPushButton* Button(QWidget& parent, const QString& text) {
        for (QPushButton* b : parent.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

    static void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    TEditPage* Editor() const {
        TFormSourcePage* page = m_main->ActiveSourcePage();
        return page ? page->Editor() : nullptr;
    }
    // The active page's editor, for a step that needs one.
    TEditPage& Page() const { return Required(Editor(), "the active page"); }
    // The program's link to the controller.
    TZkNetCommVexa& Comm() const {
        LinkObject* link = m_main->Link();
        return Required(link ? link->netComm() : nullptr, "the link");
    }

    // The pixel of grid point (X, Y) of the active page.
    QPoint Px(TEditPage& e, int x, int y) const {
        return {x * e.Controller().Zoom() - e.HorzPosition(), y * e.Controller().Zoom() - e.VertPosition()};
    }

    // A pixel just inside the owner of Pin, on the pin's row or column.
    QPoint OnPin(TEditPage& e, TZkConnection* pin) const {
        const TZkControl* block = pin->Block();
        const int x = block->Bounds.Left + pin->Bounds.Left;
        const int y = block->Bounds.Top + pin->Bounds.Top;
        QPoint p = Px(e, x, y);
        switch (pin->Socket().Side) {
        case TZkSocket::SideLeft: return p + QPoint(1, 0);
        case TZkSocket::SideRight: return p - QPoint(1, 0);
        case TZkSocket::SideTop: return p + QPoint(0, 1);
        default: return p - QPoint(0, 1);
        }
    }

    // Moves the floating object over the active page to (X, Y) and clicks it down there.
    void DropAt(int x, int y) {
        TEditPage* page = Editor();
        ASSERT_NE(page, nullptr);
        TEditPage& e = *page;
        QWidget* port = e.viewport();
        SendMouse(port, QEvent::MouseMove, Px(e, x, y) + QPoint(0, 20), Qt::NoButton, Qt::NoButton);
        SendMouse(port, QEvent::MouseMove, Px(e, x, y), Qt::NoButton, Qt::NoButton);
        SendMouse(port, QEvent::MouseButtonPress, Px(e, x, y), Qt::LeftButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, Px(e, x, y), Qt::LeftButton, Qt::NoButton);
        Settle();
    }

    // Clicks the palette button of the block called Name and drops the block with its
    // top-left corner near (X, Y); the block that landed on the page.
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
        TEditPage& e = Page();
        const int before = e.Controller().Page().Count();
        SendMouse(button, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
        Settle();
        DropAt(x, y);
        if (e.Controller().Page().Count() != before + 1) {
            ADD_FAILURE() << name.toStdString() << " did not land";
            return nullptr;
        }
        return dynamic_cast<TZkBlock*>(e.Controller().Page().GetChild(e.Controller().Page().Count() - 1));
    }

    // The element the last insertion left on the active page.
    TZkBlock* LastOnPage() const {
        TZkPageSource& page = Page().Controller().Page();
        return page.Count() ? dynamic_cast<TZkBlock*>(page.GetChild(page.Count() - 1)) : nullptr;
    }

    // The pin of Block on the given side (the first one).
    static TZkConnection* PinOnSide(TZkBlock* block, std::uint8_t side) {
        for (int i = 0; i < block->GetPins().Count(); ++i)
            if (block->GetPins().GetConnection(i)->Socket().Side == side) return block->GetPins().GetConnection(i);
        throw std::runtime_error("no pin on side " + std::to_string(side) + " of " + block->Name.toStdString());
    }

    // Maximises the active page window and shows it at zoom 5 through the zoom menu.
    void ShowWholePage() {
        TFormSourcePage* page = m_main->ActiveSourcePage();
        ASSERT_NE(page, nullptr);
        page->showMaximized();
        Settle();
        for (QAction* zoom : m_main->Menus().mnZoom->actions())
            if (zoom->data().toInt() == 5) zoom->trigger();
        Settle();
        EXPECT_EQ(page->Editor()->Controller().Zoom(), 5);
    }

    static TZkConnection* PinNamed(TZkBlock* block, const QString& name) {
        for (int i = 0; i < block->GetPins().Count(); ++i)
            if (block->GetPins().GetConnection(i)->Socket().Name == name) return block->GetPins().GetConnection(i);
        throw std::runtime_error("no pin " + name.toStdString() + " on " + block->Name.toStdString());
    }

    // Draws a conduit with the mouse from From to the left-hand pin To, turning at column X: a
    // click on the first pin starts it, a click fixes each corner, a release over the second
    // pin ends it.
    void DrawConduit(TZkConnection* from, int turnX, TZkConnection* to) {
        TEditPage& e = Page();
        QWidget* port = e.viewport();
        auto click = [&](QPoint p) {
            SendMouse(port, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
            SendMouse(port, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            SendMouse(port, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        };
        click(OnPin(e, from));
        ASSERT_TRUE(e.Controller().IsDrawingConduit()) << "drawing did not start";
        const int fromY = OnGrid(from).y(), toY = OnGrid(to).y();
        if (fromY != toY) {
            click(Px(e, turnX, fromY));
            click(Px(e, turnX, toY));
        }
        // The last leg runs into the pin: the conduit is routed to just before it first.
        const QPoint before = OnGrid(to) + (to->Socket().Side == TZkSocket::SideLeft ? QPoint(-2, 0) : QPoint(2, 0));
        SendMouse(port, QEvent::MouseMove, Px(e, before.x(), before.y()), Qt::NoButton, Qt::NoButton);
        const QPoint end = OnPin(e, to);
        SendMouse(port, QEvent::MouseMove, end, Qt::NoButton, Qt::NoButton);
        SendMouse(port, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        Settle();
        EXPECT_FALSE(e.Controller().IsDrawingConduit()) << "drawing did not end";
    }

    // Draws a conduit from Pin to a point of an existing conduit: a hook joins them.
    void DrawToConduit(TZkConnection* from, QPoint onConduit) {
        TEditPage& e = Page();
        QWidget* port = e.viewport();
        const QPoint start = OnPin(e, from);
        SendMouse(port, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(e.Controller().IsDrawingConduit());
        const QPoint at = Px(e, onConduit.x(), onConduit.y());
        // Routed as the user moves: along the pin's row, then up the column to the conduit.
        SendMouse(port, QEvent::MouseMove, Px(e, onConduit.x(), (OnGrid(from).y() + onConduit.y()) / 2), Qt::NoButton,
                  Qt::NoButton);
        SendMouse(port, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        SendMouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        Settle();
    }

    // Whether Pin is joined to another pin through conduits and hooks.
    static bool Wired(TZkConnection* a, TZkConnection* b) {
        std::vector<TZkConnection*> todo{a};
        std::set<TZkConnection*> seen;
        while (!todo.empty()) {
            TZkConnection* pin = todo.back();
            todo.pop_back();
            if (!pin || !seen.insert(pin).second) continue;
            if (pin == b) return true;
            for (int i = 0; i < pin->ConnectedTo.Count(); ++i) todo.push_back(pin->ConnectedTo.GetConnection(i));
            TZkBlock* owner = pin->Block();
            if (dynamic_cast<TZkConduit*>(owner) || dynamic_cast<TZkHook*>(owner))
                for (int p = 0; p < owner->GetPins().Count(); ++p) todo.push_back(owner->GetPins().GetConnection(p));
        }
        return false;
    }

    template <class T>
    int CountOnPage() const {
        int n = 0;
        for (const auto& child : Page().Controller().Page().Children.Items()) n += dynamic_cast<T*>(child.get()) ? 1 : 0;
        return n;
    }

    QString Path(const QString& name) const { return m_work.filePath(name); }

    TFormDockPrjSources* Tree() const { return m_main->ProjectTreeForm(); }

    QStringList TreeTexts() const {
        QStringList texts;
        if (!Tree()) return texts;
        for (QTreeWidgetItemIterator it(Tree()->findChild<QTreeWidget*>()); *it; ++it) texts << (*it)->text(0);
        return texts;
    }

    TFormCompileInterface* Window() const { return CompileInterface(); }

    // ----------------------------------------------------------------------------------
    // Steps.

    // What a first start shows: the palette docked with all its group tabs in sight, and its
    // description following the block chosen once the pointer leaves the buttons.
    void FirstStart() {
        auto* comps = m_main->findChild<TFormDockComps*>();
        ASSERT_NE(comps, nullptr);
        ASSERT_TRUE(comps->isVisible());
        // The groups of the Zlk201 need far more than a dock's width: the dock opens wide enough
        // for several of them to read, the arrows reach the rest.
        QTabBar* bar = comps->PgCtrl->tabBar();
        ASSERT_GT(bar->count(), 4);
        int inSight = 0;
        while (inSight < bar->count() && bar->tabRect(inSight).right() <= bar->width() - 1) ++inSight;
        EXPECT_GE(inSight, 4) << "tabs fully in sight of " << bar->count() << ", the bar " << bar->width() << " wide";
        Shot("first_start");

        QList<TButtonSBox*> buttons;
        for (TButtonSBox* b : comps->PgCtrl->currentWidget()->findChildren<TButtonSBox*>())
            if (b->Entry && b->isVisible()) buttons << b;
        ASSERT_GE(buttons.size(), 2);
        TButtonSBox* chosen = buttons[0];
        TButtonSBox* passed = buttons[1];
        ASSERT_NE(chosen->Entry->Name, passed->Entry->Name);
        ASSERT_TRUE(PointTo(chosen, QPoint(4, 4)));
        SendMouse(chosen, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
        SendMouse(chosen, QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
        Settle();
        EXPECT_EQ(comps->lbDescBlkName->text(), chosen->Entry->Name);
        ASSERT_TRUE(PointTo(passed, QPoint(4, 4)));
        EXPECT_EQ(comps->lbDescBlkName->text(), passed->Entry->Name) << "the block under the pointer";
        ASSERT_TRUE(PointTo(m_main->WorkArea()->viewport(), m_main->WorkArea()->viewport()->rect().center()));
        EXPECT_EQ(comps->lbDescBlkName->text(), chosen->Entry->Name) << "back to the block chosen";
        EXPECT_EQ(comps->mmDesc->toPlainText(), chosen->Entry->Note);
    }

    void ConfigureTheLink() {
        const auto ran = OnModal<TFormCfgComunic>([this](TFormCfgComunic& d) {
            if (GetParam() == Link::Tcp) {
                d.rdDriverKindGroup->button(1)->click();
                d.edTCPEndereco->setText(QStringLiteral("127.0.0.1"));
                d.edTCPPorta->setText(QString::number(m_sim->port()));
            } else {
                d.rdDriverKindGroup->button(0)->click();
                d.cboRSCommNum->setCurrentIndex(kPtyPort - 1);
            }
            QTest::mouseClick(d.btOk, Qt::LeftButton);
        });
        ASSERT_TRUE(Trigger("acCommConfig"));
        ASSERT_TRUE(*ran) << "the link settings dialog did not show";
        const TZkLinkSettings s = TZkLinkSettings::FromBytes(m_main->Config()->LinkSettings);
        if (GetParam() == Link::Tcp) {
            EXPECT_EQ(s.Transport, 1);
            EXPECT_EQ(s.TCPAddress, QStringLiteral("127.0.0.1"));
            EXPECT_EQ(s.TCPPort, m_sim->port());
        } else {
            EXPECT_EQ(s.Transport, 0);
            EXPECT_EQ(s.RSPort, kPtyPort);
        }
        EXPECT_EQ(m_sim->frameCount(), 0) << "nothing is sent before the link opens";
        Shot("link_settings");
    }

    // A macro made in its own page before the project: an inverter between a macro input and
    // a macro output, compiled into the macro folder chosen in the preferences; the palette
    // lists it.
    void MakeAMacro() {
        const QString folder = Path(QStringLiteral("Macros"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto ran = OnModal<TFormConfigEditor>([folder](TFormConfigEditor& d) {
            d.findChild<QLineEdit*>(QStringLiteral("edMacroPath"))->setText(folder);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
        });
        ASSERT_TRUE(Trigger("acCfgConfig"));
        ASSERT_TRUE(*ran) << "the preferences did not show";
        EXPECT_EQ(m_main->Config()->MacroPath, folder);

        ASSERT_TRUE(Trigger("acNewMacroSrc"));
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Page().Controller().Page().Kind, TZkPageSource::KindMacroPage);
        ShowWholePage();
        ASSERT_TRUE(Trigger("acInsMacConIN"));
        DropAt(4, 10);
        TZkBlock* in = LastOnPage();
        ASSERT_TRUE(dynamic_cast<TZkMacConnIN*>(in));
        TZkBlock* inverter = PlaceBlock(QStringLiteral("Inversor (NOT)"), 20, 8);
        ASSERT_NE(inverter, nullptr);
        ASSERT_TRUE(Trigger("acInsMacConOUT"));
        DropAt(44, 10);
        TZkBlock* out = LastOnPage();
        ASSERT_TRUE(dynamic_cast<TZkMacConnOUT*>(out));
        TZkConnection* notIn = PinNamed(inverter, QStringLiteral("E1"));
        TZkConnection* notOut = PinNamed(inverter, QStringLiteral("S"));
        DrawConduit(in->GetPins().GetConnection(0), 14, notIn);
        DrawConduit(notOut, 36, out->GetPins().GetConnection(0));
        EXPECT_TRUE(Wired(in->GetPins().GetConnection(0), notIn));
        EXPECT_TRUE(Wired(notOut, out->GetPins().GetConnection(0)));
        Shot("macro_page");

        m_prompter->paths.push_back(folder + QStringLiteral("/inversor.dmb"));
        ASSERT_TRUE(Trigger("acSaveAsMacro"));
        ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/inversor.dmb")));
        ASSERT_FALSE(m_prompter->texts().isEmpty());
        EXPECT_TRUE(m_prompter->texts().back().contains(QStringLiteral("Compilada com sucesso.")))
            << m_prompter->texts().back().toStdString();
        EXPECT_NE(MacroButton(), nullptr) << "the palette lists the new macro";

        // The macro's source is kept too, and its window closes.
        m_prompter->paths.push_back(Path(QStringLiteral("inversor.zkm")));
        ASSERT_TRUE(Trigger("acSavePage"));
        EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("inversor.zkm"))));
        m_main->ActiveSourcePage()->close();
        ASSERT_TRUE(WaitFor([&] { return m_main->PageWindows().isEmpty(); }));
        m_prompter->boxes.clear();
    }

    // The palette's button of the macro made above.
    TButtonMacroBox* MacroButton() const {
        auto* palette = m_main->findChild<TFormDockComps*>();
        if (!palette) return nullptr;
        for (TButtonMacroBox* b : palette->findChildren<TButtonMacroBox*>())
            if (QFileInfo(b->FileName).fileName().compare(QStringLiteral("inversor.dmb"), Qt::CaseInsensitive) == 0)
                return b;
        return nullptr;
    }

    void CreateTheProject() {
        const auto ran = OnModal<TFormProjInfoEdit>([this](TFormProjInfoEdit& d) {
            d.edFileName->setText(QStringLiteral("obra"));
            d.edPath->setText(m_work.path());
            d.edPrjName->setText(QStringLiteral("Obra de aceitação"));
            d.cboTarget->setCurrentIndex(d.cboTarget->findData(int(mdl201)));
            QTest::mouseClick(d.btOk, Qt::LeftButton);
        });
        ASSERT_TRUE(Trigger("acProjNew"));
        ASSERT_TRUE(*ran) << "the project dialog did not show";
        ASSERT_NE(Tree(), nullptr);
        EXPECT_TRUE(Tree()->ProjectOpen());
        EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("obra.zkp"))));
        EXPECT_EQ(m_main->TargetModel, mdl201);
        EXPECT_EQ(m_main->DeviceBox()->currentData().toInt(), int(mdl201));
        Shot("new_project");
    }

    void AddAPage(const QString& name) {
        const auto ran = OnModal<TFormNewPage>([this, name](TFormNewPage& d) {
            d.edFileName->setText(name);
            d.edPath->setText(m_work.path());
            d.chkAddToProject->setChecked(true);
            QTest::mouseClick(Button(d, QStringLiteral("Ok")), Qt::LeftButton);
        });
        ASSERT_TRUE(Trigger("acNewPage"));
        ASSERT_TRUE(*ran) << "the new page dialog did not show";
        ASSERT_TRUE(WaitFor([&] { return m_main->FindPageWindow(Path(name)) != nullptr; }));
        TFormSourcePage* page = m_main->FindPageWindow(Path(name));
        m_main->WorkArea()->setActiveSubWindow(page);
        Settle();
        ShowWholePage();
        EXPECT_EQ(m_main->ActiveSourcePage(), page);
        EXPECT_TRUE(Tree()->ContainsPage(Path(name)));
    }

    // Page 1: two digital inputs into an AND gate, the gate's output to label 1; a NOT gate fed
    // from the first input's conduit through a hook drives a digital output.
    void DrawTheFirstPage() {
        AddAPage(QStringLiteral("pagina1.zkg"));
        TZkBlock* in1 = PlaceBlock(QStringLiteral("Entrada Digital"), 4, 4);
        TZkBlock* in2 = PlaceBlock(QStringLiteral("Entrada Digital"), 4, 20);
        TZkBlock* gate = PlaceBlock(QStringLiteral("Porta E (AND)"), 34, 8);
        TZkBlock* inverter = PlaceBlock(QStringLiteral("Inversor (NOT)"), 34, 34);
        TZkBlock* out = PlaceBlock(QStringLiteral("Saída Digital"), 60, 34);
        ASSERT_TRUE(in1 && in2 && gate && inverter && out);
        ASSERT_TRUE(Trigger("acInsLabel"));
        DropAt(64, 10);
        ASSERT_EQ(CountOnPage<TZkLabel>(), 1);
        TZkLabel* label = nullptr;
        for (const auto& child : Page().Controller().Page().Children.Items())
            if (auto* l = dynamic_cast<TZkLabel*>(child.get())) label = l;
        ASSERT_NE(label, nullptr);

        TZkConnection* e1 = PinNamed(gate, QStringLiteral("E1"));
        DrawConduit(PinNamed(in1, QStringLiteral("S")), 28, e1);
        TZkConnection* e2 = PinNamed(gate, QStringLiteral("E2"));
        DrawConduit(PinNamed(in2, QStringLiteral("S")), 30, e2);
        TZkConnection* s = PinNamed(gate, QStringLiteral("S"));
        DrawConduit(s, 58, label->Pins.GetConnection(0));
        // The inverter's input taken from the first conduit: a hook appears where they meet.
        TZkConnection* notIn = PinNamed(inverter, QStringLiteral("E1"));
        DrawToConduit(notIn, QPoint(24, OnGrid(PinNamed(in1, QStringLiteral("S"))).y()));
        TZkConnection* outIn = PinNamed(out, QStringLiteral("E"));
        DrawConduit(PinNamed(inverter, QStringLiteral("S")), 54, outIn);

        EXPECT_TRUE(Wired(PinNamed(in1, QStringLiteral("S")), e1));
        EXPECT_TRUE(Wired(PinNamed(in2, QStringLiteral("S")), e2));
        EXPECT_TRUE(Wired(s, label->Pins.GetConnection(0)));
        EXPECT_TRUE(Wired(notIn, e1)) << "the hook joins the inverter to the first input";
        EXPECT_EQ(CountOnPage<TZkHook>(), 1);
        EXPECT_GE(CountOnPage<TZkConduit>(), 5);
        EXPECT_TRUE(Page().Controller().IsModified());
        EXPECT_TRUE(ActionOn("acSavePage"));
        Shot("first_page");
    }

    // Page 2: label 1 again, through the macro, into a digital output.
    void DrawTheSecondPage() {
        AddAPage(QStringLiteral("pagina2.zkg"));
        ASSERT_TRUE(Trigger("acInsLabel"));
        DropAt(6, 10);
        TZkLabel* label = nullptr;
        for (const auto& child : Page().Controller().Page().Children.Items())
            if (auto* l = dynamic_cast<TZkLabel*>(child.get())) label = l;
        ASSERT_NE(label, nullptr);
        TButtonMacroBox* button = MacroButton();
        ASSERT_NE(button, nullptr);
        SendMouse(button, QEvent::MouseButtonPress, QPoint(4, 4), Qt::LeftButton, Qt::LeftButton);
        SendMouse(button, QEvent::MouseButtonRelease, QPoint(4, 4), Qt::LeftButton, Qt::NoButton);
        Settle();
        DropAt(24, 6);
        TZkBlock* macro = LastOnPage();
        ASSERT_TRUE(dynamic_cast<TZkMacro*>(macro)) << "the macro did not land";
        TZkBlock* out = PlaceBlock(QStringLiteral("Saída Digital"), 50, 6);
        ASSERT_NE(out, nullptr);
        TZkConnection* macroIn = PinOnSide(macro, TZkSocket::SideLeft);
        TZkConnection* macroOut = PinOnSide(macro, TZkSocket::SideRight);
        ASSERT_TRUE(macroIn && macroOut);
        TZkConnection* outIn = PinNamed(out, QStringLiteral("E"));
        DrawConduit(label->Pins.GetConnection(0), 18, macroIn);
        DrawConduit(macroOut, 44, outIn);
        EXPECT_TRUE(Wired(label->Pins.GetConnection(0), macroIn));
        EXPECT_TRUE(Wired(macroOut, outIn));
        Shot("second_page");
    }

    // Grid position of a pin.
    static QPoint OnGrid(TZkConnection* pin) {
        const TZkControl* block = pin->Block();
        return {block->Bounds.Left + pin->Bounds.Left, block->Bounds.Top + pin->Bounds.Top};
    }

    void SaveCloseAndReopen() {
        ASSERT_TRUE(Trigger("acFileSaveAll"));
        for (TFormSourcePage* page : m_main->PageWindows()) EXPECT_FALSE(page->Editor()->Controller().IsModified());
        EXPECT_FALSE(Tree()->Modified());
        EXPECT_FALSE(ActionOn("acFileSaveAll"));
        const QByteArray firstPage = ReadFile(Path(QStringLiteral("pagina1.zkg")));
        EXPECT_GT(firstPage.size(), 100);

        ASSERT_TRUE(Trigger("acProjClose"));
        EXPECT_FALSE(Tree()->ProjectOpen());
        EXPECT_TRUE(m_main->PageWindows().isEmpty()) << "the project's pages close with it";
        EXPECT_TRUE(m_prompter->boxes.empty()) << m_prompter->texts().join(u'|').toStdString();
        Shot("project_closed");

        m_prompter->paths.push_back(Path(QStringLiteral("obra.zkp")));
        ASSERT_TRUE(Trigger("acProjOpen"));
        ASSERT_TRUE(Tree()->ProjectOpen());
        EXPECT_EQ(Tree()->GetPageCount(), 2);
        const QStringList texts = TreeTexts();
        EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("pagina1"))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("pagina2"))) << texts.join(u'|').toStdString();
        // The page read back is the page written.
        ASSERT_TRUE(m_main->PageActions().OpenPageFile(Path(QStringLiteral("pagina1.zkg"))));
        EXPECT_EQ(CountOnPage<TZkHook>(), 1);
        EXPECT_EQ(CountOnPage<TZkLabel>(), 1);
        EXPECT_EQ(ReadFile(Path(QStringLiteral("pagina1.zkg"))), firstPage);
        Shot("project_reopened");
    }

    static QByteArray ReadFile(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void PreCompileAndCompile() {
        ASSERT_TRUE(Trigger("acProjPreCompilePrj"));
        EXPECT_EQ(m_main->PreCompiler()->ErrorCount(), 0);
        EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("obra.zlp"))));
        EXPECT_FALSE(m_prompter->texts().contains(QStringLiteral("Pré-compilação com erros")));
        Shot("precompiled");

        ASSERT_TRUE(Trigger("acProjCompilePrj"));
        ASSERT_TRUE(WaitFor([&] { return Window() != nullptr; }));
        TFormCompileInterface* w = Window();
        ASSERT_TRUE(WaitFor([&] { return w->lbGeralProg->text() == QStringLiteral("Ok"); }))
            << w->lbGeralProg->text().toStdString();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Compilador e Interface Zlk - [obra.zlp]"));
        EXPECT_FALSE(w->pnProgCRCLocal->text().isEmpty());
        // The main window's compile action stands on the open program.
        EXPECT_TRUE(ActionOn("acProgCompilar"));
        ASSERT_TRUE(Trigger("acProgCompilar"));
        EXPECT_EQ(w->lbGeralProg->text(), QStringLiteral("Ok"));
        Shot("compiled");
    }

    // With the compile window up and the link closed, the link settings change to another
    // transport and back: the link indicator names the new link at once, before any open.
    void ChangeTheLinkWhileTheWindowShows() {
        TFormCompileInterface* w = Window();
        ASSERT_NE(w, nullptr);
        const QString closed = QStringLiteral("Comunicador parado (fechado)");
        const QString mine =
            (GetParam() == Link::Tcp ? QStringLiteral("Via TCP/IP - ") : QStringLiteral("Via RS-232 - ")) + closed;
        EXPECT_EQ(w->lbGeralComm->text(), mine);
        const auto choose = [&](int transport) {
            const auto ran = OnModal<TFormCfgComunic>([transport](TFormCfgComunic& d) {
                d.rdDriverKindGroup->button(transport)->click();
                QTest::mouseClick(d.btOk, Qt::LeftButton);
            });
            ASSERT_TRUE(Trigger("acCommConfig"));
            ASSERT_TRUE(*ran) << "the link settings dialog did not show";
        };
        choose(2);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(w->lbGeralComm->text(), QStringLiteral("Via Modem - ") + closed);
        Shot("link_changed");
        choose(GetParam() == Link::Tcp ? 1 : 0);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(w->lbGeralComm->text(), mine);
    }

    void SendToTheController() {
        TFormCompileInterface* w = Window();
        ASSERT_NE(w, nullptr);
        // The compile window is the active one: the controller actions stand on it.
        ActivateCompileWindow();
        ASSERT_TRUE(Trigger("acCommOpen"));
        ASSERT_TRUE(WaitFor([&] { return Comm().IsOpen(); }));
        ASSERT_TRUE(WaitFor([&] { return ActionOn("acProgSendToZLK"); })) << "the send action stays off";
        m_sim->clearJournal();
        m_prompter->answers.push_back(IDYES);
        ASSERT_TRUE(Trigger("acProgSendToZLK"));
        ASSERT_TRUE(WaitFor([&] { return !w->Session().Busy(); }));
        // The controller holds the program the window compiled.
        EXPECT_GT(m_sim->frameCount(20), 0) << "no flash write reached the controller";
        TCplAeeCompiler& c = *w->Session().Compiler();
        QByteArray image;
        for (int i = 0; i < c.GetImageWordCount(); ++i) {
            const std::uint16_t word = i == 14 ? c.GetCodeStartAddress() : c.GetImageWord(i);
            image.append(char(word & 0xFF));
            image.append(char(word >> 8));
        }
        EXPECT_EQ(m_sim->flash(m_sim->programStart(), int(image.size())), image);
        ASSERT_TRUE(WaitFor([&] { return w->pnProgCRCRemoto->text() == w->pnProgCRCLocal->text(); }))
            << w->pnProgCRCRemoto->text().toStdString() << " / " << w->pnProgCRCLocal->text().toStdString();
        Shot("sent");
    }

    // Names of the variables the compile window lists.
    QStringList ListedVariables() const {
        QStringList names;
        for (int i = 0; i < Window()->Online().VariableCount(); ++i) names << Window()->Online().VariableAt(i)->Caption;
        return names;
    }

    // A monitoring layout made in the layout editor hides one variable from the compile
    // window's list; removing the layout brings it back.
    void UseAMonitoringLayout() {
        TFormCompileInterface* w = Window();
        ActivateCompileWindow();
        auto* indicator = w->findChild<QFrame*>(QStringLiteral("pnLayout"));
        ASSERT_NE(indicator, nullptr);
        EXPECT_FALSE(indicator->isVisible());
        const QStringList before = ListedVariables();
        ASSERT_GT(before.size(), 1);
        QString hidden;
        const auto ran = OnModal<TFormCplLayOut>([&](TFormCplLayOut& d) {
            QTabBar* tabs = d.Pages()->tabBar();
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("&Variáveis"))
                    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
            TCplLayOutElementList* list = d.VariableList();
            if (d.Pages()->currentWidget() != list || list->Count() < 2) {
                d.Cancel();
                return;
            }
            // The second row: the first may be the variable the monitoring step reads.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(1, 0)).center());
            if (TCplLayOutItem* row = list->Row(1)) hidden = row->Item()->Name;
            for (QToolButton* b : d.findChildren<QToolButton*>())
                if (b->defaultAction() == d.acLayOutItemUnMark) QTest::mouseClick(b, Qt::LeftButton);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
        });
        ASSERT_TRUE(Trigger("acProgLayOutNew"));
        ASSERT_TRUE(*ran) << "the layout editor did not show";
        ASSERT_FALSE(hidden.isEmpty());
        ASSERT_TRUE(before.contains(hidden)) << hidden.toStdString();
        EXPECT_TRUE(indicator->isVisible()) << "the layout indicator shows";
        EXPECT_TRUE(ActionOn("acProgLayOutEmpty"));
        QStringList expected = before;
        expected.removeAll(hidden);
        EXPECT_EQ(ListedVariables(), expected);
        Shot("layout");

        ASSERT_TRUE(Trigger("acProgLayOutEmpty"));
        EXPECT_FALSE(indicator->isVisible());
        EXPECT_EQ(ListedVariables(), before);
        EXPECT_FALSE(ActionOn("acProgLayOutEmpty"));
    }

    void RunIt() {
        TFormCompileInterface* w = Window();
        m_sim->setRunning(false);
        m_sim->clearJournal();
        ASSERT_TRUE(Trigger("acZLKStart"));
        ASSERT_TRUE(WaitFor([&] { return (std::uint8_t(m_sim->statusBlock()[0]) & 1) != 0; }));
        ASSERT_TRUE(WaitFor([&] { return w->lbGeralZlk->text() == QStringLiteral("Executando"); }))
            << w->lbGeralZlk->text().toStdString();
        bool startSeen = false;
        for (const auto& e : m_sim->journal()) startSeen = startSeen || (e.command == 16 && e.params.startsWith('\x01'));
        EXPECT_TRUE(startSeen);
        Shot("running");
    }

    void MonitorAndForce() {
        TFormCompileInterface* w = Window();
        TCplOnline& online = w->Online();
        ASSERT_NE(online.NodeAt(0), nullptr);
        m_sim->setDataWord(0, 321);
        m_sim->setNodeWord(0, 1u << 6); // the first system node lit
        // Monitoring starts by itself once the controller's status is known; the user stops it
        // and starts it again from the menu.
        ASSERT_TRUE(WaitFor([&] { return online.IsMonitoring(); }));
        ASSERT_TRUE(Trigger("acZLKMonitStop"));
        ASSERT_TRUE(WaitFor([&] { return !online.IsMonitoring() && !Comm().IsBusy(); }));
        EXPECT_FALSE(ActionOn("acZLKMonitStop"));
        ASSERT_TRUE(Trigger("acZLKMonitStart"));
        EXPECT_TRUE(online.IsMonitoring());
        EXPECT_TRUE(ActionOn("acZLKMonitStop"));
        EXPECT_FALSE(ActionOn("acZLKMonitStart"));
        ASSERT_TRUE(WaitFor([&] { return online.NodeAt(0)->LampState == 2; }));
        ASSERT_TRUE(WaitFor([&] { return online.VariableAt(0)->Value.Word == 321; }));
        EXPECT_TRUE(online.IsMonitoring());
        EXPECT_TRUE(WaitFor([&] { return w->lbGeralComm->text() == QStringLiteral("Monitorando..."); }))
            << w->lbGeralComm->text().toStdString();
        // Both lists are in sight beside the rack, whatever page is shown below: the variables
        // and, right of them, the nodes in 35 % of the lists' width.
        ClickTab(w->PgCtrlCplElements, QStringLiteral("Mensagens"));
        ClickTab(w->PgCtrlCplElements, QStringLiteral("Status"));
        Settle();
        ASSERT_TRUE(w->lbNodes->isVisible());
        ASSERT_TRUE(w->lbVars->isVisible());
        EXPECT_FALSE(w->PgCtrlCplElements->isAncestorOf(w->lbNodes));
        EXPECT_GE(w->lbVars->height(), 10 * TCplZlkElementList::kItemHeight);
        const QRect vars(w->lbVars->mapTo(w, QPoint()), w->lbVars->size());
        const QRect nodes(w->lbNodes->mapTo(w, QPoint()), w->lbNodes->size());
        EXPECT_LT(vars.right(), nodes.left()) << "side by side";
        EXPECT_GT(vars.left(), w->Rack->mapTo(w, QPoint()).x()) << "right of the rack";
        EXPECT_NEAR(double(nodes.width()) / double(nodes.right() - vars.left()), 0.35, 0.05);
        Shot("monitoring");

        // The user clicks the first node and forces it on from the list's menu: the controller's
        // forced image takes it.
        TCplNode* node = online.NodeAt(0);
        ForceFromTheMenu(*w, QStringLiteral("Forçar ligado"));
        ASSERT_TRUE(WaitFor([&] { return (m_sim->nodeWord(0, true) & (1u << 6)) != 0; }));
        ASSERT_TRUE(WaitFor([&] { return node->Forced; }));
        Shot("forced");
    }

    // Selects the first node of the window's node list with the mouse and runs the item of the
    // list's menu called Item.
    void ForceFromTheMenu(TFormCompileInterface& w, const QString& item) {
        TCplZlkElementList* list = w.lbNodes;
        const QRect first = list->visualRect(list->model()->index(0, 0));
        ASSERT_TRUE(first.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
        ASSERT_EQ(list->FirstSelected(), w.Online().NodeAt(0));
        // The list's own menu, popped up by a right click on the node.
        QContextMenuEvent context(QContextMenuEvent::Mouse, first.center(), list->viewport()->mapToGlobal(first.center()));
        QCoreApplication::sendEvent(list->viewport(), &context);
        ASSERT_EQ(list->PopupMenu.data(), w.Online().PopCplForcar());
        ClickPopupItem(list->PopupMenu, item);
    }

    // Right-clicks lamp Point (an output, or an input with Kind fkInput) of Module on the rack
    // and runs the item of the forcing menu called Item.
    void ForceFromTheRack(TClpZlkFront200Exp& module, int point, const QString& item, int kind = fkOutput) {
        QRect lamp;
        ASSERT_TRUE(module.GetIORect(kind, point, lamp));
        const QPoint at = lamp.center();
        QTest::mousePress(&module, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent context(QContextMenuEvent::Mouse, at, module.mapToGlobal(at));
        QCoreApplication::sendEvent(&module, &context);
        QTest::mouseRelease(&module, Qt::RightButton, Qt::NoModifier, at);
        ClickPopupItem(Window()->Rack->PopupMenu, item);
    }

    // Double-clicks lamp Point of Module on the rack (an output, or an input with fkInput).
    static void DoubleClickRackLamp(TClpZlkFront200Exp& module, int point, int kind) {
        QRect lamp;
        ASSERT_TRUE(module.GetIORect(kind, point, lamp));
        QTest::mouseDClick(&module, Qt::LeftButton, Qt::NoModifier, lamp.center());
    }

    // Bit addresses of the forcing frames the controller received, with their parameter 1.
    std::vector<std::pair<int, int>> ForcingFrames() const {
        std::vector<std::pair<int, int>> frames;
        for (const auto& e : m_sim->journal())
            if (e.command == 2 && e.params.size() >= 3)
                frames.emplace_back(std::uint8_t(e.params[0]), std::uint8_t(e.params[1]) | (std::uint8_t(e.params[2]) << 8));
        return frames;
    }

    // Clicks the item called Item of Menu once it has popped up.
    void ClickPopupItem(QMenu* menu, const QString& item) {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); })) << "the menu did not show";
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == item) action = a;
        ASSERT_NE(action, nullptr) << item.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
        Settle();
    }

    // The rack shows the CPU front and the expansion modules the controller reports. Outputs
    // and inputs are forced from it, through the lamp's menu and by a double click: the
    // controller receives the point clicked, and the lamps show it forced and lit.
    void ForceOnTheRack() {
        TFormCompileInterface* w = Window();
        ActivateCompileWindow();
        for (QMdiSubWindow* sub : m_main->WorkArea()->subWindowList())
            if (sub->isAncestorOf(w)) sub->showMaximized();
        Settle();
        TCplZlkRack* rack = w->Rack;
        ASSERT_NE(rack, nullptr);
        // The controller now reports three expansion modules (the display flags kept): the rack
        // shows them in pairs, four; without a status it showed two.
        m_sim->setStatusByte(34, std::uint8_t((std::uint8_t(m_sim->statusBlock()[34]) & 0xC0) | 3));
        ASSERT_TRUE(WaitFor([&] { return rack->ModuleCount() == 4; })) << rack->ModuleCount();
        EXPECT_NE(qobject_cast<TClpZlkFront201Cpu*>(rack->CpuFront()), nullptr) << "a model 201 CPU front";
        // The CPU front of the running controller: powered, executing, no error.
        TClpZlkFront200Cpu* cpu = rack->Cpu();
        EXPECT_EQ(cpu->LedEnerg()->LampState, 5);
        EXPECT_EQ(cpu->LedExec()->LampState, 2);
        EXPECT_EQ(cpu->LedErro()->LampState, 1);
        for (int i = 0; i < 4; ++i) {
            auto* module = qobject_cast<TClpZlkFront200Exp*>(rack->Module(i));
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module->ModuleNumber(), i + 1);
            EXPECT_EQ(module->CaptionBox().Text, QStringLiteral("Módulo %1").arg(i + 1));
            EXPECT_EQ(module->Led(0)->LampState, 3) << "module " << i + 1 << " shows active";
        }
        auto* module1 = qobject_cast<TClpZlkFront200Exp*>(rack->Module(0));
        auto* module2 = qobject_cast<TClpZlkFront200Exp*>(rack->Module(1));
        TCplLed* s1 = module1->Led(9);
        TCplLed* s2 = module1->Led(10);
        TCplLed* e1 = module1->Led(1);
        TCplLed* e3 = module2->Led(3);
        ASSERT_EQ(s1->Caption, QStringLiteral("S1"));
        ASSERT_EQ(s2->Caption, QStringLiteral("S2"));
        ASSERT_EQ(e1->Caption, QStringLiteral("E1"));
        ASSERT_EQ(e3->Caption, QStringLiteral("E3"));
        EXPECT_FALSE(s1->Forced);
        // Monitoring reads the four modules now: the last module's outputs show off.
        ASSERT_TRUE(WaitFor([&] { return qobject_cast<TClpZlkFront200Exp*>(rack->Module(3))->Led(9)->LampState == 1; }));
        ASSERT_EQ(m_sim->ioWord(0, true), 0);
        ASSERT_EQ(m_sim->ioWord(2, true), 0);
        // Every forced mark and lit lamp of the expansion fronts, as "module:caption".
        const auto marks = [&](bool forced) {
            QStringList found;
            for (int i = 0; i < rack->ModuleCount(); ++i)
                if (auto* module = qobject_cast<TClpZlkFront200Exp*>(rack->Module(i)))
                    for (int led = 1; led <= 16; ++led)
                        if (forced ? module->Led(led)->Forced : module->Led(led)->LampState == 2)
                            found << QStringLiteral("%1:%2").arg(i + 1).arg(module->Led(led)->Caption);
            return found.join(u' ');
        };

        // Output S1 forced on from its menu: the controller forces bit 30000 and the lamp lights.
        m_sim->clearJournal();
        ForceFromTheRack(*module1, 1, QStringLiteral("Forçar ligado"));
        ASSERT_TRUE(WaitFor([&] { return m_sim->ioWord(0, true) == 0x0001; })) << m_sim->ioWord(0, true);
        EXPECT_EQ(ForcingFrames(), (std::vector<std::pair<int, int>>{{0x41, 30000}}));
        ASSERT_TRUE(WaitFor([&] { return marks(true) == QStringLiteral("1:S1") && marks(false) == QStringLiteral("1:S1"); }))
            << "forced: " << marks(true).toStdString() << " lit: " << marks(false).toStdString();
        Shot("rack_forced");

        // A double click on a lamp whose output is off forces it on.
        DoubleClickRackLamp(*module1, 2, fkOutput);
        ASSERT_TRUE(WaitFor([&] { return m_sim->ioWord(0, true) == 0x0003; })) << m_sim->ioWord(0, true);
        ASSERT_TRUE(WaitFor([&] { return s2->Forced && s2->LampState == 2; }));

        // Inputs: E1 of module 1 and E3 of module 2. They lie after the outputs of the four
        // modules the controller's images hold: bits 30032 and 30042, read back in word 30002.
        m_sim->clearJournal();
        DoubleClickRackLamp(*module1, 1, fkInput);
        ASSERT_TRUE(WaitFor([&] { return m_sim->ioWord(2, true) == 0x0001; })) << m_sim->ioWord(2, true);
        ForceFromTheRack(*module2, 3, QStringLiteral("Forçar ligado"), fkInput);
        ASSERT_TRUE(WaitFor([&] { return m_sim->ioWord(2, true) == 0x0401; })) << m_sim->ioWord(2, true);
        EXPECT_EQ(ForcingFrames(), (std::vector<std::pair<int, int>>{{0x41, 30032}, {0x41, 30042}}));
        EXPECT_EQ(m_sim->ioWord(0, true), 0x0003) << "the outputs keep their marks";
        const QString expected = QStringLiteral("1:E1 1:S1 1:S2 2:E3");
        ASSERT_TRUE(WaitFor([&] { return marks(true) == expected && marks(false) == expected; }))
            << "forced: " << marks(true).toStdString() << " lit: " << marks(false).toStdString();
        Shot("rack_inputs_forced");

        ForceFromTheRack(*module1, 1, QStringLiteral("Não forçar "));
        ForceFromTheRack(*module1, 2, QStringLiteral("Não forçar "));
        DoubleClickRackLamp(*module1, 1, fkInput); // lit: the toggle releases it
        ForceFromTheRack(*module2, 3, QStringLiteral("Não forçar "), fkInput);
        ASSERT_TRUE(WaitFor([&] { return m_sim->ioWord(0, true) == 0 && m_sim->ioWord(2, true) == 0; }))
            << m_sim->ioWord(0, true) << " " << m_sim->ioWord(2, true);
        ASSERT_TRUE(WaitFor([&] { return marks(true).isEmpty() && marks(false).isEmpty(); }))
            << "forced: " << marks(true).toStdString() << " lit: " << marks(false).toStdString();
    }

    // "Lista de variáveis e nodos" with the left dock widened by the user: the listing shows
    // from its first line in a log tall enough to read it, and the left dock keeps its width.
    void ListTheVariables() {
        auto* comps = m_main->findChild<TFormDockComps*>();
        ASSERT_NE(comps, nullptr);
        ASSERT_TRUE(comps->isVisible());
        const int before = comps->width();
        // What dragging the splitter beside the dock does.
        m_main->resizeDocks({comps}, {before + 150}, Qt::Horizontal);
        Settle();
        const int widened = comps->width();
        ASSERT_GT(widened, before);

        ASSERT_TRUE(Trigger("acProgListVars"));
        Settle();
        TFormAeeCplMessages* log = m_main->Desktop().CompilerLog();
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(log->isVisible());
        EXPECT_EQ(comps->width(), widened) << "the left dock keeps the width the user gave it";
        QPlainTextEdit* memo = log->mmAeeMessages;
        const int lineHeight = memo->fontMetrics().lineSpacing();
        EXPECT_GE(memo->viewport()->height(), 12 * lineHeight) << "a log of a few lines only";
        // The listing's headings are in sight.
        const auto inSight = [memo](const QString& line) {
            const QTextBlock block = memo->document()->find(line).block();
            if (!block.isValid()) return false;
            const QRect at = memo->cursorRect(QTextCursor(block));
            return memo->viewport()->rect().contains(at);
        };
        EXPECT_TRUE(inSight(QStringLiteral("* NODOS *")));
        EXPECT_TRUE(inSight(QString(53, u'-')));
        Shot("variable_list");
    }

    // The controller goes away while monitoring: the user is told at once (a message and the
    // link indicator), nothing stays painted as live and the actions follow without a mouse
    // move. A serial line has no connection that ends; the TCP link shows it.
    void LoseTheController() {
        if (GetParam() != Link::Tcp) return;
        TFormCompileInterface* w = Window();
        ActivateCompileWindow();
        TCplOnline& online = w->Online();
        // Monitoring may have started again by itself after the last command's status.
        ASSERT_TRUE(WaitFor([&] { return online.IsMonitoring() || ActionOn("acZLKMonitStart"); }));
        if (!online.IsMonitoring()) {
            ASSERT_TRUE(Trigger("acZLKMonitStart"));
        }
        ASSERT_TRUE(WaitFor([&] { return online.IsMonitoring(); }));
        m_sim->setDataWord(0, 777);
        ASSERT_TRUE(WaitFor([&] { return online.VariableAt(0)->Value.Word == 777; }));
        TCplNode* node = online.NodeAt(0);
        ForceFromTheMenu(*w, QStringLiteral("Forçar ligado"));
        ASSERT_TRUE(WaitFor([&] { return node->Forced && node->LampState == 2; }));
        auto* module1 = qobject_cast<TClpZlkFront200Exp*>(w->Rack->Module(0));
        ASSERT_NE(module1, nullptr);
        TCplLed* s1 = module1->Led(9);
        ForceFromTheRack(*module1, 1, QStringLiteral("Forçar ligado"));
        ASSERT_TRUE(WaitFor([&] { return s1->Forced && s1->LampState == 2; }));
        m_main->UpdateActions();
        ASSERT_TRUE(m_main->Action("acZLKMonitStop")->isEnabled());
        ASSERT_TRUE(m_main->Action("acZLKStop")->isEnabled());

        m_prompter->boxes.clear();
        m_sim->closeConnections();
        TZkNetCommVexa* link = &Comm();
        ASSERT_TRUE(WaitFor([&] { return !link->IsOpen(); }));
        // No input event from here on: only what the program does by itself.
        ASSERT_TRUE(WaitFor([&] { return m_prompter->texts().contains(TFormCompileInterface::kLinkLostMessage); }))
            << m_prompter->texts().join(u'|').toStdString();
        EXPECT_EQ(w->lbGeralComm->text(), TFormCompileInterface::kLinkLostState);
        EXPECT_FALSE(online.IsMonitoring());
        for (const char* name : {"acZLKMonitStop", "acZLKMonitStart", "acZLKStop", "acZLKStart", "acCommClose"})
            EXPECT_FALSE(m_main->Action(name)->isEnabled()) << name;
        EXPECT_FALSE(node->Forced);
        EXPECT_NE(node->LampState, 2);
        EXPECT_TRUE(online.VariableAt(0)->Stale) << "the last value read shows grey";
        // Without a status the rack goes back to its default modules, so the lamps are looked up
        // again (the module forced above may be gone): none shows forced or lit.
        for (int m = 0; m < w->Rack->ModuleCount(); ++m)
            if (auto* module = qobject_cast<TClpZlkFront200Exp*>(w->Rack->Module(m)))
                for (int lamp = 1; lamp <= 16; ++lamp) {
                    EXPECT_FALSE(module->Led(lamp)->Forced) << "module " << m << " lamp " << lamp;
                    EXPECT_NE(module->Led(lamp)->LampState, 2) << "module " << m << " lamp " << lamp;
                }
        Shot("link_lost");
        // Opening the link again clears the announcement.
        ASSERT_TRUE(Trigger("acCommOpen"));
        ASSERT_TRUE(WaitFor([&] { return link->IsOpen(); }));
        EXPECT_NE(w->lbGeralComm->text(), TFormCompileInterface::kLinkLostState);
        ASSERT_TRUE(WaitFor([&] { return ActionOn("acCommClose"); }));
        ASSERT_TRUE(Trigger("acCommClose"));
        EXPECT_EQ(w->lbGeralComm->text(), QStringLiteral("Via TCP/IP - Comunicador parado (fechado)"));
    }

    static void ClickTab(QTabWidget* pages, const QString& text) {
        QTabBar* tabs = pages->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == text) QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(i).center());
    }

    // Lines of a text file, without their ends.
    static QStringList Lines(const QString& name) {
        QStringList lines = QString::fromLatin1(ReadFile(name)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        return lines;
    }

    // Waits for the graphic monitor the last "Nova janela de monitoração..." opened to be the
    // active one in Mode.
    TFormMonitorVarGr* WaitForGraph(TFormMonitorVarGr* other, std::uint8_t mode) {
        TFormMonitorVarGr* g = nullptr;
        WaitFor([&] {
            g = m_main->OnlineActions().ActiveGraph();
            return g && g != other && g->Mode() == mode && !QApplication::activeModalWidget();
        });
        return g && g != other && g->Mode() == mode ? g : nullptr;
    }

    // A graphic monitor on the first variable, recording to a file while the program runs; the
    // file holds the values the controller held. A second window replays the file.
    void RecordAGraphicMonitor() {
        TFormCompileInterface* w = Window();
        ActivateCompileWindow();
        TCplVar* watched = w->Online().VariableAt(0);
        ASSERT_NE(watched, nullptr);
        const QString caption = watched->Caption;
        m_sim->setDataWord(0, 500);
        ASSERT_TRUE(WaitFor([&] { return watched->Value.Word == 500; }));

        const QString csv = Path(QStringLiteral("registro.csv"));
        m_prompter->paths.push_back(csv); // the file asked for by the recording mode
        int monitored = 0;
        const auto ran = OnModal<TFormEditNewGraphicWin>([&](TFormEditNewGraphicWin& d) {
            QTest::mouseClick(d.rbRecord, Qt::LeftButton, Qt::NoModifier, QPoint(8, d.rbRecord->height() / 2));
            ClickTab(d.PageControl, QStringLiteral("Eixos e Grade"));
            d.cboIntervalo->setCurrentIndex(0);
            d.edMin->setText(QStringLiteral("0"));
            d.edMax->setText(QStringLiteral("1000"));
            ClickTab(d.PageControl, QStringLiteral("Variáveis"));
            for (int i = 0; i < d.lbAvailable->Count(); ++i)
                if (static_cast<TCplVar*>(d.lbAvailable->GetElement(i))->Caption == caption)
                    QTest::mouseClick(d.lbAvailable->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      d.lbAvailable->visualRect(d.lbAvailable->model()->index(i, 0)).center());
            QTest::mouseClick(d.btAdd, Qt::LeftButton);
            monitored = d.lbMonitored->Count();
            QTest::mouseClick(Button(d, QStringLiteral("Ok")), Qt::LeftButton);
            if (d.isVisible()) d.reject(); // refused: the step fails below instead of hanging
        });
        ASSERT_TRUE(Trigger("acMGrNewWin"));
        TFormMonitorVarGr* live = WaitForGraph(nullptr, TFormMonitorVarGr::gmRecord);
        ASSERT_TRUE(*ran) << "the properties dialog did not show";
        ASSERT_NE(live, nullptr) << m_prompter->texts().join(u'|').toStdString();
        EXPECT_EQ(monitored, 1);
        ASSERT_EQ(live->EntryCount(), 1);
        EXPECT_EQ(live->Entry(0)->Caption, caption);
        EXPECT_EQ(live->FileName(), csv);
        EXPECT_TRUE(live->Recording());
        EXPECT_TRUE(ActionOn("acMGrRecord"));

        // Samples arrive while the program runs, and follow the controller's value.
        const std::int64_t first = live->SampleNumber();
        ASSERT_TRUE(WaitFor([&] { return live->SampleNumber() >= first + 3; }));
        m_sim->setDataWord(0, 654);
        ASSERT_TRUE(WaitFor([&] { return live->Entry(0)->Value.Word == 654 && Lines(csv).contains(QStringLiteral("654")); }))
            << Lines(csv).join(u'|').toStdString();
        const std::int64_t changedAt = live->SampleNumber();
        ASSERT_TRUE(WaitFor([&] { return live->SampleNumber() >= changedAt + 20; }));
        Shot("graphic_monitor");
        // Recording off from the menu: samples still arrive, the file grows no more.
        // The graph's actions follow the active page window. Under X without a window manager the
        // program can lose the focus while it waits (a window that closed gives it back to the
        // screen, later): the user's click on the window takes it back.
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get())) << ActiveWindows().toStdString();
        ASSERT_TRUE(Trigger("acMGrRecord")) << ActiveWindows().toStdString();
        EXPECT_FALSE(live->Recording());
        const QStringList recorded = Lines(csv);
        const std::int64_t stoppedAt = live->SampleNumber();
        ASSERT_TRUE(WaitFor([&] { return live->SampleNumber() >= stoppedAt + 3; }));
        EXPECT_EQ(Lines(csv), recorded);
        // One value a line, each one the controller held.
        ASSERT_GE(recorded.size(), 4);
        EXPECT_EQ(recorded.front(), QStringLiteral("500"));
        EXPECT_EQ(recorded.back(), QStringLiteral("654"));
        for (const QString& line : recorded)
            EXPECT_TRUE(line == QStringLiteral("500") || line == QStringLiteral("654")) << line.toStdString();

        // The second window reads the file back and is stepped line by line and page by page.
        m_prompter->paths.push_back(csv);
        QStringList columns;
        const auto replayRan = OnModal<TFormEditNewGraphicWin>([&](TFormEditNewGraphicWin& d) {
            QTest::mouseClick(d.rbReplay, Qt::LeftButton, Qt::NoModifier, QPoint(8, d.rbReplay->height() / 2));
            ClickTab(d.PageControl, QStringLiteral("Variáveis"));
            for (int r = 0; r < d.grColumns->rowCount(); ++r)
                columns << (d.grColumns->item(r, 1) ? d.grColumns->item(r, 1)->text() : QString());
            if (d.grColumns->rowCount() > 0) {
                d.grColumns->setCurrentCell(0, 0);
                QTest::mouseClick(d.btAdd, Qt::LeftButton);
            }
            QTest::mouseClick(Button(d, QStringLiteral("Ok")), Qt::LeftButton);
            if (d.isVisible()) d.reject();
        });
        ASSERT_TRUE(Trigger("acMGrNewWin"));
        TFormMonitorVarGr* replay = WaitForGraph(live, TFormMonitorVarGr::gmReplay);
        ASSERT_TRUE(*replayRan);
        ASSERT_NE(replay, nullptr) << m_prompter->texts().join(u'|').toStdString();
        EXPECT_EQ(columns, QStringList{QStringLiteral("500")}) << "the file's first line, one column";
        ASSERT_EQ(replay->EntryCount(), 1);
        EXPECT_EQ(replay->Entry(0)->Caption, QStringLiteral("Coluna 1"));
        EXPECT_FALSE(ActionOn("acMGrRecord"));
        ASSERT_TRUE(WaitFor([&] { return replay->FirstLineShown() == 1; })) << replay->FirstLineShown();
        ASSERT_TRUE(Trigger("acMGrMoveDn"));
        EXPECT_EQ(replay->FirstLineShown(), 2);
        ASSERT_TRUE(Trigger("acMGrMoveDn"));
        EXPECT_EQ(replay->FirstLineShown(), 3);
        ASSERT_TRUE(Trigger("acMGrMoveUp"));
        EXPECT_EQ(replay->FirstLineShown(), 2);
        ASSERT_TRUE(Trigger("acMGrPgUP"));
        EXPECT_EQ(replay->FirstLineShown(), 1);
        Shot("graphic_replay");

        // F5 over a maximised graphic monitor brings the compile window up maximised as well.
        QMdiSubWindow* compileSub = nullptr;
        QMdiSubWindow* replaySub = nullptr;
        for (QMdiSubWindow* sub : m_main->WorkArea()->subWindowList()) {
            if (sub->widget() == w) compileSub = sub;
            if (sub->widget() == replay) replaySub = sub;
        }
        ASSERT_TRUE(compileSub && replaySub);
        compileSub->showNormal();
        m_main->WorkArea()->setActiveSubWindow(replaySub);
        replaySub->showMaximized();
        Settle();
        ASSERT_EQ(m_main->WorkArea()->activeSubWindow(), replaySub);
        ASSERT_FALSE(compileSub->isMaximized());
        // F5's action, as its key runs it.
        ASSERT_EQ(m_main->Action("acViewTroggleCompSrc")->shortcut(), QKeySequence(Qt::Key_F5));
        ASSERT_TRUE(Trigger("acViewTroggleCompSrc"));
        EXPECT_EQ(m_main->WorkArea()->activeSubWindow(), compileSub);
        EXPECT_TRUE(compileSub->isMaximized());
        Shot("compile_window_over_graph");

        for (TFormMonitorVarGr* g : {replay, live})
            for (QMdiSubWindow* sub : m_main->WorkArea()->subWindowList())
                if (sub->widget() == g) sub->close();
        Settle();
        EXPECT_EQ(m_main->OnlineActions().ActiveGraph(), nullptr);
    }

    void ReadTheMemoryCard() {
        TFormCompileInterface* w = Window();
        ActivateCompileWindow();
        m_sim->setStatusByte(0, std::uint8_t(m_sim->statusBlock()[0] | 0x10)); // card present
        // Card status words, high word first: its size, space used, blocks written and read.
        QByteArray status(32, 0);
        const auto put = [&status](int at, std::uint32_t v) {
            status[at] = char((v >> 16) & 0xFF);
            status[at + 1] = char(v >> 24);
            status[at + 2] = char(v & 0xFF);
            status[at + 3] = char((v >> 8) & 0xFF);
        };
        put(0, 0x00100000);
        put(4, 0x00012040);
        put(16, 0x0905);
        put(24, 0x0903);
        put(28, 0x0900);
        m_sim->setCardStatus(status);
        m_sim->setCardBlocks({QByteArray("13/12;02:00;21,5\r\n").leftJustified(32, 0),
                              QByteArray("13/12;02:10;21,7\r\n").leftJustified(32, char(0xFF)), QByteArray(32, char(0xFF))});
        TCplOnline& online = w->Online();
        // The controller's next status, asked from the menu, tells the program a card is in.
        ASSERT_TRUE(Trigger("acZLKStatus"));
        TZkNetCommVexa* link = &Comm();
        ASSERT_TRUE(WaitFor([&] { return MMCCardPresent(link->ControllerStatus()); }));
        // The card window is modal: it is driven from inside the action that shows it.
        const int before = m_sim->frameCount(8);
        QString total, used, box;
        bool wasMonitoring = true;
        // The first pause brings its notice up over the card window, which waits for its "Ok".
        const auto noticed = OnModal<TFormWarnAutoStopMonitor>([&](TFormWarnAutoStopMonitor& notice) {
            if (QPushButton* ok = Button(notice, QStringLiteral("Ok"))) QTest::mouseClick(ok, Qt::LeftButton);
        });
        const auto ran = OnModal<TFormCplMMC>([&](TFormCplMMC& card) {
            WaitFor([&] { return *noticed && QApplication::activeModalWidget() == &card; });
            wasMonitoring = online.IsMonitoring();
            const bool statusRead = WaitFor([&] { return !card.Reader().StatusWanted(); });
            total = card.PanelText(0);
            used = card.PanelText(3);
            QPushButton* readBox = Button(card, QStringLiteral("Ler p/ caixa"));
            if (statusRead && readBox && WaitFor([&] { return readBox->isEnabled(); })) {
                card.findChild<QLineEdit*>(QStringLiteral("edNumBlocks"))->setText(QStringLiteral("3"));
                QTest::mouseClick(readBox, Qt::LeftButton);
                WaitFor([&] { return !card.Reader().Reading() && !card.BoxText().isEmpty(); });
                box = card.BoxText();
            }
            ShotOf(card, "memory_card_window");
            QPushButton* close = Button(card, QStringLiteral("Fechar"));
            if (close)
                QTest::mouseClick(close, Qt::LeftButton);
            else
                card.reject();
        });
        ASSERT_TRUE(Trigger("acMMCConsulta"));
        ASSERT_TRUE(*ran) << "the memory card window did not show";
        EXPECT_TRUE(*noticed) << "the pause notice did not show over the card window";
        EXPECT_FALSE(wasMonitoring) << "monitoring pauses while the card window is up";
        EXPECT_EQ(total, QStringLiteral("974784"));
        EXPECT_EQ(used, QStringLiteral("2"));
        EXPECT_EQ(box, QStringLiteral("13/12;02:00;21,5\n13/12;02:10;21,7\n"));
        EXPECT_GT(m_sim->frameCount(8), before);
        EXPECT_TRUE(WaitFor([&] { return online.IsMonitoring(); })) << "monitoring resumes after the card window";
    }

    void StopIt() {
        TFormCompileInterface* w = Window();
        ActivateCompileWindow();
        TCplOnline& online = w->Online();
        ForceFromTheMenu(*w, QStringLiteral("Não forçar "));
        ASSERT_TRUE(WaitFor([&] { return (m_sim->nodeWord(0, true) & (1u << 6)) == 0; }));
        ASSERT_TRUE(Trigger("acZLKMonitStop"));
        ASSERT_TRUE(WaitFor([&] { return !online.IsMonitoring() && !Comm().IsBusy(); }));
        ASSERT_TRUE(WaitFor([&] { return ActionOn("acZLKStop"); }));
        ASSERT_TRUE(Trigger("acZLKStop"));
        ASSERT_TRUE(WaitFor([&] { return (std::uint8_t(m_sim->statusBlock()[0]) & 1) == 0; }));
        ASSERT_TRUE(WaitFor([&] { return w->lbGeralZlk->text() == QStringLiteral("Parado"); }))
            << w->lbGeralZlk->text().toStdString();
        Shot("stopped");
    }

    // The user closes the program: it ends without a question (everything is saved) and keeps
    // its configuration, the link settings chosen in the first step included.
    void CloseTheProgram() {
        m_prompter->boxes.clear();
        EXPECT_TRUE(m_main->close());
        Settle();
        EXPECT_TRUE(m_prompter->boxes.empty()) << m_prompter->texts().join(u'|').toStdString();
        m_main.reset();
        const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorin"), QStringLiteral("Vexa"));
        const QByteArray record = stored.value(QStringLiteral("VEXA_EDITOR/Comunic")).toByteArray();
        ASSERT_GE(record.size(), TZkLinkSettings::kSize) << stored.fileName().toStdString();
        const TZkLinkSettings s = TZkLinkSettings::FromBytes(record);
        if (GetParam() == Link::Tcp) {
            EXPECT_EQ(s.Transport, 1);
            EXPECT_EQ(s.TCPPort, m_sim->port());
        } else {
            EXPECT_EQ(s.Transport, 0);
            EXPECT_EQ(s.RSPort, kPtyPort);
        }
    }

    // What the run changes outside itself comes back when it ends: the pointer it moves, the
    // configuration the program saves on close and the serial port it points at the simulator.
    ScopedPointerPos m_pointer;
    ScopedFileBytes m_config{
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorin"), QStringLiteral("Vexa")).fileName()};
    std::optional<ScopedEnv> m_comPort;
    AcceptanceFactory m_factory;
    ScopedPrompter m_prompter;
    QTemporaryDir m_work;
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<TFormMain> m_main;
    int m_shot = 0;
};

TEST_P(Acceptance, AProjectFromTheFirstPageToTheControllerAndBack) {
    FirstStart();
    ASSERT_FALSE(HasFatalFailure());
    ConfigureTheLink();
    ASSERT_FALSE(HasFatalFailure());
    MakeAMacro();
    ASSERT_FALSE(HasFatalFailure());
    CreateTheProject();
    ASSERT_FALSE(HasFatalFailure());
    DrawTheFirstPage();
    ASSERT_FALSE(HasFatalFailure());
    DrawTheSecondPage();
    ASSERT_FALSE(HasFatalFailure());
    SaveCloseAndReopen();
    ASSERT_FALSE(HasFatalFailure());
    PreCompileAndCompile();
    ASSERT_FALSE(HasFatalFailure());
    ChangeTheLinkWhileTheWindowShows();
    ASSERT_FALSE(HasFatalFailure());
    SendToTheController();
    ASSERT_FALSE(HasFatalFailure());
    UseAMonitoringLayout();
    ASSERT_FALSE(HasFatalFailure());
    RunIt();
    ASSERT_FALSE(HasFatalFailure());
    MonitorAndForce();
    ASSERT_FALSE(HasFatalFailure());
    ListTheVariables();
    ASSERT_FALSE(HasFatalFailure());
    ForceOnTheRack();
    ASSERT_FALSE(HasFatalFailure());
    RecordAGraphicMonitor();
    ASSERT_FALSE(HasFatalFailure());
    ReadTheMemoryCard();
    ASSERT_FALSE(HasFatalFailure());
    StopIt();
    ASSERT_FALSE(HasFatalFailure());
    LoseTheController();
    ASSERT_FALSE(HasFatalFailure());
    CloseTheProgram();
}

INSTANTIATE_TEST_SUITE_P(Links, Acceptance, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const ::testing::TestParamInfo<Link>& p) { return p.param == Link::Tcp ? "Tcp" : "Pty"; });

} // namespace
