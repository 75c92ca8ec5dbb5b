// The page window saving onto a real full disk: the page stays modified, the user's file stays,
// and the box says why; closing the window still asks.

#include "editor/ui/page_export_dialog.h"
#include "editor/ui/page_window.h"
#include "editor/ui/prop_frames.h"
#include "editor/ui/props_grid.h"
#include "model/diagram/primitive.h"
#include "tests/editor/ui/editor_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/page_builder.h"
#include "tests/support/recording_src_host.h"
#include "tests/support/scripted_prompter.h"

#include <QComboBox>
#include <QMdiArea>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

// The disk must start empty of errors and every later check runs on it once it is full. The file
// is saved once beforehand so there are known bytes that each failed save has to leave unchanged.
TEST(PageWindowFullDisk, AFailedSaveKeepsThePageModifiedAndTheFile) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ScopedPrompter prompter;
    RecordingSrcHost host;
    QMdiArea mdi;
    auto* page = new TFormSourcePage(&host);
    mdi.addSubWindow(page);
    page->show();
    TEditPage* editor = page->Editor();
    TPageEditController& edit = editor->Controller();
    PageBuilder b(edit.Page());
    b.Block("E1", {5, 5, 11, 9});
    edit.Page().SetCanvas(&editor->Canvas());
    const QString file = disk.file(QStringLiteral("pagina.zkg"));
    edit.SetModified();
    // This save happens while the disk still has room, so it must succeed and gives the baseline
    // read into `old` on the next line.
    ASSERT_TRUE(page->SavePageTo(file));
    const QByteArray old = disk.bytesOf(QStringLiteral("pagina.zkg"));
    ASSERT_TRUE(disk.fill());

    // A small change and a large one.
    for (const int blocks : {1, 300}) {
        SCOPED_TRACE(blocks);
        prompter->boxes.clear();
        // Blocks are laid out 30 to a row, 8 grid units apart across and 6 down. For i = 31 that
        // gives column 1, row 1, so the rect is {13, 21, 19, 25}. The 300 blocks fill ten rows.
        for (int i = 0; i < blocks; ++i)
            b.Block("B", {5 + (i % 30) * 8, 15 + (i / 30) * 6, 11 + (i % 30) * 8, 19 + (i / 30) * 6});
        // The page is marked modified before each save, so the following IsModified check passes
        // only if the failed save left the flag set.
        edit.SetModified();
        EXPECT_FALSE(page->SavePage());
        EXPECT_TRUE(edit.IsModified());
        // Comparing the whole list also proves that exactly one box appeared. It holds the
        // open-failure text, then the path, CRLF, and DiskFullText().
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Não foi possível criar e/ou abrir o arquivo ") + file +
                                                 QStringLiteral("\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("pagina.zkg")), old);
    }
    // Closing still asks about the unsaved page (answered Cancel: the window stays).
    prompter->boxes.clear();
    // The scripted Cancel answers the unsaved-page question, so CloseQuery must refuse and ask
    // only once.
    prompter->answers = {IDCANCEL};
    EXPECT_FALSE(page->CloseQuery());
    EXPECT_EQ(prompter->boxes.size(), 1u);
    // This is set after the checks, so the window's later close does not ask again.
    page->SkipCloseQuery = true;
}

// Adds a ScopedPrompter to the editor fixture, so message boxes and file-name prompts from dialogs
// are scripted and recorded.
class ExportFullDisk : public EditorFixture {
protected:
    ScopedPrompter prompter;
};

TEST_F(ExportFullDisk, AnImageThatDoesNotFitKeepsTheOldFileAndSaysWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ASSERT_TRUE(disk.put(QStringLiteral("p.img"), "the old image"));
    ASSERT_TRUE(disk.fill());
    // A JPEG (small) and a bitmap (megabytes), at the lowest resolution.
    for (const bool jpeg : {true, false}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "bitmap");
        prompter->boxes.clear();
        TFormSrcExportBmp dialog(editor);
        dialog.rbJpeg->setChecked(jpeg);
        dialog.cboResolucao->setCurrentIndex(0);
        // The queued path answers the dialog's file prompt when OK is clicked, once per loop pass.
        prompter->paths.push_back(disk.file(QStringLiteral("p.img")));
        dialog.btOkClick();
        // A failed export must leave the dialog rejected rather than accepted.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Erro ao gerar imagem da página.\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("p.img")), QByteArray("the old image"));
    }
}

TEST(TablesFullDisk, AnExportThatDoesNotFitKeepsTheOldFileAndSaysWhy) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ASSERT_TRUE(disk.put(QStringLiteral("t.csv"), "1;2;3\r\n"));
    ASSERT_TRUE(disk.fill());
    ScopedPrompter prompter;
    // A table of three rows and one of two thousand.
    for (const int rows : {3, 2000}) {
        SCOPED_TRACE(rows);
        prompter->boxes.clear();
        TZkPrimitive prim;
        TZkSkill* skill = prim.AddSkill();
        skill->SkillType = 2;
        // Load reads this skill to build a grid of `rows` by 3 cells. For rows = 3 the text
        // carries NUMROWS=3.
        skill->SkillText = QStringLiteral("ZKKIND=4\r\nNUMROWS=%1\r\nNUMCOLS=3").arg(rows);
        TFrameCmpPropTables frame;
        frame.EditedObject = skill;
        frame.Load();
        // Column 1 gets the row numbers 1 to `rows`, so 2000 rows make an export far larger than
        // the 7-byte seed file.
        for (int r = 1; r <= rows; ++r) frame.Grid->SetCells(1, r, QString::number(r));
        EXPECT_FALSE(frame.ExportTo(disk.file(QStringLiteral("t.csv"))));
        EXPECT_EQ(
            prompter->texts(),
            QStringList{QStringLiteral("Erro ao criar ou gravar dados no arquivo de exportação.\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("t.csv")), QByteArray("1;2;3\r\n"));
    }
}
