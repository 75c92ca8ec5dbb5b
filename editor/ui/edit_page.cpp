#include "editor/ui/edit_page.h"

#include "editor/grid.h"
#include "editor/logging.h"
#include "editor/title_block.h"
#include "model/base/byte_io.h"
#include "model/base/errors.h"
#include "model/diagram/conduit.h"
#include "model/diagram/element_colors.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/primitive.h"
#include "model/diagram/segment.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStatusTipEvent>

#include <algorithm>
#include <exception>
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

TMouseButton ButtonOf(Qt::MouseButton button) {
    if (button == Qt::RightButton) return TMouseButton::mbRight;
    if (button == Qt::MiddleButton) return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

Qt::MouseButton QtButtonOf(TMouseButton button) {
    if (button == TMouseButton::mbRight) return Qt::RightButton;
    if (button == TMouseButton::mbMiddle) return Qt::MiddleButton;
    return Qt::LeftButton;
}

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

} // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

TEditPage::TEditPage(QWidget* owner, TSrcWindowHost* host)
    : TPageScroller(owner), PageSource(std::make_unique<TZkPageSource>(nullptr)), m_host(host) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    PageSource->SetCanvas(&Canvas());
    Canvas().Zoom = Zoom;
    UpdatePageColour();
    ApplyZoom();
}

TEditPage::~TEditPage() {
    Selection.clear();
    Highlights.clear();
    BackBitmap = QImage();
    UndoList.Clear();
    // The page goes before the canvas it paints on.
    PageSource.reset();
}

// ---------------------------------------------------------------------------------------
// Messages

