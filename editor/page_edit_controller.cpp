#include "editor/page_edit_controller.h"

#include "editor/grid.h"
#include "editor/logging.h"
#include "model/base/byte_io.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/primitive.h"
#include "model/diagram/segment.h"

#include <QBuffer>

#include <algorithm>
#include <exception>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

// The mouse must move further than this (pixels, either axis) from the press to drag.
constexpr int kDragThreshold = 2;

struct GuidHash {
    std::size_t operator()(const TGUID& g) const {
        const auto [a, b] = g.Words();
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};

TZkControl* AsControl(TZkSourceObject* object) { return ZkAsControl(object); }

TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

// What an element draws or answers to beyond the extent the page index files it under (its
// pen, pins, hook ring, grips), in pixels: the index is asked for that much more.
constexpr int kIndexMargin = 16;

int FloorDiv(std::int64_t a, std::int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// The grid area (edges included) under the pixel rectangle grown by Margin pixels.
TRect GridAreaOf(const TZkCanvas& c, const TRect& pixels, int margin) {
    if (c.Zoom <= 0) return {INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    const TRect r = Normalized(pixels).Inflated(margin, margin);
    return {FloorDiv(std::int64_t(r.Left) - c.OffsetX, c.Zoom), FloorDiv(std::int64_t(r.Top) - c.OffsetY, c.Zoom),
            FloorDiv(std::int64_t(r.Right) - c.OffsetX, c.Zoom) + 1,
            FloorDiv(std::int64_t(r.Bottom) - c.OffsetY, c.Zoom) + 1};
}

// The shift-state bit of a held mouse button.
TShiftState HeldBit(TMouseButton button) {
    if (button == TMouseButton::mbRight) return ssRight;
    if (button == TMouseButton::mbMiddle) return ssMiddle;
    return ssLeft;
}

// Calls Visit with the element at the far end of each of the block's pins (a conduit, or a
// block joined pin to pin). The pins' lists are read afresh at each step, so Visit may free
// what it is given.
template <class Visit>
void ForEachJoined(TZkBlock& block, Visit visit) {
    TZkConnectionList& pins = block.GetPins();
    for (int p = 0; p < pins.Count(); ++p) {
        TZkConnection* pin = pins.GetConnection(p);
        for (int i = 0; pin && i < pin->ConnectedTo.Count(); ++i)
            if (TZkConnection* end = pin->ConnectedTo.GetConnection(i)) visit(end->Block());
    }
}

} // namespace

TPageEditController::TPageEditController(TPageEditView& view, TSrcWindowHost* host)
    : m_view(view), m_host(host), m_page(std::make_unique<TZkPageSource>(nullptr)) {
    m_page->SetCanvas(&m_view.Canvas());
    m_view.Canvas().Zoom = m_zoom;
}

TPageEditController::~TPageEditController() {
    m_selection.clear();
    m_highlights.clear();
    m_undo.Clear();
    m_page.reset();
}

// ---------------------------------------------------------------------------------------
// Messages

void TPageEditController::Post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    if (!m_host) return;
    TSrcWindowHost* host = m_host;
    m_view.Post([host, message, wParam, lParam] { host->SrcMessage(message, wParam, lParam); });
}

std::intptr_t TPageEditController::Send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return m_host ? m_host->SrcMessage(message, wParam, lParam) : 0;
}

void TPageEditController::TellSelecting(bool on) {
    m_selecting = on;
    Post(WM_SRC_SELECTION, on ? 1 : 0, on ? SelCount() : 0);
}

void TPageEditController::TellMoving(bool on) {
    if (!on) {
        Post(WM_SRC_MOVING, 0, 0);
        return;
    }
    auto* box = SelCount() == 1 ? dynamic_cast<TZkSizeBox*>(SelectedObject()) : nullptr;
    Post(WM_SRC_MOVING, 1, box && box->Resizing ? 1 : 0);
}

void TPageEditController::TellConduitDrawing(bool on) { Post(WM_SRC_CONDUITDRAW, on ? 1 : 0, 0); }

// ---------------------------------------------------------------------------------------
// Coordinates

void TPageEditController::SyncOffset() {
    TZkCanvas& c = m_view.Canvas();
    c.OffsetX = -m_view.Scroll(TScrollAxis::Horz).Position;
    c.OffsetY = -m_view.Scroll(TScrollAxis::Vert).Position;
}

TPoint TPageEditController::PixelToGridPoint(int x, int y) const {
    return {PixelToGrid(x, -m_view.Scroll(TScrollAxis::Horz).Position, m_zoom),
            PixelToGrid(y, -m_view.Scroll(TScrollAxis::Vert).Position, m_zoom)};
}

void TPageEditController::UpdateGridBounds() {
    const TZkPageFormat& format = m_page->Header.PageFormat;
    m_gridBounds = {1, 1, format.PageWidth / 10 - 1, format.PageHeight / 10 - 1};
}

// ---------------------------------------------------------------------------------------
// Ownership

void TPageEditController::Forget(const TZkSourceObject* object) {
    if (!object) return;
    std::erase(m_selection, object);
    std::erase(m_highlights, object);
    if (m_newConduit == object) m_newConduit = nullptr;
    if (m_conduitTarget == object) m_conduitTarget = nullptr;
    if (m_startConn && m_startConn->Owner() == object) m_startConn = nullptr;
    if (m_selection.empty() && m_selecting) TellSelecting(false);
}

void TPageEditController::FreeFromPage(TZkSourceObject* object) {
    if (!object) return;
    if (object->Owner() != m_page.get() || m_page->IndexOfChild(object) < 0) {
        // Held by another container (the clipboard page during a floating insertion).
        std::erase(m_selection, object);
        return;
    }
    Forget(object);
    std::unique_ptr<TZkSourceObject> gone = m_page->Remove(object, true);
}

bool TPageEditController::RemoveIdleHooks() {
    std::unordered_set<const TZkSourceObject*> before;
    for (const auto& child : m_page->Children.Items())
        if (dynamic_cast<TZkHook*>(child.get()) || dynamic_cast<TZkConduit*>(child.get())) before.insert(child.get());
    // Whatever RemoveIdleHooks may free is a hook or a conduit: forget those that go.
    std::vector<TZkControl*> watched;
    for (TZkControl* c : m_selection)
        if (before.count(c)) watched.push_back(c);
    for (TZkControl* c : m_highlights)
        if (before.count(c)) watched.push_back(c);
    const int count = m_page->Count();
    m_page->RemoveIdleHooks();
    std::unordered_set<const TZkSourceObject*> after;
    for (const auto& child : m_page->Children.Items()) after.insert(child.get());
    for (TZkControl* c : watched)
        if (!after.count(c)) {
            std::erase(m_selection, c);
            std::erase(m_highlights, c);
        }
    if (m_selection.empty() && m_selecting) TellSelecting(false);
    // Each hook that goes takes a child with it (a joined pair of conduits becomes one).
    return m_page->Count() != count;
}

// ---------------------------------------------------------------------------------------
// Selection

TZkControl* TPageEditController::Selected(int i) const {
    return i >= 0 && i < SelCount() ? m_selection[std::size_t(i)] : nullptr;
}

void TPageEditController::Select(TZkControl* object) {
    if (!object || std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end()) return;
    TZkCanvas& c = m_view.Canvas();
    if (m_selection.empty()) {
        c.MultiSelection = 0;
    } else {
        c.MultiSelection = 1;
        m_selection.back()->Invalidate();
    }
    m_selection.push_back(object);
    object->SetSelected(true);
    TellSelecting(true);
}

