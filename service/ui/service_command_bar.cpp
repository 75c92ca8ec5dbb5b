/*
 * Fills the service tool bar's actions and keeps their enabled state in step with the link and the
 * compile window's commands. Add creates each command action so that the TServiceCommands member
 * is looked up only when the action fires; Fechar deactivates the link directly. Every action, and
 * the constructor, finishes with UpdateActions, the single place where the enabling rules live.
 */
#include "service/ui/service_command_bar.h"

#include "service/ui/link_state_display.h"

#include <QAction>

TServiceCommandBar::TServiceCommandBar(TZkNetComm* link, TServiceCommands commands, QWidget* parent)
    : QToolBar(parent), m_link(link), m_commands(std::move(commands)) {
    setObjectName(QStringLiteral("tbarServiceCommands"));
    m_open = Add(QStringLiteral("Abrir"), &TServiceCommands::CommOpen);
    m_close = addAction(QStringLiteral("Fechar"));
    connect(m_close, &QAction::triggered, this, [this] {
        // m_link is a QPointer, so it is null once the link is gone.
        if (m_link) m_link->SetActive(false);
        UpdateActions();
    });
    addSeparator();
    m_address = Add(QStringLiteral("Alterar endereço ZKNET para comunicação..."), &TServiceCommands::ChangeNetAddress);
    addSeparator();
    m_controller << Add(QStringLiteral("Enviar senha de programação"), &TServiceCommands::SendProgPassword)
                 << Add(QStringLiteral("Solicitar \"modo normal\""), &TServiceCommands::ModoNormal)
                 << Add(QStringLiteral("Solicitar \"modo programação\""), &TServiceCommands::ModoProg)
                 << Add(QStringLiteral("Executar programa"), &TServiceCommands::Start)
                 << Add(QStringLiteral("Parar execução do programa"), &TServiceCommands::Stop)
                 << Add(QStringLiteral("Solicitar status"), &TServiceCommands::RequestStatus)
                 << Add(QStringLiteral("Reset (soft)"), &TServiceCommands::SoftReset);
    UpdateActions();
}

QAction* TServiceCommandBar::Add(const QString& caption, std::function<void()> TServiceCommands::*command) {
    QAction* action = addAction(caption);
    connect(action, &QAction::triggered, this, [this, command] {
        // The function is copied before it runs, so a SetCommands call made during run cannot
        // destroy the function while it executes.
        const std::function<void()> run = m_commands.*command;
        if (run) run();
        UpdateActions();
    });
    return action;
}

// Returns the first action whose text matches exactly, or nullptr when none does.
QAction* TServiceCommandBar::Find(const QString& caption) const {
    for (QAction* a : actions())
        if (a->text() == caption) return a;
    return nullptr;
}

void TServiceCommandBar::UpdateActions() {
    const TZkNetComm* link = m_link;
    const bool open = link && link->IsOpen();
    // Without a link, the state is taken as 0 and `open` is false, so no command is enabled.
    const TZkLinkState state = link ? link->LinkState() : TZkLinkState(0);
    // Controller commands need an open link that is idle, monitoring or in error, plus a compile
    // window that offers them.
    const bool ready = open && (state == lsIdle || state == lsMonitoring || state == lsError);
    for (QAction* a : std::as_const(m_controller)) a->setEnabled(m_commands.Available() && ready);
    m_address->setEnabled(bool(m_commands.ChangeNetAddress));
    m_close->setEnabled(open && !LinkStateBusy(state));
    // Abrir is enabled only when the compile window provides it, the link is closed and the link
    // is not connecting.
    m_open->setEnabled(bool(m_commands.CommOpen) && !open && state != lsConnecting);
}
