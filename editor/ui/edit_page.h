#pragma once

// TEditPage: the drawing surface of one page window. It paints the page through the page
// scroller's canvas (zoom, the dot grid, the page frame and the title block) and hands mouse
// and key input to its TPageEditController, which owns the page and does the editing
// (selecting, moving, drawing conduits, floating insertions, deleting, undo and redo). The
// widget is the controller's TPageEditView: scrolling, repainting, the rubber band's mark, the
// focus and the status bar.

#include "editor/page_edit_controller.h"
#include "model/ui/page_scroller.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TEditPage : public TPageScroller {
    Q_OBJECT

public:
    explicit TEditPage(QWidget* owner = nullptr, TSrcWindowHost* host = nullptr);
    ~TEditPage() override;

    // The editing: callers reach the page, the selection, the tools and undo through it.
    TPageEditController& Controller() { return m_edit; }
    const TPageEditController& Controller() const { return m_edit; }

    // Zoom and page. A zoom change keeps in place the point of the page under the pointer, or
    // with the pointer off the page, the point where an object is being placed or a conduit
    // drawn, else the centre of the view; changes in a row with no scrolling between them (a
    // zoom typed digit by digit) keep the point of the first, at the centre of the view the
    // last one leaves once its scroll bars have come or gone.
    void SetZoom(std::int32_t zoom);
    void ApplyZoom();
    void SetPageKind(std::uint8_t kind);
    void UpdatePageColour();
    bool DotsShown() const { return m_showDots; }
    void SetShowDots(bool value);
    bool SealShown() const { return m_showSeal; }
    void SetShowSeal(bool value);

    // Painting (public so printing and tests can reach the pieces).
    void DrawPageFrame();
    void CaptureBackground();
    // The picture of the page without the moving objects, kept while they move.
    const QImage& KeptPicture() const { return m_backBitmap; }
    // The next paint during a move draws the whole page and keeps its picture anew.
    bool RepaintsWhole() const { return m_repaintAll; }

    // TZkCanvasWindow: while the objects being moved take a step, what they invalidate is
    // gathered and invalidated once.
    void InvalidateRect(const TRect& rect, bool erase) override;
    void InvalidateWindow() override;

private:
    // The controller's view of this widget.
    class View : public TPageEditView {
    public:
        explicit View(TEditPage& page) : m_page(page) {}
        TZkCanvas& Canvas() override { return m_page.Canvas(); }
        TScrollInfo Scroll(TScrollAxis axis) const override;
        void ScrollTo(TScrollAxis axis, int position) override;
        void SetScrollingEnabled(bool enabled) override;
        void PageChanged() override;
        void Invalidate() override { m_page.Invalidate(); }
        void Repaint() override { m_page.Repaint(); }
        void BeginInvalidationBatch() override;
        void EndInvalidationBatch() override;
        void DrawBand(const TRect& band) override;
        void DropKeptPicture() override;
        bool CanTakeFocus() const override;
        void TakeFocus(bool byMouse) override;
        void ShowStatusText(const QString& text) override;
        void Post(std::function<void()> call) override;

    private:
        TEditPage& m_page;
    };

protected:
    void Paint() override;
    bool WMEraseBkgnd() override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void DrawDots();
    // Where a zoom change keeps its page point; AtCentre: the view's centre.
    QPoint ZoomAnchor(bool* atCentre) const;
    // Scrolls the kept page point to Anchor at the kept zoom.
    void PlaceZoomKeep(QPoint anchor);
    // Keeps the kept point following the client size until the next turn of the event loop.
    void AwaitScrollBars();
    // The page's children that reach the area being painted.
    void PaintPage();

    View m_view{*this};
    TPageEditController m_edit;
    QImage m_backBitmap;
    bool m_repaintAll = false;
    bool m_showDots = false;
    bool m_showSeal = true;
    bool m_batching = false;
    bool m_batchWindow = false;
    bool m_batchErase = false;
    bool m_batchAny = false;
    TRect m_batchRect;
    // The page point (in grid units) the run of zoom changes keeps, where the last change put
    // it (Anchor, client pixels) and the zoom and scroll position it left.
    struct TZoomKeep {
        double X = 0;
        double Y = 0;
        bool AtCentre = false;
        QPoint Anchor;
        QPoint Position;
        std::int32_t Zoom = 0;
    };
    std::optional<TZoomKeep> m_zoomKeep;
    // Turns of the event loop still due after a zoom change, in which its scroll bars settle.
    int m_zoomSettling = 0;
};

// Mouse buttons and modifiers of a Qt event as the model's shift state.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
