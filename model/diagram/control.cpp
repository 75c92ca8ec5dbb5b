/*
 * Implements the shared behaviour of page elements: saving and loading Bounds, child selection,
 * the absolute origin summed up the owner chain, and grid-to-pixel conversion through the canvas
 * held by the outermost control. A move runs BeginDrag, then DragTo and CanDropAt on each step,
 * then EndDrag; the shared Handled and Done flags let only the first unhandled receiver act.
 * Erasing works by setting EraseMode for one Paint call, and every colour lookup checks that flag
 * up the chain. The size box routes the same drag calls into a corner-grip resize that edits
 * ResizeRect and writes it to Bounds only at EndDrag.
 */
#include "model/diagram/control.h"

#include "model/stream/source_stream.h"

// Does nothing, so a right-button release on a conduit shows no menu unless the host overrides
// this.
void TZkEditorHost::ShowConduitMenu(TZkConduit*, int, int) {}

// ---------------------------------------------------------------------------------------
// TZkControl

void TZkControl::SaveToStream(TZkSourceStream& stream) {
    // The identity is taken before the component record is written, so the saved record carries
    // it.
    EnsureGUID();
    TZkComponent::SaveToStream(stream);
    stream.WriteRect(Bounds);
}

void TZkControl::LoadFromStream(TZkSourceStream& stream) {
    TZkComponent::LoadFromStream(stream);
    stream.ReadRect(Bounds);
    // Loading replaces the Bounds of an existing control, so the generation count must grow or the
    // page index keeps the old position.
    ZkGeometryChanged();
}

void TZkControl::SelectChild(TZkControl* child) {
    // Re-selecting the current child returns here, so it is not deselected and selected again and
    // needs no repaint.
    if (child == SelectedChild) return;
    if (SelectedChild) SelectedChild->SetSelected(false);
    SelectedChild = child;
    if (SelectedChild) SelectedChild->SetSelected(true);
}

void TZkControl::SelectAt(TMouseButton, TShiftState, int y, int x) {
    // A click outside the control leaves the selection as it was.
    if (PointInside(x, y)) SelectChild(nullptr);
}

void TZkControl::GetOrigin(TPoint& point) const {
    // Each owner adds its own corner. For example, an owner at (10, 5) and a child with
    // Bounds.Left 3 and Top 2 give (13, 7).
    point = {};
    if (const TZkControl* owner = OwnerControl()) owner->GetOrigin(point);
    point.X += Bounds.Left;
    point.Y += Bounds.Top;
}

void TZkControl::Invalidate() {
    if (TZkCanvas* canvas = GetCanvas()) canvas->InvalidateRect(PixelRect(), false);
}

void TZkControl::EraseBackground() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TColor background = ElementColor(ekBackground, true);
    canvas->Brush = {background, TBrushStyle::Solid};
    canvas->Pen = {background, 1, TPenStyle::Solid, TPenMode::Copy};
    // The extra pixel on each side also covers the outline the control's pen drew.
    canvas->FillRect(PixelRect().Inflated(1, 1));
}

void TZkControl::HitTest(TMouseButton, TShiftState, TZkControl*& found, int y, int x, int) {
    if (PointInside(x, y)) found = this;
}

void TZkControl::BeginDrag(int x, int y) {
    // The offset is in grid units. A grab at (12, 8) on Bounds starting at (10, 5) stores (2, 3),
    // and a later DragTo at x 30, y 20 puts the corner at (28, 17).
    DragOffset = {x - Bounds.Left, y - Bounds.Top};
    // The old drawing is erased while Dragging is still false, so Paint draws the resting look in
    // the erase colours.
    PaintErased();
    Dragging = true;
}

void TZkControl::EndDrag() {
    Dragging = false;
    Paint();
}

void TZkControl::DragTo(bool& handled, int y, int x) {
    // One move event passes through several controls, and only the first one that sees Handled
    // false moves.
    if (handled) return;
    MoveTo({x - DragOffset.X, y - DragOffset.Y});
    Invalidate();
    handled = true;
}

bool TZkControl::CanDropAt(bool& done, const TRect& limits, int y, int x) {
    if (done) return false;
    // Uses the same offset arithmetic as DragTo, but only tests the moved rectangle and does not
    // store it.
    const TRect moved = Bounds.Offset(x - DragOffset.X - Bounds.Left, y - DragOffset.Y - Bounds.Top);
    // Done is set whether or not the rectangle fits, so later receivers answer false.
    done = true;
    return limits.Encloses(moved);
}

