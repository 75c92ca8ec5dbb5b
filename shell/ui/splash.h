#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QTimer;

// The start-up splash: program and compiler versions and three notices. It stays up at least
// one tick of its 20 ms timer; the start waits for MinTimeReached.
class TFormSplash final : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(QWidget* owner = nullptr);

    QLabel* lbVersion;
    QLabel* lbCompilerVersion;
    QLabel* lbNotice[3];
    QTimer* TimerMin;
    std::uint8_t MinTimeReached = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TimerMinTimer();
};
