/*
 * A conduit is a block whose route is a list of axis-parallel segments between two end pins, and
 * it is wired to other pins through links kept on both sides. While routing, RouteTo and
 * RouteToPoint rebuild a dotted tail of Pending segments after the fixed ones. EndRoute wires the
 * ends, merges collinear pieces and commits the tail. SplitAtHook, JoinAt and ReattachEnd reshape
 * the route around hooks and pins, and RouteAround replaces a route that runs across obstacles.
 * Most edits finish with Normalize, UpdateBounds and Invalidate, in that order. Segments,
 * SelectedChild, Routing, SegmentDrag and DragOffset are shared by all of these.
 */
#include "model/diagram/conduit.h"

#include "model/base/errors.h"
#include "model/base/rounding.h"
#include "model/diagram/hook.h"
#include "model/diagram/route_grid.h"
#include "model/stream/source_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

// Each pin lists the other in ConnectedTo, so either side finds its partner. A null pin does
// nothing, so callers may pass a missing pin or a FirstPartner that found none.
void ZkLinkPins(TZkConnection* a, TZkConnection* b) {
    if (!a || !b) return;
    a->ConnectedTo.AddTarget(b);
    b->ConnectedTo.AddTarget(a);
}

// Takes the pin out of each partner's list before clearing its own, so no one-sided link is left.
void ZkUnlinkPin(TZkConnection* pin) {
    if (!pin) return;
    for (int i = 0; i < pin->ConnectedTo.Count(); ++i)
        if (TZkConnection* partner = pin->ConnectedTo.GetConnection(i)) partner->ConnectedTo.RemoveTarget(pin);
    pin->ConnectedTo.Clear();
}

namespace {

const QString kNoSegment = QStringLiteral("Erro interno - Nenhum segmento para ligação");

// Inclusive, and the bounds may come in either order: Between(5, 8, 2) is true.
bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The first partner of Pin that is a pin, or nullptr.
TZkConnection* FirstPartner(const TZkConnection* pin) {
    if (!pin) return nullptr;
    for (int i = 0; i < pin->ConnectedTo.Count(); ++i)
        if (TZkConnection* partner = pin->ConnectedTo.GetConnection(i)) return partner;
    return nullptr;
}

// Pixel codes of a point against a rectangle (edges inside).
unsigned OutCode(TPoint p, const TRect& r) {
    // Bits 1 and 2 mean left and right of the rectangle, 4 and 8 above and below. Two points
    // sharing a bit lie together on one outside side.
    unsigned code = 0;
    if (p.X < r.Left) code |= 1;
    if (p.X > r.Right) code |= 2;
    if (p.Y < r.Top) code |= 4;
    if (p.Y > r.Bottom) code |= 8;
    return code;
}

} // namespace

// A new conduit starts with empty Bounds and two pins, each with Direction set to 2.
TZkConduit::TZkConduit(TZkSourceObject* owner) : TZkBlock(owner), Segments(this) {
    Bounds = {};
    if (ZkConstructingForLoad()) return; // the record brings the end pins
    AddPin()->Socket().Direction = 2;
    AddPin()->Socket().Direction = 2;
}

TZkSegment* TZkConduit::AddSegment(TPoint a, TPoint b) {
    TZkSegment* segment = AddNew<TZkSegment>(Segments, this);
    segment->SetPoints(a, b);
    return segment;
}

// With no segments, both ends lie at Bounds' top-left corner.
TPoint TZkConduit::RouteStart() const { return Segments.Count() ? Segment(0)->Start() : Bounds.TopLeft(); }

TPoint TZkConduit::RouteEnd() const { return Segments.Count() ? Segment(Segments.Count() - 1)->End() : Bounds.TopLeft(); }

void TZkConduit::SaveToStream(TZkSourceStream& stream) {
    TZkBlock::SaveToStream(stream);
    Segments.SaveToStream(stream);
}

// SelectedChild is cleared before the segments go, so it never points at a freed segment. Loaded
// segments replace the old ones rather than adding to them.
void TZkConduit::LoadFromStream(TZkSourceStream& stream) {
    TZkBlock::LoadFromStream(stream);
    SelectedChild = nullptr;
    Segments.Clear();
    Segments.LoadFromStream(stream);
}

void TZkConduit::ClearGUID() {
    TZkBlock::ClearGUID();
    // Segments get fresh ids as well, not only the conduit.
    Segments.ClearItemGUIDs();
}

// ---------------------------------------------------------------------------------------
// Helpers

void TZkConduit::FreeSegment(int index) { std::unique_ptr<TZkSegment> gone = TakeSegment(index); }

// Returns null when Segment finds nothing at index. A selected segment is deselected first, so
// SelectedChild never refers to a segment outside the list. Ownership passes to the caller;
// FreeSegment simply lets it drop.
std::unique_ptr<TZkSegment> TZkConduit::TakeSegment(int index) {
    TZkSegment* segment = Segment(index);
    if (!segment) return nullptr;
    if (SelectedChild == segment) {
        SelectedChild = nullptr;
        segment->Selected = false;
    }
    return std::unique_ptr<TZkSegment>(static_cast<TZkSegment*>(Segments.Delete(index).release()));
}

