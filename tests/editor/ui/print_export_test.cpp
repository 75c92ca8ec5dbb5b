// The print and export dialogs on a live editor: files written, the editor untouched, the
// failures told, and a print to PDF rasterised and scanned.
#include "editor/page_renderer.h"
#include "editor/print_geometry.h"
#include "editor/ui/page_export_dialog.h"
#include "editor/ui/page_print_dialog.h"
#include "model/diagram/block.h"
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
#include <QTest>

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
        EXPECT_EQ(dialog.chkSeal->isChecked(), editor.SealShown());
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
    EXPECT_EQ(controller.Page().Canvas, &editor.Canvas());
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
    editor.SetShowSeal(false);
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
    controller.Page().SetPageFormat(0, 1, 0, 0);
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

// Rasterises a PDF at Dpi with pdftoppm (grey, no smoothing); a null image on failure.
QImage RasterisePdf(const QString& pdf, int dpi, const QString& prefix) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-aa"),
                   QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-singlefile"),
                   pdf, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QImage(prefix + QStringLiteral(".pgm"));
}

// Without any printer the PDF file is still a destination: the user picks it in the dialog and
// prints the sample page there. The PDF, rasterised, carries the frame at the geometry's place
// and the blocks' faces where the page's own renderer puts them.
TEST_F(PrintExport, SamplePagePrintsToAChosenPdfFileWithoutAPrinter) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        << "pdftoppm (poppler-utils) is missing: run scripts/setup";
    ASSERT_TRUE(controller.LoadFromFile(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg")));
    TFormSrcPrint dialog(editor);
    dialog.Printer().setResolution(150); // the raster below maps one to one
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_EQ(dialog.pnPrinterName->text(), QStringLiteral("(Não existem impressoras instaladas)"));
        EXPECT_FALSE(dialog.btOk->isEnabled());
    }
    EXPECT_TRUE(dialog.btPdfFile->isEnabled()) << "a PDF file is always a destination";

    // A cancelled file dialog changes nothing.
    QTest::mouseClick(dialog.btPdfFile, Qt::LeftButton);
    EXPECT_EQ(dialog.Printer().outputFileName(), QString());

    const QString pdf = dir.filePath(QStringLiteral("exemplo.pdf"));
    prompter->paths.push_back(pdf);
    QTest::mouseClick(dialog.btPdfFile, Qt::LeftButton);
    ASSERT_FALSE(prompter->fileDialogs.empty());
    EXPECT_EQ(prompter->fileDialogs.back().filter, QStringLiteral("Documento PDF (*.pdf)"));
    EXPECT_EQ(prompter->fileDialogs.back().defaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(dialog.pnPrinterName->text(), pdf);
    ASSERT_TRUE(dialog.btOk->isEnabled());
    const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        dialog.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("print_dialog_pdf.png")));

    QTest::mouseClick(dialog.btOk, Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << prompter->texts().join(u'|').toStdString();
    EXPECT_TRUE(prompter->boxes.empty());

    // Where the dialog put the page on the paper: the geometry of the printer's metrics, from
    // the corner of its printable area.
    QPrinter& printer = dialog.Printer();
    const TPrintGeometry g = PrinterGeometry(controller.Page().Header.PageFormat, printer.width(), printer.height(),
                                             printer.widthMM(), printer.heightMM());
    const QPoint corner = printer.pageLayout().paintRectPixels(printer.resolution()).topLeft();
    const QImage page = RasterisePdf(pdf, printer.resolution(), dir.filePath(QStringLiteral("raster")));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "A5 landscape";
    if (!shots.isEmpty()) page.save(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("exemplo-pdf-150dpi.png")));
    auto darkAt = [&](int x, int y) {
        // One pixel of slack for the rasteriser's rounding.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint p(corner.x() + x + dx, corner.y() + y + dy);
                if (page.rect().contains(p) && qGray(page.pixel(p)) < 128) return true;
            }
        return false;
    };
    // The frame: both rectangles, on each side, and the third marks on the top band.
    const int midY = (g.P.Top + g.P.Bottom) / 2;
    const int midX = (g.P.Left + g.P.Right) / 2;
    for (int x : {g.O.Left, g.P.Left, g.P.Right - 1, g.O.Right - 1}) EXPECT_TRUE(darkAt(x, midY)) << "x " << x;
    for (int y : {g.O.Top, g.P.Top, g.P.Bottom - 1, g.O.Bottom - 1}) EXPECT_TRUE(darkAt(midX, y)) << "y " << y;
    const int third = g.P.Left + int(std::nearbyint((g.P.Right - g.P.Left) / 3.0));
    EXPECT_TRUE(darkAt(third, (g.O.Top + g.P.Top) / 2));
    EXPECT_FALSE(darkAt(g.O.Left - 6, midY)) << "nothing left of the frame";

    // The blocks' faces: the page renderer's own image at that geometry is the reference; the
    // dark pixels around each block's origin there are dark in the PDF too.
    const QImage reference = RenderPageImage(controller.Page(), g, EditorCanvasSizes(editor), TPageRenderOptions{});
    ASSERT_FALSE(reference.isNull());
    TZkCanvas placement;
    placement.Zoom = g.z;
    placement.OffsetX = g.ox;
    placement.OffsetY = g.oy;
    int blocks = 0;
    for (int i = 0; i < controller.Page().Count(); ++i) {
        const auto* block = dynamic_cast<const TZkBlock*>(controller.Page().GetChild(i));
        if (!block) continue;
        ++blocks;
        // The face hangs from the block's origin; a few grid units around it hold its drawing.
        const TPoint origin = placement.GridToPixel(block->Bounds.TopLeft());
        const TRect face{origin.X - g.z, origin.Y - g.z, origin.X + 8 * g.z, origin.Y + 6 * g.z};
        int ink = 0, found = 0;
        for (int y = face.Top; y < face.Bottom; ++y)
            for (int x = face.Left; x < face.Right; ++x) {
                if (qGray(reference.pixel(x, y)) >= 128) continue;
                ++ink;
                found += darkAt(x, y);
            }
        EXPECT_GT(ink, 20) << "block " << i;
        EXPECT_GE(found, ink * 9 / 10) << "block " << i << " at " << face.Left << "," << face.Top;
    }
    EXPECT_GT(blocks, 2);
}

// The sample page of standard blocks (A5 landscape) exported as JPEG at 150 dpi; with
// VEXA_SCREENSHOT_DIR set the file is kept there as exemplo-150dpi.jpg.
TEST_F(PrintExport, SamplePageOfStandardBlocksExportsAsJpeg) {
    ASSERT_TRUE(controller.LoadFromFile(QStringLiteral(VEXA_TEST_SOURCE_DIR "/docs/screenshots/exemplo.zkg")));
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
    const TPrintGeometry g = ExportGeometry(controller.Page().Header.PageFormat, 6);
    // Blocks are drawn inside the page: some ink well inside P, none left of the frame.
    int ink = 0;
    for (int y = g.P.Top + 10; y < g.P.Bottom - 10; y += 2)
        for (int x = g.P.Left + 10; x < g.P.Right - 10; x += 2) ink += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(ink, 200);
    for (int y = 0; y < image.height(); y += 3) EXPECT_GT(qGray(image.pixel(g.O.Left - 3, y)), 200);
}

} // namespace
