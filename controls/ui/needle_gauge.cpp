/*
 * Draws a needle meter. The dial is an ellipse cut open by the widget's edge, with a rim, optional
 * 3D shading, ticks and labels. It is painted once into m_dial and kept until a setting or the
 * size changes; each paint then copies it into m_work and draws the value text, the user hook and
 * the needle on top. TNeedleTicks holds the tick settings and makes its needle repaint whenever
 * one changes. SetPosition either jumps straight to the target or starts a 50 ms timer whose
 * AnimationTick steps the shown position toward it. ComputeGeometry sets the pivot and radii that
 * PointAt uses, and PaintDial runs it first.
 */
#include "controls/ui/needle_gauge.h"

#include "model/base/rounding.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

QFont SmallFont() {
    QFont font(QStringLiteral("Small Fonts"));
    font.setPixelSize(9);
    return font;
}

// The angle in Qt's arc convention (degrees, counter-clockwise from three o'clock) of a point
// seen from the centre of Box.
double QtAngle(const QRectF& box, QPointF p) {
    const QPointF c = box.center();
    // Normalise the ellipse to a circle so that the angle matches the arc's parameter.
    const double x = (p.x() - c.x()) / std::max(1.0, box.width() / 2);
    const double y = (c.y() - p.y()) / std::max(1.0, box.height() / 2);
    // Example: a point straight above the centre gives x 0 and y positive, so 90 degrees.
    return std::atan2(y, x) * 180.0 / kPi;
}

// The platform arc: counter-clockwise from the start point to the end point.
void DrawArcBetween(QPainter& painter, const QRectF& box, QPointF from, QPointF to) {
    const double a = QtAngle(box, from);
    // The span is brought into (0, 360], so equal points give a full circle. Example: from 170 to
    // 10 gives -160, then 200.
    double span = QtAngle(box, to) - a;
    while (span <= 0) span += 360;
    while (span > 360) span -= 360;
    // drawArc takes sixteenths of a degree.
    painter.drawArc(box, int(std::lround(a * 16)), int(std::lround(span * 16)));
}

} // namespace

// ---------------------------------------------------------------------------------------------

TNeedleTicks::TNeedleTicks(TUlvoNeedle* needle) : LabelFont(SmallFont()), m_needle(needle) {}

void TNeedleTicks::Changed() {
    if (m_needle) m_needle->Repaint();
}

void TNeedleTicks::SetSizeEven(int value) {
    // The size is capped at 40 but has no lower bound.
    m_sizeEven = std::min(value, 40);
    Changed();
}
void TNeedleTicks::SetSizeOdd(int value) {
    m_sizeOdd = std::min(value, 40);
    Changed();
}
void TNeedleTicks::SetCount(int value) {
    // A count of 0 draws no ticks or labels.
    m_count = std::clamp(value, 0, 100);
    Changed();
}
void TNeedleTicks::SetLabeled(bool value) {
    m_labeled = value;
    Changed();
}
void TNeedleTicks::SetLabelFirst(int value) {
    m_labelFirst = value;
    Changed();
}
void TNeedleTicks::SetLabelStep(int value) {
    m_labelStep = value;
    Changed();
}
void TNeedleTicks::SetLineWidth(int value) {
    m_lineWidth = std::clamp(value, 0, 3);
    Changed();
}

// The label font is not copied. Only one repaint follows.
void TNeedleTicks::Assign(const TNeedleTicks& other) {
    m_sizeEven = other.m_sizeEven;
    m_sizeOdd = other.m_sizeOdd;
    m_count = other.m_count;
    m_labeled = other.m_labeled;
    m_labelFirst = other.m_labelFirst;
    m_labelStep = other.m_labelStep;
    m_lineWidth = other.m_lineWidth;
    Changed();
}

// ---------------------------------------------------------------------------------------------

