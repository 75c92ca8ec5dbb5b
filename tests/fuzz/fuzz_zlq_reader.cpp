// Fuzz target: the hardware configuration file reader (TZLQFile::LoadFromFile).
// Built with clang's libFuzzer (-fsanitize=fuzzer,address,undefined) and linked with
// vexa_compiler; libFuzzer calls LLVMFuzzerTestOneInput with each input as the file's bytes.
// Every question box is answered "yes", so a bad file is also read through the defaults path.

#include "compiler/zlq_file.h"
#include "model/base/prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class YesPrompter final : public Prompter {
public:
    int showBox(const BoxRequest&) override { return IDYES; }
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool installed = (InstallPrompter(std::make_unique<YesPrompter>()), true);
    (void)installed;
    const QString path = dir.filePath(QStringLiteral("fuzz.zlq"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TZLQFile zlq;
    zlq.SetFileName(path);
    bool missing = false;
    if (zlq.LoadFromFile(true, missing)) {
        // What the compiler and the download read of the record.
        (void)zlq.Config().Pack();
        (void)zlq.Config().ProgramNameText();
        (void)zlq.Config().PasswordText();
    }
    return 0;
}
