/*
 * Lets the user pick BMP or JPEG, a resolution and whether the seal and the frame are drawn. On OK
 * it asks for a file name, renders the editor's page with the editor canvas's sizes and saves the
 * image. The controls stay disabled during the render and a scope guard turns them back on at
 * every exit. The outcome decides whether the dialog accepts, rejects or stays open.
 */
#include "editor/ui/page_export_dialog.h"

#include "editor/logging.h"
#include "editor/page_renderer.h"
#include "editor/ui/edit_page.h"
#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "platform/file_saver.h"
#include "platform/pump_wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Copies the canvas's four sizes in this order: conduit margin, hook radius, conduit pen width,
// pin size.
TZkCanvasSizes EditorCanvasSizes(const TEditPage& editor) {
    const TZkCanvas& c = editor.Canvas();
    return {c.ConduitMargin, c.HookRadius, c.ConduitPenWidth, c.PinSize};
}

TFormSrcExportBmp::TFormSrcExportBmp(TEditPage& editor, QWidget* parent) : QDialog(parent), m_editor(editor) {
    setObjectName(QStringLiteral("FormSrcExportBmp"));
    setWindowTitle(QStringLiteral("Exporta página"));

    auto* rgFormato = new QGroupBox(QStringLiteral("Formato"));
    rgFormato->setObjectName(QStringLiteral("rgFormato"));
    rbBitmap = new QRadioButton(QStringLiteral("Bitmap"));
    rbJpeg = new QRadioButton(QStringLiteral("JPEG"));
    rbBitmap->setChecked(true);
    auto* formatLayout = new QVBoxLayout(rgFormato);
    formatLayout->addWidget(rbBitmap);
    formatLayout->addWidget(rbJpeg);

    cboResolucao = new QComboBox;
    cboResolucao->setObjectName(QStringLiteral("cboResolucao"));
    cboResolucao->addItems(
        {QStringLiteral("150 dpi"), QStringLiteral("300 dpi"), QStringLiteral("450 dpi"), QStringLiteral("600 dpi")});
    cboResolucao->setCurrentIndex(0);
    chkSeal = new QCheckBox(QStringLiteral("Incluir Selo"));
    // The seal box starts as the editor currently shows the seal; the frame box always starts
    // ticked.
    chkSeal->setChecked(editor.SealShown());
    chkBorder = new QCheckBox(QStringLiteral("Incluir Moldura"));
    chkBorder->setChecked(true);

    auto* buttons = new QDialogButtonBox;
    btOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    btCancela = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &TFormSrcExportBmp::btOkClick);
    connect(btCancela, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Resolução:"), cboResolucao);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgFormato);
    layout->addLayout(form);
    layout->addWidget(chkSeal);
    layout->addWidget(chkBorder);
    layout->addWidget(buttons);
}

void TFormSrcExportBmp::SetControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{rbBitmap, rbJpeg, cboResolucao, chkSeal, chkBorder, btOk, btCancela})
        w->setEnabled(enabled);
}

void TFormSrcExportBmp::btOkClick() {
    const bool jpeg = rbJpeg->isChecked();
    FileRequest request;
    request.directory = StartFolder;
    request.defaultSuffix = jpeg ? QStringLiteral("jpg") : QStringLiteral("bmp");
    request.filter = DialogFilter(jpeg ? FileFilter::JpegImage : FileFilter::BitmapImage);
    const QString fileName = CurrentPrompter().saveFileName(request);
    // An empty name (the file dialog was cancelled) returns with the dialog still open and nothing
    // rendered.
    if (fileName.isEmpty()) return;

    TZkPageSource& page = m_editor.Controller().Page();
    // ExportPixelsPerMm gets the combo index, not the dpi number: index 0 is the "150 dpi" entry
    // and index 3 the "600 dpi" one.
    const int resolution = cboResolucao->currentIndex();
    const TPrintGeometry g = ExportGeometry(page.Header.PageFormat, ExportPixelsPerMm(resolution));
    const TPageRenderOptions options{chkSeal->isChecked(), chkBorder->isChecked()};

    SetControlsEnabled(false);
    // Scope guard: its destructor turns the controls back on at each return below and when an
    // exception leaves the function.
    struct Reenable {
        TFormSrcExportBmp* form;
        ~Reenable() { form->SetControlsEnabled(true); }
    } reenable{this};
    // The repaint and a short pump put the disabled state on screen before the render runs on this
    // thread.
    repaint();
    PumpFor(300);

    QImage image;
    bool saved = false;
    QString reason;
    try {
        // Exceptions are only logged; they leave image null or saved false, and the checks below
        // handle those cases.
        image = RenderPageImage(page, g, EditorCanvasSizes(m_editor), options);
        if (!image.isNull())
            saved = jpeg ? SaveJpegFile(image, fileName, 100, &reason) : SaveBitmapFile(image, fileName, &reason);
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Page export failed:" << e.message();
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "Page export failed:" << e.what();
    }
    // A null image keeps the dialog open. The hint to lower the resolution appears only when the
    // last entry of the combo, the highest one, was chosen.
    if (image.isNull()) {
        QString text = QStringLiteral("O sistema operacional não possui recursos suficientes para gerar a imagem.");
        if (resolution == cboResolucao->count() - 1)
            text += QStringLiteral("\r\n") + QStringLiteral("Tente usar uma resolução mais baixa.");
        ShowError(text);
        return;
    }
    // When rendering worked but saving failed, the reason is shown and the dialog closes with
    // Cancel.
    if (!saved) {
        ShowError(WithReason(QStringLiteral("Erro ao gerar imagem da página."), reason));
        reject();
        return;
    }
    PumpFor(50);
    accept();
}
