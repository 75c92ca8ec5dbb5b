// The model's writers on a real full disk, and its readers on files too large or junk.

#include "model/files/library_list.h"
#include "model/files/library_source.h"
#include "model/files/macro.h"
#include "model/files/page_source.h"
#include "tests/model/page_fixtures.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using pagefix::AddBlock;

const QString kCannotCreate = QStringLiteral("Não foi possível criar e/ou abrir o arquivo ");

template <class Container>
void AddBlocks(Container& container, int count) {
    for (int i = 0; i < count; ++i) AddBlock(container, QStringLiteral("B%1").arg(i), (i % 20) * 8, (i / 20) * 6);
}

// Fills Content with Count blocks and saves Source to Path.
bool SaveWithBlocks(TZkSource& source, TZkSrcContainer& content, const QString& path, int count) {
    AddBlocks(content, count);
    return source.SaveToFile(path);
}

QString CannotCreate(const QString& path) { return kCannotCreate + path; }

struct Writer {
    const char* kind;
    // Saves a document of about Count elements to Path; false when the save failed.
    std::function<bool(const QString& path, int count)> save;
    // The box a failed save shows before the system's reason.
    std::function<QString(const QString& path)> text;
};

const Writer kWriters[] = {
    {"page",
     [](const QString& path, int count) {
         TZkPageSource page;
         return SaveWithBlocks(page, page, path, count);
     },
     CannotCreate},
    {"macro page",
     [](const QString& path, int count) {
         TZkPageSource page;
         page.Kind = TZkPageSource::KindMacroPage;
         return SaveWithBlocks(page, page, path, count);
     },
     CannotCreate},
    {"macro",
     [](const QString& path, int count) {
         TZkMacroFile file;
         return SaveWithBlocks(file, *file.AddNewChild<TZkMacro>(), path, count);
     },
     CannotCreate},
    {"library",
     [](const QString& path, int count) {
         TDLXSource library;
         return SaveWithBlocks(library, library, path, count);
     },
     CannotCreate},
    {"library list",
     [](const QString& path, int count) {
         TDLDPackage package;
         package.FileName = path;
         QStringList libraries;
         for (int i = 0; i < count * 10; ++i) libraries << QStringLiteral("biblioteca%1.dlx").arg(i);
         return package.SetLibraries(1, libraries);
     },
     [](const QString&) { return QStringLiteral("Erro ao gravar lista de bibliotecas de componentes."); }},
};

} // namespace

TEST(FullDisk, EveryModelWriterKeepsTheOldFileAndSaysWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    // The user's files, written while there was room: one element each.
    for (const Writer& w : kWriters) {
        ScopedPrompter p;
        ASSERT_TRUE(w.save(disk.file(QString::fromLatin1(w.kind)), 1)) << w.kind;
    }
    QMap<QString, QByteArray> old;
    for (const Writer& w : kWriters) old[QString::fromLatin1(w.kind)] = disk.bytesOf(QString::fromLatin1(w.kind));
    ASSERT_TRUE(disk.fill());

    // A small save (a few hundred bytes, all in one buffered write) and a large one.
    for (const Writer& w : kWriters) {
        for (const int count : {1, 400}) {
            SCOPED_TRACE(std::string(w.kind) + ", elements: " + std::to_string(count));
            const QString name = QString::fromLatin1(w.kind);
            ScopedPrompter p;
            EXPECT_FALSE(w.save(disk.file(name), count));
            EXPECT_EQ(p->texts(), QStringList{w.text(disk.file(name)) + QStringLiteral("\r\n") + DiskFullText()});
            EXPECT_EQ(disk.bytesOf(name), old[name]);
        }
    }
}

namespace {

// A file of Size bytes that takes no room on the disk: Start, then a hole.
QString SparseFile(const QTemporaryDir& dir, const QByteArray& start, qint64 size) {
    const QString path = dir.filePath(QStringLiteral("big.zkg"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(start) != start.size() || !f.resize(size)) return {};
    return path;
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(FullDisk, HugePagesAreRefusedBeforeTheyAreRead) {
    QTemporaryDir dir;
    TZkPageSource page;
    AddBlocks(page, 1);
    const QByteArray valid = pagefix::Saved(page);
    constexpr qint64 kGiB = qint64(1) << 30;

    // Junk of 1 GiB: refused by its header, without reading the rest.
    {
        const QString path = SparseFile(dir, QByteArray(334, 'x'), kGiB);
        ASSERT_FALSE(path.isEmpty());
        const long before = PeakMemoryKiB();
        ScopedPrompter p;
        TZkPageSource loaded;
        EXPECT_FALSE(loaded.LoadFromFile(path));
        EXPECT_EQ(p->texts(),
                  QStringList{QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido.")});
        EXPECT_LT(PeakMemoryKiB() - before, 64 * 1024) << "the junk was read";
    }
    // A page header followed by far more than any diagram: refused with its size.
    {
        const QString path = SparseFile(dir, valid, 100 * 1024 * 1024);
        ASSERT_FALSE(path.isEmpty());
        const long before = PeakMemoryKiB();
        ScopedPrompter p;
        TZkPageSource loaded;
        EXPECT_FALSE(loaded.LoadFromFile(path));
        EXPECT_EQ(p->texts(), QStringList{QStringLiteral(
                                  "O arquivo é grande demais para ser um fonte Zlk (100 MB; o limite é 64 MB).")});
        EXPECT_LT(PeakMemoryKiB() - before, 64 * 1024) << "the file was read";
    }
    // A real page still loads from its file.
    {
        const QString path = dir.filePath(QStringLiteral("ok.zkg"));
        ScopedPrompter p;
        ASSERT_TRUE(page.SaveToFile(path));
        TZkPageSource loaded;
        EXPECT_TRUE(loaded.LoadFromFile(path));
        EXPECT_EQ(loaded.Count(), 1);
        EXPECT_TRUE(p->boxes.empty());
    }
}
