/*
 * Implements a scroll area whose viewport is painted from a kept copy of its pixels. Invalidation
 * calls add areas to m_invalid and schedule an update. paintEvent runs PaintPending, which paints
 * the whole client into m_picture with the canvas bound to it and copies only the invalid region
 * into m_screen; m_screen is then drawn to the window. DrawDirect draws on m_screen between
 * paints. Scroll positions are the scroll bar values, and any scroll, resize or show invalidates
 * the whole window.
 */
#include "model/ui/page_scroller.h"

#include "model/base/logging.h"
#include "model/diagram/element_colors.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtGlobal>

#include <exception>
#include <utility>

namespace {

// Line step of the scroll bars, in pixels.
constexpr int kScrollIncrement = 8;

QRect AreaOf(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

} // namespace

TPageScroller::TPageScroller(QWidget* owner)
    : QAbstractScrollArea(owner), m_canvas(std::make_unique<TZkCanvas>()), m_color(ElementColor(ekBackground, false)) {
    m_canvas->SetWindow(this);
    setFrameShape(QFrame::NoFrame);
    // Painting covers the whole client area from the off-screen image: nothing is erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setTracking(false);
        bar->setSingleStep(kScrollIncrement);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The bars are then fitted to the default 1000 by 1000 ranges.
    resize(145, 145);
    UpdateScrollBars();
}

// Unlinks the owned canvas from this window before the window goes away.
TPageScroller::~TPageScroller() { m_canvas->SetWindow(nullptr); }

void TPageScroller::SetColor(TColor color) {
    if (m_color == color) return;
    m_color = color;
    InvalidateWindow();
}

void TPageScroller::SetRanges(int h, int v) {
    // Negative ranges clamp to 0. Unlike SetPageSize, this always re-lays out the bars and
    // repaints.
    m_vertRange = std::max(0, v);
    m_horzRange = std::max(0, h);
    UpdateScrollBars();
    InvalidateWindow();
}

void TPageScroller::SetPageSize(int h, int v) {
    bool changed = false;
    if (m_horzRange != h) {
        m_horzRange = std::max(0, h);
        changed = true;
    }
    if (m_vertRange != v) {
        m_vertRange = std::max(0, v);
        changed = true;
    }
    // When both ranges already match, neither the bars nor the window are touched.
    if (!changed) return;
    UpdateScrollBars();
    InvalidateWindow();
}

void TPageScroller::GetPageRect(TRect& r) const {
    // Example: client 300 wide, range 1000, position 200 gives Left -200 and Right 800. Without a
    // visible bar, that side stays at the client edge.
    r = {0, 0, ClientWidth(), ClientHeight()};
    if (HorzScrollBarVisible()) {
        r.Left = -HorzPosition();
        r.Right = m_horzRange - HorzPosition();
    }
    if (VertScrollBarVisible()) {
        r.Top = -VertPosition();
        r.Bottom = m_vertRange - VertPosition();
    }
}

int TPageScroller::HorzPosition() const { return horizontalScrollBar()->value(); }
int TPageScroller::VertPosition() const { return verticalScrollBar()->value(); }
void TPageScroller::SetHorzPosition(int position) { horizontalScrollBar()->setValue(position); }
void TPageScroller::SetVertPosition(int position) { verticalScrollBar()->setValue(position); }
// A bar counts as visible when its maximum is positive, that is, when the range exceeds the client
// size. Range 1000 with a client 1000 wide gives maximum 0, so not visible.
bool TPageScroller::HorzScrollBarVisible() const { return horizontalScrollBar()->maximum() > 0; }
bool TPageScroller::VertScrollBarVisible() const { return verticalScrollBar()->maximum() > 0; }
int TPageScroller::ClientWidth() const { return viewport()->width(); }
int TPageScroller::ClientHeight() const { return viewport()->height(); }

void TPageScroller::UpdateScrollBars() {
    // Re-entry guard: setting a range can resize the viewport, and that resize comes back through
    // viewportEvent.
    if (m_updatingBars) return;
    m_updatingBars = true;
    // Showing or hiding one bar changes the client size the other depends on: settle it.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize client = viewport()->size();
        // The page step is at least 1, even for an empty viewport.
        horizontalScrollBar()->setPageStep(std::max(1, client.width()));
        horizontalScrollBar()->setRange(0, std::max(0, m_horzRange - client.width()));
        verticalScrollBar()->setPageStep(std::max(1, client.height()));
        verticalScrollBar()->setRange(0, std::max(0, m_vertRange - client.height()));
        // Stops once the client size held through a pass. Three passes bound the loop.
        if (viewport()->size() == client) break;
    }
    m_updatingBars = false;
}

void TPageScroller::Invalidate() { InvalidateWindow(); }

void TPageScroller::Repaint() {
    InvalidateWindow();
    viewport()->repaint();
}

