// The library list (zkstdpk.dld), read from a file as the program does.

#include "tests/fuzz/fuzz_support.h"

#include "model/files/library_list.h"

#include <QDir>
#include <QFile>

namespace {

// Loading and saving both go through the package's FileName, so the seeds and every input use this
// one file in the fuzz temporary directory.
QString ListPath() { return QDir(FuzzTempDir()).filePath(QStringLiteral("zkstdpk.dld")); }

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TDLDPackage package;
    package.FileName = ListPath();
    package.Clear();
    // The cleared package must be saved before its file can be read back as the empty seed; if the
    // save fails, no seed is added at all.
    if (!package.SaveToFile()) return;
    QFile empty(package.FileName);
    if (empty.open(QIODevice::ReadOnly)) seeds.Add(QStringLiteral("empty.dld"), empty.readAll());
    package.SetLibraries(1, {QStringLiteral("zk200\\basicos.dlx"), QStringLiteral("C:\\Lib\\tempo.dlx")});
    package.SetLibraries(2, {QStringLiteral("zk201/básicos.dlx")});
    // The file is read again after the lists for targets 1 and 2 are set and becomes the sample
    // seed.
    QFile file(package.FileName);
    if (file.open(QIODevice::ReadOnly)) seeds.Add(QStringLiteral("sample.dld"), file.readAll());
}

void FuzzOneInput(const QByteArray& data) {
    TDLDPackage package;
    package.FileName = ListPath();
    if (!FuzzWriteFile(package.FileName, data)) return;
    if (!package.LoadFromFile()) return;
    QStringList libraries;
    // Targets 1 to 3 are read into one list; each path collected is passed through
    // ExpandLibraryPath, and its result is dropped.
    for (int target : {1, 2, 3}) package.GetLibraries(target, libraries);
    for (const QString& path : libraries) ExpandLibraryPath(path);
}
