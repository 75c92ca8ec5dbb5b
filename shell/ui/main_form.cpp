#include "shell/ui/main_form.h"

#include "compiler/ui/form_dock_compile_msg.h"
#include "editor/palette_host.h"
#include "editor/ui/page_window.h"
#include "editor/ui/palette_dock.h"
#include "editor/ui/property_check.h"
#include "model/base/message_boxes.h"
#include "model/ui/lib_package_form.h"
#include "model/ui/window_utils.h"
#include "online/ui/compile_window.h"
#include "platform/win_message.h"
#include "shell/editor_prefs.h"
#include "shell/logging.h"
#include "shell/ui/compile_interface_adapter.h"
#include "shell/ui/config_editor.h"
#include "shell/ui/main_message_handler.h"
#include "shell/ui/main_start_up.h"
#include "shell/ui/memo_warning.h"
#include "shell/ui/palette_window.h"
#include "shell/ui/project_tree_dock.h"
#include "shell/ui/vexa_application.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

// What the palette asks of the main window: the floating insertion of a library block.
class TFormMain::PaletteHost final : public TPaletteHost {
public:
    explicit PaletteHost(TFormMain& main) : m_main(main) {}
    bool HasPageWindow() const override { return !m_main.PageWindows().isEmpty(); }
    std::intptr_t PickUpBlock(TZkBlock* block) override {
        return SendWinMessage(&m_main, WM_SRC_PICKUP, 0, static_cast<TZkControl*>(block));
    }
    void ReleaseFloat() override { PostWinMessage(&m_main, WM_SRC_RELEASE); }

private:
    TFormMain& m_main;
};

// FormCreate.
TFormMain::TFormMain(ShellFactory& factory, QWidget* parent)
    : QMainWindow(parent), m_factory(factory), m_menus(std::make_unique<MainMenus>(*this)),
      m_pageActions(std::make_unique<MainPageActions>(*this)), m_onlineActions(std::make_unique<MainOnlineActions>(*this)),
      m_startUp(std::make_unique<MainStartUp>(*this)), m_messages(std::make_unique<MainMessageHandler>(*this)) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Quorin Vexa - Editor - Série 200"));
    setProperty("helpContext", 820);
    StartUpDone = 0;
    m_floats.ActiveEditor = [this]() -> TEditPage* {
        TFormSourcePage* page = ActiveSourcePage();
        return page ? page->Editor() : nullptr;
    };
    m_floats.OnHolding = [this](bool holding) {
        if (holding)
            m_mouse.SetMouseMode(mmHolding);
        else
            m_mouse.ClearMouseMode(mmHolding);
    };
    qApp->installEventFilter(this);
    SetSourcePageDefaultsProvider([this] {
        TSourcePageDefaults d;
        d.ShowSeal = EditorPrefs().TitleBlockVisible != 0;
        d.ShowDots = EditorPrefs().GridVisible != 0;
        d.Zoom = EditorPrefs().Zoom;
        if (m_config) d.MacroPath = m_config->MacroPath;
        return d;
    });
    m_desktop = std::make_unique<MainDesktop>(*this);
    // New pages take their paper and author from the editor preferences.
    SetPageDefaultsProvider([] { return TZkPageDefaults{EditorPrefs().PageFormat, EditorPrefs().Author}; });
    CreateWidgets();

    m_preCompiler = std::make_unique<TPreCompiler>();
    // The busy window of pre-compile runs, shown when the preference asks for it.
    m_preCompiler->SetProgress(&m_compileInfoProgress);
    SetCompileInfoOwner(this);
    SetCompileInfoEnabled([this] { return m_config && m_config->Params.ShowPreCompileProgress != 0; });

    cboDevice->clear();
    cboDevice->addItem(ZkModelName(mdl200, true), int(mdl200));
    cboDevice->addItem(ZkModelName(mdl201, true), int(mdl201));

    m_menus->Create();
    UpdateActions();
}