void TZkControl::MouseUp(TZkEditorHost*, TMouseButton, bool&, int, int, TShiftState) {}

void TZkControl::MouseDown(bool&, TMouseButton, TShiftState, int, int) {}

void TZkControl::MouseMove(TZkEditorHost*, TShiftState, bool&, int, int) {}

void TZkControl::HoverConnection(TMouseButton, TShiftState, bool&, TZkControl*, int, int) {}

bool TZkControl::ConnectionAt(TMouseButton, TShiftState, TZkControl*&, int, int) { return false; }

void TZkControl::SetSelected(bool value) {
    if (Selected == value) return;
    Selected = value;
    Invalidate();
}

void TZkControl::SetHighlighted(bool value) {
    if (Highlighted == value) return;
    Highlighted = value;
    Invalidate();
}

bool TZkControl::PointInside(int x, int y) const {
    // Without a canvas there is no pixel mapping, so no pixel point can hit the control.
    if (!GetCanvas()) return false;
    return PixelRect().Contains({x, y});
}

void TZkControl::GetScreenRect(TRect& rect) const {
    const TZkCanvas* canvas = GetCanvas();
    // Without a canvas the grid Bounds comes back as it is, still relative to the owner.
    rect = canvas ? canvas->GridRectToPixel(Bounds) : Bounds;
}

bool TZkControl::IntersectsRect(const TRect& rect) const {
    TRect screen;
    GetScreenRect(screen);
    return screen.Intersects(rect);
}

bool TZkControl::InsideRect(const TRect& rect) const { return rect.Encloses(Bounds); }

TZkCanvas* TZkControl::GetCanvas() const {
    // Only the outermost control's Canvas is read; Canvas values on inner controls are ignored.
    const TZkControl* outermost = this;
    while (const TZkControl* owner = outermost->OwnerControl()) outermost = owner;
    return outermost->Canvas;
}

void TZkControl::SetCanvas(TZkCanvas* canvas) {
    // The walk stops at the first owner that is not a control.
    for (TZkControl* c = this; c; c = c->OwnerControl()) c->Canvas = canvas;
}

void TZkControl::MoveTo(TPoint point) {
    // Shifting by the difference to the new corner keeps the width and height unchanged.
    Bounds = Bounds.Offset(point.X - Bounds.Left, point.Y - Bounds.Top);
    ZkGeometryChanged();
}

TPoint TZkControl::PointToPixel(const TFloatPoint& point) const {
    const TPoint origin = Origin();
    const TFloatPoint absolute{origin.X + point.X, origin.Y + point.Y};
    if (const TZkCanvas* canvas = GetCanvas()) return canvas->FloatToPixel(absolute);
    // Without a canvas the float point is cut to whole grid units by the integer conversion.
    return {std::int32_t(absolute.X), std::int32_t(absolute.Y)};
}

TRect TZkControl::FloatRectToPixel(const TFloatRect& rect) const {
    const TPoint origin = Origin();
    const TFloatRect absolute{origin.X + rect.Left, origin.Y + rect.Top, origin.X + rect.Right, origin.Y + rect.Bottom};
    if (const TZkCanvas* canvas = GetCanvas()) return canvas->FloatRectToPixel(absolute);
    return {std::int32_t(absolute.Left), std::int32_t(absolute.Top), std::int32_t(absolute.Right),
            std::int32_t(absolute.Bottom)};
}

TRect TZkControl::RectToPixel(const TRect& rect) const {
    const TPoint origin = Origin();
    const TRect absolute = rect.Offset(origin.X, origin.Y);
    if (const TZkCanvas* canvas = GetCanvas()) return canvas->GridRectToPixel(absolute);
    return absolute;
}

// A size rectangle at (0, 0) is moved to the absolute origin by RectToPixel.
TRect TZkControl::PixelRect() const { return RectToPixel({0, 0, Bounds.Width(), Bounds.Height()}); }

TPoint TZkControl::PixelOrigin() const {
    const TPoint origin = Origin();
    if (const TZkCanvas* canvas = GetCanvas()) return canvas->GridToPixel(origin);
    return origin;
}