void TPageEditController::Deselect(TZkControl* object) {
    auto it = object ? std::find(m_selection.begin(), m_selection.end(), object) : m_selection.end();
    if (it == m_selection.end()) return;
    object->SetSelected(false);
    m_selection.erase(it);
    TZkCanvas& c = m_view.Canvas();
    if (c.MultiSelection && m_selection.size() <= 1) {
        c.MultiSelection = 0;
        if (!m_selection.empty()) m_selection.front()->Invalidate();
    }
    if (m_selection.empty()) SelectOnly(nullptr);
}

void TPageEditController::SelectOnly(TZkControl* object, bool scroll) {
    const std::vector<TZkControl*> old = std::move(m_selection);
    m_selection.clear();
    for (TZkControl* c : old) c->SetSelected(false);
    Select(object);
    if (m_selection.empty()) TellSelecting(false);
    if (scroll) ScrollIntoView(object);
}

void TPageEditController::SelectInRect(const TRect& rect) {
    SyncOffset();
    SelectOnly(nullptr);
    InvalidationBatch batch(m_view);
    for (int i : ChildrenNear(rect, 0)) {
        TZkControl* child = AsControl(m_page->GetChild(i));
        if (!child || !child->IntersectsRect(rect)) continue;
        Select(child);
        if (!m_multiSelect) break;
    }
    m_view.Canvas().MultiSelection = SelCount() > 1 ? 1 : 0;
}

void TPageEditController::ScrollIntoView(TZkControl* object) {
    if (!object) return;
    SyncOffset();
    const TRect r = object->PixelRect().Inflated(2 * m_zoom, 2 * m_zoom);
    // Along each axis the far edge comes into view, and then the near one, which wins when
    // the object is larger than the view.
    auto wanted = [this](TScrollAxis axis, int low, int high) {
        const TScrollInfo s = m_view.Scroll(axis);
        int position = s.Position;
        if (high > s.Client) position = s.Position + high - s.Client;
        if (low < 0) position = s.Position + low;
        return position;
    };
    const int h = wanted(TScrollAxis::Horz, r.Left, r.Right);
    const int v = wanted(TScrollAxis::Vert, r.Top, r.Bottom);
    m_view.ScrollTo(TScrollAxis::Horz, h);
    m_view.ScrollTo(TScrollAxis::Vert, v);
    SyncOffset();
}
void TPageEditController::HighlightOnly(TZkControl* object, bool scroll) {
    if (!m_highlights.empty()) m_highlights.back()->Invalidate();
    const std::vector<TZkControl*> old = std::move(m_highlights);
    m_highlights.clear();
    for (TZkControl* c : old) {
        try {
            c->SetHighlighted(false);
        } catch (const EZkError& e) {
            qCWarning(lcEditor) << "Clearing a highlight failed:" << e.message();
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "Clearing a highlight failed:" << e.what();
        }
    }
    if (object) {
        m_highlights.push_back(object);
        object->SetHighlighted(true);
    }
    if (scroll) ScrollIntoView(object);
}

bool TPageEditController::CanCopySelection() const {
    if (m_tool != TEditTool::Idle) return false;
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [](TZkControl* c) { return !dynamic_cast<TZkConduit*>(c) && !dynamic_cast<TZkHook*>(c); });
}

void TPageEditController::CountObjects(int& blocks, int& primitives, int& hooks, int& conduits, int& labels) const {
    blocks = primitives = hooks = conduits = labels = 0;
    for (const auto& child : m_page->Children.Items()) {
        TZkSourceObject* c = child.get();
        if (dynamic_cast<TZkHook*>(c))
            ++hooks;
        else if (dynamic_cast<TZkConduit*>(c))
            ++conduits;
        else if (dynamic_cast<TZkLabel*>(c))
            ++labels;
        else if (dynamic_cast<TZkPrimitive*>(c))
            ++primitives;
        else
            ++blocks;
    }
}

bool TPageEditController::IsClassAllowed(const char* className) const {
    const QByteArray name(className ? className : "");
    if (m_page->Kind == TZkPageSource::KindPage) return name != "TZkMacConnIN" && name != "TZkMacConnOUT";
    if (m_page->Kind == TZkPageSource::KindMacroPage) return name != "TZkLabel";
    return true;
}

bool TPageEditController::IsClassNameAllowed(const QString& name) const {
    return IsClassAllowed(name.toLatin1().constData());
}

// ---------------------------------------------------------------------------------------
// Conduits

void TPageEditController::BeginConduit(TZkConnection* conn) {
    if (!conn) return;
    // Whatever the status bar said (how to start a conduit, say) is over.
    ClearHint();
    m_branchBase.clear();
    m_newConduit = m_page->AddNewChild<TZkConduit>();
    m_startConn = conn;
    m_conduitTarget = nullptr;
    const TPoint origin = conn->Origin();
    const TPoint base = m_page->Origin();
    m_newConduit->MoveTo({origin.X - base.X, origin.Y - base.Y});
    SelectOnly(m_newConduit);
    m_tool = TEditTool::DrawingConduit;
    TellConduitDrawing(true);
    m_newConduit->BeginRoute();
    m_newConduit->Invalidate();
}

bool TPageEditController::HookPointOnConduit(TZkConduit* conduit, int x, int y, TPoint& at) {
    SyncOffset();
    TPoint g = PixelToGridPoint(x, y);
    const TPoint base = m_page->Origin();
    g = {g.X - base.X, g.Y - base.Y};
    // The hit tolerance of a segment spans pixels that round to the next grid line at low
    // zoom: the hook goes onto the segment that was hit (else the nearest one), so the split
    // always finds it.
    const TZkSegment* best = nullptr;
    long bestDistance = -1;
    for (int i = 0; i < conduit->Segments.Count(); ++i) {
        const TZkSegment* s = conduit->Segment(i);
        const TRect b = Normalized(s->Bounds);
        const int px = std::clamp(g.X, b.Left, b.Right);
        const int py = std::clamp(g.Y, b.Top, b.Bottom);
        long d = long(px - g.X) * (px - g.X) + long(py - g.Y) * (py - g.Y);
        if (s->PointInside(x, y)) d = -1;
        if (!best || d < bestDistance) {
            best = s;
            bestDistance = d;
        }
    }
    at = g;
    if (best) {
        const TRect b = Normalized(best->Bounds);
        at = {std::clamp(g.X, b.Left, b.Right), std::clamp(g.Y, b.Top, b.Bottom)};
    }
    // At an end that is wired, a split would move that end off its pin or hook onto the new
    // hook and cut the wire there: no hook is made at such a point.
    const TZkConnection* startPin = conduit->StartPin();
    const TZkConnection* endPin = conduit->EndPin();
    if ((at == conduit->RouteStart() && startPin && startPin->ConnectedTo.Count()) ||
        (at == conduit->RouteEnd() && endPin && endPin->ConnectedTo.Count())) {
        qCDebug(lcEditor) << "No hook on the wired end of a conduit";
        return false;
    }
    return true;
}

TZkHook* TPageEditController::HookOnConduit(TZkConduit* conduit, TPoint at) {
    TZkHook* hook = m_page->AddNewChild<TZkHook>();
    hook->Bounds = {at.X, at.Y, at.X, at.Y};
    try {
        conduit->SplitAtHook(hook);
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "No hook on the conduit:" << e.message();
        FreeFromPage(hook);
        return nullptr;
    }
    return hook;
}

void TPageEditController::BeginConduitFromConduit(TZkConduit* conduit, int x, int y) {
    if (!conduit) return;
    TPoint at;
    if (!HookPointOnConduit(conduit, x, y, at)) return;
    QByteArray base = TakeSnapshot();
    TZkHook* hook = HookOnConduit(conduit, at);
    if (!hook) return;
    BeginConduit(hook->Pin());
    m_branchBase = std::move(base);
}

