#pragma once

// Page elements: TZkControl (a rectangle in grid units that paints, hit-tests and drags) and
// TZkSizeBox (a control resized by four corner grips).
//
// Two coordinate spaces: grid units, relative to the owner control's origin (Bounds), and
// pixels, made by the page's TZkCanvas from grid units with its zoom and offset. Hit tests
// take pixel points; drags take grid points. Where both coordinates are passed, Y comes first.
//
// Every colour a painter uses goes through ElementColorOf / ExplicitColorOf, so that
// PaintErased draws the whole element in the erase colour.

#include "model/base/geometry.h"
#include "model/diagram/canvas.h"
#include "model/diagram/element_colors.h"
#include "model/stream/source_object.h"

#include <atomic>
#include <cstdint>

class TZkSourceStream;
class TZkConnection;
class TZkConduit;
class TZkControlList;

enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during a mouse event.
using TShiftState = unsigned;
enum : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

// The page editor as the model sees it: the Sender of MouseUp and MouseMove. Elements ask it
// to start the editor's own operations; a null sender means the event does not come from a
// page editor, and nothing is asked.
class TZkEditorHost {
public:
    virtual ~TZkEditorHost() = default;
    // Starts drawing a conduit from Pin (a release over a free pin).
    virtual void BeginConduit(TZkConnection* pin) = 0;
    // A right-button release on Conduit at the pixel point (X, Y): the editor offers what can
    // be done there (a branch from that point). Nothing by default.
    virtual void ShowConduitMenu(TZkConduit* conduit, int x, int y);
};

// A count that grows whenever a control may have moved or changed size, or a control was made
// or destroyed, anywhere: whoever keeps where controls lie (the editor's page index) reads them
// again only after it changed. Code that changes the Bounds of a control that already exists
// (or a segment's points) calls ZkGeometryChanged; making and destroying count by themselves.
inline std::atomic<std::uint64_t> g_zkGeometryGeneration{0};
inline void ZkGeometryChanged() { g_zkGeometryGeneration.fetch_add(1, std::memory_order_relaxed); }
inline std::uint64_t ZkGeometryGeneration() { return g_zkGeometryGeneration.load(std::memory_order_relaxed); }

