// The page format frame and dialog, page and macro properties, new page and remove page.
#include "editor/project_pages.h"
#include "editor/ui/form_edit_macro_props.h"
#include "editor/ui/form_edit_remove_page.h"
#include "editor/ui/form_edit_source_props.h"
#include "editor/ui/form_new_page.h"
#include "editor/ui/page_format_frame.h"
#include "model/diagram/element_colors.h"
#include "platform/win_message.h"
#include "tests/support/full_disk.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

// A project of absolute page paths; identity by file name, ignoring case.
class FakeProject final : public TProjectPages {
public:
    // Returned as the project file name; the new-page test expects the dialog to offer this path's
    // folder as the default, so "proj/prj.zkp" gives "proj".
    QString file;
    // Absolute paths in the order they were added; GetPagePath hands them back unchanged and
    // GetPageFullPath returns its argument, so a relative path and a full path are the same string
    // here.
    QStringList pages;
    // When set, AddPage answers false without storing the path, which the tests use to make a
    // dialog undo a page it has already written.
    bool refuseAdd = false;
    // Only the last path component counts, so "B.ZKG" and a full path ending in "b.zkg" name the
    // same page.
    static QString Name(const QString& p) { return QFileInfo(p).fileName(); }
    // Linear scan that returns the first match, or -1 when there is none; with pages a.zkg, b.zkg
    // and c.zkg, "B.ZKG" gives 1 because names are compared without case.
    int Index(const QString& f) const {
        for (int i = 0; i < pages.size(); ++i)
            if (Name(pages[i]).compare(Name(f), Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    QString ProjectFileName() const override { return file; }
    bool ContainsPage(const QString& f) const override { return Index(f) >= 0; }
    // Does not check for duplicates, so ContainsPage is the only guard against adding one name
    // twice.
    bool AddPage(const QString& f) override {
        if (refuseAdd) return false;
        pages << f;
        return true;
    }
    // Drops only the first match and answers true even when nothing matched, so removing an
    // unknown page does not count as a failure.
    bool RemovePage(const QString& f) override {
        const int i = Index(f);
        if (i >= 0) pages.removeAt(i);
        return true;
    }
    int GetPageCount() const override { return int(pages.size()); }
    // QStringList::value returns an empty string for an index out of range instead of failing.
    QString GetPagePath(int index) const override { return pages.value(index); }
    QString GetPageFullPath(const QString& relative) const override { return relative; }
};

// Plays the main window: it logs each WinMessage as a (message, path) pair, and for 0x53C, the
// message the page-window close is asked with, it runs whileClosing and then answers closeResult,
// so a test can make the close succeed (0) or be refused (-1).
class MainTarget final : public QObject {
public:
    // The path is left empty when lParam does not hold a QString.
    std::vector<std::pair<std::uint32_t, QString>> received;
    std::intptr_t closeResult = 0;
    std::function<void()> whileClosing; // runs while the page window is asked to close
    bool event(QEvent* e) override {
        if (e->type() != WinMessage::eventType()) return QObject::event(e);
        auto* m = static_cast<WinMessage*>(e);
        // The pointer form of any_cast yields nullptr on a type mismatch instead of throwing, so
        // messages with other payloads are still logged.
        const QString* f = std::any_cast<QString>(&m->lParam);
        received.push_back({m->msg, f ? *f : QString()});
        // whileClosing runs before the result is set, so it sees the dialog in the middle of a
        // removal; the re-entry test clicks Ok again from here.
        if (m->msg == 0x53C && whileClosing) whileClosing();
        if (m->msg == 0x53C) m->result = closeResult;
        // Every WinMessage is marked as handled; only other events go on to QObject::event.
        return true;
    }
};

// A file that cannot be opened reads as an empty array, so the tests compare only against content
// that is not empty.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PageDialogs : public ::testing::Test {
protected:
    // Paths are relative to a temporary folder owned by the fixture, so each test starts with no
    // files.
    QString Path(const QString& r) const { return dir.filePath(r); }
    QTemporaryDir dir;
    // Records every message box and answers from its queue; tests push IDYES or IDNO before the
    // click that asks.
    ScopedPrompter prompter;
};

TEST_F(PageDialogs, FormatFrameKindsOrientationAndSizes) {
    TFrameFormatoPagina frame;
    TZkPageSource page;
    frame.Format = page.Header.PageFormat;
    frame.ShowFormat();
    // A fresh header's format shows as A4, with the width fixed and the orientation free.
    EXPECT_EQ(frame.cboPgFormat->currentText(), QStringLiteral("A4"));
    EXPECT_FALSE(frame.edLargura->isEnabled());
    EXPECT_TRUE(frame.cboOrient->isEnabled());
    EXPECT_EQ(frame.edLargura->text(), QStringLiteral("210.0"));
    EXPECT_EQ(frame.lbSizeW->text(), QStringLiteral("210.0 mm"));
    EXPECT_EQ(frame.lbSizeH->text(), QStringLiteral("297.0 mm"));

    // Changing the orientation updates Format and the size labels at once, without ApplyFormat:
    // the width label takes the former height.
    frame.cboOrient->setCurrentIndex(1);
    EXPECT_EQ(frame.Format.Orientation, 1);
    EXPECT_EQ(frame.lbSizeW->text(), QStringLiteral("297.0 mm"));
    EXPECT_EQ(frame.Format.PageWidth, 2280);

    // "Outro": the sizes become editable, the orientation not; clamped, landscape.
    frame.cboPgFormat->setCurrentIndex(4);
    EXPECT_TRUE(frame.edLargura->isEnabled());
    EXPECT_TRUE(frame.edAltura->isEnabled());
    EXPECT_FALSE(frame.cboOrient->isEnabled());
    frame.edLargura->setText(QStringLiteral("1000"));
    frame.edAltura->setText(QStringLiteral("100"));
    // Worked clamp: a width of 1000 comes back as 420.0 and a height of 100 as 148.0.
    EXPECT_TRUE(frame.ApplyFormat());
    EXPECT_EQ(frame.edLargura->text(), QStringLiteral("420.0"));
    EXPECT_EQ(frame.edAltura->text(), QStringLiteral("148.0"));
    EXPECT_EQ(frame.Format.Orientation, 1);
    EXPECT_EQ(frame.cboOrient->currentText(), QStringLiteral("Paisagem"));

    frame.edLargura->setText(QStringLiteral("abc"));
    EXPECT_FALSE(frame.ApplyFormat());
    frame.edLargura->setText(QStringLiteral("300"));
    frame.edAltura->setText(QStringLiteral(""));
    EXPECT_FALSE(frame.ApplyFormat());
    EXPECT_EQ(prompter->texts(), (QStringList{QStringLiteral("Largura incorreta."), QStringLiteral("Altura incorreta.")}));

    // Out-of-range stored values show as "A4" / "Paisagem".
    frame.Format.PaperKind = 9;
    frame.Format.Orientation = 7;
    frame.ShowFormat();
    EXPECT_EQ(frame.cboPgFormat->currentText(), QStringLiteral("A4"));
    EXPECT_EQ(frame.cboOrient->currentText(), QStringLiteral("Paisagem"));

    // The dialog writes back only a valid format.
    TFormEditFormatPagina dialog;
    dialog.Frame->Format = page.Header.PageFormat;
    dialog.Frame->ShowFormat();
    dialog.Frame->cboPgFormat->setCurrentIndex(4);
    dialog.Frame->edAltura->setText(QStringLiteral("x"));
    // An invalid height makes Ok fail and leaves the dialog result at 0.
    EXPECT_FALSE(dialog.btOkClick());
    EXPECT_EQ(dialog.result(), 0);
    dialog.Frame->edAltura->setText(QStringLiteral("200"));
    EXPECT_TRUE(dialog.btOkClick());
    EXPECT_EQ(dialog.Frame->Format.PaperWidth, 200.0);
}

TEST_F(PageDialogs, PagePropertiesCutTheTextsAndShowTheStatistics) {
    TZkPageHeader header;
    TZkPageSource::InitPageHeader(header);
    header.CreationTime = 0;
    // The conduit statistic is the third and fourth counts added, followed by both: 4 + 3 gives "7
    // (4/3)".
    TFormEditSourceProps dialog(header, nullptr, TPageCounts{5, 2, 4, 3, 1});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Página Zlk - Propriedades"));
    EXPECT_EQ(dialog.edDate->date(), QDate::currentDate());
    EXPECT_EQ(dialog.pnQntControls->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog.pnQntConduit->text(), QStringLiteral("7  (4/3)"));
    EXPECT_EQ(dialog.PageControl->count(), 3);

    dialog.edPageName->setPlainText(QStringLiteral("Válvula\nprincipal ") + QString(120, u'x'));
    dialog.edVersion->setText(QStringLiteral("1.0"));
    dialog.edAuthor->setText(QStringLiteral("João"));
    // Line breaks in the comment are also stored as spaces: "a\nb" becomes "a b".
    dialog.edComment->setPlainText(QStringLiteral("a\nb"));
    dialog.edDate->setDate(QDate(2024, 3, 5));
    ASSERT_TRUE(dialog.btOkClick());
    const TZkPageHeader& h = dialog.Header();
    EXPECT_EQ(h.Description.size(), 100);
    EXPECT_TRUE(h.Description.startsWith(QStringLiteral("Válvula principal xxx")));
    EXPECT_EQ(h.Comments, QStringLiteral("a b"));
    EXPECT_EQ(h.Author, QStringLiteral("João"));
    // The chosen date is stored as the day count of its midnight.
    EXPECT_EQ(h.CreationTime, DateTimeToDayCount(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    // After the long texts are cut, the header still serialises to exactly its fixed size.
    EXPECT_EQ(TZkPageHeader::Size, h.toBytes().size());

    TFormEditSourceProps noStats(header, nullptr, {}, false);
    EXPECT_EQ(noStats.PageControl->count(), 2);
}

TEST_F(PageDialogs, AFormatThatLeavesObjectsOutsideAsksAndNoRollsBack) {
    TZkPageSource page;
    // The block's bottom row, 154, is past the 108 rows of A5 landscape but within the 158 of A4
    // landscape, so only the first format raises the question.
    PageBuilder(page).Block(QStringLiteral("B"), {10, 150, 16, 154});
    const TZkPageFormat before = page.Header.PageFormat;
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "no" : "yes");
        TFormEditSourceProps dialog(page.Header, &page, {});
        dialog.FrameFormato->cboPgFormat->setCurrentIndex(3); // A5
        dialog.FrameFormato->cboOrient->setCurrentIndex(1);   // landscape: 108 rows
        prompter->boxes.clear();
        prompter->answers.push_back(answer);
        // No keeps the page's format and the dialog's header as they were and leaves the result at
        // 0; Yes takes A5 even though the block stays outside.
        EXPECT_EQ(dialog.btOkClick(), answer == IDYES);
        ASSERT_EQ(prompter->boxes.size(), 1u);
        EXPECT_TRUE(prompter->texts()[0].startsWith(
            QStringLiteral("O formato de página indicado não acomoda todos os elementos inseridos.\r\n")));
        if (answer == IDNO) {
            EXPECT_EQ(page.Header.PageFormat, before);
            EXPECT_EQ(dialog.result(), 0);
            EXPECT_EQ(dialog.Header().PageFormat, before);
        } else {
            EXPECT_EQ(dialog.Header().PageFormat.PaperKind, 3);
            EXPECT_EQ(dialog.Header().PageFormat.PageHeight, 1088);
        }
    }
    // Everything inside: no question.
    page.Header.PageFormat = before;
    // The format is reset first, so this case starts from the original format.
    TFormEditSourceProps wide(page.Header, &page, {});
    wide.FrameFormato->cboOrient->setCurrentIndex(1); // A4 landscape: 158 rows
    prompter->boxes.clear();
    EXPECT_TRUE(wide.btOkClick());
    EXPECT_TRUE(prompter->boxes.empty());
}

TEST_F(PageDialogs, MacroPropertiesNameColourAndGroup) {
    TZkPageSource page;
    page.Kind = TZkPageSource::KindMacroPage;
    // DefaultColour is expected to be the scheme-1 body colour, and building the dialog leaves the
    // global ColorScheme at 0.
    ColorScheme = 0;
    TFormEditMacroProps dialog(page.MacroInfo, page.MacroExtra);
    EXPECT_EQ(dialog.DefaultColour(), ElementColorScheme1(ekBody, true));
    EXPECT_EQ(ColorScheme, 0);
    EXPECT_EQ(dialog.cboColor->currentIndex(), 0);
    // A name made only of spaces is stored empty; line breaks in the notes are stored as CR LF;
    // colour index 0 stores DefaultColour.
    dialog.edNome->setText(QStringLiteral("   "));
    dialog.edGroup->setText(QStringLiteral("Controle de nível"));
    dialog.mmDesc->setPlainText(QStringLiteral("linha 1\nlinha 2"));
    ASSERT_TRUE(dialog.btOkClick());
    EXPECT_TRUE(dialog.Info().MacroName.isEmpty());
    EXPECT_EQ(dialog.Extra().MacroGroup, QStringLiteral("Controle de nível"));
    EXPECT_EQ(dialog.Info().MacroNotes, QStringLiteral("linha 1\r\nlinha 2"));
    EXPECT_EQ(dialog.Info().MacroColour, dialog.DefaultColour());

    TZkMacroPageInfo info = page.MacroInfo;
    info.MacroColour = RGBColor(1, 2, 3);
    // A colour that is not in the list shows as "Personalizada" and is kept on Ok; a 70-character
    // name is cut to 64.
    TFormEditMacroProps custom(info, page.MacroExtra);
    EXPECT_EQ(custom.cboColor->currentText(), QStringLiteral("Personalizada"));
    custom.edNome->setText(QString(70, u'n'));
    ASSERT_TRUE(custom.btOkClick());
    EXPECT_EQ(custom.Info().MacroColour, RGBColor(1, 2, 3));
    EXPECT_EQ(custom.Info().MacroName.size(), 64);
}

TEST_F(PageDialogs, NewPageIsMadeAddedAndOpened) {
    FakeProject project;
    project.file = Path("proj/prj.zkp");
    QDir().mkpath(Path("proj"));
    MainTarget main;
    {
        // With no window maker given, the dialog writes the page itself; Ok with an empty name
        // fails and asks once.
        TFormNewPage dialog(&project, &main, {});
        EXPECT_EQ(dialog.edPath->text(), Path("proj"));
        EXPECT_TRUE(dialog.chkAddToProject->isChecked());
        EXPECT_FALSE(dialog.btOkClick());
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Preencha o nome do arquivo para a nova página.")});
        dialog.edFileName->setText(QStringLiteral("teste"));
        ASSERT_TRUE(dialog.btOkClick());
        // ".zkg" is added to the name typed, and the project then holds that full path.
        EXPECT_EQ(dialog.FileName(), Path("proj/teste.zkg"));
    }
    EXPECT_EQ(project.pages, QStringList{Path("proj/teste.zkg")});
    ASSERT_EQ(main.received.size(), 1u);
    // One 0x53D message carries the new page's path to the main window.
    EXPECT_EQ(main.received[0], std::make_pair(std::uint32_t(0x53D), Path("proj/teste.zkg")));
    TZkPageSource loaded;
    ASSERT_TRUE(loaded.LoadFromFile(Path("proj/teste.zkg")));
    // The page written carries a creation day count rather than zero.
    EXPECT_GT(loaded.Header.CreationTime, 40000.0);
    const QByteArray stored = ReadAll(Path("proj/teste.zkg"));

    // The same name again: replace? yes; but the project already has it: nothing written.
    prompter->boxes.clear();
    TFormNewPage again(&project, &main, {});
    // "teste." still resolves to teste.zkg: the replace question comes first and is answered Yes,
    // then the project check refuses, and the stored bytes stay as they were.
    again.edFileName->setText(QStringLiteral("teste."));
    prompter->answers.push_back(IDYES);
    EXPECT_FALSE(again.btOkClick());
    EXPECT_EQ(prompter->texts(), (QStringList{QStringLiteral("O arquivo especificado já existe!\r\n\r\nDeseja "
                                                             "substituí-lo pelo novo ?"),
                                              QStringLiteral("Uma página Zlk chamada\"teste.zkg\" já existe neste "
                                                             "projeto.")}));
    EXPECT_EQ(ReadAll(Path("proj/teste.zkg")), stored);

    // A window maker that fails, and a project that refuses the page: the dialog stays, the
    // window made is freed.
    int made = 0;
    QPointer<QWidget> window;
    // The first call fails by returning nullptr and the second makes a window tracked by QPointer;
    // when the project refuses the page that window is deleted, so the pointer turns null and each
    // click has called the maker once.
    TFormNewPage failing(&project, &main, [&](const TZkPageHeader&, const QString&) -> QWidget* {
        ++made;
        return made == 1 ? nullptr : (window = new QWidget).data();
    });
    failing.edFileName->setText(QStringLiteral("outra"));
    EXPECT_FALSE(failing.btOkClick());
    project.refuseAdd = true;
    EXPECT_FALSE(failing.btOkClick());
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(failing.result(), 0);

    // A page written but refused by the project leaves nothing behind: a new file goes, a file
    // it replaced comes back as it was.
    TFormNewPage written(&project, &main, [&](const TZkPageHeader& header, const QString& path) -> QWidget* {
        TZkPageSource page;
        page.SetHeader(header);
        EXPECT_TRUE(page.SaveToFile(path));
        return new QWidget;
    });
    written.edFileName->setText(QStringLiteral("nova"));
    EXPECT_FALSE(written.btOkClick());
    EXPECT_FALSE(QFileInfo::exists(Path("proj/nova.zkg")));
    {
        QFile old(Path("proj/velha.zkg"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("antes");
    }
    written.edFileName->setText(QStringLiteral("velha"));
    prompter->answers.push_back(IDYES);
    EXPECT_FALSE(written.btOkClick());
    EXPECT_EQ(ReadAll(Path("proj/velha.zkg")), QByteArray("antes"));
}

TEST_F(PageDialogs, RemovePageAsksClosesAndTrashes) {
    // The desktop trash of this test: a folder of its own on the same file system.
    QDir().mkpath(Path("data/Trash"));
    // XDG_DATA_HOME sends the trash into the temporary folder; the destructor of Unset clears it
    // on every exit, including an ASSERT that returns early.
    qputenv("XDG_DATA_HOME", Path("data").toUtf8());
    struct Unset {
        ~Unset() { qunsetenv("XDG_DATA_HOME"); }
    } unset;
    FakeProject project;
    for (const char* name : {"a.zkg", "b.zkg", "c.zkg"}) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("page");
        project.pages << Path(name);
    }
    MainTarget main;

    // The page's window refuses to close: nothing removed.
    main.closeResult = -1;
    // A bare name in another case still preselects b.zkg in the list.
    TFormEditRemovePage refused(project, QStringLiteral("B.ZKG"), &main);
    ASSERT_NE(refused.LVLista->currentItem(), nullptr);
    EXPECT_EQ(refused.LVLista->currentItem()->text(0), QStringLiteral("b.zkg"));
    prompter->answers.push_back(IDYES);
    // The removal is confirmed, but the close answer of -1 makes Ok fail after a single question,
    // and all three pages remain.
    EXPECT_FALSE(refused.btOkClick());
    EXPECT_EQ(project.pages.size(), 3);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Confirma remover a página \"b.zkg\" do projeto ?")});

