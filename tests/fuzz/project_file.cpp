// Project files (.zkp): the input is the file's bytes, read as an open reads them, then the
// page list is cleaned up and every page path looked up as the tree does. A project that reads
// is written back and read again: the second reading must find the same pages.

#include "tests/fuzz/fuzz_support.h"

#include "shell/project_sources.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

QString PathIn(const QString& name) { return QDir(FuzzTempDir()).filePath(name); }

QByteArray Written(TProjectSources& project, const QString& name) {
    const QString path = PathIn(name);
    QFile file(path);
    return project.WriteProjectFile(path) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TProjectSources empty;
    seeds.Add(QStringLiteral("empty.zkp"), Written(empty, QStringLiteral("empty.zkp")));

    TProjectSources project;
    project.Header.Model = 2;
    project.Header.Notes = QStringLiteral("Linha de envase\r\nRevisão 3");
    project.Pages = {QStringLiteral("p1.zkg"), QStringLiteral("Paginas\\P2.ZKG"), QStringLiteral("macro.zkm")};
    seeds.Add(QStringLiteral("three-pages.zkp"), Written(project, QStringLiteral("three.zkp")));
}

void FuzzOneInput(const QByteArray& data) {
    const QString path = PathIn(QStringLiteral("fuzz.zkp"));
    if (!FuzzWriteFile(path, data)) return;
    TProjectSources project;
    project.FileName = path;
    if (!project.ReadProjectFile(path)) return;
    TProjectSources::RemoveDuplicates(project.Pages);
    for (const QString& page : project.Pages) (void)project.GetPageFullPath(page);

    const QStringList pages = project.Pages;
    const QString again = PathIn(QStringLiteral("again.zkp"));
    if (!project.WriteProjectFile(again)) return; // e.g. more pages than a file may hold
    TProjectSources reread;
    reread.FileName = again;
    if (!reread.ReadProjectFile(again) || reread.Pages != pages) std::abort();
}
