/*
 * Builds a modal warning dialog: the style's warning icon at the left, then a wrapped label that
 * stays hidden while empty, and below it a read-only memo without wrapping, with a centred "Ok"
 * button that accepts. ShowMemoWarning makes one on the stack, sets the caption, label and lines,
 * and blocks in exec() until it closes.
 */
#include "shell/ui/memo_warning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormMemoWarning::TFormMemoWarning(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMemoWarning"));
    setWindowTitle(QStringLiteral("Aviso"));

    ImgIcon = new QLabel;
    ImgIcon->setObjectName(QStringLiteral("ImgIcon"));
    // The icon size comes from the style's message-box metric, so the icon has the platform's
    // warning size.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    ImgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));

    lbMessage = new QLabel;
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    // Plain text, so markup in a message is shown as typed and not rendered as rich text.
    lbMessage->setTextFormat(Qt::PlainText);
    // Hidden from the start; SetMessage shows it only for non-empty text.
    lbMessage->hide();

    Memo = new QPlainTextEdit;
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lbMessage);
    // Stretch 1 lets the memo take all the extra height.
    texts->addWidget(Memo, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(ImgIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    // The stretches on both sides centre the button.
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(460, 300);
}

void TFormMemoWarning::SetMessage(const QString& text) {
    lbMessage->setText(text);
    lbMessage->setVisible(!text.isEmpty());
}

void TFormMemoWarning::SetLines(const QStringList& lines) { Memo->setPlainText(lines.join(QLatin1Char('\n'))); }

void ShowMemoWarning(const QString& caption, const QString& message, const QStringList& lines, QWidget* parent) {
    TFormMemoWarning form(parent);
    // An empty caption keeps the title "Aviso".
    if (!caption.isEmpty()) form.setWindowTitle(caption);
    form.SetMessage(message);
    form.SetLines(lines);
    form.exec();
}
