// Draws the program icon and the images of the main window's actions, and writes images.qrc.
// The images are kept in the repository; run this again after changing a drawing:
//   cmake --build --preset debug --target vexa_make_images && build/debug/bin/vexa_make_images resources
//
// Every action image is 24x24: a base glyph in the upper-left 20x20 and, for most, a badge in
// the lower-right corner that says what the action does to it (add, remove, run, stop, ...).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// Gear, Gauge, Gauge's ticks and StarBadge use this to turn step counts into angles in radians.
constexpr double kPi = 3.14159265358979323846;

// The shared palette: every drawing picks its colours from these. kChip is the dark body of the
// controller glyph and of the terminal.
const QColor kInk(0x33, 0x33, 0x33);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kBlue(0x1f, 0x5f, 0xb0);
const QColor kLightBlue(0xb8, 0xd4, 0xf2);
const QColor kGreen(0x2e, 0x8b, 0x3a);
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kOrange(0xe0, 0x86, 0x00);
const QColor kYellow(0xf2, 0xc1, 0x4e);
const QColor kPurple(0x7b, 0x3f, 0xa0);
const QColor kTeal(0x00, 0x7f, 0x8c);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kChip(0x3c, 0x46, 0x50);

// Round caps and joins keep short strokes from ending in hard square corners. The width is in
// drawing units, which Render scales to pixels.
QPen Pen(const QColor& c, qreal w = 1.2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---- base glyphs (about 20x20, top-left) ----

void Page(QPainter& p, QRectF r = QRectF(3.5, 1.5, 13, 17), const QColor& accent = kGray, bool lines = true) {
    // The outline is a sheet with its top-right corner cut off by `fold` units. With the default
    // rect, the cut runs from (12.5,1.5) to (16.5,5.5).
    QPainterPath path;
    const qreal fold = 4;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two lines draw the folded flap's edges, closing a small triangle inside the cut
    // corner.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    // With lines false the caller gets a plain sheet and draws its own contents over it.
    if (!lines) return;
    // A little block diagram: two blocks and a conduit.
    p.setPen(Pen(accent, 1));
    // lighter(170) fills the blocks with a pale tint of the stroke colour.
    p.setBrush(accent.lighter(170));
    // The blocks sit at offsets (2,6) and (7.5,10) from the sheet's corner. The three lines that
    // follow form a stepped conduit. It runs from the first block's right edge (x+5.5) at its
    // middle height (y+7.75) down to the second block's left edge at its middle (y+11.75).
    p.drawRect(QRectF(r.left() + 2, r.top() + 6, 3.5, 3.5));
    p.drawRect(QRectF(r.left() + 7.5, r.top() + 10, 3.5, 3.5));
    p.drawLine(QPointF(r.left() + 5.5, r.top() + 7.75), QPointF(r.left() + 6.5, r.top() + 7.75));
    p.drawLine(QPointF(r.left() + 6.5, r.top() + 7.75), QPointF(r.left() + 6.5, r.top() + 11.75));
    p.drawLine(QPointF(r.left() + 6.5, r.top() + 11.75), QPointF(r.left() + 7.5, r.top() + 11.75));
}

// A plain purple-accented sheet with a bold M. The text rect spans y 5 to 17, below the folded
// corner.
void MacroPage(QPainter& p) {
    Page(p, QRectF(3.5, 1.5, 13, 17), kPurple, false);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kPurple);
    p.drawText(QRectF(3.5, 5, 13, 12), Qt::AlignCenter, QStringLiteral("M"));
}

void Project(QPainter& p) {
    // A binder: pages behind a blue cover.
    Page(p, QRectF(6.5, 0.5, 12, 15), kGray, false);
    p.setPen(Pen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2.5, 3.5, 12, 16), 1.5, 1.5);
    // Two light lines of different length (7 and 5 units) on the cover stand in for a title.
    p.setPen(Pen(kLightBlue, 1));
    p.drawLine(QPointF(5, 7.5), QPointF(12, 7.5));
    p.drawLine(QPointF(5, 10), QPointF(10, 10));
}

// The back panel with its tab is drawn first in a darker yellow. The front panel is then painted
// over it, leaving only the tab and a strip of the back visible. The front is a slanted
// quadrilateral whose top edge is shifted 3 units right of its bottom.
void Folder(QPainter& p) {
    p.setPen(Pen(kInk.lighter(120), 1));
    p.setBrush(kYellow.darker(115));
    QPainterPath back;
    back.moveTo(1.5, 4.5);
    back.lineTo(7, 4.5);
    back.lineTo(8.5, 6.5);
    back.lineTo(17.5, 6.5);
    back.lineTo(17.5, 17.5);
    back.lineTo(1.5, 17.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kYellow);
    QPainterPath front;
    front.moveTo(1.5, 17.5);
    front.lineTo(4.5, 9.5);
    front.lineTo(20.5, 9.5);
    front.lineTo(17.5, 17.5);
    front.closeSubpath();
    p.drawPath(front);
}

// A diskette whose body is a square of side s with a fixed 3-unit clipped corner. A paper label
// covers the lower 45% and a shutter the upper 35%. With `at` (2.5,2.5) and s 16, the label spans
// x 5.7 to 15.3.
void Disk(QPainter& p, QPointF at = QPointF(2.5, 2.5), qreal s = 16) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kBlue);
    QPainterPath body;
    body.moveTo(at);
    body.lineTo(at.x() + s - 3, at.y());
    body.lineTo(at.x() + s, at.y() + 3);
    body.lineTo(at.x() + s, at.y() + s);
    body.lineTo(at.x(), at.y() + s);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(kPaper);
    p.drawRect(QRectF(at.x() + s * 0.2, at.y() + s * 0.55, s * 0.6, s * 0.45));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(at.x() + s * 0.25, at.y(), s * 0.45, s * 0.35));
}

// There are three pins on each side, evenly spaced, each 2.5 units long. For the default 11-unit
// square the step is (11−4)/2 = 3.5, so the pins sit 2, 5.5 and 9 units from each edge's start.
void Chip(QPainter& p, QRectF r = QRectF(4.5, 4.5, 11, 11)) {
    p.setPen(Pen(kInk, 1));
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.top() + 2 + i * (r.height() - 4) / 2;
        const qreal x = r.left() + 2 + i * (r.width() - 4) / 2;
        p.drawLine(QPointF(r.left() - 2.5, y), QPointF(r.left(), y));
        p.drawLine(QPointF(r.right(), y), QPointF(r.right() + 2.5, y));
        p.drawLine(QPointF(x, r.top() - 2.5), QPointF(x, r.top()));
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() + 2.5));
    }
    p.setBrush(kChip);
    p.drawRoundedRect(r, 1, 1);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The letter height follows the body at 70% of its height, truncated. That gives 7 for the
    // default 11-unit chip and 4 for the 7-unit chip in ZlpFile.
    f.setPixelSize(int(r.height() * 0.7));
    f.setBold(true);
    p.setFont(f);
    p.setPen(kYellow);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("Z"));
}

