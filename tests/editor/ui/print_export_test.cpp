// The print and export dialogs on a live editor: files written, the editor untouched, the
// failures told, and a print to PDF rasterised and scanned.
#include "editor/print_geometry.h"
#include "editor/ui/form_src_export_bmp.h"
#include "editor/ui/form_src_print.h"
#include "model/diagram/element_colors.h"
#include "platform/file_saver.h"
#include "tests/editor/ui/editor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class PrintExport : public EditorFixture {
protected:
    QImage Grab() {
        editor.Repaint();
        return editor.ScreenImage().copy();
    }
    QTemporaryDir dir;
    ScopedPrompter prompter;
};

TEST_F(PrintExport, ExportWritesTheImageAndLeavesTheEditorAsItWas) {
    const QImage before = Grab();
    const std::uint8_t scheme = ColorScheme;
    for (bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg ? "jpeg" : "bitmap");
        TFormSrcExportBmp dialog(editor);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Exporta página"));
        EXPECT_EQ(dialog.chkSeal->isChecked(), editor.ShowSeal);
        dialog.rbJpeg->setChecked(jpeg);
        dialog.cboResolucao->setCurrentIndex(1);
        const QString file = dir.filePath(jpeg ? QStringLiteral("p.jpg") : QStringLiteral("p.bmp"));
        prompter->paths.push_back(file);
        dialog.btOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_FALSE(prompter->fileDialogs.empty());
        EXPECT_EQ(prompter->fileDialogs.back().defaultSuffix, jpeg ? QStringLiteral("jpg") : QStringLiteral("bmp"));
        EXPECT_EQ(prompter->fileDialogs.back().filter,
                  jpeg ? QStringLiteral("Imagem JPEG (*.jpg)") : QStringLiteral("Imagem Bitmap (*.bmp)"));
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), jpeg ? QByteArray("jpeg") : QByteArray("bmp"));
        EXPECT_EQ(reader.size(), QSize(2520, 3564));
        EXPECT_TRUE(dialog.btOk->isEnabled()) << "controls enabled again";
    }
    EXPECT_TRUE(prompter->boxes.empty());
    EXPECT_EQ(ColorScheme, scheme);
    EXPECT_EQ(editor.PageSource->Canvas, &editor.Canvas());
    EXPECT_EQ(a->GetCanvas(), &editor.Canvas());
    EXPECT_EQ(Grab(), before);
}

TEST_F(PrintExport, ExportFailuresAreToldAndNeverClosedWithOk) {
    // Cancelled file dialog: nothing happens, the dialog stays.
    TFormSrcExportBmp cancelled(editor);
    cancelled.btOkClick();
    EXPECT_EQ(cancelled.result(), 0);
    EXPECT_TRUE(prompter->boxes.empty());

    // A file that cannot be written.
    TFormSrcExportBmp dialog(editor);
    prompter->paths.push_back(dir.filePath(QStringLiteral("missing/folder/p.bmp")));
    dialog.btOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("Erro ao gerar imagem da página.\r\n") + SystemErrorText(ENOENT)});
    EXPECT_TRUE(dialog.btOk->isEnabled());
}

TEST_F(PrintExport, MacroPageEditorKeepsItsSchemeAcrossAnExport) {
    editor.SetPageKind(TZkPageSource::KindMacroPage);
    const QImage before = Grab();
    ASSERT_EQ(ColorScheme, 1);
    TFormSrcExportBmp dialog(editor);
    prompter->paths.push_back(dir.filePath(QStringLiteral("m.bmp")));
    dialog.btOkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ColorScheme, 1);
    EXPECT_EQ(Grab(), before);
}

