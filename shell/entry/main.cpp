// The program entry: the application, the main window and its start; the message loop runs
// only after a complete start.
#include "editor/ui/page_view.h"
#include "link/ui/form_modem_connection.h"
#include "model/base/command_line.h"
#include "model/ui/qt_prompter.h"
#include "shell/program_images.h"
#include "shell/termination_request.h"
#include "shell/ui/main_form.h"
#include "shell/ui/vexa_application.h"

#include <cstdio>

int main(int argc, char** argv) {
    TVexaApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexa - Editor"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallPrompter(std::make_unique<QtPrompter>());
    // The modem driver asks for its number through the link's own dialog.
    InstallModemDialog();
    // One page in a plain window, without the main window.
    if (HasSwitch(QStringLiteral("-vpage"))) return RunPageView();

    ShellFactory factory;
    auto* form = new TFormMain(factory);
    int result = 1;
    if (form->StartUp()) {
        // Asked to end by the system, the program closes its window as the user would.
        TerminationRequest termination([form] { form->close(); });
        form->show();
        result = app.exec();
    } else {
        // A start that ends early says why instead of vanishing.
        std::fprintf(stderr, "Vexa - Editor: a inicialização foi interrompida: %s\n",
                     form->StartUpFailure().toLocal8Bit().constData());
    }
    delete form;
    return result;
}
