// Compiling an intermediate program text (.zlp) into a program image, as the compile window
// does: the first input byte picks the model (1 to 3), the rest is the plain text, which is
// enciphered into the file the compiler reads. The device descriptions are those the
// installation carries; every input starts without a hardware file (the defaults), so one
// input's successful compile does not change the next.

#include "tests/fuzz/zlp_lines.h"

#include "compiler/cpl_compiler.h"
#include "model/diagram/primitive.h"
#include "stdlib/block_table.h"
#include "stdlib/library_builder.h"

#include <algorithm>

namespace {

QString PathIn(const QString& name) { return QDir(FuzzTempDir()).filePath(name); }

QString DeviceFile() {
    static const QString path = [] {
        const QString file = PathIn(QStringLiteral("i2c_desc.txt"));
        return zkstd::WriteDeviceFile(file) ? file : QString();
    }();
    return path;
}

// The plain text the pre-compiler writes for a page of every standard block of the model, with
// one shared variable per type in the operands the user fills in (empty on failure).
QByteArray AllBlocksText(TZkModel model) {
    TZkPageSource page;
    for (const zkstd::StdBlock& b : zkstd::StandardBlocks()) {
        if (std::find(b.models.begin(), b.models.end(), model) == b.models.end()) continue;
        auto primitive = zkstd::BuildPrimitive(b, &page);
        for (int i = 0; i < primitive->Parameters.Count(); ++i) {
            TZkSocket& s = primitive->Parameters.GetParameter(i)->Socket();
            if (!s.Value.isEmpty() || s.Kind != TZkSocket::KindVariable) continue;
            switch (s.DataType) {
            case dtInteger: s.Value = QStringLiteral("VI"); break;
            case dtWord: s.Value = QStringLiteral("VW"); break;
            case dtLongInt: s.Value = QStringLiteral("VL"); break;
            case dtReal: s.Value = QStringLiteral("VR"); break;
            case dtString: s.Value = QStringLiteral("VS"); break;
            default: break;
            }
        }
        page.Children.Add(std::move(primitive));
    }
    TPreCompiler pc;
    pc.OutputFileName = PathIn(QStringLiteral("todos.zlp"));
    pc.AddSource(&page, QStringLiteral("todos.zkg"));
    pc.Execute();
    QFile file(pc.OutputFileName);
    QByteArray text = pc.ErrorCount() == 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return !text.isEmpty() && ZkDecipherBuffer(text) ? text : QByteArray();
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    QByteArray sample = PrecompiledSample();
    if (!sample.isEmpty() && ZkDecipherBuffer(sample)) {
        for (TZkModel model : {mdl200, mdl201, mdl300})
            seeds.Add(QStringLiteral("sample-%1.txt").arg(model), char(model - 1) + sample);
    }
    for (TZkModel model : {mdl200, mdl201, mdl300}) {
        const QByteArray text = AllBlocksText(model);
        if (!text.isEmpty()) seeds.Add(QStringLiteral("all-blocks-%1.txt").arg(model), char(model - 1) + text);
    }
}

void FuzzOneInput(const QByteArray& data) {
    if (data.isEmpty() || DeviceFile().isEmpty()) return;
    QByteArray text = data.mid(1);
    const QString zlp = PathIn(QStringLiteral("fuzz.zlp"));
    if (!ZkEncipherBuffer(text) || !FuzzWriteFile(zlp, text)) return;
    QFile::remove(PathIn(QStringLiteral("fuzz.zlq")));
    TCplAeeCompiler compiler;
    compiler.SetDeviceFileName(DeviceFile());
    compiler.SetFileName(zlp);
    compiler.SetDeviceModel(TZkModel(std::uint8_t(data[0]) % 3 + 1));
    compiler.SetOnMessage([](const QString&, std::uint32_t, std::uint32_t, int, int) {});
    if (!compiler.Compile()) return;
    // What the download and the windows take of a compiled program.
    compiler.PadImage();
    std::uint32_t sum = 0;
    for (int i = 0; i < compiler.GetImageWordCount() + 8; ++i) sum += compiler.GetImageWord(i);
    (void)sum;
    (void)compiler.GetProgramCRC();
    TZkHardwareConfig hw;
    compiler.GetHwConfig(hw);
    compiler.EnumNodes([](const QString&, int, TZkDataType) {});
    compiler.EnumVariables([](const QString&, int) {});
    compiler.EnumRamTables([](const QString&, int, int, char) {});
}
