/*
 * Exercises TProjectSources, which turns a .zkp file into a header and a list of page paths.
 * Writing must produce exactly the bytes HandMadeProject lays out. Reading refuses bad headers and
 * bad page counts with one message each. Failed writes, a full disk included, leave the old file
 * and the Modified flag untouched. Further tests cover Save As rebasing relative page paths, the
 * questions asked about missing pages and on close, and how pages are matched by file name. Every
 * message box goes to the ScopedPrompter, whose queued answers and paths take the user's place.
 */
#include "model/base/byte_io.h"
#include "platform/file_saver.h"
#include "shell/project_sources.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty bytes, so comparisons fail instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    // Creates the folders first, so pages can sit in sub-folders such as old/sub.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A header made by hand, byte by byte, with the page list text after it.
QByteArray HandMadeProject(std::uint16_t version, std::int32_t n, const QByteArray& list) {
    // The fixed part is 561 zero-filled bytes, followed by the four-byte list length and then the
    // list. The written project must match these offsets: version at 4 with the low byte first,
    // name at 6, model at 135 and notes at 160.
    QByteArray b(561, '\0');
    b[0] = '\x06';
    b[1] = '\x22';
    b[2] = '\x87';
    b[3] = '\xDF';
    b[4] = char(version & 0xFF);
    b[5] = char(version >> 8);
    const QByteArray name("Esta\xE7\xE3o Norte");
    b.replace(6, name.size(), name);
    b[135] = '\x02';
    const QByteArray notes("Notas: \xE1gua e \xF3leo");
    b.replace(160, notes.size(), notes);
    QByteArray count(4, '\0');
    // Little-endian, so -1 becomes four 0xFF bytes.
    count[0] = char(n & 0xFF);
    count[1] = char((n >> 8) & 0xFF);
    count[2] = char((n >> 16) & 0xFF);
    count[3] = char((n >> 24) & 0xFF);
    return b + count + list;
}

class ProjectTest : public ::testing::Test {
protected:
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    void MakePage(const QString& relative) { WriteAll(Path(relative), "page"); }

    TProjectSources OpenedOn(const QString& file) {
        TProjectSources project;
        // On failure the prompter's texts, joined by '|', show why the project did not open.
        EXPECT_TRUE(project.OpenProject(file)) << m_prompter->texts().join(u'|').toStdString();
        return project;
    }

    QTemporaryDir m_dir;
    // Records every message box the code under test shows, and supplies the answers and file names
    // queued in it.
    ScopedPrompter m_prompter;
};

TEST_F(ProjectTest, WrittenProjectEqualsTheHandMadeBytes) {
    TProjectSources project;
    project.Header.Name = QStringLiteral("Estação Norte");
    project.Header.Model = 2;
    project.Header.Notes = QStringLiteral("Notas: água e óleo");
    project.Pages = {QStringLiteral("p1.zkg"), QStringLiteral("sub/p2.zkg")};
    project.Modified = true;
    ASSERT_TRUE(project.WriteProjectFile(Path("golden.zkp")));
    EXPECT_FALSE(project.Modified);
    const QByteArray list("p1.zkg\r\nsub/p2.zkg\r\n");
    // The length field counts bytes of list text, not pages: 8 for p1.zkg plus CRLF and 12 for
    // sub/p2.zkg plus CRLF give 20.
    EXPECT_EQ(ReadAll(Path("golden.zkp")), HandMadeProject(0x0101, list.size(), list));

    // And it reads back.
    TProjectSources again;
    ASSERT_TRUE(again.ReadProjectFile(Path("golden.zkp")));
    EXPECT_EQ(again.Header.Name, project.Header.Name);
    EXPECT_EQ(again.Header.Notes, project.Header.Notes);
    EXPECT_EQ(again.Header.Model, 2u);
    EXPECT_EQ(again.Pages, project.Pages);
}