// A white frame with a 3-unit title bar painted over its top edge. Several glyphs stack these to
// show windows.
void Window(QPainter& p, QRectF r, const QColor& title = kBlue) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setBrush(title);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
}

// A teal window holding a 15-point sine wave. Point i sits at x = left+1.5+i and y =
// top+9−3.5·sin(0.6i), so for the default rect it starts on the mid line at y 11.5.
void Chart(QPainter& p, QRectF r = QRectF(1.5, 2.5, 17, 15)) {
    Window(p, r, kTeal);
    p.setPen(Pen(kGreen, 1.3));
    QPainterPath wave;
    for (int i = 0; i <= 14; ++i) {
        const QPointF pt(r.left() + 1.5 + i, r.top() + 9 - 3.5 * std::sin(i * 0.6));
        if (i == 0)
            wave.moveTo(pt);
        else
            wave.lineTo(pt);
    }
    // Without NoBrush, the wave path would be filled with the title brush left set by Window.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
}

void Gear(QPainter& p, QPointF c, qreal r, const QColor& color = kGray) {
    // The path alternates between the outer radius r and the inner radius 0.72r at 16 points
    // spaced π/8 apart. Each of the 8 teeth is therefore a spike; with r 8 the inner points lie at
    // radius 5.76.
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a = i * kPi / teeth;
        const qreal rr = (i % 2 == 0) ? r : r * 0.72;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    // The hub circle is added to the same path, and OddEvenFill turns it into a hole instead of
    // filling it.
    path.addEllipse(c, r * 0.3, r * 0.3);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(Pen(color.darker(150), 0.8));
    p.setBrush(color);
    p.drawPath(path);
}

// Centres text in `r` at a pixel size given in drawing units. Render scales the painter, so the
// letter grows with the image.
void Letter(QPainter& p, QRectF r, const QString& text, const QColor& color, int px, bool bold = true) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color, qreal w = 2) {
    p.setPen(Pen(color, w));
    p.drawLine(from, to);
    // The head is a triangle. Its tip sits 1.5 units past `to` along the shaft. Its two back
    // corners lie 3.2 units behind `to`, at 0.6 radians either side of the shaft direction given
    // by atan2.
    const qreal a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const qreal h = 3.2;
    QPainterPath head;
    head.moveTo(to.x() + std::cos(a) * 1.5, to.y() + std::sin(a) * 1.5);
    head.lineTo(to.x() - h * std::cos(a - 0.6), to.y() - h * std::sin(a - 0.6));
    head.lineTo(to.x() - h * std::cos(a + 0.6), to.y() - h * std::sin(a + 0.6));
    head.closeSubpath();
    // A 1-unit pen outlines the head, so its outline stays thin whatever width the shaft used.
    p.setPen(Pen(color, 1));
    p.setBrush(color);
    p.drawPath(head);
}