TUlvoNeedle::TUlvoNeedle(QWidget* parent) : QWidget(parent), ValueFont(SmallFont()), m_ticks(this) {
    resize(60, 48);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer = new QTimer(this);
    // Each tick moves the shown position 1, 2 or 4 units, so a step every 50 ms.
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &TUlvoNeedle::AnimationTick);
}

TUlvoNeedle::~TUlvoNeedle() = default;

void TUlvoNeedle::Repaint() {
    // Clearing m_dialValid makes the next paint rebuild the cached dial. Setters that touch only
    // the value text call update alone, since that text is drawn on each paint.
    m_dialValid = false;
    update();
}

void TUlvoNeedle::SetBackgroundPicture(const QPixmap& picture) {
    BackgroundPicture = picture;
    Repaint();
}
void TUlvoNeedle::SetBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    Repaint();
}
void TUlvoNeedle::SetBorderColor(const QColor& color) {
    m_borderColor = color;
    Repaint();
}
void TUlvoNeedle::SetNeedleColor(const QColor& color) {
    // Set again with every reading: the same colour draws nothing anew.
    if (color == m_needleColor) return;
    m_needleColor = color;
    Repaint();
}
void TUlvoNeedle::SetTicksColor(const QColor& color) {
    m_ticksColor = color;
    Repaint();
}
// Assign ends in Changed, which repaints this needle.
void TUlvoNeedle::SetTicks(const TNeedleTicks& ticks) { m_ticks.Assign(ticks); }
void TUlvoNeedle::SetCenterDifference(int value) {
    m_centerDifference = std::max(0, value);
    Repaint();
}
void TUlvoNeedle::SetCtl3D(bool value) {
    m_ctl3D = value;
    Repaint();
}
void TUlvoNeedle::SetBorderWidth(int value) {
    m_borderWidth = std::clamp(value, 0, 3);
    Repaint();
}
void TUlvoNeedle::SetAngle(tNeedleAngle value) {
    m_angle = value;
    Repaint();
}
void TUlvoNeedle::SetBorderWhenOpen(bool value) {
    m_borderWhenOpen = value;
    Repaint();
}
// The mode takes effect at the next SetPosition; nothing is repainted.
void TUlvoNeedle::SetAnimate(tNeedleAnimate value) { m_animate = value; }
void TUlvoNeedle::SetValueShow(bool value) {
    m_valueShow = value;
    update();
}
void TUlvoNeedle::SetValuePos(tNeedleValPos value) {
    m_valuePos = value;
    update();
}
void TUlvoNeedle::SetValueSuffix(const QString& suffix) {
    m_valueSuffix = suffix;
    update();
}
void TUlvoNeedle::SetValueShift(int value) {
    m_valueShift = value;
    update();
}
QColor TUlvoNeedle::Color() const { return palette().color(QPalette::Window); }
void TUlvoNeedle::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    Repaint();
}

void TUlvoNeedle::SetPosition(int value) {
    // The check runs before clamping, so a repeated target leaves a running animation alone.
    if (value == m_target) return;
    // The target is kept within 0 to the maximum; changing the maximum later does not re-clamp it.
    m_target = std::clamp(value, 0, m_maxPosition);
    if (m_animate != naiNone) {
        m_timer->start();
        return;
    }
    m_timer->stop();
    m_position = m_target;
    update();
}

void TUlvoNeedle::SetMaxPosition(int value) {
    m_maxPosition = std::max(0, value);
    update();
}

bool TUlvoNeedle::AnimationRunning() const { return m_timer->isActive(); }

void TUlvoNeedle::AnimationTick() {
    if (m_position == m_target) {
        m_timer->stop();
        return;
    }
    // Any mode other than the two fast ones steps 1. Example: 0 to 10 at step 2 shows 2, 4, 6 and
    // 8, then snaps to 10 and stops.
    const int step = m_animate == naiFasted ? 4 : m_animate == naiFast ? 2 : 1;
    const int next = m_position < m_target ? m_position + step : m_position - step;
    // A step that would reach or pass the target snaps to it: 0 to 5 at step 4 shows 4, then 5.
    if ((m_position < m_target && next >= m_target) || (m_position > m_target && next <= m_target)) {
        m_position = m_target;
        m_timer->stop();
    } else {
        m_position = next;
    }
    update();
}