void TFormMain::CreateWidgets() {
    mnQuorin = menuBar()->addMenu(QStringLiteral("Quorin"));
    mnQuorin->setObjectName(QStringLiteral("mnQuorin"));

    ctBarTop = new QWidget;
    ctBarTop->setObjectName(QStringLiteral("ctBarTop"));
    tbarDevice = new QToolBar(ctBarTop);
    tbarDevice->setObjectName(QStringLiteral("tbarDevice"));
    SetToolBarTag(tbarDevice, 256);
    tbarDevice->setMovable(false);
    auto* zlk = new QLabel(QStringLiteral(" Zlk "));
    tbarDevice->addWidget(zlk);
    cboDevice = new QComboBox;
    cboDevice->setObjectName(QStringLiteral("cboDevice"));
    tbarDevice->addWidget(cboDevice);

    mdiArea = new QMdiArea;
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The tool bar host sits above the dock areas; nothing docks into it.
    auto* hostBar = new QToolBar;
    hostBar->setObjectName(QStringLiteral("tbarHost"));
    hostBar->setMovable(false);
    hostBar->setFloatable(false);
    hostBar->toggleViewAction()->setVisible(false);
    hostBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The host lays its tool bars out itself (by their tags): it takes the whole width.
    ctBarTop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ctBarTop->setMinimumSize(tbarDevice->sizeHint());
    hostBar->addWidget(ctBarTop);
    addToolBar(Qt::TopToolBarArea, hostBar);
    setCentralWidget(mdiArea);

    for (int i = 0; i < 2; ++i) {
        StatBarPanels[i] = new QLabel;
        StatBarPanels[i]->setObjectName(QStringLiteral("StatBarPanel%1").arg(i));
        StatBarPanels[i]->setMinimumWidth(50);
    }
    statusBar()->setObjectName(QStringLiteral("StatBarMain"));
    statusBar()->addWidget(StatBarPanels[0]);
    statusBar()->addWidget(StatBarPanels[1], 1);

    setGeometry(250, 190, 941, 725);
}

// FormDestroy: the pre-compiler, the configuration and the library list, then what the window
// owns as the tool windows' and the link's owner.
TFormMain::~TFormMain() {
    qApp->removeEventFilter(this);
    // A float ends while its page still exists.
    m_floats.Release();
    m_mouse.ReleaseCursor();
    SetSourcePageDefaultsProvider(nullptr);
    if (m_config) m_config->DockHandler = nullptr;
    FreeCompileInfo();
    SetCompileInfoEnabled(nullptr);
    m_preCompiler.reset();
    m_clipboardPage.reset();
    m_config.reset();
    m_libraries.reset();
    m_onlineActions->DeleteServiceWindows();
    m_compileInterface.reset();
    m_compileMessages.reset();
    m_projectTree.reset();
    m_palette.reset();
    m_link.reset();
    SetAppExceptionHandler(nullptr);
}

bool TFormMain::StartUp() { return m_startUp->Run(); }

const QString& TFormMain::StartUpFailure() const { return m_startUp->Failure(); }

TFormSplash* TFormMain::Splash() const { return m_startUp->Splash(); }

// ---------------------------------------------------------------------------------------
// The target model, its libraries and the program's settings

bool TFormMain::SelectTargetDevice(TZkModel model, bool announce) {
    const int result = m_palette ? m_palette->loadModelLibraries(model) : 0;
    if (result == 1) {
        ShowError(
            QStringLiteral("Uma ou mais bibliotecas de componentes não foi encontrada.\r\n"
                           "Verifique as configurações e arquivos instalados."));
    } else if (result != 0) {
        ShowError(QStringLiteral("Erro ao carregar bibliotecas para o dispositivo.\r\n(") + ZkModelName(model, false) +
                  QStringLiteral(")") + QStringLiteral("\r\n") + QStringLiteral("O Vexa não poderá continuar dessa forma.") +
                  QStringLiteral("\r\n") + QStringLiteral("Verifique os arquivos de biblioteca instalados."));
        close();
        QCoreApplication::quit();
        return false;
    }
    RefreshMacroList(true);
    const bool changed = model != TargetModel;
    TargetModel = model;
    if (m_link) m_link->setModel(model);
    if (m_compileInterface) m_compileInterface->setModel(model);
    cboDevice->setCurrentIndex(cboDevice->findData(int(model)));
    if (changed && announce) ShowInfo(QStringLiteral("Device alvo definido para: ") + ZkModelName(model, false));
    return true;
}

void TFormMain::RefreshMacroList(bool reportError) {
    if (!m_palette || !m_config) return;
    if (!m_palette->refreshMacroList(m_config->MacroPath) && reportError)
        ShowError(QStringLiteral("Erro ao atualizar a lista de macros."));
}

