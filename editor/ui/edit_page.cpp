#include "editor/ui/edit_page.h"

#include "editor/grid.h"
#include "editor/title_block.h"
#include "model/diagram/element_colors.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStatusTipEvent>

#include <algorithm>
#include <cmath>

namespace {

TMouseButton ButtonOf(Qt::MouseButton button) {
    if (button == Qt::RightButton) return TMouseButton::mbRight;
    if (button == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

int FloorDiv(std::int64_t a, std::int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

} // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

TEditPage::TEditPage(QWidget* owner, TSrcWindowHost* host) : TPageScroller(owner), m_edit(m_view, host) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    UpdatePageColour();
    ApplyZoom();
}

TEditPage::~TEditPage() { m_backBitmap = QImage(); }

// ---------------------------------------------------------------------------------------
// The controller's view

TScrollInfo TEditPage::View::Scroll(TScrollAxis axis) const {
    if (axis == TScrollAxis::Horz)
        return {m_page.HorzPosition(), m_page.HorzRange(), m_page.ClientWidth(), m_page.HorzScrollBarVisible()};
    return {m_page.VertPosition(), m_page.VertRange(), m_page.ClientHeight(), m_page.VertScrollBarVisible()};
}

void TEditPage::View::ScrollTo(TScrollAxis axis, int position) {
    if (axis == TScrollAxis::Horz)
        m_page.SetHorzPosition(position);
    else
        m_page.SetVertPosition(position);
}

void TEditPage::View::SetScrollingEnabled(bool enabled) {
    m_page.horizontalScrollBar()->setEnabled(enabled);
    m_page.verticalScrollBar()->setEnabled(enabled);
}

void TEditPage::View::PageChanged() {
    m_page.UpdatePageColour();
    m_page.ApplyZoom();
}

void TEditPage::View::BeginInvalidationBatch() {
    m_page.m_batching = true;
    m_page.m_batchWindow = m_page.m_batchErase = m_page.m_batchAny = false;
}

void TEditPage::View::EndInvalidationBatch() {
    // While moving, a whole-window invalidation (a conduit moved with the rest) becomes the
    // whole client without the background erase: nothing but the moving objects changes during
    // a step, so the kept picture stays valid.
    TEditPage& p = m_page;
    p.m_batching = false;
    if (p.m_batchWindow) {
        if (p.m_edit.IsMoving())
            p.TPageScroller::InvalidateRect(TRect{0, 0, p.ClientWidth(), p.ClientHeight()}, false);
        else
            p.TPageScroller::InvalidateWindow();
    } else if (p.m_batchAny) {
        p.TPageScroller::InvalidateRect(p.m_batchRect, p.m_batchErase);
    }
}

void TEditPage::View::DrawBand(const TRect& band) {
    m_page.DrawDirect([&](TZkCanvas& c) {
        const TZkPen pen = c.Pen;
        const TZkBrush brush = c.Brush;
        c.Brush.Style = TBrushStyle::Clear;
        c.Pen = {clWhite, 1, TPenStyle::Dot, TPenMode::Xor};
        c.Rectangle(TRect{band.Left, band.Top, band.Right + 1, band.Bottom + 1});
        c.Pen = pen;
        c.Brush = brush;
    });
}

void TEditPage::View::DropKeptPicture() {
    m_page.m_backBitmap = QImage();
    m_page.m_repaintAll = false;
}

bool TEditPage::View::CanTakeFocus() const {
    return m_page.isVisible() && m_page.isEnabled() && m_page.focusPolicy() != Qt::NoFocus;
}

void TEditPage::View::TakeFocus(bool byMouse) { m_page.setFocus(byMouse ? Qt::MouseFocusReason : Qt::OtherFocusReason); }

void TEditPage::View::ShowStatusText(const QString& text) {
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(m_page.window(), &tip);
}

void TEditPage::View::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(&m_page, std::move(call), Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------
// Coordinates

void TEditPage::scrollContentsBy(int dx, int dy) {
    TPageScroller::scrollContentsBy(dx, dy);
    m_edit.SyncOffset();
}

// ---------------------------------------------------------------------------------------
// Zoom and page

void TEditPage::SetZoom(std::int32_t zoom) {
    bool atCentre = false;
    const QPoint anchor = ZoomAnchor(&atCentre);
    const QPoint position(HorzPosition(), VertPosition());
    const std::int32_t old = m_edit.Zoom();
    // A change that follows the last one with no scrolling between continues its run: the page
    // point kept is the run's first, even when a zoom on the way fitted the whole page (the
    // scroll bars then went, and with them the view's centre moved).
    const bool sameRun = m_zoomKeep && m_zoomKeep->Zoom == old && m_zoomKeep->Position == position &&
                         m_zoomKeep->AtCentre == atCentre && (atCentre || m_zoomKeep->Anchor == anchor);
    if (!sameRun)
        m_zoomKeep = TZoomKeep{(position.x() + anchor.x()) / double(old),
                               (position.y() + anchor.y()) / double(old),
                               atCentre,
                               anchor,
                               position,
                               old};
    m_edit.SetZoom(zoom);
    ApplyZoom();
    m_zoomKeep->Zoom = m_edit.Zoom();
    PlaceZoomKeep(anchor);
    AwaitScrollBars();
    m_edit.SyncOffset();
    Repaint();
}

void TEditPage::PlaceZoomKeep(QPoint anchor) {
    const std::int32_t zoom = m_zoomKeep->Zoom;
    SetHorzPosition(int(std::nearbyint(m_zoomKeep->X * zoom)) - anchor.x());
    SetVertPosition(int(std::nearbyint(m_zoomKeep->Y * zoom)) - anchor.y());
    m_zoomKeep->Anchor = anchor;
    m_zoomKeep->Position = {HorzPosition(), VertPosition()};
}

void TEditPage::AwaitScrollBars() {
    // The scroll bars come or go on a later turn of the event loop; until then a change of the
    // client size places the kept point again (see viewportEvent).
    ++m_zoomSettling;
    QMetaObject::invokeMethod(
        this, [this] { --m_zoomSettling; }, Qt::QueuedConnection);
}

QPoint TEditPage::ZoomAnchor(bool* atCentre) const {
    *atCentre = false;
    const QRect client = viewport()->rect();
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->underMouse() && client.contains(pointer)) return pointer;
    if (m_edit.IsFloating() || m_edit.IsDrawingConduit()) {
        const QPoint last(m_edit.LastMouse().X, m_edit.LastMouse().Y);
        if (client.contains(last)) return last;
    }
    *atCentre = true;
    return client.center();
}

void TEditPage::ApplyZoom() {
    const std::int32_t zoom = m_edit.Zoom();
    Canvas().Zoom = zoom;
    const TZkPageFormat& format = m_edit.Page().Header.PageFormat;
    SetPageSize(ScaledUnits(format.PageWidth, zoom / 10.0), ScaledUnits(format.PageHeight, zoom / 10.0));
    m_edit.UpdateGridBounds();
    m_edit.SyncOffset();
}

void TEditPage::SetPageKind(std::uint8_t kind) {
    m_edit.Page().Kind = kind;
    UpdatePageColour();
}

void TEditPage::UpdatePageColour() {
    ColorScheme = m_edit.Page().Kind == TZkPageSource::KindMacroPage ? 1 : 0;
    SetColor(ElementColor(ekBackground, true));
}

void TEditPage::SetShowDots(bool value) {
    m_showDots = value;
    Invalidate();
}

void TEditPage::SetShowSeal(bool value) {
    m_showSeal = value;
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Painting

void TEditPage::DrawPageFrame() {
    TZkCanvas& c = Canvas();
    const int hPos = HorzPosition();
    const int vPos = VertPosition();
    const int hExtent = HorzRange();
    const int vExtent = VertRange();
    c.Pen = {ElementColor(ekSheet, false), 1, TPenStyle::Solid, TPenMode::Copy};
    // Lines leave out their end pixel: one more reaches the last pixel of the edge.
    if (hPos == 0) c.Line(0, 0, 0, vExtent - vPos);
    if (vPos == 0) c.Line(0, 0, hExtent - hPos, 0);
    if (ClientWidth() + hPos >= hExtent) c.Line(hExtent - hPos - 1, 0, hExtent - hPos - 1, vExtent - vPos);
    if (ClientHeight() + vPos >= vExtent) c.Line(0, vExtent - vPos - 1, hExtent - hPos, vExtent - vPos - 1);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const TColor faceColour = RGBColor(std::uint8_t(face.red()), std::uint8_t(face.green()), std::uint8_t(face.blue()));
    const TZkBrush brush = c.Brush;
    c.Brush = {faceColour, TBrushStyle::Solid};
    if (hExtent < ClientWidth()) c.FillRect(TRect{hExtent, 0, ClientWidth(), ClientHeight()});
    if (vExtent < ClientHeight()) c.FillRect(TRect{0, vExtent, ClientWidth(), ClientHeight()});
    c.Brush = brush;
    if (m_showSeal) DrawTitleBlock(c, {hExtent - hPos, vExtent - vPos}, m_edit.Zoom() / 10.0, m_edit.Page().Header);
}

void TEditPage::DrawDots() {
    const int zoomLevel = m_edit.Zoom();
    if (zoomLevel <= 0) return;
    TZkCanvas& c = Canvas();
    const int hPos = HorzPosition();
    const int vPos = VertPosition();
    const int ox = hPos % zoomLevel;
    const int oy = vPos % zoomLevel;
    const int lastColumn = HorzRange() < ClientWidth() ? HorzRange() / zoomLevel : ClientWidth() / zoomLevel + 1;
    const int lastRow = VertRange() < ClientHeight() ? VertRange() / zoomLevel : ClientHeight() / zoomLevel + 1;
    const TColor dot = ElementColor(ekGridDot, false);
    const TRect clip = c.ClipRect();
    for (int col = hPos == 0 ? 1 : 0; col <= lastColumn; ++col) {
        const int x = col * zoomLevel - ox;
        if (x < clip.Left || x >= clip.Right) continue;
        for (int row = vPos == 0 ? 1 : 0; row <= lastRow; ++row) {
            const int y = row * zoomLevel - oy;
            if (y >= clip.Top && y < clip.Bottom) c.SetPixel(x, y, dot);
        }
    }
}

void TEditPage::InvalidateRect(const TRect& rect, bool erase) {
    if (!m_batching) {
        TPageScroller::InvalidateRect(rect, erase);
        return;
    }
    const TRect r = Normalized(rect);
    if (r.IsEmpty()) return;
    m_batchRect = m_batchAny ? m_batchRect.United(r) : r;
    m_batchAny = true;
    m_batchErase = m_batchErase || erase;
}

void TEditPage::InvalidateWindow() {
    if (m_batching)
        m_batchWindow = true;
    else
        TPageScroller::InvalidateWindow();
}

void TEditPage::PaintPage() {
    // As the page paints its children (last to first), leaving out those far from the area
    // being painted: pins, names and marks stay within a few grid units of an element's box.
    TZkCanvas& c = Canvas();
    const TRect area = c.ClipRect().Inflated(4 * m_edit.Zoom() + 8, 4 * m_edit.Zoom() + 8);
    const std::vector<int> near = m_edit.ChildrenNear(area, 0);
    // The grid points whose pixels lie inside the area: a conduit filed inside them is in
    // the area without working out its pixels (the box of its segments, one pixel wider).
    const int zoom = c.Zoom;
    const TRect inside = zoom <= 0 ? TRect{1, 1, 0, 0}
                                   : TRect{FloorDiv(std::int64_t(area.Left) - c.OffsetX + zoom - 1, zoom),
                                           FloorDiv(std::int64_t(area.Top) - c.OffsetY + zoom - 1, zoom),
                                           FloorDiv(std::int64_t(area.Right) - 1 - c.OffsetX, zoom),
                                           FloorDiv(std::int64_t(area.Bottom) - 1 - c.OffsetY, zoom)};
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
        // The children lie scattered in memory: the one painted a few steps on is fetched now.
        constexpr std::ptrdiff_t kAhead = 8;
        if (near.rend() - it > kAhead)
            if (const auto* ahead = reinterpret_cast<const char*>(m_edit.Page().GetChild(*(it + kAhead))))
                for (int line = 0; line < 6; ++line) __builtin_prefetch(ahead + 64 * line);
        TZkControl* child = ZkAsControl(m_edit.Page().GetChild(*it));
        if (!child) continue;
        child->Canvas = &c;
        if (!m_edit.PageIndex().ConduitInside(*it, inside)) {
            TRect r;
            child->GetScreenRect(r);
            if (!Normalized(r).Inflated(1, 1).Intersects(area)) continue;
        }
        child->Paint();
    }
}

void TEditPage::CaptureBackground() { m_backBitmap = CaptureClient(); }

bool TEditPage::WMEraseBkgnd() {
    if (m_edit.IsMoving()) m_repaintAll = true;
    return TPageScroller::WMEraseBkgnd();
}

void TEditPage::Paint() {
    UpdatePageColour();
    m_edit.SyncOffset();
    TZkCanvas& c = Canvas();
    const bool moving = m_edit.IsMoving();
    if (!moving || m_repaintAll) {
        TPageScroller::Paint();
        DrawPageFrame();
    }
    if (m_showDots && (!moving || m_repaintAll)) DrawDots();
    if (moving && !m_repaintAll && !m_backBitmap.isNull()) {
        c.Draw(0, 0, m_backBitmap);
        for (TZkControl* s : m_edit.Selection()) {
            s->Canvas = &c;
            s->Paint();
        }
        return;
    }
    m_edit.Page().SetCanvas(&c);
    PaintPage();
    if (m_repaintAll || (moving && m_backBitmap.isNull())) {
        if (!m_edit.IsFloating())
            for (TZkControl* s : m_edit.Selection()) s->PaintErased();
        CaptureBackground();
        m_repaintAll = false;
        // What the window shows has the moving objects on top of the kept picture.
        if (moving)
            for (TZkControl* s : m_edit.Selection()) s->Paint();
    }
}

void TEditPage::resizeEvent(QResizeEvent* event) {
    TPageScroller::resizeEvent(event);
    if (!m_backBitmap.isNull()) m_repaintAll = true;
}

// ---------------------------------------------------------------------------------------
// Input

void TEditPage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_edit.MouseDown(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TEditPage::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_edit.MouseDown(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
}

void TEditPage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_edit.MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TEditPage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_edit.MouseUp(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TEditPage::keyPressEvent(QKeyEvent* event) {
    // Every key reaches the controller first; the scroller then does what it does with it
    // (the arrow keys scroll).
    m_edit.KeyDown();
    TPageScroller::keyPressEvent(event);
}

void TEditPage::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        TPageScroller::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape: m_edit.KeyEscape(); break;
    case Qt::Key_Delete: m_edit.KeyDelete(); break;
    default: TPageScroller::keyReleaseEvent(event); return;
    }
    event->accept();
}

void TEditPage::focusOutEvent(QFocusEvent* event) {
    TPageScroller::focusOutEvent(event);
    m_edit.FocusLost();
}

void TEditPage::leaveEvent(QEvent* event) {
    TPageScroller::leaveEvent(event);
    m_edit.ClearPinHint();
}

bool TEditPage::viewportEvent(QEvent* event) {
    // The pointer may leave the page for a scroll bar without leaving the editor.
    if (event->type() == QEvent::Leave) m_edit.ClearPinHint();
    // The scroll bars a zoom change made come or go: the point the change kept at the view's
    // centre goes to the centre of the client they leave, unless the view was scrolled since.
    const bool followZoom = event->type() == QEvent::Resize && m_zoomSettling > 0 && m_zoomKeep && m_zoomKeep->AtCentre &&
                            m_zoomKeep->Zoom == m_edit.Zoom() &&
                            m_zoomKeep->Position == QPoint(HorzPosition(), VertPosition());
    const bool handled = TPageScroller::viewportEvent(event);
    if (followZoom) {
        PlaceZoomKeep(viewport()->rect().center());
        // Bars shown or hidden now may make the other bar come or go on the next turn.
        AwaitScrollBars();
        m_edit.SyncOffset();
    }
    return handled;
}

bool TEditPage::event(QEvent* event) {
    // A modal window opened over the page: the mouse is its own until it closes, and the
    // release of a press made here goes to it.
    if (event->type() == QEvent::WindowBlocked) m_edit.LoseMouse();
    return TPageScroller::event(event);
}
