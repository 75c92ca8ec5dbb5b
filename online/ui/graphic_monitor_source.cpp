/*
 * Supplies graphic monitors with live values and tells them when to sample or stop. The base
 * source keeps guarded pointers to the registered windows and posts each live one WM_MONVAR_SAMPLE
 * or WM_MONVAR_STOP. The online source turns the online side's two signals into those posts and
 * reads values by element id from the variable list. CplMonitorSourceFor creates a source parented
 * to the online object and finds that same source again as a direct child on later calls.
 */
#include "online/ui/graphic_monitor_source.h"

#include "online/ui/compile_window.h"
#include "online/ui/compile_window_online.h"
#include "online/ui/element_list_view.h"
#include "platform/win_message.h"

#include <algorithm>

TCplMonitorSource::~TCplMonitorSource() { NotifyStop(); }

void TCplMonitorSource::AddGraphicWindow(QObject* window) {
    if (!window) return;
    // A window registered twice stays listed once, so each post reaches it a single time.
    for (const auto& w : m_windows)
        if (w == window) return;
    m_windows.emplace_back(window);
}

void TCplMonitorSource::RemoveGraphicWindow(QObject* window) {
    // Entries whose window was already destroyed (null QPointer) are swept out along with the one
    // removed.
    m_windows.erase(
        std::remove_if(m_windows.begin(), m_windows.end(), [&](const QPointer<QObject>& w) { return !w || w == window; }),
        m_windows.end());
}

int TCplMonitorSource::GraphicWindowCount() const {
    return int(std::count_if(m_windows.begin(), m_windows.end(), [](const QPointer<QObject>& w) { return !w.isNull(); }));
}

void TCplMonitorSource::Post(std::uint32_t message) {
    for (const auto& w : m_windows)
        if (w) PostWinMessage(w, message);
}

void TCplMonitorSource::NotifySample() { Post(WM_MONVAR_SAMPLE); }

void TCplMonitorSource::NotifyStop() { Post(WM_MONVAR_STOP); }

// ---- the compile window's source ----

TCplOnlineMonitorSource::TCplOnlineMonitorSource(TCplOnline* online, TCplZlkElementList* variables)
    : TCplMonitorSource(online), m_online(online), m_variables(variables) {
    // A sample after each decode of monitored values; a stop before the lists' items are freed.
    if (online) {
        connect(online, &TCplOnline::MonitoredValuesChanged, this, [this] { NotifySample(); });
        connect(online, &TCplOnline::MonitoringListsRebuilt, this, [this] { NotifyStop(); });
    }
}

int TCplOnlineMonitorSource::VariableCount() const { return m_online ? m_online->VariableCount() : 0; }

const TCplVar* TCplOnlineMonitorSource::VariableAt(int index) const {
    return m_online ? m_online->VariableAt(index) : nullptr;
}

std::optional<TCplVarValue> TCplOnlineMonitorSource::ValueOf(std::uint64_t id) const {
    if (!m_variables || id == 0) return std::nullopt;
    // An id no longer in the list, or naming an element that is not a TCplVar, yields no value,
    // which makes TakeLiveSample drop the sample.
    const auto* v = dynamic_cast<const TCplVar*>(m_variables->FindElement(id));
    if (!v) return std::nullopt;
    return v->Value;
}

TCplMonitorSource* CplMonitorSourceFor(TFormCompileInterface* window) {
    if (!window) return nullptr;
    TCplOnline* online = &window->Online();
    if (auto* s = online->findChild<TCplOnlineMonitorSource*>(QString(), Qt::FindDirectChildrenOnly)) return s;
    // The online object becomes the QObject parent through the base constructor, so the findChild
    // above returns this source on later calls, and it is deleted with the online side.
    return new TCplOnlineMonitorSource(online, window->lbVars);
}
