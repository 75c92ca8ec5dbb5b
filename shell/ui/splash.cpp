/*
 * Builds the start-up splash from labels (title, program and compiler versions, three notices) and
 * tracks when it first reaches the screen. ShowPainted shows it and pumps events until paintEvent
 * sees an exposed window, sets m_painted and starts the single-shot TimerMin. The timer's tick,
 * TimerMinTimer, sets MinTimeReached, which the start-up waits for. Closing only hides the splash,
 * so its owner decides its lifetime.
 */
#include "shell/ui/splash.h"

#include "platform/program_folder.h"
#include "platform/pump_wait.h"
#include "shell/version_information.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

TFormSplash::TFormSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormSplash"));
    // Without WA_DeleteOnClose, close hides the widget, and the owner still holding it keeps a
    // valid pointer.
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

    // With no version resource FileVersion is empty, and the label shows only its prefix.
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

    // Only armed here; paintEvent starts it once the splash is really on screen.
    TimerMin.setInterval(20);
    TimerMin.setSingleShot(true);
}

bool TFormSplash::ShowPainted(int limitMs) {
    show();
    // The window system maps the window and asks for its paint through events: without them
    // a repaint here draws nothing, and the loading that follows processes none.
    return PumpUntil([this] { return m_painted; }, limitMs);
}

void TFormSplash::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // A paint before the window system exposed the window reaches no screen.
    if (m_painted || !windowHandle() || !windowHandle()->isExposed()) return;
    m_painted = true;
    TimerMin.start();
}

// The notices are created shown, so normally the first tick finds notice 0 visible and just sets
// MinTimeReached. If something hid them, this tick shows all three, repaints at once and schedules
// one more tick, which then sets the flag.
void TFormSplash::TimerMinTimer() {
    if (!lbNotice[0]->isHidden()) {
        MinTimeReached = 1;
        return;
    }
    for (QLabel* label : lbNotice) label->setVisible(true);
    repaint();
    TimerMin.start(20);
}
