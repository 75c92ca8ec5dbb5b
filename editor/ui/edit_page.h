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

// The editing modes as a bit set: a summary of the controller's tool and selection in one value,
// for checks that compare the whole state at once.
using TEditPageState = std::uint8_t;
enum : TEditPageState {
    Selecting = 0x01,
    Moving = 0x02,
    SelectBox = 0x04,
    Adding = 0x08,
    Editing = 0x10,
    Connecting = 0x20,
    Copying = 0x40,
};
TEditPageState EditModesOf(const TPageEditController& controller);

class TEditPage : public TPageScroller {
    Q_OBJECT

public:
    explicit TEditPage(QWidget* owner = nullptr, TSrcWindowHost* host = nullptr);
    ~TEditPage() override;

    TPageEditController& Controller() { return m_edit; }
    const TPageEditController& Controller() const { return m_edit; }

    // The main window's side of the WM_SRC_ messages (none: nothing is told).
    void SetHost(TSrcWindowHost* host) { m_edit.SetHost(host); }
    // The page window opens the properties of the selected object (an undragged right release
    // the object did not handle).
    void SetOnEditSelectedProps(std::function<void()> handler) { m_edit.SetOnEditSelectedProps(std::move(handler)); }

    TZkPageSource& Page() { return m_edit.Page(); }
    const TZkPageSource& Page() const { return m_edit.Page(); }
    TUndoHistory& History() { return m_edit.History(); }
    int UndoPos() const { return m_edit.UndoPos(); }
    bool IsModified() const { return m_edit.IsModified(); }
    void SetModified(bool modified = true) { m_edit.SetModified(modified); }
    std::int32_t ZoomLevel() const { return m_edit.Zoom(); }
    const TRect& PageGridBounds() const { return m_edit.GridBounds(); }

    // The tool under way.
    TEditTool Tool() const { return m_edit.Tool(); }
    bool IsMoving() const { return m_edit.IsMoving(); }
    bool IsFloating() const { return m_edit.IsFloating(); }
    bool IsFloatingCopy() const { return m_edit.IsFloatingCopy(); }
    bool IsDrawingConduit() const { return m_edit.IsDrawingConduit(); }
    bool IsRubberBanding() const { return m_edit.IsRubberBanding(); }
    bool IsSelecting() const { return m_edit.IsSelecting(); }
    bool IsPressed() const { return m_edit.IsPressed(); }
    TPoint LastMousePoint() const { return m_edit.LastMouse(); }
    void SetFloatMoved() { m_edit.SetFloatMoved(); }
    const TRect& RubberBand() const { return m_edit.BandRect(); }
    TZkConduit* NewConduit() const { return m_edit.NewConduit(); }
    TZkConnection* StartConnection() const { return m_edit.StartConnection(); }

    // Pixel (client) to grid with the current scroll position.
    TPoint PixelToGridPoint(int x, int y) const { return m_edit.PixelToGridPoint(x, y); }

    // Selection.
    const std::vector<TZkControl*>& SelectedObjects() const { return m_edit.Selection(); }
    const std::vector<TZkControl*>& HighlightedObjects() const { return m_edit.Highlights(); }
    void SetMultiSelect(bool multiSelect) { m_edit.SetMultiSelect(multiSelect); }
    TZkControl* SelectedObject() const { return m_edit.SelectedObject(); }
    int SelCount() const { return m_edit.SelCount(); }
    TZkControl* Selected(int i) const { return m_edit.Selected(i); }
    void Select(TZkControl* object) { m_edit.Select(object); }
    void Deselect(TZkControl* object) { m_edit.Deselect(object); }
    void SelectOnly(TZkControl* object, bool scroll = false) { m_edit.SelectOnly(object, scroll); }
    void SelectInRect(const TRect& rect) { m_edit.SelectInRect(rect); }
    void ScrollIntoView(TZkControl* object) { m_edit.ScrollIntoView(object); }
    void HighlightOnly(TZkControl* object, bool scroll = false) { m_edit.HighlightOnly(object, scroll); }
    bool CanCopySelection() const { return m_edit.CanCopySelection(); }
    void CountObjects(int& blocks, int& primitives, int& hooks, int& conduits, int& labels) const {
        m_edit.CountObjects(blocks, primitives, hooks, conduits, labels);
    }
    bool IsClassAllowed(const char* className) const { return m_edit.IsClassAllowed(className); }
    bool IsClassNameAllowed(const QString& name) const { return m_edit.IsClassNameAllowed(name); }