void TPageScroller::InvalidateRect(const TRect& rect, bool erase) {
    // Clipped to the viewport. A rectangle wholly outside it adds nothing and schedules no paint.
    const QRect area = AreaOf(rect).intersected(viewport()->rect());
    if (area.isEmpty()) return;
    // erase only raises the flag, so a false never clears an erase already pending.
    if (erase) m_erasePending = true;
    m_invalid += area;
    viewport()->update(area);
}

void TPageScroller::InvalidateWindow() {
    m_erasePending = true;
    m_invalid = QRegion(viewport()->rect());
    viewport()->update();
}

bool TPageScroller::WMEraseBkgnd() { return true; }

void TPageScroller::Paint() {
    TZkCanvas& c = *m_canvas;
    c.Brush.Color = m_color;
    c.Brush.Style = TBrushStyle::Solid;
    c.Pen = TZkPen{clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
    // The off-screen image filled with the page's colour a moment ago needs no second fill.
    if (m_filledWith != m_color) c.FillRect(c.ClipRect());
    // Reset at once, so only the first Paint after PaintPending's fill may skip filling.
    m_filledWith.reset();
    if (OnPaint) OnPaint(this);
}

void TPageScroller::PaintWindow(QPainter* painter) {
    TZkCanvasBinding binding(*m_canvas, painter);
    Paint();
}

void TPageScroller::PaintPending() {
    const QSize client = viewport()->size();
    // A new client size makes a fresh screen image, filled with the window colour and marked
    // wholly invalid. It is at least 1x1, so the image is never null.
    if (m_screen.size() != client) {
        m_screen = QImage(client.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_screen.fill(ColorToQColor(m_color));
        m_invalid = QRegion(m_screen.rect());
    }
    // Invalid parts outside the image are dropped. If nothing is left, no painting happens.
    m_invalid &= QRegion(m_screen.rect());
    if (m_invalid.isEmpty()) return;
    // The erase runs once per pending whole-window or erasing invalidation, before the picture is
    // painted.
    if (m_erasePending) {
        m_erasePending = false;
        WMEraseBkgnd();
    }
    // The whole client area is drawn off screen, then only what was invalidated reaches the
    // window, as a paint limited to the update region would.
    // The off-screen picture is kept between paints and made anew only when the size changes.
    if (m_picture.size() != m_screen.size()) m_picture = QImage(m_screen.size(), QImage::Format_RGB32);
    QImage& picture = m_picture;
    picture.fill(ColorToQColor(m_color));
    {
        QPainter painter(&picture);
        // m_painting lets CaptureClient copy the picture mid-paint. m_filledWith tells Paint that
        // the fill has already happened.
        m_painting = &picture;
        m_filledWith = m_color;
        try {
            PaintWindow(&painter);
        } catch (const std::exception& e) {
            qCWarning(lcModel) << "Painting the page failed:" << e.what();
        }
        m_filledWith.reset();
        m_painting = nullptr;
    }
    const QRegion invalid = m_invalid;
    m_invalid = QRegion();
    // All of it invalid: the picture becomes the screen as it is, no copy.
    if (invalid == QRegion(m_screen.rect())) {
        // After the swap, m_picture holds the old screen. It is refilled before its next use.
        std::swap(m_screen, m_picture);
        return;
    }
    QPainter screen(&m_screen);
    // Only the invalid parts are copied, so pixels drawn by DrawDirect elsewhere survive.
    screen.setClipRegion(invalid);
    screen.drawImage(0, 0, picture);
}

void TPageScroller::paintEvent(QPaintEvent* event) {
    // Brings m_screen up to date, then shows it clipped to the region the paint event asks for.
    PaintPending();
    QPainter window(viewport());
    window.setClipRegion(event->region());
    window.drawImage(0, 0, m_screen);
}

void TPageScroller::DrawDirect(const std::function<void(TZkCanvas&)>& draw) {
    // Pending paints land first, so a later PaintPending does not overwrite the direct drawing in
    // its invalid region.
    PaintPending();
    {
        QPainter painter(&m_screen);
        TZkCanvasBinding binding(*m_canvas, &painter);
        draw(*m_canvas);
    }
    // m_invalid stays unchanged, so the coming paintEvent only copies m_screen to the window.
    viewport()->update();
}

QImage TPageScroller::CaptureClient() const {
    if (m_painting) return m_painting->copy();
    return m_screen.copy();
}

void TPageScroller::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // The viewport may have a new size once shown, so the bars are refitted and everything is
    // repainted.
    UpdateScrollBars();
    InvalidateWindow();
}

// The deltas are ignored: the content is redrawn whole from the new positions instead of shifting
// pixels.
void TPageScroller::scrollContentsBy(int, int) { InvalidateWindow(); }

bool TPageScroller::viewportEvent(QEvent* event) {
    // A resize refits the bars to the new client size and repaints everything. The event then
    // still goes to the base class.
    if (event->type() == QEvent::Resize) {
        UpdateScrollBars();
        InvalidateWindow();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
