/*
 * The compile window: a general-condition strip of lamps, a rack drawing with the monitored
 * variable and node lists beside it, and tabbed pages for status, CPU, program, hardware
 * configuration and compiler messages. A TCplProgramSession holds the program and link work; the
 * constructor hands it callbacks, and hooks on the link's controller-info and link-state events,
 * that both lead into the Refresh* methods. Those methods only copy texts, colours and positions
 * from structs the session builds into the widgets. When the page area has room, the CPU, Program
 * and Hardware pages move into the scrolling Status page and their tabs hide, and they go back
 * when room runs out. One window at a time is tracked in g_window, which ShowCompileInterface
 * reuses.
 */
#include "online/ui/compile_window.h"

#include "compiler/ui/compiler_log_window.h"
#include "compiler/ui/form_cpl_info.h"
#include "compiler/ui/form_dock_compile_msg.h"
#include "controls/ui/needle_gauge.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "online/logging.h"
#include "online/ui/hardware_config_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A QPointer, so it reads null once the window (deleted on close) is gone; ShowCompileInterface
// and CompileInterface both rely on that.
QPointer<TFormCompileInterface> g_window;

// A 14×14 boxed lamp; autoFillBackground is what lets the Window colour set by Paint fill it.
QFrame* Lamp(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFixedSize(14, 14);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    return f;
}

// A Windows colour value (blue in the high byte).
QColor BgrColor(std::uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// Sets only the Window role, so the colour shows only on widgets that fill their background (the
// lamps and pnProgCRCRemoto).
void Paint(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
}

// A panel with a mark lamp at its right, hidden until a mismatch shows it.
QWidget* MarkedRow(QWidget* parent, QLabel* panel, QFrame*& mark) {
    // The panel takes stretch 1 so the lamp keeps its fixed size at the right edge; the lamp goes
    // back through `mark` for RefreshCrcMarks to show and paint.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(panel, 1);
    mark = Lamp(row);
    mark->hide();
    h->addWidget(mark);
    return row;
}

// A page whose fields sit on one content widget (the Status page can take it in).
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption, QFormLayout*& form) {
    // The content widget is named name + "Content" so BuildUi can find it with findChild; the
    // page's layout is content then a stretch, which is why ArrangeStatus can put the content back
    // at index 0.
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    auto* v = new QVBoxLayout(page);
    auto* content = new QWidget(page);
    content->setObjectName(QString::fromLatin1(name) + QStringLiteral("Content"));
    form = new QFormLayout(content);
    v->addWidget(content);
    v->addStretch(1);
    tabs->addTab(page, caption);
    return page;
}

} // namespace

TFormCompileInterface::TFormCompileInterface(TZkNetCommVexa* link, QWidget* parent)
    : QWidget(parent), m_link(link), m_session(std::make_unique<TCplProgramSession>(link)) {
    setObjectName(QStringLiteral("FormCompileInterface"));
    setMinimumSize(300, 250);
    resize(795, 567);
    // BuildUi must run first: the list panels below go into m_listSplit, and m_online needs the
    // lists and the Rack it creates.
    BuildUi();
    // The element lists side by side beside the rack, both in sight: variables, then nodes.
    const auto listPanel = [this](const char* name, const QString& caption) {
        auto* panel = new QWidget(m_listSplit);
        panel->setObjectName(QString::fromLatin1(name));
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(1);
        auto* title = new QLabel(caption, panel);
        title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Caption"));
        v->addWidget(title);
        auto* list = new TCplZlkElementList(panel);
        list->setMinimumWidth(40);
        v->addWidget(list, 1);
        m_listSplit->addWidget(panel);
        return list;
    };
    // Added first, so the variables sit left of the nodes; LayoutPanels gives the second panel,
    // nodes, 35 % of the lists' width.
    lbVars = listPanel("pnRackVars", QStringLiteral("Variáveis"));
    lbVars->setObjectName(QStringLiteral("lbVars"));
    lbNodes = listPanel("pnRackNodos", QStringLiteral("Nodos"));
    lbNodes->setObjectName(QStringLiteral("lbNodes"));
    // Built only after both lists and the rack exist; m_layouts below and the session callbacks
    // that call m_online need it in place.
    m_online = std::make_unique<TCplOnline>(m_session.get(), link, lbNodes, lbVars);
    m_online->SetRack(Rack);
    m_layouts = std::make_unique<TCplLayoutActions>(*m_session, m_online.get());
    connect(m_layouts.get(), &TCplLayoutActions::LayoutChanged, this, [this] {
        // The layout indicator is visible only while HasLayout holds.
        pnLayout->setVisible(m_layouts->HasLayout());
        lbLayOutName->setText(m_layouts->IndicatorText());
        emit CompilerStateChanged();
    });

    TCplProgramSession& s = *m_session;
    // From here on the session reports through these callbacks and never touches the widgets
    // itself.
    s.OnStopMonitoring = [this] { m_online->StopMonitoring(); };
    s.OnBusyShow = [](const QString& text) { ShowCompileInfo(text); };
    s.OnBusyClose = [] { FreeCompileInfo(); };
    s.OnClearMessages = [this] { MessageGrid->Clear(); };
    s.OnCompilerMessage = [this](const QString& text, const TCplMessageRef& ref, int kind) {
        // A message with a set reference carries its page and block ids as a two-element list;
        // others get an invalid QVariant, which the double-click handler skips.
        AddMessage(text, kind, ref.IsSet() ? QVariant(QVariantList{ref.PageId, ref.BlockId}) : QVariant());
    };
    // Success shows the Status tab; failure the last tab, which is Mensagens since
    // BuildMessagesPage adds it last.
    s.OnCompiled = [this](bool ok) { PgCtrlCplElements->setCurrentIndex(ok ? 0 : PgCtrlCplElements->count() - 1); };
    s.OnProgramChanged = [this] {
        RefreshProgramState();
        RefreshProgramPage();
        RefreshHardwarePage();
        RefreshCrcMarks();
        emit CompilerStateChanged();
    };
    s.OnFileChanged = [this] { RefreshCaption(); };
    // A negative maximum is taken as 0 and the position capped at it: maximum −5 with position 3
    // gives a 0..0 range at value 0.
    s.OnGauge = [this](bool visible, int maximum, int position) {
        GaugeCommLongRun->setVisible(visible);
        GaugeCommLongRun->setMaximum(std::max(0, maximum));
        GaugeCommLongRun->setValue(std::min(position, std::max(0, maximum)));
    };
    connect(MessageGrid, &TSpecialGrid::DblClick, this, [this] {
        TSpGridItem* item = MessageGrid->Selected();
        // Only items with a valid reference, and only while OnMessageClick is set, are passed on.
        if (!item || !OnMessageClick || !item->Data.isValid()) return;
        OnMessageClick(item->Text(), item->Data);
    });
    // Each tick swaps the lamp between two colours; RefreshLinkState starts the timer while
    // connecting, busy or in a long operation and stops it otherwise.
    m_blinkTimer = std::make_unique<ClockTimer>(this, [this] {
        m_blinkOn = !m_blinkOn;
        Paint(CommLamp, BgrColor(m_blinkOn ? 0x0080FF : 0x10FFFF));
    });
    m_blinkTimer->setInterval(500);
    // Records whether the link is open now, so the first state change can tell an open-to-closed
    // change.
    HookCommEvents();
    // Hidden until a long operation or the session's OnGauge shows it.
    GaugeCommLongRun->hide();
    RefreshAll();
}