void TPageEditController::ShowConduitMenu(TZkConduit* conduit, int x, int y) { BeginConduitFromConduit(conduit, x, y); }

void TPageEditController::CancelConduit() {
    if (m_newConduit) {
        TZkConduit* conduit = m_newConduit;
        Deselect(conduit);
        FreeFromPage(conduit);
        m_newConduit = nullptr;
        m_startConn = nullptr;
        m_conduitTarget = nullptr;
    }
    if (!m_branchBase.isEmpty()) {
        // Merging the split conduit back would give it a new identity and a normalised route:
        // the page before the branch is put back as it was instead.
        const QByteArray base = std::move(m_branchBase);
        m_branchBase.clear();
        SelectOnly(nullptr);
        HighlightOnly(nullptr);
        RestoreSnapshot(base);
    }
    // Hooks idle before the drawing began (a page read so) go as well: a change of its own.
    if (RemoveIdleHooks()) SaveUndoState();
    if (m_tool == TEditTool::DrawingConduit) m_tool = TEditTool::Idle;
    TellConduitDrawing(false);
    SelectOnly(nullptr);
}

void TPageEditController::FinishConduit(TZkControl* target, int x, int y) {
    TZkHook* rememberedHook = nullptr;
    bool finished = false;
    if (m_newConduit) {
        m_conduitTarget = target;
        if (target && target == m_startConn) {
            // A branch's own hook goes with the page put back by the cancel.
            if (m_branchBase.isEmpty()) rememberedHook = dynamic_cast<TZkHook*>(m_startConn->Owner());
            CancelConduit();
        } else {
            const TPoint base = m_page->Origin();
            TPoint to = PixelToGridPoint(x, y);
            to = {to.X - base.X, to.Y - base.Y};
            auto* conduit = dynamic_cast<TZkConduit*>(target);
            if (conduit && !HookPointOnConduit(conduit, x, y, to)) return; // nowhere to join: drawing goes on
            if (target && !conduit) to = {target->Origin().X - base.X, target->Origin().Y - base.Y};
            // The route follows no move made over a pin: one that reached its target without
            // any gets there now, so that no conduit is ever wired without a route.
            if (m_newConduit->Segments.Count() == 0) m_newConduit->RouteToPoint(to);
            bool aligned = m_newConduit->Segments.Count() > 0 || (target && !conduit);
            if (conduit) {
                // The conduit is split only for a route that joins it there: a drawing cancelled
                // for its last leg leaves the conduit whole, as it was.
                aligned = aligned && m_newConduit->IsAlignedWithLastSegment(to);
                if (aligned) {
                    TZkHook* hook = HookOnConduit(conduit, to);
                    target = hook ? hook->Pin() : nullptr;
                    m_conduitTarget = target;
                    if (!target) return; // the split failed: the drawing goes on
                }
            } else {
                aligned = aligned && m_newConduit->IsAlignedWithLastSegment(target);
            }
            if (aligned) {
                m_branchBase.clear();
                m_newConduit->EndRoute(target, m_startConn);
                m_newConduit->Invalidate();
                finished = true;
                Deselect(m_newConduit);
                m_newConduit = nullptr;
                m_startConn = nullptr;
                m_conduitTarget = nullptr;
            } else if (!target) {
                // Let go where it began: nothing was drawn.
                CancelConduit();
            } else {
                target->SetSelected(false);
                CancelConduit();
                ShowHint(
                    QStringLiteral("Condutor cancelado: o último trecho não chega alinhado ao destino. "
                                   "Faça uma curva com um clique antes de soltar sobre o pino."));
            }
        }
    }
    // The snapshot is taken once the idle hooks are gone, so that it holds what the page shows.
    if (RemoveIdleHooks() || finished) SaveUndoState();
    if (m_tool == TEditTool::DrawingConduit) m_tool = TEditTool::Idle;
    TellConduitDrawing(false);
    const bool hookAlive = rememberedHook && m_page->IndexOfChild(rememberedHook) >= 0;
    SelectOnly(hookAlive ? rememberedHook : nullptr);
}

void TPageEditController::CancelConnecting() {
    CancelConduit();
    if (TZkControl* first = SelectedObject()) first->CancelEdit();
    SelectOnly(nullptr);
}

void TPageEditController::ShowHint(const QString& text) {
    m_pinHint = false;
    m_hintShown = !text.isEmpty();
    m_view.ShowStatusText(text);
}

void TPageEditController::ClearHint() {
    if (m_hintShown) ShowHint(QString());
}

void TPageEditController::ClearPinHint() {
    if (m_pinHint) ShowHint(QString());
}

TZkConnection* TPageEditController::PinAClickStartsFrom(int x, int y) {
    // What a press and a release at the point do, found without touching anything: the press
    // selects the first child whose hit test takes the point (ChildAt), and the release hands
    // it to that block's pins: the first free one whose reach holds the point starts a conduit.
    for (int i : ChildrenNear(TRect{x, y, x + 1, y + 1}, 0)) {
        TZkControl* child = AsControl(m_page->GetChild(i));
        if (!child) continue;
        if (const auto* conduit = dynamic_cast<const TZkConduit*>(child)) {
            for (int k = 0; k < conduit->Segments.Count(); ++k)
                if (conduit->Segment(k)->PointInside(x, y)) return nullptr;
            continue;
        }
        auto* block = dynamic_cast<TZkBlock*>(child);
        if (!block || dynamic_cast<TZkHook*>(block)) {
            TRect r;
            child->GetScreenRect(r);
            if (r.Contains({x, y})) return nullptr;
            continue;
        }
        // A block takes a press inside its rectangle only, the pins on its edge included.
        if (!block->PixelRect().Contains({x, y})) continue;
        // A press on one of several selected objects keeps them all: its release starts nothing.
        if (block->Selected && SelCount() > 1) return nullptr;
        for (int p = 0; p < block->GetPins().Count(); ++p) {
            TZkConnection* pin = block->GetPins().GetConnection(p);
            if (pin && pin->PointInside(x, y) && block->IsPinFree(pin)) return pin;
        }
        return nullptr;
    }
    return nullptr;
}

void TPageEditController::UpdatePinHint(int x, int y) {
    // Where a click starts a conduit from a free pin, the status bar says so (a plain click; a
    // drag moves the block); elsewhere the text goes again.
    const bool overPin = PinAClickStartsFrom(x, y) != nullptr;
    if (overPin == m_pinHint) return;
    ShowHint(overPin ? QStringLiteral("Pino livre: clique sem arrastar para começar um condutor (arrastar move o bloco).")
                     : QString());
    m_pinHint = overPin;
}

// ---------------------------------------------------------------------------------------
// Moving and the rubber band

void TPageEditController::BeginMove(int x, int y) {
    ClearHint();
    SyncOffset();
    const TPoint g = PixelToGridPoint(x, y);
    auto* conduit = SelCount() == 1 ? dynamic_cast<TZkConduit*>(SelectedObject()) : nullptr;
    std::uint8_t orientation = 0;
    if (conduit && (conduit->BeginSegmentDrag(g.X, g.Y), conduit->GetSelectedSegmentOrientation(orientation))) {
        Post(WM_SRC_SEGMENTGRAB, 1, orientation);
    } else {
        // A conduit selected by the band has no segment grabbed: it moves whole.
        for (TZkControl* c : std::vector<TZkControl*>(m_selection)) c->BeginDrag(g.X, g.Y);
    }
    m_view.SetScrollingEnabled(false);
    m_dragPoint = g;
    if (m_tool != TEditTool::Floating) m_tool = TEditTool::Moving;
    TellMoving(true);
    m_view.Invalidate();
}

