/*
 * Builds the compile window's rack: a sunken dark green frame holding an inner panel inset 23 px
 * left and right and 3 px top and bottom, and four scroll buttons in the side gutters. RebuildCpu
 * puts the CPU front at the margins, and AddModule appends module fronts after it. ArrangeModules
 * then moves every module by m_scrollOffset, hides those out of view, and enables each button only
 * when there is something to scroll to. Each front's OnElementAction goes to CpuAction or
 * ModuleAction, which turn double clicks into the rack's signals and context menus on I/O lamps
 * into the forcing popup. The rack deletes the fronts itself; m_modules holds raw pointers.
 */
#include "online/ui/rack_view.h"

#include <QIcon>
#include <QToolButton>

namespace {

const QColor kDarkGreen(0, 64, 0);

// Splits a glyph into its halves, normal on the left and disabled on the right; with an odd width,
// for example 37, w is 18 and column 36 is dropped.
QIcon TwoStateIcon(const char* name) {
    const QPixmap both = CplZlkFrontBitmap(QString::fromLatin1(name));
    const int w = both.width() / 2;
    QIcon icon;
    icon.addPixmap(both.copy(0, 0, w, both.height()), QIcon::Normal);
    icon.addPixmap(both.copy(w, 0, w, both.height()), QIcon::Disabled);
    return icon;
}

// The return after the switch is reached only for a value outside the four enumerators.
TCustomCplZlkFront* MakeFront(TCplFrontClass cls, int moduleNumber, QWidget* parent) {
    switch (cls) {
    case TCplFrontClass::Cpu200: return new TClpZlkFront200Cpu(parent);
    case TCplFrontClass::Cpu201: return new TClpZlkFront201Cpu(parent);
    case TCplFrontClass::Exp200: return new TClpZlkFront200Exp(moduleNumber, parent);
    case TCplFrontClass::ExpIHM: return new TClpZlkFront201ExpIHM(moduleNumber, parent);
    }
    return nullptr;
}

} // namespace

// Place is called directly, so the inner panel and the buttons have their geometry before
// RebuildCpu, whose ArrangeModules reads the inner panel's width.
TCplZlkRack::TCplZlkRack(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("CplZlkRack"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDarkGreen);
    setPalette(pal);
    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("CplZlkRackInner"));
    m_inner->setAutoFillBackground(true);
    m_inner->setPalette(pal);
    // The order fixes the indices 0..3 that Place, ArrangeModules, the connects and the button
    // accessors rely on.
    const char* glyphs[4] = {"CPLZLKRACK_SCRBTNLEFT", "CPLZLKRACK_SCRBTNRIGHT", "CPLZLKRACK_SCRPGBTNLEFT",
                             "CPLZLKRACK_SCRPGBTNRIGHT"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setIcon(TwoStateIcon(glyphs[i]));
        b->setObjectName(QString::fromLatin1(glyphs[i]));
        // Buttons start disabled; only ArrangeModules enables them.
        b->setEnabled(false);
        m_buttons[i] = b;
    }
    connect(m_buttons[0], &QToolButton::clicked, this, &TCplZlkRack::ScrollModuleLeft);
    connect(m_buttons[1], &QToolButton::clicked, this, &TCplZlkRack::ScrollModuleRight);
    connect(m_buttons[2], &QToolButton::clicked, this, &TCplZlkRack::ScrollPageLeft);
    connect(m_buttons[3], &QToolButton::clicked, this, &TCplZlkRack::ScrollPageRight);
    resize(557, 336);
    Place();
    RebuildCpu();
}

TCplZlkRack::~TCplZlkRack() = default;

void TCplZlkRack::Place() {
    const int w = width(), h = height();
    // With the default 557 x 336 size the inner panel is 511 x 330, as tall as a front. The module
    // buttons are 18 x 296 at x 2 and 537, and the page buttons are 18 x 32 below them at y 301.
    m_inner->setGeometry(23, 3, std::max(0, w - 46), std::max(0, h - 6));
    const int tall = std::max(0, h - 40);
    m_buttons[0]->setGeometry(2, 3, 18, tall);
    m_buttons[1]->setGeometry(w - 20, 3, 18, tall);
    m_buttons[2]->setGeometry(2, 3 + tall + 2, 18, 32);
    m_buttons[3]->setGeometry(w - 20, 3 + tall + 2, 18, 32);
    // Icons take the full button size, so the glyphs stretch with the rack's height.
    for (QToolButton* b : m_buttons) b->setIconSize(b->size());
}

void TCplZlkRack::resizeEvent(QResizeEvent* event) {
    // Place runs before ArrangeModules because ArrangeModules uses the inner panel's new width.
    QFrame::resizeEvent(event);
    Place();
    ArrangeModules();
}

