#include "tests/support/test_environment.h"

#include "tests/support/fake_secret_store.h"

#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {
QTemporaryDir* g_scratch = nullptr;
QByteArray g_path;
} // namespace

void PrepareTestEnvironment() {
    // Honour LC_ALL/LANG so a run under pt_BR really parses under it. A run that names the
    // locale it needs in VEXA_TEST_LOCALE fails when that locale is missing, rather than
    // passing under the C locale.
    const char* required = std::getenv("VEXA_TEST_LOCALE");
    const char* selected = std::setlocale(LC_ALL, required && *required ? required : "");
    if (required && *required && !selected) {
        std::fprintf(stderr, "The locale %s this test run needs is not installed (scripts/setup makes it).\n", required);
        std::exit(2);
    }
    g_scratch = new QTemporaryDir; // freed at exit by the OS; the folder by atexit below
    g_path = g_scratch->path().toLocal8Bit();
    setenv("XDG_CONFIG_HOME", g_path.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Tests never reach the desktop's real secret store: by default there is none.
    InstallSecretStore(std::make_unique<FakeSecretStore>(false));
    std::atexit([] {
        delete g_scratch;
        g_scratch = nullptr;
    });
}

const char* TestScratchDir() { return g_path.constData(); }