// closeEvent already unhooks; a second call resets empty pointers and does nothing.
TFormCompileInterface::~TFormCompileInterface() { UnhookCommEvents(); }

// Each panel is stored in m_panels under its object name; RefreshStatus and RefreshHardwarePage
// look them up by the same literals, so a renamed panel must be renamed there too.
QLabel* TFormCompileInterface::Panel(const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(90);
    m_panels[QString::fromLatin1(name)] = l;
    return l;
}

// Tab order follows the calls: Status (0), CPU, Programa, Config. Hardware, Mensagens (last).
void TFormCompileInterface::BuildUi() {
    auto* root = new QVBoxLayout(this);
    root->addWidget(BuildGeneralBox());
    BuildRackArea();
    root->addWidget(m_backSplit, 1);
    BuildStatusPage();
    BuildCpuPage();
    BuildProgramPage();
    BuildHardwarePage();
    BuildMessagesPage();
    // Indexed as m_merge: 0 CPU, 1 Program, 2 Hardware; the suffixes are appended to the Status
    // tab's text while that page is merged.
    const QString captions[3] = {QStringLiteral("CPU"), QStringLiteral("Programa"), QStringLiteral("Config. Hardware")};
    const QString suffixes[3] = {QStringLiteral(" + CPU"), QStringLiteral(" + Programa"),
                                 QStringLiteral(" + Cfg. Hardware")};
    for (int i = 0; i < 3; ++i) {
        // m_merge[i].page was set by the Build*Page calls above, so this loop must come after
        // them.
        m_merge[i].content = m_merge[i].page->findChild<QWidget*>(m_merge[i].page->objectName() + QStringLiteral("Content"));
        m_merge[i].caption = captions[i];
        m_merge[i].suffix = suffixes[i];
    }
    // Resizes of the tab widget reach eventFilter, which schedules ArrangeStatus.
    PgCtrlCplElements->installEventFilter(this);
}

// "Condição Geral": the lamps and texts of program, controller and link.
QGroupBox* TFormCompileInterface::BuildGeneralBox() {
    // The three lamps get their colours from RefreshProgramState and RefreshLinkState.
    auto* general = new QGroupBox(QStringLiteral("Condição Geral"), this);
    auto* g = new QHBoxLayout(general);
    m_programLamp = Lamp(general);
    lbGeralProg = new QLabel(general);
    lbGeralProg->setObjectName(QStringLiteral("lbGeralProg"));
    m_zlkLamp = Lamp(general);
    lbGeralZlk = new QLabel(general);
    lbGeralZlk->setObjectName(QStringLiteral("lbGeralZlk"));
    g->addWidget(new QLabel(QStringLiteral("Programa"), general));
    g->addWidget(m_programLamp);
    g->addWidget(lbGeralProg, 2);
    g->addWidget(new QLabel(QStringLiteral("Zlk"), general));
    g->addWidget(m_zlkLamp);
    g->addWidget(lbGeralZlk, 2);
    g->addWidget(new QLabel(QStringLiteral("Comunic."), general));
    CommLamp = Lamp(general);
    CommLamp->setObjectName(QStringLiteral("CommLamp"));
    g->addWidget(CommLamp);
    // The transfer gauge lies exactly over the link-state label.
    auto* comm = new QWidget(general);
    auto* stack = new QStackedLayout(comm);
    // StackAll keeps every widget visible and raises only the current one, the gauge added first;
    // so the label shows through whenever the gauge is hidden.
    stack->setStackingMode(QStackedLayout::StackAll);
    lbGeralComm = new QLabel(comm);
    lbGeralComm->setObjectName(QStringLiteral("lbGeralComm"));
    GaugeCommLongRun = new QProgressBar(comm);
    GaugeCommLongRun->setObjectName(QStringLiteral("GaugeCommLongRun"));
    stack->addWidget(GaugeCommLongRun);
    stack->addWidget(lbGeralComm);
    g->addWidget(comm, 3);
    return general;
}

