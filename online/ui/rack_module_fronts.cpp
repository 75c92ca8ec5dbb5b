/*
 * Draws and drives the rack's module fronts. Small pictures are painted in code, looked up by name
 * and cached. The file also draws the caption, memory card and HMI display elements. The base
 * front widget paints its elements, hit-tests the mouse and emits signals, and the CPU and
 * expansion fronts build on it. A mouse event goes through Press and the virtual HitTestElements,
 * which record the position and the element hit. The release, double-click and context handlers
 * then emit element signals and call the virtual ReportElement, which turns the hit into a kind
 * and an index for OnElementAction.
 */
#include "online/ui/rack_module_fronts.h"

#include "model/base/errors.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

const QColor TCustomCplZlkFront::kColor(195, 195, 194);

namespace {

const QColor kFrontPen(225, 225, 224);
const QColor kGrey(128, 128, 128);

// The card's bold "Arial" of 9, 10 or 12 points, made once per size.
const QFont& CardFont(int points) {
    // The hash is allocated once and never freed, so every returned reference stays valid; each
    // size is built on its first request.
    static QHash<int, QFont>* const fonts = new QHash<int, QFont>;
    auto it = fonts->find(points);
    if (it == fonts->end()) {
        QFont f = CplElementFont(false, true);
        // Points become pixels at 96 per inch: 9 gives 12, 10 gives 13 and 12 gives 16.
        f.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
        it = fonts->insert(points, f);
    }
    return *it;
}

QPixmap Transparent(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

// A strip of screw terminals seen from the front.
void Terminals(QPainter& p, int x, int y, int count, int pitch) {
    p.setPen(QColor(40, 40, 40));
    p.setBrush(QColor(70, 110, 70));
    // The strip is count pitches wide and pitch + 2 high. For 6 terminals at 9 pixels that is 54 x
    // 11, each screw a 7 x 7 circle inset 1 pixel in its cell.
    p.drawRect(x, y, count * pitch, pitch + 2);
    for (int i = 0; i < count; ++i) {
        const QRect screw(x + i * pitch + 1, y + 1, pitch - 2, pitch - 2);
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(screw);
        p.drawLine(screw.left() + 1, screw.center().y(), screw.right() - 1, screw.center().y());
    }
}

// Both variants have the same 61 x 150 size and position. The model-2 picture holds only the
// network jack and is painted over the model-1 picture by TClpZlkFront201Cpu::PaintExtras.
QPixmap DrawComps(bool model2) {
    QPixmap px = Transparent(61, 150);
    QPainter p(&px);
    if (!model2) {
        // Board window with the processor, a crystal and the serial connector.
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(30, 90, 50));
        p.drawRoundedRect(QRectF(2.5, 0.5, 55, 48), 3, 3);
        p.setBrush(QColor(35, 35, 40));
        p.drawRect(14, 8, 30, 22);
        p.setPen(QColor(180, 180, 180));
        for (int i = 0; i < 7; ++i) {
            p.drawLine(16 + 4 * i, 5, 16 + 4 * i, 7);
            p.drawLine(16 + 4 * i, 31, 16 + 4 * i, 33);
        }
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(200, 200, 190));
        p.drawRoundedRect(QRectF(20.5, 37.5, 18, 6), 2, 2);
        // Serial connector.
        p.setBrush(QColor(60, 60, 70));
        p.drawRoundedRect(QRectF(12.5, 101.5, 36, 14), 3, 3);
        p.setBrush(QColor(210, 190, 80));
        for (int i = 0; i < 5; ++i) p.drawEllipse(QRectF(16 + 6 * i, 104, 3, 3));
        for (int i = 0; i < 4; ++i) p.drawEllipse(QRectF(19 + 6 * i, 109, 3, 3));
        // Supply and I/O terminals.
        Terminals(p, 4, 124, 6, 9);
        Terminals(p, 4, 137, 6, 9);
    } else {
        // Model 2: a network jack beside the serial connector.
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(220, 220, 215));
        p.drawRect(22, 86, 16, 13);
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(25, 89, 10, 7);
        p.setBrush(QColor(0, 200, 0));
        p.drawRect(23, 87, 3, 2);
        p.setBrush(QColor(240, 180, 0));
        p.drawRect(34, 87, 3, 2);
    }
    return px;
}