    // Removed, the file kept (second question No).
    main.closeResult = 0;
    TFormEditRemovePage keep(project, Path("b.zkg"), &main);
    keep.chkDeleteOrigin->setChecked(true);
    // The first answer confirms the removal; the second, asked because chkDeleteOrigin is checked,
    // declines deleting the file.
    prompter->answers = {IDYES, IDNO};
    EXPECT_TRUE(keep.btOkClick());
    EXPECT_EQ(project.pages, (QStringList{Path("a.zkg"), Path("c.zkg")}));
    EXPECT_TRUE(QFileInfo::exists(Path("b.zkg")));
    EXPECT_EQ(main.received.back(), std::make_pair(std::uint32_t(0x53C), Path("b.zkg")));

    // Removed and sent to the trash.
    prompter->boxes.clear();
    TFormEditRemovePage trash(project, Path("c.zkg"), &main);
    trash.chkDeleteOrigin->setChecked(true);
    prompter->answers = {IDYES, IDYES};
    EXPECT_TRUE(trash.btOkClick());
    EXPECT_EQ(prompter->texts().last(), QStringLiteral("Tem certeza que também deseja apagar o arquivo\r\n\r\n") +
                                            Path("c.zkg") + QStringLiteral(" ?"));
    EXPECT_FALSE(QFileInfo::exists(Path("c.zkg")));
    // The file is moved into the trash's "files" subfolder, following the freedesktop trash
    // layout.
    EXPECT_TRUE(QFileInfo::exists(Path("data/Trash/files/c.zkg")));

