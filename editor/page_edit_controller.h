#pragma once

// TPageEditController: the editing logic of one page, apart from any widget. It owns the page,
// its selection and highlights, the undo history and the index of where the children lie, and
// turns mouse and key input (pixel points of the view) into edits: selecting (click,
// Shift+click, rubber band), moving, drawing conduits from pin to pin or from a conduit,
// floating insertions, deleting, undo and redo by whole-page snapshots.
//
// It reaches what shows the page only through TPageEditView, so it can be driven without a
// widget. Mode changes reach the main window as WM_SRC_ messages through a TSrcWindowHost
// (posted ones run later through the view). Selection and Highlights only refer to objects:
// whatever the controller or the page frees is first dropped from both.

#include "editor/page_index.h"
#include "editor/src_messages.h"
#include "editor/undo_history.h"
#include "model/diagram/canvas.h"
#include "model/diagram/control.h"
#include "model/files/page_source.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TZkConduit;
class TZkHook;

enum class TScrollAxis : std::uint8_t { Horz, Vert };

// One scroll axis of the view, in pixels.
struct TScrollInfo {
    int Position = 0;
    // The page's extent along the axis.
    int Range = 0;
    // The visible part (the client width or height).
    int Client = 0;
    bool BarVisible = false;
};

// What the controller needs of the window that shows the page.
class TPageEditView {
public:
    virtual ~TPageEditView() = default;
    // The canvas the page paints on; its zoom and offset map grid points to pixels.
    virtual TZkCanvas& Canvas() = 0;
    virtual TScrollInfo Scroll(TScrollAxis axis) const = 0;
    virtual void ScrollTo(TScrollAxis axis, int position) = 0;
    // The scroll bars stop answering while objects are moved.
    virtual void SetScrollingEnabled(bool enabled) = 0;
    // The page was loaded or put back from a snapshot: the view takes its colours and sizes
    // itself again for its paper at the current zoom.
    virtual void PageChanged() = 0;
    // The whole view is repainted later / at once.
    virtual void Invalidate() = 0;
    virtual void Repaint() = 0;
    // Between these, what the canvas invalidates is gathered and invalidated once at the end.
    virtual void BeginInvalidationBatch() = 0;
    virtual void EndInvalidationBatch() = 0;
    // Draws the rubber band's rectangle (pixels) as an XOR mark over what is shown: drawing it
    // twice takes it away again.
    virtual void DrawBand(const TRect& band) = 0;
    // The picture kept for painting a move is dropped: the next paint draws the whole page.
    virtual void DropKeptPicture() = 0;
    // Whether the view can take the input focus (shown, enabled, accepting it), and taking it
    // (by a mouse press or otherwise).
    virtual bool CanTakeFocus() const = 0;
    virtual void TakeFocus(bool byMouse) = 0;
    // Text for the status bar of the window the view is in.
    virtual void ShowStatusText(const QString& text) = 0;
    // Runs Call later from the event loop, unless the view is gone by then.
    virtual void Post(std::function<void()> call) = 0;
};

// The editing tool under way: one at a time. A selection may exist in any of them.
enum class TEditTool : std::uint8_t {
    Idle,
    // A left press on empty page drags a selection rectangle.
    RubberBand,
    // The selection follows the mouse while the button pressed on it is held.
    Moving,
    // A new conduit follows the mouse from its start pin until it is dropped on a target.
    DrawingConduit,
    // Objects the clipboard page holds follow the mouse, without a button, until a left press
    // drops them here.
    Floating,
};

class TPageEditController : public TZkEditorHost {
public:
    explicit TPageEditController(TPageEditView& view, TSrcWindowHost* host = nullptr);
    ~TPageEditController() override;
    TPageEditController(const TPageEditController&) = delete;
    TPageEditController& operator=(const TPageEditController&) = delete;

    // The main window's side of the WM_SRC_ messages (none: nothing is told).
    void SetHost(TSrcWindowHost* host) { m_host = host; }
    // The page window opens the properties of the selected object (an undragged right release
    // the object did not handle).
    void SetOnEditSelectedProps(std::function<void()> handler) { m_onEditSelectedProps = std::move(handler); }

