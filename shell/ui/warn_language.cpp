/*
 * Builds and runs the modal warning shown when the system language is not Portuguese: a standard
 * warning icon, three word-wrapped texts, a "do not show again" box and an Ok button.
 * ShowLanguageWarning makes the dialog on the stack, runs it to completion and copies the box's
 * state into its reference argument, so callers read the choice only after the dialog has closed.
 */
#include "shell/ui/warn_language.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormWarnLanguage::TFormWarnLanguage(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormWarnLanguage"));
    setWindowTitle(QStringLiteral("Aviso Importante"));

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("imgIcon"));
    // The icon size comes from the current style, so the icon matches the style's own message
    // boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));

    auto* texts = new QVBoxLayout;
    const QString lines[3] = {
        QStringLiteral("O sistema operacional deste computador possui linguagem padrão diferente do português."),
        QStringLiteral("Recomenda-se não se utilizar de caracteres acentuados ao definir nomes de arquivos gravados em "
                       "disco. Isso pode causar problemas ou impedir o acesso às informações processadas por este "
                       "aplicativo."),
        QStringLiteral("Por outro lado, pode-se utilizar livremente de caracteres acentuados em todos os parâmetros, "
                       "na definição e edição de blocos, variáveis, caixas de texto, etc."),
    };
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(lines[i]);
        label->setObjectName(QStringLiteral("lbText%1").arg(i + 1));
        label->setWordWrap(true);
        // PlainText keeps the accented texts from being taken as rich text markup.
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    chkNotAgain = new QCheckBox(QStringLiteral("Não mostrar este aviso novamente"));
    chkNotAgain->setObjectName(QStringLiteral("chkNotAgain"));
    auto* ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("btOk"));
    // As the default button, Ok is triggered by Enter.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkNotAgain);
    bottom->addStretch();
    bottom->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    resize(460, 240);
}

void TFormWarnLanguage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The beep sounds on every show, not only the first.
    QApplication::beep();
}

void ShowLanguageWarning(bool& DoNotShowAgain, QWidget* parent) {
    // The dialog lives on the stack; exec runs its own event loop and blocks until it closes.
    TFormWarnLanguage form(parent);
    form.exec();
    // The box is read however the dialog was closed, Ok, Escape or the window's close button
    // alike, since exec's result is ignored.
    DoNotShowAgain = form.chkNotAgain->isChecked();
}