void CurvedArrow(QPainter& p, bool clockwise, const QColor& color, QRectF r = QRectF(3, 4, 15, 13)) {
    // A cubic curve from a bottom corner sweeps over the top to the opposite side. Clockwise
    // starts at the left and ends at the right; the other branch mirrors every x across the rect.
    p.setPen(Pen(color, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (clockwise) {
        path.moveTo(r.left() + 2, r.bottom() - 1);
        path.cubicTo(r.left(), r.top() + 1, r.right() - 3, r.top() - 1, r.right() - 2, r.top() + 5);
        p.drawPath(path);
        // A short, mostly downward Arrow supplies the head at the curve's end.
        Arrow(p, QPointF(r.right() - 2.5, r.top() + 3.5), QPointF(r.right() - 1.5, r.top() + 8), color, 1.5);
    } else {
        path.moveTo(r.right() - 2, r.bottom() - 1);
        path.cubicTo(r.right(), r.top() + 1, r.left() + 3, r.top() - 1, r.left() + 2, r.top() + 5);
        p.drawPath(path);
        Arrow(p, QPointF(r.left() + 2.5, r.top() + 3.5), QPointF(r.left() + 1.5, r.top() + 8), color, 1.5);
    }
}

void Circle(QPainter& p, QPointF c, qreal r, const QColor& color) {
    // The outline is a darker shade of the fill, so a white circle still shows its edge.
    p.setPen(Pen(color.darker(140), 1));
    p.setBrush(color);
    p.drawEllipse(c, r, r);
}

void Plug(QPainter& p, bool connected) {
    // Two rounded halves with prongs. When not connected, the right half and its cable shift 3
    // units right, opening a gap after the prongs that end at x 10.5.
    p.setPen(Pen(kInk, 1));
    p.setBrush(kGray.lighter(130));
    p.drawRoundedRect(QRectF(2.5, 7.5, 6, 6), 1, 1);
    p.drawLine(QPointF(8.5, 9), QPointF(10.5, 9));
    p.drawLine(QPointF(8.5, 12), QPointF(10.5, 12));
    const qreal gap = connected ? 0 : 3;
    p.drawRoundedRect(QRectF(10.5 + gap, 7.5, 6, 6), 1, 1);
    // The teal cable stubs leave the outer sides of both halves.
    p.setPen(Pen(kTeal, 1.6));
    p.drawLine(QPointF(0.5, 10.5), QPointF(2.5, 10.5));
    p.drawLine(QPointF(16.5 + gap, 10.5), QPointF(20, 10.5));
}

// ---- badges (lower-right corner) ----

const QPointF kBadge(17.5, 17.5);

// A disc of radius 5.5 about (17.5,17.5) reaches 23, and its 1.2-wide white rim reaches 23.6,
// still inside a 24-unit image. The rim separates the badge from the glyph beneath it.
void BadgeDisc(QPainter& p, const QColor& color) {
    p.setPen(Pen(kPaper, 1.2));
    p.setBrush(color);
    p.drawEllipse(kBadge, 5.5, 5.5);
}

// The 6-unit strokes fit well inside the 11-unit disc.
void Plus(QPainter& p, const QColor& color = kGreen) {
    BadgeDisc(p, color);
    p.setPen(Pen(kPaper, 2));
    p.drawLine(kBadge + QPointF(-3, 0), kBadge + QPointF(3, 0));
    p.drawLine(kBadge + QPointF(0, -3), kBadge + QPointF(0, 3));
}

void Minus(QPainter& p) {
    BadgeDisc(p, kRed);
    p.setPen(Pen(kPaper, 2));
    p.drawLine(kBadge + QPointF(-3, 0), kBadge + QPointF(3, 0));
}

// Drawn without a disc. Delete uses it large at the image centre, and CrossBadge uses it small on
// a white disc.
void Cross(QPainter& p, QPointF c = kBadge, qreal s = 3.5, qreal w = 2.6) {
    p.setPen(Pen(kRed, w));
    p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
    p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
}

void Check(QPainter& p, const QColor& color = kGreen) {
    BadgeDisc(p, color);
    p.setPen(Pen(kPaper, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(kBadge + QPointF(-3, 0));
    path.lineTo(kBadge + QPointF(-1, 2.5));
    path.lineTo(kBadge + QPointF(3, -2.5));
    p.drawPath(path);
}

// The back edge lies 0.7·s left of c and the tip s to its right. The triangle is therefore shifted
// forward, with its back edge closer to c than its tip.
void Play(QPainter& p, QPointF c = kBadge, qreal s = 5) {
    QPainterPath tri;
    tri.moveTo(c + QPointF(-s * 0.7, -s));
    tri.lineTo(c + QPointF(s, 0));
    tri.lineTo(c + QPointF(-s * 0.7, s));
    tri.closeSubpath();
    p.setPen(Pen(kGreen.darker(130), 1));
    p.setBrush(kGreen);
    p.drawPath(tri);
}

// A square of side 2s centred on c.
void StopSquare(QPainter& p, QPointF c = kBadge, qreal s = 4.5) {
    p.setPen(Pen(kRed.darker(130), 1));
    p.setBrush(kRed);
    p.drawRect(QRectF(c.x() - s, c.y() - s, 2 * s, 2 * s));
}

// Two bars, each 0.75s wide, with a 0.5s gap between them. The left bar starts at c.x−s and the
// right one at c.x+0.25s.
void Pause(QPainter& p, QPointF c = kBadge, qreal s = 4.5) {
    p.setPen(Pen(kBlue.darker(130), 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(c.x() - s, c.y() - s, s * 0.75, 2 * s));
    p.drawRect(QRectF(c.x() + s * 0.25, c.y() - s, s * 0.75, 2 * s));
}

void Pencil(QPainter& p) {
    // save/restore undoes the translate and the 45° rotation, so later drawing is back in image
    // coordinates. The body runs along the rotated y axis, and the tip points to +5.5.
    p.save();
    p.translate(kBadge);
    p.rotate(45);
    p.setPen(Pen(kInk, 0.8));
    p.setBrush(kOrange);
    p.drawRect(QRectF(-2, -7, 4, 9));
    QPainterPath tip;
    tip.moveTo(-2, 2);
    tip.lineTo(2, 2);
    tip.lineTo(0, 5.5);
    tip.closeSubpath();
    p.setBrush(QColor(0xf5, 0xd6, 0xa0));
    p.drawPath(tip);
    p.restore();
}

void BadgeLetter(QPainter& p, const QString& text, const QColor& color) {
    BadgeDisc(p, color);
    // The text rect is the disc's bounding square, so the letter centres on the badge.
    Letter(p, QRectF(kBadge.x() - 5.5, kBadge.y() - 5.5, 11, 11), text, kPaper, 9);
}

// A gear of the same 5.5 radius takes the place of a disc.
void SmallGear(QPainter& p) { Gear(p, kBadge, 5.5, kGray); }
void Refresh(QPainter& p) {
    BadgeDisc(p, kGreen);
    p.save();
    // The 20-unit curved-arrow glyph is mapped into the disc's 11-unit square. It is translated to
    // the square's top-left corner (12,12) and scaled by 0.55, so an arrow point (x,y) lands at
    // (12+0.55x, 12+0.55y).
    p.translate(kBadge.x() - 5.5, kBadge.y() - 5.5);
    p.scale(0.55, 0.55);
    CurvedArrow(p, true, kPaper, QRectF(3, 4, 15, 13));
    p.restore();
}

using Draw = std::function<void(QPainter&)>;

// Copies both functions into the closure and draws a, then b, so b paints over a. Nesting Both
// builds up layered images.
Draw Both(Draw a, Draw b) {
    return [a, b](QPainter& p) {
        a(p);
        b(p);
    };
}

// These wrappers fix the default arguments of the base glyphs so they fit the Draw signature.
Draw PageD = [](QPainter& p) { Page(p); };
Draw MacroD = [](QPainter& p) { MacroPage(p); };
Draw ProjectD = [](QPainter& p) { Project(p); };
Draw ChipD = [](QPainter& p) { Chip(p); };
Draw ChartD = [](QPainter& p) { Chart(p); };

// A plain sheet with a 7-unit chip centred low on it.
Draw ZlpFile = [](QPainter& p) {
    Page(p, QRectF(3.5, 1.5, 13, 17), kGray, false);
    Chip(p, QRectF(6.5, 7.5, 7, 7));
};

// A teal window with two small blue panes on the left and a tall yellow one on the right.
Draw Layout = [](QPainter& p) {
    Window(p, QRectF(1.5, 2.5, 17, 15), kTeal);
    p.setPen(Pen(kInk, 0.8));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(3.5, 7.5, 6, 3));
    p.drawRect(QRectF(3.5, 12.5, 6, 3));
    p.setBrush(kYellow);
    p.drawRect(QRectF(11.5, 7.5, 5, 8));
};

// Four rows 2.8 units apart, starting at y 8. Each row is a coloured dot followed by a grey line.
Draw ListD = [](QPainter& p) {
    Window(p, QRectF(1.5, 2.5, 17, 16));
    const QColor marks[4] = {kBlue, kRed, kOrange, kGreen};
    for (int i = 0; i < 4; ++i) {
        p.setPen(Pen(marks[i], 1));
        p.setBrush(marks[i]);
        p.drawEllipse(QPointF(4.5, 8 + i * 2.8), 1, 1);
        p.setPen(Pen(kGray, 1));
        p.drawLine(QPointF(7, 8 + i * 2.8), QPointF(16, 8 + i * 2.8));
    }
};

// The ring is a yellow circle with a white hole. The shaft runs diagonally, and two short teeth
// branch off it at (14,14) and (16,16).
Draw Key = [](QPainter& p) {
    Circle(p, QPointF(6, 8), 4, kYellow);
    Circle(p, QPointF(6, 8), 1.3, kPaper);
    p.setPen(Pen(kYellow.darker(140), 2.2));
    p.drawLine(QPointF(9.5, 10.5), QPointF(17, 17));
    p.drawLine(QPointF(14, 14), QPointF(16, 12));
    p.drawLine(QPointF(16, 16), QPointF(18, 14));
};

Draw Eye = [](QPainter& p) {
    QPainterPath eye;
    // Two quadratic curves with control points (10,1) and (10,19) close the almond shape. The iris
    // and then the pupil are painted over it.
    eye.moveTo(1, 10);
    eye.quadTo(10, 1, 19, 10);
    eye.quadTo(10, 19, 1, 10);
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawPath(eye);
    Circle(p, QPointF(10, 10), 4, kTeal);
    Circle(p, QPointF(10, 10), 1.8, kInk);
};

Draw Card = [](QPainter& p) {
    QPainterPath card;
    card.moveTo(4.5, 1.5);
    card.lineTo(12.5, 1.5);
    card.lineTo(16.5, 5.5);
    card.lineTo(16.5, 18.5);
    card.lineTo(4.5, 18.5);
    card.closeSubpath();
    p.setPen(Pen(kInk, 1));
    p.setBrush(kTeal);
    p.drawPath(card);
    p.setPen(Pen(kYellow, 1.2));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(6.5 + i * 2, 2.5), QPointF(6.5 + i * 2, 5.5));
    p.setBrush(kPaper);
    p.setPen(Pen(kInk, 0.8));
    p.drawRect(QRectF(6.5, 9.5, 8, 6));
};

// A white face with the hour hand pointing up and the minute hand down to the right.
Draw ClockD = [](QPainter& p) {
    Circle(p, QPointF(10, 10), 8, kPaper);
    p.setPen(Pen(kInk, 1.6));
    p.drawLine(QPointF(10, 10), QPointF(10, 4.5));
    p.drawLine(QPointF(10, 10), QPointF(14, 12));
};

// Two overlapping windows; the lower-right one is painted last, so it sits in front.
Draw Windows = [](QPainter& p) {
    Window(p, QRectF(1.5, 1.5, 12, 10));
    Window(p, QRectF(6.5, 7.5, 12, 10));
};

// A blue disc of radius 9 with a white question mark.
Draw Help = [](QPainter& p) {
    Circle(p, QPointF(11, 11), 9, kBlue);
    Letter(p, QRectF(2, 2, 18, 18), QStringLiteral("?"), kPaper, 14);
};

Draw Books = [](QPainter& p) {
    const QColor colors[3] = {kBlue, kGreen, kPurple};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(colors[i]);
        // The middle book (i 1) starts 2 units lower and is 2 shorter, so its bottom still lines
        // up with the others at 18.5.
        p.drawRect(QRectF(2.5 + i * 5, 3.5 + (i == 1 ? 2 : 0), 4, 15 - (i == 1 ? 2 : 0)));
        p.setPen(Pen(kPaper, 1));
        p.drawLine(QPointF(3.5 + i * 5, 7.5), QPointF(5.5 + i * 5, 7.5));
    }
};

Draw Gauge = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    // drawChord takes angles in sixteenths of a degree. A start of 0 and a span of 180·16 fill the
    // upper half of the circle about (10.5,12.5).
    p.drawChord(QRectF(1.5, 3.5, 18, 18), 0, 180 * 16);
    p.setPen(Pen(kGray, 1));
    // Seven ticks, one every 30°, run from the left end (i 0) to the right end (i 6), each from
    // radius 6.5 to 8.
    for (int i = 0; i <= 6; ++i) {
        const qreal a = kPi * i / 6;
        p.drawLine(QPointF(10.5 - 8 * std::cos(a), 12.5 - 8 * std::sin(a)),
                   QPointF(10.5 - 6.5 * std::cos(a), 12.5 - 6.5 * std::sin(a)));
    }
    // The red needle points up and to the right from the gauge's centre.
    p.setPen(Pen(kRed, 1.6));
    p.drawLine(QPointF(10.5, 12.5), QPointF(15, 6));
};

// A light-blue disc with a meridian ellipse and three parallels.
Draw Globe = [](QPainter& p) {
    Circle(p, QPointF(10, 10), 8, kLightBlue);
    p.setPen(Pen(kBlue, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10, 10), 3.5, 8);
    p.drawLine(QPointF(2, 10), QPointF(18, 10));
    p.drawLine(QPointF(3.5, 6), QPointF(16.5, 6));
    p.drawLine(QPointF(3.5, 14), QPointF(16.5, 14));
};

Draw Bars = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.drawLine(QPointF(2.5, 18.5), QPointF(19.5, 18.5));
    // Heights 6, 12, 9 and 15 stand on the baseline at 18.5, with bars 3 wide placed every 4
    // units.
    const qreal heights[4] = {6, 12, 9, 15};
    const QColor colors[4] = {kBlue, kGreen, kOrange, kRed};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(colors[i]);
        p.drawRect(QRectF(3.5 + i * 4, 18.5 - heights[i], 3, heights[i]));
    }
};