void TCplZlkRack::SetCpuClass(TCplFrontClass cls) {
    // Rebuilds also when no CPU front exists yet, even for the same class.
    if (cls == m_cpuClass && m_cpu) return;
    m_cpuClass = cls;
    RebuildCpu();
}

void TCplZlkRack::RebuildCpu() {
    // ClearModules also resets the scroll offset. With no modules left, ArrangeModules disables
    // all four buttons.
    ClearModules();
    delete m_cpu;
    m_cpu = MakeFront(m_cpuClass, 0, m_inner);
    m_cpu->move(m_leftMargin, m_topMargin);
    connect(m_cpu, &TCustomCplZlkFront::OnElementAction, this, &TCplZlkRack::CpuAction);
    m_cpu->show();
    ArrangeModules();
}

TCustomCplZlkFront* TCplZlkRack::AddModule(int moduleNumber, TCplFrontClass cls) {
    TCustomCplZlkFront* front = MakeFront(cls, moduleNumber, m_inner);
    // Only plain expansion fronts get the "Módulo n" caption.
    if (cls == TCplFrontClass::Exp200) front->SetCaption(QStringLiteral("Módulo ") + QString::number(moduleNumber));
    // This first position ignores the scroll offset; ArrangeModules below moves the front to its
    // scrolled place.
    int x = m_leftMargin + (m_cpu ? m_cpu->width() : kStep);
    for (const TCustomCplZlkFront* m : m_modules) x += m->width();
    front->move(x, m_topMargin);
    connect(front, &TCustomCplZlkFront::OnElementAction, this, &TCplZlkRack::ModuleAction);
    m_modules.push_back(front);
    front->show();
    // Lowered below the CPU front, so modules scrolled left slide under the CPU strip instead of
    // over it.
    front->lower();
    ArrangeModules();
    return front;
}

void TCplZlkRack::ClearModules() {
    // Does not rearrange or update the buttons; callers such as RebuildCpu call ArrangeModules
    // afterwards.
    for (TCustomCplZlkFront* m : m_modules) delete m;
    m_modules.clear();
    m_scrollOffset = 0;
}

// TClpZlkFront201Cpu derives from the model 1 class, so it passes the cast too; nullptr when there
// is no CPU front.
TClpZlkFront200Cpu* TCplZlkRack::Cpu() const { return qobject_cast<TClpZlkFront200Cpu*>(m_cpu); }

TCustomCplZlkFront* TCplZlkRack::Module(int index) const {
    return index >= 0 && index < ModuleCount() ? m_modules[std::size_t(index)] : nullptr;
}

TClpZlkFront201ExpIHM* TCplZlkRack::IHMFront() const {
    // Only the first module is checked, so an HMI front placed later is not found.
    return m_modules.empty() ? nullptr : qobject_cast<TClpZlkFront201ExpIHM*>(m_modules.front());
}

template <class F>
void TCplZlkRack::ForExpansions(std::span<const std::uint8_t> bytes, F apply) {
    // Only expansion fronts consume bytes; other fronts are skipped. Modules [HMI, Exp, Exp] with
    // one byte give it to the first Exp, and the second keeps its state.
    std::size_t n = 0;
    for (TCustomCplZlkFront* m : m_modules) {
        if (n >= bytes.size()) return;
        if (auto* e = qobject_cast<TClpZlkFront200Exp*>(m)) apply(e, bytes[n++]);
    }
}

void TCplZlkRack::SetModuleInputs(std::span<const std::uint8_t> b) {
    ForExpansions(b, [](TClpZlkFront200Exp* e, std::uint8_t v) { e->SetInputs(v); });
}
void TCplZlkRack::SetModuleOutputs(std::span<const std::uint8_t> b) {
    ForExpansions(b, [](TClpZlkFront200Exp* e, std::uint8_t v) { e->SetOutputs(v); });
}
void TCplZlkRack::SetModuleInputsForced(std::span<const std::uint8_t> b) {
    ForExpansions(b, [](TClpZlkFront200Exp* e, std::uint8_t v) { e->SetInputsForced(v); });
}
void TCplZlkRack::SetModuleOutputsForced(std::span<const std::uint8_t> b) {
    ForExpansions(b, [](TClpZlkFront200Exp* e, std::uint8_t v) { e->SetOutputsForced(v); });
}

void TCplZlkRack::SetModulesActive(bool on) {
    for (TCustomCplZlkFront* m : m_modules)
        if (auto* e = qobject_cast<TClpZlkFront200Exp*>(m); e && e->SetActive(on)) e->UpdateElement(*e->Led(0));
}

void TCplZlkRack::SetNetAddress(std::uint16_t address) {
    // No effect unless the CPU front is a model 1 or 2 CPU.
    if (TClpZlkFront200Cpu* cpu = Cpu()) cpu->SetNetAddress(address);
}