void TZkConduit::FixPending() {
    // Walks back only while segments are pending. RouteToPoint keeps pending segments as a tail
    // after the fixed ones.
    for (int i = Segments.Count() - 1; i >= 0 && Segment(i)->Pending; --i) Segment(i)->Pending = false;
}

// Bounds collapses to the first segment's start: a route starting at (40,10) gives (40,10,40,10).
// With no segments, Bounds is kept, since an empty conduit's ends are its corner.
void TZkConduit::UpdateBounds() {
    if (Segments.Count() == 0) return;
    const TPoint s = Segment(0)->Start();
    Bounds = {s.X, s.Y, s.X, s.Y};
    ZkGeometryChanged();
}

TPoint TZkConduit::ToContainer(TPoint absolute) const {
    const TZkControl* container = OwnerControl();
    // Without an owner, absolute and container coordinates are the same.
    const TPoint base = container ? container->Origin() : TPoint{};
    return {absolute.X - base.X, absolute.Y - base.Y};
}

TPoint TZkConduit::OriginInContainer(const TZkControl* control) const { return ToContainer(control->Origin()); }

TZkSegment* TZkConduit::SelectedSegment() const {
    // The selected child may be of another kind or no longer in the list; either way, no segment
    // is returned.
    auto* segment = dynamic_cast<TZkSegment*>(SelectedChild);
    return segment && Segments.IndexOf(segment) >= 0 ? segment : nullptr;
}

// ---------------------------------------------------------------------------------------
// Routing

void TZkConduit::BeginRoute() {
    Routing = true;
    BeginEdit();
}

void TZkConduit::RouteTo(int x, int y) {
    const TZkCanvas* canvas = GetCanvas();
    if (!canvas || canvas->Zoom <= 0) return;
    // Screen to grid: x 250, OffsetX 50 and Zoom 2 give 100. A half, such as 2.5, rounds to the
    // even 2. A zoom of zero or below is ignored, so there is no division by it.
    RouteToPoint({std::int32_t(RoundHalfEven(double(x - canvas->OffsetX) / canvas->Zoom)),
                  std::int32_t(RoundHalfEven(double(y - canvas->OffsetY) / canvas->Zoom))});
}

void TZkConduit::RouteToPoint(TPoint g) {
    // The same end point as now changes nothing and triggers no repaint.
    if (Segments.Count() && Segment(Segments.Count() - 1)->End() == g) return;

    // fixedCount is the number of segments before the pending tail. The new tail starts at the
    // last fixed end, or at Bounds' corner when none is fixed.
    int fixedCount = Segments.Count();
    while (fixedCount > 0 && Segment(fixedCount - 1)->Pending) --fixedCount;
    const TPoint s = fixedCount > 0 ? Segment(fixedCount - 1)->End() : Bounds.TopLeft();
    if (g == s) return;

    while (Segments.Count() > fixedCount) FreeSegment(Segments.Count() - 1);
    // A point in line with the start gets one piece. Otherwise it gets an L, horizontal first:
    // from s (0,0) to g (30,20), the pieces are (0,0)-(30,0) and (30,0)-(30,20).
    if (g.X == s.X || g.Y == s.Y) {
        AddSegment(s, g)->Pending = true;
    } else {
        const TPoint corner{g.X, s.Y};
        AddSegment(s, corner)->Pending = true;
        AddSegment(corner, g)->Pending = true;
    }
    Invalidate();
}

void TZkConduit::EndRoute(TZkControl* target, TZkSourceObject* startPin) {
    if (startPin) {
        // A block stands for its first pin; the link is made both ways either way, so that the
        // pin knows it is wired.
        TZkConnection* start = dynamic_cast<TZkConnection*>(startPin);
        // A start that is not a pin must be a block; its first pin is used, and an error is thrown
        // when it has none or it is neither.
        if (!start) {
            if (auto* block = dynamic_cast<TZkBlock*>(startPin)) {
                start = block->GetPins().GetConnection(0);
                if (!start) throw EZkError(QStringLiteral("Bloco sem conexões"));
            } else {
                throw EZkError(QStringLiteral("Conexão deve ser Connection ou Block."));
            }
        }
        ZkLinkPins(start, StartPin());
    }
    if (auto* pin = dynamic_cast<TZkConnection*>(target)) {
        ZkLinkPins(pin, EndPin());
        // The target pin's block loses its selection and its selected child.
        if (TZkBlock* block = pin->Block()) {
            block->SelectChild(nullptr);
            block->SetSelected(false);
        }
    }
    // Snaps the last segment's end onto the target's origin, in container coordinates.
    if (target && Segments.Count()) Segment(Segments.Count() - 1)->SetEnd(OriginInContainer(target));
    // Merging runs while the tail is still pending, then FixPending commits what is left. EndEdit
    // normalizes and updates Bounds afterwards.
    MergeCollinear();
    FixPending();
    Routing = false;
    EndEdit();
}

bool TZkConduit::IsAlignedWithLastSegment(const TZkControl* target) const {
    // No target counts as aligned.
    return !target || IsAlignedWithLastSegment(OriginInContainer(target));
}

// Uses the last segment's start, which asks whether that piece could run straight from its start
// to the target: start (10,5) and target (10,40) give true.
bool TZkConduit::IsAlignedWithLastSegment(TPoint target) const {
    if (Segments.Count() == 0) return true;
    const TPoint start = Segment(Segments.Count() - 1)->Start();
    return start.X == target.X || start.Y == target.Y;
}