void TZkControl::PaintErased() {
    // The guard clears EraseMode when Paint returns or throws, so a failed paint cannot leave the
    // control erasing.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{EraseMode};
    EraseMode = true;
    Paint();
}

bool TZkControl::IsErasing() const {
    // An owner being erased makes every child it paints erase too.
    for (const TZkControl* c = this; c; c = c->OwnerControl())
        if (c->EraseMode) return true;
    return false;
}

TColor TZkControl::ElementColorOf(TZkElementKind kind, bool fill) const {
    return ElementColor(IsErasing() ? TZkElementKind(ekErased) : kind, fill);
}

TColor TZkControl::ExplicitColorOf(TColor colour) const { return IsErasing() ? ElementColor(ekErased, false) : colour; }

// ---------------------------------------------------------------------------------------
// TZkSizeBox

TZkSizeBox::TZkSizeBox(TZkSourceObject* owner) : TZkControl(owner) { Bounds = {0, 0, 2, 2}; }

bool TZkSizeBox::InMultiSelection() const {
    const TZkCanvas* canvas = GetCanvas();
    // While several elements are selected, the grips are neither hit-tested nor drawn.
    return canvas && canvas->MultiSelection != 0;
}

void TZkSizeBox::BeginResize() {
    // DragOffset holds the grabbed corner itself, not the grab point. The default case covers both
    // the bottom-right grip and GripNone.
    switch (Grip) {
    case GripTopLeft: DragOffset = {Bounds.Left, Bounds.Top}; break;
    case GripTopRight: DragOffset = {Bounds.Right, Bounds.Top}; break;
    case GripBottomLeft: DragOffset = {Bounds.Left, Bounds.Bottom}; break;
    default: DragOffset = {Bounds.Right, Bounds.Bottom}; break;
    }
    ResizeRect = Bounds;
    Resizing = true;
}

void TZkSizeBox::CommitResize() {
    if (!Resizing) return;
    NormalizeRect(ResizeRect);
    Bounds = ResizeRect;
    ZkGeometryChanged();
    Resizing = false;
}

void TZkSizeBox::ClampResize(TRect& rect) const {
    // Each dragged edge stays at least one unit from the opposite edge of the current Bounds. For
    // example, with Bounds (0, 0, 10, 10), Left dragged to 12 becomes 9.
    if (rect.Left >= Bounds.Right) rect.Left = Bounds.Right - 1;
    if (rect.Top >= Bounds.Bottom) rect.Top = Bounds.Bottom - 1;
    if (Bounds.Left >= rect.Right) rect.Right = Bounds.Left + 1;
    if (Bounds.Top >= rect.Bottom) rect.Bottom = Bounds.Top + 1;
}

TRect TZkSizeBox::GripRect(int grip) const {
    const TRect r = PixelRect();
    TPoint corner{r.Right, r.Bottom};
    // The bottom-right corner is the default, so grip 3 and any other value land there.
    if (grip == int(GripTopLeft))
        corner = {r.Left, r.Top};
    else if (grip == int(GripTopRight))
        corner = {r.Right, r.Top};
    else if (grip == int(GripBottomLeft))
        corner = {r.Left, r.Bottom};
    return TRect{corner.X, corner.Y, corner.X, corner.Y}.Inflated(3, 3);
}

void TZkSizeBox::HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) {
    if (!InMultiSelection() && GetCanvas()) {
        std::uint8_t grip = GripNone;
        // When the small boxes overlap, the first grip in corner order wins.
        for (int g = GripTopLeft; g <= GripBottomRight; ++g) {
            if (GripRect(g).Contains({x, y})) {
                grip = std::uint8_t(g);
                break;
            }
        }
        if (grip != GripNone) found = this;
        // Grip follows the pointer even when nothing is found, and a change repaints so the active
        // grip highlight moves.
        if (grip != Grip) {
            Grip = grip;
            Invalidate();
        }
    }
    // The body test still runs, so a point inside the box finds it even away from a grip.
    TZkControl::HitTest(button, shift, found, y, x, flag);
}

void TZkSizeBox::SetSelected(bool value) {
    // A deselected box forgets its grip, so the next selection starts with none active.
    if (!value) Grip = GripNone;
    TZkControl::SetSelected(value);
}

void TZkSizeBox::BeginDrag(int x, int y) {
    TZkControl::BeginDrag(x, y);
    // Dragging was just set by the base BeginDrag; a resize starts only with a grip and no
    // multi-selection.
    if (!InMultiSelection() && Grip != GripNone && Dragging) BeginResize();
}