    TZkPageSource& Page() { return *m_page; }
    const TZkPageSource& Page() const { return *m_page; }
    TUndoHistory& History() { return m_undo; }
    const TUndoHistory& History() const { return m_undo; }
    int UndoPos() const { return m_undo.Pos(); }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

    // Pixels per grid unit (at least 1).
    const std::int32_t& Zoom() const { return m_zoom; }
    void SetZoom(std::int32_t zoom) { m_zoom = std::max(1, zoom); }
    // The grid area objects may occupy on this page's paper.
    const TRect& GridBounds() const { return m_gridBounds; }
    void UpdateGridBounds();
    // Other bounds, until the next change of zoom or page (a page larger than any paper).
    void SetGridBounds(const TRect& bounds) { m_gridBounds = bounds; }

    // The tool under way and what the main window is told of it.
    TEditTool Tool() const { return m_tool; }
    bool IsMoving() const { return m_tool == TEditTool::Moving || m_tool == TEditTool::Floating; }
    bool IsFloating() const { return m_tool == TEditTool::Floating; }
    // A floating group pasted or duplicated (not a single object picked up).
    bool IsFloatingCopy() const { return m_tool == TEditTool::Floating && m_floatIsCopy; }
    bool IsDrawingConduit() const { return m_tool == TEditTool::DrawingConduit; }
    bool IsRubberBanding() const { return m_tool == TEditTool::RubberBand; }
    // The main window was told there is a selection.
    bool IsSelecting() const { return m_selecting; }

    // The pointer: whether a press made on the page is held, and where the mouse was last.
    bool IsPressed() const { return m_pressed; }
    TPoint LastMouse() const { return m_lastMouse; }
    // The float has left the point it started from (a drop now puts it down).
    void SetFloatMoved() { m_floatMoved = true; }
    const TRect& BandRect() const { return m_bandRect; }
    TZkConduit* NewConduit() const { return m_newConduit; }
    TZkConnection* StartConnection() const { return m_startConn; }

    // Keeps the canvas offset at minus the scroll position.
    void SyncOffset();

    // Selection.
    const std::vector<TZkControl*>& Selection() const { return m_selection; }
    const std::vector<TZkControl*>& Highlights() const { return m_highlights; }
    void SetMultiSelect(bool multiSelect) { m_multiSelect = multiSelect; }
    TZkControl* SelectedObject() const { return Selected(0); }
    int SelCount() const { return int(m_selection.size()); }
    TZkControl* Selected(int i) const;
    void Select(TZkControl* object);
    void Deselect(TZkControl* object);
    void SelectOnly(TZkControl* object, bool scroll = false);
    void SelectInRect(const TRect& rect);
    void HighlightOnly(TZkControl* object, bool scroll = false);
    bool CanCopySelection() const;
    void CountObjects(int& blocks, int& primitives, int& hooks, int& conduits, int& labels) const;
    bool IsClassAllowed(const char* className) const;
    bool IsClassNameAllowed(const QString& name) const;

    // Conduits.
    void BeginConduit(TZkConnection* conn) override;
    void BeginConduitFromConduit(TZkConduit* conduit, int x, int y);
    void CancelConduit();
    // A right release on a conduit starts a branch there.
    void ShowConduitMenu(TZkConduit* conduit, int x, int y) override;

    // Moving.
    void BeginMove(int x, int y);
    void EndMove(bool withUndo);

    // Floating insertion. The objects float on this page while they belong to the clipboard
    // page; a drop (left press after the mouse moved) makes this page their owner.
    // Obj is a copy the clipboard page owns.
    void InsertFloating(TZkControl* obj);
    // Floats every child of Clipboard. A float starts whole or not at all: out of memory on
    // the way, nothing floats, the user is told and the main window lets go of it (as for
    // InsertFloating).
    void PasteFloating(TZkPageSource& clipboard);
    // Fills Clipboard with a copy of the selection (and the conduits between selected
    // objects) and floats it here.
    void CopySelection(TZkPageSource& clipboard);
    // The copy alone (false when the page could not be copied; Clipboard is then empty). A
    // copy that runs out of memory says so; the page stays as it was.
    bool CopySelectionInto(TZkPageSource& clipboard);
    // Ends the float here without a drop; obj (when given) loses this editor's canvas.
    void CancelFloating(TZkControl* obj, bool withUndo);