    // Nothing selected / an empty project.
    prompter->boxes.clear();
    // A name not in the project leaves nothing selected, and Ok asks for a choice; with an empty
    // project, Ok is disabled.
    TFormEditRemovePage none(project, QStringLiteral("zzz.zkg"), &main);
    EXPECT_FALSE(none.btOkClick());
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Selecione a página que deseja remover.")});
    FakeProject empty;
    TFormEditRemovePage nothing(empty, QString(), &main);
    EXPECT_FALSE(nothing.btOk->isEnabled());
}

TEST_F(PageDialogs, RemovePageIgnoresAClickWhileARemovalRuns) {
    FakeProject project;
    project.pages << Path("a.zkg") << Path("b.zkg");
    MainTarget main;
    TFormEditRemovePage dialog(project, Path("a.zkg"), &main);
    int clicks = 0;
    // The first close request clicks Ok again in the middle of the removal; the nested click does
    // nothing, leaving one message, one question and one removal.
    main.whileClosing = [&] {
        if (++clicks == 1) dialog.btOk->click();
    };
    prompter->answers = {IDYES, IDYES};
    dialog.btOk->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(main.received.size(), 1u);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Confirma remover a página \"a.zkg\" do projeto ?")});
    EXPECT_EQ(project.pages, QStringList{Path("b.zkg")});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A refused close gives the button back for another try.
    main.whileClosing = nullptr;
    main.closeResult = -1;
    TFormEditRemovePage refused(project, Path("b.zkg"), &main);
    prompter->answers = {IDYES};
    EXPECT_FALSE(refused.btOkClick());
    // After a refused close the Ok button is enabled again.
    EXPECT_TRUE(refused.btOk->isEnabled());
}

