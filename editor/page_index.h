#pragma once

// TPageIndex: where the children of a page lie, so that painting, hit-testing and the rubber
// band look only at the children near the area they work on instead of at every child.
//
// A uniform grid of square cells (grid units) files each child under the cells its extent
// covers: for a conduit the box of its segments, for any other element its Bounds. Pixel
// extras (pins, hook rings, grips, the pen) are not part of the extent: callers grow the area
// they ask for by a margin that covers them, then apply their own exact test to what comes back.
//
// Sync brings the index up to the page as it is now, whatever changed it (the editor, an
// element moving its conduits, an undo, a property dialog): a changed child list (an element
// added, removed or put elsewhere in the order) is filed again whole; otherwise, unless no
// control anywhere changed its geometry since the last Sync (ZkGeometryGeneration, model/diagram/
// control.h), each child's extent is compared with the one it was filed under, and a child
// that moved or changed size is filed again where it now lies. So a paint of a page nobody
// changed reads the child list only, not every child.

#include "model/base/geometry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TZkControl;
class TZkSrcContainer;
class TZkSourceObject;

class TPageIndex {
public:
    // Side of a cell, in grid units.
    static constexpr int kCellSize = 32;

    void Sync(const TZkSrcContainer& page);
    // Positions in the child list (ascending, so in hit-test order; paint order is the reverse)
    // of the children whose extent reaches Area (grid units, edges included), and of those with
    // no extent to file (a conduit without segments, an object that is not an element), which
    // every answer holds.
    void Query(const TRect& area, std::vector<int>& positions) const;
    // Whether the child at Position is a conduit filed with its extent wholly inside Area (grid
    // units, edges included): its segments then lie inside it (as of the last Sync).
    bool ConduitInside(int position, const TRect& area) const;
    // Forgets everything: the next Sync files the page afresh.
    void Clear();

    // Counts, for tests and benchmarks: children known and children filed again by Syncs.
    int Count() const { return int(m_entries.size()); }
    std::int64_t Refiled() const { return m_refiled; }
    std::int64_t Rebuilds() const { return m_rebuilds; }
    // Syncs that compared every child's extent.
    std::int64_t Rescans() const { return m_rescans; }

private:
    struct Entry {
        const TZkSourceObject* Object = nullptr;
        // The object as an element (nullptr for anything else).
        const TZkControl* Control = nullptr;
        // Grid units, normalised; meaningful only when Placed.
        TRect Extent;
        bool Placed = false;
        bool Conduit = false;
    };
    using CellKey = std::uint64_t;

    static CellKey KeyOf(int cx, int cy);
    static int CellOf(int v);
    // The extent of the child (false when it has none to file).
    static bool ExtentOf(const Entry& entry, TPoint pageOrigin, TRect& extent);
    void Rebuild(const TZkSrcContainer& page);
    void File(int position);
    void Unfile(int position);

    std::vector<Entry> m_entries;
    // The children as filed, apart from the entries so that comparing the list reads little.
    std::vector<const TZkSourceObject*> m_objects;
    // ZkGeometryGeneration and the page's origin at the last Sync.
    std::uint64_t m_generation = 0;
    TPoint m_origin;
    bool m_synced = false;
    std::unordered_map<CellKey, std::vector<int>> m_cells;
    std::vector<int> m_unplaced;
    // Marks of Query, one bit per position (kept to save an allocation per query).
    mutable std::vector<std::uint64_t> m_marks;
    std::int64_t m_refiled = 0;
    std::int64_t m_rebuilds = 0;
    std::int64_t m_rescans = 0;
};