void TFormCompileInterface::BuildRackArea() {
    // pnBack: the rack with the monitored lists beside it (pnBackRight: variables, then nodes),
    // over the pages of status, program, hardware and messages.
    m_backSplit = new QSplitter(Qt::Vertical, this);
    m_backSplit->setObjectName(QStringLiteral("pnBack"));
    m_topSplit = new QSplitter(Qt::Horizontal, m_backSplit);
    // Passed to m_online, which drives the rack's monitored state; RefreshRack rebuilds its
    // modules.
    Rack = new TCplZlkRack(m_topSplit);
    Rack->setObjectName(QStringLiteral("pnZlkRack"));
    Rack->setMinimumWidth(160);
    m_topSplit->addWidget(Rack);

    // Right side: the applied layout's indicator (shown only with a layout) over the lists.
    auto* right = new QWidget(m_topSplit);
    right->setObjectName(QStringLiteral("pnBackRight"));
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(2);
    pnLayout = new QFrame(right);
    pnLayout->setObjectName(QStringLiteral("pnLayout"));
    pnLayout->setFrameShape(QFrame::StyledPanel);
    auto* lv = new QHBoxLayout(pnLayout);
    lv->setContentsMargins(4, 2, 4, 2);
    lv->addWidget(new QLabel(QStringLiteral("Layout:"), pnLayout));
    lbLayOutName = new QLabel(pnLayout);
    lbLayOutName->setObjectName(QStringLiteral("lbLayOutName"));
    lv->addWidget(lbLayOutName, 1);
    // Hidden until LayoutChanged reports a layout.
    pnLayout->hide();
    rv->addWidget(pnLayout);
    m_listSplit = new QSplitter(Qt::Horizontal, right);
    m_listSplit->setObjectName(QStringLiteral("pnRackLists"));
    rv->addWidget(m_listSplit, 1);
    m_topSplit->addWidget(right);
    // Equal stretch: on resize both sides grow alike until LayoutPanels sets the 60/40 split.
    m_topSplit->setStretchFactor(0, 1);
    m_topSplit->setStretchFactor(1, 1);

    PgCtrlCplElements = new QTabWidget(m_backSplit);
    PgCtrlCplElements->setObjectName(QStringLiteral("PgCtrlCplElements"));
    PgCtrlCplElements->setMinimumHeight(60);
    // These addWidget calls fix the order, top first, whatever order the children were created in.
    m_backSplit->addWidget(m_topSplit);
    m_backSplit->addWidget(PgCtrlCplElements);
    // Only the pages stretch, so spare height goes below the rack until LayoutPanels runs.
    m_backSplit->setStretchFactor(1, 1);
}

void TFormCompileInterface::BuildStatusPage() {
    // The Status page scrolls: pages merged into it (ArrangeStatus) go below its own fields.
    auto* statusPage = new QWidget(PgCtrlCplElements);
    statusPage->setObjectName(QStringLiteral("tabStatus"));
    auto* sv = new QVBoxLayout(statusPage);
    sv->setContentsMargins(0, 0, 0, 0);
    m_statusScroll = new QScrollArea(statusPage);
    m_statusScroll->setObjectName(QStringLiteral("StatusBox"));
    m_statusScroll->setWidgetResizable(true);
    m_statusScroll->setFrameShape(QFrame::NoFrame);
    auto* statusBox = new QWidget(m_statusScroll);
    m_statusBox = new QVBoxLayout(statusBox);
    auto* statusContent = new QWidget(statusBox);
    auto* f = new QFormLayout(statusContent);
    m_statusBox->addWidget(statusContent);
    m_statusBox->addStretch(1);
    m_statusScroll->setWidget(statusBox);
    sv->addWidget(m_statusScroll);
    PgCtrlCplElements->addTab(statusPage, QStringLiteral("Status"));
    f->addRow(QStringLiteral("Endereço ZKNET"), MarkedRow(this, Panel("pnStatZKNET"), m_netMarkStatus));
    f->addRow(QStringLiteral("Rede"), Panel("pnStatRede"));
    f->addRow(QStringLiteral("Modo"), Panel("pnStatModo"));
    f->addRow(QStringLiteral("Data"), Panel("pnStatData"));
    f->addRow(QStringLiteral("Hora"), Panel("pnStatHora"));
    f->addRow(QStringLiteral("Tempo de ciclo"), Panel("pnStatTCiclo"));
    f->addRow(QStringLiteral("Atualização"), Panel("pnStatRefresInterval"));
    f->addRow(QStringLiteral("Programa"), Panel("pnProgNome"));
    f->addRow(QStringLiteral("Autor"), Panel("pnProgAutor"));
    pnProgCRCRemoto = Panel("pnProgCRCRemoto");
    pnProgCRCLocal = Panel("pnProgCRCLocal");
    // Needed for RefreshStatus to colour this panel's background by the remote CRC state.
    pnProgCRCRemoto->setAutoFillBackground(true);
    // The two CRC rows and the two net-address rows each carry a lamp; RefreshCrcMarks paints both
    // of a pair alike.
    f->addRow(QStringLiteral("CRC no Zlk"), MarkedRow(this, pnProgCRCRemoto, m_crcMarkA));
    f->addRow(QStringLiteral("CRC local"), MarkedRow(this, pnProgCRCLocal, m_crcMarkB));
}

void TFormCompileInterface::BuildCpuPage() {
    QFormLayout* f = nullptr;
    // Page hands back its form through `f`; this page is m_merge[0].
    m_merge[0].page = Page(PgCtrlCplElements, "tabCPU", QStringLiteral("CPU"), f);
    f->addRow(QStringLiteral("Tipo"), Panel("pnCPUTipo"));
    f->addRow(QStringLiteral("Firmware"), Panel("pnCPUFirmware"));
    const QString captions[3] = {QStringLiteral("Bateria"), QStringLiteral("Alimentação"), QStringLiteral("Temperatura")};
    // Full-scale positions of the three needles, in the same order as the needles filled in
    // RefreshStatus.
    const int maxima[3] = {50, 300, 1000};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QWidget(this);
        auto* v = new QHBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        m_needles[i] = new TUlvoNeedle(box);
        m_needles[i]->setFixedSize(90, 60);
        m_needles[i]->SetMaxPosition(maxima[i]);
        m_needleTexts[i] = new QLabel(box);
        // Object names by index: 0 battery, 1 supply, 2 temperature.
        m_needleTexts[i]->setObjectName(i == 0 ? "lbCPUVBat" : i == 1 ? "lbCPUVIn" : "lbCPUTemp");
        v->addWidget(m_needles[i]);
        v->addWidget(m_needleTexts[i], 1);
        f->addRow(captions[i], box);
    }
}