TPoint TPageEditController::ClampedDragPoint(TPoint g) const {
    // Whole objects that would leave the page stop at its edge instead of staying behind, so a
    // large selection or a copy follows the pointer as far as the page allows. Resizing and
    // segment drags keep their own limits.
    if (m_selection.empty()) return g;
    if (SelCount() == 1) {
        const auto* box = dynamic_cast<const TZkSizeBox*>(SelectedObject());
        const auto* conduit = dynamic_cast<const TZkConduit*>(SelectedObject());
        if ((box && box->Resizing) || (conduit && conduit->SegmentDrag)) return g;
    }
    TRect box;
    bool any = false;
    auto grow = [&](TRect r) {
        r = Normalized(r);
        if (!any) {
            box = r;
            any = true;
            return;
        }
        box.Left = std::min(box.Left, r.Left);
        box.Top = std::min(box.Top, r.Top);
        box.Right = std::max(box.Right, r.Right);
        box.Bottom = std::max(box.Bottom, r.Bottom);
    };
    for (const TZkControl* c : m_selection) {
        if (const auto* conduit = dynamic_cast<const TZkConduit*>(c)) {
            for (int i = 0; i < conduit->Segments.Count(); ++i) grow(conduit->Segment(i)->Bounds);
            if (conduit->Segments.Count()) continue;
        }
        grow(c->Bounds);
    }
    auto clamp = [](int delta, int low, int high) { return low > high ? delta : std::clamp(delta, low, high); };
    const int dx = clamp(g.X - m_dragPoint.X, m_gridBounds.Left - box.Left, m_gridBounds.Right - box.Right);
    const int dy = clamp(g.Y - m_dragPoint.Y, m_gridBounds.Top - box.Top, m_gridBounds.Bottom - box.Bottom);
    return {m_dragPoint.X + dx, m_dragPoint.Y + dy};
}

void TPageEditController::EndMove(bool withUndo) {
    if (!IsMoving()) return;
    if (IsFloating()) {
        EndFloatingMove(withUndo);
        return;
    }
    // Moved blocks take the ends of their conduits along (EndDrag re-attaches them).
    for (TZkControl* c : std::vector<TZkControl*>(m_selection)) c->EndDrag();
    KeepRoutesClear(ReattachMovedConduits());
    m_view.SetScrollingEnabled(true);
    m_view.DropKeptPicture();
    m_tool = TEditTool::Idle;
    TellMoving(false);
    m_view.Invalidate();
    if (withUndo) SaveUndoState();
}

std::vector<TZkConduit*> TPageEditController::ReattachMovedConduits() {
    std::vector<TZkConduit*> reattached;
    auto add = [&reattached](TZkConduit* conduit) {
        if (std::find(reattached.begin(), reattached.end(), conduit) == reattached.end()) reattached.push_back(conduit);
    };
    const TPoint base = m_page->Origin();
    for (TZkControl* c : m_selection) {
        if (auto* conduit = dynamic_cast<TZkConduit*>(c)) {
            // A conduit moved whole: an end whose pin stayed where it was goes back onto it.
            for (TZkConnection* end : {conduit->StartPin(), conduit->EndPin()}) {
                TZkConnection* partner = end && end->ConnectedTo.Count() ? end->ConnectedTo.GetConnection(0) : nullptr;
                if (!partner) continue;
                const TPoint at = end == conduit->StartPin() ? conduit->RouteStart() : conduit->RouteEnd();
                const TPoint pin = partner->Origin();
                if (TPoint{at.X + base.X, at.Y + base.Y} == pin) continue;
                conduit->ReattachEnd(end, partner);
                add(conduit);
            }
        } else if (auto* block = dynamic_cast<TZkBlock*>(c)) {
            ForEachJoined(*block, [&](TZkBlock* joined) {
                auto* followed = dynamic_cast<TZkConduit*>(joined);
                if (followed && !followed->Selected) add(followed);
            });
        }
    }
    return reattached;
}

void TPageEditController::KeepRoutesClear(const std::vector<TZkConduit*>& conduits) {
    // A conduit whose ends followed their pins keeps its shape where it can; one that now runs
    // over a pin it does not end on, across or along a block's body, or along another conduit,
    // takes a free route instead. Without one it keeps the route its ends gave it: a move is
    // never refused for its conduits.
    if (conduits.empty()) return;
    const TPoint base = m_page->Origin();
    TZkRouteObstacles obstacles;
    std::vector<std::pair<const TZkConduit*, TRect>> segments;
    for (const auto& child : m_page->Children.Items()) {
        if (const auto* conduit = dynamic_cast<const TZkConduit*>(child.get())) {
            for (int i = 0; i < conduit->Segments.Count(); ++i) {
                const TZkSegment* s = conduit->Segment(i);
                segments.emplace_back(conduit, TRect{s->Start().X, s->Start().Y, s->End().X, s->End().Y});
            }
        } else if (auto* block = dynamic_cast<TZkBlock*>(child.get())) {
            for (int p = 0; p < block->GetPins().Count(); ++p)
                if (const TZkConnection* pin = block->GetPins().GetConnection(p)) {
                    const TPoint o = pin->Origin();
                    obstacles.Pins.push_back({o.X - base.X, o.Y - base.Y});
                }
            // A hook is a point: its pin is all there is of it.
            if (!dynamic_cast<const TZkHook*>(block)) obstacles.Bodies.push_back(Normalized(block->Bounds));
        }
    }
    for (TZkConduit* conduit : conduits) {
        obstacles.Others.clear();
        for (const auto& [owner, r] : segments)
            if (owner != conduit) obstacles.Others.push_back(r);
        if (conduit->RouteAround(obstacles, m_gridBounds) != TZkConduit::TReroute::Rerouted) continue;
        // What the others avoid from now on is the new route.
        std::erase_if(segments, [conduit](const auto& s) { return s.first == conduit; });
        for (int i = 0; i < conduit->Segments.Count(); ++i) {
            const TZkSegment* s = conduit->Segment(i);
            segments.emplace_back(conduit, TRect{s->Start().X, s->Start().Y, s->End().X, s->End().Y});
        }
    }
}

// ---------------------------------------------------------------------------------------
// Floating insertion

std::unordered_set<const TZkSourceObject*> TPageEditController::PageChildren() const {
    std::unordered_set<const TZkSourceObject*> children;
    children.reserve(std::size_t(m_page->Count()));
    for (const auto& child : m_page->Children.Items()) children.insert(child.get());
    return children;
}

void TPageEditController::MoveOntoPage(const std::unordered_set<const TZkSourceObject*>& onPage) {
    // Taken from their containers (the clipboard page) in one pass each and added to the page
    // at once, in selection order: the page ends in the order one add after another gives.
    std::vector<TZkControl*> arriving;
    std::vector<TZkSrcContainer*> from;
    std::unordered_map<TZkSrcContainer*, std::vector<const TZkSourceObject*>> wanted;
    for (TZkControl* c : m_selection) {
        TZkSourceObject* owner = c->Owner();
        if (owner == m_page.get() && onPage.contains(c)) continue;
        auto* container = dynamic_cast<TZkSrcContainer*>(owner);
        if (!container) throw EZkError(QStringLiteral("Erro de estrutura interna ao copiar/colar."));
        auto& list = wanted[container];
        if (list.empty()) from.push_back(container);
        list.push_back(c);
        arriving.push_back(c);
    }
    std::unordered_map<const TZkSourceObject*, std::unique_ptr<TZkSourceObject>> taken;
    taken.reserve(arriving.size());
    for (TZkSrcContainer* container : from) {
        const auto& list = wanted[container];
        std::vector<std::unique_ptr<TZkSourceObject>> out = container->TakeChildren(list);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (out[i]) taken.emplace(list[i], std::move(out[i]));
    }
    std::vector<std::unique_ptr<TZkSourceObject>> adds;
    adds.reserve(arriving.size());
    bool missing = false;
    for (TZkControl* c : arriving) {
        auto it = taken.find(c);
        if (it == taken.end()) {
            missing = true;
            continue;
        }
        it->second->SetOwner(m_page.get());
        adds.push_back(std::move(it->second));
    }
    // What could be taken stays on the page even when something could not.
    m_page->Children.AddAll(std::move(adds));
    if (missing) throw EZkError(QStringLiteral("Erro de estrutura interna ao copiar/colar."));
}