void TFormMain::DeviceChosen(int index) {
    const TZkModel model = TZkModel(cboDevice->itemData(index).toInt());
    if (const TFormDockPrjSources* tree = ProjectTreeForm(); tree && tree->ProjectOpen()) {
        AskWarning(QStringLiteral("Dispositivo alvo não pode ser alterado enquanto houver projeto aberto.\r\n"
                                  "(O dispositivo está associado com o projeto)"),
                   0, true);
        cboDevice->setCurrentIndex(cboDevice->findData(int(TargetModel)));
        return;
    }
    SelectTargetDevice(model, false);
}

void TFormMain::EditLibraryList() {
    auto* list = dynamic_cast<PackageLibraryList*>(m_libraries.get());
    if (!list) return;
    TFormLibPackage dialog(list->package(), this);
    bool changed = false;
    dialog.Execute(changed);
    if (!changed || !m_palette) return;
    const TFormDockPrjSources* tree = ProjectTreeForm();
    const TZkModel model = tree && tree->ProjectOpen() ? TZkModel(tree->TargetModel()) : TZkModel(2);
    m_palette->loadModelLibraries(model);
    RefreshMacroList(false);
}

void TFormMain::EditPreferences() {
    if (!m_config) return;
    TFormConfigEditor dialog(*m_config, EditorPrefs(), {}, this);
    dialog.exec();
    m_onlineActions->ApplyOnlineOptions();
}

void TFormMain::HandleAppException(std::exception_ptr exception) {
    // A property frame's input check shows its control and its message.
    try {
        if (exception) std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        if (HandlePropertyCheck(e)) return;
    } catch (...) {
        // Not a property check: shown below like any other exception.
    }
    try {
        ShowStandardException(exception);
    } catch (...) {
        qCWarning(lcShell) << "The exception could not be shown:" << ExceptionText(std::current_exception());
    }
}

void TFormMain::AppHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    StatBarPanels[1]->setText(bar >= 0 ? hint.mid(bar + 1) : hint);
}

// ---------------------------------------------------------------------------------------
// The tool windows the window owns

ProjectTreeWindow* TFormMain::MakeProjectTree() {
    if (!m_projectTree) {
        m_projectTree = m_factory.createProjectTree(*this);
        ConnectProjectTree();
    }
    return m_projectTree.get();
}

PaletteWindow* TFormMain::MakePalette() {
    if (!m_palette) {
        m_palette = m_factory.createPalette(*this);
        ConnectPalette();
        if (m_palette) m_palette->loadModelLibraries(TargetModel);
        RefreshMacroList(false);
    }
    return m_palette.get();
}

void TFormMain::ConnectPalette() {
    if (!m_palette) return;
    m_palette->setInsertCallback([this](const QString& fileName) { m_pageActions->InsertPaletteComponent(fileName); });
    auto* own = dynamic_cast<TPaletteWindow*>(m_palette.get());
    TFormDockComps* form = own ? own->Form() : nullptr;
    if (!form) return;
    if (!m_paletteHost) m_paletteHost = std::make_unique<PaletteHost>(*this);
    form->SetHost(m_paletteHost.get());
    form->OnShowMemoWarning = [this](const QString& caption, const QString& label, const QString& text) {
        ShowMemoWarning(caption, label, text.split(u'\n'), this);
    };
}

void TFormMain::ConnectProjectTree() {
    auto* own = dynamic_cast<DockProjectTree*>(m_projectTree.get());
    TFormDockPrjSources* form = own ? own->Form() : nullptr;
    if (!form) return;
    if (Action("acNewPage"))
        form->SetPopupActions({Action("acNewPage"), Action("acPrjAddPage"), Action("acPrjRemovePage"),
                               Action("acPrjEditInfo"), Action("acProjSave"), Action("acProjClose")});
    // Loading a project brings the palette up with it.
    form->Project().OnLoading = [this] { m_desktop->ShowPalette(); };
    ActionStateChanged();
}

void TFormMain::SetCompileInterface(std::unique_ptr<CompileInterfaceWindow> window) {
    m_compileInterface = std::move(window);
}

TFormDockPrjSources* TFormMain::ProjectTreeForm() const {
    auto* own = dynamic_cast<DockProjectTree*>(m_projectTree.get());
    return own ? own->Form() : nullptr;
}

TFormDockCompileMsg* TFormMain::CompileMessagesForm() const {
    auto* own = dynamic_cast<DockCompileMessages*>(m_compileMessages.get());
    return own ? own->Form() : nullptr;
}

