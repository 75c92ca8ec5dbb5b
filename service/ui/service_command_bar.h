#pragma once

// The tool bar of the service windows: the link's "Abrir" and "Fechar", the network address
// change and the controller commands of the compile window. The commands do nothing without
// that window; each is enabled as the windows' rules say.
#include "link/net_comm.h"

#include <QPointer>
#include <QToolBar>

#include <functional>

class QAction;

// What the compile window offers (empty functions: the window is not open).
struct TServiceCommands {
    std::function<void()> CommOpen;
    std::function<void()> ChangeNetAddress;
    std::function<void()> SendProgPassword;
    std::function<void()> ModoNormal;
    std::function<void()> ModoProg;
    std::function<void()> Start;
    std::function<void()> Stop;
    std::function<void()> RequestStatus;
    std::function<void()> SoftReset;
    bool Available() const { return bool(SendProgPassword); }
};

class TServiceCommandBar : public QToolBar {
    Q_OBJECT
public:
    TServiceCommandBar(TZkNetComm* link, TServiceCommands commands, QWidget* parent = nullptr);

    // The compile window's commands (it opened or closed).
    void SetCommands(TServiceCommands commands) {
        m_commands = std::move(commands);
        UpdateActions();
    }
    // Applies the enabling rules to the link's state.
    void UpdateActions();
    QAction* Find(const QString& caption) const;

private:
    // `run` picks the command when the action fires, so later SetCommands calls count.
    QAction* Add(const QString& caption, std::function<void()> TServiceCommands::*command);

    QPointer<TZkNetComm> m_link;
    TServiceCommands m_commands;
    QAction* m_open = nullptr;
    QAction* m_close = nullptr;
    QAction* m_address = nullptr;
    QList<QAction*> m_controller;
};