QPoint TUlvoNeedle::PointAt(double t, double a, double b) const {
    // t 0 points left of the pivot, pi/2 up and pi right, so t grows clockwise on screen.
    return QPoint(int(RoundHalfEven(m_cx - a * std::cos(t))), int(RoundHalfEven(m_cy - b * std::sin(t))));
}

void TUlvoNeedle::ComputeGeometry() {
    // Each side counts as at least 8 px.
    const int w = std::max(width(), 8);
    const int h = std::max(height(), 8);
    m_w = w;
    m_h = h;
    const bool sideways = m_angle == nagAng_90 || m_angle == nagAng_270;
    // The centre difference moves the pivot toward the open side, at most half the extent across
    // that side.
    const int d = std::min(m_centerDifference, sideways ? w / 2 : h / 2);
    m_d = d;
    double q = 0;
    switch (m_angle) {
    case nagAng_0:
        m_cx = w / 2;
        // The radii are the pivot's distances to the closed sides, and q is the share of the
        // vertical radius left below the pivot. Example: 60 by 48 with d 0 gives pivot (30, 24),
        // radii 30 and 24, q 1, so the sweep is a full circle. With d 24, q is 0 and the sweep is
        // a half ellipse.
        m_cy = h / 2 + d;
        m_rx = m_cx;
        m_ry = m_cy;
        q = (h - m_cy) / m_ry;
        m_dialBox = QRect(QPoint(0, 0), QPoint(w, int(2 * m_cy)));
        break;
    case nagAng_90:
        m_cx = w / 2 - d;
        m_cy = h / 2;
        m_rx = w - m_cx;
        m_ry = m_cy;
        q = m_cx / m_rx;
        m_dialBox = QRect(QPoint(-2 * d, 0), QPoint(w, h));
        break;
    case nagAng_180:
        m_cx = w / 2;
        m_cy = h / 2 - d;
        m_rx = m_cx;
        m_ry = h - m_cy;
        q = m_cy / m_ry;
        m_dialBox = QRect(QPoint(0, -2 * d), QPoint(w, h));
        break;
    case nagAng_270:
        m_cx = w / 2 + d;
        m_cy = h / 2;
        m_rx = m_cx;
        m_ry = m_cy;
        q = (w - m_cx) / m_rx;
        m_dialBox = QRect(QPoint(0, 0), QPoint(int(2 * m_cx), h));
        break;
    }
    // An odd size with no centre difference puts the pivot half a pixel inside the dial:
    // the arcsine is kept defined.
    if (!std::isfinite(q)) q = 0;
    const double e = std::asin(std::clamp(q, 0.0, 1.0));
    const double offsets[] = {0, kPi / 2, kPi, 3 * kPi / 2};
    // The needle's angle is position times sweep over maximum minus m_start, so position 0 points
    // at -m_start.
    m_start = e - offsets[m_angle];
    m_sweep = 2 * e + kPi;
    // With 3D the radii shrink by 2 to leave room for the bevel drawn at radius plus 1.
    if (m_ctl3D) {
        m_rx -= 2;
        m_ry -= 2;
    }
}