// A blue root box with a trunk line and branches that reach two white child boxes.
Draw Tree = [](QPainter& p) {
    p.setPen(Pen(kGray, 1));
    p.drawLine(QPointF(5, 6), QPointF(5, 16));
    p.drawLine(QPointF(5, 11), QPointF(9, 11));
    p.drawLine(QPointF(5, 16), QPointF(9, 16));
    p.setPen(Pen(kInk, 1));
    p.setBrush(kBlue);
    p.drawRect(QRectF(2.5, 1.5, 6, 5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9.5, 8.5, 9, 5));
    p.drawRect(QRectF(9.5, 14.5, 9, 5));
};

Draw Palette = [](QPainter& p) {
    const QColor colors[4] = {kBlue, kGreen, kOrange, kPurple};
    for (int i = 0; i < 4; ++i) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(colors[i].lighter(150));
        // i%2 picks the column and i/2 the row, laying the four swatches out in a 2×2 grid 9 units
        // apart.
        p.drawRect(QRectF(2.5 + (i % 2) * 9, 2.5 + (i / 2) * 9, 7, 7));
        p.setPen(Pen(colors[i], 1));
        p.drawLine(QPointF(4.5 + (i % 2) * 9, 6 + (i / 2) * 9), QPointF(7.5 + (i % 2) * 9, 6 + (i / 2) * 9));
    }
};

Draw Grid = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 2.5, 16, 16));
    p.setPen(Pen(kGray, 1));
    // Three lines each way at 4-unit steps split the 16-unit square into 4×4 cells.
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(2.5 + i * 4, 3), QPointF(2.5 + i * 4, 18));
        p.drawLine(QPointF(3, 2.5 + i * 4), QPointF(18, 2.5 + i * 4));
    }
};

Draw Seal = [](QPainter& p) {
    // A large plain sheet with a small light-blue box in its lower right, divided by one
    // horizontal and one vertical line.
    Page(p, QRectF(2.5, 1.5, 16, 18), kGray, false);
    p.setPen(Pen(kInk, 1));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(8.5, 13.5, 10, 6));
    p.drawLine(QPointF(8.5, 16.5), QPointF(18.5, 16.5));
    p.drawLine(QPointF(13.5, 13.5), QPointF(13.5, 16.5));
};

Draw TextBox = [](QPainter& p) {
    // A plain QPen is used here because Pen() always draws solid lines, and this frame must be
    // dashed.
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 3.5, 17, 13));
    Letter(p, QRectF(1.5, 3.5, 17, 13), QStringLiteral("T"), kBlue, 12);
};