QPixmap DrawLogo(const QString& text, int w, int h, const QColor& ground, const QColor& ink) {
    QPixmap px = Transparent(w, h);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(0, 0, w, h), 3, 3);
    QFont f = CplElementFont(true, true);
    // The text is sized to the height less 2 pixels and centred on a rounded ground of its own
    // colour.
    f.setPixelSize(h - 2);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    return px;
}

QPixmap DrawMaker() {
    QPixmap px = Transparent(58, 10);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 60, 120), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1, 1, 8, 8));
    p.drawLine(QPointF(6.5, 6.5), QPointF(9.5, 9.5));
    QFont f = CplElementFont(true, true);
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(QColor(0, 60, 120));
    p.drawText(QRect(11, 0, 47, 10), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QUORIN"));
    return px;
}

QPixmap DrawIhmComps() {
    QPixmap px = Transparent(40, 20);
    QPainter p(&px);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(60, 60, 70));
    p.drawRoundedRect(QRectF(0.5, 0.5, 39, 19), 3, 3);
    return px;
}

// Two images side by side, 18 x h each: the arrow in black, then in grey (disabled).
QPixmap DrawScrollGlyph(bool left, bool page, int h) {
    QPixmap px = Transparent(36, h);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    for (int half = 0; half < 2; ++half) {
        const QColor ink = half == 0 ? QColor(0, 0, 0) : QColor(150, 150, 150);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const double cx = 18 * half + 9, cy = h / 2.0;
        const int arrows = page ? 2 : 1;
        for (int a = 0; a < arrows; ++a) {
            // The page variant draws two triangles 2.5 pixels either side of the centre. A single
            // left arrow has its tip at cx - 4 and its base at cx + 1, and is 10 pixels high.
            const double off = (arrows == 1 ? 0 : (a == 0 ? -2.5 : 2.5));
            const double tip = left ? cx - 4 + off : cx + 4 + off;
            const double base = left ? cx + 1 + off : cx - 1 + off;
            QPainterPath path;
            path.moveTo(tip, cy);
            path.lineTo(base, cy - 5);
            path.lineTo(base, cy + 5);
            path.closeSubpath();
            p.drawPath(path);
        }
    }
    return px;
}

QPixmap MakeBitmap(const QString& name) {
    if (name == QLatin1String("CPLZLKFRONT_200COMPS")) return DrawComps(false);
    if (name == QLatin1String("CPLZLKFRONT_201COMPS")) return DrawComps(true);
    if (name == QLatin1String("CPLZLKFRONT_200LOGO"))
        return DrawLogo(QStringLiteral("ZLK 200"), 50, 11, QColor(0, 60, 120), Qt::white);
    if (name == QLatin1String("CPLZLKFRONT_210LOGO"))
        return DrawLogo(QStringLiteral("ZLK 210"), 50, 11, QColor(0, 60, 120), Qt::white);
    if (name == QLatin1String("CPLZLKFRONT_QUORIN")) return DrawMaker();
    if (name == QLatin1String("CPLZLKFRONT_IHMCOMPS")) return DrawIhmComps();
    if (name == QLatin1String("CPLZLKRACK_SCRBTNLEFT")) return DrawScrollGlyph(true, false, 40);
    if (name == QLatin1String("CPLZLKRACK_SCRBTNRIGHT")) return DrawScrollGlyph(false, false, 40);
    if (name == QLatin1String("CPLZLKRACK_SCRPGBTNLEFT")) return DrawScrollGlyph(true, true, 32);
    if (name == QLatin1String("CPLZLKRACK_SCRPGBTNRIGHT")) return DrawScrollGlyph(false, true, 32);
    return {};
}

} // namespace

