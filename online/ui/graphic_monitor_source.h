#pragma once

// Where graphic monitors take their live values: the monitored variables of the compile window,
// read by element id so that a window never holds a pointer into a list that may be rebuilt.
// A source keeps the list of registered windows and posts them WM_MONVAR_SAMPLE after each
// update of the values and WM_MONVAR_STOP when its lists are rebuilt or the source goes.

#include "online/drawn_elements.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

class TCplOnline;
class TCplZlkElementList;
class TFormCompileInterface;

enum : std::uint32_t {
    WM_MONVAR_SAMPLE = 0x659,
    WM_MONVAR_PROPERTIES = 0x65A,
    WM_MONVAR_STOP = 0x65B,
};

class TCplMonitorSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Posts WM_MONVAR_STOP to every window still registered.
    ~TCplMonitorSource() override;

    // The variables that may be plotted, in list order (valid until the next rebuild).
    virtual int VariableCount() const = 0;
    virtual const TCplVar* VariableAt(int index) const = 0;
    // The value block of the variable with that element id; none once the variable is gone.
    virtual std::optional<TCplVarValue> ValueOf(std::uint64_t id) const = 0;

    void AddGraphicWindow(QObject* window);
    void RemoveGraphicWindow(QObject* window);
    int GraphicWindowCount() const;

    // Posts WM_MONVAR_SAMPLE / WM_MONVAR_STOP to every registered window.
    void NotifySample();
    void NotifyStop();

private:
    void Post(std::uint32_t message);
    std::vector<QPointer<QObject>> m_windows;
};

// The compile window's online side as a source: values from its variable list, a sample after
// every monitoring update, a stop after every rebuild of the lists.
class TCplOnlineMonitorSource : public TCplMonitorSource {
    Q_OBJECT
public:
    TCplOnlineMonitorSource(TCplOnline* online, TCplZlkElementList* variables);

    int VariableCount() const override;
    const TCplVar* VariableAt(int index) const override;
    std::optional<TCplVarValue> ValueOf(std::uint64_t id) const override;

private:
    QPointer<TCplOnline> m_online;
    QPointer<TCplZlkElementList> m_variables;
};

// The source of the compile window (made on first use, lives as long as the window's online
// side); nullptr without a window.
TCplMonitorSource* CplMonitorSourceFor(TFormCompileInterface* window);