Draw LabelD = [](QPainter& p) {
    QPainterPath tag;
    // A tag pointing left, with a white eyelet and two text lines.
    tag.moveTo(1.5, 10);
    tag.lineTo(6, 4.5);
    tag.lineTo(18.5, 4.5);
    tag.lineTo(18.5, 15.5);
    tag.lineTo(6, 15.5);
    tag.closeSubpath();
    p.setPen(Pen(kInk, 1));
    p.setBrush(kYellow);
    p.drawPath(tag);
    Circle(p, QPointF(6.5, 10), 1.3, kPaper);
    p.setPen(Pen(kInk, 1));
    p.drawLine(QPointF(10, 8.5), QPointF(16, 8.5));
    p.drawLine(QPointF(10, 11.5), QPointF(15, 11.5));
};

Draw MacroPin(bool in) {
    // `in` places the macro box on the right, with the arrow pointing into it from the left.
    // Otherwise the box sits on the left and the arrow leaves it to the right.
    return [in](QPainter& p) {
        p.setPen(Pen(kInk, 1));
        p.setBrush(kPurple.lighter(160));
        p.drawRect(QRectF(in ? 11.5 : 1.5, 3.5, 8, 14));
        Letter(p, QRectF(in ? 11.5 : 1.5, 3.5, 8, 14), QStringLiteral("M"), kPurple, 7);
        if (in)
            Arrow(p, QPointF(1, 10.5), QPointF(9, 10.5), kPurple, 2);
        else
            Arrow(p, QPointF(10.5, 10.5), QPointF(19, 10.5), kPurple, 2);
    };
}

Draw Duplicate = [](QPainter& p) {
    // Two offset squares, with the lower-right one painted last so it covers the first.
    p.setPen(Pen(kInk, 1));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(1.5, 1.5, 11, 11));
    p.setBrush(kBlue.lighter(140));
    p.drawRect(QRectF(7.5, 7.5, 11, 11));
};

// The Cross is scaled up and centred on the image, without a badge disc.
Draw Delete = [](QPainter& p) { Cross(p, QPointF(11, 11), 6.5, 3.2); };

Draw Props = [](QPainter& p) {
    Window(p, QRectF(1.5, 1.5, 16, 17));
    p.setPen(Pen(kGray, 1));
    // Odd rows end at x 10 and even rows at x 14, giving ragged text lines under the title bar.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(4, 7.5 + i * 3), QPointF(i % 2 ? 10 : 14, 7.5 + i * 3));
};

Draw Zoom = [](QPainter& p) {
    // The lens is a light-blue circle; the thick handle runs to the lower right.
    Circle(p, QPointF(8.5, 8.5), 6, kLightBlue);
    p.setPen(Pen(kInk, 3));
    p.drawLine(QPointF(13, 13), QPointF(19, 19));
};

Draw Eraser = [](QPainter& p) {
    p.save();
    // The eraser is drawn about its own centre after a translate to (11,11) and a rotation of
    // −35°. save/restore keeps that transform from reaching later drawing.
    p.translate(11, 11);
    p.rotate(-35);
    p.setPen(Pen(kInk, 1));
    p.setBrush(QColor(0xf2, 0x9b, 0xb0));
    p.drawRect(QRectF(-8, -4, 10, 8));
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(2, -4, 6, 8));
    p.restore();
};

Draw Cascade = [](QPainter& p) {
    // Each window is offset 3 units right and 4 units down from the one before.
    Window(p, QRectF(1.5, 1.5, 11, 8));
    Window(p, QRectF(4.5, 5.5, 11, 8));
    Window(p, QRectF(7.5, 9.5, 11, 8));
};
Draw TileH = [](QPainter& p) {
    Window(p, QRectF(1.5, 1.5, 18, 8));
    Window(p, QRectF(1.5, 11.5, 18, 8));
};
Draw TileV = [](QPainter& p) {
    Window(p, QRectF(1.5, 1.5, 8, 18));
    Window(p, QRectF(11.5, 1.5, 8, 18));
};
Draw Icons = [](QPainter& p) {
    // Three small windows along the bottom under a dotted frame.
    for (int i = 0; i < 3; ++i) Window(p, QRectF(1.5 + i * 6.5, 14.5, 5, 4));
    p.setPen(QPen(kGray, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, 18, 11));
};

Draw Terminal = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kChip);
    // A dark screen with three green lines of different length.
    p.drawRect(QRectF(1.5, 3.5, 18, 14));
    p.setPen(Pen(kGreen.lighter(150), 1.2));
    p.drawLine(QPointF(4, 7.5), QPointF(12, 7.5));
    p.drawLine(QPointF(4, 10.5), QPointF(9, 10.5));
    p.drawLine(QPointF(4, 13.5), QPointF(14, 13.5));
};

Draw Table = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 18, 16));
    // A header band 4 units tall, one column divider at x 8.5, and row lines at y 10.5 and 14.5.
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(1.5, 2.5, 18, 4));
    p.setPen(Pen(kGray, 1));
    p.drawLine(QPointF(8.5, 6.5), QPointF(8.5, 18.5));
    for (int i = 1; i < 3; ++i) p.drawLine(QPointF(2, 6.5 + i * 4), QPointF(19, 6.5 + i * 4));
};

Draw Display = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kGray.lighter(140));
    p.drawRoundedRect(QRectF(1.5, 3.5, 18, 14), 2, 2);
    // A green screen inside a grey case; the dark vertical stroke marks a text cursor.
    p.setBrush(QColor(0x9c, 0xc8, 0x6a));
    p.drawRect(QRectF(3.5, 5.5, 14, 7));
    p.setPen(Pen(kInk, 1.4));
    p.drawLine(QPointF(6, 7.5), QPointF(6, 10.5));
};

Draw Pdf = [](QPainter& p) {
    Page(p, QRectF(3.5, 1.5, 13, 17), kGray, false);
    // NoPen leaves the red band without an outline. The band starts 2 units left of the sheet, so
    // it overhangs the sheet's left edge.
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(QRectF(1.5, 9.5, 14, 6));
    Letter(p, QRectF(1.5, 9.5, 14, 6), QStringLiteral("PDF"), kPaper, 6);
};

Draw Toggle = [](QPainter& p) {
    // An orange-titled window and a blue-titled one sit at opposite corners, with two green arrows
    // pointing between them.
    Window(p, QRectF(1.5, 1.5, 10, 9), kOrange);
    Window(p, QRectF(9.5, 10.5, 10, 9));
    Arrow(p, QPointF(13, 3), QPointF(17, 7.5), kGreen, 1.5);
    Arrow(p, QPointF(8, 18), QPointF(3.5, 13.5), kGreen, 1.5);
};

Draw Cursor = [](QPainter& p) {
    // A red vertical line across the chart at x 11.
    Chart(p);
    p.setPen(Pen(kRed, 1.4));
    p.drawLine(QPointF(11, 6), QPointF(11, 17));
};

