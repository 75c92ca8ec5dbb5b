/*
 * Wraps each target's two functions in libFuzzer's entry points. Both entry points call Prepare
 * first, which sets up the process once. Initialization with --write-seeds runs the target's seed
 * writer and ends the process: with 0 when at least one seed file was written, 1 otherwise. Each
 * input is handed on through fromRawData, so the bytes are not copied and stay valid only during
 * the call.
 */
#include "tests/fuzz/fuzz_support.h"

#include "model/base/prompter.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Every box takes its first button (Yes, OK): the readers then go the longest way.
class SilentPrompter final : public Prompter {
public:
    // A box with no buttons gets 0.
    int showBox(const BoxRequest& box) override {
        const QList<int> buttons = box.buttons();
        return buttons.isEmpty() ? 0 : buttons.first();
    }
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// Keys kept in memory only.
class MemorySettingsStore final : public SettingsStore {
public:
    bool keyExists(const QString& key) override { return m_keys.contains(key); }
    bool readKey(const QString& key, SettingsKey& values) override {
        if (!m_keys.contains(key)) return false;
        values = m_keys.value(key);
        return true;
    }
    // Merges: names in values are added or replaced, and names already in the key stay.
    bool writeKey(const QString& key, const SettingsKey& values) override {
        SettingsKey& stored = m_keys[key];
        for (auto it = values.values().cbegin(); it != values.values().cend(); ++it)
            stored.values().insert(it.key(), it.value());
        return true;
    }
    bool deleteKey(const QString& key) override { return m_keys.remove(key) > 0; }

private:
    QMap<QString, SettingsKey> m_keys;
};

int g_argc = 1;
char g_arg0[] = "fuzz";
char* g_argv[] = {g_arg0, nullptr};

// Runs once per process. argc and argv are globals because QCoreApplication keeps referring to
// them for its whole life.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(g_argc, g_argv);
    InstallPrompter(std::make_unique<SilentPrompter>());
    InstallSettingsStore(std::make_unique<MemorySettingsStore>());
}

} // namespace

void FuzzSeeds::Add(const QString& name, const QByteArray& bytes) {
    if (FuzzWriteFile(QDir(m_dir).filePath(name), bytes)) ++m_count;
}

QString FuzzTempDir() {
    static QTemporaryDir dir;
    return dir.path();
}

bool FuzzWriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open counts as failure, and so does a short write.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Prepare();
    // The flag needs a folder after it; as the last argument it is ignored and fuzzing goes on.
    for (int i = 1; i + 1 < *argc; ++i) {
        if (std::strcmp((*argv)[i], "--write-seeds") != 0) continue;
        const QString dir = QString::fromLocal8Bit((*argv)[i + 1]);
        QDir().mkpath(dir);
        FuzzSeeds seeds(dir);
        WriteFuzzSeeds(seeds);
        std::fprintf(stderr, "%d seeds written to %s\n", seeds.Count(), (*argv)[i + 1]);
        std::exit(seeds.Count() > 0 ? 0 : 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prepare();
    FuzzOneInput(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
