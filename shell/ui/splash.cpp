#include "shell/ui/splash.h"

#include "platform/program_folder.h"
#include "shell/version_information.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TFormSplash::TFormSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormSplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);

    auto* title = new QLabel(QStringLiteral("Vexa - Editor"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);

    const TVersionInformation version(ProgramFile());
    lbVersion = new QLabel(QStringLiteral("Versão Vexa: ") + version.FileVersion);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbCompilerVersion = new QLabel(QStringLiteral("Versão Compilador: 2.43"));
    lbCompilerVersion->setObjectName(QStringLiteral("lbCompilerVersion"));
    layout->addWidget(lbVersion);
    layout->addWidget(lbCompilerVersion);

    const QString notices[3] = {
        QStringLiteral("Ambiente de programação dos controladores Zlk."),
        QStringLiteral("Carregando configurações e bibliotecas..."),
        QStringLiteral("Quorin"),
    };
    for (int i = 0; i < 3; ++i) {
        lbNotice[i] = new QLabel(notices[i]);
        lbNotice[i]->setObjectName(QStringLiteral("lbNotice%1").arg(i + 1));
        layout->addWidget(lbNotice[i]);
    }
    resize(420, 220);

    TimerMin = new QTimer(this);
    TimerMin->setInterval(20);
    TimerMin->setSingleShot(false);
    connect(TimerMin, &QTimer::timeout, this, &TFormSplash::TimerMinTimer);
}

void TFormSplash::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    TimerMin->start();
}

void TFormSplash::TimerMinTimer() {
    TimerMin->stop();
    if (!lbNotice[0]->isHidden()) {
        MinTimeReached = 1;
        return;
    }
    for (QLabel* label : lbNotice) label->setVisible(true);
    repaint();
    TimerMin->start(20);
}
