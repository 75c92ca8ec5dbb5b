/*
 * Keeps a model of the main window's docking and makes QMainWindow's dock widgets match it. The
 * model has panels on the window's edges, tabbed hosts of tool windows, and remembered floating
 * rectangles. TDockHandler holds the lists of forms, hosts and panels; these register themselves
 * on construction, unregister through their m_handler back-pointer on destruction, and the handler
 * nulls those pointers if it goes first. DockForm, DockAsTab, FloatForm and ParkForm edit the
 * model, Detach tidies what a form leaves behind, and Apply then lays out the real dock widgets
 * while m_applying keeps the signals that this raises from being taken as user moves. SaveLayout
 * and LoadLayout turn the model into layout text and back, and loading holds UpdateLayout off
 * until Apply has run once at the end.
 */
#include "controls/ui/dock_framework.h"

#include "controls/comma_text.h"
#include "controls/logging.h"
#include "model/ui/window_utils.h"
#include "platform/settings_store.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QMainWindow>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace {

// The handler is held in a function-local static QPointer, so it is created on first use and reads
// as null once that handler object is destroyed.
QPointer<TDockHandler>& CurrentHandler() {
    static QPointer<TDockHandler> handler;
    return handler;
}

// Turns the saved tab position code into Qt's value; any code other than 1, 2 or 3 gives North.
QTabWidget::TabPosition QtTabPosition(int tabPos) {
    switch (tabPos) {
    case 1: return QTabWidget::South;
    case 2: return QTabWidget::West;
    case 3: return QTabWidget::East;
    default: return QTabWidget::North;
    }
}

// These are the values of LastSiteClass for a form sitting directly in a panel and for a tab in a
// host; it is cleared when a form floats or belongs to neither.
const QString kSitePanel = QStringLiteral("TDockPanel");
const QString kSiteHost = QStringLiteral("TPageControlHost");

} // namespace

// ---------------------------------------------------------------------------------------------
// TDockableForm

TDockableForm::TDockableForm(QWidget* parent) : QDockWidget(parent) {
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // A form joins whichever handler is current when it is built; a form built while no handler
    // exists is not managed.
    if (TDockHandler* handler = TDockHandler::Current()) handler->AddDockableForm(this);
}

TDockableForm::~TDockableForm() {
    // The handler nulls m_handler in its own destructor, so a form that outlives its handler skips
    // this call.
    if (TDockHandler* handler = m_handler) handler->RemoveDockableForm(this);
}

void TDockableForm::ShowDockable(bool visible) {
    if (!visible) {
        hide();
        return;
    }
    // Showing a tabbed form first marks its host visible and makes the form the active tab. Only a
    // floating window is given keyboard activation.
    if (TDockHandler* handler = m_handler) {
        if (TPageControlHost* host = handler->HostOf(this)) {
            host->Visible = true;
            host->SetActiveForm(this);
        }
    }
    show();
    raise();
    if (isFloating()) activateWindow();
}

void TDockableForm::SetCaptionStripVisible(bool visible) {
    m_captionStrip = visible;
    if (visible) {
        // Passing nullptr brings back the native title bar. The empty strip is then deleted, and a
        // later call with false builds a new one.
        setTitleBarWidget(nullptr);
        delete m_emptyTitle;
        m_emptyTitle = nullptr;
    } else if (!m_emptyTitle) {
        // An empty strip of no height in place of the caption.
        m_emptyTitle = new QWidget(this);
        auto* layout = new QHBoxLayout(m_emptyTitle);
        layout->setContentsMargins(0, 0, 0, 0);
        setTitleBarWidget(m_emptyTitle);
    }
}

void TDockableForm::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window. Only
    // shows and hides made by the program reach the model.
    if (TDockHandler* handler = m_handler; handler && !event->spontaneous()) handler->FormShown(this);
}

void TDockableForm::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    if (TDockHandler* handler = m_handler; handler && !event->spontaneous()) handler->FormHidden(this);
}

TVexaDockableForm::TVexaDockableForm(QWidget* parent) : TDockableForm(parent) { setAllowedAreas(Qt::AllDockWidgetAreas); }

// ---------------------------------------------------------------------------------------------
// TDockPanel

TDockPanel::TDockPanel(TDockHandler& handler, const QString& name, Qt::DockWidgetArea area)
    : QObject(&handler), m_area(area) {
    // objectName is what FindPanel and the layout text match panels on.
    setObjectName(name);
    handler.AddDockPanel(this);
}

TDockPanel::~TDockPanel() {
    // The handler is the panel's QObject parent, and its destructor nulls m_handler before the
    // children are deleted, so this call is skipped in that case.
    if (TDockHandler* handler = m_handler) handler->RemoveDockPanel(this);
}

void TDockPanel::SetAxisSize(int size) {
    // A vertical panel keeps its size across the panel's axis in Width, any other panel in Height;
    // the other field is left alone.
    if (Vertical())
        Width = size;
    else
        Height = size;
}

