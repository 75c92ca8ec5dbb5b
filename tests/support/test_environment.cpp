#include "tests/support/test_environment.h"

#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

namespace {
QTemporaryDir* g_scratch = nullptr;
QByteArray g_path;
} // namespace

void PrepareTestEnvironment() {
    // Honour LC_ALL/LANG so a run under pt_BR really parses under it.
    std::setlocale(LC_ALL, "");
    g_scratch = new QTemporaryDir; // freed at exit by the OS; the folder by atexit below
    g_path = g_scratch->path().toLocal8Bit();
    setenv("XDG_CONFIG_HOME", g_path.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::atexit([] {
        delete g_scratch;
        g_scratch = nullptr;
    });
}

const char* TestScratchDir() { return g_path.constData(); }
