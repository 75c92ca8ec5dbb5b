/*
 * Builds and drives the HMI module front. The constructor places the dot display, the two cursor
 * read-outs, the lamps and the input boxes, all measured from the display's rectangle. The setters
 * change an element's state and repaint it only when that state changed. Painting adds the
 * read-out labels and a mouse position written over the display. A click is tested against the
 * inherited elements first and the display after them, then reported with a kind and an index.
 */
#include "online/ui/rack_hmi_front.h"

#include "model/base/errors.h"

#include <QPainter>

#include <algorithm>

// The frame is inset by Inset on both sides. The caption cell takes its first 25 pixels and the
// number cell the rest. Outlines are drawn one pixel smaller because a 1-pixel pen draws a
// rectangle one pixel wider and taller than given. A forced box gets a yellow caption cell.
void TCplIHMEntradas::Draw(QPainter& p) const {
    p.save();
    const QRect frame = Rect().adjusted(Inset, 0, -Inset, 0);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    const QColor ground = Forced ? QColor(255, 255, 8) : QColor(223, 223, 222);
    const QRect caption(frame.left(), frame.top(), 25, frame.height());
    const QRect number(QPoint(caption.right() + 1, frame.top()), frame.bottomRight());
    p.setBrush(ground);
    p.drawRect(caption.adjusted(0, 0, -1, -1));
    p.setBrush(QColor(255, 255, 254));
    p.drawRect(number.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    p.setFont(CplElementFont(SmallFont, true));
    p.drawText(caption.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextSingleLine, Caption);
    p.drawText(number.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::number(Number));
    p.restore();
}

TClpZlkFront201ExpIHM::TClpZlkFront201ExpIHM(int moduleNumber, QWidget* parent) : TCustomCplZlkFront(moduleNumber, parent) {
    resize(kWidth, kHeight);
    // 258 x 130 is the 128 x 64 dots at twice their size plus a 1-pixel frame on each side;
    // centred on the 292-pixel front it starts at x = 17.
    m_display.SetRect(QRect((kWidth - 258) / 2, 20, 258, 130));
    const QRect d = m_display.Rect();
    m_varX = Add(std::make_unique<TCplIHMVar>());
    // The X read-out sits 40 pixels below the display and the Y read-out 30 below that, leaving
    // room for the 14-pixel label rows that PaintExtras writes above each.
    m_varX->SetRect(QRect(d.left(), d.bottom() + 1 + 40, d.width(), 15));
    m_varY = Add(std::make_unique<TCplIHMVar>());
    m_varY->SetRect(m_varX->Rect().translated(0, 30));
    const int left = m_varY->Rect().left() + 1, top = m_varY->Rect().top() + 36;
    // Each lamp is stored in m_leds under its ihm* constant, so the tag also picks the slot that
    // SetLedNodosSys, GetIHMLed and ReportElement read.
    auto lamp = [this](const char* caption, int tag, int address, QPoint at) {
        auto led = std::make_unique<TCplLed>(QString::fromUtf8(caption), tag, address, QRect(at, QSize(70, 14)));
        led->SmallFont = true;
        led->LampAtRight = true;
        led->Alignment = 0;
        m_leds[tag] = Add(std::move(led));
    };
    lamp("LUZ MSB", ihmLuzMsb, 23, QPoint(left, top));
    lamp("LUZ LSB", ihmLuzLsb, 22, QPoint(left, top + 20));
    lamp("BUZZ", ihmBuzz, 21, QPoint(left + 93, top));
    lamp("SAÍDA", ihmSaida, 24, QPoint(left + 93, top + 20));
    auto input = [this](const char* caption, QPoint at) {
        auto box = std::make_unique<TCplIHMEntradas>(QString::fromLatin1(caption), 0, 0, QRect(at, QSize(70, 14)));
        box->SmallFont = true;
        return Add(std::move(box));
    };
    m_e1 = input("E1", QPoint(left + 186, top));
    m_e2 = input("E2", QPoint(left + 186, top + 20));
    lamp("ATUALIZAR", ihmAtualizar, 0, QPoint(left + 186, d.bottom() + 1 + 2));
    m_leds[ihmAtualizar]->LampAtRight = false;
    m_leds[ihmAtualizar]->Alignment = 1;
    m_caption.Text = QStringLiteral("IHM");
    // The base constructor's call ran the base version, as any virtual call during construction
    // does, so the full-width caption of this front is placed here.
    PlaceCaption();
}

void TClpZlkFront201ExpIHM::PlaceCaption() { m_caption.SetRect(QRect(0, height() - 17, width(), 16)); }

void TClpZlkFront201ExpIHM::SetDisplayImage(const std::uint8_t* bytes, int count) {
    if (m_display.SetImage(bytes, count)) update(m_display.Rect());
}

void TClpZlkFront201ExpIHM::SetLamp(TCplLed* led, std::uint8_t state) {
    if (led->LampState == state) return;
    led->LampState = state;
    UpdateElement(*led);
}

void TClpZlkFront201ExpIHM::SetLedNodosSys(std::span<const std::uint8_t> b) {
    if (b.size() < 4) throw EZkError(QStringLiteral("Erro interno - IHM - SetLedNodosSys"));
    // 2 is the lit state and 1 the dark one; for example b[2] = 0xA0 lights LUZ MSB and BUZZ and
    // darkens LUZ LSB.
    auto lamp = [](bool on) { return std::uint8_t(on ? 2 : 1); };
    SetLamp(m_leds[ihmLuzMsb], lamp(b[2] & 0x80));
    SetLamp(m_leds[ihmLuzLsb], lamp(b[2] & 0x40));
    SetLamp(m_leds[ihmBuzz], lamp(b[2] & 0x20));
    SetLamp(m_leds[ihmSaida], lamp(b[3] & 0x01));
}

void TClpZlkFront201ExpIHM::SetIHMInputs(std::uint8_t e1, std::uint8_t e2) {
    for (auto [box, number] : {std::pair{m_e1, e1}, std::pair{m_e2, e2}}) {
        if (box->Number == number) continue;
        box->Number = number;
        UpdateElement(*box);
    }
}

void TClpZlkFront201ExpIHM::SetUpdateLed(bool on) { SetLamp(m_leds[ihmAtualizar], on ? 2 : 1); }

// Only the first four slots are reachable here; the refresh lamp in slot 4 is found through
// LedByTag.
TCplLed* TClpZlkFront201ExpIHM::GetIHMLed(int index) const { return index >= 0 && index <= 3 ? m_leds[index] : nullptr; }

TCplLed* TClpZlkFront201ExpIHM::LedByTag(int tag) const {
    for (TCplLed* led : m_leds)
        if (led && led->Tag == tag) return led;
    return nullptr;
}

void TClpZlkFront201ExpIHM::SetCursorValues(std::int16_t x, std::int16_t y) {
    // Only kept: nothing the front draws depends on them (the read-outs show the variables).
    m_cursorX = x;
    m_cursorY = y;
}

namespace {

// "Arial" 10 pixels high, and where its text sits below a line's top.
const QFont& LabelFont() {
    static const QFont* const font = [] {
        auto* f = new QFont(CplElementFont(false, false));
        f->setPixelSize(10);
        return f;
    }();
    return *font;
}

int LabelAscent() {
    // Measured once. drawText at a point puts the baseline there, so adding the ascent puts the
    // text's top at the given line top.
    static const int ascent = QFontMetrics(LabelFont()).ascent();
    return ascent;
}

} // namespace

void TClpZlkFront201ExpIHM::PaintExtras(QPainter& p, const QRect& area) {
    const bool display = m_display.Rect().intersects(area);
    if (display) m_display.Draw(p);
    p.setFont(LabelFont());
    p.setPen(Qt::black);
    p.setBackground(kColor);
    // Opaque text on the front's colour blanks whatever was under each label.
    p.setBackgroundMode(Qt::OpaqueMode);
    for (const TCplIHMVar* v : {m_varX, m_varY}) {
        const QRect label(v->Rect().left(), v->Rect().top() - 14, v->Rect().width(), 14);
        if (label.intersects(area))
            p.drawText(QPoint(label.left() + 2, label.top() + LabelAscent()),
                       v == m_varX ? QStringLiteral("Variável Cursor X") : QStringLiteral("Variável Cursor Y"));
    }
    // The mouse read-out lies over the display, so it is written only when the display was
    // repainted; column 5 and row 42 read "Mouse: 005, 042".
    if (!display) return;
    const QRect d = m_display.Rect();
    p.drawText(QPoint(d.left() + 2, d.top() + 2 + LabelAscent()),
               QStringLiteral("Mouse: %1, %2").arg(m_column, 3, 10, QLatin1Char('0')).arg(m_row, 3, 10, QLatin1Char('0')));
}

void TClpZlkFront201ExpIHM::HitTestElements() {
    TCustomCplZlkFront::HitTestElements();
    if (!m_hit && m_display.HitTest(m_mouseX, m_mouseY)) m_hit = &m_display;
}

void TClpZlkFront201ExpIHM::ReportElement(int action) {
    if (!m_hit) return;
    if (m_hit == &m_display) {
        // Each dot is 2 x 2 pixels, so the offset from the display's left edge halves to a column;
        // 9 pixels in gives column 4. The clamps hold the frame pixels in range: 257 pixels in
        // gives 128, held at 127.
        m_column = std::clamp((m_mouseX - m_display.Rect().left()) / 2, 0, 127);
        m_row = std::clamp((m_mouseY - m_display.Rect().top()) / 2, 0, 63);
        update(m_display.Rect()); // the mouse read-out is written over the display
        Report(fkDisplay, 0, action, m_column, m_row);
    } else if (m_hit == m_varX || m_hit == m_varY) {
        Report(fkVariable, 0, action, m_mouseX, m_mouseY);
    } else {
        // A lamp reports its slot as the index; any other hit, such as an input box, sends no
        // report.
        for (int i = 0; i <= ihmAtualizar; ++i)
            if (m_hit == m_leds[i]) Report(fkIHMLed, i, action, m_mouseX, m_mouseY);
    }
}
