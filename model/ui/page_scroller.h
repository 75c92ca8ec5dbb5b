#pragma once

#include "model/base/color.h"
#include "model/diagram/canvas.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>

// The scrolling, flicker-free window that owns a TZkCanvas; the page editor derives from it.
//
// Scroll ranges are content sizes in pixels: with a horizontal range of 1000 and a client 300
// pixels wide the position runs from 0 to 700, and the bar shows only while the range exceeds
// the client width. Both bars move the view when the thumb is released, not while it is
// dragged. Every paint draws into an off-screen image of the client size that is copied to the
// window in one step; the background is never erased separately.
class TPageScroller : public QAbstractScrollArea, public TZkCanvasWindow {
    Q_OBJECT

public:
    explicit TPageScroller(QWidget* owner = nullptr);
    ~TPageScroller() override;

    // Fired by Paint after the background fill, with the canvas bound to the off-screen image.
    std::function<void(TPageScroller* sender)> OnPaint;

    TZkCanvas& Canvas() { return *m_canvas; }
    const TZkCanvas& Canvas() const { return *m_canvas; }

    // The window colour the background is filled with (the page background at creation).
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    // Sets the vertical range to v and the horizontal range to h.
    void SetRanges(int h, int v);
    // Sets each range only when it differs (no needless re-layout).
    virtual void SetPageSize(int h, int v);
    // The client rectangle; in each direction whose bar is visible it spans the scroll range,
    // in client coordinates (-position .. range - position).
    virtual void GetPageRect(TRect& r) const;

    int HorzRange() const { return m_horzRange; }
    int VertRange() const { return m_vertRange; }
    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int position);
    void SetVertPosition(int position);
    bool HorzScrollBarVisible() const;
    bool VertScrollBarVisible() const;
    int ClientWidth() const;
    int ClientHeight() const;

    // The whole window is repainted at the next paint, background erase included.
    void Invalidate();
    // Invalidate and paint at once.
    void Repaint();

    // Draws on the window outside a paint (XOR marks, rubber bands): the canvas is bound to
    // the image last shown, `draw` runs, and the result is shown without repainting the page.
    void DrawDirect(const std::function<void(TZkCanvas&)>& draw);
    // What the window shows (client size once painted).
    const QImage& ScreenImage() const { return m_screen; }
    // A copy of the client area: during Paint the picture drawn so far, otherwise what the
    // window shows.
    QImage CaptureClient() const;

    // TZkCanvasWindow
    void InvalidateRect(const TRect& rect, bool erase) override;
    void InvalidateWindow() override;

protected:
    // Fills the canvas's clip rectangle with the window colour (solid brush, 1-pixel black
    // pen), then fires OnPaint.
    virtual void Paint();
    // Binds the canvas to `painter`, runs Paint and unbinds.
    virtual void PaintWindow(QPainter* painter);
    // The background erase before a paint of an invalidated window. Answers true and erases
    // nothing; the editor overrides it.
    virtual bool WMEraseBkgnd();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void UpdateScrollBars();
    // Paints the invalidated parts of the window into the screen image.
    void PaintPending();

    std::unique_ptr<TZkCanvas> m_canvas;
    TColor m_color;
    int m_horzRange = 1000;
    int m_vertRange = 1000;
    // Mirror of the window's pixels: paints land here in the invalidated region only, as
    // they would on the window itself, and direct drawing goes here too.
    QImage m_screen;
    QImage m_picture; // drawn off screen, kept for the next paint
    QRegion m_invalid;
    QImage* m_painting = nullptr; // the off-screen image while Paint runs
    // The colour the off-screen image was filled with just before Paint, while nothing else
    // has been drawn on it (invalid: none).
    std::optional<TColor> m_filledWith;
    bool m_erasePending = true;
    bool m_updatingBars = false;
};