TRect TZkSizeBox::ResizedTo(int x, int y) const {
    // The deltas are measured from the grabbed corner. For example, with the bottom-right grip on
    // Bounds (0, 0, 10, 10), DragOffset is (10, 10), and a drag to (14, 12) gives Right 14 and
    // Bottom 12.
    const int dx = x - DragOffset.X;
    const int dy = y - DragOffset.Y;
    TRect r = ResizeRect;
    switch (Grip) {
    case GripTopLeft:
        r.Left = Bounds.Left + dx;
        r.Top = Bounds.Top + dy;
        break;
    case GripTopRight:
        r.Right = Bounds.Right + dx;
        r.Top = Bounds.Top + dy;
        break;
    case GripBottomLeft:
        r.Left = Bounds.Left + dx;
        r.Bottom = Bounds.Bottom + dy;
        break;
    default:
        r.Right = Bounds.Right + dx;
        r.Bottom = Bounds.Bottom + dy;
        break;
    }
    return r;
}

void TZkSizeBox::DragTo(bool& handled, int y, int x) {
    if (!Resizing) {
        TZkControl::DragTo(handled, y, x);
        return;
    }
    if (handled) return;
    TRect r = ResizedTo(x, y);
    // DragTo clamps the rectangle, while CanDropAt tests the normalised, unclamped one.
    ClampResize(r);
    ResizeRect = r;
    Invalidate();
    handled = true;
}

bool TZkSizeBox::CanDropAt(bool& done, const TRect& limits, int y, int x) {
    if (!Resizing) return TZkControl::CanDropAt(done, limits, y, x);
    if (done) return false;
    done = true;
    TRect r = ResizedTo(x, y);
    NormalizeRect(r);
    return limits.Encloses(r);
}

void TZkSizeBox::EndDrag() {
    // The resize is committed before the base EndDrag paints, so the repaint shows the new Bounds.
    CommitResize();
    TZkControl::EndDrag();
}

void TZkSizeBox::Invalidate() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    TRect r = PixelRect();
    // ResizeRect is relative to the owner, so it is moved by the owner's origin. The union
    // repaints both the old box and the dragged outline.
    if (Resizing) {
        TRect resize = ResizeRect;
        NormalizeRect(resize);
        const TZkControl* owner = OwnerControl();
        const TPoint base = owner ? owner->Origin() : TPoint{};
        r = r.United(canvas->GridRectToPixel(resize.Offset(base.X, base.Y)));
    }
    // The three extra pixels match the grips' reach beyond the box.
    canvas->InvalidateRect(r.Inflated(3, 3), false);
}

void TZkSizeBox::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas || !Selected) return;
    const TRect box = PixelRect();
    canvas->Pen = {clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
    canvas->Brush = {clWhite, TBrushStyle::Solid};
    // During a grip drag, the resting box is drawn in the erase colours and the pending ResizeRect
    // is outlined in red over it.
    if (Dragging && Grip != GripNone) {
        canvas->Brush.Color = ElementColorOf(ekErased, true);
        canvas->Pen.Color = ElementColorOf(ekErased, false);
        canvas->Rectangle(box);
        const TZkControl* owner = OwnerControl();
        const TPoint base = owner ? owner->Origin() : TPoint{};
        canvas->Brush.Style = TBrushStyle::Clear;
        canvas->Pen.Color = ExplicitColorOf(clRed);
        canvas->Rectangle(canvas->GridRectToPixel(ResizeRect.Offset(base.X, base.Y)));
        canvas->Brush.Style = TBrushStyle::Solid;
        return;
    }
    canvas->Brush.Color = ElementColorOf(ekBodySelected, true);
    canvas->Pen.Color = ElementColorOf(ekBody, false);
    canvas->Rectangle(box);
    // Grips are left off while moving or while several elements are selected, matching the hit
    // test.
    if (Dragging || InMultiSelection()) return;
    canvas->Pen.Color = ElementColorOf(ekGrip, false);
    for (int g = GripTopLeft; g <= GripBottomRight; ++g) {
        canvas->Brush.Color = g == Grip ? ElementColorOf(ekGripActive, true) : ElementColorOf(ekGrip, false);
        canvas->Rectangle(GripRect(g));
    }
}
