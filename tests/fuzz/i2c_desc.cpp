// The device description file (i2c_desc.txt) as the compiler reads it: the input is the file's
// bytes. A reading that succeeds holds at most 32 devices, names of at most 16 characters and
// an even number of step codes, the stored step count one less.

#include "tests/fuzz/fuzz_support.h"

#include "compiler/i2c_desc.h"
#include "stdlib/library_builder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {
QString PathIn(const QString& name) { return QDir(FuzzTempDir()).filePath(name); }
} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    // The file the installation carries, and the same with LF line ends and no comments.
    const QString installed = PathIn(QStringLiteral("instalado.txt"));
    QFile file(installed);
    if (!zkstd::WriteDeviceFile(installed) || !file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.readAll();
    seeds.Add(QStringLiteral("installed.txt"), text);
    QByteArray bare;
    for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith(';')) bare += line.trimmed() + '\n';
    seeds.Add(QStringLiteral("bare.txt"), bare);
}

void FuzzOneInput(const QByteArray& data) {
    const QString path = PathIn(QStringLiteral("i2c_desc.txt"));
    if (!FuzzWriteFile(path, data)) return;
    const TAeeI2cReadResult result = AeeReadDeviceFile(path);
    if (!result.Ok) return;
    if (result.Devices.size() > std::size_t(kI2cMaxDevices)) std::abort();
    for (const TAeeI2cDevice& d : result.Devices) {
        if (d.Name.size() > kI2cMaxNameLength || d.Codes.size() % 2 || d.StepCount != int(d.Codes.size()) - 1) std::abort();
    }
}