TCplFrontClass CpuFrontClass(TZkModel model) {
    switch (model) {
    case mdl200: return TCplFrontClass::Cpu200;
    case mdl201: return TCplFrontClass::Cpu201;
    // Only models 200 and 201 have a CPU front; any other model throws.
    default: throw EZkError(QStringLiteral("Erro interno - Dispositivo não reconhecido ao obter classe de CPU."));
    }
}

QPixmap CplZlkFrontBitmap(const QString& name) {
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(name);
    // Each name is drawn on its first request and kept, an unknown name as a null pixmap; later
    // calls return the stored pixmap.
    if (it == cache.end()) it = cache.insert(name, MakeBitmap(name));
    return *it;
}

// ---- elements ----

void TCplCaptionID::Draw(QPainter& p) const {
    p.save();
    p.setPen(Qt::NoPen);
    // The rectangle is filled with the front colour first, so repainting only the caption, as
    // SetCaption does, replaces the old text.
    p.setBrush(TCustomCplZlkFront::kColor);
    p.drawRect(Rect());
    p.setPen(Qt::black);
    p.setFont(CplElementFont(false, Bold));
    p.drawText(Rect(), Qt::AlignCenter | Qt::TextSingleLine, Text);
    p.restore();
}

QString TCplMMCCard::SizeText(std::uint8_t code) {
    static const char* const texts[] = {"32", "64", "128", "256", "512", "1G", "2G"};
    // Codes 1 to 7 pick a text (3 gives "128"); 0 and anything above 7 show ">128".
    return code >= 1 && code <= 7 ? QString::fromLatin1(texts[code - 1]) : QStringLiteral(">128");
}

// Shorter texts get larger type: codes 1 and 2 use 12 points, 3 to 7 use 10, and any other code,
// shown as ">128", uses 9.
int TCplMMCCard::FontSize(std::uint8_t code) { return code == 1 || code == 2 ? 12 : code >= 3 && code <= 7 ? 10 : 9; }

void TCplMMCCard::Draw(QPainter& p) const {
    p.save();
    const QRect r = Rect();
    auto outline = [&](int dx, int dy) {
        QPolygon poly;
        // A pentagon with its top-right corner cut by 5 pixels. It is drawn once shifted by (1, 1)
        // as the shadow and then in place.
        poly << QPoint(r.left() + dx, r.top() + dy) << QPoint(r.right() - 5 + dx, r.top() + dy)
             << QPoint(r.right() + dx, r.top() + 5 + dy) << QPoint(r.right() + dx, r.bottom() + dy)
             << QPoint(r.left() + dx, r.bottom() + dy);
        return poly;
    };
    p.setPen(kGrey);
    p.setBrush(kGrey);
    p.drawPolygon(outline(1, 1)); // shadow
    p.setPen(kGrey);
    p.setBrush(Present ? QColor(0, 232, 0) : QColor(192, 192, 192));
    p.drawPolygon(outline(0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(Present ? QColor(255, 255, 0) : kGrey);
    for (int i = 0; i < 5; ++i) {
        const int y = r.top() + 7 + 4 * i;
        // The 5 x 3 contact strips start 7 pixels down at a 4-pixel pitch and stop at the first
        // that would pass the bottom. The CPU's 29-pixel-high card fits all five, with tops 219 to
        // 235.
        if (y + 3 > r.bottom()) break;
        p.drawRect(r.right() - 5, y, 5, 3);
    }
    // A present card gets white top and left highlights and its size text; an empty one gets a
    // grey slot near its left edge.
    if (Present) {
        p.setPen(Qt::white);
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 6, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
        p.setPen(QColor(128, 0, 0));
        p.setFont(CardFont(FontSize(SizeCode)));
        p.drawText(r.adjusted(4, 4, -4, -4).translated(-2, 1), Qt::AlignCenter | Qt::TextSingleLine, SizeText(SizeCode));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(164, 160, 160));
        p.drawRoundedRect(QRect(r.left() + 3, r.top() + 4, 4, r.height() - 8), 2, 2);
    }
    p.restore();
}

TCplIHMDisplay::TCplIHMDisplay() : m_bitmap(256, 128, QImage::Format_Mono) {
    // 256 x 128 holds the 128 x 64 dots at 2 x 2 pixels. Index 0 is black and 1 white, and the
    // fill leaves every dot dark.
    m_bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    m_bitmap.fill(0);
}

bool TCplIHMDisplay::SetImage(const std::uint8_t* bytes, int count) {
    std::array<std::uint8_t, kImageSize> image{};
    // A null pointer counts as no bytes, and bytes past count stay zero, so a short image is
    // compared as if padded with dark dots.
    const int n = bytes ? std::clamp(count, 0, kImageSize) : 0;
    std::copy_n(bytes, n, image.begin());
    // An unchanged image returns false, so the caller can skip the repaint.
    if (image == m_image) return false;
    m_image = image;
    m_bitmap.fill(0);
    for (int i = 0; i < n; ++i) {
        // Byte i is column i % 128 of the 8-dot page i / 128, and bit b is row 8 * page + b with
        // the lowest bit on top. Byte 130 bit 3 is column 2, row 11, which is pixels 4-5 by 22-23.
        const int page = i / 128, column = i % 128;
        for (int b = 0; b < 8; ++b) {
            if (!(bytes[i] & (1u << b))) continue;
            const int row = 8 * page + b;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) m_bitmap.setPixel(2 * column + dx, 2 * row + dy, 1);
        }
    }
    return true;
}