TEST_F(ProjectTest, ReadRefusesBadFilesWithTheirMessages) {
    const QString corrupt = QStringLiteral(
        "Erro ao abrir o projeto.\r\nO arquivo de projeto não é original deste "
        "editor ou pode estar corrompido.");
    QByteArray badMagic = HandMadeProject(0x0101, 0, {});
    // Changing only the first byte is enough to fail the file-type check.
    badMagic[0] = '\x07';
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        int help;
    } cases[] = {
        {"short", HandMadeProject(0x0101, 0, {}).left(560), corrupt, 0},
        {"bad magic", badMagic, QStringLiteral("O arquivo indicado não é um projeto original deste editor."), 0},
        {"old version", HandMadeProject(0x0100, 0, {}),
         QStringLiteral("O projeto possui versão incompatível com esta versão do editor."), 25010},
        {"count -1", HandMadeProject(0x0101, -1, {}), corrupt, 0},
        {"count 1025", HandMadeProject(0x0101, 1025, QByteArray(1025, 'a')), corrupt, 0},
        {"count past the end", HandMadeProject(0x0101, 20, "p1.zkg\r\n"), corrupt, 0},
    };
    // Each bad file must give exactly one box with the expected text and help number, and must
    // leave the page list as it was. The short case ends one byte inside the fixed part. Count
    // 1025 fails even though all 1025 bytes are there, so 1024 is the largest list. Count 20 asks
    // for more than the 8 bytes present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter->boxes.clear();
        WriteAll(Path("bad.zkp"), c.bytes);
        TProjectSources project;
        project.Pages = {QStringLiteral("kept.zkg")};
        EXPECT_FALSE(project.ReadProjectFile(Path("bad.zkp")));
        ASSERT_EQ(m_prompter->boxes.size(), 1u);
        EXPECT_EQ(m_prompter->boxes[0].box.text, c.text);
        EXPECT_EQ(m_prompter->boxes[0].box.help, c.help);
        EXPECT_EQ(project.Pages, QStringList{QStringLiteral("kept.zkg")});
    }

    // A count of 0 leaves the list as it was.
    WriteAll(Path("empty.zkp"), HandMadeProject(0x0101, 0, {}));
    TProjectSources project;
    project.Pages = {QStringLiteral("kept.zkg")};
    project.Modified = true;
    // A zero-length list is accepted: Pages keep their earlier entries while Modified is cleared.
    EXPECT_TRUE(project.ReadProjectFile(Path("empty.zkp")));
    EXPECT_EQ(project.Pages, QStringList{QStringLiteral("kept.zkg")});
    EXPECT_FALSE(project.Modified);

    // A missing file.
    m_prompter->boxes.clear();
    EXPECT_FALSE(project.ReadProjectFile(Path("none.zkp")));
    EXPECT_EQ(m_prompter->texts(),
              QStringList{QStringLiteral("O arquivo de projeto \"") + Path("none.zkp") + QStringLiteral("\" não existe!")});
}

TEST_F(ProjectTest, AFailedWriteKeepsTheOldFileByteForByte) {
    TProjectSources project;
    project.Pages = {QStringLiteral("p1.zkg")};
    ASSERT_TRUE(project.WriteProjectFile(Path("keep.zkp")));
    const QByteArray before = ReadAll(Path("keep.zkp"));

    // A list of more than 1024 bytes.
    for (int i = 0; i < 120; ++i) project.Pages << QStringLiteral("page%1.zkg").arg(i);
    project.Modified = true;
    EXPECT_FALSE(project.WriteProjectFile(Path("keep.zkp")));
    EXPECT_EQ(m_prompter->texts(), QStringList{QStringLiteral("Erro ao gravar arquivo de projeto.")});
    EXPECT_EQ(ReadAll(Path("keep.zkp")), before);
    EXPECT_TRUE(project.Modified);

    // A file that cannot be created (its folder is a file).
    m_prompter->boxes.clear();
    project.Pages = {QStringLiteral("p1.zkg")};
    // keep.zkp is a file, so the path below it fails with ENOTDIR, and the message appends the
    // system's error text after a line break.
    EXPECT_FALSE(project.WriteProjectFile(Path("keep.zkp/inner.zkp")));
    EXPECT_EQ(m_prompter->texts(), QStringList{QStringLiteral("O arquivo de projeto \"") + Path("keep.zkp/inner.zkp") +
                                               QStringLiteral("\" não pode ser criado!\r\n") + SystemErrorText(ENOTDIR)});
    EXPECT_EQ(ReadAll(Path("keep.zkp")), before);
}