void TEditPage::Post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    if (!m_host) return;
    TSrcWindowHost* host = m_host;
    QMetaObject::invokeMethod(
        this, [host, message, wParam, lParam] { host->SrcMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

std::intptr_t TEditPage::Send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) {
    return m_host ? m_host->SrcMessage(message, wParam, lParam) : 0;
}

void TEditPage::SetState(TEditPageState bits) {
    State |= bits;
    if (bits & Moving) {
        auto* box = SelCount() == 1 ? dynamic_cast<TZkSizeBox*>(SelectedObject()) : nullptr;
        Post(WM_SRC_MOVING, 1, box && box->Resizing ? 1 : 0);
    }
    if (bits & Selecting) Post(WM_SRC_SELECTION, 1, SelCount());
    if (bits & Connecting) Post(WM_SRC_CONDUITDRAW, 1, 0);
}

void TEditPage::ClearState(TEditPageState bits) {
    State &= TEditPageState(~bits);
    if (bits & Moving) Post(WM_SRC_MOVING, 0, 0);
    if (bits & Selecting) Post(WM_SRC_SELECTION, 0, 0);
    if (bits & Connecting) Post(WM_SRC_CONDUITDRAW, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Coordinates

void TEditPage::SyncOffset() {
    Canvas().OffsetX = -HorzPosition();
    Canvas().OffsetY = -VertPosition();
}

TPoint TEditPage::PixelToGridPoint(int x, int y) const {
    return {PixelToGrid(x, -HorzPosition(), Zoom), PixelToGrid(y, -VertPosition(), Zoom)};
}

void TEditPage::scrollContentsBy(int dx, int dy) {
    TPageScroller::scrollContentsBy(dx, dy);
    SyncOffset();
}

// ---------------------------------------------------------------------------------------
// Ownership

void TEditPage::Forget(const TZkSourceObject* object) {
    if (!object) return;
    std::erase(Selection, object);
    std::erase(Highlights, object);
    if (NewConduit == object) NewConduit = nullptr;
    if (ConduitTarget == object) ConduitTarget = nullptr;
    if (StartConn && StartConn->Owner() == object) StartConn = nullptr;
    if (Selection.empty() && (State & Selecting)) ClearState(Selecting);
}

void TEditPage::FreeFromPage(TZkSourceObject* object) {
    if (!object) return;
    if (object->Owner() != PageSource.get() || PageSource->IndexOfChild(object) < 0) {
        // Held by another container (the clipboard page during a floating insertion).
        std::erase(Selection, object);
        return;
    }
    Forget(object);
    std::unique_ptr<TZkSourceObject> gone = PageSource->Remove(object, true);
}

void TEditPage::RemoveIdleHooks() {
    std::unordered_set<const TZkSourceObject*> before;
    for (const auto& child : PageSource->Children.Items())
        if (dynamic_cast<TZkHook*>(child.get()) || dynamic_cast<TZkConduit*>(child.get())) before.insert(child.get());
    // Whatever RemoveIdleHooks may free is a hook or a conduit: forget those that go.
    std::vector<TZkControl*> watched;
    for (TZkControl* c : Selection)
        if (before.count(c)) watched.push_back(c);
    for (TZkControl* c : Highlights)
        if (before.count(c)) watched.push_back(c);
    PageSource->RemoveIdleHooks();
    std::unordered_set<const TZkSourceObject*> after;
    for (const auto& child : PageSource->Children.Items()) after.insert(child.get());
    for (TZkControl* c : watched)
        if (!after.count(c)) {
            std::erase(Selection, c);
            std::erase(Highlights, c);
        }
    if (Selection.empty() && (State & Selecting)) ClearState(Selecting);
}

// ---------------------------------------------------------------------------------------
// Selection

TZkControl* TEditPage::Selected(int i) const { return i >= 0 && i < SelCount() ? Selection[std::size_t(i)] : nullptr; }

void TEditPage::Select(TZkControl* object) {
    if (!object || std::find(Selection.begin(), Selection.end(), object) != Selection.end()) return;
    if (Selection.empty()) {
        Canvas().MultiSelection = 0;
    } else {
        Canvas().MultiSelection = 1;
        Selection.back()->Invalidate();
    }
    Selection.push_back(object);
    object->SetSelected(true);
    SetState(Selecting);
}

void TEditPage::Deselect(TZkControl* object) {
    auto it = object ? std::find(Selection.begin(), Selection.end(), object) : Selection.end();
    if (it == Selection.end()) return;
    object->SetSelected(false);
    Selection.erase(it);
    if (Canvas().MultiSelection && Selection.size() <= 1) {
        Canvas().MultiSelection = 0;
        if (!Selection.empty()) Selection.front()->Invalidate();
    }
    if (Selection.empty()) SelectOnly(nullptr);
}

void TEditPage::SelectOnly(TZkControl* object, bool scroll) {
    const std::vector<TZkControl*> old = std::move(Selection);
    Selection.clear();
    for (TZkControl* c : old) c->SetSelected(false);
    Select(object);
    if (Selection.empty()) ClearState(Selecting);
    if (scroll) ScrollIntoView(object);
}

void TEditPage::SelectInRect(const TRect& rect) {
    SyncOffset();
    SelectOnly(nullptr);
    InvalidationBatch batch(*this);
    for (int i : ChildrenNear(rect, 0)) {
        TZkControl* child = AsControl(PageSource->GetChild(i));
        if (!child || !child->IntersectsRect(rect)) continue;
        Select(child);
        if (!MultiSelect) break;
    }
    Canvas().MultiSelection = SelCount() > 1 ? 1 : 0;
}

void TEditPage::ScrollIntoView(TZkControl* object) {
    if (!object) return;
    SyncOffset();
    const TRect r = object->PixelRect().Inflated(2 * Zoom, 2 * Zoom);
    int h = HorzPosition();
    int v = VertPosition();
    if (r.Right > ClientWidth()) h = HorzPosition() + r.Right - ClientWidth();
    if (r.Left < 0) h = HorzPosition() + r.Left;
    if (r.Bottom > ClientHeight()) v = VertPosition() + r.Bottom - ClientHeight();
    if (r.Top < 0) v = VertPosition() + r.Top;
    SetHorzPosition(h);
    SetVertPosition(v);
    SyncOffset();
}

void TEditPage::HighlightOnly(TZkControl* object, bool scroll) {
    if (!Highlights.empty()) Highlights.back()->Invalidate();
    const std::vector<TZkControl*> old = std::move(Highlights);
    Highlights.clear();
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
        Highlights.push_back(object);
        object->SetHighlighted(true);
    }
    if (scroll) ScrollIntoView(object);
}

bool TEditPage::CanCopySelection() const {
    if (State & TEditPageState(~Selecting)) return false;
    return std::any_of(Selection.begin(), Selection.end(),
                       [](TZkControl* c) { return !dynamic_cast<TZkConduit*>(c) && !dynamic_cast<TZkHook*>(c); });
}

void TEditPage::CountObjects(int& blocks, int& primitives, int& hooks, int& conduits, int& labels) const {
    blocks = primitives = hooks = conduits = labels = 0;
    for (const auto& child : PageSource->Children.Items()) {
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

bool TEditPage::IsClassAllowed(const char* className) const {
    const QByteArray name(className ? className : "");
    if (PageKind() == TZkPageSource::KindPage) return name != "TZkMacConnIN" && name != "TZkMacConnOUT";
    if (PageKind() == TZkPageSource::KindMacroPage) return name != "TZkLabel";
    return true;
}

bool TEditPage::IsClassNameAllowed(const QString& name) const { return IsClassAllowed(name.toLatin1().constData()); }

// ---------------------------------------------------------------------------------------
// Conduits

void TEditPage::BeginConduit(TZkConnection* conn) {
    if (!conn) return;
    m_branchBase.clear();
    NewConduit = PageSource->AddNewChild<TZkConduit>();
    StartConn = conn;
    ConduitTarget = nullptr;
    const TPoint origin = conn->Origin();
    const TPoint base = PageSource->Origin();
    NewConduit->MoveTo({origin.X - base.X, origin.Y - base.Y});
    SelectOnly(NewConduit);
    SetState(Editing | Connecting);
    NewConduit->BeginRoute();
    NewConduit->Invalidate();
}

TZkHook* TEditPage::HookOnConduit(TZkConduit* conduit, int x, int y) {
    SyncOffset();
    TPoint g = PixelToGridPoint(x, y);
    const TPoint base = PageSource->Origin();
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
    TPoint at = g;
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
        return nullptr;
    }
    TZkHook* hook = PageSource->AddNewChild<TZkHook>();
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

void TEditPage::BeginConduitFromConduit(TZkConduit* conduit, int x, int y) {
    if (!conduit) return;
    QByteArray base = TakeSnapshot();
    TZkHook* hook = HookOnConduit(conduit, x, y);
    if (!hook) return;
    BeginConduit(hook->Pin());
    m_branchBase = std::move(base);
}

void TEditPage::ShowConduitMenu(TZkConduit* conduit, int x, int y) { BeginConduitFromConduit(conduit, x, y); }

void TEditPage::CancelConduit() {
    if (NewConduit) {
        TZkConduit* conduit = NewConduit;
        Deselect(conduit);
        FreeFromPage(conduit);
        NewConduit = nullptr;
        StartConn = nullptr;
        ConduitTarget = nullptr;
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
    RemoveIdleHooks();
    ClearState(Editing | Connecting);
    SelectOnly(nullptr);
}

void TEditPage::FinishConduit(TZkControl* target, int x, int y) {
    TZkHook* rememberedHook = nullptr;
    bool finished = false;
    if (NewConduit) {
        ConduitTarget = target;
        if (target && target == StartConn) {
            // A branch's own hook goes with the page put back by the cancel.
            if (m_branchBase.isEmpty()) rememberedHook = dynamic_cast<TZkHook*>(StartConn->Owner());
            CancelConduit();
        } else {
            if (auto* conduit = dynamic_cast<TZkConduit*>(target)) {
                TZkHook* hook = HookOnConduit(conduit, x, y);
                target = hook ? hook->Pin() : nullptr;
                ConduitTarget = target;
                if (!target) return; // nowhere to join (a wired end): the drawing goes on
            }
            if (NewConduit->IsAlignedWithLastSegment(target)) {
                m_branchBase.clear();
                NewConduit->EndRoute(target, StartConn);
                NewConduit->Invalidate();
                finished = true;
                Deselect(NewConduit);
                NewConduit = nullptr;
                StartConn = nullptr;
                ConduitTarget = nullptr;
            } else {
                if (target) target->SetSelected(false);
                CancelConduit();
                ShowHint(
                    QStringLiteral("Condutor cancelado: o último trecho não chega alinhado ao destino. "
                                   "Faça uma curva com um clique antes de soltar sobre o pino."));
            }
        }
    }
    RemoveIdleHooks();
    // The snapshot is taken once the idle hooks are gone, so that it holds what the page shows.
    if (finished) SaveUndoState();
    ClearState(Editing | Connecting);
    const bool hookAlive = rememberedHook && PageSource->IndexOfChild(rememberedHook) >= 0;
    SelectOnly(hookAlive ? rememberedHook : nullptr);
}

void TEditPage::CancelConnecting() {
    CancelConduit();
    if (TZkControl* first = SelectedObject()) first->CancelEdit();
    SelectOnly(nullptr);
}

void TEditPage::ShowHint(const QString& text) {
    m_pinHint = false;
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(window(), &tip);
}

void TEditPage::ClearPinHint() {
    if (m_pinHint) ShowHint(QString());
}

void TEditPage::UpdatePinHint(int x, int y) {
    // A free pin under the pointer says how a conduit is drawn from it (a plain click; a drag
    // moves the block); leaving it clears the text again.
    const TPoint base = PageSource->Origin();
    const TPoint g = PixelToGridPoint(x, y);
    const TPoint at{g.X - base.X, g.Y - base.Y};
    bool overPin = false;
    std::vector<int> near;
    m_index.Sync(*PageSource);
    m_index.Query(TRect{at.X - 1, at.Y - 1, at.X + 1, at.Y + 1}, near);
    for (int position : near) {
        auto* block = dynamic_cast<TZkBlock*>(PageSource->GetChild(position));
        if (!block || dynamic_cast<TZkConduit*>(block) || dynamic_cast<TZkHook*>(block)) continue;
        if (!Normalized(block->Bounds).Inflated(1, 1).Contains(at)) continue;
        for (int i = 0; i < block->GetPins().Count() && !overPin; ++i) {
            TZkConnection* pin = block->GetPins().GetConnection(i);
            overPin = pin && block->IsPinFree(pin) && pin->PointInside(x, y);
        }
        if (overPin) break;
    }
    if (overPin == m_pinHint) return;
    ShowHint(overPin ? QStringLiteral("Pino livre: clique sem arrastar para começar um condutor (arrastar move o bloco).")
                     : QString());
    m_pinHint = overPin;
}

// ---------------------------------------------------------------------------------------
// Moving and the rubber band

void TEditPage::BeginMove(int x, int y) {
    SyncOffset();
    const TPoint g = PixelToGridPoint(x, y);
    auto* conduit = SelCount() == 1 ? dynamic_cast<TZkConduit*>(SelectedObject()) : nullptr;
    std::uint8_t orientation = 0;
    if (conduit && (conduit->BeginSegmentDrag(g.X, g.Y), conduit->GetSelectedSegmentOrientation(orientation))) {
        Post(WM_SRC_SEGMENTGRAB, 1, orientation);
    } else {
        // A conduit selected by the band has no segment grabbed: it moves whole.
        for (TZkControl* c : std::vector<TZkControl*>(Selection)) c->BeginDrag(g.X, g.Y);
    }
    horizontalScrollBar()->setEnabled(false);
    verticalScrollBar()->setEnabled(false);
    m_dragPoint = g;
    SetState(Moving);
    Invalidate();
}

TPoint TEditPage::ClampedDragPoint(TPoint g) const {
    // Whole objects that would leave the page stop at its edge instead of staying behind, so a
    // large selection or a copy follows the pointer as far as the page allows. Resizing and
    // segment drags keep their own limits.
    if (Selection.empty()) return g;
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
    for (const TZkControl* c : Selection) {
        if (const auto* conduit = dynamic_cast<const TZkConduit*>(c)) {
            for (int i = 0; i < conduit->Segments.Count(); ++i) grow(conduit->Segment(i)->Bounds);
            if (conduit->Segments.Count()) continue;
        }
        grow(c->Bounds);
    }
    auto clamp = [](int delta, int low, int high) { return low > high ? delta : std::clamp(delta, low, high); };
    const int dx = clamp(g.X - m_dragPoint.X, GridBounds.Left - box.Left, GridBounds.Right - box.Right);
    const int dy = clamp(g.Y - m_dragPoint.Y, GridBounds.Top - box.Top, GridBounds.Bottom - box.Bottom);
    return {m_dragPoint.X + dx, m_dragPoint.Y + dy};
}

void TEditPage::EndMove(bool withUndo) {
    if (!(State & Moving)) return;
    if (State & Adding) {
        EndFloatingMove(withUndo);
        return;
    }
    for (TZkControl* c : std::vector<TZkControl*>(Selection)) c->EndDrag();
    const bool kept = RouteAroundMovedBlocks();
    horizontalScrollBar()->setEnabled(true);
    verticalScrollBar()->setEnabled(true);
    BackBitmap = QImage();
    RepaintAll = false;
    ClearState(Moving);
    Invalidate();
    // A refused move put the page back to the history's current snapshot: nothing to record.
    if (withUndo && kept) SaveUndoState();
}

bool TEditPage::RouteAroundMovedBlocks() {
    // Conduits that followed a moved block keep their shape where they can; one that now runs
    // over a pin it does not end on, across or along a block's body, or along another conduit,
    // takes a free route instead. When one has none, the move is refused.
    std::vector<TZkConduit*> followed;
    for (TZkControl* c : Selection) {
        auto* block = dynamic_cast<TZkBlock*>(c);
        if (!block || dynamic_cast<TZkConduit*>(block)) continue;
        TZkConnectionList& pins = block->GetPins();
        for (int p = 0; p < pins.Count(); ++p) {
            TZkConnection* pin = pins.GetConnection(p);
            for (int i = 0; pin && i < pin->ConnectedTo.Count(); ++i) {
                TZkConnection* end = pin->ConnectedTo.GetConnection(i);
                auto* conduit = end ? dynamic_cast<TZkConduit*>(end->Block()) : nullptr;
                if (conduit && !conduit->Selected && std::find(followed.begin(), followed.end(), conduit) == followed.end())
                    followed.push_back(conduit);
            }
        }
    }
    if (followed.empty()) return true;
    const TPoint base = PageSource->Origin();
    TZkRouteObstacles obstacles;
    std::vector<std::pair<const TZkConduit*, TRect>> segments;
    for (const auto& child : PageSource->Children.Items()) {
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
    for (TZkConduit* conduit : followed) {
        obstacles.Others.clear();
        for (const auto& [owner, r] : segments)
            if (owner != conduit) obstacles.Others.push_back(r);
        const TZkConduit::TReroute result = conduit->RouteAround(obstacles, GridBounds);
        if (result == TZkConduit::TReroute::NoRoute) {
            RefuseMoveWithoutRoute();
            return false;
        }
        if (result == TZkConduit::TReroute::Rerouted) {
            // What the others avoid from now on is the new route.
            std::erase_if(segments, [conduit](const auto& s) { return s.first == conduit; });
            for (int i = 0; i < conduit->Segments.Count(); ++i) {
                const TZkSegment* s = conduit->Segment(i);
                segments.emplace_back(conduit, TRect{s->Start().X, s->Start().Y, s->End().X, s->End().Y});
            }
        }
    }
    return true;
}

void TEditPage::RefuseMoveWithoutRoute() {
    // The history's current snapshot is the page as it was before the move (every edit takes
    // one): the page goes back to it, with the same objects selected and highlighted.
    if (UndoList.Pos() < 0) {
        qCWarning(lcEditor) << "A conduit found no free route and there is no snapshot to refuse the move with";
        return;
    }
    std::unordered_map<const TZkSourceObject*, int> position;
    for (int i = 0; i < PageSource->Count(); ++i) position.emplace(PageSource->GetChild(i), i);
    auto positionsOf = [&position](const std::vector<TZkControl*>& objects) {
        std::vector<int> out;
        for (const TZkControl* c : objects)
            if (auto it = position.find(c); it != position.end()) out.push_back(it->second);
        return out;
    };
    const std::vector<int> selected = positionsOf(Selection);
    const std::vector<int> highlighted = positionsOf(Highlights);
    const int count = PageSource->Count();
    // The objects about to be freed are only forgotten: the selection state stays as it is.
    Selection.clear();
    Highlights.clear();
    const bool restored = RestoreSnapshot(UndoList.At(UndoList.Pos()));
    auto childAt = [this, count](int i) {
        return PageSource->Count() == count ? dynamic_cast<TZkControl*>(PageSource->GetChild(i)) : nullptr;
    };
    for (int i : selected)
        if (TZkControl* c = childAt(i)) {
            Selection.push_back(c);
            c->SetSelected(true);
        }
    for (int i : highlighted)
        if (TZkControl* c = childAt(i)) {
            Highlights.push_back(c);
            c->SetHighlighted(true);
        }
    if (Selection.empty()) SelectOnly(nullptr);
    if (!restored) {
        // The page stays as the move left it (RestoreSnapshot put it back).
        qCWarning(lcEditor) << "The page could not be put back after a move without a free route";
        return;
    }
    ShowHint(
        QStringLiteral("Movimento cancelado: um condutor ligado não teria caminho livre até o pino "
                       "(sem cruzar blocos, pinos ou outros condutores). Escolha outro lugar."));
}

// ---------------------------------------------------------------------------------------
// Floating insertion

std::unordered_set<const TZkSourceObject*> TEditPage::PageChildren() const {
    std::unordered_set<const TZkSourceObject*> children;
    children.reserve(std::size_t(PageSource->Count()));
    for (const auto& child : PageSource->Children.Items()) children.insert(child.get());
    return children;
}

void TEditPage::MoveOntoPage(const std::unordered_set<const TZkSourceObject*>& onPage) {
    // Taken from their containers (the clipboard page) in one pass each and added to the page
    // at once, in selection order: the page ends in the order one add after another gives.
    std::vector<TZkControl*> arriving;
    std::vector<TZkSrcContainer*> from;
    std::unordered_map<TZkSrcContainer*, std::vector<const TZkSourceObject*>> wanted;
    for (TZkControl* c : Selection) {
        TZkSourceObject* owner = c->Owner();
        if (owner == PageSource.get() && onPage.contains(c)) continue;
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
        it->second->SetOwner(PageSource.get());
        adds.push_back(std::move(it->second));
    }
    // What could be taken stays on the page even when something could not.
    PageSource->Children.AddAll(std::move(adds));
    if (missing) throw EZkError(QStringLiteral("Erro de estrutura interna ao copiar/colar."));
}

void TEditPage::EndFloatingMove(bool withUndo) {
    int count = 0;
    if (!Selection.empty()) {
        // The main window forgets the pending float once the drop is done.
        Post(WM_SRC_RELEASE, 0, 0);
        if (!FloatMoved) {
            // A drop before the mouse left the anchor is a cancel: the main window ends the
            // float here and empties the clipboard page. Nothing changed on the page, so no
            // selection state and no undo snapshot follow.
            Send(WM_SRC_RELEASE, 0, 0);
            if (State & Moving) CancelFloating(nullptr, false);
            return;
        }
        // Everything on the page gets a fresh identity at the next write, so dropped copies can
        // never collide with the objects they were copied from. This happens at the drop, not
        // when the float starts: a float let go leaves the page exactly as it was. The page
        // keeps its own identity, which an undo could not give back.
        const std::unordered_set<const TZkSourceObject*> onPage = PageChildren();
        for (const auto& child : PageSource->Children.Items()) child->ClearGUID();
        MoveOntoPage(onPage);
        for (TZkControl* c : std::vector<TZkControl*>(Selection)) {
            c->EndDrag();
            auto* block = dynamic_cast<TZkBlock*>(c);
            if (!block || dynamic_cast<TZkConduit*>(block)) continue;
            // Conduits attached to a dropped block follow it.
            TZkConnectionList& pins = block->GetPins();
            for (int p = 0; p < pins.Count(); ++p) {
                TZkConnection* pin = pins.GetConnection(p);
                for (int i = 0; pin && i < pin->ConnectedTo.Count(); ++i) {
                    TZkConnection* end = pin->ConnectedTo.GetConnection(i);
                    auto* other = end ? dynamic_cast<TZkControl*>(end->Block()) : nullptr;
                    if (other && other != block) other->EndDrag();
                }
            }
        }
        count = DeleteSelection(true);
        SetState(Selecting);
    } else {
        ClearState(Selecting);
    }
    if (!(State & Copying) || count > 0) SelectOnly(nullptr);
    ClearState(Moving | Adding | Copying);
    BackBitmap = QImage();
    RepaintAll = false;
    horizontalScrollBar()->setEnabled(true);
    verticalScrollBar()->setEnabled(true);
    Invalidate();
    if (withUndo) SaveUndoState();
    if (count > 0) {
        Selection.clear();
        if (State & Selecting) ClearState(Selecting);
        RemoveIdleHooks();
        Post(WM_SRC_INCOMPATREMOVED, count, 0);
    }
}

void TEditPage::InsertFloating(TZkControl* obj) {
    if (!obj) return;
    setFocus(Qt::OtherFocusReason);
    EndRubberBand();
    Canvas().Zoom = Zoom;
    const int width = obj->Bounds.Width();
    const int height = obj->Bounds.Height();
    obj->MoveTo({-width, -height});
    obj->SetCanvas(&Canvas());
    SetState(Adding);
    SelectOnly(obj);
    Pressed = true;
    SyncOffset();
    const int x = -width * Zoom + Zoom / 2 - HorzPosition();
    const int y = -height * Zoom + Zoom / 2 - VertPosition();
    FloatMoved = false;
    FloatAnchor = LastMouse;
    MouseSeen = false;
    BeginMove(x, y);
}

void TEditPage::PasteFloating(TZkPageSource& clipboard) {
    if (clipboard.Count() == 0) {
        Post(WM_SRC_RELEASE, 0, 0);
        return;
    }
    setFocus(Qt::OtherFocusReason);
    Repaint();
    EndRubberBand();
    Canvas().Zoom = Zoom;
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
    PressPoint = {0, 0};
    for (int i = 0; i < clipboard.Count(); ++i)
        if (TZkControl* c = AsControl(clipboard.GetChild(i))) c->SetCanvas(&Canvas());
    SetState(Adding);
    SelectOnly(nullptr);
    for (int i = 0; i < clipboard.Count(); ++i) Select(AsControl(clipboard.GetChild(i)));
    Pressed = true;
    SyncOffset();
    const int x = (left + (right - left) / 2) * Zoom - HorzPosition();
    const int y = (top + (bottom - top) / 2) * Zoom - VertPosition();
    FloatMoved = false;
    FloatAnchor = LastMouse;
    BeginMove(x, y);
    SetState(Copying);
}

void TEditPage::CopySelection(TZkPageSource& clipboard) {
    if (CopySelectionInto(clipboard)) PasteFloating(clipboard);
}

bool TEditPage::CopySelectionInto(TZkPageSource& clipboard) {
    clipboard.Clear();
    std::vector<TGUID> selected;
    {
        QBuffer memory;
        memory.open(QIODevice::ReadWrite);
        // Only the selection and what it is wired to are written: the rest of the page would
        // be read only to be thrown away. Writing gives every object without identity a new
        // one: copies keep the identities of the objects they copy, which is how the selected
        // ones are found again.
        const std::vector<TZkSourceObject*> chosen(Selection.begin(), Selection.end());
        if (!PageSource->SaveChildrenToStream(memory, chosen)) return false;
        for (const TZkControl* c : Selection) selected.push_back(c->GUID());
        memory.seek(0);
        clipboard.Kind = PageSource->Kind;
        bool loaded = false;
        try {
            loaded = clipboard.TZkSrcContainer::LoadFromStream(memory);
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
        TZkConnectionList& pins = block->GetPins();
        for (int p = 0; p < pins.Count(); ++p) {
            TZkConnection* pin = pins.GetConnection(p);
            for (int j = 0; pin && j < pin->ConnectedTo.Count(); ++j) {
                TZkConnection* end = pin->ConnectedTo.GetConnection(j);
                if (auto* conduit = end ? dynamic_cast<TZkConduit*>(end->Block()) : nullptr) attached.insert(conduit);
            }
        }
    }
    removeWhere([&](const TZkSourceObject* o) { return attached.contains(o); });
    removeWhere([&](const TZkSourceObject* o) { return !dynamic_cast<const TZkConduit*>(o) && !isSelected(o); });
    clipboard.RemoveIdleHooks();
    return true;
}

void TEditPage::CancelFloating(TZkControl* obj, bool withUndo) {
    if (State & Adding) {
        // The float's own press ends with it.
        Pressed = false;
        Selection.clear();
        SelectOnly(nullptr);
        ClearState(Adding | Copying);
        if (State & Moving) EndMove(withUndo);
    }
    if (obj) obj->SetCanvas(nullptr);
}

void TEditPage::BeginRubberBand(int x, int y, TShiftState shift, TMouseButton button) {
    if (State & SelectBox) return;
    PressButton = button;
    PressShift = shift;
    if (!isVisible() || !isEnabled() || focusPolicy() == Qt::NoFocus) return;
    setFocus(Qt::MouseFocusReason);
    BandRect = {x, y, x, y};
    BandDrawn = false;
    SetState(SelectBox);
}

void TEditPage::DrawRubberBand(bool repaint) {
    if (repaint) {
        Repaint();
        BandDrawn = true;
    } else {
        BandDrawn = !BandDrawn;
    }
    const TRect band = Normalized(BandRect);
    DrawDirect([&](TZkCanvas& c) {
        const TZkPen pen = c.Pen;
        const TZkBrush brush = c.Brush;
        c.Brush.Style = TBrushStyle::Clear;
        c.Pen = {clWhite, 1, TPenStyle::Dot, TPenMode::Xor};
        c.Rectangle(TRect{band.Left, band.Top, band.Right + 1, band.Bottom + 1});
        c.Pen = pen;
        c.Brush = brush;
    });
}

void TEditPage::EndRubberBand() {
    if (!(State & SelectBox)) return;
    SelectOnly(nullptr);
    ClearState(SelectBox);
    if (BandDrawn) DrawRubberBand(false);
    BandRect = Normalized(BandRect);
    SelectInRect(BandRect);
}

// ---------------------------------------------------------------------------------------
// Deleting

int TEditPage::DeleteSelection(bool pasteMode) {
    if (!(State & Selecting)) return 0;
    // What goes is gathered first and taken off the page in one pass at the end: a search of the
    // child list and a notice to every pin for each object made deleting or pasting many objects
    // on a large page take seconds (each went through the whole page).
    const std::unordered_set<const TZkSourceObject*> onPage = PageChildren();
    std::vector<const TZkSourceObject*> going;
    std::unordered_set<const TZkSourceObject*> goingSet;
    std::unordered_map<const TZkControl*, std::size_t> selectedAt;
    for (std::size_t i = 0; i < Selection.size(); ++i) selectedAt.emplace(Selection[i], i);
    auto ownedByPage = [&](const TZkControl* c) {
        return c && c->Owner() == PageSource.get() && onPage.contains(c) && !goingSet.contains(c);
    };
    auto drop = [&](const TZkControl* c) {
        if (goingSet.insert(c).second) going.push_back(c);
    };
    // Entries are emptied (nullptr) as their objects are marked to go.
    auto freeEntry = [&](std::size_t i) {
        drop(Selection[i]);
        Selection[i] = nullptr;
    };
    auto freeConduit = [&](TZkConduit* conduit) {
        auto it = selectedAt.find(conduit);
        if (it != selectedAt.end() && Selection[it->second] == conduit)
            freeEntry(it->second);
        else
            drop(conduit);
    };

    if (!pasteMode)
        for (std::size_t i = 0; i < Selection.size(); ++i)
            if (dynamic_cast<TZkConduit*>(Selection[i]) && ownedByPage(Selection[i])) freeEntry(i);

    for (std::size_t i = 0; i < Selection.size(); ++i) {
        auto* block = dynamic_cast<TZkBlock*>(Selection[i]);
        if (!block || dynamic_cast<TZkConduit*>(block) || !ownedByPage(block)) continue;
        if (pasteMode && IsClassAllowed(block->ClassName())) continue;
        TZkConnectionList& pins = block->GetPins();
        for (int p = 0; p < pins.Count(); ++p) {
            TZkConnection* pin = pins.GetConnection(p);
            for (int j = 0; pin && j < pin->ConnectedTo.Count(); ++j) {
                TZkConnection* end = pin->ConnectedTo.GetConnection(j);
                auto* conduit = end ? dynamic_cast<TZkConduit*>(end->Block()) : nullptr;
                if (conduit && ownedByPage(conduit)) freeConduit(conduit);
            }
        }
    }

    int count = 0;
    for (std::size_t i = 0; i < Selection.size(); ++i) {
        TZkControl* c = Selection[i];
        if (!ownedByPage(c)) continue;
        if (pasteMode && IsClassAllowed(c->ClassName())) continue;
        freeEntry(i);
        ++count;
    }
    std::erase_if(Highlights, [&](const TZkControl* c) { return goingSet.contains(c); });
    if (!going.empty()) (void)PageSource->RemoveChildren(going);

    if (pasteMode) {
        std::erase(Selection, nullptr);
        return count;
    }
    // Objects the page does not own (a floating insertion's) stay selected.
    std::erase(Selection, nullptr);
    if (Selection.empty() || !(State & Adding)) {
        Selection.clear();
        SelectOnly(nullptr);
    }
    RemoveIdleHooks();
    Repaint();
    SaveUndoState();
    return 0;
}

void TEditPage::SetModified() { Modified = true; }

// ---------------------------------------------------------------------------------------
// Files

bool TEditPage::LoadFromFile(const QString& name) {
    setFocus(Qt::OtherFocusReason);
    Canvas().Zoom = Zoom;
    SelectOnly(nullptr);
    HighlightOnly(nullptr);
    try {
        if (!PageSource->LoadFromFile(name)) return false;
    } catch (const EZkError& e) {
        qCWarning(lcEditor) << "Loading" << name << "failed:" << e.message();
        return false;
    } catch (const std::exception& e) {
        qCWarning(lcEditor) << "Loading" << name << "failed:" << e.what();
        return false;
    }
    PageSource->SetCanvas(&Canvas());
    // The history belongs to the page that was there before.
    ClearUndo();
    SaveUndoState();
    Modified = false;
    UpdatePageColour();
    ApplyZoom();
    Repaint();
    return true;
}

bool TEditPage::SaveToFile(const QString& name) {
    const bool ok = PageSource->SaveToFile(name);
    if (ok) Modified = false;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Undo

QByteArray TEditPage::TakeSnapshot() {
    // The header and the macro records go first, so that page and macro property edits are
    // undone with the rest; then the page's object stream.
    //
    // The stream is written into the room of a snapshot the history let go, straight into the
    // array: opened write-only (not appending) the object stream writes it without a device
    // call per field, and with the array already as long as its room, without growing it per
    // field. The stream writes from start to end, so where it stops is the snapshot's end.
    QByteArray bytes = UndoList.SpareBuffer();
    ByteWriter out(bytes);
    PageSource->Header.write(out);
    PageSource->MacroInfo.write(out);
    PageSource->MacroExtra.write(out);
    const qsizetype records = bytes.size();
    bytes.resize(std::max(bytes.capacity(), records));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    buffer.seek(records);
    if (!PageSource->TZkSrcContainer::SaveToStream(buffer)) qCWarning(lcEditor) << "Undo snapshot failed";
    bytes.resize(buffer.pos());
    return bytes;
}

void TEditPage::SaveUndoState() {
    UndoList.Push(TakeSnapshot());
    Modified = true;
}

void TEditPage::StartHistory() {
    ClearUndo();
    UndoList.Push(TakeSnapshot());
}

void TEditPage::KeepUnrecordedEdit() {
    // An edit that took no snapshot of its own is recorded now, so that an undo or a redo never
    // throws it away.
    if (UndoList.Pos() < 0) return;
    QByteArray now = TakeSnapshot();
    if (now != UndoList.At(UndoList.Pos())) {
        UndoList.Push(std::move(now));
        Modified = true;
    } else {
        UndoList.Recycle(std::move(now));
    }
}

bool TEditPage::CanUndo() const { return UndoList.HasPrevious() && !(State & kHistoryBusy); }

bool TEditPage::CanRedo() const { return UndoList.HasNext() && !(State & kHistoryBusy); }

bool TEditPage::RestoreSnapshot(const QByteArray& snapshot) {
    // The page as it is now, to go back to when the snapshot does not load whole.
    QByteArray current = TakeSnapshot();
    auto load = [this](const QByteArray& bytes) {
        PageSource->Clear();
        bool ok = false;
        try {
            ByteReader in(bytes);
            TZkPageHeader header;
            header.read(in);
            PageSource->MacroInfo.read(in);
            PageSource->MacroExtra.read(in);
            PageSource->SetHeader(header);
            // The object stream read where it lies in the snapshot, not copied out of it.
            const qsizetype records = TZkPageHeader::Size + TZkMacroPageInfo::Size + TZkMacroPageExtra::Size;
            QByteArray rest = QByteArray::fromRawData(bytes.constData() + records, bytes.size() - records);
            QBuffer buffer(&rest);
            buffer.open(QIODevice::ReadOnly);
            ok = PageSource->TZkSrcContainer::LoadFromStream(buffer);
        } catch (const EZkError& e) {
            qCWarning(lcEditor) << "Undo restore failed:" << e.message();
        } catch (const std::exception& e) {
            qCWarning(lcEditor) << "Undo restore failed:" << e.what();
        }
        PageSource->SetCanvas(&Canvas());
        return ok;
    };
    const QString fileName = PageSource->FileName;
    const bool ok = load(snapshot);
    if (!ok && !load(current)) qCWarning(lcEditor) << "The page could not be put back after a failed undo";
    PageSource->FileName = fileName;
    UndoList.Recycle(std::move(current));
    return ok;
}

void TEditPage::Undo() {
    if (State & kHistoryBusy) return;
    KeepUnrecordedEdit();
    if (!CanUndo()) return;
    SelectOnly(nullptr);
    HighlightOnly(nullptr);
    setFocus(Qt::OtherFocusReason);
    Canvas().Zoom = Zoom;
    const bool ok = RestoreSnapshot(UndoList.At(UndoList.Pos() - 1));
    ApplyZoom(); // the paper may differ
    Repaint();
    if (!ok) return;
    UndoList.StepBack();
    // The page now differs from what was loaded or saved: closing must offer to save it.
    Modified = true;
}

void TEditPage::Redo() {
    if (!CanRedo()) return;
    KeepUnrecordedEdit();
    if (!CanRedo()) return;
    SelectOnly(nullptr);
    HighlightOnly(nullptr);
    setFocus(Qt::OtherFocusReason);
    Canvas().Zoom = Zoom;
    const bool ok = RestoreSnapshot(UndoList.At(UndoList.Pos() + 1));
    ApplyZoom(); // the paper may differ
    Repaint();
    if (!ok) return;
    UndoList.StepForward();
    // The page now differs from what was loaded or saved: closing must offer to save it.
    Modified = true;
}

// ---------------------------------------------------------------------------------------
// Zoom and page

void TEditPage::SetZoom(std::int32_t zoom) {
    Zoom = std::max(1, zoom);
    ApplyZoom();
    Repaint();
}

void TEditPage::ApplyZoom() {
    Canvas().Zoom = Zoom;
    const TZkPageFormat& format = PageSource->Header.PageFormat;
    const int width = format.PageWidth;
    const int height = format.PageHeight;
    SetPageSize(ScaledUnits(width, Zoom / 10.0), ScaledUnits(height, Zoom / 10.0));
    GridBounds = {1, 1, width / 10 - 1, height / 10 - 1};
    SyncOffset();
}

void TEditPage::SetPageKind(std::uint8_t kind) {
    PageSource->Kind = kind;
    UpdatePageColour();
}

void TEditPage::UpdatePageColour() {
    ColorScheme = PageSource && PageSource->Kind == TZkPageSource::KindMacroPage ? 1 : 0;
    SetColor(ElementColor(ekBackground, true));
}

void TEditPage::SetShowDots(bool value) {
    ShowDots = value;
    Invalidate();
}

void TEditPage::SetShowSeal(bool value) {
    ShowSeal = value;
    Invalidate();
}

// ---------------------------------------------------------------------------------------
// Painting

void TEditPage::DrawPageFrame() {
    TZkCanvas& c = Canvas();
    const int hPos = HorzPosition();
    const int vPos = VertPosition();
    const int hExtent = HorzRange();
    const int vExtent = VertRange();
    c.Pen = {ElementColor(ekSheet, false), 1, TPenStyle::Solid, TPenMode::Copy};
    // Lines leave out their end pixel: one more reaches the last pixel of the edge.
    if (hPos == 0) c.Line(0, 0, 0, vExtent - vPos);
    if (vPos == 0) c.Line(0, 0, hExtent - hPos, 0);
    if (ClientWidth() + hPos >= hExtent) c.Line(hExtent - hPos - 1, 0, hExtent - hPos - 1, vExtent - vPos);
    if (ClientHeight() + vPos >= vExtent) c.Line(0, vExtent - vPos - 1, hExtent - hPos, vExtent - vPos - 1);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const TColor faceColour = RGBColor(std::uint8_t(face.red()), std::uint8_t(face.green()), std::uint8_t(face.blue()));
    const TZkBrush brush = c.Brush;
    c.Brush = {faceColour, TBrushStyle::Solid};
    if (hExtent < ClientWidth()) c.FillRect(TRect{hExtent, 0, ClientWidth(), ClientHeight()});
    if (vExtent < ClientHeight()) c.FillRect(TRect{0, vExtent, ClientWidth(), ClientHeight()});
    c.Brush = brush;
    if (ShowSeal) DrawTitleBlock(c, {hExtent - hPos, vExtent - vPos}, Zoom / 10.0, PageSource->Header);
}

void TEditPage::DrawDots() {
    if (Zoom <= 0) return;
    TZkCanvas& c = Canvas();
    const int hPos = HorzPosition();
    const int vPos = VertPosition();
    const int ox = hPos % Zoom;
    const int oy = vPos % Zoom;
    const int lastColumn = HorzRange() < ClientWidth() ? HorzRange() / Zoom : ClientWidth() / Zoom + 1;
    const int lastRow = VertRange() < ClientHeight() ? VertRange() / Zoom : ClientHeight() / Zoom + 1;
    const TColor dot = ElementColor(ekGridDot, false);
    const TRect clip = c.ClipRect();
    for (int col = hPos == 0 ? 1 : 0; col <= lastColumn; ++col) {
        const int x = col * Zoom - ox;
        if (x < clip.Left || x >= clip.Right) continue;
        for (int row = vPos == 0 ? 1 : 0; row <= lastRow; ++row) {
            const int y = row * Zoom - oy;
            if (y >= clip.Top && y < clip.Bottom) c.SetPixel(x, y, dot);
        }
    }
}

std::vector<int> TEditPage::ChildrenNear(const TRect& area, int margin) {
    std::vector<int> near;
    m_index.Sync(*PageSource);
    m_index.Query(GridAreaOf(Canvas(), area, margin + kIndexMargin), near);
    return near;
}

TZkControl* TEditPage::ChildAt(TMouseButton button, TShiftState shift, int x, int y) {
    // As the page's hit test: the children from the first to the last, the first hit wins.
    for (int i : ChildrenNear(TRect{x, y, x + 1, y + 1}, 0)) {
        TZkControl* child = AsControl(PageSource->GetChild(i));
        if (!child) continue;
        TZkControl* hit = nullptr;
        child->HitTest(button, shift, hit, y, x, 0);
        if (hit) return hit;
    }
    return nullptr;
}

TEditPage::InvalidationBatch::InvalidationBatch(TEditPage& page) : m_page(page) {
    m_page.m_batching = true;
    m_page.m_batchWindow = m_page.m_batchErase = m_page.m_batchAny = false;
}

TEditPage::InvalidationBatch::~InvalidationBatch() {
    TEditPage& p = m_page;
    p.m_batching = false;
    if (p.m_batchWindow) {
        if (p.State & Moving)
            p.TPageScroller::InvalidateRect(TRect{0, 0, p.ClientWidth(), p.ClientHeight()}, false);
        else
            p.TPageScroller::InvalidateWindow();
    } else if (p.m_batchAny) {
        p.TPageScroller::InvalidateRect(p.m_batchRect, p.m_batchErase);
    }
}

void TEditPage::InvalidateRect(const TRect& rect, bool erase) {
    if (!m_batching) {
        TPageScroller::InvalidateRect(rect, erase);
        return;
    }
    const TRect r = Normalized(rect);
    if (r.IsEmpty()) return;
    m_batchRect = m_batchAny ? m_batchRect.United(r) : r;
    m_batchAny = true;
    m_batchErase = m_batchErase || erase;
}

void TEditPage::InvalidateWindow() {
    if (m_batching)
        m_batchWindow = true;
    else
        TPageScroller::InvalidateWindow();
}

void TEditPage::PaintPage() {
    // As the page paints its children (last to first), leaving out those far from the area
    // being painted: pins, names and marks stay within a few grid units of an element's box.
    TZkCanvas& c = Canvas();
    const TRect area = c.ClipRect().Inflated(4 * Zoom + 8, 4 * Zoom + 8);
    const std::vector<int> near = ChildrenNear(area, 0);
    // The grid points whose pixels lie inside the area: a conduit filed inside them is in
    // the area without working out its pixels (the box of its segments, one pixel wider).
    const int zoom = c.Zoom;
    const TRect inside = zoom <= 0 ? TRect{1, 1, 0, 0}
                                   : TRect{FloorDiv(std::int64_t(area.Left) - c.OffsetX + zoom - 1, zoom),
                                           FloorDiv(std::int64_t(area.Top) - c.OffsetY + zoom - 1, zoom),
                                           FloorDiv(std::int64_t(area.Right) - 1 - c.OffsetX, zoom),
                                           FloorDiv(std::int64_t(area.Bottom) - 1 - c.OffsetY, zoom)};
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
        // The children lie scattered in memory: the one painted a few steps on is fetched now.
        constexpr std::ptrdiff_t kAhead = 8;
        if (near.rend() - it > kAhead)
            if (const auto* ahead = reinterpret_cast<const char*>(PageSource->GetChild(*(it + kAhead))))
                for (int line = 0; line < 6; ++line) __builtin_prefetch(ahead + 64 * line);
        TZkControl* child = AsControl(PageSource->GetChild(*it));
        if (!child) continue;
        child->Canvas = &c;
        if (!m_index.ConduitInside(*it, inside)) {
            TRect r;
            child->GetScreenRect(r);
            if (!Normalized(r).Inflated(1, 1).Intersects(area)) continue;
        }
        child->Paint();
    }
}

void TEditPage::CaptureBackground() { BackBitmap = CaptureClient(); }

bool TEditPage::WMEraseBkgnd() {
    if (State & Moving) RepaintAll = true;
    return TPageScroller::WMEraseBkgnd();
}

void TEditPage::Paint() {
    UpdatePageColour();
    SyncOffset();
    TZkCanvas& c = Canvas();
    const bool moving = State & Moving;
    if (!moving || RepaintAll) {
        TPageScroller::Paint();
        DrawPageFrame();
    }
    if (ShowDots && (!moving || RepaintAll)) DrawDots();
    if (moving && !RepaintAll && !BackBitmap.isNull()) {
        c.Draw(0, 0, BackBitmap);
        for (TZkControl* s : Selection) {
            s->Canvas = &c;
            s->Paint();
        }
        return;
    }
    PageSource->SetCanvas(&c);
    PaintPage();
    if (RepaintAll || (moving && BackBitmap.isNull())) {
        if (!(State & Adding))
            for (TZkControl* s : Selection) s->PaintErased();
        CaptureBackground();
        RepaintAll = false;
        // What the window shows has the moving objects on top of the kept picture.
        if (moving)
            for (TZkControl* s : Selection) s->Paint();
    }
}

void TEditPage::resizeEvent(QResizeEvent* event) {
    TPageScroller::resizeEvent(event);
    if (!BackBitmap.isNull()) RepaintAll = true;
}

// ---------------------------------------------------------------------------------------
// Mouse

void TEditPage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TEditPage::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
}

void TEditPage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // The button pressed here is up, yet its release never arrived (another window took it):
    // the press ends before this move, which must not drag anything.
    if (Pressed && !(State & Adding) && !(event->buttons() & QtButtonOf(PressButton))) LoseMouse();
    MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TEditPage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseUp(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TEditPage::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    setFocus(Qt::MouseFocusReason);
    SyncOffset();
    if (State & Connecting) {
        if (button == TMouseButton::mbLeft && NewConduit && SelectedObject() == NewConduit) {
            bool handled = false;
            NewConduit->MouseDown(handled, button, shift, y, x);
        }
        return;
    }
    if ((State & Moving) && (State & Adding)) {
        if (button == TMouseButton::mbLeft) EndMove(true);
        return;
    }
    if ((State & Editing) && SelectedObject()) {
        bool handled = false;
        SelectedObject()->MouseDown(handled, button, shift, y, x);
        if (handled) return;
    }
    TZkControl* hit = ChildAt(button, shift, x, y);
    Pressed = true;
    Dragged = false;
    PressButton = button;
    PressShift = shift;
    PressPoint = {x, y};
    const bool multi = (shift & ssShift) && MultiSelect;
    if (!hit) {
        SelectOnly(nullptr);
    } else if (std::find(Selection.begin(), Selection.end(), hit) == Selection.end()) {
        if (multi)
            Select(hit);
        else
            SelectOnly(hit);
    } else if (multi) {
        Deselect(hit);
    }
    if (button == TMouseButton::mbLeft && Selection.empty()) BeginRubberBand(x, y, shift, button);
}

void TEditPage::MouseMove(TShiftState shift, int x, int y) {
    SyncOffset();
    if (!FloatMoved && (std::abs(x - FloatAnchor.X) > Zoom / 2 || std::abs(y - FloatAnchor.Y) > Zoom / 2)) FloatMoved = true;
    MouseSeen = true;
    LastMouse = {x, y};

    if (State & Connecting) {
        bool over = false;
        PageSource->HoverConnection(TMouseButton::mbLeft, shift, over, NewConduit, y, x);
        if (!over && SelectedObject()) {
            bool handled = false;
            SelectedObject()->MouseMove(this, shift, handled, y, x);
        }
        return;
    }
    if (Pressed && !Dragged && (std::abs(x - PressPoint.X) > kDragThreshold || std::abs(y - PressPoint.Y) > kDragThreshold))
        Dragged = true;
    if ((State & Editing) && SelectedObject()) {
        bool handled = false;
        SelectedObject()->MouseMove(this, shift, handled, y, x);
        if (handled) return;
    }
    if (!Pressed) {
        if (!(State & (Moving | Adding | SelectBox))) UpdatePinHint(x, y);
        return;
    }

    if ((State & Selecting) && !(State & Moving)) {
        if (std::abs(x - PressPoint.X) <= kDragThreshold && std::abs(y - PressPoint.Y) <= kDragThreshold) return;
        if (PressButton != TMouseButton::mbLeft) return;
        BeginMove(PressPoint.X, PressPoint.Y);
        return;
    }
    if (State & Moving) {
        if (x < 2 || y < 2 || x >= ClientWidth() - 1 || y >= ClientHeight() - 1) return;
        const TPoint g = ClampedDragPoint(PixelToGridPoint(x, y));
        const std::vector<TZkControl*> moving = Selection;
        for (TZkControl* c : moving) {
            bool done = false;
            if (!c->CanDropAt(done, GridBounds, g.Y, g.X)) return;
        }
        {
            InvalidationBatch batch(*this);
            for (TZkControl* c : moving) {
                c->Invalidate();
                bool handled = false;
                c->DragTo(handled, g.Y, g.X);
            }
        }
        m_dragPoint = g;
        return;
    }
    if (State & SelectBox) {
        if (BandDrawn) DrawRubberBand(false);
        bool scrolled = false;
        if (x < 0 && HorzScrollBarVisible() && HorzPosition() > 0) {
            const int step = std::min(HorzPosition(), Zoom);
            SetHorzPosition(HorzPosition() - step);
            BandRect.Left += step;
            x = 0;
            scrolled = true;
        } else if (x >= ClientWidth() && HorzScrollBarVisible()) {
            const int rest = HorzRange() - (ClientWidth() + HorzPosition());
            if (rest > 0) {
                const int step = std::min(Zoom, rest);
                SetHorzPosition(HorzPosition() + step);
                BandRect.Left -= step;
                x = ClientWidth();
                scrolled = true;
            }
        }
        if (y < 0 && VertScrollBarVisible() && VertPosition() > 0) {
            const int step = std::min(VertPosition(), Zoom);
            SetVertPosition(VertPosition() - step);
            BandRect.Top += step;
            y = 0;
            scrolled = true;
        } else if (y >= ClientHeight() && VertScrollBarVisible()) {
            const int rest = VertRange() - (ClientHeight() + VertPosition());
            if (rest > 0) {
                const int step = std::min(Zoom, rest);
                SetVertPosition(VertPosition() + step);
                BandRect.Top -= step;
                y = ClientHeight();
                scrolled = true;
            }
        }
        if (scrolled) Repaint();
        BandRect.Right = x;
        BandRect.Bottom = y;
        DrawRubberBand(false);
    }
}

void TEditPage::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    SyncOffset();
    if (!(State & Adding)) Pressed = false;
    if (State & Connecting) {
        ConduitRelease(button, shift, x, y);
        return;
    }
    const TEditPageState before = State;
    if ((State & Moving) && !(State & Adding)) EndMove(true);
    if ((State & SelectBox) && button == PressButton) EndRubberBand();
    if ((before & (Moving | SelectBox)) || SelCount() != 1 || Dragged) return;
    TZkControl* object = SelectedObject();
    bool handled = false;
    object->MouseUp(this, button, handled, y, x, shift);
    // The object may have started a conduit or a branch: the selection is read again.
    if (!handled && button == TMouseButton::mbRight && SelCount() == 1 && OnEditSelectedProps) OnEditSelectedProps();
}

void TEditPage::ConduitRelease(TMouseButton button, TShiftState shift, int x, int y) {
    if (!NewConduit) return;
    if (button == TMouseButton::mbRight) {
        FinishConduit(nullptr, x, y);
        return;
    }
    if (button != TMouseButton::mbLeft) return;
    TZkControl* found = nullptr;
    if (PageSource->ConnectionAt(button, shift, found, y, x) && found) {
        FinishConduit(found, x, y);
        return;
    }
    if (TZkControl* first = SelectedObject()) {
        bool handled = false;
        first->MouseUp(this, button, handled, y, x, shift);
    }
}

// ---------------------------------------------------------------------------------------
// Keys

void TEditPage::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        TPageScroller::keyReleaseEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape: KeyEscape(); break;
    case Qt::Key_Delete: KeyDelete(); break;
    default: TPageScroller::keyReleaseEvent(event); return;
    }
    event->accept();
}

void TEditPage::KeyEscape() {
    if (State & Adding) {
        const std::intptr_t result = Send(WM_SRC_RELEASE, 0, 0);
        // The main window may have ended the insertion itself while the message ran.
        if (State & Adding) {
            if (result != 0 && SelectedObject()) FreeFromPage(SelectedObject());
            Pressed = false;
            Selection.clear();
            SelectOnly(nullptr);
            ClearState(Adding | Copying);
            if (State & Moving) EndMove(true);
        }
    } else if (State & Connecting) {
        CancelConnecting();
    } else if (State & Editing) {
        TZkControl* first = SelectedObject();
        if (first && first->EditState) first->CancelEdit();
        SelectOnly(nullptr);
        ClearState(Editing);
    }
    Repaint();
}

void TEditPage::KeyDelete() {
    if (State & Connecting) CancelConnecting();
    DeleteSelection(false);
}

void TEditPage::focusOutEvent(QFocusEvent* event) {
    TPageScroller::focusOutEvent(event);
    EndRubberBand();
    ClearPinHint();
}

void TEditPage::leaveEvent(QEvent* event) {
    TPageScroller::leaveEvent(event);
    ClearPinHint();
}

bool TEditPage::viewportEvent(QEvent* event) {
    // The pointer may leave the page for a scroll bar without leaving the editor.
    if (event->type() == QEvent::Leave) ClearPinHint();
    return TPageScroller::viewportEvent(event);
}

bool TEditPage::event(QEvent* event) {
    // A modal window opened over the page: the mouse is its own until it closes, and the
    // release of a press made here goes to it.
    if (event->type() == QEvent::WindowBlocked) LoseMouse();
    return TPageScroller::event(event);
}

void TEditPage::LoseMouse() {
    if (!Pressed || (State & Adding)) return;
    Pressed = false;
    Dragged = false;
    if (State & Moving) EndMove(true);
    if (State & SelectBox) EndRubberBand();
}
