#pragma once

// TEditPage: the drawing surface of one page window. It owns its page, paints it through the
// page scroller's canvas and turns mouse and key input into edits: selecting (click,
// Shift+click, rubber band), moving, drawing conduits from pin to pin or from a conduit,
// deleting, undo and redo by whole-page snapshots, zoom, the dot grid, the page frame and the
// title block.
//
// Mode changes reach the main window as WM_SRC_ messages through a TSrcWindowHost (posted
// ones are queued calls). Selection and Highlights only refer to objects: whatever the editor
// or the page frees is first dropped from both.

#include "editor/page_index.h"
#include "editor/src_messages.h"
#include "editor/undo_history.h"
#include "model/diagram/control.h"
#include "model/files/page_source.h"
#include "model/ui/page_scroller.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TZkConduit;
class TZkHook;

// Mode bits, one byte.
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
// Nothing is undone or redone while a conduit is drawn or anything floats or moves: the
// history and the objects under the mouse would disagree.
constexpr TEditPageState kHistoryBusy = Connecting | Copying | Adding | Moving;

class TEditPage : public TPageScroller, public TZkEditorHost {
    Q_OBJECT

public:
    explicit TEditPage(QWidget* owner = nullptr, TSrcWindowHost* host = nullptr);
    ~TEditPage() override;

    // The main window's side of the WM_SRC_ messages (none: nothing is told).
    void SetHost(TSrcWindowHost* host) { m_host = host; }
    // The page window opens the properties of the selected object (an undragged right release
    // the object did not handle).
    std::function<void()> OnEditSelectedProps;

    std::unique_ptr<TZkPageSource> PageSource;
    TUndoHistory UndoList;
    bool Modified = false;
    std::vector<TZkControl*> Selection;
    std::vector<TZkControl*> Highlights;
    bool Pressed = false;
    TMouseButton PressButton = TMouseButton::mbLeft;
    TShiftState PressShift = 0;
    TPoint PressPoint;
    bool Dragged = false;
    bool FloatMoved = false;
    TPoint FloatAnchor;
    bool MouseSeen = false;
    TPoint LastMouse;
    bool MultiSelect = true;
    QImage BackBitmap;
    TEditPageState State = 0;
    TRect BandRect;
    bool BandDrawn = false;
    TZkConduit* NewConduit = nullptr;
    TZkConnection* StartConn = nullptr;
    TZkControl* ConduitTarget = nullptr;
    bool RepaintAll = false;
    TRect GridBounds;
    bool ShowDots = false;
    bool ShowSeal = true;
    std::int32_t Zoom = 10;

    int UndoPos() const { return UndoList.Pos(); }

    // State.
    void SetState(TEditPageState bits);
    void ClearState(TEditPageState bits);
    bool Has(TEditPageState bits) const { return (State & bits) == bits; }

    // Pixel (client) to grid with the current scroll position.
    TPoint PixelToGridPoint(int x, int y) const;

    // Selection.
    TZkControl* SelectedObject() const { return Selected(0); }
    int SelCount() const { return int(Selection.size()); }
    TZkControl* Selected(int i) const;
    void Select(TZkControl* object);
    void Deselect(TZkControl* object);
    void SelectOnly(TZkControl* object, bool scroll = false);
    void SelectInRect(const TRect& rect);
    void ScrollIntoView(TZkControl* object);
    void HighlightOnly(TZkControl* object, bool scroll = false);
    bool CanCopySelection() const;
    void CountObjects(int& blocks, int& primitives, int& hooks, int& conduits, int& labels) const;
    bool IsClassAllowed(const char* className) const;
    bool IsClassNameAllowed(const QString& name) const;

    // Conduits.
    void BeginConduit(TZkConnection* conn) override;
    void BeginConduitFromConduit(TZkConduit* conduit, int x, int y);
    void CancelConduit();
    void FinishConduit(TZkControl* target, int x, int y);
    // A right release on a conduit starts a branch there.
    void ShowConduitMenu(TZkConduit* conduit, int x, int y) override;

    // Moving and the rubber band.
    void BeginMove(int x, int y);
    void EndMove(bool withUndo);
    void BeginRubberBand(int x, int y, TShiftState shift, TMouseButton button);
    void EndRubberBand();
    void DrawRubberBand(bool repaint);

    // Floating insertion. The objects float on this page while they belong to the clipboard
    // page; a drop (left press after the mouse moved) makes this page their owner.
    // Obj is a copy the clipboard page owns.
    void InsertFloating(TZkControl* obj);
    // Floats every child of Clipboard.
    void PasteFloating(TZkPageSource& clipboard);
    // Fills Clipboard with a copy of the selection (and the conduits between selected
    // objects) and floats it here.
    void CopySelection(TZkPageSource& clipboard);
    // The copy alone (false when the page could not be copied; Clipboard is then empty).
    bool CopySelectionInto(TZkPageSource& clipboard);
    // Ends the float here without a drop; obj (when given) loses this editor's canvas.
    void CancelFloating(TZkControl* obj, bool withUndo);