Draw Record = [](QPainter& p) {
    Chart(p);
    // A red dot without a disc, placed at the badge position.
    Circle(p, kBadge, 4.5, kRed);
};

Draw DoubleArrow(bool forward) {
    return [forward](QPainter& p) {
        Chart(p);
        BadgeDisc(p, kBlue);
        // d mirrors the triangles for the backward direction. Going forward, the two triangle
        // centres are at x 17.5 + d·(3i−2), that is 15.5 and 18.5.
        const qreal d = forward ? 1 : -1;
        for (int i = 0; i < 2; ++i) {
            QPainterPath tri;
            const qreal x = kBadge.x() + d * (i * 3 - 2);
            tri.moveTo(x - d * 1.8, kBadge.y() - 3);
            tri.lineTo(x + d * 1.8, kBadge.y());
            tri.lineTo(x - d * 1.8, kBadge.y() + 3);
            tri.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(kPaper);
            p.drawPath(tri);
        }
    };
}

Draw SingleArrow(bool forward) {
    return [forward](QPainter& p) {
        Chart(p);
        BadgeDisc(p, kBlue);
        // A single white triangle on the blue disc, reversed by d as in DoubleArrow.
        const qreal d = forward ? 1 : -1;
        QPainterPath tri;
        tri.moveTo(kBadge.x() - d * 2.2, kBadge.y() - 3);
        tri.lineTo(kBadge.x() + d * 2.5, kBadge.y());
        tri.lineTo(kBadge.x() - d * 2.2, kBadge.y() + 3);
        tri.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawPath(tri);
    };
}