void TPageEditController::EndFloatingMove(bool withUndo) {
    int count = 0;
    if (!m_selection.empty()) {
        // The main window forgets the pending float once the drop is done.
        Post(WM_SRC_RELEASE, 0, 0);
        if (!m_floatMoved) {
            // A drop before the mouse left the anchor is a cancel: the main window ends the
            // float here and empties the clipboard page. Nothing changed on the page, so no
            // selection state and no undo snapshot follow.
            Send(WM_SRC_RELEASE, 0, 0);
            if (IsMoving()) CancelFloating(nullptr, false);
            return;
        }
        // Everything on the page gets a fresh identity at the next write, so dropped copies can
        // never collide with the objects they were copied from. This happens at the drop, not
        // when the float starts: a float let go leaves the page exactly as it was. The page
        // keeps its own identity, which an undo could not give back.
        const std::unordered_set<const TZkSourceObject*> onPage = PageChildren();
        for (const auto& child : m_page->Children.Items()) child->ClearGUID();
        MoveOntoPage(onPage);
        for (TZkControl* c : std::vector<TZkControl*>(m_selection)) {
            c->EndDrag();
            auto* block = dynamic_cast<TZkBlock*>(c);
            if (!block || dynamic_cast<TZkConduit*>(block)) continue;
            // Conduits attached to a dropped block follow it.
            ForEachJoined(*block, [&](TZkBlock* joined) {
                if (joined && joined != block) joined->EndDrag();
            });
        }
        count = DeleteSelection(true);
        TellSelecting(true);
    } else {
        TellSelecting(false);
    }
    if (!IsFloatingCopy() || count > 0) SelectOnly(nullptr);
    m_tool = TEditTool::Idle;
    m_floatIsCopy = false;
    TellMoving(false);
    m_view.DropKeptPicture();
    m_view.SetScrollingEnabled(true);
    m_view.Invalidate();
    if (count > 0) {
        m_selection.clear();
        if (m_selecting) TellSelecting(false);
        // Before the snapshot, so that it holds the page as it is left.
        RemoveIdleHooks();
    }
    if (withUndo) SaveUndoState();
    if (count > 0) Post(WM_SRC_INCOMPATREMOVED, count, 0);
}

template <class Prepare, class SetUp>
void TPageEditController::StartFloat(Prepare prepare, SetUp setUp) {
    try {
        prepare();
        // What the set-up changes, put back when it runs out of memory half way: a float that
        // started in part would drop only some of its objects, their conduits still wired to
        // the others left in the clipboard page.
        std::vector<TZkControl*> selection(m_selection);
        const TEditTool tool = m_tool;
        const bool floatIsCopy = m_floatIsCopy;
        const bool pressed = m_pressed;
        const TPoint pressPoint = m_pressPoint;
        const TPoint dragPoint = m_dragPoint;
        const bool floatMoved = m_floatMoved;
        const TPoint floatAnchor = m_floatAnchor;
        const bool mouseSeen = m_mouseSeen;
        const std::uint8_t multiSelection = m_view.Canvas().MultiSelection;
        try {
            setUp();
        } catch (const std::bad_alloc&) {
            m_tool = tool;
            m_floatIsCopy = floatIsCopy;
            m_pressed = pressed;
            m_pressPoint = pressPoint;
            m_dragPoint = dragPoint;
            m_floatMoved = floatMoved;
            m_floatAnchor = floatAnchor;
            m_mouseSeen = mouseSeen;
            m_selection.swap(selection);
            m_view.Canvas().MultiSelection = multiSelection;
            m_view.SetScrollingEnabled(true);
            // The marks go back as they were; each repaints its object, and one that fails
            // leaves its object only to the whole view's repaint.
            auto mark = [](TZkControl* c, bool on) {
                try {
                    c->SetSelected(on);
                } catch (const std::exception& e) {
                    qCWarning(lcEditor) << "Marking an object after a failed float failed:" << e.what();
                }
            };
            for (TZkControl* c : selection)
                if (std::find(m_selection.begin(), m_selection.end(), c) == m_selection.end()) mark(c, false);
            for (TZkControl* c : m_selection) mark(c, true);
            throw;
        }
    } catch (const std::bad_alloc&) {
        qCWarning(lcEditor) << "Out of memory while a float was set up: nothing floats";
        try {
            m_view.Invalidate();
            ShowError(QStringLiteral("Memória insuficiente para copiar a seleção."));
            // The main window is told the state as it is again, and lets go of the float it
            // asked for.
            TellMoving(false);
            TellSelecting(!m_selection.empty());
            Post(WM_SRC_RELEASE, 0, 0);
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "Telling of a float that did not start failed:" << e.what();
        }
    }
}

void TPageEditController::InsertFloating(TZkControl* obj) {
    if (!obj) return;
    StartFloat(
        [&] {
            m_view.TakeFocus(false);
            EndRubberBand();
            // A conduit being drawn ends first: the float takes the mouse.
            if (IsDrawingConduit()) CancelConnecting();
            m_view.Canvas().Zoom = m_zoom;
        },
        [&] {
            const int width = obj->Bounds.Width();
            const int height = obj->Bounds.Height();
            obj->MoveTo({-width, -height});
            obj->SetCanvas(&m_view.Canvas());
            m_tool = TEditTool::Floating;
            m_floatIsCopy = false;
            SelectOnly(obj);
            m_pressed = true;
            SyncOffset();
            const int x = -width * m_zoom + m_zoom / 2 - m_view.Scroll(TScrollAxis::Horz).Position;
            const int y = -height * m_zoom + m_zoom / 2 - m_view.Scroll(TScrollAxis::Vert).Position;
            m_floatMoved = false;
            m_floatAnchor = m_lastMouse;
            m_mouseSeen = false;
            BeginMove(x, y);
        });
}

void TPageEditController::PasteFloating(TZkPageSource& clipboard) {
    if (clipboard.Count() == 0) {
        Post(WM_SRC_RELEASE, 0, 0);
        return;
    }
    StartFloat(
        [&] {
            m_view.TakeFocus(false);
            m_view.Repaint();
            EndRubberBand();
            // A conduit being drawn ends first: the float takes the mouse.
            if (IsDrawingConduit()) CancelConnecting();
            m_view.Canvas().Zoom = m_zoom;
        },
        [&] {
            // A running value of 0 counts as not yet set.
            int left = 0, top = 0, right = 0, bottom = 0;
            for (int i = 0; i < clipboard.Count(); ++i) {
                const TZkControl* c = AsControl(clipboard.GetChild(i));
                if (!c) continue;
                const TRect b = Normalized(c->Bounds);
                if (left == 0 || b.Left < left) left = b.Left;
                if (top == 0 || b.Top < top) top = b.Top;
                if (right == 0 || b.Right > right) right = b.Right;
                if (bottom == 0 || b.Bottom > bottom) bottom = b.Bottom;
            }
            m_pressPoint = {0, 0};
            for (int i = 0; i < clipboard.Count(); ++i)
                if (TZkControl* c = AsControl(clipboard.GetChild(i))) c->SetCanvas(&m_view.Canvas());
            m_tool = TEditTool::Floating;
            m_floatIsCopy = false;
            SelectOnly(nullptr);
            for (int i = 0; i < clipboard.Count(); ++i) Select(AsControl(clipboard.GetChild(i)));
            m_pressed = true;
            SyncOffset();
            const int x = (left + (right - left) / 2) * m_zoom - m_view.Scroll(TScrollAxis::Horz).Position;
            const int y = (top + (bottom - top) / 2) * m_zoom - m_view.Scroll(TScrollAxis::Vert).Position;
            m_floatMoved = false;
            m_floatAnchor = m_lastMouse;
            BeginMove(x, y);
            m_floatIsCopy = true;
        });
}

