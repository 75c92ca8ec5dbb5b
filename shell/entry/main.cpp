// The program entry: the application, the main window and its start; the message loop runs
// only after a complete start.
#include "editor/ui/page_view.h"
#include "link/ui/form_modem_connection.h"
#include "model/base/command_line.h"
#include "model/ui/qt_prompter.h"
#include "platform/memory_tuning.h"
#include "platform/system_language.h"
#include "shell/file_arguments.h"
#include "shell/program_images.h"
#include "shell/termination_request.h"
#include "shell/ui/main_form.h"
#include "shell/ui/vexa_application.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    // A file manager starts the program with the files alone: they become the switches that
    // open them before anything reads the command line.
    QStringList given;
    for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    std::vector<QByteArray> storage;
    for (const QString& argument : FileArgumentsAsSwitches(given)) storage.push_back(argument.toLocal8Bit());
    std::vector<char*> arguments{argv[0]};
    for (QByteArray& argument : storage) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    int count = int(arguments.size()) - 1;
    TVexaApplication app(count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Vexa - Editor"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallProgramLanguage();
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
