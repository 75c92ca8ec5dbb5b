/*
 * Draws a hook as a filled circle of the canvas's hook radius, centred on its pixel origin, and
 * lets conduit drags attach to its single pin. The pin counts as free only while fewer than
 * MaxLinks ends are connected to it. With no canvas, nothing is painted and every hit test fails.
 */
#include "model/diagram/hook.h"

TZkHook::TZkHook(TZkSourceObject* owner) : TZkBlock(owner) {
    // Only a hook built outside loading gets its pin here.
    if (!ZkConstructingForLoad()) AddPin()->Socket().Direction = 2;
}

int TZkHook::Radius() const {
    const TZkCanvas* canvas = GetCanvas();
    return canvas ? canvas->HookRadius : 0;
}

bool TZkHook::Accepts() const {
    const TZkConnection* pin = Pin();
    return pin && pin->ConnectedTo.Count() < MaxLinks;
}

void TZkHook::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TZkElementKind kind = Selected ? ekHookSelected : ekHook;
    canvas->Brush = {ElementColorOf(kind, true), TBrushStyle::Solid};
    canvas->Pen = {ElementColorOf(kind, false), 1, TPenStyle::Solid, TPenMode::Copy};
    const TPoint p = PixelOrigin();
    const int r = canvas->HookRadius;
    canvas->Ellipse({p.X - r, p.Y - r, p.X + r, p.Y + r});
}

void TZkHook::Invalidate() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TPoint p = PixelOrigin();
    const int r = canvas->HookRadius;
    // This is the same square that bounds Paint's circle, so the whole circle is repainted.
    canvas->InvalidateRect({p.X - r, p.Y - r, p.X + r, p.Y + r}, false);
}

bool TZkHook::PointInside(int x, int y) const {
    if (!GetCanvas()) return false;
    const TPoint p = PixelOrigin();
    // With radius 3 at (10, 10), the tested square is (6, 6, 14, 14).
    const int reach = Radius() + 1;
    return TRect{p.X - reach, p.Y - reach, p.X + reach, p.Y + reach}.Contains({x, y});
}

void TZkHook::HitTest(TMouseButton, TShiftState, TZkControl*& found, int y, int x, int) {
    // This test grows the pixel rect by the radius alone, not by radius + 1 as PointInside does.
    if (GetCanvas() && PixelRect().Inflated(Radius(), Radius()).Contains({x, y})) found = this;
}

void TZkHook::GetScreenRect(TRect& rect) const {
    TZkControl::GetScreenRect(rect);
    rect = rect.Inflated(Radius(), Radius());
}

bool TZkHook::IsPinFree(TZkConnection* pin) const { return pin && pin == Pin() && pin->ConnectedTo.Count() < MaxLinks; }

void TZkHook::HoverConnection(TMouseButton, TShiftState, bool& over, TZkControl* exceptBlock, int y, int x) {
    over = false;
    // A hook never offers its own pin to a drag that starts from itself.
    if (exceptBlock == this) return;
    if (PointInside(x, y) && Accepts()) {
        SelectChild(Pin());
        over = true;
    } else {
        SelectChild(nullptr);
    }
}

bool TZkHook::ConnectionAt(TMouseButton, TShiftState, TZkControl*& pin, int y, int x) {
    if (!PointInside(x, y) || !Accepts()) return false;
    pin = Pin();
    return true;
}
