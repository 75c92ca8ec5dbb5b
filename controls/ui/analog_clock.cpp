/*
 * Draws an analog clock face into an image and paints that image onto the widget. The constructor
 * builds a one-second timer and then disables the widget, and changeEvent starts or stops the
 * timer as the enabled state changes. Each tick reads the time from the clock SystemClockInUse
 * returns and passes it to SetClockTime. Every setter stores its value and calls update().
 * paintEvent then asks Picture for a fresh image, and Picture sizes the dial from Centre, Radius
 * and MarkSize at the current widget size.
 */
#include "controls/ui/analog_clock.h"

#include "platform/clock.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

TClock::TClock(QWidget* parent) : QWidget(parent), m_time(QDateTime::currentDateTime()) {
    resize(66, 66);
    // The face colour fills the whole image before the dial ellipse is drawn, so it shows only in
    // the corners outside the dial.
    m_faceColor = palette().color(QPalette::Button);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TClock::TimerTick);
    // A new clock stands still; enabling it starts the update.
    setEnabled(false);
}

void TClock::SetClockTime(const QDateTime& time) {
    m_time = time;
    update();
}
void TClock::SetClkArrowColor(const QColor& color) {
    m_arrowColor = color;
    update();
}
void TClock::SetClkFaceColor(const QColor& color) {
    m_faceColor = color;
    update();
}
void TClock::SetSecArrow(bool value) {
    m_secArrow = value;
    update();
}

// Goes through SetClockTime so that each tick also schedules a repaint.
void TClock::TimerTick() { SetClockTime(SystemClockInUse().now()); }

bool TClock::TimerRunning() const { return m_timer->isActive(); }

// Enabling starts the ticks; disabling stops them, and the hands stay at the last time set.
void TClock::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled())
            m_timer->start();
        else
            m_timer->stop();
    }
}

QPoint TClock::Centre() const { return QPoint(width() / 2, height() / 2); }

// r is the smaller half-side. A default 66×66 clock has r = 33 and gets m = 6, as does any r below
// 48; at 200×200, r = 100 gives m = 12.
int TClock::MarkSize() const {
    const int r = std::min(width() / 2, height() / 2);
    return r < 48 ? 6 : r / 8;
}

// The hands stop short of the marks by the mark size plus a 2-pixel gap, and the result is never
// below 1. For 66×66 that is 33 − 6 − 2 = 25.
int TClock::Radius() const {
    const int r = std::min(width() / 2, height() / 2);
    return std::max(1, r - MarkSize() - 2);
}

QImage TClock::Picture() const {
    // Width and height are clamped to 1, so a zero-size widget still gets a valid image.
    const int w = std::max(width(), 1), h = std::max(height(), 1);
    const int cx = Centre().x(), cy = Centre().y();
    const int m = MarkSize();
    const double r = Radius();
    constexpr double kPi = std::numbers::pi;

    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(picture.rect(), m_faceColor);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(palette().color(QPalette::Base));
    // The half-pixel offset keeps the antialiased 1-pixel outline inside the image.
    p.drawEllipse(QRectF(0.5, 0.5, w - 1, h - 1));

    // Marks every five minutes, square frames lit from the top left.
    p.setRenderHint(QPainter::Antialiasing, false);
    // There are twelve marks, each centred at r + m/2 from the centre, just outside the hands'
    // reach. Angle 0 points up because y uses −cos. Quarter marks (0, 15, 30 and 45 minutes) use
    // half-size m/2 and the rest use 2, so with m = 6 they are 6 and 4 pixels across.
    for (int minute = 0; minute < 60; minute += 5) {
        const double a = minute * 2 * kPi / 60;
        const int x = cx + int(std::trunc((r + m / 2) * std::sin(a)));
        const int y = cy + int(std::trunc(-(r + m / 2) * std::cos(a)));
        const int half = minute % 15 == 0 ? m / 2 : 2;
        const QRect mark(x - half, y - half, 2 * half, 2 * half);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(mark.topLeft(), mark.topRight());
        p.drawLine(mark.topLeft(), mark.bottomLeft());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(mark.bottomLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomRight());
    }

    p.setRenderHint(QPainter::Antialiasing);
    const QTime time = m_time.time();
    // Draws from the centre to `length` along angle a, measured clockwise from twelve; the end
    // point is truncated to whole pixels.
    auto hand = [&](int width, double length, double a) {
        p.setPen(QPen(m_arrowColor, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPoint(cx, cy),
                   QPoint(cx + int(std::trunc(length * std::sin(a))), cy + int(std::trunc(-length * std::cos(a)))));
    };
    if (m_secArrow) hand(1, r, time.second() * 2 * kPi / 60);
    hand(3, 0.95 * r, time.minute() * 2 * kPi / 60);
    // The hour hand moves with the minutes. At 3:30, the minutes add π/12 and hour 3 adds π/2,
    // giving 7π/12, halfway between the 3 (6π/12) and the 4 (8π/12).
    hand(6, 0.6 * r, (time.minute() * 2 * kPi / 60) / 12 + (time.hour() % 12) * kPi / 6);
    return picture;
}

void TClock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole face is rebuilt and drawn on every paint; the event's region is not used.
    painter.drawImage(0, 0, Picture());
}