Draw PlayPause = [](QPainter& p) {
    Chart(p);
    BadgeDisc(p, kPaper);
    // A play triangle shifted 1.5 left and shrunk to size 3.5, plus one blue pause bar 1.5 wide on
    // its right.
    Play(p, kBadge + QPointF(-1.5, 0), 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRect(QRectF(kBadge.x() + 2, kBadge.y() - 3.5, 1.5, 7));
};

// Badge behaves exactly like Both; the name only marks the second drawing as a corner badge.
Draw Badge(Draw base, Draw badge) { return Both(std::move(base), std::move(badge)); }
void PlusBadge(QPainter& p) { Plus(p); }
void CheckBadge(QPainter& p) { Check(p); }

void PlayBadge(QPainter& p) {
    // Here the symbol sits on a white disc rather than a coloured one, so the green triangle keeps
    // its colour.
    BadgeDisc(p, kPaper);
    Play(p, kBadge + QPointF(0.5, 0), 4);
}
void StopBadge(QPainter& p) {
    BadgeDisc(p, kPaper);
    StopSquare(p, kBadge, 3.2);
}
void CrossBadge(QPainter& p) {
    BadgeDisc(p, kPaper);
    Cross(p, kBadge, 3, 2.2);
}
void InfoBadge(QPainter& p) { BadgeLetter(p, QStringLiteral("i"), kBlue); }
void AtBadge(QPainter& p) { BadgeLetter(p, QStringLiteral("@"), kTeal); }
void NBadge(QPainter& p) { BadgeLetter(p, QStringLiteral("N"), kGreen); }
void PBadge(QPainter& p) { BadgeLetter(p, QStringLiteral("P"), kOrange); }
void QBadge(QPainter& p) { BadgeLetter(p, QStringLiteral("?"), kBlue); }
void XBadge(QPainter& p) { BadgeLetter(p, QStringLiteral("x"), kPurple); }
void UpBadge(QPainter& p) {
    BadgeDisc(p, kOrange);
    // The arrow runs from 3.5 below the badge centre to 2 above it. Its head tip reaches 1.5
    // further.
    Arrow(p, kBadge + QPointF(0, 3.5), kBadge + QPointF(0, -2), kPaper, 1.8);
}
void InBadge(QPainter& p) {
    BadgeDisc(p, kGreen);
    Arrow(p, kBadge + QPointF(-3.5, 0), kBadge + QPointF(2, 0), kPaper, 1.8);
}
void ResetBadge(QPainter& p) { Refresh(p); }
void HardResetBadge(QPainter& p) {
    // Uses the same 0.55 mapping as Refresh, but on a red disc.
    BadgeDisc(p, kRed);
    p.save();
    p.translate(kBadge.x() - 5.5, kBadge.y() - 5.5);
    p.scale(0.55, 0.55);
    CurvedArrow(p, true, kPaper, QRectF(3, 4, 15, 13));
    p.restore();
}
void SearchBadge(QPainter& p) {
    // Zoom is scaled by 0.6 after a translate to (9,9), so its lens centre (8.5,8.5) lands at
    // (14.1,14.1), near the badge corner.
    p.save();
    p.translate(9, 9);
    p.scale(0.6, 0.6);
    Zoom(p);
    p.restore();
}
void ChipBadge(QPainter& p) {
    // The default chip's centre (10,10) lands on (17,17), just off the badge centre, after the
    // translate to (11,11) and the 0.6 scale.
    p.save();
    p.translate(11, 11);
    p.scale(0.6, 0.6);
    Chip(p);
    p.restore();
}
void StarBadge(QPainter& p) {
    QPainterPath star;
    // Ten points, 36° apart, alternating between radius 5.8 and 2.5 and starting straight up at
    // −π/2, give a five-pointed star centred on kBadge.
    for (int i = 0; i < 10; ++i) {
        const qreal a = -kPi / 2 + i * kPi / 5;
        const qreal r = i % 2 ? 2.5 : 5.8;
        const QPointF pt(kBadge.x() + r * std::cos(a), kBadge.y() + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Pen(kOrange.darker(130), 0.8));
    p.setBrush(kYellow);
    p.drawPath(star);
}
// A diskette of side 11 filling the corner from (11.5,11.5) to (22.5,22.5), drawn without a disc.
void DiskBadge(QPainter& p) { Disk(p, QPointF(11.5, 11.5), 11); }

// Pairs each action name with its drawing. main writes each pair to actions/<name>.png and lists
// it in images.qrc, so a repeated name would overwrite one file and appear twice in the list.
std::vector<std::pair<QString, Draw>> ActionImages() {
    // The names are plain ASCII literals, so a Latin-1 conversion keeps them unchanged.
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    Draw disk = [](QPainter& p) { Disk(p); };
    Draw folder = [](QPainter& p) { Folder(p); };
    Draw twoDisks = [](QPainter& p) {
        // Two 13-unit diskettes offset by 6 units, with the second painted over the first.
        Disk(p, QPointF(1.5, 1.5), 13);
        Disk(p, QPointF(7.5, 7.5), 13);
    };
    Draw printer = [](QPainter& p) {
        // A short sheet sticks out above the printer body, and a white tray covers the body's
        // lower part.
        Page(p, QRectF(5.5, 1.5, 10, 9), kGray, false);
        p.setPen(Pen(kInk, 1));
        p.setBrush(kGray.lighter(140));
        p.drawRoundedRect(QRectF(1.5, 8.5, 18, 8), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(5.5, 13.5, 10, 6));
        Circle(p, QPointF(16.5, 11), 0.9, kGreen);
    };
    // A plain sheet with a green arrow leaving it to the right.
    Draw exportD = Both(PageD, [](QPainter& p) { Arrow(p, QPointF(9, 14), QPointF(20, 14), kGreen, 2.2); });
    Draw undo = [](QPainter& p) { CurvedArrow(p, false, kBlue); };
    Draw redo = [](QPainter& p) { CurvedArrow(p, true, kBlue); };
    Draw wrench = [](QPainter& p) { Gear(p, QPointF(10, 10), 8, kGray); };
    Draw stop = [](QPainter& p) { StopSquare(p, QPointF(10.5, 10.5), 7); };
    Draw start = [](QPainter& p) { Play(p, QPointF(10.5, 10.5), 8); };
    return {
        // Arquivo
        {S("acProjNew"), Badge(ProjectD, StarBadge)},
        {S("acProjOpen"), Both(folder,
                               [](QPainter& p) {
                                   // A binder at 0.55 scale in the folder's upper right, after a
                                   // translate of 9 in x.
                                   p.save();
                                   p.translate(9, 0);
                                   p.scale(0.55, 0.55);
                                   Project(p);
                                   p.restore();
                               })},
        {S("acProjSave"), Badge(ProjectD, DiskBadge)},
        {S("acProjSaveAs"), Both(Badge(ProjectD, DiskBadge),
                                 [](QPainter& p) {
                                     // Shifting by (−9,−9) moves the pencil from the badge corner
                                     // to (8.5,8.5), clear of the disk badge drawn in that corner.
                                     p.save();
                                     p.translate(-9, -9);
                                     Pencil(p);
                                     p.restore();
                                 })},
        {S("acProjClose"), Badge(ProjectD, CrossBadge)},
        {S("acFileSaveAll"), twoDisks},
        {S("acNewPage"), Badge(PageD, StarBadge)},
        {S("acNewMacroSrc"), Badge(MacroD, StarBadge)},
        {S("acLoadPage"), Both(folder,
                               [](QPainter& p) {
                                   // A half-size page after a translate of 10 in x; the default
                                   // page rect lands at x 11.75 to 18.25 and y 0.75 to 9.25.
                                   p.save();
                                   p.translate(10, 0);
                                   p.scale(0.5, 0.5);
                                   Page(p);
                                   p.restore();
                               })},
        {S("acSavePage"), disk},
        {S("acSavePageAs"), Badge(disk, Pencil)},
        {S("acFilePrint"), printer},
        {S("acFileExport"), exportD},
        // Editar
        {S("acEditUndo"), undo},
        {S("acEditRedo"), redo},
        {S("acEditDuplicate"), Duplicate},
        {S("acInsTextBox"), Badge(TextBox, PlusBadge)},
        {S("acInsLabel"), Badge(LabelD, PlusBadge)},
        {S("acInsMacConIN"), MacroPin(true)},
        {S("acInsMacConOUT"), MacroPin(false)},
        {S("acEditDelete"), Delete},
        {S("acSrcCompProps"), Both(Duplicate, [](QPainter& p) { SmallGear(p); })},
        // Pagina
        {S("acSrcProps"), Badge(PageD, SmallGear)},
        {S("acSrcGrid"), Grid},
        {S("acSrcShowSeal"), Seal},
        {S("acSrcClearHighlight"), Both(PageD,
                                        [](QPainter& p) {
                                            // With a 0.6 scale after a translate to (8,8), the
                                            // eraser's centre (11,11) lands at (14.6,14.6), over
                                            // the sheet's lower right.
                                            p.save();
                                            p.translate(8, 8);
                                            p.scale(0.6, 0.6);
                                            Eraser(p);
                                            p.restore();
                                        })},
        // Projeto
        {S("acPrjAddPage"), Badge(PageD, PlusBadge)},
        {S("acPrjRemovePage"), Badge(PageD, Minus)},
        {S("acProjPreCompile"), Badge(PageD, CheckBadge)},
        {S("acProjPreCompilePrj"), Badge(ProjectD, CheckBadge)},
        {S("acProjCompile"), Badge(PageD, ChipBadge)},
        {S("acProjCompilePrj"), Badge(ProjectD, ChipBadge)},
        {S("acPrjEditInfo"), Badge(ProjectD, InfoBadge)},
        // Macro
        {S("acMacroProps"), Badge(MacroD, SmallGear)},
        {S("acSaveAsMacro"), Badge(MacroD, DiskBadge)},
        {S("acMacroLoadDMB"), Both(folder,
                                   [](QPainter& p) {
                                       // Same half-size placement as acLoadPage, with the macro
                                       // sheet instead of the plain page.
                                       p.save();
                                       p.translate(10, 0);
                                       p.scale(0.5, 0.5);
                                       MacroPage(p);
                                       p.restore();
                                   })},
        {S("acMacroRefreshList"), Badge(MacroD, Refresh)},
        // Programa
        {S("acProgOpenFile"), Both(folder,
                                   [](QPainter& p) {
                                       // A half-size chip; its default centre (10,10) lands at
                                       // (15,5) in the folder's upper right.
                                       p.save();
                                       p.translate(10, 0);
                                       p.scale(0.5, 0.5);
                                       Chip(p);
                                       p.restore();
                                   })},
        {S("acProgClose"), Badge(ZlpFile, CrossBadge)},
        {S("acProgCompilar"), Badge(ZlpFile, SmallGear)},
        {S("acProgSendToZLK"), Badge(ChipD, InBadge)},
        {S("acProgCancelSendToZLK"), Badge(ChipD, CrossBadge)},
        {S("acProgConfigHardw"), Badge(ChipD, SmallGear)},
        {S("acProgAeeMsgWindow"), ListD},
        {S("acProgListVars"), Badge(ListD, XBadge)},
        {S("acProgLayOutNew"), Badge(Layout, StarBadge)},
        {S("acProgLayOutLoad"), Both(folder,
                                     [](QPainter& p) {
                                         // A half-size layout window in the same spot as the other
                                         // folder overlays.
                                         p.save();
                                         p.translate(10, 0);
                                         p.scale(0.5, 0.5);
                                         Layout(p);
                                         p.restore();
                                     })},
        {S("acProgLayOutModify"), Badge(Layout, Pencil)},
        {S("acProgLayOutEmpty"), Badge(Layout, CrossBadge)},
        // ZLK
        {S("acZLKChangeZKNetAddr"), Badge(ChipD, AtBadge)},
        {S("acZLKSendSenhaProg"), Both(Key, [](QPainter& p) { InBadge(p); })},
        {S("acZLKSetSenhaProg"), Badge(Key, Pencil)},
        {S("acZLKModoNormal"), Badge(ChipD, NBadge)},
        {S("acZLKModoProg"), Badge(ChipD, PBadge)},
        {S("acZLKStart"), start},
        {S("acZLKStop"), stop},
        {S("acZLKStatus"), Badge(ChipD, QBadge)},
        {S("acZLKSoftReset"), Badge(ChipD, ResetBadge)},
        {S("acZLKHardReset"), Badge(ChipD, HardResetBadge)},
        {S("acZLKSendFirmw"), Badge(ChipD, UpBadge)},
        {S("acZLKMonitStart"), Badge(Eye, PlayBadge)},
        {S("acZLKMonitStop"), Badge(Eye, StopBadge)},
        {S("acZLKBuffer232"), Terminal},
        {S("acZLKLoadRamTable"), Table},
        {S("acZLKIHMCursorVars"), Display},
        {S("acZLKSetClock"), Badge(ClockD, Pencil)},
        // Comunicador
        {S("acCommOpen"), [](QPainter& p) { Plug(p, true); }},
        {S("acCommClose"), Both([](QPainter& p) { Plug(p, false); }, [](QPainter& p) { CrossBadge(p); })},
        {S("acCommConfig"), Both([](QPainter& p) { Plug(p, true); }, [](QPainter& p) { SmallGear(p); })},
        {S("acCommFindZLK"), Both(ChipD, [](QPainter& p) { SearchBadge(p); })},
        {S("acCommErrorStat"), Bars},
        // MMC
        {S("acMMCConsulta"), Badge(Card, QBadge)},
        {S("acMMCFormat"), Both(Card,
                                [](QPainter& p) {
                                    // Same scaled eraser placement as acSrcClearHighlight, here
                                    // over the card.
                                    p.save();
                                    p.translate(8, 8);
                                    p.scale(0.6, 0.6);
                                    Eraser(p);
                                    p.restore();
                                })},
        // MonGraph
        {S("acMGrNewWin"), Badge(ChartD, StarBadge)},
        {S("acMGrProps"), Badge(ChartD, SmallGear)},
        {S("acMGrGo"), PlayPause},
        {S("acMGrPause"), Both(ChartD,
                               [](QPainter& p) {
                                   // A white disc under a pause sign scaled down to 3.5 so it fits
                                   // inside the badge.
                                   BadgeDisc(p, kPaper);
                                   Pause(p, kBadge, 3.5);
                               })},
        {S("acMGrCursor"), Cursor},
        {S("acMGrRecord"), Record},
        {S("acMGrPgUP"), DoubleArrow(false)},
        {S("acMGrPgDN"), DoubleArrow(true)},
        {S("acMGrMoveUp"), SingleArrow(false)},
        {S("acMGrMoveDn"), SingleArrow(true)},
        // Janelas
        {S("acViewPrjSource"), Tree},
        {S("acViewComps"), Palette},
        {S("acViewCompileMsg"), Badge(ListD, CheckBadge)},
        {S("acViewTroggleCompSrc"), Toggle},
        {S("acWinCascade"), Cascade},
        {S("acWinTileHorizontal"), TileH},
        {S("acWinTileVertical"), TileV},
        {S("acWinOrganizeIcons"), Icons},
        {S("acWindowRebuildDefaultFloats"), Badge(Windows, Refresh)},
        // Config
        {S("acCfgLstLibrary"), Books},
        {S("acCfgConfig"), wrench},
        // Ajuda
        {S("acHlpHelp"), Help},
        {S("acHlpAcessorios"), Pdf},
        {S("acHlpCheckVersion"), Badge(Globe, Refresh)},
        // Quorin
        {S("acQorCalibracao"), Gauge},
    };
}

// The program icon: a controller holding a little block diagram.
void ProgramIcon(QPainter& p) {
    // Drawn on a 48-unit canvas, which Render scales to each icon size. The vertical gradient runs
    // from a lighter blue at the top to a darker blue at the bottom.
    p.setPen(Pen(kBlue.darker(160), 1.4));
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, kBlue.lighter(130));
    g.setColorAt(1, kBlue.darker(130));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    // The white conduit is drawn before the two blocks, so the blocks cover its ends at x 17 to 18
    // and 30 to 31.
    p.setPen(Pen(kPaper, 2.4));
    p.drawLine(QPointF(17, 16), QPointF(24, 16));
    p.drawLine(QPointF(24, 16), QPointF(24, 32));
    p.drawLine(QPointF(24, 32), QPointF(31, 32));
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kYellow);
    p.drawRoundedRect(QRectF(7, 10, 11, 12), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(30, 26, 11, 12), 1.5, 1.5);
    p.setPen(Pen(kPaper, 2));
    // The bar near the bottom is painted last, over the gradient.
    p.drawLine(QPointF(9, 40), QPointF(19, 40));
}

