// Fuzz target: compiling an intermediate program text (.zlp) into a program image.
// Built with clang's libFuzzer (-fsanitize=fuzzer,address,undefined) and linked with
// vexa_compiler; libFuzzer calls LLVMFuzzerTestOneInput with each input: the first byte picks
// the model (1 to 3), the rest is the plain text, which is enciphered into the file the
// compiler reads. A seed corpus is any text the pre-compiler writes, deciphered.

#include "compiler/cpl_compiler.h"
#include "compiler/zk_cipher.h"
#include "model/base/prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class QuietPrompter final : public Prompter {
public:
    int showBox(const BoxRequest& box) override { return box.defaultButton(); }
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool ready = [] {
        InstallPrompter(std::make_unique<QuietPrompter>());
        QFile i2c(dir.filePath(QStringLiteral("i2c_desc.txt")));
        if (i2c.open(QIODevice::WriteOnly)) i2c.write("SENSOR_TEMP\r\nI 3 A C W R K F\r\n");
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (!ZkEncipherBuffer(text)) return 0;
    const QString zlp = dir.filePath(QStringLiteral("fuzz.zlp"));
    {
        QFile f(zlp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(text);
    }
    TCplAeeCompiler compiler;
    compiler.SetDeviceFileName(dir.filePath(QStringLiteral("i2c_desc.txt")));
    compiler.SetFileName(zlp);
    compiler.SetDeviceModel(TZkModel(data[0] % 3 + 1));
    compiler.SetOnMessage([](const QString&, std::uint32_t, std::uint32_t, int, int) {});
    if (compiler.Compile()) {
        compiler.PadImage();
        std::uint32_t sum = 0;
        for (int i = 0; i < compiler.GetImageWordCount() + 8; ++i) sum += compiler.GetImageWord(i);
        (void)sum;
        compiler.EnumNodes([](const QString&, int, TZkDataType) {});
        compiler.EnumVariables([](const QString&, int) {});
        compiler.EnumRamTables([](const QString&, int, int, char) {});
    }
    return 0;
}