void TFormCompileInterface::BuildProgramPage() {
    QFormLayout* f = nullptr;
    m_merge[1].page = Page(PgCtrlCplElements, "tabPrograma", QStringLiteral("Programa"), f);
    // The order must match the gauge array in RefreshProgramPage: flash, RAM, blocks, nodes,
    // variables.
    const char* gaugeNames[5] = {"ggProgOcFlash", "ggProgOcRam", "ggProgBlocos", "ggProgNodos", "ggProgVars"};
    const QString gaugeCaptions[5] = {QStringLiteral("Ocupação FLASH"), QStringLiteral("Ocupação RAM"),
                                      QStringLiteral("Blocos"), QStringLiteral("Nodos"), QStringLiteral("Variáveis")};
    for (int i = 0; i < 5; ++i) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        m_gauges[i] = new QProgressBar(row);
        m_gauges[i]->setObjectName(QString::fromLatin1(gaugeNames[i]));
        m_gauges[i]->setTextVisible(false);
        // Only the two occupation gauges, FLASH and RAM, get the cyan bar.
        if (i < 2) {
            QPalette p = m_gauges[i]->palette();
            p.setColor(QPalette::Highlight, QColor(0x00, 0xBD, 0xBD)); // Windows 0xBDBD00
            m_gauges[i]->setPalette(p);
        }
        m_gaugeTexts[i] = new QLabel(row);
        m_gaugeTexts[i]->setMinimumWidth(60);
        h->addWidget(m_gauges[i], 1);
        h->addWidget(m_gaugeTexts[i]);
        f->addRow(gaugeCaptions[i], row);
    }
}

void TFormCompileInterface::BuildHardwarePage() {
    QFormLayout* f = nullptr;
    // The page itself parents the channel lists so they can be added to the form below its rows.
    QWidget* hwPage = Page(PgCtrlCplElements, "tabHardware", QStringLiteral("Config. Hardware"), f);
    m_merge[2].page = hwPage;
    f->addRow(QStringLiteral("Endereço de rede"), MarkedRow(this, Panel("pnHrCfgNetAddress"), m_netMarkHardware));
    f->addRow(QStringLiteral("Entrada E9"), Panel("pnHrCfgE9Borda"));
    f->addRow(QStringLiteral("Entrada E10"), Panel("pnHrCfgE10Borda"));
    f->addRow(QStringLiteral("Dimmer"), Panel("pnHrDimmerAtivo"));
    f->addRow(QStringLiteral("Dimmer limpa"), Panel("pnHrDimmerE9E10"));
    f->addRow(QStringLiteral("Resolução D/A"), Panel("pnHrCfgResDA"));
    f->addRow(QStringLiteral("RS232"), Panel("pnHrCfgSerSpeed"));
    f->addRow(QStringLiteral("Formato"), Panel("pnHrCfgSerModo"));
    auto* lists = new QWidget(hwPage);
    auto* lh = new QHBoxLayout(lists);
    lh->setContentsMargins(0, 0, 0, 0);
    auto list = [&](const char* name) {
        auto* l = new QListWidget(lists);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumHeight(120);
        lh->addWidget(l);
        return l;
    };
    // RefreshHardwarePage refills it with numbered lines on each program change.
    m_scanList = list("lstHrCfgScan");
    m_scanList->setStyleSheet(QStringLiteral("QListWidget { background: #004000; color: white; font-weight: bold; }"));
    m_daList = list("lstHrCfgCanaisDA");
    m_adList = list("lstHrCfgCanaisAD");
    m_serOptions = list("lstHrCfgSerOpt");
    // A row with one widget spans both form columns.
    f->addRow(lists);
}

void TFormCompileInterface::BuildMessagesPage() {
    auto* messages = new QWidget(PgCtrlCplElements);
    messages->setObjectName(QStringLiteral("tabMessages"));
    auto* mv = new QVBoxLayout(messages);
    MessageGrid = new TSpecialGrid(messages);
    MessageGrid->setObjectName(QStringLiteral("MessageGrid"));
    // The image list is indexed by message kind, which AddMessage sets as the item's image index.
    MessageGrid->SetCellHeight(18);
    MessageGrid->SetWordWrap(true);
    MessageGrid->SetIconAlign(iconTop);
    MessageGrid->SetSelColorBack(QColor(0x40, 0x80, 0x40));
    MessageGrid->SetSelColorFont(Qt::white);
    MessageGrid->SetImages(&ImgLstMsgIcons());
    mv->addWidget(MessageGrid);
    PgCtrlCplElements->addTab(messages, QStringLiteral("Mensagens"));
}