// Draws in `unit`-sized coordinates onto a transparent size×size image by scaling the painter by
// size/unit. For the 256-pixel icon with unit 48 the scale is about 5.33; action images use 24/24
// = 1.
QImage Render(int size, qreal unit, const std::function<void(QPainter&)>& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / unit, size / unit);
    draw(p);
    // end() releases the image from the painter before it is returned by value.
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // QGuiApplication comes first because drawing text with QFont needs a GUI application.
    QGuiApplication app(argc, argv);
    // Exit code 2 means bad usage; every failed write below returns 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexa_make_images <resources folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath creates both subfolders when they are missing, so save() can write into a fresh tree.
    root.mkpath(QStringLiteral("actions"));
    root.mkpath(QStringLiteral("icons"));
    QStringList files;
    // Each icon size renders the same 48-unit drawing.
    for (int size : {16, 32, 48, 256}) {
        // Paths are stored relative to the root, which is how images.qrc lists them.
        const QString name = QStringLiteral("icons/vexa-%1.png").arg(size);
        if (!Render(size, 48, ProgramIcon).save(root.filePath(name))) return 1;
        files << name;
    }
    // Action images are written in table order, and images.qrc lists them in that same order after
    // the icons.
    for (const auto& [name, draw] : ActionImages()) {
        const QString file = QStringLiteral("actions/%1.png").arg(name);
        if (!Render(24, 24, draw).save(root.filePath(file))) return 1;
        files << file;
    }
    QFile qrc(root.filePath(QStringLiteral("images.qrc")));
    // Truncate replaces any earlier images.qrc, so files that are no longer drawn drop out of the
    // list.
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
    QTextStream out(&qrc);
    // Emits the resource-collection XML with a "/" prefix, so each file is found under its
    // relative path.
    out << "<!-- Written by resources/make_images.cpp -->\n<RCC>\n  <qresource prefix=\"/\">\n";
    for (const QString& file : files) out << "    <file>" << file << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    return 0;
}
