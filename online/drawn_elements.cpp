/*
 * Paints the online elements into a caller's QPainter. A base class holds the rectangle and an id
 * that is never reused; on it sit a captioned lamp and a variable row split into mark, short
 * label, caption, type letter and value cells. Each Draw saves and restores the painter, so
 * elements can be painted one after another on a shared surface. TCplVar column widths are derived
 * in UpdateColumns, and SetRect and SetMarkColor rerun it whenever the rectangle or the mark
 * changes. The HMI read-out copies from a source variable through TakeFrom, which tells whether a
 * repaint is needed.
 */
#include "online/drawn_elements.h"

#include "model/diagram/canvas.h"

#include <QPainter>

#include <array>
#include <atomic>
#include <bit>

namespace {

// This is a process-wide counter starting at 1. It is atomic, so elements built on different
// threads still get distinct ids.
std::uint64_t NextId() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

const QColor kFrame(128, 128, 128);
const QColor kGround(223, 223, 222);
const QColor kSelected(255, 255, 254);

// Code 0 is left, 1 is right and any other value is centred. Text is always centred vertically.
int AlignmentFlags(std::uint8_t a) {
    return (a == 0 ? Qt::AlignLeft : a == 1 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter;
}

// The outline uses the painter's current pen. The rectangle is shrunk by one so the one-pixel
// outline stays inside r, because QPainter strokes a rectangle one pixel wider and taller than its
// size.
void Cell(QPainter& p, const QRect& r, const QColor& ground) {
    p.setBrush(ground);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

} // namespace

// The index is 2*small + bold, matching how the table is filled: bit 2 picks the 7-pixel "Small
// Fonts" face and bit 1 picks bold. For example, small and not bold reads entry 2.
// InstallFontSubstitutions runs once, before the first font is built, because the static
// initialiser runs only on the first call.
const QFont& CplElementFont(bool small, bool bold) {
    // Never destroyed: fonts must not outlive the application's font database at exit.
    static const std::array<QFont, 4>* const fonts = [] {
        InstallFontSubstitutions();
        auto* made = new std::array<QFont, 4>;
        for (int i = 0; i < 4; ++i) {
            const bool smallFont = i & 2;
            QFont& f = (*made)[std::size_t(i)];
            f = QFont(smallFont ? QStringLiteral("Small Fonts") : QStringLiteral("Arial"));
            f.setPixelSize(smallFont ? 7 : 11);
            f.setBold(i & 1);
            f.setStyleStrategy(QFont::NoAntialias);
        }
        return made;
    }();
    return (*fonts)[std::size_t((small ? 2 : 0) + (bold ? 1 : 0))];
}

// All four fields are compared whatever DataType says. The real is compared by its bit pattern, so
// 0.0 and -0.0 count as different.
bool CplSameValue(const TCplVarValue& a, const TCplVarValue& b) {
    return a.DataType == b.DataType && a.Word == b.Word && a.Long == b.Long &&
           std::bit_cast<std::uint64_t>(a.Real) == std::bit_cast<std::uint64_t>(b.Real);
}

TCustomCplZlkInside::TCustomCplZlkInside() : m_id(NextId()) {}

// Inset narrows the frame only horizontally. HitTest still uses the full rectangle.
QRect TCustomCplZlkInside::Frame() const { return m_rect.adjusted(Inset, 0, -Inset, 0); }

// Called from a constructor, SetRect resolves to the base-class version, even when a subclass
// overrides it.
TCplLed::TCplLed(const QString& caption, int tag, int address, const QRect& rect)
    : Caption(caption), Tag(tag), Address(address) {
    SetRect(rect);
}

TCplLed::TCplLed(const QString& caption, int tag, int address, const QPoint& topLeft)
    : TCplLed(caption, tag, address, QRect(topLeft, QSize(43, 14))) {}

// Any code outside 1..5, including 0, gives silver.
QColor TCplLed::LampColor(int state) {
    switch (state) {
    case 1: return QColor(0, 0, 0);
    case 2: return QColor(255, 0, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(255, 255, 0);
    case 5: return QColor(0, 255, 255);
    default: return QColor(192, 192, 192);
    }
}

void TCplLed::Draw(QPainter& p) const {
    p.save();
    const QRect frame = Frame();
    p.setPen(QPen(kFrame, 1));
    const bool selected = DrawState & odSelected;
    // Forced takes precedence over selection: the ground is yellow, and paler yellow when the
    // element is also selected.
    QColor ground = Forced && selected ? QColor(255, 255, 160)
                    : Forced           ? QColor(255, 255, 8)
                    : selected         ? kSelected
                                       : kGround;
    Cell(p, frame, ground);
    // The lamp is a square as tall as the frame less 4 pixels, placed about 2 pixels in from its
    // side; a 14-pixel frame gives a 10-pixel lamp. A frame lower than 4 pixels gives a lamp of
    // zero size. The caption takes the rest of the frame, with a 3-pixel gap to the lamp.
    const int side = std::max(frame.height() - 4, 0);
    const QRect lamp = LampAtRight ? QRect(frame.right() - 1 - side, frame.top() + 2, side, side)
                                   : QRect(frame.left() + 2, frame.top() + 2, side, side);
    if (!Caption.trimmed().isEmpty()) {
        const QRect text = LampAtRight
                               ? QRect(QPoint(frame.left() + 2, frame.top()), QPoint(lamp.left() - 3, frame.bottom()))
                               : QRect(QPoint(lamp.right() + 3, frame.top()), QPoint(frame.right() - 2, frame.bottom()));
        p.setFont(CplElementFont(SmallFont, true));
        p.setPen(Qt::black);
        p.drawText(text, AlignmentFlags(Alignment) | Qt::TextSingleLine, Caption);
    }
    p.setPen(QPen(kFrame, 1));
    p.setBrush(LampColor(LampState));
    p.drawRect(lamp.adjusted(0, 0, -1, -1));
    p.restore();
}

// This sets up the variable-row style: lamp on the right, caption left-aligned, one pixel in from
// each side.
TCplNode::TCplNode() {
    LampAtRight = true;
    Alignment = 0;
    Inset = 1;
}

TCplNode::TCplNode(const QString& name, int bitAddress) : TCplNode() {
    Caption = name;
    Address = bitAddress;
}

TCplVar::TCplVar() {
    LampAtRight = true;
    Alignment = 0;
    Inset = 1;
}

void TCplVar::SetRect(const QRect& rect) {
    TCplLed::SetRect(rect);
    UpdateColumns();
}

// kNoMark removes the mark column. Any other value, kCrossMark included, makes it 12 pixels wide,
// and the columns are recomputed so caption and value share what is left.
void TCplVar::SetMarkColor(std::uint32_t color) {
    MarkColor = color;
    MarkWidth = color == kNoMark ? 0 : 12;
    UpdateColumns();
}

// The short label and the type letter take a fixed 40 + 14 pixels, and the caption and the value
// split the rest, the value getting the odd pixel. For example, width 200 with a mark gives rest =
// 200 - 12 - 54 = 134, so caption 67 and value 67. A rest under 8 is raised to 8.
void TCplVar::UpdateColumns() {
    ColShortLabel = 40;
    ColType = 14;
    int rest = Rect().width() - MarkWidth - 54;
    if (rest < 8) rest = 8;
    ColCaption = rest / 2;
    ColValue = rest - rest / 2;
}

void TCplVar::Draw(QPainter& p) const { DrawCells(p, Value, ShortLabel, Caption); }

// Cells are laid left to right from the frame's left edge. The value cell takes whatever remains
// up to the frame's right edge, never a negative width, so it does not use ColValue.
void TCplVar::DrawCells(QPainter& p, const TCplVarValue& value, const QString& shortLabel, const QString& caption) const {
    p.save();
    const QRect frame = Frame();
    p.setPen(QPen(kFrame, 1));
    int x = frame.left();
    auto next = [&](int width) {
        QRect r(x, frame.top(), width, frame.height());
        x += width;
        return r;
    };
    if (MarkWidth > 0) {
        const QRect mark = next(MarkWidth);
        if (MarkColor == kCrossMark) {
            Cell(p, mark, kSelected);
            p.drawLine(mark.topLeft(), mark.bottomRight());
            p.drawLine(mark.bottomLeft(), mark.topRight());
        } else {
            // MarkColor is read with its low byte as red, the next byte as green and the third as
            // blue.
            p.setBrush(QColor::fromRgb(MarkColor & 0xFF, (MarkColor >> 8) & 0xFF, (MarkColor >> 16) & 0xFF));
            p.drawRect(mark.adjusted(0, 0, -1, -1));
        }
    }
    const QColor ground = (DrawState & odSelected) ? kSelected : kGround;
    const QRect label = next(ColShortLabel), cap = next(ColCaption), type = next(ColType);
    const QRect val(x, frame.top(), std::max(frame.right() + 1 - x, 0), frame.height());
    for (const QRect& r : {label, cap, type, val}) Cell(p, r, ground);
    p.setPen(Qt::black);
    p.setFont(CplElementFont(false, false));
    if (!shortLabel.trimmed().isEmpty())
        p.drawText(label.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shortLabel);
    // The type letter comes from the value's DataType, not from the field.
    p.drawText(type.adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine, QString(ZkDataTypeLetter(value.DataType)));
    p.setFont(CplElementFont(SmallFont, true));
    if (!caption.trimmed().isEmpty())
        p.drawText(cap.adjusted(2, 1, -2, -1), AlignmentFlags(Alignment) | Qt::TextSingleLine, caption);
    const QString text = CplVarValueText(value, Format, true);
    // Stale greys only the value text; the cells and the labels draw as usual.
    if (Stale) p.setPen(QColor(128, 128, 128));
    if (!text.trimmed().isEmpty())
        p.drawText(val.adjusted(2, 1, -2, -1), AlignmentFlags(Alignment) | Qt::TextSingleLine, text);
    p.restore();
}

// Returns true when a source that was present disappears, or when a present source differs from
// the last copy in value, short label or caption. The first resolution always counts as a change.
// A null source clears only HasSource and leaves the copied fields in place; Draw then paints an
// empty cell.
bool TCplIHMVar::TakeFrom(const TCplVar* source) {
    const bool had = HasSource;
    HasSource = source != nullptr;
    if (!source) return had;
    const bool same =
        had && CplSameValue(Value, source->Value) && ShortLabel == source->ShortLabel && Caption == source->Caption;
    Value = source->Value;
    ShortLabel = source->ShortLabel;
    Caption = source->Caption;
    return !same;
}

void TCplIHMVar::Draw(QPainter& p) const {
    if (HasSource) {
        TCplVar::Draw(p);
        return;
    }
    p.save();
    p.setPen(QPen(kFrame, 1));
    Cell(p, Frame(), kGround);
    p.restore();
}