TEST_F(PrintExport, PrinterStatesWithoutPrinters) {
    TFormSrcPrint dialog(editor);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Impressão"));
    editor.ShowSeal = false;
    dialog.FormShow();
    EXPECT_FALSE(dialog.chkSeal->isChecked()) << "taken from the editor";
    EXPECT_TRUE(dialog.chkBorder->isChecked());
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_EQ(dialog.pnPrinterName->text(), QStringLiteral("(Não existem impressoras instaladas)"));
        EXPECT_FALSE(dialog.btOk->isEnabled());
        EXPECT_FALSE(dialog.btCfgPrinter->isEnabled());
    }
    // A confirmed set-up shows the printer chosen there; the check boxes keep what the user set.
    dialog.chkBorder->setChecked(false);
    dialog.RunPrinterSetup = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
        return true;
    };
    dialog.btCfgPrinterClick();
    EXPECT_EQ(dialog.pnPrinterName->text(), dir.filePath(QStringLiteral("x.pdf")));
    EXPECT_TRUE(dialog.btOk->isEnabled());
    EXPECT_FALSE(dialog.chkBorder->isChecked());
}

// Dark runs along a row of a grey image.
QList<int> DarkRuns(const QImage& image, int y) {
    QList<int> runs;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool dark = qGray(image.pixel(x, y)) < 160;
        if (dark && !inRun) runs << x;
        inRun = dark;
    }
    return runs;
}

TEST_F(PrintExport, PrintToPdfGivesOneLandscapePageWithItsFrame) {
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: run scripts/setup";
    editor.PageSource->SetPageFormat(0, 1, 0, 0);
    editor.ApplyZoom();
    const QImage before = Grab();

    TFormSrcPrint dialog(editor);
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
    dialog.Printer().setOutputFileName(pdf);
    dialog.Printer().setResolution(150);
    dialog.FormShow();
    dialog.btOkClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << prompter->texts().join(u'|').toStdString();
    EXPECT_EQ(dialog.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(dialog.Printer().docName(), QStringLiteral("Página Vexa"));
    EXPECT_TRUE(dialog.PrintAnimate->isHidden()) << "the busy picture goes with the print";
    EXPECT_TRUE(dialog.btOk->isEnabled());
    EXPECT_EQ(Grab(), before);

    QProcess process;
    process.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-gray"), QStringLiteral("-aa"),
                             QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"), pdf,
                             dir.filePath(QStringLiteral("out"))});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("out*")});
    ASSERT_EQ(pages.size(), 1) << "one page";
    const QImage page(dir.filePath(pages.first()));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "landscape";

    // Across the middle, from the left: the frame's outer edge, then the page's, 2 mm apart
    // (12 pixels at 150 dpi), the frame near the left edge.
    const QList<int> runs = DarkRuns(page, page.height() / 2);
    ASSERT_GE(runs.size(), 2);
    EXPECT_NEAR(runs[1] - runs[0], 12, 2); // 2 kx, kx = round(150 / 25.4) = 6
    EXPECT_LT(runs[0], page.width() / 4);
}

// The sample page of standard blocks (A5 landscape) exported as JPEG at 150 dpi; with
// VEXA_SCREENSHOT_DIR set the file is kept there as exemplo-150dpi.jpg.
TEST_F(PrintExport, SamplePageOfStandardBlocksExportsAsJpeg) {
    ASSERT_TRUE(editor.LoadFromFile(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg")));
    const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
    const QString file =
        QDir(shots.isEmpty() ? dir.path() : QString::fromLocal8Bit(shots)).filePath(QStringLiteral("exemplo-150dpi.jpg"));
    TFormSrcExportBmp dialog(editor);
    dialog.rbJpeg->setChecked(true);
    prompter->paths.push_back(file);
    dialog.btOkClick();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const QImage image(file);
    ASSERT_EQ(image.size(), QSize(1260, 888));
    const TPrintGeometry g = ExportGeometry(editor.PageSource->Header.PageFormat, 6);
    // Blocks are drawn inside the page: some ink well inside P, none left of the frame.
    int ink = 0;
    for (int y = g.P.Top + 10; y < g.P.Bottom - 10; y += 2)
        for (int x = g.P.Left + 10; x < g.P.Right - 10; x += 2) ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 200);
    for (int y = 0; y < image.height(); y += 3) EXPECT_GT(qGray(image.pixel(g.O.Left - 3, y)), 200);
}

} // namespace
