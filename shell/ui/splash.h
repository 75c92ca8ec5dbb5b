#pragma once

#include "platform/clock.h"

#include <QWidget>

#include <cstdint>

class QLabel;

// The start-up splash: program and compiler versions and three notices. It stays up at least
// one tick of its 20 ms timer, counted from its first paint on the screen (a splash mapped but
// not yet painted shows nothing); the start waits for MinTimeReached.
class TFormSplash final : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(QWidget* owner = nullptr);

    // Shows the splash and processes window messages until it has been painted on the screen
    // (exposed by the window system, then painted), at most `limitMs`: a window system that
    // never exposes it must not hold the start. True once painted.
    bool ShowPainted(int limitMs);
    bool Painted() const { return m_painted; }

    QLabel* lbVersion;
    QLabel* lbCompilerVersion;
    QLabel* lbNotice[3];
    ClockTimer TimerMin{this, [this] { TimerMinTimer(); }};
    std::uint8_t MinTimeReached = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TimerMinTimer();

    bool m_painted = false;
};