void TZkConduit::MergeCollinear() {
    int i = 0;
    while (i + 1 < Segments.Count()) {
        TZkSegment* a = Segment(i);
        const TZkSegment* b = Segment(i + 1);
        // Equal Top and Bottom means both pieces are horizontal on one row, so a takes b's Right:
        // (0,5)-(20,5) and (20,5)-(50,5) become (0,5)-(50,5). i is not advanced after a merge, so
        // a can absorb the next piece too.
        if (a->Bounds.Top == b->Bounds.Top && a->Bounds.Bottom == b->Bounds.Bottom) {
            a->Bounds.Right = b->Bounds.Right;
            ZkGeometryChanged();
            FreeSegment(i + 1);
        } else if (a->Bounds.Left == b->Bounds.Left && a->Bounds.Right == b->Bounds.Right) {
            a->Bounds.Bottom = b->Bounds.Bottom;
            ZkGeometryChanged();
            FreeSegment(i + 1);
        } else {
            ++i;
        }
    }
}

// Fewer than two segments are left as they are. Leading zero-length pieces are dropped, always
// keeping one. After that, each zero-length piece is dropped and each piece running the same way
// as the one before is folded into it.
void TZkConduit::Normalize() {
    if (Segments.Count() < 2) return;
    while (Segments.Count() > 1 && Segment(0)->IsZeroLength()) FreeSegment(0);
    TZkSegment* current = Segment(0);
    int i = 1;
    while (i < Segments.Count()) {
        TZkSegment* next = Segment(i);
        if (next->IsZeroLength()) {
            FreeSegment(i);
        } else if (next->Orientation() == current->Orientation()) {
            if (current->Orientation() == TZkSegment::Vertical)
                current->Bounds.Bottom = next->Bounds.Bottom;
            else
                current->Bounds.Right = next->Bounds.Right;
            ZkGeometryChanged();
            FreeSegment(i);
        } else {
            current = next;
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Single-segment drag

void TZkConduit::BeginSegmentDrag(int x, int y) {
    const TZkSegment* segment = SelectedSegment();
    if (!segment) return;
    // The grab point's offset from the segment's top-left keeps the segment under the pointer as
    // it moves.
    DragOffset = {x - segment->Bounds.Left, y - segment->Bounds.Top};
    SegmentDrag = true;
}

bool TZkConduit::GetSelectedSegmentOrientation(std::uint8_t& orientation) const {
    const TZkSegment* segment = SelectedSegment();
    if (!segment) return false;
    orientation = segment->Orientation();
    return true;
}

TZkSegment* TZkConduit::DraggableSegment(int& index) const {
    TZkSegment* segment = SelectedSegment();
    // Only inner segments may be dragged, since the first and last carry the end pins. So at least
    // three segments are needed, and index is set only for a selected segment.
    if (!segment || Segments.Count() <= 2) return nullptr;
    index = Segments.IndexOf(segment);
    return index > 0 && index < Segments.Count() - 1 ? segment : nullptr;
}

TRect TZkConduit::SegmentDraggedTo(const TZkSegment& segment, int x, int y) const {
    TRect r = segment.Bounds;
    // A vertical segment moves in x only, a horizontal one in y only: DragOffset.X 3 and x 53 give
    // Left = Right = 50.
    if (segment.Orientation() == TZkSegment::Vertical) {
        r.Left = r.Right = x - DragOffset.X;
    } else if (segment.Orientation() == TZkSegment::Horizontal) {
        r.Top = r.Bottom = y - DragOffset.Y;
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Topology

TZkConduit* TZkConduit::SplitAtHook(TZkHook* hook) {
    // A null hook or an empty route throws kNoSegment.
    if (!hook || Segments.Count() == 0) throw EZkError(kNoSegment);
    const TPoint p = OriginInContainer(hook);
    int found = -1;
    // Finds the first segment whose line holds P, ends included.
    for (int i = 0; i < Segments.Count() && found < 0; ++i) {
        const TZkSegment* s = Segment(i);
        const TRect& b = s->Bounds;
        if (s->Orientation() == TZkSegment::Vertical && b.Left == p.X && Between(p.Y, b.Top, b.Bottom)) found = i;
        if (s->Orientation() == TZkSegment::Horizontal && b.Top == p.Y && Between(p.X, b.Left, b.Right)) found = i;
    }
    if (found < 0) throw EZkError(kNoSegment);

    // `last`: the last segment that stays with this conduit when the route is cut at P.
    TZkSegment* segment = Segment(found);
    int last = found;
    // When P lies strictly inside the segment, it is cut in two at P. The new piece keeps the
    // pending flag, and `last` stays on the first half. When P is the segment's start, the whole
    // segment goes to the far side; when P is its end, it stays.
    if (p != segment->Start() && p != segment->End()) {
        auto piece = std::make_unique<TZkSegment>(this);
        piece->SetPoints(p, segment->End());
        piece->Pending = segment->Pending;
        segment->SetEnd(p);
        Segments.Insert(found + 1, std::move(piece));
    } else if (p == segment->Start()) {
        last = found - 1;
    }

    TZkConnection* hookPin = hook->Pin();
    // A hook at either end of the route needs no new conduit. That end pin is relinked to the
    // hook's pin, and null is returned.
    if (p == RouteStart()) {
        ZkUnlinkPin(StartPin());
        ZkLinkPins(StartPin(), hookPin);
        Invalidate();
        return nullptr;
    }
    if (p == RouteEnd()) {
        ZkUnlinkPin(EndPin());
        ZkLinkPins(EndPin(), hookPin);
        Invalidate();
        return nullptr;
    }

    TZkControl* owner = OwnerControl();
    TZkControlList* children = owner ? owner->GetChildren() : nullptr;
    // A split needs an owner with a child list to receive the new conduit.
    if (!children) throw std::logic_error("a conduit split outside a container");
    auto made = std::make_unique<TZkConduit>(Owner());
    // Segments after `last` move in order to the new conduit, which becomes their owner.
    while (Segments.Count() > last + 1) {
        std::unique_ptr<TZkSegment> moved = TakeSegment(last + 1);
        moved->SetOwner(made.get());
        made->Segments.Add(std::move(moved));
    }
    made->UpdateBounds();

    // A conduit read from a damaged file may have lost its end pin: there is then nothing to move.
    std::vector<TZkConnection*> farPartners;
    // The far partners are collected before ZkUnlinkPin clears the end pin's list.
    if (const TZkConnection* end = EndPin())
        for (int i = 0; i < end->ConnectedTo.Count(); ++i)
            if (TZkConnection* partner = end->ConnectedTo.GetConnection(i)) farPartners.push_back(partner);
    ZkUnlinkPin(EndPin());
    // Afterwards, this conduit ends at the hook and the new one starts there. The new conduit's
    // end takes over every link the old end had.
    ZkLinkPins(hookPin, EndPin());
    ZkLinkPins(hookPin, made->StartPin());
    for (TZkConnection* partner : farPartners) ZkLinkPins(partner, made->EndPin());

    TZkConduit* raw = made.get();
    // The child list now owns the new conduit; the returned pointer is valid while it stays there.
    children->Add(std::move(made));
    Invalidate();
    return raw;
}

bool TZkConduit::JoinAt(TZkConduit* a, TZkConduit* b, TZkHook* hook) {
    // a and b must be two distinct conduits other than this one. Nothing changes when this returns
    // false.
    if (!a || !b || !hook || a == b || a == this || b == this) return false;
    // Gives 0 when the conduit's start pin is linked to the hook, 1 for its end pin, and -1 for
    // neither.
    auto hookEnd = [hook](const TZkConduit* c) -> int {
        if (c->StartPin() && c->StartPin()->HasLinkToOwner(hook)) return 0;
        if (c->EndPin() && c->EndPin()->HasLinkToOwner(hook)) return 1;
        return -1;
    };
    const int aEnd = hookEnd(a);
    const int bEnd = hookEnd(b);
    if (aEnd < 0 || bEnd < 0) return false;

    while (Segments.Count()) FreeSegment(Segments.Count() - 1);
    // A from its far end to the hook.
    if (aEnd == 1) {
        for (int i = 0; i < a->Segments.Count(); ++i) AddSegment(a->Segment(i)->Start(), a->Segment(i)->End());
    } else {
        // Walks a backwards and swaps each segment's ends. Segments (0,0)-(10,0) and
        // (10,0)-(10,20), with the hook at the start, become (10,20)-(10,0) and (10,0)-(0,0).
        for (int i = a->Segments.Count() - 1; i >= 0; --i) AddSegment(a->Segment(i)->End(), a->Segment(i)->Start());
    }
    // B from the hook to its far end.
    if (bEnd == 0) {
        for (int i = 0; i < b->Segments.Count(); ++i) AddSegment(b->Segment(i)->Start(), b->Segment(i)->End());
    } else {
        for (int i = b->Segments.Count() - 1; i >= 0; --i) AddSegment(b->Segment(i)->End(), b->Segment(i)->Start());
    }

    TZkConnection* aFar = aEnd == 1 ? a->StartPin() : a->EndPin();
    TZkConnection* bFar = bEnd == 0 ? b->EndPin() : b->StartPin();
    // Only the first partner of each far pin is wired to this conduit. a and b keep their own
    // links.
    ZkLinkPins(FirstPartner(aFar), StartPin());
    ZkLinkPins(FirstPartner(bFar), EndPin());
    // Folds the two pieces meeting at the hook into one when they are collinear.
    Normalize();
    UpdateBounds();
    // Two conduits without segments make one at the hook's point, where both far ends lie.
    if (Segments.Count() == 0) MoveTo(OriginInContainer(hook));
    return true;
}

void TZkConduit::ReattachEnd(TZkConnection* endPin, TZkConnection* targetPin) {
    if (!endPin || !targetPin) return;
    // endPin must be this conduit's start or end pin; any other pin changes nothing.
    const bool atStart = endPin == StartPin();
    if (!atStart && endPin != EndPin()) return;

    const TPoint t = OriginInContainer(targetPin);
    if (Segments.Count() == 0) {
        // Both ends lie at Bounds' corner (drawn from a hook to a pin on the same point): the
        // end that stays gets a route to the pin that moved, which it leaves or enters across.
        const TPoint p = Bounds.TopLeft();
        if (p == t) return;
        // Corner (p.X, t.Y) gives a vertical piece then a horizontal one: p (10,10) and t (40,30)
        // meet at (10,30).
        const TPoint corner{p.X, t.Y};
        if (atStart) {
            AddSegment(t, corner);
            AddSegment(corner, p);
        } else {
            AddSegment(p, corner);
            AddSegment(corner, t);
        }
        Normalize();
        UpdateBounds();
        Invalidate();
        return;
    }
    int endIndex = atStart ? 0 : Segments.Count() - 1;
    TZkSegment* end = Segment(endIndex);
    auto endPoint = [&]() { return atStart ? end->Start() : end->End(); };
    auto setEndPoint = [&](TPoint p) { atStart ? end->SetStart(p) : end->SetEnd(p); };

    // Along the segment's own axis (a point counts as horizontal). The orientation is taken
    // before the end moves: an end that lands on the other end's row or column makes a point,
    // which must still be shifted across to the pin.
    const bool vertical = end->Orientation() == TZkSegment::Vertical;
    const bool horizontal = !vertical;
    TPoint e = endPoint();
    // Moves the end along its own axis to the target's coordinate: horizontal (0,5)-(20,5) with t
    // (35,12) becomes (0,5)-(35,5).
    if (!vertical && e.X != t.X) setEndPoint({t.X, e.Y});
    if (vertical && e.Y != t.Y) setEndPoint({e.X, t.Y});

    // Across it: the end segment moves whole onto the target's line, its neighbour stretches.
    e = endPoint();
    // In the example above, the row is 5 but the target's is 12, so the end must still shift
    // across.
    const bool crossDiffers = vertical ? e.X != t.X : e.Y != t.Y;
    if (crossDiffers) {
        int neighbourIndex = atStart ? 1 : Segments.Count() - 2;
        if (Segments.Count() == 1) {
            // A jog: start..M, a zero-length piece at M, M..old end (M on the segment's own
            // axis). A point is shifted like a horizontal segment: its zero-length neighbour
            // then stretches into the route to the pin.
            const TPoint s = end->Start();
            const TPoint oldEnd = end->End();
            // Integer midpoint of the lone segment: (0,5)-(35,5) gives m (17,5). Segment 0 then
            // runs start..m, segment 1 is the point at m, and segment 2 runs m..old end.
            const TPoint m = horizontal ? TPoint{s.X + (oldEnd.X - s.X) / 2, s.Y} : TPoint{s.X, s.Y + (oldEnd.Y - s.Y) / 2};
            end->SetEnd(m);
            AddSegment(m, m);
            AddSegment(m, oldEnd);
            endIndex = atStart ? 0 : 2;
            neighbourIndex = 1;
            end = Segment(endIndex);
        }
        // The end segment moves whole onto the target's line. In the example, segment 2
        // (17,5)-(35,5) becomes (17,12)-(35,12), and the neighbour becomes (17,5)-(17,12).
        if (horizontal)
            end->SetPoints({end->Bounds.Left, t.Y}, {end->Bounds.Right, t.Y});
        else
            end->SetPoints({t.X, end->Bounds.Top}, {t.X, end->Bounds.Bottom});

        TZkSegment* neighbour = Segment(neighbourIndex);
        const TZkSegment* before = Segment(neighbourIndex - 1);
        const TZkSegment* after = Segment(neighbourIndex + 1);
        // The neighbour is stretched to join the segments on both sides. Where Segment gives null
        // there, it keeps its own point.
        neighbour->SetPoints(before ? before->End() : neighbour->Start(), after ? after->Start() : neighbour->End());
    }

    // Normalize drops the zero-length pieces the shift may leave behind.
    Normalize();
    UpdateBounds();
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Keeping routes readable

namespace {

using TRoute = std::vector<std::pair<TPoint, TPoint>>;

bool OnPiece(TPoint p, TPoint a, TPoint b) {
    // Inclusive of both ends. A diagonal piece never holds a point.
    if (a.X == b.X) return p.X == a.X && p.Y >= std::min(a.Y, b.Y) && p.Y <= std::max(a.Y, b.Y);
    if (a.Y == b.Y) return p.Y == a.Y && p.X >= std::min(a.X, b.X) && p.X <= std::max(a.X, b.X);
    return false;
}

// Two axis-parallel pieces on one line that share more than a point.
bool RunsAlong(TPoint a, TPoint b, const TRect& other) {
    const TPoint c{other.Left, other.Top};
    const TPoint d{other.Right, other.Bottom};
    // Requires overlap of more than a point: (0,0)-(10,0) and (10,0)-(20,0) give max(0,10) = 10,
    // not below min(10,20) = 10, so false.
    if (a == b || c == d) return false;
    if (a.Y == b.Y && c.Y == d.Y && a.Y == c.Y)
        return std::max(std::min(a.X, b.X), std::min(c.X, d.X)) < std::min(std::max(a.X, b.X), std::max(c.X, d.X));
    if (a.X == b.X && c.X == d.X && a.X == c.X)
        return std::max(std::min(a.Y, b.Y), std::min(c.Y, d.Y)) < std::min(std::max(a.Y, b.Y), std::max(c.Y, d.Y));
    return false;
}

// The piece A-B meets the body (edges included) anywhere but at one of the route's own ends
// S and E: it would run across the body or along its edge, or enter a pin from inside.
bool TouchesBody(TPoint a, TPoint b, const TRect& body, TPoint s, TPoint e) {
    // Clips the piece's box to the body, so an empty result means no contact. A single common
    // point is allowed only when it is the route's start or end.
    const int left = std::max(std::min(a.X, b.X), body.Left);
    const int right = std::min(std::max(a.X, b.X), body.Right);
    const int top = std::max(std::min(a.Y, b.Y), body.Top);
    const int bottom = std::min(std::max(a.Y, b.Y), body.Bottom);
    if (left > right || top > bottom) return false;
    const TPoint only{left, top};
    return !(left == right && top == bottom && (only == s || only == e));
}

bool StrictlyInside(TPoint p, const TRect& r) { return p.X > r.Left && p.X < r.Right && p.Y > r.Top && p.Y < r.Bottom; }

// The obstacles that lie near Box (a piece outside it cannot meet them). Pins keep only the
// foreign ones: those the route does not end on. A body with an end of the route inside it
// (a hook or an open end left on a block) has no outside to come from: it is not kept.
TZkRouteObstacles Near(const TZkRouteObstacles& all, const TRect& box, TPoint s, TPoint e) {
    auto meets = [&box](const TRect& r) {
        // Normalizes each rectangle's corners and counts edges as overlapping.
        return std::min(r.Left, r.Right) <= box.Right && std::max(r.Left, r.Right) >= box.Left &&
               std::min(r.Top, r.Bottom) <= box.Bottom && std::max(r.Top, r.Bottom) >= box.Top;
    };
    TZkRouteObstacles near;
    for (const TPoint& p : all.Pins)
        if (p != s && p != e && meets({p.X, p.Y, p.X, p.Y})) near.Pins.push_back(p);
    for (const TRect& o : all.Others)
        if (meets(o)) near.Others.push_back(o);
    for (const TRect& b : all.Bodies)
        if (meets(b) && !StrictlyInside(s, b) && !StrictlyInside(e, b)) near.Bodies.push_back(b);
    return near;
}

// Foreign pins block any piece lying on them. Other conduits block only pieces running along them.
// Bodies block any contact except at the route's own ends.
bool PieceCrosses(TPoint a, TPoint b, const TZkRouteObstacles& near, TPoint s, TPoint e) {
    for (const TPoint& p : near.Pins)
        if (OnPiece(p, a, b)) return true;
    for (const TRect& o : near.Others)
        if (RunsAlong(a, b, o)) return true;
    for (const TRect& body : near.Bodies)
        if (TouchesBody(a, b, body, s, e)) return true;
    return false;
}

bool RouteIsFree(const TRoute& route, const TZkRouteObstacles& near, TPoint s, TPoint e) {
    for (const auto& [a, b] : route)
        if (PieceCrosses(a, b, near, s, e)) return false;
    return true;
}

} // namespace

bool TZkConduit::RouteCrosses(const TZkRouteObstacles& obstacles) const {
    if (Segments.Count() == 0) return false;
    // The ends themselves are where the conduit is wired: only what lies between them counts.
    const TPoint s = RouteStart();
    const TPoint e = RouteEnd();
    // The box spans the start and every segment. Obstacles outside it cannot meet the route, so
    // each segment is checked only against those near it.
    TRect box{s.X, s.Y, s.X, s.Y};
    for (int i = 0; i < Segments.Count(); ++i) {
        const TRect r = Segment(i)->Normalized();
        box = {std::min(box.Left, r.Left), std::min(box.Top, r.Top), std::max(box.Right, r.Right),
               std::max(box.Bottom, r.Bottom)};
    }
    const TZkRouteObstacles near = Near(obstacles, box, s, e);
    for (int i = 0; i < Segments.Count(); ++i)
        if (PieceCrosses(Segment(i)->Start(), Segment(i)->End(), near, s, e)) return true;
    return false;
}

bool TZkConduit::FindFreeRoute(const TZkRouteObstacles& obstacles, const TRect& limits, std::vector<TPoint>& corners) const {
    const TPoint s = RouteStart();
    const TPoint e = RouteEnd();
    // The current route's first piece says how the ends are left: across first (a pin on a
    // side) or along first.
    const bool acrossFirst = Segment(0)->Orientation() != TZkSegment::Vertical;
    // Where the route turns now: the column (or row) of its first corner.
    const TPoint corner = Segment(0)->End();
    // s (0,0) and e (30,10) give reach 2*30+40 = 100.
    const int reach = 2 * std::max(std::abs(e.X - s.X), std::abs(e.Y - s.Y)) + 40;
    // Every route tried lies between the ends and within reach of the corner's line.
    const TRect box{std::min({s.X, e.X, corner.X - reach}), std::min({s.Y, e.Y, corner.Y - reach}),
                    std::max({s.X, e.X, corner.X + reach}), std::max({s.Y, e.Y, corner.Y + reach})};
    const TZkRouteObstacles near = Near(obstacles, box, s, e);
    // Three pieces, the middle one on the line V: horizontal, vertical, horizontal (or the
    // other way round). Zero-length pieces make the shorter routes (an L, a straight line).
    auto tryFamily = [&](bool horizontalFirst) {
        const int preferred = horizontalFirst ? corner.X : corner.Y;
        const int low = horizontalFirst ? limits.Left : limits.Top;
        const int high = horizontalFirst ? limits.Right : limits.Bottom;
        // Searches outward from the current corner's line: d 0 once, then -1, +1, -2, +2 and so on
        // up to reach. Lines outside limits are skipped.
        for (int d = 0; d <= reach; ++d)
            for (int sign : {-1, 1}) {
                if (d == 0 && sign > 0) continue;
                const int v = preferred + sign * d;
                if (v < low || v > high) continue;
                const TPoint a = horizontalFirst ? TPoint{v, s.Y} : TPoint{s.X, v};
                const TPoint b = horizontalFirst ? TPoint{v, e.Y} : TPoint{e.X, v};
                // s (0,0), e (30,10) and column v 15 give (0,0)-(15,0)-(15,10)-(30,10).
                if (RouteIsFree({{s, a}, {a, b}, {b, e}}, near, s, e)) {
                    corners = {s, a, b, e};
                    return true;
                }
            }
        return false;
    };
    // The family matching how the route leaves now is tried first, then the other.
    if (tryFamily(acrossFirst) || tryFamily(!acrossFirst)) return true;
    // Not in three pieces: the shortest route around what is in the way (turns counting as
    // length), looked for near the ends first, then further out.
    for (int margin : {kNearRerouteMargin, kFarRerouteMargin}) {
        const TRect area{
            std::max(limits.Left, std::min(s.X, e.X) - margin), std::max(limits.Top, std::min(s.Y, e.Y) - margin),
            std::min(limits.Right, std::max(s.X, e.X) + margin), std::min(limits.Bottom, std::max(s.Y, e.Y) + margin)};
        corners = TZkRouteGrid(s, e, area).Route(Near(obstacles, area, s, e));
        // An empty corner list counts as no route, and the wider margin is tried next.
        if (!corners.empty()) return true;
    }
    return false;
}

TZkConduit::TReroute TZkConduit::RouteAround(const TZkRouteObstacles& obstacles, const TRect& limits) {
    // Free and NoRoute both leave the segments as they are.
    if (Segments.Count() == 0 || !RouteCrosses(obstacles)) return TReroute::Free;
    std::vector<TPoint> corners;
    if (!FindFreeRoute(obstacles, limits, corners)) {
        // No route keeps clear of the other conduits as well: one that keeps off the pins and
        // the bodies is still better than one across them.
        TZkRouteObstacles solid = obstacles;
        solid.Others.clear();
        // If the route crosses only other conduits, there is nothing solid to avoid, and the
        // current route is kept as NoRoute.
        if (!RouteCrosses(solid) || !FindFreeRoute(solid, limits, corners)) return TReroute::NoRoute;
    }
    while (Segments.Count()) FreeSegment(Segments.Count() - 1);
    // Consecutive corners become segments. Zero-length pieces from the L and straight cases are
    // removed by Normalize.
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) AddSegment(corners[i], corners[i + 1]);
    Normalize();
    UpdateBounds();
    Invalidate();
    return TReroute::Rerouted;
}

// ---------------------------------------------------------------------------------------
// Editing

void TZkConduit::CancelEdit() {
    while (Segments.Count()) FreeSegment(Segments.Count() - 1);
    // Segments are freed before the base class cancels.
    TZkBlock::CancelEdit();
}

void TZkConduit::EndEdit() {
    // The route is tidied and its Bounds set before the base class ends the edit.
    Normalize();
    UpdateBounds();
    TZkBlock::EndEdit();
}

// ---------------------------------------------------------------------------------------
// Painting and mouse

void TZkConduit::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    TZkElementKind kind = ekConduit;
    // Routing or selection decides the colour first. Otherwise, any end pin without links marks an
    // open end.
    if (Routing || Selected) {
        kind = ekConduitSelected;
    } else {
        for (int i = 0; i < Pins.Count(); ++i) {
            const TZkConnection* pin = Pins.GetConnection(i);
            if (pin && pin->ConnectedTo.Count() == 0) kind = ekConduitOpenEnd;
        }
    }
    canvas->Brush = {ElementColor(ekBackground, true), TBrushStyle::Solid};
    // The pen is one pixel wide while routing, and the canvas's conduit width otherwise.
    canvas->Pen = {ElementColorOf(kind, false), Routing ? 1 : canvas->ConduitPenWidth, TPenStyle::Solid, TPenMode::Copy};
    for (int i = 0; i < Segments.Count(); ++i) {
        const TZkSegment* segment = Segment(i);
        // Pending pieces are drawn dotted.
        canvas->Pen.Style = segment->Pending ? TPenStyle::Dot : TPenStyle::Solid;
        const TPoint a = segment->StartPixel();
        const TPoint b = segment->EndPixel();
        canvas->Line(a.X, a.Y, b.X, b.Y);
    }
    // The pen's style and width are restored for whatever the canvas draws next.
    canvas->Pen.Style = TPenStyle::Solid;
    canvas->Pen.Width = 1;
}

void TZkConduit::Invalidate() {
    if (TZkCanvas* canvas = GetCanvas()) canvas->InvalidateWindow();
}

void TZkConduit::HitTest(TMouseButton, TShiftState, TZkControl*& found, int y, int x, int) {
    // y comes before x in the parameters. The first segment under the point is selected.
    for (int i = 0; i < Segments.Count(); ++i) {
        TZkSegment* segment = Segment(i);
        if (segment->PointInside(x, y)) {
            SelectChild(segment);
            found = this;
            return;
        }
    }
}

bool TZkConduit::ConnectionAt(TMouseButton, TShiftState, TZkControl*& pin, int y, int x) {
    // While routing, the conduit offers nothing to connect to.
    if (Routing) return false;
    for (int i = 0; i < Segments.Count(); ++i) {
        if (Segment(i)->PointInside(x, y)) {
            pin = this;
            return true;
        }
    }
    return false;
}

void TZkConduit::GetScreenRect(TRect& rect) const {
    rect = {};
    for (int i = 0; i < Segments.Count(); ++i) {
        const TRect r = Segment(i)->SegmentPixelRect();
        if (i == 0) {
            rect = r;
            continue;
        }
        rect = {std::min(rect.Left, r.Left), std::min(rect.Top, r.Top), std::max(rect.Right, r.Right),
                std::max(rect.Bottom, r.Bottom)};
    }
    // The union of the segments' pixel rectangles, grown by one pixel on each side. With no
    // segments, the rectangle is empty.
    if (Segments.Count()) rect = rect.Inflated(1, 1);
}

bool TZkConduit::InsideRect(const TRect& rect) const {
    // A conduit with no segments counts as inside any rectangle.
    for (int i = 0; i < Segments.Count(); ++i)
        if (!rect.Encloses(Segment(i)->Normalized())) return false;
    return true;
}

bool TZkConduit::IntersectsRect(const TRect& rect) const {
    for (int i = 0; i < Segments.Count(); ++i) {
        const TZkSegment* segment = Segment(i);
        // Rejects a segment only when both ends share an outside side. For axis-parallel segments,
        // this leaves exactly those that meet the rectangle.
        if ((OutCode(segment->StartPixel(), rect) & OutCode(segment->EndPixel(), rect)) == 0) return true;
    }
    return false;
}

void TZkConduit::MouseDown(bool& handled, TMouseButton, TShiftState, int, int) {
    // Claims the press while routing, so it is not handled elsewhere.
    if (Routing) handled = true;
}

void TZkConduit::MouseMove(TZkEditorHost*, TShiftState, bool& handled, int y, int x) {
    if (!Routing) return;
    RouteTo(x, y);
    handled = true;
}

// Releasing the mouse while routing commits the pending pieces as fixed. Routing stays on, so the
// next move continues from there. A right click outside routing opens the conduit menu.
void TZkConduit::MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState) {
    if (handled) return;
    if (Routing) {
        MergeCollinear();
        Normalize();
        FixPending();
        UpdateBounds();
        Invalidate();
        handled = true;
        return;
    }
    if (button == TMouseButton::mbRight && sender) {
        handled = true;
        sender->ShowConduitMenu(this, x, y);
    }
}

// ---------------------------------------------------------------------------------------
// Dragging

void TZkConduit::BeginDrag(int x, int y) {
    TZkBlock::BeginDrag(x, y);
    // Each segment starts its own drag too, since a whole drag moves them one by one.
    for (int i = 0; i < Segments.Count(); ++i) Segment(i)->BeginDrag(x, y);
}

void TZkConduit::DragTo(bool& handled, int y, int x) {
    if (handled) return;
    // A single-segment drag moves only the dragged segment across its axis. The neighbours' shared
    // ends follow it, so the route stays connected.
    if (SegmentDrag) {
        int index = -1;
        if (TZkSegment* segment = DraggableSegment(index)) {
            segment->Bounds = SegmentDraggedTo(*segment, x, y);
            ZkGeometryChanged();
            Segment(index - 1)->SetEnd(segment->Start());
            Segment(index + 1)->SetStart(segment->End());
        }
    } else {
        for (int i = 0; i < Segments.Count(); ++i) {
            bool moved = false;
            Segment(i)->DragTo(moved, y, x);
        }
        UpdateBounds();
    }
    Invalidate();
    handled = true;
}

bool TZkConduit::CanDropAt(bool& done, const TRect& limits, int y, int x) {
    if (done) return false;
    // done is set on the first call, so a repeated call in the same check answers false.
    done = true;
    if (SegmentDrag) {
        const TZkSegment* segment = SelectedSegment();
        if (!segment) return true;
        int index = -1;
        // Only the dragged segment's new place has to fit within limits. When no segment is
        // selected, the drop is allowed.
        TRect r = DraggableSegment(index) ? SegmentDraggedTo(*segment, x, y) : segment->Bounds;
        NormalizeRect(r);
        return limits.Encloses(r);
    }
    for (int i = 0; i < Segments.Count(); ++i) {
        bool segmentDone = false;
        if (!Segment(i)->CanDropAt(segmentDone, limits, y, x)) return false;
    }
    return true;
}

void TZkConduit::EndDrag() {
    for (int i = 0; i < Segments.Count(); ++i) Segment(i)->EndDrag();
    // SegmentDrag is cleared before Normalize, and Normalize may fold the dragged segment into its
    // neighbours.
    SegmentDrag = false;
    Normalize();
    UpdateBounds();
    TZkBlock::EndDrag();
}
