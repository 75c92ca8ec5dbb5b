/*
 * Presents the single compile and interface form to the main window through the
 * CompileInterfaceWindow interface. The form is held in a QPointer, so once it is destroyed every
 * forwarding method finds null and does nothing, or returns 0 or false. showWindow gets the form
 * from ShowCompileInterface, brings it forward, and wires it to the main window only when it was
 * newly made. That wiring covers the session options from the configuration, the compiler log,
 * message clicks and the two state signals. setModel stores the model even without a form, so the
 * next form shown gets it.
 */
#include "shell/ui/compile_interface_adapter.h"

#include "compiler/ui/compile_messages.h"
#include "link/net_comm_vexa.h"
#include "online/program_session.h"
#include "online/ui/compile_window.h"
#include "shell/logging.h"
#include "shell/ui/main_form.h"

#include <QMdiArea>
#include <QMdiSubWindow>

// In front of the work area's windows, active and holding the main window's focus. Shown
// while a file dialog still held the activation (Ctrl+F5), it would otherwise lose both to the
// page window that had the focus, as soon as the main window is active again.
void CompileInterfaceAdapter::BringToFront(TFormCompileInterface& form) {
    // The parent is a QMdiSubWindow only when the form lives in the work area; otherwise only the
    // focus and the activation of the main window apply.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget())) {
        m_main.WorkArea()->setActiveSubWindow(sub);
        sub->raise();
    }
    form.setFocus(Qt::OtherFocusReason);
    m_main.raise();
    m_main.activateWindow();
}

// The model starts as the main window's target model until setModel changes it.
CompileInterfaceAdapter::CompileInterfaceAdapter(TFormMain& main) : m_main(main), m_model(main.TargetModel) {}

QObject* CompileInterfaceAdapter::messageTarget() { return m_form.data(); }

void CompileInterfaceAdapter::setModel(TZkModel model) {
    m_model = model;
    if (m_form) m_form->SetDeviceModel(model);
}

void CompileInterfaceAdapter::closeWindow() {
    if (m_form) m_form->close();
}

void CompileInterfaceAdapter::showWindow() {
    // Read before the call: an empty pointer here means the form returned next is new and still
    // needs its wiring.
    const bool made = !m_form;
    TZkNetCommVexa* link = m_main.Link() ? m_main.Link()->netComm() : nullptr;
    TFormCompileInterface* form = ShowCompileInterface(m_main.WorkArea(), link, m_model);
    m_form = form;
    if (form) BringToFront(*form);
    // A reused form is already wired; wiring it again would connect every signal a second time.
    if (!form || !made) return;
    TCplProgramSession& session = form->Session();
    if (const TCommonConfig* config = m_main.Config()) {
        // Only a stored 1 turns an option on; 0 or any other value turns it off.
        session.WarnBeforeSend = config->Params.WarnBeforeProgram == 1;
        session.ShowSendSuccess = config->Params.SuccessSendMessage == 1;
    }
    form->SetLogWindow(m_main.Desktop().CompilerLog());
    TFormMain* main = &m_main;
    // The lambda captures the main window, not the adapter. A reference that does not convert to
    // TCompileMessageRef is ignored.
    form->OnMessageClick = [main](const QString& text, const QVariant& reference) {
        if (!reference.canConvert<TCompileMessageRef>()) return;
        MainPageActions& pages = main->PageActions();
        pages.ShowBlockInPage(pages.FindMessageObject(reference.value<TCompileMessageRef>()), text);
    };
    // The menus are the context: the form may outlive them while the main window is destroyed.
    QObject::connect(form, &TFormCompileInterface::CompilerStateChanged, &main->Menus(),
                     [main] { main->ActionStateChanged(); });
    QObject::connect(form, &TFormCompileInterface::Closed, &main->Menus(), [main] { main->ActionStateChanged(); });
}

void CompileInterfaceAdapter::openProgram(const QString& fileName) {
    if (m_form) m_form->OpenProgram(fileName);
}

int CompileInterfaceAdapter::programState() const {
    TFormCompileInterface* form = m_form;
    // Without a form the state is 0.
    return form ? int(form->Session().ProgramState()) : 0;
}

bool CompileInterfaceAdapter::busy() const {
    TFormCompileInterface* form = m_form;
    return form && form->Session().Busy();
}

bool CompileInterfaceAdapter::isActive() const {
    if (!m_form) return false;
    QMdiSubWindow* current = m_main.WorkArea()->currentSubWindow();
    // Both comparisons are made because the current subwindow may be the form itself or the frame
    // that holds it as its widget.
    return current && (static_cast<QWidget*>(current) == m_form.data() || current->widget() == m_form.data());
}

void CompileInterfaceAdapter::compile() {
    if (m_form) m_form->Compile();
}

void CompileInterfaceAdapter::closeProgram() {
    if (m_form) m_form->CloseProgram();
}

void CompileInterfaceAdapter::sendProgram() {
    if (m_form) m_form->SendProgram();
}

void CompileInterfaceAdapter::cancelSend() {
    if (m_form) m_form->CancelSend();
}

void CompileInterfaceAdapter::sendFirmware() {
    if (m_form) m_form->SendFirmware();
}

void CompileInterfaceAdapter::configHardware() {
    if (m_form) m_form->ConfigHardware(true);
}

void CompileInterfaceAdapter::addPreCompileMessages(const TSpecialGrid& grid) {
    if (m_form) m_form->AddPreCompileMessages(grid);
}