// A panel counts as open while any client shows, meaning a form that is not hidden or a host with
// at least one shown tab. A panel with no handler counts as empty.
bool TDockPanel::HasVisibleClients() const {
    const TDockHandler* handler = m_handler;
    if (!handler) return false;
    for (QObject* client : m_clients)
        if (client && handler->ClientVisible(client)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// TPageControlHost

TPageControlHost::TPageControlHost(TDockHandler& handler, const QString& name) : QObject(&handler) {
    setObjectName(name);
    // Dissolving is deferred by a 1 ms single-shot timer. Several detaches in one pass therefore
    // start it once, and Dissolve sees the settled state.
    m_dissolveTimer = new QTimer(this);
    m_dissolveTimer->setSingleShot(true);
    m_dissolveTimer->setInterval(1);
    connect(m_dissolveTimer, &QTimer::timeout, this, [this] {
        if (TDockHandler* owner = m_handler) owner->Dissolve(this);
    });
    handler.AddHost(this);
}

TPageControlHost::~TPageControlHost() {
    if (TDockHandler* handler = m_handler) handler->RemoveHost(this);
}

// Falls back to the first non-null form when m_active is out of range or its entry is null. It
// returns null only when the host has no non-null form.
TDockableForm* TPageControlHost::ActiveForm() const {
    if (m_active >= 0 && m_active < m_forms.size())
        if (TDockableForm* form = m_forms[m_active]) return form;
    for (TDockableForm* form : m_forms)
        if (form) return form;
    return nullptr;
}

// An unknown form leaves m_active unchanged. The raise is skipped while Apply runs, because Apply
// raises the active tabs itself at its end.
void TPageControlHost::SetActiveForm(TDockableForm* form) {
    const qsizetype index = m_forms.indexOf(form);
    if (index >= 0) m_active = int(index);
    const TDockHandler* handler = m_handler;
    if (form && !form->isHidden() && handler && !handler->m_applying) form->raise();
}

QString TPageControlHost::Caption() const {
    TDockableForm* active = ActiveForm();
    return active ? active->windowTitle() : QString();
}

// Counts the tabs that are not hidden. Detach, Dissolve and FormHidden use this count to decide
// whether the host still shows or should dissolve.
int TPageControlHost::VisibleClientCount() const {
    int count = 0;
    for (TDockableForm* form : m_forms)
        if (form && !form->isHidden()) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// TDockHandler

TDockHandler::TDockHandler(QMainWindow& owner) : QObject(&owner), m_owner(owner) {
    // Handlers stack. The new handler becomes current for forms built after it and remembers the
    // previous one, which its destructor restores if this one is still current.
    m_previous = CurrentHandler();
    CurrentHandler() = this;
    // The tabbed and nested options are needed by the tabifyDockWidget and splitDockWidget calls
    // that Apply uses to build hosts and panels.
    m_owner.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
}

TDockHandler::~TDockHandler() {
    if (CurrentHandler() == this) CurrentHandler() = m_previous;
    // Back-pointers are cleared so that later destructors of forms, hosts and panels do not call
    // into a destroyed handler.
    for (TDockableForm* form : m_forms)
        if (form) form->m_handler = nullptr;
    for (TPageControlHost* host : m_hosts)
        if (host) host->m_handler = nullptr;
    for (TDockPanel* panel : m_panels)
        if (panel) panel->m_handler = nullptr;
}

TDockHandler* TDockHandler::Current() { return CurrentHandler(); }

void TDockHandler::SetOption(int option) { m_option = std::clamp(option, 0, 2); }

void TDockHandler::AddDockPanel(TDockPanel* panel) {
    panel->m_handler = this;
    if (!m_panels.contains(panel)) m_panels.append(panel);
}

void TDockHandler::RemoveDockPanel(TDockPanel* panel) {
    // Null entries are swept out as well; the loops elsewhere skip them.
    m_panels.removeAll(panel);
    m_panels.removeAll(nullptr);
}

void TDockHandler::AddHost(TPageControlHost* host) {
    host->m_handler = this;
    if (!m_hosts.contains(host)) m_hosts.append(host);
}

void TDockHandler::RemoveHost(TPageControlHost* host) {
    m_hosts.removeAll(host);
    m_hosts.removeAll(nullptr);
    // A removed host is also taken out of every panel's client list; its forms are not touched.
    for (TDockPanel* panel : m_panels)
        if (panel) panel->m_clients.removeAll(host);
}

void TDockHandler::AddDockableForm(TDockableForm* form) {
    // A form that is already registered is ignored.
    if (m_forms.contains(form)) return;
    form->m_handler = this;
    // The owner takes the form; it starts out of sight until it is placed.
    form->setParent(&m_owner);
    m_forms.append(form);
    // Every new form is first added to the left area and hidden, so that Qt manages it; Apply or
    // the user places it later.
    m_owner.addDockWidget(Qt::LeftDockWidgetArea, form);
    form->hide();
    // Apply and loading also move windows and raise these signals. The flags keep those moves from
    // being taken as user drags.
    connect(form, &QDockWidget::topLevelChanged, this, [this, form] {
        if (!m_applying && !m_loading) FormMovedByUser(form);
    });
    connect(form, &QDockWidget::dockLocationChanged, this, [this, form] {
        if (!m_applying && !m_loading) FormMovedByUser(form);
    });
}

void TDockHandler::RemoveDockableForm(TDockableForm* form) {
    // What the window leaves behind is tidied as when it undocks: a host down to one window
    // dissolves, an emptied panel collapses.
    if (!m_loading && (HostOf(form) || PanelOfClient(form))) Detach(form);
    for (TDockPanel* panel : m_panels)
        if (panel) panel->m_clients.removeAll(form);
    for (TPageControlHost* host : m_hosts)
        if (host) host->m_forms.removeAll(form);
    m_forms.removeAll(form);
    m_forms.removeAll(nullptr);
    m_floatRects.remove(form);
}

void TDockHandler::EndUpdate() {
    // Extra calls never drive the count below zero. When it reaches zero, the deferred
    // UpdateLayout runs, even after an unmatched call.
    if (m_updateCount > 0) --m_updateCount;
    if (m_updateCount == 0) UpdateLayout();
}

TDockPanel* TDockHandler::FindPanel(const QString& name) const {
    // This is a linear search by objectName, and the first match wins if names repeat; FindHost
    // and FindForm work the same way.
    for (TDockPanel* panel : m_panels)
        if (panel && panel->objectName() == name) return panel;
    return nullptr;
}

TPageControlHost* TDockHandler::FindHost(const QString& name) const {
    for (TPageControlHost* host : m_hosts)
        if (host && host->objectName() == name) return host;
    return nullptr;
}

TDockableForm* TDockHandler::FindForm(const QString& name) const {
    for (TDockableForm* form : m_forms)
        if (form && form->objectName() == name) return form;
    return nullptr;
}

TPageControlHost* TDockHandler::HostOf(const TDockableForm* form) const {
    for (TPageControlHost* host : m_hosts)
        if (host && host->m_forms.contains(form)) return host;
    return nullptr;
}

TDockPanel* TDockHandler::PanelOfClient(const QObject* client) const {
    for (TDockPanel* panel : m_panels)
        if (panel && panel->m_clients.contains(client)) return panel;
    return nullptr;
}

TDockPanel* TDockHandler::PanelOf(const TDockableForm* form) const {
    // A tabbed form belongs to a panel only through its host.
    if (TPageControlHost* host = HostOf(form)) return PanelOfClient(host);
    return PanelOfClient(form);
}

// Returns the widget Qt places for a client: the form itself, or a host's first non-null form,
// whether that form is shown or not.
TDockableForm* TDockHandler::LeadForm(QObject* client) const {
    if (auto* form = qobject_cast<TDockableForm*>(client)) return form;
    if (auto* host = qobject_cast<TPageControlHost*>(client)) {
        for (TDockableForm* form : host->m_forms)
            if (form) return form;
    }
    return nullptr;
}

// Like LeadForm, but returns only a shown form. A host prefers its active tab and then any shown
// tab.
TDockableForm* TDockHandler::VisibleForm(QObject* client) const {
    if (auto* form = qobject_cast<TDockableForm*>(client)) return form->isHidden() ? nullptr : form;
    if (auto* host = qobject_cast<TPageControlHost*>(client)) {
        TDockableForm* active = host->ActiveForm();
        if (active && !active->isHidden()) return active;
        for (TDockableForm* form : host->m_forms)
            if (form && !form->isHidden()) return form;
    }
    return nullptr;
}

bool TDockHandler::ClientVisible(const QObject* client) const {
    if (auto* form = qobject_cast<const TDockableForm*>(client)) return !form->isHidden();
    if (auto* host = qobject_cast<const TPageControlHost*>(client)) return host->VisibleClientCount() > 0;
    return false;
}

QRect TDockHandler::ScreenRect(const QWidget* widget) const {
    // A floating form's geometry is already in screen coordinates, while a docked one is relative
    // to its parent and is mapped to global coordinates.
    if (widget->isWindow()) return widget->geometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QString TDockHandler::NewHostName() const {
    // Returns the lowest free number. With PageControlHost1 and PageControlHost3 taken, it gives
    // PageControlHost2.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("PageControlHost%1").arg(n);
        if (!FindHost(name)) return name;
    }
}

// A panel's size along its axis follows its clients: none visible, 0; otherwise at least MinSize.
void TDockHandler::UpdateLayout() {
    // Nothing happens while an update count is open; EndUpdate runs this once the count is back to
    // zero.
    if (m_updateCount > 0) return;
    for (TDockPanel* panel : m_panels) {
        if (!panel) continue;
        if (!panel->HasVisibleClients()) {
            panel->Width = 0;
            panel->Height = 0;
            continue;
        }
        // Only a panel below MinSize is resized. Its shown clients are each asked for MinSize
        // across the panel, which means width for a vertical panel.
        if (panel->AxisSize() < panel->MinSize) {
            panel->SetAxisSize(panel->MinSize);
            QList<QDockWidget*> docks;
            QList<int> sizes;
            for (QObject* client : panel->m_clients) {
                TDockableForm* lead = VisibleForm(client);
                if (lead && !lead->isHidden()) {
                    docks << lead;
                    sizes << panel->AxisSize();
                }
            }
            if (!docks.isEmpty()) m_owner.resizeDocks(docks, sizes, panel->Vertical() ? Qt::Horizontal : Qt::Vertical);
        }
    }
    // OnLayoutChanged runs after every completed pass, including passes that changed nothing.
    if (OnLayoutChanged) OnLayoutChanged();
}

void TDockHandler::Apply() {
    // Apply rebuilds Qt's docking from the model in stages: panel clients are docked and split in
    // order, host tabs are stacked onto their lead, and free forms are floated or parked.
    // Visibility is recorded here and set only at the end, after the stages have marked parked
    // forms hidden. m_applying is a counter, so nested calls keep the guard up until the outermost
    // call finishes.
    ++m_applying;
    QHash<const TDockableForm*, bool> hidden;
    for (TDockableForm* form : m_forms)
        if (form) hidden.insert(form, form->isHidden());

    for (TDockPanel* panel : m_panels) {
        if (!panel) continue;
        const Qt::Orientation along = panel->Vertical() ? Qt::Vertical : Qt::Horizontal;
        TDockableForm* previous = nullptr;
        // Neighbours first: a split next to a tabbed window would make a tab instead.
        for (QObject* client : panel->m_clients) {
            TDockableForm* lead = LeadForm(client);
            if (!lead) continue;
            // Only forms that sit directly in a panel show a caption; the next loop hides the
            // captions of hosts' forms.
            if (auto* form = qobject_cast<TDockableForm*>(client)) form->SetCaptionStripVisible(true);
            lead->setFloating(false);
            // The first client is added to the panel's area, and each later one is split off the
            // previous client along the panel. This keeps Qt's order the same as m_clients.
            if (!previous)
                m_owner.addDockWidget(panel->Area(), lead, along);
            else
                m_owner.splitDockWidget(previous, lead, along);
            previous = lead;
        }
        // The panel's tab position applies to its whole area; a docked host sets its own TabPos
        // afterwards and overrides it.
        m_owner.setTabPosition(panel->Area(), QtTabPosition(panel->TabPosition));
    }
    for (TPageControlHost* host : m_hosts) {
        if (!host) continue;
        TDockableForm* lead = LeadForm(host);
        if (!lead) continue;
        TDockPanel* panel = PanelOfClient(host);
        for (TDockableForm* form : host->m_forms) {
            if (!form) continue;
            form->SetCaptionStripVisible(false);
            // Every form of a floating host floats at the host's bounds. A host in no panel is
            // parked, and all its forms are hidden.
            if (host->Floating) {
                // A layout kept from a larger screen brings no window back past this one's edge.
                form->setFloating(true);
                form->setGeometry(host->Bounds);
                PlaceToolWindow(form);
            } else if (!panel) {
                form->setFloating(false);
                hidden[form] = true; // a host in the parking site
            } else if (form != lead) {
                form->setFloating(false);
                m_owner.tabifyDockWidget(lead, form);
            }
        }
        if (panel) m_owner.setTabPosition(panel->Area(), QtTabPosition(host->TabPos));
    }
    // For forms in neither a panel nor a host: a remembered rectangle makes the form float there,
    // a docked form without one is parked hidden, and a form that already floats is left as it is.
    for (TDockableForm* form : m_forms) {
        if (!form || PanelOf(form) || HostOf(form)) continue;
        const auto rect = m_floatRects.constFind(form);
        if (rect != m_floatRects.constEnd()) {
            form->setFloating(true);
            form->setGeometry(*rect);
            PlaceToolWindow(form);
        } else if (!form->isFloating()) {
            hidden[form] = true; // in the parking site
        }
    }
    for (auto it = hidden.constBegin(); it != hidden.constEnd(); ++it) {
        auto* form = const_cast<TDockableForm*>(it.key());
        form->setVisible(!it.value());
    }
    // Raising each host's shown active tab makes it the tab that Qt displays.
    for (TPageControlHost* host : m_hosts)
        if (TDockableForm* active = host ? host->ActiveForm() : nullptr; active && !active->isHidden()) active->raise();

    // Sizes: the panel's along its axis, each client's along the panel.
    if (m_owner.layout()) m_owner.layout()->activate();
    for (TDockPanel* panel : m_panels) {
        if (!panel) continue;
        QList<QDockWidget*> docks;
        QList<int> across, along;
        for (QObject* client : panel->m_clients) {
            TDockableForm* lead = VisibleForm(client);
            if (!lead) continue;
            docks << lead;
            // Across the panel, each client gets the panel's size, at least MinSize. Along the
            // panel, each client gets its saved extent by name, or 0 when none is saved.
            across << std::max(panel->AxisSize(), panel->MinSize);
            along << panel->m_extents.value(client->objectName(), 0);
        }
        if (docks.isEmpty()) continue;
        ResizeDocks(docks, across, panel->Vertical() ? Qt::Horizontal : Qt::Vertical);
        // Sizes along the panel are applied only when every client has a saved extent; a single
        // missing value leaves Qt's split as it is.
        if (!along.contains(0)) ResizeDocks(docks, along, panel->Vertical() ? Qt::Vertical : Qt::Horizontal);
    }
    --m_applying;
}

// Asks the main window for the sizes, then corrects once for what it adds around a window
// (the tab bar of a tabbed group), so that the windows themselves get the sizes.
void TDockHandler::ResizeDocks(const QList<QDockWidget*>& docks, const QList<int>& sizes, Qt::Orientation orientation) {
    m_owner.resizeDocks(docks, sizes, orientation);
    if (!m_owner.layout()) return;
    m_owner.layout()->activate();
    // The correction needs real widget sizes, which a main window that is not visible does not
    // have.
    if (!m_owner.isVisible()) return;
    QList<int> corrected = sizes;
    bool differs = false;
    for (qsizetype i = 0; i < docks.size(); ++i) {
        const int actual = orientation == Qt::Horizontal ? docks[i]->width() : docks[i]->height();
        // Example: a window asked for 200 that ends up 180 wide because of its tab bar is asked
        // for 220 the second time.
        corrected[i] += sizes[i] - actual;
        differs = differs || actual != sizes[i];
    }
    if (!differs) return;
    m_owner.resizeDocks(docks, corrected, orientation);
    m_owner.layout()->activate();
}

void TDockHandler::TakeWindowSizes(const TDockableForm* except) {
    // Records each panel's current size from what Qt shows, before a change reshapes it. The size
    // is the union of the panel's shown docked leads, leaving out `except`, the form about to
    // move. A panel where nothing is counted keeps its stored size.
    if (m_loading || m_applying || !m_owner.isVisible()) return;
    if (m_owner.layout()) m_owner.layout()->activate();
    for (TDockPanel* panel : m_panels) {
        if (!panel) continue;
        QRect bounds;
        for (QObject* client : panel->m_clients) {
            if (!client || !ClientVisible(client)) continue;
            TDockableForm* lead = VisibleForm(client);
            if (!lead || lead == except || lead->isFloating() || lead->isHidden()) continue;
            bounds |= lead->geometry();
        }
        if (bounds.isValid()) panel->SetAxisSize(panel->Vertical() ? bounds.width() : bounds.height());
    }
}

void TDockHandler::DockForm(TDockableForm* form, TDockPanel* panel, int index) {
    if (!form || !panel) return;
    TakeWindowSizes(form);
    const bool hadVisible = panel->HasVisibleClients();
    Detach(form);
    m_floatRects.remove(form);
    // An index that is negative or past the end appends the form.
    if (index < 0 || index > panel->m_clients.size()) index = int(panel->m_clients.size());
    panel->m_clients.insert(index, form);
    form->LastSiteClass = kSitePanel;
    // iWidth, the size a panel reopens at, is never left below MinSize.
    panel->iWidth = std::max(panel->iWidth, panel->MinSize);
    // The first client opens the panel at its remembered size.
    if (!hadVisible && !m_loading) panel->SetAxisSize(panel->iWidth);
    // Inside Apply the caller lays things out. Otherwise the form is shown and the whole model is
    // applied.
    if (!m_applying) {
        form->setVisible(true);
        Apply();
    }
    UpdateLayout();
}

TPageControlHost* TDockHandler::DockAsTab(TDockableForm* target, TDockableForm* dragged) {
    // Returns null and changes nothing when tabbing cannot happen: a missing or identical form, a
    // dragged form whose Tag is 1 or 2, or a dragged form already in the target's host.
    if (!target || !dragged || target == dragged) return nullptr;
    if (dragged->Tag == 1 || dragged->Tag == 2) return nullptr;
    TakeWindowSizes(dragged);
    TPageControlHost* host = HostOf(target);
    if (host && host->m_forms.contains(dragged)) return nullptr;
    // With no host yet, a new one takes the target's place. In a panel it goes at the same index
    // and inherits the target's saved extent; outside a panel it floats or docks as the target
    // did, at the target's screen rectangle.
    if (!host) {
        TDockPanel* panel = PanelOfClient(target);
        host = new TPageControlHost(*this, NewHostName());
        if (panel) {
            host->TabPos = panel->TabPosition;
            panel->m_clients.replace(panel->m_clients.indexOf(target), host);
            const int extent = panel->m_extents.take(target->objectName());
            if (extent > 0) panel->m_extents.insert(host->objectName(), extent);
        } else {
            host->Floating = target->isFloating();
            host->Bounds = ScreenRect(target);
        }
        host->m_forms.append(target);
        target->LastSiteClass = kSiteHost;
    }
    Detach(dragged);
    m_floatRects.remove(dragged);
    host->m_forms.append(dragged);
    dragged->LastSiteClass = kSiteHost;
    // The dragged window becomes the active tab.
    host->m_active = int(host->m_forms.size()) - 1;
    host->Visible = true;
    if (!m_applying) {
        dragged->setVisible(true);
        target->setVisible(true);
        Apply();
    }
    UpdateLayout();
    return host;
}

void TDockHandler::FloatForm(TDockableForm* form, const QRect& screenRect) {
    if (!form) return;
    Detach(form);
    form->LastSiteClass.clear();
    // The rectangle is stored so that a later Apply puts the window back there. The direct calls
    // below raise m_applying so that the topLevelChanged they cause is not taken as a drag.
    m_floatRects.insert(form, screenRect);
    form->SetCaptionStripVisible(true);
    if (!m_applying) {
        ++m_applying;
        form->setFloating(true);
        form->setGeometry(screenRect);
        form->setVisible(true);
        --m_applying;
    }
    UpdateLayout();
}

// A parked form is docked in Qt's terms but hidden and in no panel or host. With no float
// rectangle, Apply keeps it hidden.
void TDockHandler::ParkForm(TDockableForm* form) {
    if (!form) return;
    Detach(form);
    m_floatRects.remove(form);
    ++m_applying;
    form->setFloating(false);
    form->hide();
    --m_applying;
    UpdateLayout();
}

// Takes the form out of its panel or host, with what that leaves behind: an emptied panel
// collapses, a host down to one window dissolves.
void TDockHandler::Detach(TDockableForm* form) {
    if (TPageControlHost* host = HostOf(form)) {
        const int visibleBefore = host->VisibleClientCount();
        TDockableForm* active = host->ActiveForm();
        // The active tab is found again by form, because removal shifts indexes. If the active
        // form itself left, the first tab becomes active.
        host->m_forms.removeAll(form);
        if (active == form)
            host->m_active = 0;
        else
            host->m_active = std::max(0, int(host->m_forms.indexOf(active)));
        // With two or fewer shown tabs before the removal, at most one may remain, so a dissolve
        // is scheduled; Dissolve checks the count again when it runs.
        if (visibleBefore <= 2 && !host->m_dissolveTimer->isActive() && !m_loading) host->m_dissolveTimer->start();
        return;
    }
    if (TDockPanel* panel = PanelOfClient(form)) {
        const bool hadVisible = panel->HasVisibleClients();
        const int sizeBefore = panel->AxisSize();
        panel->m_clients.removeAll(form);
        panel->m_extents.remove(form->objectName());
        // Only a panel that goes from open to empty collapses, keeping the size it had.
        if (hadVisible && !panel->HasVisibleClients()) AfterClientLeft(panel, sizeBefore);
    }
}

void TDockHandler::AfterClientLeft(TDockPanel* panel, int sizeBefore) {
    // The size before collapsing becomes iWidth for reopening, unless it was 0. After that, both
    // dimensions are set to 0.
    if (sizeBefore > 0) panel->iWidth = sizeBefore;
    panel->SetAxisSize(0);
    panel->Width = 0;
    panel->Height = 0;
}

void TDockHandler::Dissolve(TPageControlHost* host) {
    if (!host) return;
    // The host may have gained windows again since the timer started.
    if (host->VisibleClientCount() > 1) return;
    TDockPanel* panel = PanelOfClient(host);
    TDockableForm* survivor = nullptr;
    const auto forms = host->m_forms;
    for (TDockableForm* form : forms) {
        if (!form) continue;
        // The first shown form in tab order becomes the survivor; each other form gets its current
        // screen rectangle as a float position.
        if (!form->isHidden() && !survivor) {
            survivor = form;
        } else {
            // Every invisible client floats at its place.
            m_floatRects.insert(form, ScreenRect(form));
            form->LastSiteClass.clear();
        }
    }
    host->m_forms.clear();
    // In a panel, the survivor takes the host's slot and its saved extent. With no survivor, the
    // slot is removed and the panel may collapse.
    if (panel) {
        const qsizetype index = panel->m_clients.indexOf(host);
        if (survivor) {
            // The visible one takes the host's place.
            panel->m_clients.replace(index, survivor);
            const int extent = panel->m_extents.take(host->objectName());
            if (extent > 0) panel->m_extents.insert(survivor->objectName(), extent);
            survivor->LastSiteClass = kSitePanel;
        } else {
            const int sizeBefore = panel->AxisSize();
            panel->m_clients.removeAt(index);
            if (!panel->HasVisibleClients()) AfterClientLeft(panel, sizeBefore);
        }
    } else if (survivor) {
        // A floating host hands its bounds to the survivor; a host that did not float gives it no
        // new rectangle.
        if (host->Floating) m_floatRects.insert(survivor, host->Bounds);
        survivor->LastSiteClass.clear();
    }
    if (survivor) survivor->SetCaptionStripVisible(true);
    // The host leaves every list before deletion. deleteLater is used because this runs from the
    // host's own timer signal.
    RemoveHost(host);
    host->deleteLater();
    Apply();
    UpdateLayout();
}

void TDockHandler::FormShown(TDockableForm* form) {
    // Shows made by Apply or during loading are ignored.
    if (m_applying || m_loading) return;
    TakeWindowSizes(form);
    if (!form->isFloating() && !PanelOf(form) && !HostOf(form)) {
        // Shown docked where the window system had it: it joins that panel.
        for (TDockPanel* panel : m_panels) {
            if (panel && panel->Area() == m_owner.dockWidgetArea(form)) {
                DockForm(form, panel);
                return;
            }
        }
    }
    if (TDockPanel* panel = PanelOfClient(form)) {
        // The only visible client: the panel opens at its remembered size.
        int visible = 0;
        for (QObject* client : panel->m_clients)
            if (client && ClientVisible(client)) ++visible;
        // Only when this form is the panel's sole shown client, meaning the panel was empty, does
        // the panel reopen at its remembered size.
        if (visible == 1) {
            panel->SetAxisSize(std::max(panel->iWidth, panel->MinSize));
            Apply();
        }
    }
    // LastSiteClass follows where the form has ended up.
    if (HostOf(form))
        form->LastSiteClass = kSiteHost;
    else if (PanelOf(form))
        form->LastSiteClass = kSitePanel;
    else
        form->LastSiteClass.clear();
    UpdateLayout();
}

void TDockHandler::FormHidden(TDockableForm* form) {
    if (m_applying || m_loading) return;
    // A panel whose last shown client hid collapses and keeps its size. A host with no shown tabs
    // is marked invisible, and its panel collapses in the same way.
    if (TDockPanel* panel = PanelOfClient(form)) {
        if (!panel->HasVisibleClients() && panel->AxisSize() > 0) AfterClientLeft(panel, panel->AxisSize());
    }
    if (TPageControlHost* host = HostOf(form)) {
        if (host->VisibleClientCount() == 0) {
            host->Visible = false;
            if (TDockPanel* panel = PanelOfClient(host); panel && !panel->HasVisibleClients())
                AfterClientLeft(panel, panel->AxisSize());
        }
    }
    UpdateLayout();
}

// The user dragged a window with the mouse: the model follows what the window system did.
void TDockHandler::FormMovedByUser(TDockableForm* form) {
    // When torn off, a form leaves its panel or host. A form that was already free only records
    // its new rectangle.
    if (form->isFloating()) {
        if (PanelOf(form) || HostOf(form))
            FloatForm(form, form->geometry());
        else
            m_floatRects.insert(form, form->geometry());
        return;
    }
    // When docked, the model looks up the panel for the area Qt chose; if several panels share an
    // area, the last one wins.
    const Qt::DockWidgetArea area = m_owner.dockWidgetArea(form);
    TDockPanel* panel = nullptr;
    for (TDockPanel* p : m_panels)
        if (p && p->Area() == area) panel = p;
    if (!panel) return;
    // m_applying stays raised so that DockAsTab and DockForm edit the model without running Apply,
    // which leaves in place what the user just arranged.
    ++m_applying;
    TDockableForm* sibling = nullptr;
    for (QDockWidget* widget : m_owner.tabifiedDockWidgets(form)) {
        auto* other = qobject_cast<TDockableForm*>(widget);
        if (other && m_forms.contains(other)) {
            sibling = other;
            break;
        }
    }
    if (sibling) {
        // A window that may not be a tab goes back where it was.
        if ((HostOf(form) != HostOf(sibling) || !HostOf(sibling)) && !DockAsTab(sibling, form)) {
            // m_applying is lowered first so that this Apply puts the window back where the model
            // has it.
            --m_applying;
            Apply();
            UpdateLayout();
            return;
        }
    } else if (HostOf(form) || PanelOfClient(form) != panel) {
        DockForm(form, panel);
    }
    --m_applying;
    UpdateLayout();
}

// ---------------------------------------------------------------------------------------------
// Layout text

void TDockHandler::SaveLayout(QString& text) {
    // Activation first makes the geometries read below current.
    if (m_owner.layout()) m_owner.layout()->activate();
    // Builds a form's screen rectangle and shown state; the caller supplies the floating flag.
    auto stateOf = [this](const TDockableForm* form, bool floating) {
        TDockFormState state;
        const QRect rect = ScreenRect(form);
        state.Left = rect.left();
        state.Top = rect.top();
        state.Width = rect.width();
        state.Height = rect.height();
        state.Visible = !form->isHidden();
        state.Floating = floating;
        return state;
    };

    TDockLayoutText layout;
    // Forms in no panel or host are written with their actual floating flag, so parked forms are
    // recorded with Floating false.
    for (TDockableForm* form : m_forms) {
        if (!form || PanelOf(form) || HostOf(form)) continue;
        layout.FloatingDockForms.append({form->objectName(), stateOf(form, form->isFloating())});
    }
    for (TPageControlHost* host : m_hosts) {
        if (!host || host->m_forms.isEmpty()) continue;
        TDockHostState state;
        // The tabs share the page control's place: hidden tabs take the shown one's bounds.
        TDockableForm* shown = VisibleForm(host);
        for (TDockableForm* form : host->m_forms) {
            if (!form) continue;
            TDockFormState formState = stateOf(shown && !host->Floating ? shown : form, false);
            formState.Visible = !form->isHidden();
            state.DockedControls.append({form->objectName(), formState});
        }
        state.ActivePage = host->Caption();
        QRect bounds = host->Bounds;
        // A docked host's bounds come from its shown active tab; otherwise the stored Bounds are
        // written.
        if (TDockableForm* active = host->ActiveForm(); !host->Floating && active && !active->isHidden())
            bounds = ScreenRect(active);
        state.Left = bounds.left();
        state.Top = bounds.top();
        state.Width = bounds.width();
        state.Height = bounds.height();
        state.TabPos = host->TabPos;
        state.Visible = host->VisibleClientCount() > 0;
        state.Floating = host->Floating;
        layout.PageControlHosts.append({host->objectName(), state});
    }
    for (TDockPanel* panel : m_panels) {
        if (!panel) continue;
        TDockPanelState state;
        TNameValueList extents;
        QRect bounds;
        for (QObject* client : panel->m_clients) {
            if (!client) continue;
            TDockableForm* lead = VisibleForm(client);
            if (!lead) lead = LeadForm(client);
            if (!lead) continue;
            TDockFormState clientState = stateOf(lead, false);
            clientState.Visible = ClientVisible(client);
            state.DockClients.append({client->objectName(), clientState});
            // Shown clients refresh their extent along the panel, which is height for a vertical
            // panel and width otherwise. Hidden clients keep the stored extent, or 0 when there is
            // none.
            if (ClientVisible(client)) {
                bounds |= lead->geometry();
                const int extent = panel->Vertical() ? lead->height() : lead->width();
                panel->m_extents.insert(client->objectName(), extent);
            }
            // DockingData holds every client's extent as Name=integer comma text.
            extents.AddInteger(client->objectName(), panel->m_extents.value(client->objectName(), 0));
        }
        if (!panel->HasVisibleClients()) {
            // Saving an empty panel collapses it.
            panel->Width = 0;
            panel->Height = 0;
        } else if (m_owner.isVisible() && bounds.isValid()) {
            panel->Width = bounds.width();
            panel->Height = bounds.height();
        }
        state.Width = panel->Width;
        state.Height = panel->Height;
        state.iWidth = panel->iWidth;
        state.DockingData = extents.ToText().toUtf8();
        layout.DockPanels.append({panel->objectName(), state});
    }
    // OtherHosts stays empty when no callback is set.
    if (OnSaveOtherHosts) OnSaveOtherHosts(*this, layout.OtherHosts);
    text = layout.ToText();
}

void TDockHandler::SetFormState(TDockableForm* form, const TDockFormState& state) {
    // Width and height are clamped to at least 1. A floating state only stores its rectangle for
    // Apply, while a docked state drops any rectangle and unfloats the form now.
    const QRect rect(state.Left, state.Top, std::max(state.Width, 1), std::max(state.Height, 1));
    if (state.Floating) {
        m_floatRects.insert(form, rect);
    } else {
        m_floatRects.remove(form);
        form->setFloating(false);
    }
    form->setVisible(state.Visible);
}

bool TDockHandler::LoadLayout(const QString& text) {
    // Text that is neither in the current format nor, when non-empty, in the old format returns
    // false and changes nothing. An empty text that is not current skips the old-format check, so
    // it clears the layout and returns true.
    const bool current = TDockLayoutText::IsCurrentFormat(text);
    bool old = false;
    if (!current && !text.isEmpty()) {
        const TNameValueList top = TNameValueList::FromText(text);
        old = top.Contains(QStringLiteral("Floating"));
        for (const char* side : kOldDockSides) old = old || top.Contains(QStringLiteral("pc") + QLatin1String(side));
        if (!old) {
            qCWarning(lcControls) << "dock layout text in no known format; the layout is left as it is";
            return false;
        }
    }

    BeginUpdate();
    m_loading = true;
    ++m_applying;
    // Reset step: every form is hidden and its current screen rectangle is remembered as a float
    // position, panels are emptied, and hosts are deleted. Forms the text does not mention
    // therefore end up hidden and floating where they were.
    for (TDockableForm* form : m_forms) {
        if (!form) continue;
        const QRect rect = ScreenRect(form);
        form->hide();
        form->LastSiteClass.clear();
        m_floatRects.insert(form, rect);
    }
    for (TDockPanel* panel : m_panels) {
        if (!panel) continue;
        panel->m_clients.clear();
        panel->m_extents.clear();
    }
    // The loop runs over a copy because RemoveHost edits m_hosts.
    const auto hosts = m_hosts;
    for (TPageControlHost* host : hosts) {
        if (!host) continue;
        RemoveHost(host);
        delete host;
    }
    --m_applying;

    if (current)
        LoadCurrent(TDockLayoutText::FromText(text));
    else if (old)
        LoadOld(TOldDockLayoutText::FromText(text));

    m_loading = false;
    // One Apply lays out the loaded model, and EndUpdate then runs the deferred UpdateLayout.
    Apply();
    EndUpdate();
    return true;
}

void TDockHandler::LoadCurrent(const TDockLayoutText& layout) {
    // Hosts are filled before panels, so a panel entry that names a host finds it. A form that is
    // already placed is skipped, so the first entry naming a form wins.
    for (const TNamedFormState& entry : layout.FloatingDockForms)
        if (TDockableForm* form = FindForm(entry.Name)) SetFormState(form, entry.State);

    for (const TNamedHostState& entry : layout.PageControlHosts) {
        TPageControlHost* host = FindHost(entry.Name);
        // A host named in the text is created if it does not exist yet.
        if (!host) host = new TPageControlHost(*this, entry.Name);
        const TDockHostState& s = entry.State;
        for (const TNamedFormState& docked : s.DockedControls) {
            TDockableForm* form = FindForm(docked.Name);
            if (!form || HostOf(form)) continue;
            SetFormState(form, docked.State);
            m_floatRects.remove(form);
            form->SetCaptionStripVisible(false);
            host->m_forms.append(form);
            form->LastSiteClass = kSiteHost;
            // The last tab of that caption wins.
            if (form->windowTitle() == s.ActivePage) host->m_active = int(host->m_forms.size()) - 1;
        }
        host->Bounds = QRect(s.Left, s.Top, std::max(s.Width, 1), std::max(s.Height, 1));
        host->TabPos = s.TabPos;
        host->Floating = s.Floating;
        host->Visible = s.Visible;
    }

    for (const TNamedPanelState& entry : layout.DockPanels) {
        TDockPanel* panel = FindPanel(entry.Name);
        if (!panel) continue;
        const TDockPanelState& s = entry.State;
        const TNameValueList extents = TNameValueList::FromText(QString::fromUtf8(s.DockingData));
        for (const TNamedFormState& client : s.DockClients) {
            QObject* object = nullptr;
            // A client name is tried first as a free form and then as a host not yet in any panel;
            // a name that matches neither is dropped.
            if (TDockableForm* form = FindForm(client.Name); form && !PanelOf(form) && !HostOf(form)) {
                SetFormState(form, client.State);
                m_floatRects.remove(form);
                form->SetCaptionStripVisible(true);
                form->LastSiteClass = kSitePanel;
                object = form;
            } else if (TPageControlHost* host = FindHost(client.Name); host && !PanelOfClient(host)) {
                // A host placed in a panel no longer floats.
                host->Floating = false;
                object = host;
            }
            if (!object) continue;
            panel->m_clients.append(object);
            const int extent = extents.Integer(client.Name, 0);
            // Only positive extents are kept. Apply sets sizes along the panel only when every
            // client has one.
            if (extent > 0) panel->m_extents.insert(client.Name, extent);
        }
        panel->Width = s.Width;
        panel->Height = s.Height;
        panel->iWidth = s.iWidth;
        // A panel that found none of its clients collapses, whatever sizes the text gave.
        if (panel->m_clients.isEmpty()) {
            panel->Width = 0;
            panel->Height = 0;
        }
    }
    // Hosts that found none of their windows are dropped.
    const auto hosts = m_hosts;
    for (TPageControlHost* host : hosts) {
        if (!host || !host->m_forms.isEmpty()) continue;
        RemoveHost(host);
        delete host;
    }
    if (OnLoadOtherHosts) OnLoadOtherHosts(*this, layout.OtherHosts);
}

// The old format has one tabbed host per side, named pc plus the side name. It goes into the panel
// named dp plus the side name or, failing that, DockPanel plus the side name.
void TDockHandler::LoadOld(const TOldDockLayoutText& layout) {
    for (const TNamedFormState& entry : layout.Floating)
        if (TDockableForm* form = FindForm(entry.Name)) SetFormState(form, entry.State);
    // The MainForm value is passed on as a single MainForm= entry.
    if (OnLoadOtherHosts) OnLoadOtherHosts(*this, QStringLiteral("MainForm=") + layout.MainForm);
    for (int side = 0; side < 4; ++side) {
        const TOldDockSide& s = layout.Sides[side];
        // A side with only its three size entries holds no forms and is skipped.
        if (s.EntryCount <= 3) continue;
        const QString sideName = QLatin1String(kOldDockSides[side]);
        TDockPanel* panel = FindPanel(QStringLiteral("dp") + sideName);
        if (!panel) panel = FindPanel(QStringLiteral("DockPanel") + sideName);
        if (!panel) continue;
        auto* host = new TPageControlHost(*this, QStringLiteral("pc") + sideName);
        panel->Width = s.Width;
        panel->Height = s.Height;
        for (const TNamedFormState& entry : s.Forms) {
            TDockableForm* form = FindForm(entry.Name);
            if (!form || HostOf(form) || PanelOf(form)) continue;
            SetFormState(form, entry.State);
            m_floatRects.remove(form);
            form->SetCaptionStripVisible(false);
            host->m_forms.append(form);
            form->LastSiteClass = kSiteHost;
        }
        // An out-of-range TabIndex leaves m_active as it is.
        if (s.TabIndex >= 0 && s.TabIndex < host->m_forms.size()) host->m_active = s.TabIndex;
        host->TabPos = panel->TabPosition;
        host->Visible = true;
        panel->m_clients.append(host);
        // The active tab is shown, because the reset hid every form; this makes the host count as
        // visible.
        if (TDockableForm* active = host->ActiveForm()) active->setVisible(true);
    }
}

void TDockHandler::SaveToKey(SettingsKey& key) {
    QString text;
    SaveLayout(text);
    key.setString(QStringLiteral("dockData"), text);
}

bool TDockHandler::LoadFromKey(const SettingsKey& key) {
    const std::optional<QString> text = key.string(QStringLiteral("dockData"));
    // Loaded is true only when the key exists and its text loads. A missing key leaves the layout
    // untouched.
    Loaded = text.has_value() && LoadLayout(*text);
    return Loaded;
}
