// Writes the standard installation data: vexa_stdgen <bin folder> <library folder>.

#include "stdlib/library_builder.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// Exactly two arguments must follow the program name, the bin folder and then the library folder;
// any other count prints the usage and exits with 2.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vexa_stdgen <bin folder> <library folder>\n");
        return 2;
    }
    QString error;
    // Any write failure exits with 1 after printing the error text that WriteInstallation set.
    if (!zkstd::WriteInstallation(args[1], args[2], error)) {
        std::fprintf(stderr, "vexa_stdgen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
