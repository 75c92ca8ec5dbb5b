// The hardware configuration file (.zlq) as the compiler loads it: the input is the file's
// bytes. A bad file is also read through the defaults path, since every question is answered
// with its first button (Yes). What was loaded is saved and loaded again and must come back
// the same.

#include "tests/fuzz/fuzz_support.h"

#include "compiler/zlq_file.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

QString PathIn(const QString& name) { return QDir(FuzzTempDir()).filePath(name); }

// The file the writer makes of the record, read back from where it saved it.
QByteArray Saved(TZLQFile& zlq) {
    QFile file(zlq.FileName());
    return zlq.SaveToFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TZLQFile defaults;
    defaults.SetFileName(PathIn(QStringLiteral("padrao.zlp")));
    defaults.SetDefaults();
    const QByteArray plain = Saved(defaults);
    if (plain.isEmpty()) return;
    seeds.Add(QStringLiteral("defaults.zlq"), plain);

    TZLQFile edited;
    edited.SetFileName(PathIn(QStringLiteral("maquina.zlp")));
    edited.SetDefaults();
    TZkHardwareConfig& c = edited.Config();
    c.SetProgramName(QStringLiteral("Prensa"));
    c.SetPassword(QStringLiteral("Açúcar9"));
    c.AuthorCode = 4321;
    c.NetworkAddress = 17;
    c.ScanList.fill(0xFFFF);
    c.ScanList[0] = 17;
    c.ScanList[1] = 3;
    c.SerialFormat = 0x2005;
    c.IoFlags = 0x3F;
    c.DaResolution = 0x0400;
    c.AdModes = 0x0F;
    c.ExtraPortSpeeds = 0x0305;
    seeds.Add(QStringLiteral("edited.zlq"), Saved(edited));
    // An older version of the record and a cut file (the defaults path).
    QByteArray older = plain;
    older[4] = char(0x00);
    older[5] = char(0x00);
    seeds.Add(QStringLiteral("older.zlq"), older);
    seeds.Add(QStringLiteral("cut.zlq"), plain.left(kZlqFileSize / 2));
}

void FuzzOneInput(const QByteArray& data) {
    const QString path = PathIn(QStringLiteral("fuzz.zlq"));
    if (!FuzzWriteFile(path, data)) return;
    TZLQFile zlq;
    zlq.SetFileName(path);
    bool missing = false;
    if (!zlq.LoadFromFile(true, missing)) return;
    // What the compiler and the download read of the record.
    (void)zlq.Config().Pack();
    (void)zlq.Config().ProgramNameText();
    (void)zlq.Config().PasswordText();

    zlq.SetFileName(PathIn(QStringLiteral("again.zlq")));
    if (!zlq.SaveToFile()) std::abort();
    TZLQFile again;
    again.SetFileName(zlq.FileName());
    if (!again.LoadFromFile(true, missing) || !(again.Config() == zlq.Config())) std::abort();
}
