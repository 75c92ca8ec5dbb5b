#include "shell/ui/about_box.h"

#include "platform/program_folder.h"
#include "platform/win_message.h"
#include "shell/main_messages.h"
#include "shell/version_information.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormAboutBox::TFormAboutBox(QWidget* owner) : QDialog(owner), m_keys(AboutUnlockCode()) {
    setObjectName(QStringLiteral("FormAboutBox"));
    setWindowTitle(QStringLiteral("Sobre..."));
    const TVersionInformation version(ProgramFile());

    ImgIcone = new QLabel;
    ImgIcone->setObjectName(QStringLiteral("ImgIcone"));
    // A null icon leaves the label empty, but it still takes its place at the top left of the
    // layout.
    if (!version.Icon.isNull()) ImgIcone->setPixmap(version.Icon.pixmap(48, 48));

    auto* title = new QLabel(QStringLiteral("Vexa - Editor"));
    QFont big = title->font();
    // Half again as large, in integer steps: 10 points become 15, 9 points become 13.
    big.setPointSize(big.pointSize() * 3 / 2);
    big.setBold(true);
    title->setFont(big);
    lbVersion = new QLabel(QStringLiteral("Versão Vexa: ") + version.FileVersion);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbCompilerVersion = new QLabel(QStringLiteral("Versão Compilador: 2.43"));
    lbCompilerVersion->setObjectName(QStringLiteral("lbCompilerVersion"));
    auto* notice = new QLabel(QStringLiteral("Ambiente de programação dos controladores Zlk.\n") + version.LegalCopyright);
    lbMenuQuorin = new QLabel(QStringLiteral("MENU QUORIN HABILITADO"));
    lbMenuQuorin->setObjectName(QStringLiteral("lbMenuQuorin"));
    lbMenuQuorin->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    // The label stays hidden until FormKeyPress sees the unlock code.
    lbMenuQuorin->hide();

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(lbVersion);
    texts->addWidget(lbCompilerVersion);
    texts->addWidget(notice);
    texts->addWidget(lbMenuQuorin);
    auto* top = new QHBoxLayout;
    top->addWidget(ImgIcone, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);

    // Key preview: no control takes the focus, so every typed character reaches the box; Enter
    // and Escape still close it through the dialog.
    for (QWidget* child : findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
    // Once every child has given up the focus, the dialog holds a focus of its own, so key events
    // land in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void TFormAboutBox::keyPressEvent(QKeyEvent* event) {
    // The characters are checked first; the base handler then still gets the event, so Enter and
    // Escape keep closing the dialog.
    FormKeyPress(event->text());
    QDialog::keyPressEvent(event);
}

void TFormAboutBox::FormKeyPress(const QString& text) {
    // Keys that type nothing (Shift, arrows) are not characters.
    for (QChar c : text) {
        // Only a character for which KeyPress returns true runs the steps below; every other
        // character is skipped.
        if (!m_keys.KeyPress(c)) continue;
        // Without an owner, only the label and the signal report the unlock.
        if (parentWidget()) PostWinMessage(parentWidget(), WM_MAIN_SHOWHIDDENMENU);
        lbMenuQuorin->show();
        Q_EMIT ServiceMenuUnlocked();
    }
}
