#pragma once

// TZkConduit: a wire of the diagram, an orthogonal polyline of segments (model/segment.h) with
// a pin at each end: Pins[0] at the start of the route, Pins[1] at its far end.
//
// The conduit's Bounds is a point: the start of its first segment. Segment coordinates are
// grid units of the container the conduit lies on, as is the conduit's Bounds; target pins
// and hooks are found through their absolute origin, taken back to that container.
//
// Drawing a conduit (the page editor): BeginRoute, RouteTo on every mouse move, a click
// (MouseUp) fixes the pending corner, EndRoute wires the ends. Editing the topology: a hook
// dropped on a conduit splits it (SplitAtHook); a hook that joins only two conduits is
// replaced by one conduit made with JoinAt (the container's RemoveIdleHooks).

#include "model/diagram/block.h"
#include "model/diagram/route_grid.h"
#include "model/diagram/segment.h"

#include <vector>

class TZkHook;

// Wires two pins both ways (each list only once); nothing when either is null.
void ZkLinkPins(TZkConnection* a, TZkConnection* b);
// Drops every link of Pin, on its side and on each partner's.
void ZkUnlinkPin(TZkConnection* pin);

class TZkSegmentList : public TZkListOf<TZkSegment> {
public:
    using TZkListOf::TZkListOf; // tagged "TZkList"
};

class TZkConduit : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TZkConduit")
    // No segments, Bounds (0, 0, 0, 0), two pins of direction 2.
    explicit TZkConduit(TZkSourceObject* owner = nullptr);

    // True between BeginRoute and EndRoute.
    bool Routing = false;
    // True while a single inner segment is dragged.
    bool SegmentDrag = false;
    // Owned, in route order: each segment starts where the previous one ends.
    TZkSegmentList Segments;

    TZkConnection* StartPin() const { return Pins.GetConnection(0); }
    TZkConnection* EndPin() const { return Pins.GetConnection(1); }
    TZkSegment* Segment(int index) const { return Segments.Get(index); }
    // Appends a segment from A to B (grid units of the container) and returns it.
    TZkSegment* AddSegment(TPoint a, TPoint b);
    // The start of the first and the end of the last segment (Bounds' corner without segments).
    TPoint RouteStart() const;
    TPoint RouteEnd() const;

    // Record: the block record, then Segments (tag "TZkList", count, tagged segments).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    void ClearGUID() override;
    int ChildSortKey() const override { return 0; }

    // Routing.
    void BeginRoute();
    // The pending segments run from the last fixed point to the grid point under the pixel
    // point (X, Y): one segment when they line up, else horizontal first, then vertical.
    void RouteTo(int x, int y);
    // The same for a grid point of the conduit's container.
    void RouteToPoint(TPoint g);
    // Wires the start end to StartPin (a pin, or a block standing for its first pin) and the
    // far end to Target (a pin; nil leaves the far end open), moves the last segment's end
    // to Target, fixes the pending segments and ends the edit.
    void EndRoute(TZkControl* target, TZkSourceObject* startPin);
    // True when Target is nil, there are no segments, or the last segment's start shares its
    // X or its Y with Target's origin.
    bool IsAlignedWithLastSegment(const TZkControl* target) const;
    // The same for a grid point of the conduit's container.
    bool IsAlignedWithLastSegment(TPoint target) const;
    // Joins consecutive segments that lie on one line.
    void MergeCollinear();
    // Drops zero-length segments and merges neighbours of the same orientation (with at
    // least 2 segments).
    void Normalize();

    // Dragging one segment.
    void BeginSegmentDrag(int x, int y);
    bool GetSelectedSegmentOrientation(std::uint8_t& orientation) const;

    // Topology.
    // Cuts the route at the hook's point. At the start or the end of the route that end moves
    // from its partners to the hook; inside, the segments after the point go to a new conduit
    // added to the same container, which takes over the far end, and both conduits meet at
    // the hook. Answers the new conduit (nullptr when none was made). No segment through the
    // point raises "Erro interno - Nenhum segmento para ligação".
    TZkConduit* SplitAtHook(TZkHook* hook);
    // Makes this conduit the union of A and B, which meet at Hook: A's route from its far end
    // to the hook, then B's from the hook to its far end, the ends wired to the first partner
    // of A's and of B's far ends. False (nothing changed) when either does not reach the hook,
    // or when A and B are the same conduit.
    bool JoinAt(TZkConduit* a, TZkConduit* b, TZkHook* hook);
    // The end at EndPin follows TargetPin's origin; a one-segment conduit gets a jog, and one
    // without segments a route of one or two from its other end.
    void ReattachEnd(TZkConnection* endPin, TZkConnection* targetPin) override;

    // Keeping re-routed conduits readable (Obstacles in grid units of the container).
    bool RouteCrosses(const TZkRouteObstacles& obstacles) const;
    // A route that crosses is replaced by a free route between the same two ends inside
    // Limits: the one of at most three pieces that lies nearest to it, else the shortest one
    // (each turn counting as ten grid units) within kFarRerouteMargin grid units of the ends. When
    // none keeps clear of the other conduits too, one that keeps off the pins and bodies alone
    // is taken. NoRoute (no free route) leaves the route as it was.
    enum class TReroute { Free, Rerouted, NoRoute };
    static constexpr int kNearRerouteMargin = 10;
    static constexpr int kFarRerouteMargin = 60;
    TReroute RouteAround(const TZkRouteObstacles& obstacles, const TRect& limits);

    // Editing.
    void CancelEdit() override;
    void EndEdit() override;

    // Painting and mouse.
    void Paint() override;
    void Invalidate() override;
    void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) override;
    bool ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) override;
    void GetScreenRect(TRect& rect) const override;
    bool InsideRect(const TRect& rect) const override;
    bool IntersectsRect(const TRect& rect) const override;
    void MouseDown(bool& handled, TMouseButton button, TShiftState shift, int y, int x) override;
    void MouseMove(TZkEditorHost* sender, TShiftState shift, bool& handled, int y, int x) override;
    void MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState shift) override;

    // Dragging the whole conduit, or one segment after BeginSegmentDrag.
    void BeginDrag(int x, int y) override;
    void DragTo(bool& handled, int y, int x) override;
    bool CanDropAt(bool& done, const TRect& limits, int y, int x) override;
    void EndDrag() override;

private:
    // Frees the segment at Index (dropping it as the selected child).
    void FreeSegment(int index);
    std::unique_ptr<TZkSegment> TakeSegment(int index);
    // Clears the Pending flag of the trailing pending segments.
    void FixPending();
    // Bounds := the start of the first segment.
    void UpdateBounds();
    // Absolute grid point to the conduit's container.
    TPoint ToContainer(TPoint absolute) const;
    TPoint OriginInContainer(const TZkControl* control) const;
    // The selected segment, or nullptr.
    TZkSegment* SelectedSegment() const;
    // The inner segment a single-segment drag moves, or nullptr.
    TZkSegment* DraggableSegment(int& index) const;
    // Where the single-segment drag puts the segment's line for the grid point (X, Y).
    TRect SegmentDraggedTo(const TZkSegment& segment, int x, int y) const;
    // The free route nearest to this one between the same ends (its corners, ends included).
    bool FindFreeRoute(const TZkRouteObstacles& obstacles, const TRect& limits, std::vector<TPoint>& corners) const;
};