TEST(ProjectFullDisk, TheOldProjectStaysAndStaysModified) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ScopedPrompter prompter;
    const QString name = disk.file(QStringLiteral("prj.zkp"));
    TProjectSources project;
    project.Pages = {QStringLiteral("p1.zkg")};
    ASSERT_TRUE(project.WriteProjectFile(name));
    const QByteArray before = disk.bytesOf(QStringLiteral("prj.zkp"));
    // The project was written while space was free; after fill, each save must fail with the
    // disk-full text, keep Modified set and leave those bytes as they were.
    ASSERT_TRUE(disk.fill());
    // One page, and a list near the format's limit.
    for (const int pages : {1, 80}) {
        SCOPED_TRACE(pages);
        prompter->boxes.clear();
        project.Pages.clear();
        for (int i = 0; i < pages; ++i) project.Pages << QStringLiteral("pg%1.zkg").arg(i);
        project.Modified = true;
        EXPECT_FALSE(project.WriteProjectFile(name));
        EXPECT_TRUE(project.Modified);
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Erro ao gravar arquivo de projeto.\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("prj.zkp")), before);
    }
}

TEST_F(ProjectTest, SaveAsIntoASiblingFolderRebasesThePaths) {
    MakePage("old/p1.zkg");
    MakePage("old/sub/p2.zkg");
    TProjectSources first;
    first.Pages = {QStringLiteral("p1.zkg"), QStringLiteral("sub/p2.zkg")};
    ASSERT_TRUE(first.WriteProjectFile(Path("old/prj.zkp")));

    TProjectSources project = OpenedOn(Path("old/prj.zkp"));
    QDir().mkpath(Path("new"));
    m_prompter->paths.push_back(Path("new/copy.zkp"));
    // SaveAs takes the new name from the queued path. Pages stored relative to old/ are rewritten
    // relative to new/, so p1.zkg becomes ../old/p1.zkg, and the new file holds the rewritten
    // text.
    ASSERT_TRUE(project.SaveAs());
    EXPECT_EQ(project.FileName, Path("new/copy.zkp"));
    EXPECT_EQ(project.Pages, (QStringList{QStringLiteral("../old/p1.zkg"), QStringLiteral("../old/sub/p2.zkg")}));
    EXPECT_NE(ReadAll(Path("new/copy.zkp")).indexOf("../old/sub/p2.zkg\r\n"), -1);

    // Opened afresh, the copy still finds both pages.
    TProjectSources copy = OpenedOn(Path("new/copy.zkp"));
    EXPECT_EQ(copy.Shown.size(), 2);
    EXPECT_EQ(copy.GetPageFullPath(copy.Pages.at(1)), Path("old/sub/p2.zkg"));
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(ProjectTest, SaveAsOntoAnExistingFileAsksAndAFailureChangesNothing) {
    MakePage("old/p1.zkg");
    TProjectSources first;
    first.Pages = {QStringLiteral("p1.zkg")};
    ASSERT_TRUE(first.WriteProjectFile(Path("old/prj.zkp")));
    WriteAll(Path("other/there.zkp"), "theirs");
    TProjectSources project = OpenedOn(Path("old/prj.zkp"));

    m_prompter->paths.push_back(Path("other/there.zkp"));
    // IDNO answers the replace question, so SaveAs gives up and the other file keeps its text.
    m_prompter->answers.push_back(IDNO);
    EXPECT_FALSE(project.SaveAs());
    EXPECT_EQ(m_prompter->texts(),
              QStringList{QStringLiteral("O arquivo de projeto indicado já existe.\r\n\r\nDeseja substituí-lo?")});
    EXPECT_EQ(ReadAll(Path("other/there.zkp")), QByteArray("theirs"));

    // A write that fails leaves the project on its old file with its old paths.
    m_prompter->paths.push_back(Path("other/there.zkp/x.zkp"));
    EXPECT_FALSE(project.SaveAs());
    EXPECT_EQ(project.FileName, Path("old/prj.zkp"));
    EXPECT_EQ(project.Pages, QStringList{QStringLiteral("p1.zkg")});
}

TEST_F(ProjectTest, AMissingPageAnsweredYesIsDroppedAndNoRefusesTheProject) {
    MakePage("p1.zkg");
    TProjectSources writer;
    writer.Pages = {QStringLiteral("p1.zkg"), QStringLiteral("gone.zkg")};
    ASSERT_TRUE(writer.WriteProjectFile(Path("prj.zkp")));

    // IDYES to the missing-page question drops gone.zkg and marks the project modified, because
    // the list no longer matches the file.
    m_prompter->answers.push_back(IDYES);
    TProjectSources yes = OpenedOn(Path("prj.zkp"));
    EXPECT_EQ(yes.Pages, QStringList{QStringLiteral("p1.zkg")});
    EXPECT_TRUE(yes.Modified);
    ASSERT_EQ(m_prompter->boxes.size(), 1u);
    EXPECT_TRUE(
        m_prompter->boxes[0].box.text.startsWith(QStringLiteral("O arquivo de fonte \"gone.zkg\", associado a "
                                                                "este projeto não foi encontrado.\r\n\r\n")));
    // The question defaults to No, the answer that refuses the project.
    EXPECT_EQ(m_prompter->boxes[0].box.defaultButton(), IDNO);

    m_prompter->answers.push_back(IDNO);
    TProjectSources no;
    int treeChanges = 0;
    no.OnTreeChanged = [&] { ++treeChanges; };
    // Answering No refuses the whole project: it ends closed with no pages, and OnTreeChanged
    // fires at least once.
    EXPECT_FALSE(no.OpenProject(Path("prj.zkp")));
    EXPECT_FALSE(no.ProjectOpen);
    EXPECT_TRUE(no.Shown.isEmpty());
    EXPECT_TRUE(no.Pages.isEmpty());
    EXPECT_GT(treeChanges, 0);
}

TEST_F(ProjectTest, AReadOnlyProjectOpens) {
    MakePage("p1.zkg");
    TProjectSources writer;
    writer.Pages = {QStringLiteral("p1.zkg")};
    ASSERT_TRUE(writer.WriteProjectFile(Path("ro.zkp")));
    // Only read permissions are left, so opening must not need write access.
    ASSERT_TRUE(QFile::setPermissions(Path("ro.zkp"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    TProjectSources project = OpenedOn(Path("ro.zkp"));
    EXPECT_EQ(project.Shown, QStringList{QStringLiteral("p1.zkg")});
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(ProjectTest, SameFileNameInTwoFoldersKeepsTheLastEntry) {
    MakePage("a/p1.zkg");
    MakePage("b/P1.ZKG");
    MakePage("c/p3.zkg");
    TProjectSources writer;
    writer.Pages = {QStringLiteral("a/p1.zkg"), QStringLiteral("c/p3.zkg"), QStringLiteral("b/P1.ZKG")};
    ASSERT_TRUE(writer.WriteProjectFile(Path("prj.zkp")));
    TProjectSources project = OpenedOn(Path("prj.zkp"));
    // Pages are matched by file name regardless of folder and case: a/p1.zkg gives way to the
    // later b/P1.ZKG, which keeps its place after c/p3.zkg.
    EXPECT_EQ(project.Pages, (QStringList{QStringLiteral("c/p3.zkg"), QStringLiteral("b/P1.ZKG")}));
    EXPECT_TRUE(project.ContainsPage(QStringLiteral("/elsewhere/p1.ZKG")));
    // IndexOfPage trims spaces and ignores case, so " P3.zkg " finds c/p3.zkg at index 0.
    EXPECT_EQ(TProjectSources::IndexOfPage(project.Pages, QStringLiteral(" P3.zkg ")), 0);
}

TEST_F(ProjectTest, BackslashPathsAndUpperCaseNamesOpen) {
    MakePage("Paginas/sub/p1.zkg");
    MakePage("top.zkg");
    // Backslash separators, upper-case names and a leading dot folder must all resolve to the
    // files as they are named on disk.
    const QByteArray list("PAGINAS\\Sub\\P1.ZKG\r\n.\\TOP.ZKG\r\n");
    WriteAll(Path("prj.zkp"), HandMadeProject(0x0101, list.size(), list));
    TProjectSources project = OpenedOn(Path("prj.zkp"));
    EXPECT_EQ(project.Shown.size(), 2);
    EXPECT_EQ(project.GetPageFullPath(project.Pages.at(0)), Path("Paginas/sub/p1.zkg"));
    EXPECT_EQ(project.GetPageFullPath(project.Pages.at(1)), Path("top.zkg"));
    EXPECT_TRUE(project.ContainsPage(QStringLiteral("p1.zkg")));
    // PageFileNameOf also cuts at backslashes and drops the trailing space.
    EXPECT_EQ(PageFileNameOf(QStringLiteral("C:\\Proj\\Page.zkg ")), QStringLiteral("Page.zkg"));
    EXPECT_FALSE(project.Modified);
}

TEST_F(ProjectTest, ClosingAModifiedProject) {
    MakePage("p1.zkg");
    TProjectSources writer;
    writer.Pages = {QStringLiteral("p1.zkg")};
    ASSERT_TRUE(writer.WriteProjectFile(Path("prj.zkp")));
    const QByteArray stored = ReadAll(Path("prj.zkp"));
    const QString question = QStringLiteral("O projeto foi modificado.\r\n\r\nDeseja salvá-lo?");

    struct Case {
        const char* name;
        int answer;
        // The pages' verdict: 0 lets the close go on, -1 stops it.
        std::intptr_t pagesResult;
        bool closed;
        bool saved;
        int closePagesCalls;
    } cases[] = {
        {"yes", IDYES, 0, true, true, 1},
        {"yes, a page refuses", IDYES, -1, false, false, 1},
        {"no", IDNO, 0, true, false, 0},
        {"cancel", IDCANCEL, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored bytes, because the yes case rewrites the file.
        WriteAll(Path("prj.zkp"), stored);
        TProjectSources project = OpenedOn(Path("prj.zkp"));
        int calls = 0;
        project.OnClosePages = [&](std::intptr_t wParam, const QString& file) {
            EXPECT_EQ(wParam, 1);
            EXPECT_TRUE(file.isEmpty());
            ++calls;
            return c.pagesResult;
        };
        project.Header.Notes = QStringLiteral("changed");
        project.Modified = true;
        m_prompter->boxes.clear();
        m_prompter->answers.push_back(c.answer);
        // Yes closes the pages first and saves only if they agree; No closes without saving and
        // without asking the pages; Cancel changes nothing. The first box is the save question,
        // with No as default.
        EXPECT_EQ(project.CloseProject(), c.closed);
        EXPECT_EQ(project.ProjectOpen, !c.closed);
        EXPECT_EQ(calls, c.closePagesCalls);
        ASSERT_FALSE(m_prompter->boxes.empty());
        EXPECT_EQ(m_prompter->boxes[0].box.text, question);
        EXPECT_EQ(m_prompter->boxes[0].box.defaultButton(), IDNO);
        EXPECT_EQ(ReadAll(Path("prj.zkp")) != stored, c.saved);
        if (!c.closed) {
            EXPECT_TRUE(project.Modified);
        }
    }

    // Unmodified: only the pages are asked.
    TProjectSources project = OpenedOn(Path("prj.zkp"));
    // With Modified clear no question is asked, yet a page answering -1 still keeps the project
    // open.
    project.OnClosePages = [](std::intptr_t, const QString&) { return std::intptr_t(-1); };
    m_prompter->boxes.clear();
    EXPECT_FALSE(project.CloseProject());
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(ProjectTest, AFailedSaveOnCloseKeepsTheProjectOpenAndSaysSo) {
    TProjectSources project;
    project.ProjectOpen = true;
    project.Modified = true;
    project.Pages = {QStringLiteral("/x/p1.zkg")};
    m_prompter->answers.push_back(IDYES); // save? the save dialog is then cancelled
    EXPECT_FALSE(project.CloseProject());
    // A save that does not happen keeps everything as it was: open, modified and with its one
    // page.
    EXPECT_TRUE(project.ProjectOpen);
    EXPECT_TRUE(project.Modified);
    EXPECT_EQ(project.Pages.size(), 1);
    EXPECT_EQ(m_prompter->texts().last(), QStringLiteral("O projeto não foi salvo e continua aberto."));
}

TEST_F(ProjectTest, AddRenameAndRemovePages) {
    MakePage("p1.zkg");
    MakePage("sub/p2.zkg");
    TProjectSources project;
    project.FileName = Path("prj.zkp");
    project.ProjectOpen = true;
    // An added page is stored relative to the project's folder and marks the project modified.
    EXPECT_TRUE(project.AddPage(Path("sub/p2.zkg")));
    EXPECT_EQ(project.Pages, QStringList{QStringLiteral("sub/p2.zkg")});
    EXPECT_TRUE(project.Modified);
    // Three paths that name no existing file are refused, each with a not-found message quoting
    // the path as given.
    EXPECT_FALSE(project.AddPage(Path("SUB/../P2.zkg")));
    EXPECT_FALSE(project.AddPage(Path("p2.zkg")));
    EXPECT_FALSE(project.AddPage(Path("nothing.zkg")));
    EXPECT_EQ(m_prompter->texts(),
              (QStringList{
                  QStringLiteral("Arquivo de página Zlk \"") + Path("SUB/../P2.zkg") + QStringLiteral("\" não encontrado."),
                  QStringLiteral("Arquivo de página Zlk \"") + Path("p2.zkg") + QStringLiteral("\" não encontrado."),
                  QStringLiteral("Arquivo de página Zlk \"") + Path("nothing.zkg") + QStringLiteral("\" não encontrado.")}));
    m_prompter->boxes.clear();
    MakePage("other/p2.zkg");
    // other/p2.zkg exists, but its file name matches sub/p2.zkg already listed, so it is refused
    // as a duplicate.
    EXPECT_FALSE(project.AddPage(Path("other/p2.zkg")));
    EXPECT_EQ(m_prompter->texts(), QStringList{QStringLiteral("A página Zlk \"") + Path("other/p2.zkg") +
                                               QStringLiteral("\" já existe neste projeto.")});

    // Rename replaces the entry in place, storing the new path relative to the project.
    EXPECT_TRUE(project.RenamePage(Path("sub/p2.zkg"), Path("p1.zkg")));
    EXPECT_EQ(project.Pages, QStringList{QStringLiteral("p1.zkg")});
    m_prompter->boxes.clear();
    EXPECT_FALSE(project.RenamePage(Path("absent.zkg"), Path("p9.zkg")));
    EXPECT_EQ(m_prompter->texts(), QStringList{QStringLiteral("Erro ao renomear página do projeto.")});

    project.Modified = false;
    // Removal matches by file name in any case and marks the project modified.
    EXPECT_TRUE(project.RemovePage(QStringLiteral("P1.ZKG")));
    EXPECT_TRUE(project.Pages.isEmpty());
    EXPECT_TRUE(project.Modified);
}

} // namespace