void TUlvoNeedle::PaintDial() {
    ComputeGeometry();
    m_dial = QImage(m_w, m_h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&m_dial);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(m_dial.rect(), Color());

    // Box corners are (left, top) and (right, bottom) exclusive, as the ellipse primitive takes them.
    const QRectF box(m_dialBox.left(), m_dialBox.top(), m_dialBox.width() - 1, m_dialBox.height() - 1);
    const QRectF inset = box.adjusted(1, 1, -1, -1);
    const bool picture = !BackgroundPicture.isNull() && BackgroundPicture.width() > 0 && BackgroundPicture.height() > 0;
    p.setPen(Qt::NoPen);
    p.setBrush(picture ? QBrush(BackgroundPicture) : QBrush(m_backgroundColor));
    // A picture fills the dial as a brush; without one the background colour fills it.
    p.drawEllipse(inset);

    // A border width of 0 still draws a 1 px rim, in the background colour.
    QPen rim = m_borderWidth > 0 ? QPen(m_borderColor, m_borderWidth) : QPen(m_backgroundColor, 1);
    p.setPen(rim);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(inset);
    // The chord closes the open side between the sweep's start and end.
    if (m_borderWhenOpen) p.drawLine(PointAt(-m_start, m_rx, m_ry), PointAt(m_sweep - m_start, m_rx, m_ry));

    if (m_ctl3D) {
        const QColor face = palette().color(QPalette::Button);
        const QColor shadow = palette().color(QPalette::Dark);
        if (m_d > 0) {
            p.setPen(QPen(m_angle == nagAng_90 || m_angle == nagAng_180 ? shadow : face, 1));
            p.drawLine(PointAt(-m_start, m_rx + 1, m_ry + 1), PointAt(m_sweep - m_start, m_rx + 1, m_ry + 1));
        }
        constexpr double k108 = 1.8849555921538759;
        // The bevel splits at this point: face colour from here to the sweep's end, shadow from
        // the sweep's start to here.
        const QPointF at108 = PointAt(k108, m_rx, m_ry);
        p.setPen(QPen(face, 1));
        DrawArcBetween(p, box, at108, PointAt(m_sweep - m_start, m_rx, m_ry));
        p.setPen(QPen(shadow, 1));
        DrawArcBetween(p, box, PointAt(-m_start, m_rx, m_ry), at108);
    }

    const int count = m_ticks.Count();
    if (count > 0) {
        p.setPen(QPen(m_ticksColor, std::max(1, m_ticks.LineWidth())));
        // Count intervals give count + 1 ticks. Even ones use SizeEven and odd ones SizeOdd.
        for (int k = 0; k <= count; ++k) {
            const double t = k * m_sweep / count - m_start;
            const int s = k % 2 ? m_ticks.SizeOdd() : m_ticks.SizeEven();
            p.drawLine(PointAt(t, m_rx - 1, m_ry - 1), PointAt(t, m_rx - s - 1, m_ry - s - 1));
        }
        if (m_ticks.Labeled()) {
            p.setFont(m_ticks.LabelFont);
            const QFontMetrics metrics(m_ticks.LabelFont);
            // Only even ticks carry labels, valued LabelFirst plus k/2 times LabelStep. With count
            // 10, first 0 and step 10 they read 0 to 50. When d is 3 or less the sweep nearly
            // closes and the last tick falls on the first, so the last label is skipped.
            for (int k = 0; k <= count; k += 2) {
                if (k == count && m_d <= 3) break;
                const double t = k * m_sweep / count - m_start;
                const QString text = QString::number(m_ticks.LabelFirst() + (k / 2) * m_ticks.LabelStep());
                const int w2 = metrics.horizontalAdvance(text) / 2;
                const int h2 = metrics.height() / 2;
                // r is half the label box's diagonal. The label centre sits r + 3 px inside the
                // long tick so the box clears it.
                const int r = int(RoundHalfEven(std::sqrt(double(w2 * w2 + h2 * h2))));
                const int x = int(RoundHalfEven(m_cx - (m_rx - m_ticks.SizeEven() - r - 3) * std::cos(t))) - w2;
                const int y = int(RoundHalfEven(m_cy - (m_ry - m_ticks.SizeEven() - r - 3) * std::sin(t))) - h2;
                p.drawText(QRect(x, y, 2 * w2 + 2, 2 * h2 + 2), Qt::AlignLeft | Qt::AlignTop, text);
            }
        }
    }
    m_dialValid = true;
}