bool TCplIHMDisplay::Dot(int column, int row) const {
    if (column < 0 || column > 127 || row < 0 || row > 63) return false;
    // Reads the top-left pixel of the dot's 2 x 2 block; a dot outside 128 x 64 reads as dark.
    return m_bitmap.pixelIndex(2 * column, 2 * row) == 1;
}

void TCplIHMDisplay::Draw(QPainter& p) const {
    p.save();
    p.setPen(kGrey);
    p.setBrush(Qt::NoBrush);
    p.drawRect(Rect().adjusted(0, 0, -1, -1));
    // The image goes inside the 1-pixel frame, which is why the display rectangle is 2 pixels
    // larger than the bitmap.
    p.drawImage(Rect().topLeft() + QPoint(1, 1), m_bitmap);
    p.restore();
}

// ---- base front ----

TCustomCplZlkFront::TCustomCplZlkFront(int moduleNumber, QWidget* parent) : QWidget(parent), m_moduleNumber(moduleNumber) {
    setGeometry(0, 0, kWidth, kHeight);
    // The base version always runs here, as a virtual call in a constructor does, so a front with
    // its own placement calls it again.
    PlaceCaption();
}

void TCustomCplZlkFront::PlaceCaption() { m_caption.SetRect(QRect(1, height() - 17, width() - 2, 16)); }

void TCustomCplZlkFront::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceCaption();
}

void TCustomCplZlkFront::SetCaption(const QString& text) {
    if (m_caption.Text == text) return;
    m_caption.Text = text;
    UpdateElement(m_caption);
}

TCustomCplZlkInside* TCustomCplZlkFront::Element(int index) const {
    return index >= 0 && index < ElementCount() ? m_elements[std::size_t(index)].get() : nullptr;
}

int TCustomCplZlkFront::IndexOf(const TCustomCplZlkInside* element) const {
    for (int i = 0; i < ElementCount(); ++i)
        if (m_elements[std::size_t(i)].get() == element) return i;
    return -1;
}

// The base front has no I/O points; it leaves rect untouched and returns false.
bool TCustomCplZlkFront::GetIORect(int, int, QRect&) const { return false; }

