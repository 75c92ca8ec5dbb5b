/*
 * A reusable widget that edits the TZkPageFormat held in Format: paper kind, orientation, and
 * width and height in millimetres, with a small preview picture. ShowFormat loads Format into the
 * widgets. Each combo change or finished edit runs ApplyFormat, which reads the widgets back,
 * completes the format through the page model and shows the result. A dialog's OK calls
 * CommitFormat. TFormEditFormatPagina wraps the frame as a modal dialog around a caller's format.
 */
#include "editor/ui/page_format_frame.h"

#include "controls/ui/dialog_buttons.h"
#include "model/base/message_boxes.h"
#include "model/files/page_source.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

// Millimetres with one decimal: 210 shows as "210.0".
QString Mm(double v) { return QString::number(v, 'f', 1); }

enum { kPictureLandscape, kPicturePortrait, kPictureCustom };

} // namespace

// Runs the format through TZkPageSource::UpdatePageSize on a scratch page and returns the page's
// format afterwards, so the frame stores whatever that function sets.
TZkPageFormat CompletedPageFormat(const TZkPageFormat& format) {
    TZkPageSource page;
    page.Header.PageFormat = format;
    page.UpdatePageSize();
    return page.Header.PageFormat;
}

TFrameFormatoPagina::TFrameFormatoPagina(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameFormatoPagina"));
    cboPgFormat = new QComboBox;
    cboPgFormat->setObjectName(QStringLiteral("cboPgFormat"));
    cboPgFormat->addItems({QStringLiteral("A4"), QStringLiteral("Carta"), QStringLiteral("Ofício"), QStringLiteral("A5"),
                           QStringLiteral("Outro")});
    cboOrient = new QComboBox;
    cboOrient->setObjectName(QStringLiteral("cboOrient"));
    cboOrient->addItems({QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
    edLargura = new QLineEdit;
    edLargura->setObjectName(QStringLiteral("edLargura"));
    edAltura = new QLineEdit;
    edAltura->setObjectName(QStringLiteral("edAltura"));
    ImgFinal = new QLabel;
    ImgFinal->setObjectName(QStringLiteral("ImgFinal"));
    ImgFinal->setFixedSize(96, 96);
    lbSizeW = new QLabel;
    lbSizeW->setObjectName(QStringLiteral("lbSizeW"));
    lbSizeH = new QLabel;
    lbSizeH->setObjectName(QStringLiteral("lbSizeH"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Formato:"), cboPgFormat);
    form->addRow(QStringLiteral("&Orientação:"), cboOrient);
    form->addRow(QStringLiteral("&Largura (mm)"), edLargura);
    form->addRow(QStringLiteral("&Altura (mm)"), edAltura);
    auto* preview = new QVBoxLayout;
    preview->addWidget(ImgFinal);
    preview->addWidget(lbSizeW);
    preview->addWidget(lbSizeH);
    preview->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(preview);

    // All four widgets run ApplyFormat. Its m_applying guard keeps the currentIndexChanged signals
    // from its own setCurrentIndex calls from running it again.
    connect(cboPgFormat, &QComboBox::currentIndexChanged, this, [this] { ApplyFormat(); });
    connect(cboOrient, &QComboBox::currentIndexChanged, this, [this] { ApplyFormat(); });
    connect(edLargura, &QLineEdit::editingFinished, this, [this] { ApplyFormat(); });
    connect(edAltura, &QLineEdit::editingFinished, this, [this] { ApplyFormat(); });
}

void TFrameFormatoPagina::ShowSizes() {
    // Orientation 1 shows the paper's length across and its width down, so a sheet with width 210
    // and length 297 reads 297.0 by 210.0 in landscape.
    const bool landscape = Format.Orientation == 1;
    edLargura->setText(Mm(landscape ? Format.PaperLength : Format.PaperWidth));
    edAltura->setText(Mm(landscape ? Format.PaperWidth : Format.PaperLength));
}

void TFrameFormatoPagina::ShowFormat() {
    // The flag keeps the combo changes from applying half-loaded values. The single ApplyFormat
    // call at the end then completes the format and draws the preview.
    m_applying = true;
    // Stored values beyond the combos are clamped for display: a kind above 4 shows the first
    // entry and an orientation above 1 shows the second.
    cboPgFormat->setCurrentIndex(Format.PaperKind > 4 ? 0 : Format.PaperKind);
    cboOrient->setCurrentIndex(Format.Orientation > 1 ? 1 : Format.Orientation);
    ShowSizes();
    m_applying = false;
    ApplyFormat();
}

bool TFrameFormatoPagina::ApplyFormat() {
    if (m_applying) return true;
    // The rollback restores m_applying on every return, the error returns included.
    const QScopedValueRollback<bool> guard(m_applying, true);
    // currentIndex is -1 when nothing is selected, so it is clamped to 0.
    const int kind = std::max(0, cboPgFormat->currentIndex());
    const int orientation = std::max(0, cboOrient->currentIndex());
    bool ok = false;
    // Both numbers are checked before Format is touched, so bad text leaves Format unchanged and
    // returns false with the focus on that edit.
    const double across = QString(edLargura->text().trimmed()).toDouble(&ok);
    if (!ok) {
        ShowError(QStringLiteral("Largura incorreta."));
        edLargura->setFocus();
        return false;
    }
    const double down = QString(edAltura->text().trimmed()).toDouble(&ok);
    if (!ok) {
        ShowError(QStringLiteral("Altura incorreta."));
        edAltura->setFocus();
        return false;
    }
    TZkPageFormat f = Format;
    f.PaperKind = std::uint8_t(kind);
    f.Orientation = std::uint8_t(orientation);
    // The edits show the paper as it lies: across and down.
    const bool landscape = kind == 4 || orientation == 1;
    f.PaperLength = landscape ? across : down;
    f.PaperWidth = landscape ? down : across;
    Format = CompletedPageFormat(f);
    // The combo and the edits are refreshed from the completed format, so they show what was
    // actually stored.
    cboOrient->setCurrentIndex(Format.Orientation);
    ShowSizes();

    // Only kind 4 takes typed sizes; the other kinds take an orientation instead. The preview
    // shows the custom picture, a landscape sheet or a portrait sheet to match.
    const bool custom = Format.PaperKind == 4;
    edLargura->setEnabled(custom);
    edAltura->setEnabled(custom);
    cboOrient->setEnabled(!custom);
    DrawPreview(custom ? kPictureCustom : Format.Orientation == 1 ? kPictureLandscape : kPicturePortrait);
    const bool wide = Format.Orientation == 1;
    lbSizeW->setText(Mm(wide ? Format.PaperLength : Format.PaperWidth) + QStringLiteral(" mm"));
    lbSizeH->setText(Mm(wide ? Format.PaperWidth : Format.PaperLength) + QStringLiteral(" mm"));
    return true;
}

bool TFrameFormatoPagina::CommitFormat() {
    // A value being typed counts as entered.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    return ApplyFormat();
}

void TFrameFormatoPagina::DrawPreview(int picture) {
    QPixmap pixmap(ImgFinal->size());
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    // Portrait draws a tall 44 by 62 sheet; landscape and custom draw a wide 76 by 54 sheet inside
    // the 96-pixel label.
    const QRect sheet = picture == kPicturePortrait ? QRect(26, 8, 44, 62) : QRect(10, 20, 76, 54);
    p.setPen(Qt::black);
    p.setBrush(QColor(250, 250, 240));
    p.drawRect(sheet);
    p.setPen(QColor(120, 120, 120));
    // Grey lines every 8 pixels stand for text on the sheet.
    for (int y = sheet.top() + 8; y < sheet.bottom() - 4; y += 8) p.drawLine(sheet.left() + 5, y, sheet.right() - 5, y);
    // The custom picture adds blue lines below and to the right of the sheet.
    if (picture == kPictureCustom) {
        p.setPen(QPen(QColor(30, 90, 200), 2));
        p.drawLine(sheet.left(), sheet.bottom() + 8, sheet.right(), sheet.bottom() + 8);
        p.drawLine(sheet.right() + 6, sheet.top(), sheet.right() + 6, sheet.bottom());
    }
    p.end();
    ImgFinal->setPixmap(pixmap);
}

TFormEditFormatPagina::TFormEditFormatPagina(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditFormatPagina"));
    setWindowTitle(QStringLiteral("Formato de Página"));
    Frame = new TFrameFormatoPagina;
    QDialogButtonBox* buttons = OkCancelButtons(this, [this] { btOkClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame);
    layout->addWidget(buttons);
}

bool TFormEditFormatPagina::btOkClick() {
    if (!Frame->CommitFormat()) return false;
    accept();
    return true;
}

// The caller's format is copied in and shown. It is changed only when the dialog ends with OK,
// which needs CommitFormat to succeed.
bool TFormEditFormatPagina::Execute(TZkPageFormat& format) {
    Frame->Format = format;
    Frame->ShowFormat();
    if (exec() != QDialog::Accepted) return false;
    format = Frame->Format;
    return true;
}