TFormCompileInterface* TFormMain::CompileForm() const {
    auto* adapter = dynamic_cast<CompileInterfaceAdapter*>(m_compileInterface.get());
    return adapter ? adapter->Form() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Page windows

QList<TFormSourcePage*> TFormMain::PageWindows() const {
    QList<TFormSourcePage*> pages;
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* page = qobject_cast<TFormSourcePage*>(sub)) pages << page;
    return pages;
}

TFormSourcePage* TFormMain::ActiveSourcePage() const {
    // The current window, which stays current while a floating tool window has the focus.
    return qobject_cast<TFormSourcePage*>(mdiArea->currentSubWindow());
}

TFormSourcePage* TFormMain::FindPageWindow(const QString& fileName) const {
    for (TFormSourcePage* page : PageWindows())
        if (page->FileName().compare(fileName, Qt::CaseInsensitive) == 0) return page;
    return nullptr;
}

TFormSourcePage* TFormMain::HeldPage() const {
    TEditPage* editor = m_floats.HeldPage();
    if (!editor) return nullptr;
    for (TFormSourcePage* page : PageWindows())
        if (page->Editor() == editor) return page;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Events

std::intptr_t TFormMain::SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return m_messages->SrcMessage(message, wParam, lParam);
}

bool TFormMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (event->type() == WinMessage::eventType()) {
        m_messages->Handle(*static_cast<WinMessage*>(event));
        return true;
    }
    return QMainWindow::event(event);
}

// Key preview: Escape anywhere in the main window lets go of a floating insertion. Keys and
// clicks may change what the actions' rules read: the actions are refreshed after them.
bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) ActionStateChanged();
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Seen once per widget the key travels through: a second release finds nothing held.
        if (widget && widget->window() == this) PostWinMessage(this, WM_SRC_RELEASE);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring from minimised shows the window again: the work below runs once.
    if (m_shown || event->spontaneous()) return;
    m_shown = true;
    FormShow();
}

void TFormMain::FormShow() {
    mnQuorin->menuAction()->setVisible(false);
    ArrangeToolBars(ctBarTop);
    int bottom = 0;
    for (QToolBar* bar : ctBarTop->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        bottom = std::max(bottom, bar->y() + bar->sizeHint().height());
    }
    ctBarTop->setFixedHeight(bottom);
    setCursor(Qt::ArrowCursor);
    if (m_config) {
        m_config->LoadDockLayout();
        if (m_config->Params.CheckNewVersion == 1) PostWinMessage(this, WM_MAIN_CHECKVERSION, 0);
    }
    qCDebug(lcShell) << "Main window shown";
}

bool TFormMain::CloseQuery() {
    // Page windows offer to save their changes; other windows that can refuse offer a
    // closeQuery() slot.
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
        if (auto* page = qobject_cast<TFormSourcePage*>(sub)) {
            if (!page->CloseQuery()) return false;
            continue;
        }
        QWidget* child = sub->widget();
        if (!child || child->metaObject()->indexOfMethod("closeQuery()") < 0) continue;
        bool mayClose = true;
        QMetaObject::invokeMethod(child, "closeQuery", Qt::DirectConnection, Q_RETURN_ARG(bool, mayClose));
        if (!mayClose) return false;
    }
    if (m_projectTree && !m_projectTree->closeProjectQuery()) return false;
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (m_closed) {
        event->accept();
        return;
    }
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFormMain::FormClose() {
    m_closed = true;
    if (StartUpDone == 1 && m_config) m_config->SaveToRegistry();
    if (m_projectTree) m_projectTree->closeWindow();
    if (m_palette) m_palette->closeWindow();
    if (m_compileMessages) m_compileMessages->closeWindow();
    if (m_compileInterface) m_compileInterface->closeWindow();
}

int TFormMain::boundsTop() const { return geometry().top(); }
int TFormMain::boundsLeft() const { return geometry().left(); }
int TFormMain::boundsWidth() const { return geometry().width(); }
int TFormMain::boundsHeight() const { return geometry().height(); }

void TFormMain::setBoundsTop(int value) {
    QRect g = geometry();
    g.moveTop(value);
    setGeometry(g);
}

void TFormMain::setBoundsLeft(int value) {
    QRect g = geometry();
    g.moveLeft(value);
    setGeometry(g);
}

void TFormMain::setBoundsWidth(int value) { resize(value, height()); }
void TFormMain::setBoundsHeight(int value) { resize(width(), value); }