void TCustomCplZlkFront::paintEvent(QPaintEvent* event) {
    // Lamps repaint their own rectangle when they change: only what lies in it is drawn again.
    const QRect area = event->rect();
    QPainter p(this);
    p.setPen(QPen(kFrontPen, 1));
    p.setBrush(kColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The separator sits just above the 16-pixel caption strip that PlaceCaption sets.
    p.drawLine(0, height() - 18, width() - 1, height() - 18);
    for (const auto& e : m_elements)
        if (e->Rect().intersects(area)) e->SetState(p, 0);
    if (m_caption.Rect().intersects(area)) m_caption.Draw(p);
    PaintExtras(p, area);
}

void TCustomCplZlkFront::HitTestElements() {
    // The first element in list order that contains the point wins. The caption is tried only when
    // none does, and derived fronts test their own parts after this.
    for (const auto& e : m_elements)
        if (e->HitTest(m_mouseX, m_mouseY)) {
            m_hit = e.get();
            return;
        }
    if (m_caption.HitTest(m_mouseX, m_mouseY)) m_hit = &m_caption;
}

void TCustomCplZlkFront::Press(QMouseEvent* event) {
    m_mouseX = event->position().toPoint().x();
    m_mouseY = event->position().toPoint().y();
    m_shift = event->modifiers();
    // The hit is cleared before each test, so a press on an empty part of the front leaves none.
    m_hit = nullptr;
    HitTestElements();
}

void TCustomCplZlkFront::mousePressEvent(QMouseEvent* event) {
    Press(event);
    // A fresh press ends any double-click sequence, so its release counts as a click again.
    m_afterDouble = false;
    QWidget::mousePressEvent(event);
}

void TCustomCplZlkFront::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // The release that ends a double click is no click of its own.
    if (m_afterDouble || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (m_hit) emit OnElementClick(this, m_hit);
    ReportElement(faClick);
}

void TCustomCplZlkFront::mouseDoubleClickEvent(QMouseEvent* event) {
    Press(event);
    // Set for any button, so the next release is ignored even after a double click of another
    // button, which emits nothing.
    m_afterDouble = true;
    if (event->button() != Qt::LeftButton) return;
    if (m_hit) emit OnElementDblClick(this, m_hit);
    ReportElement(faDblClick);
}

void TCustomCplZlkFront::contextMenuEvent(QContextMenuEvent* event) {
    event->accept(); // no standard menu
    // A menu raised by the mouse follows a press that already hit-tested. For other reasons, such
    // as the keyboard, the test runs at the event's position.
    if (event->reason() != QContextMenuEvent::Mouse) {
        m_mouseX = event->pos().x();
        m_mouseY = event->pos().y();
        m_hit = nullptr;
        HitTestElements();
    }
    if (m_hit) emit OnElementContextPopup(this, m_hit);
    ReportElement(faContextMenu);
}

void TCustomCplZlkFront::Report(int kind, int index, int action, int x, int y) {
    emit OnElementAction(this, m_moduleNumber, kind, index, action, x, y);
}

void TCustomCplZlkFront::ReportElement(int action) {
    // The base front reports only its caption; other hits are left to the derived fronts.
    if (m_hit == &m_caption) Report(fkCaption, 0, action, m_mouseX, m_mouseY);
}

// ---- CPU ----

TClpZlkFront200Cpu::TClpZlkFront200Cpu(QWidget* parent) : TCustomCplZlkFront(0, parent) {
    // Three lamps at x 15, 20 pixels apart; ENERG has its lamp on the left and the other two on
    // the right.
    auto lamp = [this](const char* caption, int top, bool right) {
        auto led = std::make_unique<TCplLed>(QString::fromLatin1(caption), 0, 0, QPoint(15, top));
        led->SmallFont = true;
        led->LampAtRight = right;
        return Add(std::move(led));
    };
    m_erro = lamp("ERRO", 10, true);
    m_energ = lamp("ENERG", 30, false);
    m_exec = lamp("EXEC.", 50, true);
    // Corner points are inclusive, so the card is 42 x 29 pixels.
    m_card.SetRect(QRect(QPoint(8, 212), QPoint(49, 240)));
    m_caption.Bold = true;
    m_caption.Text = QStringLiteral("(ZKNET)");
}

// Only reports whether the state changed; the callers repaint the lamp when it did.
bool TClpZlkFront200Cpu::SetLamp(TCplLed* led, std::uint8_t state) {
    if (led->LampState == state) return false;
    led->LampState = state;
    return true;
}

void TClpZlkFront200Cpu::SetErrorLed(bool on) {
    if (SetLamp(m_erro, on ? 2 : 1)) UpdateElement(*m_erro);
}

void TClpZlkFront200Cpu::SetExecLed(bool on) {
    if (SetLamp(m_exec, on ? 2 : 1)) UpdateElement(*m_exec);
}

void TClpZlkFront200Cpu::SetPowerLed(bool on) {
    // The power lamp uses states 3 and 0 here, and 5 and 0 on the 201 CPU, where the other lamps
    // use 2 and 1.
    if (SetLamp(m_energ, on ? 3 : 0)) UpdateElement(*m_energ);
}

void TClpZlkFront201Cpu::SetPowerLed(bool on) {
    if (SetLamp(m_energ, on ? 5 : 0)) UpdateElement(*m_energ);
}

void TClpZlkFront200Cpu::SetCardPresent(bool present) {
    if (m_card.Present == present) return;
    m_card.Present = present;
    update(CardArea());
}

void TClpZlkFront200Cpu::SetNetAddress(std::uint16_t address) {
    m_netAddress = address;
    // Address 12 shows "ZKNET 12"; SetCaption repaints only if the text differs.
    SetCaption(QStringLiteral("ZKNET ") + QString::number(address));
}

void TClpZlkFront200Cpu::PaintPicture(QPainter& p, const char* name) {
    const QPixmap px = CplZlkFrontBitmap(QString::fromLatin1(name));
    // Centred across the front, with its bottom 26 pixels above the front's bottom edge.
    p.drawPixmap((width() - px.width()) / 2, height() - 26 - px.height(), px);
}

void TClpZlkFront200Cpu::PaintExtras(QPainter& p, const QRect&) {
    if (!HidePicture) PaintPicture(p, "CPLZLKFRONT_200COMPS");
    m_card.Draw(p);
}

void TClpZlkFront201Cpu::PaintExtras(QPainter& p, const QRect& area) {
    TClpZlkFront200Cpu::PaintExtras(p, area);
    // The jack picture goes over the model-1 picture, and the card is drawn once more so it ends
    // above both.
    if (!HidePicture) PaintPicture(p, "CPLZLKFRONT_201COMPS");
    m_card.Draw(p);
}

void TClpZlkFront200Cpu::HitTestElements() {
    TCustomCplZlkFront::HitTestElements();
    if (!m_hit && m_card.HitTest(m_mouseX, m_mouseY)) m_hit = &m_card;
}

void TClpZlkFront200Cpu::ReportElement(int action) {
    if (!m_hit) return;
    // The card is checked first, then the caption, then any variable element; a hit on a lamp
    // sends no report.
    if (m_hit == &m_card)
        Report(fkCard, 0, action, m_mouseX, m_mouseY);
    else if (m_hit == &m_caption)
        Report(fkCaption, 0, action, m_mouseX, m_mouseY);
    else if (dynamic_cast<const TCplVar*>(m_hit))
        Report(fkVariable, 0, action, m_mouseX, m_mouseY);
}

// ---- expansion ----

TClpZlkFront200Exp::TClpZlkFront200Exp(int moduleNumber, QWidget* parent) : TCustomCplZlkFront(moduleNumber, parent) {
    auto lamp = [this](const QString& caption, int top, int address, bool small) {
        auto led = std::make_unique<TCplLed>(caption, 1, address, QPoint(15, top));
        led->SmallFont = small;
        Add(std::move(led));
    };
    lamp(QStringLiteral("ATIVO"), 15, 0, true);
    // List positions 1 to 8 are E1 to E8 with addresses 1 to 8, in rows 16 pixels apart from y 37.
    for (int n = 1; n <= 8; ++n) lamp(QStringLiteral("E%1").arg(n), 37 + 16 * (n - 1), n, false);
    // Positions 9 to 16 are S1 to S8 with addresses 8 to 15 from y 170, so S1's address repeats
    // E8's.
    for (int n = 1; n <= 8; ++n) lamp(QStringLiteral("S%1").arg(n), 170 + 16 * (n - 1), 7 + n, false);
    m_caption.Text = QStringLiteral("Módulo");
}

void TClpZlkFront200Exp::SetGroup(int first, std::uint8_t bits, bool forced) {
    for (int n = 0; n < 8; ++n) {
        TCplLed* led = Led(first + n);
        // Bit n drives the lamp at position first + n; SetOutputs(0x05), for example, lights S1
        // and S3 and darkens the other six.
        const bool set = bits & (1u << n);
        const std::uint8_t lamp = set ? 2 : 1;
        // In forced mode only the Forced flag is compared and set, and in normal mode only the
        // lamp state (2 lit, 1 dark). Unchanged lamps are not repainted.
        if (forced ? led->Forced == set : led->LampState == lamp) continue;
        if (forced)
            led->Forced = set;
        else
            led->LampState = lamp;
        UpdateElement(*led);
    }
}

void TClpZlkFront200Exp::SetInputs(std::uint8_t bits) { SetGroup(1, bits, false); }
void TClpZlkFront200Exp::SetOutputs(std::uint8_t bits) { SetGroup(9, bits, false); }
void TClpZlkFront200Exp::SetInputsForced(std::uint8_t bits) { SetGroup(1, bits, true); }
void TClpZlkFront200Exp::SetOutputsForced(std::uint8_t bits) { SetGroup(9, bits, true); }
bool TClpZlkFront200Exp::SetActive(bool on) {
    // States 3 and 0. Nothing is repainted here; the return value tells the caller whether the
    // lamp changed.
    const std::uint8_t lamp = on ? 3 : 0;
    if (Led(0)->LampState == lamp) return false;
    Led(0)->LampState = lamp;
    return true;
}

bool TClpZlkFront200Exp::GetIORect(int kind, int index, QRect& rect) const {
    if ((kind != fkInput && kind != fkOutput) || index < 0) return false;
    // Takes the element at list position kind * 8 + index; a position past the list gives false
    // through Element's nullptr.
    const TCustomCplZlkInside* e = Element(kind * 8 + index);
    if (!e) return false;
    rect = e->Rect();
    return true;
}

void TClpZlkFront200Exp::PaintExtras(QPainter& p, const QRect&) {
    const QPixmap logo = CplZlkFrontBitmap(QStringLiteral("CPLZLKFRONT_210LOGO"));
    // The logo is centred 3 pixels from the top, and the name image is centred 23 pixels above the
    // bottom edge.
    p.drawPixmap((width() - logo.width()) / 2, 3, logo);
    const QPixmap maker = CplZlkFrontBitmap(QStringLiteral("CPLZLKFRONT_QUORIN"));
    p.drawPixmap((width() - maker.width()) / 2, height() - 23 - maker.height(), maker);
}

void TClpZlkFront200Exp::ReportElement(int action) {
    if (!m_hit) return;
    if (m_hit == &m_caption) {
        Report(fkCaption, 0, action, m_mouseX, m_mouseY);
        return;
    }
    // Kind and index from the list position (E8 and S1 share an address).
    const int i = IndexOf(m_hit);
    // Position 0 is ATIVO. Positions 1 to 8 report as inputs 1 to 8 and 9 to 16 as outputs 1 to 8,
    // so position 12 is output 4.
    if (i == 0)
        Report(fkActive, 0, action, m_mouseX, m_mouseY);
    else if (i >= 1 && i <= 8)
        Report(fkInput, i, action, m_mouseX, m_mouseY);
    else if (i >= 9 && i <= 16)
        Report(fkOutput, i - 8, action, m_mouseX, m_mouseY);
}
