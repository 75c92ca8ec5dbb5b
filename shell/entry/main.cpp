#include "model/ui/qt_prompter.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexa - Editor"));
    InstallPrompter(std::make_unique<QtPrompter>());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vexa - Editor"));
    window.setCentralWidget(new QMdiArea);
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