// ArrangeStatus is queued, not called here, so it runs after the resize has laid out the scroll
// viewport; the QPointer drops the call if the window is gone by then. The event itself always
// goes on to the base filter.
bool TFormCompileInterface::eventFilter(QObject* watched, QEvent* event) {
    // WM_CPL_ARRANGESTATUS: the element pages were resized.
    if (watched == PgCtrlCplElements && event->type() == QEvent::Resize) {
        QPointer<TFormCompileInterface> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) self->ArrangeStatus();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Returns at once if a call is already in progress while widgets are moved.
void TFormCompileInterface::ArrangeStatus() {
    if (m_arranging) return;
    m_arranging = true;
    QWidget* box = m_statusScroll->widget();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The height the Status box's fields take (the stretch at the end takes nothing).
    auto used = [&] {
        int h = 0;
        for (int i = 0; i < m_statusBox->count(); ++i)
            if (QWidget* w = m_statusBox->itemAt(i)->widget()) h += w->sizeHint().height() + m_statusBox->spacing();
        return h + m_statusBox->contentsMargins().top() + m_statusBox->contentsMargins().bottom();
    };
    // Merges in order CPU, Program, Hardware. Example: viewport 400 high, 250 used, CPU needing
    // 120: 150 is at least 136, so CPU merges; if Program then needs 100 with, say, 60 left, it
    // stays a tab. Each page is tested on its own, so a later smaller page can merge after a
    // larger one is skipped.
    for (int i = 0; i < 3; ++i) {
        TMergedPage& m = m_merge[i];
        if (m.divider || !m.content) continue;
        const QSize need = m.content->sizeHint();
        const QSize view = m_statusScroll->viewport()->size();
        // A page also stays a tab when the viewport is not wider than its content plus a scroll
        // bar.
        if (view.height() - used() < need.height() + 16 || view.width() <= need.width() + scrollBar) continue;
        m.divider = new QLabel(m.caption, box);
        m.divider->setObjectName(QStringLiteral("StatusDivider%1").arg(i + 1));
        m.divider->setProperty("Tag", i + 1);
        m.divider->setFrameShape(QFrame::HLine);
        m.divider->setStyleSheet(QStringLiteral("font-weight: bold;"));
        // Inserting at count − 1 keeps the stretch last: divider first, then the page's content
        // under it.
        m_statusBox->insertWidget(m_statusBox->count() - 1, m.divider);
        m_statusBox->insertWidget(m_statusBox->count() - 1, m.content);
        m.content->setProperty("Tag", i + 1);
        // The tab hides while its content lives on the Status page; the page itself is kept to
        // take the content back.
        PgCtrlCplElements->setTabVisible(PgCtrlCplElements->indexOf(m.page), false);
    }
    // Gives pages back from the last one, one by one, until the box fits the viewport again.
    for (int i = 2; i >= 0; --i) {
        TMergedPage& m = m_merge[i];
        if (!m.divider) continue;
        if (used() <= m_statusScroll->viewport()->height()) continue;
        delete m.divider;
        m.divider = nullptr;
        // Index 0 puts the content before the stretch Page left, as it was built; the layout
        // reparents it to the page.
        static_cast<QVBoxLayout*>(m.page->layout())->insertWidget(0, m.content);
        PgCtrlCplElements->setTabVisible(PgCtrlCplElements->indexOf(m.page), true);
    }
    // Example: CPU and Hardware merged give "Status + CPU + Cfg. Hardware".
    QString caption = QStringLiteral("Status");
    for (const TMergedPage& m : m_merge)
        if (m.divider) caption += m.suffix;
    PgCtrlCplElements->setTabText(0, caption);
    m_arranging = false;
}

// The hooks last as long as these members; UnhookCommEvents ends them. Without a link there are
// none.
void TFormCompileInterface::HookCommEvents() {
    TZkNetCommVexa* comm = m_link;
    if (!comm) return;
    m_linkWasOpen = comm->IsOpen();
    m_infoHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(comm->OnControllerInfo, [this](TZkNetComm*) {
        // The model is checked first so a changed model reaches the rack before the status panels
        // refresh.
        CheckControllerModel();
        RefreshStatus();
        RefreshLinkState();
        emit CompilerStateChanged();
    });
    m_stateHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(comm->OnLinkStateChange, [this](TZkNetComm* sender) {
        // Runs before RefreshLinkState so m_linkLost is already set when the link text is chosen.
        LinkStateChanged();
        RefreshLinkState();
        // Long operations show the gauge at 0 until they report progress; a transfer of the
        // session keeps the gauge it shows.
        if (sender->LinkState() == lsLongOperation) {
            // Only a hidden gauge is reset, so a gauge the session already drives keeps its range
            // and value.
            if (GaugeCommLongRun->isHidden()) {
                GaugeCommLongRun->setRange(0, 100);
                GaugeCommLongRun->setValue(0);
                GaugeCommLongRun->show();
            }
        } else if (!m_session->Busy()) {
            GaugeCommLongRun->hide();
        }
        // On a closed link the model check runs only while the session still has a status.
        if (!sender->IsOpen()) CheckControllerModel();
        RefreshStatus();
        emit CompilerStateChanged();
    });
}

// Detects open-to-closed by comparing with m_linkWasOpen, which it then updates; the lost flag
// clears once the link is open or connecting again.
void TFormCompileInterface::LinkStateChanged() {
    const TZkNetCommVexa* comm = m_link;
    if (!comm) return;
    const bool open = comm->IsOpen();
    if (open || comm->LinkState() == lsConnecting) m_linkLost = false;
    if (m_linkWasOpen && !open) {
        // Closing on purpose stops the cycle first: a cycle still set means the link was lost.
        const bool lost = comm->Monitoring();
        m_online->ClearLiveState();
        if (lost) {
            m_linkLost = true;
            qCWarning(lcOnline) << "link lost while monitoring";
            // Told after the link's event has run its course, not from inside it.
            QPointer<TFormCompileInterface> self(this);
            // The flag is checked again when the call runs, so a reconnect in between keeps the
            // error from showing.
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (const TFormCompileInterface* window = self; window && window->m_linkLost)
                        ShowError(kLinkLostMessage);
                },
                Qt::QueuedConnection);
        }
    }
    m_linkWasOpen = open;
}

// m_link reads null once the link is destroyed; release then lets go of the hooks without running
// their destructors against it.
void TFormCompileInterface::UnhookCommEvents() {
    if (m_link) {
        m_stateHook.reset();
        m_infoHook.reset();
    } else {
        // The link went first: its slots are gone, so there is nothing to restore.
        (void)m_stateHook.release();
        (void)m_infoHook.release();
    }
}