// The page replaced a file the user agreed to lose, then the project refused it: the old file is
// put back through the checked writer. On a disk without room for it the new page stays whole
// in its place and the user is told why; nothing half written is left.
TEST(NewPageFullDisk, AFailedPutBackLeavesTheNewPageWholeAndSaysWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ScopedPrompter prompter;
    QByteArray old(300 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < old.size(); ++i) old[i] = char(i * 13 + i / 509);
    ASSERT_TRUE(disk.put(QStringLiteral("velha.zkg"), old));
    // A second name keeps the old file's blocks taken after the page replaced it, and the room
    // of the spare file is all the new page gets.
    ASSERT_EQ(::link(QFile::encodeName(disk.file(QStringLiteral("velha.zkg"))).constData(),
                     QFile::encodeName(disk.file(QStringLiteral("guarda.zkg"))).constData()),
              0);
    ASSERT_TRUE(disk.put(QStringLiteral("sobra"), QByteArray(16 * 1024, 's')));
    // The spare file must exist before fill takes all remaining room; removing it afterwards frees
    // just its 16 KiB.
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(QFile::remove(disk.file(QStringLiteral("sobra"))));

    FakeProject project;
    // A project that refuses the page forces the dialog to put back the file it replaced.
    project.refuseAdd = true;
    MainTarget main;
    TFormNewPage dialog(&project, &main, {});
    dialog.edPath->setText(disk.path());
    dialog.edFileName->setText(QStringLiteral("velha"));
    prompter->answers.push_back(IDYES);
    EXPECT_FALSE(dialog.btOkClick());
    const QString path = disk.file(QStringLiteral("velha.zkg"));
    // Two boxes: the replace question, then the message that the put-back failed.
    ASSERT_EQ(prompter->boxes.size(), 2u);
    EXPECT_EQ(prompter->boxes[1].box.text, QStringLiteral("Não foi possível restaurar o conteúdo anterior do arquivo ") +
                                               path + QStringLiteral("\r\n") + DiskFullText());
    TZkPageSource page;
    // The new page still loads whole from the file's path.
    EXPECT_TRUE(page.LoadFromFile(path));
    EXPECT_EQ(prompter->boxes.size(), 2u);
    // The hard link still holds every byte of the old content.
    EXPECT_EQ(disk.bytesOf(QStringLiteral("guarda.zkg")), old);
    // The page was never added, so nothing was sent to the main window.
    EXPECT_TRUE(main.received.empty());
}

} // namespace
