/*
 * Runs the print dialog for one editor's page. The destination is either the printer chosen in the
 * set-up dialog or a PDF file picked through the prompter. FormShow works out from that
 * destination which label to show and whether Ok and the set-up button are enabled. btOkClick fits
 * the page to the printer's metrics and disables the controls while a small animation runs. It
 * then renders through a QPainter and closes the dialog only when the whole document was ended
 * successfully; on every way out the controls are enabled again.
 */
#include "editor/ui/page_print_dialog.h"

#include "editor/logging.h"
#include "editor/page_renderer.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/page_export_dialog.h"
#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "platform/pump_wait.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFormSrcPrint::TFormSrcPrint(TEditPage& editor, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("FormSrcPrint"));
    setWindowTitle(QStringLiteral("Impressão"));
    // The default set-up is the standard Qt print dialog on the same printer object, so any choice
    // made there is kept for the next print; callers may replace it.
    RunPrinterSetup = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };

    pnPrinterName = new QLabel;
    pnPrinterName->setObjectName(QStringLiteral("pnPrinterName"));
    pnPrinterName->setFrameShape(QFrame::Panel);
    pnPrinterName->setFrameShadow(QFrame::Sunken);
    pnPrinterName->setMinimumWidth(360); // room for a PDF file's path
    chkSeal = new QCheckBox(QStringLiteral("Imprimir Selo"));
    chkBorder = new QCheckBox(QStringLiteral("Imprimir Moldura"));
    btCfgPrinter = new QPushButton(QStringLiteral("Configurar Impressora..."));
    btPdfFile = new QPushButton(QStringLiteral("Imprimir em arquivo PDF..."));
    btPdfFile->setObjectName(QStringLiteral("btPdfFile"));
    lbPrinting = new QLabel(QStringLiteral("Imprimindo..."));
    lbWait = new QLabel(QStringLiteral("Aguarde."));
    PrintAnimate = new QLabel;
    PrintAnimate->setObjectName(QStringLiteral("PrintAnimate"));
    PrintAnimate->setFixedSize(48, 40);
    lbPrinting->hide();
    lbWait->hide();
    PrintAnimate->hide();
    m_animation = new QTimer(this);
    m_animation->setInterval(120);
    connect(m_animation, &QTimer::timeout, this, &TFormSrcPrint::NextAnimationFrame);

    auto* buttons = new QDialogButtonBox;
    btOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    btCancela = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &TFormSrcPrint::btOkClick);
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);
    connect(btCfgPrinter, &QPushButton::clicked, this, &TFormSrcPrint::btCfgPrinterClick);
    connect(btPdfFile, &QPushButton::clicked, this, &TFormSrcPrint::btPdfFileClick);

    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(pnPrinterName, 1);
    printerRow->addWidget(btCfgPrinter);
    auto* pdfRow = new QHBoxLayout;
    pdfRow->addStretch(1);
    pdfRow->addWidget(btPdfFile);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(printerRow);
    layout->addLayout(pdfRow);
    layout->addWidget(chkSeal);
    layout->addWidget(chkBorder);
    auto* busyRow = new QHBoxLayout;
    busyRow->addWidget(PrintAnimate);
    auto* busyLabels = new QVBoxLayout;
    busyLabels->addWidget(lbPrinting);
    busyLabels->addWidget(lbWait);
    busyRow->addLayout(busyLabels, 1);
    layout->addLayout(busyRow);
    layout->addWidget(buttons);
}

TFormSrcPrint::~TFormSrcPrint() = default;

void TFormSrcPrint::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// The first two branches disable Ok, so printing can only start with a real printer name or a
// named PDF file as the destination.
void TFormSrcPrint::FormShow() {
    // A named PDF file counts as a selected printer (without printers Qt falls back to PDF
    // output with no file: that is no printer).
    const bool toFile = m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty();
    if (!toFile && QPrinterInfo::availablePrinterNames().isEmpty()) {
        pnPrinterName->setText(QStringLiteral("(Não existem impressoras instaladas)"));
        btOk->setEnabled(false);
        btCfgPrinter->setEnabled(false);
    } else if (!toFile && m_printer->printerName().isEmpty()) {
        pnPrinterName->setText(QStringLiteral("(Nenhuma impressora selecionada)"));
        btOk->setEnabled(false);
        btCfgPrinter->setEnabled(true);
    } else {
        pnPrinterName->setText(toFile ? m_printer->outputFileName() : m_printer->printerName());
        pnPrinterName->setToolTip(pnPrinterName->text());
        btOk->setEnabled(true);
        btCfgPrinter->setEnabled(true);
    }
    // The check boxes are set from the editor only on the first show; later calls, such as those
    // after the set-up or after printing, keep what the user ticked.
    if (!m_shownOnce) {
        m_shownOnce = true;
        chkSeal->setChecked(m_editor.SealShown());
        chkBorder->setChecked(true);
    }
}