// Caption and link state first, then the status (which also rebuilds the rack), program lamp,
// pages and marks.
void TFormCompileInterface::RefreshAll() {
    RefreshCaption();
    RefreshLinkState();
    RefreshStatus();
    RefreshProgramState();
    RefreshProgramPage();
    RefreshHardwarePage();
    RefreshCrcMarks();
}

void TFormCompileInterface::RefreshCaption() {
    // The title depends on whether the window or its MDI frame is maximised, so state changes and
    // resizes call this again.
    setWindowTitle(
        CplCaption(m_session->ProgramFileName(), isMaximized() || (parentWidget() && parentWidget()->isMaximized())));
}

void TFormCompileInterface::RefreshProgramState() {
    // The lamp's text and colour come from the program state and whether the session has a
    // compiler.
    const TCplLamp lamp = CplProgramStateLamp(m_session->ProgramState(), m_session->Compiler() != nullptr);
    lbGeralProg->setText(lamp.text);
    Paint(m_programLamp, lamp.color);
}

// Without a link both labels are emptied and the lamps keep their colours.
void TFormCompileInterface::RefreshLinkState() {
    const TZkNetCommVexa* comm = m_link;
    if (!comm) {
        lbGeralComm->clear();
        lbGeralZlk->clear();
        return;
    }
    TZkStateText link = comm->GetLinkStateText();
    const TZkLinkState state = comm->LinkState();
    // A closed link after a loss shows the lost text in red instead of the link's own text.
    if (m_linkLost && state == lsClosed) link = {kLinkLostState, QColor(255, 0, 0)};
    lbGeralComm->setText(link.text);
    if (state == lsConnecting || state == lsBusy || state == lsLongOperation) {
        if (!m_blinkTimer->isActive()) m_blinkTimer->start();
    } else {
        m_blinkTimer->stop();
        // A link state without a colour shows grey.
        Paint(CommLamp, link.color.isValid() ? link.color : QColor(128, 128, 128));
    }
    const TZkStateText zlk = comm->GetControllerStateText();
    lbGeralZlk->setText(zlk.text);
    Paint(m_zlkLamp, zlk.color.isValid() ? zlk.color : QColor(128, 128, 128));
}

void TFormCompileInterface::RefreshStatus() {
    // The cycle interval comes from the monitor; before m_online exists it is 0.
    const TCplStatusTexts t = m_session->StatusTexts(m_online ? m_online->Monitor().CycleInterval() : 0);
    m_panels["pnStatZKNET"]->setText(t.netAddress);
    m_panels["pnStatRede"]->setText(t.network);
    m_panels["pnStatModo"]->setText(t.mode);
    m_panels["pnStatData"]->setText(t.date);
    m_panels["pnStatHora"]->setText(t.time);
    m_panels["pnStatTCiclo"]->setText(t.cycleTime);
    m_panels["pnStatRefresInterval"]->setText(t.refreshInterval);
    m_panels["pnCPUTipo"]->setText(t.cpuType);
    m_panels["pnCPUFirmware"]->setText(t.firmware);
    m_panels["pnProgNome"]->setText(t.programName);
    m_panels["pnProgAutor"]->setText(t.author);
    pnProgCRCRemoto->setText(t.remoteCrc);
    // Every status reply comes here: a style sheet set again would polish the panel anew.
    const QString style = t.remoteCrcBack.isValid() ? QStringLiteral("color: white;") : QString();
    if (t.remoteCrcBack.isValid())
        Paint(pnProgCRCRemoto, t.remoteCrcBack);
    else
        pnProgCRCRemoto->setPalette(QPalette());
    if (pnProgCRCRemoto->styleSheet() != style) pnProgCRCRemoto->setStyleSheet(style);
    // Same order as m_needles: battery, supply, temperature.
    const TCplNeedle needles[3] = {t.battery, t.supply, t.temperature};
    for (int i = 0; i < 3; ++i) {
        m_needles[i]->SetPosition(needles[i].position);
        m_needles[i]->SetNeedleColor(needles[i].color);
        m_needleTexts[i]->setText(needles[i].text);
    }
    RefreshRack(t);
    RefreshCrcMarks();
}

// Without an open link and a status, every LED and the card size read off, and the modules are
// shown inactive.
void TFormCompileInterface::RefreshRack(const TCplStatusTexts& t) {
    const bool have = m_link && m_link->IsOpen() && m_session->HaveStatus();
    // Without a status the rack shows two expansion modules.
    const int count = have ? t.expansionCount : 2;
    const bool hmi = have && t.hmi;
    // Counts modules other than the HMI one. Example: no status gives count 2 without HMI; a rack
    // of three modules with HMI has expansions 2 but an HMI mismatch, so it is rebuilt.
    const int expansions = Rack->ModuleCount() - (Rack->HasIHMModule() ? 1 : 0);
    if (count != expansions || hmi != Rack->HasIHMModule()) {
        Rack->ClearModules();
        // The HMI module takes slot 0; expansions fill slots 1..count.
        if (hmi) Rack->AddModule(0, TCplFrontClass::ExpIHM);
        for (int n = 1; n <= count; ++n) Rack->AddModule(n, TCplFrontClass::Exp200);
        if (const TZkNetCommVexa* comm = m_link) Rack->SetNetAddress(comm->NetAddress());
        if (TClpZlkFront201ExpIHM* ihm = Rack->IHMFront()) ihm->SetUpdateLed(m_online->DisplayRead());
    }
    if (TClpZlkFront200Cpu* cpu = Rack->Cpu()) {
        cpu->SetPowerLed(have && t.power);
        cpu->SetErrorLed(have && t.error);
        cpu->SetExecLed(have && t.running);
        cpu->SetCardSize(have ? std::uint8_t(t.cardKind) : 0);
        cpu->SetCardPresent(have && t.cardPresent);
    }
    Rack->SetModulesActive(have);
}