    int DeleteSelection(bool pasteMode);

    // Files: false on failure (the page then is as the loader left it / the file as it was).
    bool LoadFromFile(const QString& name);
    bool SaveToFile(const QString& name);

    // Undo.
    void SaveUndoState();
    // What a snapshot holds: the header and macro records, then the page's object stream.
    QByteArray TakeSnapshot();
    // The history starts afresh from the page as it is (a new page): nothing to undo yet.
    void StartHistory();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    // The page's child under the pixel point, as the page's own hit test finds it (the first
    // in the child list, so the one on top), looking only at the children near the point.
    TZkControl* ChildAt(TMouseButton button, TShiftState shift, int x, int y);
    // Positions (ascending) of the page's children whose extent comes within Margin pixels of
    // the pixel rectangle Area.
    std::vector<int> ChildrenNear(const TRect& area, int margin);
    // Where the page's children lie (kept up to date at every use).
    const TPageIndex& PageIndex() const { return m_index; }

    // Input, in pixels of the view. Shift carries the buttons held as well as the keys.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // Any key went down on the page (Escape and Delete act on their release).
    void KeyDown();
    void KeyEscape();
    void KeyDelete();
    // The view lost the input focus: a rubber band ends there.
    void FocusLost();
    // The pointer left the page (or the view lost the focus): the pin hint goes.
    void ClearPinHint();
    // The mouse went to another window (a modal dialog, or a release that never came): a
    // press, move or rubber band it began ends here, as its release would have ended it. A
    // floating insertion and conduit drawing follow the mouse without a button: they stay.
    void LoseMouse();

private:
    // Nothing is undone or redone while a conduit is drawn or anything floats or moves: the
    // history and the objects under the mouse would disagree.
    bool IsHistoryBusy() const {
        return m_tool == TEditTool::Moving || m_tool == TEditTool::Floating || m_tool == TEditTool::DrawingConduit;
    }
    // Pixel (client) to grid with the current scroll position.
    TPoint PixelToGridPoint(int x, int y) const;
    // Scrolls the view so that Object (with a margin) is seen.
    void ScrollIntoView(TZkControl* object);
    // Ends the conduit being drawn on Target (nullptr: let go where it is) at the pixel point.
    void FinishConduit(TZkControl* target, int x, int y);
    void BeginRubberBand(int x, int y, TShiftState shift, TMouseButton button);
    void EndRubberBand();
    void DrawRubberBand(bool repaint);
    void ClearUndo() { m_undo.Clear(); }
    // CopySelectionInto, with running out of memory thrown on.
    bool CopySelectionOrThrow(TZkPageSource& clipboard);
    // Starts a float: Prepare ends what the float takes over, SetUp makes the objects float.
    // Out of memory, the set-up's changes are put back, so nothing floats and the page and
    // its selection stay as they were; the user is told and the main window lets go of the
    // float.
    template <class Prepare, class SetUp>
    void StartFloat(Prepare prepare, SetUp setUp);
    // EndMove during a floating insertion: the drop (or the cancel of an unmoved one).
    void EndFloatingMove(bool withUndo);
    // A float ends without a drop: its objects are only forgotten and a move under way ends
    // as a plain one.
    void LeaveFloat();
    // The page's children as a set, for membership checks over many objects.
    std::unordered_set<const TZkSourceObject*> PageChildren() const;
    // The selected objects held by other containers move onto the page (the drop of a paste).
    void MoveOntoPage(const std::unordered_set<const TZkSourceObject*>& onPage);
    void ConduitRelease(TMouseButton button, TShiftState shift, int x, int y);
    void CancelConnecting();
    // The rubber band at the view's edge scrolls along one axis by up to one grid unit:
    // Pointer is held at the edge and the band's Anchor moves with the page. True when it
    // scrolled.
    bool AutoScrollBand(TScrollAxis axis, int& pointer, int& anchor);

    // What the main window is told: the selection, moving and conduit drawing going on or off.
    void TellSelecting(bool on);
    void TellMoving(bool on);
    void TellConduitDrawing(bool on);
    void Post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
    std::intptr_t Send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