void TPageEditController::CopySelection(TZkPageSource& clipboard) {
    if (CopySelectionInto(clipboard)) PasteFloating(clipboard);
}

bool TPageEditController::CopySelectionInto(TZkPageSource& clipboard) {
    try {
        return CopySelectionOrThrow(clipboard);
    } catch (const std::bad_alloc&) {
        // Nothing of the page changed: only the clipboard page holds what the copy got to.
        qCWarning(lcEditor) << "Out of memory while copying the selection";
        clipboard.Clear();
        ShowError(QStringLiteral("Memória insuficiente para copiar a seleção."));
        return false;
    }
}

bool TPageEditController::CopySelectionOrThrow(TZkPageSource& clipboard) {
    clipboard.Clear();
    std::vector<TGUID> selected;
    {
        QBuffer memory;
        memory.open(QIODevice::ReadWrite);
        // Only the selection and what it is wired to are written: the rest of the page would
        // be read only to be thrown away. Writing gives every object without identity a new
        // one: copies keep the identities of the objects they copy, which is how the selected
        // ones are found again.
        const std::vector<TZkSourceObject*> chosen(m_selection.begin(), m_selection.end());
        if (!m_page->SaveChildrenToStream(memory, chosen)) return false;
        for (const TZkControl* c : m_selection) selected.push_back(c->GUID());
        memory.seek(0);
        clipboard.Kind = m_page->Kind;
        bool loaded = false;
        try {
            loaded = clipboard.LoadTree(memory);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const EZkError& e) {
            qCWarning(lcEditor) << "Copying the selection failed:" << e.message();
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "Copying the selection failed:" << e.what();
        }
        if (!loaded) {
            clipboard.Clear();
            return false;
        }
    }
    clipboard.EnsureGUID();
    // The copy holds the selection and its neighbours; what was not selected goes, each group
    // in one pass, as from a copy of the whole page.
    const std::unordered_set<TGUID, GuidHash> chosen(selected.begin(), selected.end());
    auto isSelected = [&](const TZkSourceObject* o) { return chosen.contains(o->GUID()); };
    auto removeWhere = [&](auto&& leaves) {
        std::vector<const TZkSourceObject*> going;
        for (const auto& child : clipboard.Children.Items())
            if (leaves(child.get())) going.push_back(child.get());
        if (!going.empty()) (void)clipboard.RemoveChildren(going);
    };
    // Conduits that were not selected go first.
    removeWhere([&](const TZkSourceObject* o) { return dynamic_cast<const TZkConduit*>(o) && !isSelected(o); });
    // Selected conduits attached to an unselected element go with it.
    std::unordered_set<const TZkSourceObject*> attached;
    for (const auto& child : clipboard.Children.Items()) {
        auto* block = dynamic_cast<TZkBlock*>(child.get());
        if (!block || dynamic_cast<TZkConduit*>(block) || isSelected(block)) continue;
        ForEachJoined(*block, [&](TZkBlock* joined) {
            if (auto* conduit = dynamic_cast<TZkConduit*>(joined)) attached.insert(conduit);
        });
    }
    removeWhere([&](const TZkSourceObject* o) { return attached.contains(o); });
    removeWhere([&](const TZkSourceObject* o) { return !dynamic_cast<const TZkConduit*>(o) && !isSelected(o); });
    clipboard.RemoveIdleHooks();
    return true;
}

void TPageEditController::CancelFloating(TZkControl* obj, bool withUndo) {
    if (IsFloating()) {
        LeaveFloat();
        if (IsMoving()) EndMove(withUndo);
    }
    if (obj) obj->SetCanvas(nullptr);
}

void TPageEditController::BeginRubberBand(int x, int y, TShiftState shift, TMouseButton button) {
    if (IsRubberBanding()) return;
    m_pressButton = button;
    m_pressShift = shift;
    if (!m_view.CanTakeFocus()) return;
    m_view.TakeFocus(true);
    m_bandRect = {x, y, x, y};
    m_bandDrawn = false;
    m_tool = TEditTool::RubberBand;
}

void TPageEditController::DrawRubberBand(bool repaint) {
    if (repaint) {
        m_view.Repaint();
        m_bandDrawn = true;
    } else {
        m_bandDrawn = !m_bandDrawn;
    }
    const TRect band = Normalized(m_bandRect);
    m_view.DrawBand(band);
}

void TPageEditController::EndRubberBand() {
    if (!IsRubberBanding()) return;
    SelectOnly(nullptr);
    m_tool = TEditTool::Idle;
    if (m_bandDrawn) DrawRubberBand(false);
    m_bandRect = Normalized(m_bandRect);
    SelectInRect(m_bandRect);
}

// ---------------------------------------------------------------------------------------
// Deleting

