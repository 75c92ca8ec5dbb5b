#pragma once

// An analog clock face with hour, minute and optional second hands. While enabled it follows
// the computer's time once a second.

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QWidget>

class QTimer;

class TClock : public QWidget {
    Q_OBJECT
public:
    explicit TClock(QWidget* parent = nullptr);

    // Only the time of day is shown.
    QDateTime ClockTime() const { return m_time; }
    void SetClockTime(const QDateTime& time);
    QColor ClkArrowColor() const { return m_arrowColor; }
    void SetClkArrowColor(const QColor& color);
    QColor ClkFaceColor() const { return m_faceColor; }
    void SetClkFaceColor(const QColor& color);
    bool SecArrow() const { return m_secArrow; }
    void SetSecArrow(bool value);

    // The one-second update: the time of day from the clock in use.
    void TimerTick();
    bool TimerRunning() const;

    // The face with the hands, as painted.
    QImage Picture() const;
    // Geometry of a paint at the current size: centre, hand radius R and mark size m.
    QPoint Centre() const;
    int Radius() const;
    int MarkSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QDateTime m_time;
    QColor m_arrowColor{Qt::black};
    QColor m_faceColor;
    bool m_secArrow = true;
    QTimer* m_timer;
};