class TZkControl : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TZkControl")
    explicit TZkControl(TZkSourceObject* owner = nullptr) : TZkComponent(owner) { ZkGeometryChanged(); }
    ~TZkControl() override { ZkGeometryChanged(); }
    bool IsControl() const final { return true; }

    // Grid units, relative to the owner control's origin.
    TRect Bounds;
    // The page's canvas; only the outermost control of an owner chain needs it (GetCanvas).
    TZkCanvas* Canvas = nullptr;
    bool EditState = false;
    bool Selected = false;
    bool Highlighted = false;
    // True only while PaintErased runs.
    bool EraseMode = false;
    bool Dragging = false;
    // The selected sub-control (a pin or parameter of a block, a segment of a conduit).
    TZkControl* SelectedChild = nullptr;
    // Grid units: where inside the control it was grabbed (a size box: the grabbed corner).
    TPoint DragOffset;

    // Record: the tag (the control takes an identity first), then Bounds.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;

    // When Child differs from SelectedChild: the old one is deselected, Child stored and
    // selected.
    virtual void SelectChild(TZkControl* child);
    // A point (pixels) on the control: SelectChild(nil). Blocks select the child under it.
    virtual void SelectAt(TMouseButton button, TShiftState shift, int y, int x);
    // The absolute grid position of the top-left corner.
    virtual void GetOrigin(TPoint& point) const;
    // The bounds at the origin, in pixels, repainted at the next paint (no erase).
    virtual void Invalidate();
    virtual void Paint() {}
    // Fills the pixel rectangle grown by 1 with the background colour.
    virtual void EraseBackground();
    // A point inside (PointInside) makes Found this control. Flag is free for overrides.
    virtual void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag);
    // Grid point: remembers the grab offset, paints once erased, starts dragging.
    virtual void BeginDrag(int x, int y);
    virtual void EndDrag();
    // Unless Handled: moves the top-left corner to (X, Y) - DragOffset, invalidates, Handled.
    virtual void DragTo(bool& handled, int y, int x);
    // Unless Done (then false): the bounds DragTo would give lie inside Limits (edges may
    // touch); sets Done.
    virtual bool CanDropAt(bool& done, const TRect& limits, int y, int x);
    virtual void MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState shift);
    virtual void MouseDown(bool& handled, TMouseButton button, TShiftState shift, int y, int x);
    virtual void MouseMove(TZkEditorHost* sender, TShiftState shift, bool& handled, int y, int x);
    // Containers pass it to their children; the editor never sends it.
    virtual void MouseEvent() {}
    // Blocks and hooks: Over tells whether a pin a conduit could end on lies under the point.
    virtual void HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y, int x);
    // Blocks and hooks: the pin (or, for a conduit, the conduit) under the point.
    virtual bool ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x);
    // Store, and invalidate when the value changes.
    virtual void SetSelected(bool value);
    virtual void SetHighlighted(bool value);
    virtual void BeginEdit() { EditState = true; }
    virtual void EndEdit() { EditState = false; }
    virtual void CancelEdit() { EditState = false; }
    // The pixel point lies in the pixel rectangle of the bounds at the absolute origin.
    virtual bool PointInside(int x, int y) const;
    // The pixel rectangle of Bounds (relative, not moved to the origin).
    virtual void GetScreenRect(TRect& rect) const;
    // GetScreenRect and Rect (pixels) overlap.
    virtual bool IntersectsRect(const TRect& rect) const;
    // Bounds lies inside Rect (grid units, edges may touch).
    virtual bool InsideRect(const TRect& rect) const;

    // The canvas of the outermost control of the owner chain.
    TZkCanvas* GetCanvas() const;
    // Stores the canvas here and in every owning control up the chain.
    void SetCanvas(TZkCanvas* canvas);
    // Moves Bounds so that its top-left corner is Point (size kept).
    void MoveTo(TPoint point);
    TPoint Origin() const {
        TPoint p;
        GetOrigin(p);
        return p;
    }
    // Grid values relative to this control's origin, in pixels (nothing without a canvas:
    // the grid values are handed back unconverted).
    TPoint PointToPixel(const TFloatPoint& point) const;
    TRect FloatRectToPixel(const TFloatRect& rect) const;
    TRect RectToPixel(const TRect& rect) const;
    // The pixel rectangle of the bounds at the absolute origin.
    TRect PixelRect() const;
    // The pixel point of the absolute origin.
    TPoint PixelOrigin() const;

    // Paint with EraseMode set.
    void PaintErased();
    // EraseMode here or in any owning control.
    bool IsErasing() const;
    // The colour of Kind, or of ekErased while erasing.
    TColor ElementColorOf(TZkElementKind kind, bool fill) const;
    // Colour, or the erase line colour while erasing.
    TColor ExplicitColorOf(TColor colour) const;

    // The owner as a control, or nullptr.
    TZkControl* OwnerControl() const;

    // The child list of a container (where an element adds the elements it makes, e.g. the
    // conduit a split creates); nullptr for every other control. Containers override it.
    virtual TZkControlList* GetChildren() { return nullptr; }
};

// The object as a diagram element, or nullptr (a dynamic_cast without its cost).
inline TZkControl* ZkAsControl(TZkSourceObject* object) {
    return object && object->IsControl() ? static_cast<TZkControl*>(object) : nullptr;
}

inline TZkControl* TZkControl::OwnerControl() const { return ZkAsControl(Owner()); }

// A control resized by dragging one of its four corner grips (text boxes).
class TZkSizeBox : public TZkControl {
public:
    ZK_SOURCE_CLASS("TZkSizeBox")
    explicit TZkSizeBox(TZkSourceObject* owner = nullptr);

    enum : std::uint8_t { GripTopLeft = 0, GripTopRight = 1, GripBottomLeft = 2, GripBottomRight = 3, GripNone = 4 };

    bool Resizing = false;
    // Grid units: the rectangle being dragged out.
    TRect ResizeRect;
    std::uint8_t Grip = GripNone;

    // DragOffset := the grabbed corner; ResizeRect := Bounds; Resizing.
    virtual void BeginResize();
    // While resizing: the normalised ResizeRect becomes Bounds.
    virtual void CommitResize();
    virtual void CancelResize() { Resizing = false; }
    // Keeps at least one grid unit against the current bounds.
    virtual void ClampResize(TRect& rect) const;

    // The pixel rectangle of grip 0..3: its corner point grown by 3 pixels.
    TRect GripRect(int grip) const;

    void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) override;
    void SetSelected(bool value) override;
    void BeginDrag(int x, int y) override;
    void DragTo(bool& handled, int y, int x) override;
    bool CanDropAt(bool& done, const TRect& limits, int y, int x) override;
    void EndDrag() override;
    void Invalidate() override;
    void Paint() override;

private:
    bool InMultiSelection() const;
    // ResizeRect with the grabbed edges moved to the grid point (X, Y), unclamped.
    TRect ResizedTo(int x, int y) const;
};