    int DeleteSelection(bool pasteMode);
    void SetModified();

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
    void ClearUndo() { UndoList.Clear(); }

    // Zoom and page.
    void SetZoom(std::int32_t zoom);
    void ApplyZoom();
    void SetPageKind(std::uint8_t kind);
    std::uint8_t PageKind() const { return PageSource->Kind; }
    void UpdatePageColour();
    void SetShowDots(bool value);
    void SetShowSeal(bool value);

    // Painting (public so printing and tests can reach the pieces).
    void DrawPageFrame();
    void CaptureBackground();

    // The page's child under the pixel point, as the page's own hit test finds it (the first
    // in the child list, so the one on top), looking only at the children near the point.
    TZkControl* ChildAt(TMouseButton button, TShiftState shift, int x, int y);
    // Where the page's children lie (kept up to date at every use).
    const TPageIndex& PageIndex() const { return m_index; }

    // TZkCanvasWindow: while the objects being moved take a step, what they invalidate is
    // gathered and invalidated once.
    void InvalidateRect(const TRect& rect, bool erase) override;
    void InvalidateWindow() override;

    // The mouse went to another window (a modal dialog, or a release that never came): a
    // press, move or rubber band it began ends here, as its release would have ended it. A
    // floating insertion and conduit drawing follow the mouse without a button: they stay.
    void LoseMouse();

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
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void MouseMove(TShiftState shift, int x, int y);
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // EndMove during a floating insertion: the drop (or the cancel of an unmoved one).
    void EndFloatingMove(bool withUndo);
    // The page's children as a set, for membership checks over many objects.
    std::unordered_set<const TZkSourceObject*> PageChildren() const;
    // The selected objects held by other containers move onto the page (the drop of a paste).
    void MoveOntoPage(const std::unordered_set<const TZkSourceObject*>& onPage);
    void ConduitRelease(TMouseButton button, TShiftState shift, int x, int y);
    void KeyEscape();
    void KeyDelete();
    void CancelConnecting();

    void Post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
    std::intptr_t Send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

    // Keeps the canvas offset at minus the scroll position.
    void SyncOffset();
    // Drops Object from Selection and Highlights without touching it (it is being freed).
    void Forget(const TZkSourceObject* object);
    // Takes Object off the page (references dropped) and frees it; objects the page does not
    // own (a floating insertion's, held by the clipboard page) are only forgotten.
    void FreeFromPage(TZkSourceObject* object);
    // The page's RemoveIdleHooks; what it frees is forgotten first.
    void RemoveIdleHooks();
    // A hook on the page at the grid point of (X, Y) brought onto Conduit's nearest segment;
    // nullptr when the conduit cannot be split there (at an end that is wired).
    TZkHook* HookOnConduit(TZkConduit* conduit, int x, int y);
    // Pushes the page when it differs from the current snapshot (an edit that took none).
    void KeepUnrecordedEdit();
    // Replaces the page's children from a snapshot; on failure the page is put back as it was.
    bool RestoreSnapshot(const QByteArray& snapshot);
    void DrawDots();
    // The page's children that reach the area being painted.
    void PaintPage();
    // Positions (ascending) of the page's children whose extent comes within Margin pixels of
    // the pixel rectangle Area.
    std::vector<int> ChildrenNear(const TRect& area, int margin);
    // For its lifetime, the invalidations of the editor's canvas are gathered and, at its end,
    // their union is invalidated once. While moving, a whole-window invalidation (a conduit
    // moved with the rest) becomes the whole client without the background erase: nothing but
    // the moving objects changes during a step, so the kept picture stays valid.
    class InvalidationBatch {
    public:
        explicit InvalidationBatch(TEditPage& page);
        ~InvalidationBatch();
        InvalidationBatch(const InvalidationBatch&) = delete;
        InvalidationBatch& operator=(const InvalidationBatch&) = delete;

    private:
        TEditPage& m_page;
    };

    // Texts for the status bar of the window the editor is in (a status-tip event).
    void ShowHint(const QString& text);
    // Conduits attached to the moved selection that now cross a pin or a block's body, or run
    // along another conduit, take a free route; when one has none, the move is refused and the
    // answer is false.
    bool RouteAroundMovedBlocks();
    // The page goes back to how it was before the move, and the status bar says why.
    void RefuseMoveWithoutRoute();
    void UpdatePinHint(int x, int y);
    // The pin hint goes when the pointer leaves the page or the page loses the focus.
    void ClearPinHint();
    bool m_pinHint = false;
    // The grid point the moving objects were last dragged to.
    TPoint m_dragPoint;
    // G moved so that the selection's whole box stays inside GridBounds.
    TPoint ClampedDragPoint(TPoint g) const;

    TSrcWindowHost* m_host = nullptr;
    TPageIndex m_index;
    bool m_batching = false;
    bool m_batchWindow = false;
    bool m_batchErase = false;
    bool m_batchAny = false;
    TRect m_batchRect;
    // The page before a branch split a conduit: a cancelled branch puts it back exactly.
    QByteArray m_branchBase;
};

// Mouse buttons and modifiers of a Qt event as the model's shift state.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