int TPageEditController::DeleteSelection(bool pasteMode) {
    if (!m_selecting) return 0;
    // What goes is gathered first and taken off the page in one pass at the end: a search of the
    // child list and a notice to every pin for each object made deleting or pasting many objects
    // on a large page take seconds (each went through the whole page).
    const std::unordered_set<const TZkSourceObject*> onPage = PageChildren();
    std::vector<const TZkSourceObject*> going;
    std::unordered_set<const TZkSourceObject*> goingSet;
    std::unordered_map<const TZkControl*, std::size_t> selectedAt;
    for (std::size_t i = 0; i < m_selection.size(); ++i) selectedAt.emplace(m_selection[i], i);
    auto ownedByPage = [&](const TZkControl* c) {
        return c && c->Owner() == m_page.get() && onPage.contains(c) && !goingSet.contains(c);
    };
    auto drop = [&](const TZkControl* c) {
        if (goingSet.insert(c).second) going.push_back(c);
    };
    // Entries are emptied (nullptr) as their objects are marked to go.
    auto freeEntry = [&](std::size_t i) {
        drop(m_selection[i]);
        m_selection[i] = nullptr;
    };
    auto freeConduit = [&](TZkConduit* conduit) {
        auto it = selectedAt.find(conduit);
        if (it != selectedAt.end() && m_selection[it->second] == conduit)
            freeEntry(it->second);
        else
            drop(conduit);
    };

    if (!pasteMode)
        for (std::size_t i = 0; i < m_selection.size(); ++i)
            if (dynamic_cast<TZkConduit*>(m_selection[i]) && ownedByPage(m_selection[i])) freeEntry(i);

    for (std::size_t i = 0; i < m_selection.size(); ++i) {
        auto* block = dynamic_cast<TZkBlock*>(m_selection[i]);
        if (!block || dynamic_cast<TZkConduit*>(block) || !ownedByPage(block)) continue;
        if (pasteMode && IsClassAllowed(block->ClassName())) continue;
        ForEachJoined(*block, [&](TZkBlock* joined) {
            auto* conduit = dynamic_cast<TZkConduit*>(joined);
            if (conduit && ownedByPage(conduit)) freeConduit(conduit);
        });
    }

    int count = 0;
    for (std::size_t i = 0; i < m_selection.size(); ++i) {
        TZkControl* c = m_selection[i];
        if (!ownedByPage(c)) continue;
        if (pasteMode && IsClassAllowed(c->ClassName())) continue;
        freeEntry(i);
        ++count;
    }
    std::erase_if(m_highlights, [&](const TZkControl* c) { return goingSet.contains(c); });
    if (!going.empty()) (void)m_page->RemoveChildren(going);

    if (pasteMode) {
        std::erase(m_selection, nullptr);
        return count;
    }
    // Objects the page does not own (a floating insertion's) stay selected.
    std::erase(m_selection, nullptr);
    if (m_selection.empty() || !IsFloating()) {
        m_selection.clear();
        SelectOnly(nullptr);
    }
    RemoveIdleHooks();
    m_view.Repaint();
    SaveUndoState();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Files

bool TPageEditController::LoadFromFile(const QString& name) {
    m_view.TakeFocus(false);
    m_view.Canvas().Zoom = m_zoom;
    SelectOnly(nullptr);
    HighlightOnly(nullptr);
    try {
        if (!m_page->LoadFromFile(name)) return false;
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Loading" << name << "failed:" << e.message();
        return false;
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "Loading" << name << "failed:" << e.what();
        return false;
    }
    m_page->SetCanvas(&m_view.Canvas());
    // The history belongs to the page that was there before.
    ClearUndo();
    SaveUndoState();
    m_modified = false;
    m_view.PageChanged();
    m_view.Repaint();
    return true;
}

bool TPageEditController::SaveToFile(const QString& name) {
    const bool ok = m_page->SaveToFile(name);
    if (ok) m_modified = false;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Undo

QByteArray TPageEditController::TakeSnapshot() {
    // The header and the macro records go first, so that page and macro property edits are
    // undone with the rest; then the page's object stream.
    //
    // The stream is written into the room of a snapshot the history let go, straight into the
    // array: opened write-only (not appending) the object stream writes it without a device
    // call per field, and with the array already as long as its room, without growing it per
    // field. The stream writes from start to end, so where it stops is the snapshot's end.
    QByteArray bytes = m_undo.SpareBuffer();
    ByteWriter out(bytes);
    m_page->Header.write(out);
    m_page->MacroInfo.write(out);
    m_page->MacroExtra.write(out);
    const qsizetype records = bytes.size();
    bytes.resize(std::max(bytes.capacity(), records));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    buffer.seek(records);
    if (!m_page->TZkSrcContainer::SaveToStream(buffer)) qCWarning(lcEditor) << "Undo snapshot failed";
    bytes.resize(buffer.pos());
    return bytes;
}

void TPageEditController::SaveUndoState() {
    m_undo.Push(TakeSnapshot());
    m_modified = true;
}

void TPageEditController::StartHistory() {
    ClearUndo();
    m_undo.Push(TakeSnapshot());
}

void TPageEditController::KeepUnrecordedEdit() {
    // An edit that took no snapshot of its own is recorded now, so that an undo or a redo never
    // throws it away.
    if (m_undo.Pos() < 0) return;
    QByteArray now = TakeSnapshot();
    if (now != m_undo.At(m_undo.Pos())) {
        m_undo.Push(std::move(now));
        m_modified = true;
    } else {
        m_undo.Recycle(std::move(now));
    }
}

bool TPageEditController::CanUndo() const { return m_undo.HasPrevious() && !IsHistoryBusy(); }

bool TPageEditController::CanRedo() const { return m_undo.HasNext() && !IsHistoryBusy(); }

bool TPageEditController::RestoreSnapshot(const QByteArray& snapshot) {
    // The page as it is now, to go back to when the snapshot does not load whole.
    QByteArray current = TakeSnapshot();
    auto load = [this](const QByteArray& bytes) {
        m_page->Clear();
        bool ok = false;
        try {
            ByteReader in(bytes);
            TZkPageHeader header;
            header.read(in);
            m_page->MacroInfo.read(in);
            m_page->MacroExtra.read(in);
            m_page->SetHeader(header);
            // The object stream read where it lies in the snapshot, not copied out of it.
            const qsizetype records = TZkPageHeader::Size + TZkMacroPageInfo::Size + TZkMacroPageExtra::Size;
            QByteArray rest = QByteArray::fromRawData(bytes.constData() + records, bytes.size() - records);
            QBuffer buffer(&rest);
            buffer.open(QIODevice::ReadOnly);
            ok = m_page->TZkSrcContainer::LoadFromStream(buffer);
        } catch (const EZkError& e) {
            qCWarning(lcEditor) << "Undo restore failed:" << e.message();
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "Undo restore failed:" << e.what();
        }
        m_page->SetCanvas(&m_view.Canvas());
        return ok;
    };
    const QString fileName = m_page->FileName;
    const bool ok = load(snapshot);
    if (!ok && !load(current)) qCWarning(lcEditor) << "The page could not be put back after a failed undo";
    m_page->FileName = fileName;
    m_undo.Recycle(std::move(current));
    return ok;
}

void TPageEditController::Undo() {
    if (IsHistoryBusy()) return;
    KeepUnrecordedEdit();
    if (!CanUndo()) return;
    SelectOnly(nullptr);
    HighlightOnly(nullptr);
    m_view.TakeFocus(false);
    m_view.Canvas().Zoom = m_zoom;
    const bool ok = RestoreSnapshot(m_undo.At(m_undo.Pos() - 1));
    m_view.PageChanged(); // the paper may differ
    m_view.Repaint();
    if (!ok) return;
    m_undo.StepBack();
    // The page now differs from what was loaded or saved: closing must offer to save it.
    m_modified = true;
}

void TPageEditController::Redo() {
    if (!CanRedo()) return;
    KeepUnrecordedEdit();
    if (!CanRedo()) return;
    SelectOnly(nullptr);
    HighlightOnly(nullptr);
    m_view.TakeFocus(false);
    m_view.Canvas().Zoom = m_zoom;
    const bool ok = RestoreSnapshot(m_undo.At(m_undo.Pos() + 1));
    m_view.PageChanged(); // the paper may differ
    m_view.Repaint();
    if (!ok) return;
    m_undo.StepForward();
    // The page now differs from what was loaded or saved: closing must offer to save it.
    m_modified = true;
}

std::vector<int> TPageEditController::ChildrenNear(const TRect& area, int margin) {
    std::vector<int> near;
    m_index.Sync(*m_page);
    m_index.Query(GridAreaOf(m_view.Canvas(), area, margin + kIndexMargin), near);
    return near;
}

TZkControl* TPageEditController::ChildAt(TMouseButton button, TShiftState shift, int x, int y) {
    // As the page's hit test: the children from the first to the last, the first hit wins.
    for (int i : ChildrenNear(TRect{x, y, x + 1, y + 1}, 0)) {
        TZkControl* child = AsControl(m_page->GetChild(i));
        if (!child) continue;
        TZkControl* hit = nullptr;
        child->HitTest(button, shift, hit, y, x, 0);
        if (hit) return hit;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Mouse

void TPageEditController::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A press begins the next action: what the status bar said of the last one goes.
    ClearHint();
    m_view.TakeFocus(true);
    SyncOffset();
    if (IsDrawingConduit()) {
        if (button == TMouseButton::mbLeft && m_newConduit && SelectedObject() == m_newConduit) {
            bool handled = false;
            m_newConduit->MouseDown(handled, button, shift, y, x);
        }
        return;
    }
    if (IsFloating()) {
        if (button == TMouseButton::mbLeft) EndMove(true);
        return;
    }
    TZkControl* hit = ChildAt(button, shift, x, y);
    m_pressed = true;
    m_dragged = false;
    m_pressButton = button;
    m_pressShift = shift;
    m_pressPoint = {x, y};
    const bool multi = (shift & ssShift) && m_multiSelect;
    if (!hit) {
        SelectOnly(nullptr);
    } else if (std::find(m_selection.begin(), m_selection.end(), hit) == m_selection.end()) {
        if (multi)
            Select(hit);
        else
            SelectOnly(hit);
    } else if (multi) {
        Deselect(hit);
    }
    if (button == TMouseButton::mbLeft && m_selection.empty()) BeginRubberBand(x, y, shift, button);
}

void TPageEditController::MouseMove(TShiftState shift, int x, int y) {
    // The button pressed here is up, yet its release never arrived (another window took it):
    // the press ends before this move, which must not drag anything.
    if (m_pressed && !IsFloating() && !(shift & HeldBit(m_pressButton))) LoseMouse();
    // The pointer moved on: what the status bar said of the last action goes (the free pin's
    // text describes where the pointer is, and is looked at again below).
    if (!m_pinHint && (!m_mouseSeen || TPoint{x, y} != m_lastMouse)) ClearHint();
    SyncOffset();
    if (!m_floatMoved && (std::abs(x - m_floatAnchor.X) > m_zoom / 2 || std::abs(y - m_floatAnchor.Y) > m_zoom / 2))
        m_floatMoved = true;
    m_mouseSeen = true;
    m_lastMouse = {x, y};

    if (IsDrawingConduit()) {
        bool over = false;
        m_page->HoverConnection(TMouseButton::mbLeft, shift, over, m_newConduit, y, x);
        if (!over && SelectedObject()) {
            bool handled = false;
            SelectedObject()->MouseMove(this, shift, handled, y, x);
        }
        return;
    }
    if (m_pressed && !m_dragged &&
        (std::abs(x - m_pressPoint.X) > kDragThreshold || std::abs(y - m_pressPoint.Y) > kDragThreshold))
        m_dragged = true;
    if (!m_pressed) {
        if (!IsMoving() && !IsRubberBanding()) UpdatePinHint(x, y);
        return;
    }

    if (m_selecting && !IsMoving()) {
        if (std::abs(x - m_pressPoint.X) <= kDragThreshold && std::abs(y - m_pressPoint.Y) <= kDragThreshold) return;
        if (m_pressButton != TMouseButton::mbLeft) return;
        BeginMove(m_pressPoint.X, m_pressPoint.Y);
        return;
    }
    if (IsMoving()) {
        const int width = m_view.Scroll(TScrollAxis::Horz).Client;
        const int height = m_view.Scroll(TScrollAxis::Vert).Client;
        if (x < 2 || y < 2 || x >= width - 1 || y >= height - 1) return;
        const TPoint g = ClampedDragPoint(PixelToGridPoint(x, y));
        const std::vector<TZkControl*> moving = m_selection;
        for (TZkControl* c : moving) {
            bool done = false;
            if (!c->CanDropAt(done, m_gridBounds, g.Y, g.X)) return;
        }
        {
            InvalidationBatch batch(m_view);
            for (TZkControl* c : moving) {
                c->Invalidate();
                bool handled = false;
                c->DragTo(handled, g.Y, g.X);
            }
        }
        m_dragPoint = g;
        return;
    }
    if (IsRubberBanding()) {
        if (m_bandDrawn) DrawRubberBand(false);
        // Both axes are always tried.
        const bool scrolledH = AutoScrollBand(TScrollAxis::Horz, x, m_bandRect.Left);
        const bool scrolledV = AutoScrollBand(TScrollAxis::Vert, y, m_bandRect.Top);
        const bool scrolled = scrolledH || scrolledV;
        if (scrolled) m_view.Repaint();
        m_bandRect.Right = x;
        m_bandRect.Bottom = y;
        DrawRubberBand(false);
    }
}

void TPageEditController::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    SyncOffset();
    if (!IsFloating()) m_pressed = false;
    if (IsDrawingConduit()) {
        ConduitRelease(button, shift, x, y);
        return;
    }
    const TEditTool before = m_tool;
    if (m_tool == TEditTool::Moving) EndMove(true);
    if (IsRubberBanding() && button == m_pressButton) EndRubberBand();
    if (before == TEditTool::Moving || before == TEditTool::Floating || before == TEditTool::RubberBand || SelCount() != 1 ||
        m_dragged)
        return;
    TZkControl* object = SelectedObject();
    bool handled = false;
    object->MouseUp(this, button, handled, y, x, shift);
    // The object may have started a conduit or a branch: the selection is read again.
    if (!handled && button == TMouseButton::mbRight && SelCount() == 1 && m_onEditSelectedProps) m_onEditSelectedProps();
}

void TPageEditController::ConduitRelease(TMouseButton button, TShiftState shift, int x, int y) {
    if (!m_newConduit) return;
    if (button == TMouseButton::mbRight) {
        FinishConduit(nullptr, x, y);
        return;
    }
    if (button != TMouseButton::mbLeft) return;
    TZkControl* found = nullptr;
    if (m_page->ConnectionAt(button, shift, found, y, x) && found) {
        FinishConduit(found, x, y);
        return;
    }
    if (TZkControl* first = SelectedObject()) {
        bool handled = false;
        first->MouseUp(this, button, handled, y, x, shift);
    }
}

void TPageEditController::KeyEscape() {
    ClearHint();
    if (IsFloating()) {
        const std::intptr_t result = Send(WM_SRC_RELEASE, 0, 0);
        // The main window may have ended the insertion itself while the message ran.
        if (IsFloating()) {
            if (result != 0 && SelectedObject()) FreeFromPage(SelectedObject());
            LeaveFloat();
            if (IsMoving()) EndMove(true);
        }
    } else if (IsDrawingConduit()) {
        CancelConnecting();
    }
    m_view.Repaint();
}

void TPageEditController::KeyDown() {
    // What the status bar said of the last action goes; the free pin's text stays, the pointer
    // is still over the pin.
    if (!m_pinHint) ClearHint();
}

void TPageEditController::KeyDelete() {
    ClearHint();
    if (IsDrawingConduit()) CancelConnecting();
    DeleteSelection(false);
}

void TPageEditController::LoseMouse() {
    if (!m_pressed || IsFloating()) return;
    m_pressed = false;
    m_dragged = false;
    if (IsMoving()) EndMove(true);
    if (IsRubberBanding()) EndRubberBand();
}

void TPageEditController::FocusLost() {
    EndRubberBand();
    ClearPinHint();
}

void TPageEditController::LeaveFloat() {
    // The float's own press ends with it.
    m_pressed = false;
    m_selection.clear();
    SelectOnly(nullptr);
    if (m_tool == TEditTool::Floating) m_tool = TEditTool::Moving;
    m_floatIsCopy = false;
}

bool TPageEditController::AutoScrollBand(TScrollAxis axis, int& pointer, int& anchor) {
    const TScrollInfo s = m_view.Scroll(axis);
    if (!s.BarVisible) return false;
    if (pointer < 0 && s.Position > 0) {
        const int step = std::min(s.Position, m_zoom);
        m_view.ScrollTo(axis, s.Position - step);
        anchor += step;
        pointer = 0;
        return true;
    }
    if (pointer >= s.Client) {
        const int rest = s.Range - (s.Client + s.Position);
        if (rest > 0) {
            const int step = std::min(m_zoom, rest);
            m_view.ScrollTo(axis, s.Position + step);
            anchor -= step;
            pointer = s.Client;
            return true;
        }
    }
    return false;
}