    // Conduits.
    void BeginConduit(TZkConnection* conn) { m_edit.BeginConduit(conn); }
    void BeginConduitFromConduit(TZkConduit* conduit, int x, int y) { m_edit.BeginConduitFromConduit(conduit, x, y); }
    void CancelConduit() { m_edit.CancelConduit(); }
    void FinishConduit(TZkControl* target, int x, int y) { m_edit.FinishConduit(target, x, y); }

    // Moving and the rubber band.
    void BeginMove(int x, int y) { m_edit.BeginMove(x, y); }
    void EndMove(bool withUndo) { m_edit.EndMove(withUndo); }
    void BeginRubberBand(int x, int y, TShiftState shift, TMouseButton button) {
        m_edit.BeginRubberBand(x, y, shift, button);
    }
    void EndRubberBand() { m_edit.EndRubberBand(); }
    void DrawRubberBand(bool repaint) { m_edit.DrawRubberBand(repaint); }

    // Floating insertion (see TPageEditController).
    void InsertFloating(TZkControl* obj) { m_edit.InsertFloating(obj); }
    void PasteFloating(TZkPageSource& clipboard) { m_edit.PasteFloating(clipboard); }
    void CopySelection(TZkPageSource& clipboard) { m_edit.CopySelection(clipboard); }
    bool CopySelectionInto(TZkPageSource& clipboard) { return m_edit.CopySelectionInto(clipboard); }
    void CancelFloating(TZkControl* obj, bool withUndo) { m_edit.CancelFloating(obj, withUndo); }

    int DeleteSelection(bool pasteMode) { return m_edit.DeleteSelection(pasteMode); }

    // Files: false on failure (the page then is as the loader left it / the file as it was).
    bool LoadFromFile(const QString& name) { return m_edit.LoadFromFile(name); }
    bool SaveToFile(const QString& name) { return m_edit.SaveToFile(name); }

    // Undo.
    void SaveUndoState() { m_edit.SaveUndoState(); }
    QByteArray TakeSnapshot() { return m_edit.TakeSnapshot(); }
    void StartHistory() { m_edit.StartHistory(); }
    void Undo() { m_edit.Undo(); }
    void Redo() { m_edit.Redo(); }
    bool CanUndo() const { return m_edit.CanUndo(); }
    bool CanRedo() const { return m_edit.CanRedo(); }
    void ClearUndo() { m_edit.ClearUndo(); }

    // Zoom and page. A zoom change keeps in place the point of the page under the pointer, or
    // with the pointer off the page, the point where an object is being placed or a conduit
    // drawn, else the centre of the view; changes in a row with no scrolling between them (a
    // zoom typed digit by digit) keep the point of the first.
    void SetZoom(std::int32_t zoom);
    void ApplyZoom();
    void SetPageKind(std::uint8_t kind);
    std::uint8_t PageKind() const { return m_edit.Page().Kind; }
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

    TZkControl* ChildAt(TMouseButton button, TShiftState shift, int x, int y) { return m_edit.ChildAt(button, shift, x, y); }
    const TPageIndex& PageIndex() const { return m_edit.PageIndex(); }

    // TZkCanvasWindow: while the objects being moved take a step, what they invalidate is
    // gathered and invalidated once.
    void InvalidateRect(const TRect& rect, bool erase) override;
    void InvalidateWindow() override;

    void LoseMouse() { m_edit.LoseMouse(); }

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
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void DrawDots();
    QPoint ZoomAnchor() const;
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
    // The page point (in grid units) the last zoom change kept under Anchor, and what it left.
    struct TZoomKeep {
        double X = 0;
        double Y = 0;
        QPoint Anchor;
        QPoint Position;
        std::int32_t Zoom = 0;
    };
    std::optional<TZoomKeep> m_zoomKeep;
};

// Mouse buttons and modifiers of a Qt event as the model's shift state.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