// ---- arranging and scrolling ----

void TCplZlkRack::ArrangeModules() {
    // w is where the first module starts when unscrolled. With a 73-px CPU, no margin and a 511-px
    // panel, modules at offset 0 sit at 73, 146 … 438. The one at 511 is past 511 − 73, so it is
    // hidden and sets moreRight. At offset −73 the first module sits at 0, still shown (0 + 73 ≥
    // 73) under the CPU, and moreLeft is set.
    const int w = (m_cpu ? m_cpu->width() : kStep) + m_leftMargin;
    const int client = m_inner->width();
    int x = m_scrollOffset + w;
    bool moreRight = false, moreLeft = false;
    for (TCustomCplZlkFront* m : m_modules) {
        m->move(x, m_topMargin);
        if (x > client - w) {
            m->hide();
            moreRight = true;
        } else {
            m->setVisible(x + m->width() >= w);
            if (x + m->width() < w || m_scrollOffset < 0) moreLeft = true;
        }
        x += m->width();
    }
    m_buttons[1]->setEnabled(moreRight);
    m_buttons[3]->setEnabled(moreRight);
    m_buttons[0]->setEnabled(moreLeft);
    m_buttons[2]->setEnabled(moreLeft);
}

void TCplZlkRack::ScrollModuleLeft() {
    // A positive step moves the modules right, bringing back those hidden under the CPU front.
    m_scrollOffset += kStep;
    ArrangeModules();
}

void TCplZlkRack::ScrollModuleRight() {
    m_scrollOffset -= kStep;
    ArrangeModules();
}

void TCplZlkRack::ScrollPageLeft() {
    // Moves by a whole page less one step (438 for a 511-px panel) and is clamped at 0. For
    // example −730 becomes −292, and −146 becomes 0.
    m_scrollOffset = (m_inner->width() / kStep) * kStep + m_scrollOffset - kStep;
    if (m_scrollOffset > 0) m_scrollOffset = 0;
    ArrangeModules();
}

void TCplZlkRack::ScrollPageRight() {
    const int client = m_inner->width();
    // Same page size the other way: 0 becomes −438.
    m_scrollOffset = m_scrollOffset - (client / kStep) * kStep + kStep;
    // Modules that now end left of the right edge: come back by whole steps of the free space.
    int end = m_scrollOffset + (m_cpu ? m_cpu->width() : kStep) + m_leftMargin;
    for (const TCustomCplZlkFront* m : m_modules) end += m->width();
    // With 8 modules after a 73-px CPU, end is −438 + 73 + 584 = 219. That adds (292 / 73) × 73 =
    // 292, giving −146, which leaves the last module ending exactly at 511.
    if (end < client) m_scrollOffset += ((client - end) / kStep) * kStep;
    ArrangeModules();
}

// ---- clicks ----

void TCplZlkRack::CpuAction(TCustomCplZlkFront*, int, int kind, int, int action, int, int) {
    // Only double clicks on the card or the caption matter; the module number, index and
    // coordinates are dropped.
    if (action != faDblClick) return;
    if (kind == fkCard) emit OnCardDblClick(this);
    if (kind == fkCaption) emit OnCaptionDblClick(this);
}

void TCplZlkRack::ModuleAction(TCustomCplZlkFront* sender, int moduleNumber, int kind, int index, int action, int x, int y) {
    if (kind == fkDisplay && action == faDblClick) {
        // x and y are passed on unchanged as the signal's column and row.
        emit OnIHMDisplayDblClick(this, x, y);
    } else if (kind == fkIHMLed && action == faDblClick) {
        emit OnIHMLedDblClick(this, index);
    } else if (kind == fkVariable && action == faDblClick && qobject_cast<TClpZlkFront201ExpIHM*>(sender)) {
        emit OnIHMVarDblClick(this);
    } else if ((kind == fkInput || kind == fkOutput) && moduleNumber >= 1 && moduleNumber <= ModuleCount()) {
        if (action == faContextMenu && PopupMenu) {
            // Tag is set to 0 first, so if the lamp rectangle is not found the menu is left marked
            // as not popped for a lamp. It is set to 1, with PopupTarget stored, only just before
            // popping up at the lamp's centre.
            PopupMenu->setProperty("Tag", 0);
            QRect r;
            if (!sender->GetIORect(kind, index, r)) return;
            PopupMenu->setProperty("Tag", 1);
            PopupTarget = {kind, moduleNumber, index, action};
            PopupMenu->popup(sender->mapToGlobal(r.center()));
        } else if (action == faDblClick) {
            emit OnModuleLedDblClick(this, moduleNumber, kind, index, action);
        }
    }
}