    // Drops Object from Selection and Highlights without touching it (it is being freed).
    void Forget(const TZkSourceObject* object);
    // Takes Object off the page (references dropped) and frees it; objects the page does not
    // own (a floating insertion's, held by the clipboard page) are only forgotten.
    void FreeFromPage(TZkSourceObject* object);
    // The page's RemoveIdleHooks; what it frees is forgotten first. True when a hook went.
    bool RemoveIdleHooks();
    // At: the grid point of (X, Y) brought onto Conduit's nearest segment, where a hook would
    // split it; false when the conduit cannot be split there (at an end that is wired).
    bool HookPointOnConduit(TZkConduit* conduit, int x, int y, TPoint& at);
    // A hook on the page at At (from HookPointOnConduit) with Conduit split there; nullptr
    // when the split fails.
    TZkHook* HookOnConduit(TZkConduit* conduit, TPoint at);
    // Pushes the page when it differs from the current snapshot (an edit that took none).
    void KeepUnrecordedEdit();
    // Replaces the page's children from a snapshot; on failure the page is put back as it was.
    bool RestoreSnapshot(const QByteArray& snapshot);
    // Texts for the status bar of the window the page is in. One says what just happened or
    // how to go on: it goes when the next action begins (ClearHint).
    void ShowHint(const QString& text);
    void ClearHint();
    // The free pin a click (press and release, no drag) at the pixel point starts a conduit
    // from, found as the press and the release find it, without selecting anything; nullptr
    // where a click starts none.
    TZkConnection* PinAClickStartsFrom(int x, int y);
    // After a move every conduit end lies on its pin again: selected conduits moved whole
    // re-attach the ends whose pins stayed. Answers the conduits whose ends followed a pin
    // (those the moved blocks took along as well).
    std::vector<TZkConduit*> ReattachMovedConduits();
    // Those of Conduits that now cross a pin or a block's body, or run along another
    // conduit, take a free route where one exists; the others keep their route.
    void KeepRoutesClear(const std::vector<TZkConduit*>& conduits);
    void UpdatePinHint(int x, int y);
    // G moved so that the selection's whole box stays inside GridBounds.
    TPoint ClampedDragPoint(TPoint g) const;

    // For its lifetime, the view gathers the invalidations of the canvas and invalidates
    // their union once at its end.
    class InvalidationBatch {
    public:
        explicit InvalidationBatch(TPageEditView& view) : m_view(view) { m_view.BeginInvalidationBatch(); }
        ~InvalidationBatch() { m_view.EndInvalidationBatch(); }
        InvalidationBatch(const InvalidationBatch&) = delete;
        InvalidationBatch& operator=(const InvalidationBatch&) = delete;

    private:
        TPageEditView& m_view;
    };

    TPageEditView& m_view;
    TSrcWindowHost* m_host = nullptr;
    std::function<void()> m_onEditSelectedProps;

    std::unique_ptr<TZkPageSource> m_page;
    TUndoHistory m_undo;
    bool m_modified = false;
    std::int32_t m_zoom = 10;
    TRect m_gridBounds;
    TPageIndex m_index;

    TEditTool m_tool = TEditTool::Idle;
    bool m_floatIsCopy = false;
    bool m_selecting = false;
    std::vector<TZkControl*> m_selection;
    std::vector<TZkControl*> m_highlights;
    bool m_multiSelect = true;

    // The press made on the page.
    bool m_pressed = false;
    TMouseButton m_pressButton = TMouseButton::mbLeft;
    TShiftState m_pressShift = 0;
    TPoint m_pressPoint;
    bool m_dragged = false;
    // The grid point the moving objects were last dragged to.
    TPoint m_dragPoint;
    // A float is put down only once the mouse left the point it started from.
    bool m_floatMoved = false;
    TPoint m_floatAnchor;
    bool m_mouseSeen = false;
    TPoint m_lastMouse;

    // The rubber band: anchor (Left, Top) and pointer (Right, Bottom), pixels.
    TRect m_bandRect;
    bool m_bandDrawn = false;

    TZkConduit* m_newConduit = nullptr;
    TZkConnection* m_startConn = nullptr;
    TZkControl* m_conduitTarget = nullptr;
    // The page before a branch split a conduit: a cancelled branch puts it back exactly.
    QByteArray m_branchBase;

    // The status bar shows a hint, and whether it is the free pin's.
    bool m_hintShown = false;
    bool m_pinHint = false;
};