// Runs only with a link and a session status; a different model goes to SetDeviceModel.
void TFormCompileInterface::CheckControllerModel() {
    const TZkNetCommVexa* comm = m_link;
    if (!comm || !m_session->HaveStatus()) return;
    const TZkModel connected = ZkModelFromId(comm->ControllerStatus()[csHardwareCode]);
    // 0xFFFF is the value that triggers the unrecognised-model message below.
    if (connected == 0xFFFF) {
        ShowError(QStringLiteral("Zlk informa código de modelo não reconhecido por essa versão do Vexa."));
        QPointer<TFormCompileInterface> self(this);
        // The close is queued so it happens after the link's event finishes; inside an MDI area
        // the sub-window is closed so its frame goes too.
        QMetaObject::invokeMethod(
            this,
            [self] {
                TFormCompileInterface* window = self;
                if (!window) return;
                auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
                if (sub)
                    sub->close();
                else
                    window->close();
            },
            Qt::QueuedConnection);
        return;
    }
    if (connected != m_session->DeviceModel()) SetDeviceModel(connected);
}

// Each gauge's maximum is at least 1 and its value clamped to 0..maximum: maximum 0 with position
// 5 shows 1 of 1.
void TFormCompileInterface::RefreshProgramPage() {
    const TCplProgramTexts t = m_session->ProgramTexts();
    pnProgCRCLocal->setText(t.localCrc);
    const TCplGauge gauges[5] = {t.flash, t.ram, t.blocks, t.nodes, t.variables};
    for (int i = 0; i < 5; ++i) {
        m_gauges[i]->setMaximum(std::max(1, gauges[i].maximum));
        m_gauges[i]->setValue(std::clamp(gauges[i].position, 0, std::max(1, gauges[i].maximum)));
        m_gaugeTexts[i]->setText(gauges[i].text);
    }
}

void TFormCompileInterface::RefreshHardwarePage() {
    const TCplHardwareTexts t = m_session->HardwareTexts();
    m_panels["pnHrCfgNetAddress"]->setText(t.netAddress);
    m_panels["pnHrCfgE9Borda"]->setText(t.e9Edge);
    m_panels["pnHrCfgE10Borda"]->setText(t.e10Edge);
    m_panels["pnHrDimmerAtivo"]->setText(t.dimmerActive);
    m_panels["pnHrDimmerE9E10"]->setText(t.dimmerInput);
    m_panels["pnHrCfgResDA"]->setText(t.daResolution);
    m_panels["pnHrCfgSerSpeed"]->setText(t.serialSpeed);
    m_panels["pnHrCfgSerModo"]->setText(t.serialMode);
    m_scanList->clear();
    // Lines are numbered from 1 and right-aligned in three places, as "  1  " followed by the
    // entry.
    for (int i = 0; i < t.scan.size(); ++i) m_scanList->addItem(QStringLiteral("%1  %2").arg(i + 1, 3).arg(t.scan[i]));
    m_daList->clear();
    for (const TCplListLine& l : t.daChannels) m_daList->addItem(l.left + QStringLiteral("  ") + l.right);
    m_adList->clear();
    for (const TCplListLine& l : t.adChannels) m_adList->addItem(l.left + QStringLiteral("  ") + l.right);
    m_serOptions->clear();
    m_serOptions->addItems(t.serialOptions);
}

// The session's CRC state is brought up to date first; an invalid mark colour hides both CRC
// lamps.
void TFormCompileInterface::RefreshCrcMarks() {
    m_session->RefreshCrcState();
    const QColor color = CplCrcMarkColor(m_session->CrcState());
    for (QFrame* mark : {m_crcMarkA, m_crcMarkB}) {
        mark->setVisible(color.isValid());
        if (color.isValid()) Paint(mark, color);
    }
    const bool mismatch = m_session->NetAddressMismatch();
    // The net-address lamps are always red and are only shown on a mismatch.
    for (QFrame* mark : {m_netMarkStatus, m_netMarkHardware}) {
        mark->setVisible(mismatch);
        Paint(mark, QColor(255, 0, 0));
    }
}

// The reference is stored on the grid item for the double-click handler. With a log window set,
// the text also goes there, prefixed by kind 1..4; other kinds get no prefix.
void TFormCompileInterface::AddMessage(const QString& text, int kind, const QVariant& reference) {
    TSpGridItem* item = MessageGrid->AddItem(text, false);
    item->SetImageIndex(kind);
    item->Data = reference;
    if (!m_logWindow) return;
    static const char* const prefixes[] = {"", "(INFO)  ", "(AVISO) ", "(ERRO)  ", "(AJUDA) "};
    const char* prefix = kind >= 1 && kind <= 4 ? prefixes[kind] : "";
    AddAeeCplMessage(*m_logWindow, QString::fromLatin1(prefix) + text, false);
}

// Copies each item's text, kind and reference through AddMessage, so they also reach the log
// window.
void TFormCompileInterface::AddPreCompileMessages(const TSpecialGrid& grid) {
    for (int i = 0; i < grid.Count(); ++i) {
        const TSpGridItem* item = grid.Items(i);
        AddMessage(item->Text(), item->ImageIndex(), item->Data);
    }
}

void TFormCompileInterface::OpenProgram(const QString& fileName) {
    // A layout belongs to the program it was made for: a program opened anew shows none.
    m_layouts->LayoutEmpty();
    m_session->OpenProgram(fileName);
}
bool TFormCompileInterface::Compile() { return m_session->Compile(); }
void TFormCompileInterface::CloseProgram() { m_session->CloseProgram(); }
void TFormCompileInterface::CancelSend() { m_session->CancelSend(); }

// Refreshes everything afterwards, whatever the result, since a send changes both program and
// controller state.
bool TFormCompileInterface::SendProgram() {
    const bool ok = m_session->SendProgram();
    RefreshAll();
    return ok;
}

