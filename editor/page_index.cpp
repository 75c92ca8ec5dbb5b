/*
 * Keeps a uniform grid of cells over a page's children so that a query reads only the children
 * near an area. Rebuild walks the child list, works out each child's extent with ExtentOf and
 * files its position under every cell that extent covers, or on the unplaced list when it has no
 * extent or covers too many cells. Sync compares the child list with the one last filed and either
 * rebuilds it or refiles, through Unfile then File, each child whose extent changed. Query gathers
 * candidates into a bitset, so a child found in several cells comes out once and positions come
 * out ascending.
 */
#include "editor/page_index.h"

#include "model/diagram/conduit.h"
#include "model/diagram/segment.h"
#include "model/files/container.h"

#include <algorithm>
#include <bit>

namespace {

// An extent over more cells than this (a damaged file's element miles wide) is not filed
// cell by cell: it goes with the children every answer holds.
constexpr std::int64_t kMaxCellsPerChild = 4096;

bool Touches(const TRect& a, const TRect& b) {
    // Closed intervals on both axes: rectangles that only share an edge, such as a.Right ==
    // b.Left, still count as touching.
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

TRect United(const TRect& a, const TRect& b) {
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

TPageIndex::CellKey TPageIndex::KeyOf(int cx, int cy) {
    // The cell x goes in the high 32 bits and y in the low 32 bits. Casting through uint32_t keeps
    // negative cells apart: (-1, 0) becomes 0xFFFFFFFF00000000 rather than a sign-extended value
    // spilling over y.
    return (CellKey(std::uint32_t(cx)) << 32) | CellKey(std::uint32_t(cy));
}

// With kCellSize 32: v = 31 gives 0, v = -1 gives -((0)/32)-1 = -1, v = -32 gives -((31)/32)-1 =
// -1, and v = -33 gives -(32/32)-1 = -2.
int TPageIndex::CellOf(int v) {
    // Rounds towards minus infinity, so that cells tile negative coordinates too.
    return v >= 0 ? v / kCellSize : -((-(v + 1)) / kCellSize) - 1;
}

bool TPageIndex::ExtentOf(const Entry& entry, TPoint pageOrigin, TRect& extent) {
    if (!entry.Control) return false;
    if (!entry.Conduit) {
        extent = entry.Control->Bounds;
        NormalizeRect(extent);
        return true;
    }
    // Segments lie in page coordinates, as the conduit paints and hit-tests them.
    const auto* conduit = static_cast<const TZkConduit*>(entry.Control);
    const int count = conduit->Segments.Count();
    // A conduit without segments returns false, so File puts it with the unplaced children that
    // every query returns.
    if (count == 0) return false;
    for (int i = 0; i < count; ++i) {
        TRect r = conduit->Segment(i)->Bounds;
        NormalizeRect(r);
        // The first segment seeds the extent, because the caller's rectangle may hold anything on
        // entry.
        extent = i == 0 ? r : United(extent, r);
    }
    // The union is shifted by the page origin, so a conduit's extent changes when only the origin
    // moves; this is why Sync also rescans when the origin changes.
    extent = extent.Offset(pageOrigin.X, pageOrigin.Y);
    return true;
}

// Clearing m_synced makes the next Sync rebuild. The counters are kept.
void TPageIndex::Clear() {
    m_entries.clear();
    m_objects.clear();
    m_synced = false;
    m_cells.clear();
    m_unplaced.clear();
    m_marks.clear();
}

void TPageIndex::Rebuild(const TZkSrcContainer& page) {
    Clear();
    ++m_rebuilds;
    const auto& items = page.Children.Items();
    m_entries.resize(items.size());
    m_objects.resize(items.size());
    // One bit per child, rounded up to whole 64-bit words: 100 children need 2 words.
    m_marks.assign((items.size() + 63) / 64, 0);
    const TPoint origin = page.Origin();
    for (std::size_t i = 0; i < items.size(); ++i) {
        Entry& e = m_entries[i];
        e.Object = m_objects[i] = items[i].get();
        e.Control = ZkAsControl(items[i].get());
        // Cached here because ExtentOf static_casts to TZkConduit on the strength of this flag
        // alone.
        e.Conduit = dynamic_cast<const TZkConduit*>(e.Control) != nullptr;
        e.Placed = ExtentOf(e, origin, e.Extent);
        File(int(i));
    }
}

// Example: an extent from (0,0) to (40,10) spans x cells 0..1 and y cell 0, so it is filed under 2
// cells. An extent that would span more than 4096 cells loses Placed, so Unfile later looks for it
// on the unplaced list.
void TPageIndex::File(int position) {
    Entry& e = m_entries[std::size_t(position)];
    if (e.Placed) {
        const int x0 = CellOf(e.Extent.Left), x1 = CellOf(e.Extent.Right);
        const int y0 = CellOf(e.Extent.Top), y1 = CellOf(e.Extent.Bottom);
        // The 64-bit product cannot overflow even for an extent spanning the whole int range.
        if ((std::int64_t(x1) - x0 + 1) * (std::int64_t(y1) - y0 + 1) > kMaxCellsPerChild) {
            e.Placed = false;
        } else {
            for (int cx = x0; cx <= x1; ++cx)
                for (int cy = y0; cy <= y1; ++cy) m_cells[KeyOf(cx, cy)].push_back(position);
            return;
        }
    }
    m_unplaced.push_back(position);
}

// Relies on Extent and Placed being the values the child was filed under, so Sync calls this
// before overwriting them.
void TPageIndex::Unfile(int position) {
    const Entry& e = m_entries[std::size_t(position)];
    if (!e.Placed) {
        std::erase(m_unplaced, position);
        return;
    }
    const int x0 = CellOf(e.Extent.Left), x1 = CellOf(e.Extent.Right);
    const int y0 = CellOf(e.Extent.Top), y1 = CellOf(e.Extent.Bottom);
    for (int cx = x0; cx <= x1; ++cx)
        for (int cy = y0; cy <= y1; ++cy) {
            const auto it = m_cells.find(KeyOf(cx, cy));
            if (it == m_cells.end()) continue;
            std::erase(it->second, position);
            // Emptied cells are dropped, so m_cells.size() counts only occupied cells, which Query
            // compares against.
            if (it->second.empty()) m_cells.erase(it);
        }
}

void TPageIndex::Sync(const TZkSrcContainer& page) {
    // Read before the page, so that a change made while this Sync runs is seen by the next.
    const std::uint64_t generation = ZkGeometryGeneration();
    const TPoint origin = page.Origin();
    const auto& items = page.Children.Items();
    // The list counts as the same only after a previous Sync and with identical pointers in
    // identical order; a reorder alone forces a rebuild.
    bool same = m_synced && items.size() == m_objects.size();
    for (std::size_t i = 0; same && i < items.size(); ++i) same = items[i].get() == m_objects[i];
    if (!same) {
        Rebuild(page);
        // Set after Rebuild, because Rebuild's Clear resets it.
        m_synced = true;
        m_generation = generation;
        m_origin = origin;
        return;
    }
    // Nothing has moved anywhere, so the children themselves are not read.
    if (generation == m_generation && origin == m_origin) return;
    m_generation = generation;
    m_origin = origin;
    ++m_rescans;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        TRect extent;
        const bool placed = ExtentOf(e, origin, extent);
        // A child whose placement and extent both match what it was filed under is left where it
        // is.
        if (placed == e.Placed && (!placed || extent == e.Extent)) continue;
        Unfile(int(i));
        e.Extent = extent;
        e.Placed = placed;
        File(int(i));
        ++m_refiled;
    }
}

bool TPageIndex::ConduitInside(int position, const TRect& area) const {
    if (position < 0 || std::size_t(position) >= m_entries.size()) return false;
    const Entry& e = m_entries[std::size_t(position)];
    // Edges are included: an extent equal to the area counts as inside.
    return e.Conduit && e.Placed && e.Extent.Left >= area.Left && e.Extent.Right <= area.Right && e.Extent.Top >= area.Top &&
           e.Extent.Bottom <= area.Bottom;
}

void TPageIndex::Query(const TRect& area, std::vector<int>& positions) const {
    positions.clear();
    if (m_entries.empty()) return;
    auto mark = [this](int p) { m_marks[std::size_t(p) / 64] |= std::uint64_t(1) << (p % 64); };
    auto take = [&](const std::vector<int>& list) {
        for (int p : list)
            if (Touches(m_entries[std::size_t(p)].Extent, area)) mark(p);
    };
    // An inverted area skips the grid but still gets the unplaced children.
    if (area.Left <= area.Right && area.Top <= area.Bottom) {
        const int x0 = CellOf(area.Left), x1 = CellOf(area.Right);
        const int y0 = CellOf(area.Top), y1 = CellOf(area.Bottom);
        const std::int64_t cells = (std::int64_t(x1) - x0 + 1) * (std::int64_t(y1) - y0 + 1);
        // For example, an area of 100 × 100 cells is 10000 lookups; against 50 occupied cells,
        // walking m_cells is cheaper.
        if (cells > std::int64_t(m_cells.size())) {
            // An area larger than the page: every filed cell is looked at once.
            for (const auto& [key, list] : m_cells) take(list);
        } else {
            for (int cx = x0; cx <= x1; ++cx)
                for (int cy = y0; cy <= y1; ++cy)
                    if (const auto it = m_cells.find(KeyOf(cx, cy)); it != m_cells.end()) take(it->second);
        }
    }
    // Unplaced children are marked without any overlap test, since their Extent may be stale.
    for (int p : m_unplaced) mark(p);
    // Words are read low to high and bits lowest first (bits &= bits - 1 clears each one in turn),
    // so word 1 with bits 0b101 yields 64 then 66. Zeroing each word leaves m_marks clean for the
    // next query.
    for (std::size_t w = 0; w < m_marks.size(); ++w) {
        for (std::uint64_t bits = m_marks[w]; bits; bits &= bits - 1)
            positions.push_back(int(w * 64 + std::size_t(std::countr_zero(bits))));
        m_marks[w] = 0;
    }
}