void TUlvoNeedle::DrawNeedle() {
    m_work = m_dial;
    // A maximum of 0 shows the bare dial, with no value text or needle, and avoids dividing by
    // zero.
    if (m_maxPosition == 0) return;
    QPainter p(&m_work);
    p.setRenderHint(QPainter::Antialiasing);
    const double angle = double(m_position) * m_sweep / m_maxPosition - m_start;

    if (m_valueShow) {
        QString text = QString::number(m_position);
        // The hook can replace the text before the suffix is added.
        if (OnValueDraw) OnValueDraw(*this, m_position, text);
        if (!m_valueSuffix.isEmpty()) text += u' ' + m_valueSuffix;
        const int s = m_valueShift;
        const bool up = m_valuePos == nvpUpNeedle;
        const int w = m_w, h = m_h;
        const int cx = int(m_cx), cy = int(m_cy);
        QPoint centre;
        switch (m_angle) {
        // The text sits halfway between the pivot and the edge on the chosen side, and ValueShift
        // moves it toward the pivot.
        case nagAng_0: centre = QPoint(cx, up ? cy / 2 + s : cy + (h - cy) / 2 - s); break;
        case nagAng_90: centre = QPoint(up ? cx + (w - cx) / 2 - s : cx / 2 + s, cy); break;
        case nagAng_180: centre = QPoint(cx, up ? cy + (h - cy) / 2 - s : cy / 2 + s); break;
        case nagAng_270: centre = QPoint(up ? cx / 2 + s : cx + (w - cx) / 2 - s, cy); break;
        }
        p.setFont(ValueFont);
        // Black text on a black dial is drawn white instead.
        p.setPen(palette().color(QPalette::WindowText) == Qt::black && m_backgroundColor == Qt::black
                     ? QColor(Qt::white)
                     : palette().color(QPalette::WindowText));
        const QFontMetrics metrics(ValueFont);
        const int tw = metrics.horizontalAdvance(text);
        const int th = metrics.height();
        p.drawText(QRect(centre.x() - tw / 2, centre.y() - th / 2, tw + 1, th), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // The user hook draws before the needle, so the needle stays on top.
    if (OnUserDraw) OnUserDraw(*this, m_position, p);

    // The needle's base spans 3 px on each side of the pivot, and its tip stops 6 px inside the
    // rim.
    const QPointF points[3] = {PointAt(angle - kPi / 2, 3, 3), PointAt(angle, m_rx - 6, m_ry - 6),
                               PointAt(angle + kPi / 2, 3, 3)};
    if (m_ctl3D) {
        // The shadow is offset 2 px on dials with a radius over 25, else 1. A grey fill and then a
        // stippled black fill give it its texture.
        const double o = (m_rx > 25 || m_ry > 25) ? 2 : 1;
        QPointF shadow[3];
        for (int i = 0; i < 3; ++i) shadow[i] = points[i] + QPointF(o, o);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(192, 192, 192));
        p.drawPolygon(shadow, 3, Qt::WindingFill);
        p.setBrush(QBrush(Qt::black, Qt::Dense4Pattern));
        p.drawPolygon(shadow, 3, Qt::WindingFill);
    }
    p.setPen(QPen(m_needleColor, 1));
    p.setBrush(m_needleColor);
    p.drawPolygon(points, 3, Qt::WindingFill);
}

QImage TUlvoNeedle::Picture() {
    // The dial is rebuilt when marked stale or when the widget's size, at least 8 by 8, no longer
    // matches it.
    if (!m_dialValid || m_dial.size() != QSize(std::max(width(), 8), std::max(height(), 8))) PaintDial();
    DrawNeedle();
    return m_work;
}

void TUlvoNeedle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Picture());
}

void TUlvoNeedle::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dialValid = false;
}