bool TFormCompileInterface::SendFirmware() {
    const bool ok = m_session->SendFirmware();
    RefreshAll();
    return ok;
}

// The session decides whether to edit; the callback edits `hw` in a modal dialog and returns false
// when it is not accepted, leaving `hw` as it was.
bool TFormCompileInterface::ConfigHardware(bool showMessage) {
    return m_session->ConfigHardware(showMessage, [this](TZkHardwareConfig& hw) {
        TFormCplEditConfHardw dialog(this);
        dialog.SetRecord(hw);
        if (dialog.exec() != QDialog::Accepted) return false;
        hw = dialog.Record();
        return true;
    });
}

// The session takes the model first; the rack's CPU front follows, and the net address and status
// refresh even when that fails.
void TFormCompileInterface::SetDeviceModel(TZkModel model) {
    m_session->SetDeviceModel(model);
    try {
        Rack->SetCpuClass(CpuFrontClass(model));
    } catch (const EZkError& e) {
        // No drawn CPU for this model: the rack keeps the front it has.
        qCWarning(lcOnline) << "rack:" << e.message();
        ShowError(e.message());
    }
    if (const TZkNetCommVexa* comm = m_link) Rack->SetNetAddress(comm->NetAddress());
    RefreshStatus();
}

// While the session is busy the close is refused. Otherwise the link is stopped and deactivated,
// monitoring ends and the hooks are dropped before Closed is emitted; WA_DeleteOnClose then
// deletes the window.
void TFormCompileInterface::closeEvent(QCloseEvent* event) {
    if (m_session->Busy()) {
        // A transfer runs in a wait inside this window: closing now would pull it from under it.
        event->ignore();
        return;
    }
    if (m_link) {
        m_link->Stop();
        m_link->SetActive(false);
    }
    m_online->StopMonitoring();
    UnhookCommEvents();
    emit Closed();
    QWidget::closeEvent(event);
}

// Maximising or restoring changes the caption; activation changes are reported too.
void TFormCompileInterface::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) RefreshCaption();
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange) emit CompilerStateChanged();
    QWidget::changeEvent(event);
}

// Only the first show refreshes everything and rebuilds the element lists.
void TFormCompileInterface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    PgCtrlCplElements->setCurrentIndex(0);
    RefreshAll();
    m_online->RebuildElementLists();
    GaugeCommLongRun->hide();
    // WM_CPL_OPENLINK: opens an RS-232 link when the option asks for it.
    if (const TZkNetCommVexa* comm = m_link; comm && m_online->Options.AutoOpenRs232 && comm->DriveKind() == dkRS232) {
        QPointer<TFormCompileInterface> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                TFormCompileInterface* window = self;
                const TZkNetCommVexa* link = window ? window->m_link.data() : nullptr;
                if (link && !link->IsOpen()) window->m_online->CommOpen();
            },
            Qt::QueuedConnection);
    }
}

// The caption is refreshed on every resize; m_layoutPosted lets only one LayoutPanels call wait at
// a time however many resizes arrive.
void TFormCompileInterface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RefreshCaption();
    // WM_CPL_LAYOUTPANELS, posted: the splitters have their new sizes when it runs.
    if (m_layoutPosted) return;
    m_layoutPosted = true;
    QPointer<TFormCompileInterface> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            TFormCompileInterface* window = self;
            if (!window) return;
            window->m_layoutPosted = false;
            window->LayoutPanels();
        },
        Qt::QueuedConnection);
}

// Example: width 795 gives 318 to the lists and 477 to the rack; the nodes get round(111.3) = 111
// and the variables 207. The top part gets kRackHeight unless that leaves the pages less than
// kPagesMinHeight, but never less than half the height.
void TFormCompileInterface::LayoutPanels() {
    // WM_CPL_LAYOUTPANELS: the lists take 40 % of the width, the node list 35 % of that; the
    // rack keeps its height while the pages below it have 122 pixels.
    const int width = m_topSplit->width() > 0 ? m_topSplit->width() : this->width();
    const int right = int(std::nearbyint(width * 0.4));
    m_topSplit->setSizes({width - right, right});
    const int nodes = int(std::nearbyint(right * 0.35));
    m_listSplit->setSizes({right - nodes, nodes});
    const int height = m_backSplit->height();
    const int top = std::max(std::min(kRackHeight, height - kPagesMinHeight), height / 2);
    m_backSplit->setSizes({top, height - top});
}

// An existing window is restored if minimised, made active, maximised when the active window was,
// and raised; no new window is made and `link` and `model` are not applied to it.
TFormCompileInterface* ShowCompileInterface(QMdiArea* area, TZkNetCommVexa* link, TZkModel model) {
    // Over a maximised window of the work area the compile window comes up maximised too, as
    // every window activated there does.
    QMdiSubWindow* active = area ? area->activeSubWindow() : nullptr;
    const bool maximized = active && active->isMaximized();
    if (TFormCompileInterface* window = g_window) {
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QWidget* frame = sub ? static_cast<QWidget*>(sub) : window;
        if (frame->isMinimized()) frame->showNormal();
        if (sub && area) {
            area->setActiveSubWindow(sub);
            if (maximized && !sub->isMaximized()) sub->showMaximized();
        } else {
            frame->show();
        }
        frame->raise();
        frame->activateWindow();
        return g_window;
    }
    auto* window = new TFormCompileInterface(link);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Set before SetDeviceModel and showing; the window has no parent until addSubWindow wraps it.
    g_window = window;
    window->SetDeviceModel(model);
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        if (maximized)
            sub->showMaximized();
        else
            sub->show();
    } else {
        window->show();
    }
    qCDebug(lcOnline) << "compile window opened";
    return window;
}

// Null when no compile window is open.
TFormCompileInterface* CompileInterface() { return g_window; }