void TFormSrcPrint::btCfgPrinterClick() {
    if (RunPrinterSetup && RunPrinterSetup(*m_printer)) FormShow();
}

// The file dialog starts in the folder and with the name of the PDF file already chosen, else in
// StartFolder. Cancelling leaves the printer's destination as it was.
void TFormSrcPrint::btPdfFileClick() {
    FileRequest request;
    request.directory = StartFolder;
    const QString current = m_printer->outputFileName();
    if (!current.isEmpty()) {
        request.directory = QFileInfo(current).absolutePath();
        request.fileName = QFileInfo(current).fileName();
    }
    request.filter = DialogFilter(FileFilter::PdfDocument);
    request.defaultSuffix = QStringLiteral("pdf");
    const QString chosen = CurrentPrompter().saveFileName(request);
    if (chosen.isEmpty()) return;
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(chosen);
    FormShow();
}

// The loop also enables Ok and the set-up button without looking at the destination, which is why
// the enabled branch calls FormShow afterwards. Cancel is disabled as well, so the dialog cannot
// be left while the page is sent.
void TFormSrcPrint::SetControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{chkSeal, chkBorder, btCfgPrinter, btPdfFile, btOk, btCancela})
        w->setEnabled(enabled);
    lbPrinting->setVisible(!enabled);
    lbWait->setVisible(!enabled);
    PrintAnimate->setVisible(!enabled);
    if (enabled) {
        m_animation->stop();
        FormShow(); // Ok and the set-up follow the destination again
    } else {
        // Restarting at frame 0 and drawing it at once means the label is never blank when it
        // appears.
        m_frame = 0;
        NextAnimationFrame();
        m_animation->start();
    }
}

void TFormSrcPrint::NextAnimationFrame() {
    // A printer body with a sheet coming out in six steps.
    QPixmap pixmap(PrintAnimate->size());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Each call advances one frame. For example, m_frame 9 gives step 3, so the front sheet is
    // drawn at y 28 and the light is the bright green (3 % 2 is 1). The light alternates every
    // frame, and the sheet restarts at y 22 after step 5.
    const int step = m_frame++ % 6;
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(QRect(14, 2 + 0, 20, 10));         // sheet waiting at the back
    p.drawRect(QRect(14, 22 + step * 2, 20, 12)); // sheet leaving at the front
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRect(4, 10, 40, 16)); // body
    p.setBrush(step % 2 ? QColor(40, 180, 60) : QColor(20, 90, 30));
    p.drawRect(QRect(36, 14, 4, 3)); // busy light
    p.end();
    PrintAnimate->setPixmap(pixmap);
}

void TFormSrcPrint::btOkClick() {
    TZkPageSource& page = m_editor.Controller().Page();
    QPrinter& printer = *m_printer;
    // The orientation is set before the metrics are read, because width, height and their
    // millimetre sizes depend on it.
    printer.setPageOrientation(page.Header.PageFormat.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    TPrintGeometry g;
    try {
        // A refused geometry returns before the controls are disabled, so the dialog stays usable
        // and nothing is sent to the printer.
        g = PrinterGeometry(page.Header.PageFormat, printer.width(), printer.height(), printer.widthMM(),
                            printer.heightMM());
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Printer metrics refused:" << e.message();
        ShowError(e.message());
        return;
    }
    const TPageRenderOptions options{chkSeal->isChecked(), chkBorder->isChecked()};

    SetControlsEnabled(false);
    // The guard's destructor re-enables the controls on every exit below: a failed print, an
    // exception, and also after accept.
    struct Reenable {
        TFormSrcPrint* form;
        ~Reenable() { form->SetControlsEnabled(true); }
    } reenable{this};
    // Repainting and pumping events first lets the busy labels and the animation show before
    // RenderPage blocks the event loop.
    repaint();
    PumpFor(300);

    printer.setDocName(QStringLiteral("Página Vexa"));
    bool printed = false;
    QPainter painter;
    if (painter.begin(&printer)) {
        try {
            RenderPage(painter, page, g, EditorCanvasSizes(m_editor), options);
            printed = true;
        } catch (const EZkError& e) {
            qCWarning(lcEditor) << "Printing failed:" << e.message();
            // Aborting discards the job, so a page that failed halfway is not sent out as a
            // partial document.
            printer.abort();
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "Printing failed:" << e.what();
            printer.abort();
        }
        // Ending the painter finishes the job, and its result is combined so that a failed end
        // counts as not printed even when rendering succeeded.
        printed = painter.end() && printed;
    } else {
        qCWarning(lcEditor) << "The printer did not start the document";
    }
    if (!printed) {
        ShowError(QStringLiteral("Erro ao imprimir a página."));
        return;
    }
    // The short pump lets the last animation frames and pending events run before the dialog
    // closes with OK.
    PumpFor(200);
    accept();
}
