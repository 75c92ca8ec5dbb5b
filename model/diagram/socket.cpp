/*
 * Implements the socket endpoint and the controls that each own one. A socket writes six byte
 * fields and two strings after its component record, and a socket control nests that whole record
 * between its own control record and a second copy of its Bounds. A pin (TZkConnection) adds its
 * ConnectedTo list of wired pins, which AddSocket, AddTarget, RemoveTarget and RemoveTargets keep
 * in step as targets come and go. Painting, hit testing and invalidation go through the control's
 * canvas and return early when there is none. Parameters shrink their value's font to fit the box,
 * and pins draw a shape chosen by Shape, Side and Direction, then their name.
 */
#include "model/diagram/socket.h"

#include "model/base/errors.h"
#include "model/base/rounding.h"
#include "model/diagram/block.h"
#include "model/stream/source_stream.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------
// TZkSocket

TZkSocket::TZkSocket(TZkSourceObject* owner) : TZkComponent(owner) {
    // A socket read next takes the identity of its record.
    if (!ZkConstructingForLoad()) EnsureGUID();
}

// Reached from TZkSocketControl::ClearGUID, so clearing a control's identity gives its socket a
// fresh GUID instead of leaving it with none.
void TZkSocket::ClearGUID() { SetGUID(TGUID::Create()); }

void TZkSocket::SaveToStream(TZkSourceStream& stream) {
    // A socket built for loading skips EnsureGUID in its constructor, so this call guarantees the
    // written record carries an identity even if that socket was never read.
    EnsureGUID();
    TZkComponent::SaveToStream(stream);
    // Shape is written before Side, although Side is declared first; LoadFromStream must read the
    // bytes in exactly this order.
    stream.WriteByte(Kind);
    stream.WriteByte(DataType);
    stream.WriteByte(Direction);
    stream.WriteByte(Shape);
    stream.WriteByte(Side);
    stream.WriteByte(Flags);
    // kZkMaxName caps the stored length of both strings, while reading applies no limit of its
    // own.
    stream.WriteString(Name, kZkMaxName);
    stream.WriteString(Value, kZkMaxName);
}

void TZkSocket::LoadFromStream(TZkSourceStream& stream) {
    // The tag registers the socket, so a skin bound to it resolves although the socket is
    // read inline by its control, not by class name.
    TZkComponent::LoadFromStream(stream);
    // Same order as SaveToStream. Flags is taken as read, so bits other than the show bit survive
    // a round trip.
    Kind = stream.ReadByte();
    DataType = stream.ReadByte();
    Direction = stream.ReadByte();
    Shape = stream.ReadByte();
    Side = stream.ReadByte();
    Flags = stream.ReadByte();
    Name = stream.ReadString();
    Value = stream.ReadString();
}

bool TZkSocket::CheckValue(const QString& text, bool allowReference) const {
    return ZkCheckLiteral(text, DataType, allowReference);
}

bool TZkSocket::IsReference() const { return ZkIsReference(Value, DataType, true); }

namespace {
[[noreturn]] void ReferenceNotResolved() { throw EZkError(QStringLiteral("Resolver referência !!!")); }
} // namespace

void TZkSocket::GetDateValue(TZkDate& date) const {
    // The result is zeroed before the reference test, so the caller's date is zero even when the
    // call throws.
    date = {};
    if (IsReference()) ReferenceNotResolved();
    try {
        ZkStrToDate(Value, date);
    } catch (const EZkConvertError&) {
        // Parsing may have written part of the date before failing, so it is zeroed again.
        date = {};
    }
}

void TZkSocket::GetTimeValue(TZkTime& time) const {
    time = {};
    if (IsReference()) ReferenceNotResolved();
    try {
        ZkStrToTime(Value, time);
    } catch (const EZkConvertError&) {
        time = {};
    }
}

// Has no out parameter, so a parse error is reported only as the returned 0.
std::uint16_t TZkSocket::GetWeekDayValue() const {
    if (IsReference()) ReferenceNotResolved();
    try {
        return ZkStrToWeekDay(Value);
    } catch (const EZkConvertError&) {
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// TZkSocketControl

TZkSocketControl::TZkSocketControl(TZkSourceObject* owner) : TZkControl(owner), m_socket(this) {}

TZkSocketControl::~TZkSocketControl() = default;

// Bounds is written a second time after the socket record.
void TZkSocketControl::SaveToStream(TZkSourceStream& stream) {
    TZkControl::SaveToStream(stream);
    m_socket.SaveToStream(stream);
    stream.WriteRect(Bounds);
}

void TZkSocketControl::LoadFromStream(TZkSourceStream& stream) {
    TZkControl::LoadFromStream(stream);
    m_socket.LoadFromStream(stream);
    // This overwrites the Bounds that the control record set, so the copy after the socket is the
    // one that counts.
    stream.ReadRect(Bounds);
}

void TZkSocketControl::ClearGUID() {
    TZkControl::ClearGUID();
    m_socket.ClearGUID();
}

// Forwards to the socket only. TZkConnection adds the removal of wired pins on top of this.
void TZkSocketControl::RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) {
    m_socket.RemoveReferences(root, target, keepLinks);
}

void TZkSocketControl::RemoveReferencesToAll(const TLeaving& gone) { m_socket.RemoveReferencesToAll(gone); }

// The pin argument plays no part here. Only TZkConnection uses it to decide whether to pass the
// number on.
void TZkSocketControl::SetNodeIndex(TZkControl*, std::int32_t index) { m_socket.NodeIndex = index; }

// ---------------------------------------------------------------------------------------
// TZkParameter

void TZkParameter::SaveToStream(TZkSourceStream& stream) {
    // Appends Reserved as one byte and TextColor as an int32 after the socket control record.
    TZkSocketControl::SaveToStream(stream);
    stream.WriteByte(Reserved);
    stream.WriteInt32(TextColor);
}

void TZkParameter::LoadFromStream(TZkSourceStream& stream) {
    TZkSocketControl::LoadFromStream(stream);
    Reserved = stream.ReadByte();
    TextColor = stream.ReadInt32();
}

// Example: for a box 50 wide and 20 high, start is 18. A text 100 wide gives 18*50/100 = 9. With
// start 5, width 10 and text 20 the exact 2.5 rounds half-even to 2.
std::int32_t TZkParameter::FittedFontHeight(std::int32_t boxWidth, std::int32_t boxHeight, std::int32_t textWidthAtStart) {
    const std::int32_t start = boxHeight - 2;
    // A text width of zero or less returns start, which also keeps the division below from
    // dividing by zero.
    if (textWidthAtStart <= boxWidth || textWidthAtStart <= 0) return start;
    return std::int32_t(RoundHalfEven(double(start) * boxWidth / textWidthAtStart));
}

void TZkParameter::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas || !Socket().Shown()) return;
    TRect r = PixelRect();
    // PixelRect is widened by one pixel to the right and bottom, then shrunk by 2 on every side.
    // For example, 0..20 becomes 0..21 and then 2..19.
    r.Right += 1;
    r.Bottom += 1;
    r = r.Inflated(-2, -2);
    const QString& value = Socket().Value;
    if (value.isEmpty()) return;
    const TColor colour =
        (TextColor == clDefault || TextColor == clNone) ? ElementColorOf(ekParameter, false) : ExplicitColorOf(TextColor);
    canvas->Brush.Style = TBrushStyle::Clear;
    // The value is measured at r.Height() - 2. FittedFontHeight starts from that same height, so
    // the measured width is its textWidthAtStart.
    canvas->Font = TZkFont{QStringLiteral("Arial"), r.Height() - 2, 0, colour};
    const std::int32_t width = canvas->TextWidth(value);
    canvas->Font.Height = FittedFontHeight(r.Width(), r.Height(), width);
    canvas->DrawText(value, r, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix);
    // Paint switched the brush to Clear for the text, so it is set back to Solid before returning.
    canvas->Brush.Style = TBrushStyle::Solid;
}

// ---------------------------------------------------------------------------------------
// TZkVariable

TZkVariable::TZkVariable(TZkSourceObject* owner) : TZkParameter(owner) { Socket().SetKind(TZkSocket::KindVariable); }

// ---------------------------------------------------------------------------------------
// TZkConnectedToList

TZkConnection* TZkConnectedToList::GetConnection(int index) const { return dynamic_cast<TZkConnection*>(GetItem(index)); }

void TZkConnectedToList::AddSocket(TZkSourceObject* pin) {
    // Null and duplicate pins are dropped before the type test, so a non-socket already in the
    // list does not raise.
    if (!pin || IndexOf(pin) >= 0) return;
    if (!dynamic_cast<TZkSocketControl*>(pin)) throw EZkError(QStringLiteral("Conexão deve ser SocketControl."));
    Add(pin);
}

void TZkConnectedToList::AddTarget(TZkSourceObject* control) {
    if (!control || IndexOf(control) >= 0) return;
    // A pin is tested before a block. Only a block that is not itself a connection is replaced by
    // its first pin.
    if (dynamic_cast<TZkConnection*>(control)) {
        Add(control);
        return;
    }
    if (auto* block = dynamic_cast<TZkBlock*>(control)) {
        // Unlike a direct pin, the substituted first pin is not checked against the list. Adding
        // the same block twice therefore lists that pin twice, and RemoveTarget's loop later
        // removes every copy.
        TZkSourceObject* first = block->GetPins().GetItem(0);
        if (!first) throw EZkError(QStringLiteral("Bloco sem conexões"));
        Add(first);
        return;
    }
    throw EZkError(QStringLiteral("Conexão deve ser Connection ou Block."));
}

void TZkConnectedToList::RemoveTarget(TZkSourceObject* control) {
    if (!control) return;
    // Every entry goes, duplicates included: a pin left behind would point into a freed block.
    auto removeAll = [this](const TZkSourceObject* object) {
        // IndexOf is called again after each Delete because deleting shifts the later entries.
        for (int i = IndexOf(object); i >= 0; i = IndexOf(object)) Delete(i);
    };
    if (auto* block = dynamic_cast<TZkBlock*>(control)) {
        const TZkConnectionList& pins = block->GetPins();
        // Each pin of the block is purged before the block itself is removed.
        for (int i = 0; i < pins.Count(); ++i) removeAll(pins.GetItem(i));
    }
    removeAll(control);
}

void TZkConnectedToList::RemoveTargets(const TZkComponent::TLeaving& gone) {
    // The loop runs backwards so that Delete never shifts an entry still to be visited. Null
    // entries are skipped.
    for (int i = Count() - 1; i >= 0; --i)
        if (const TZkSourceObject* entry = GetItem(i); entry && gone.contains(entry)) Delete(i);
}

bool TZkConnectedToList::AcceptsTarget(const TZkSourceObject& target) const { return target.IsSocketControl(); }

// ---------------------------------------------------------------------------------------
// TZkConnection

TZkConnection::TZkConnection(TZkSourceObject* owner) : TZkSocketControl(owner), ConnectedTo(this) {
    // Every pin is given the pin kind at construction, before any load can overwrite Kind.
    Socket().SetKind(TZkSocket::KindPin);
}

void TZkConnection::SaveToStream(TZkSourceStream& stream) {
    ConnectedTo.PrefetchTargets();
    TZkSocketControl::SaveToStream(stream);
    ConnectedTo.SaveToStream(stream);
}

void TZkConnection::LoadFromStream(TZkSourceStream& stream) {
    TZkSocketControl::LoadFromStream(stream);
    // Clearing first keeps earlier entries from mixing with the loaded ones.
    ConnectedTo.Clear();
    ConnectedTo.LoadFromStream(stream);
}

void TZkConnection::RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) {
    TZkSocketControl::RemoveReferences(root, target, keepLinks);
    // Wired pins are dropped only when links are not kept, and only for targets that are controls.
    if (!keepLinks && dynamic_cast<TZkControl*>(target)) ConnectedTo.RemoveTarget(target);
}

void TZkConnection::RemoveReferencesToAll(const TLeaving& gone) {
    TZkSocketControl::RemoveReferencesToAll(gone);
    ConnectedTo.RemoveTargets(gone);
}

void TZkConnection::SetNodeIndex(TZkControl* pin, std::int32_t index) {
    TZkSocketControl::SetNodeIndex(pin, index);
    // When called with a pin other than itself, each wired connection receives the index with a
    // null pin and stops there. The number therefore travels one hop and cannot loop between pins
    // wired to each other.
    if (!pin || pin == this) return;
    for (int i = 0; i < ConnectedTo.Count(); ++i)
        if (TZkConnection* other = ConnectedTo.GetConnection(i)) other->SetNodeIndex(nullptr, index);
}

bool TZkConnection::HasLinkToOwner(const TZkSourceObject* owner) const {
    for (int i = 0; i < ConnectedTo.Count(); ++i) {
        // Empty entries and placeholders yield nullptr here and never count as a link.
        const TZkConnection* other = ConnectedTo.GetConnection(i);
        if (other && other->Owner() == owner) return true;
    }
    return false;
}

TZkBlock* TZkConnection::Block() const { return dynamic_cast<TZkBlock*>(Owner()); }

bool TZkConnection::ArrowPoints(std::uint8_t side, TZkDirection direction, int x, int y, int s, TPoint out[3]) {
    // Example: Top, output, x=10, y=20, s=4 gives (6,24), (10,20), (14,24), with the tip on the
    // pin's point.
    const bool output = direction == 1;
    // Direction 2 has no arrow. Paint draws a circle for it instead.
    if (direction > 1) return false;
    switch (side) {
    case TZkSocket::SideTop:
        if (output) {
            out[0] = {x - s, y + s}, out[1] = {x, y}, out[2] = {x + s, y + s};
        } else {
            out[0] = {x - s, y}, out[1] = {x, y + s}, out[2] = {x + s, y};
        }
        return true;
    case TZkSocket::SideBottom:
        if (output) {
            // Bottom and right arrows sit one pixel in from the point, toward the block.
            out[0] = {x - s, y - 1 - s}, out[1] = {x, y - 1}, out[2] = {x + s, y - 1 - s};
        } else {
            out[0] = {x - s, y - 1}, out[1] = {x, y - 1 - s}, out[2] = {x + s, y - 1};
        }
        return true;
    case TZkSocket::SideLeft:
        if (output) {
            out[0] = {x + s, y - s}, out[1] = {x, y}, out[2] = {x + s, y + s};
        } else {
            out[0] = {x, y - s}, out[1] = {x + s, y}, out[2] = {x, y + s};
        }
        return true;
    case TZkSocket::SideRight:
        if (output) {
            out[0] = {x - 1 - s, y - s}, out[1] = {x - 1, y}, out[2] = {x - 1 - s, y + s};
        } else {
            out[0] = {x - 1, y - s}, out[1] = {x - 1 - s, y}, out[2] = {x - 1, y + s};
        }
        return true;
    default: return false;
    }
}

void TZkConnection::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TZkSocket& socket = Socket();
    const TPoint p = PixelOrigin();
    const int s = canvas->PinSize;
    const TZkElementKind kind = Selected ? ekHookSelected : ekHook;
    canvas->Brush = {ElementColorOf(kind, true), TBrushStyle::Solid};
    canvas->Pen = {ElementColorOf(kind, false), 1, TPenStyle::Solid, TPenMode::Copy};
    // The square extends s - 2 pixels on each side of the point. With PinSize 5 it spans p-3 to
    // p+3.
    const TRect square{p.X - (s - 2), p.Y - (s - 2), p.X + (s - 2), p.Y + (s - 2)};
    // An arrow shape with direction 2 falls back to a circle, because ArrowPoints yields no points
    // for it.
    if (socket.Shape == TZkSocket::ShapeCircle || (socket.Shape == TZkSocket::ShapeArrow && socket.Direction == 2)) {
        canvas->Ellipse(square);
    } else if (socket.Shape == TZkSocket::ShapeSquare) {
        canvas->Rectangle(square);
    } else if (socket.Shape == TZkSocket::ShapeArrow) {
        TPoint points[3];
        // A side outside the four known values draws no shape, but the name may still be drawn.
        if (ArrowPoints(socket.Side, socket.Direction, p.X, p.Y, s, points)) canvas->Polygon(points);
    }

    if (socket.Name.isEmpty() || !socket.Shown()) return;
    canvas->Brush.Style = TBrushStyle::Clear;
    canvas->Font = TZkFont{QStringLiteral("Arial"), canvas->Zoom, 0, ElementColorOf(ekText, false)};
    const QSize size = canvas->TextExtent(socket.Name);
    switch (socket.Side) {
    // The name goes to the left of a left-side pin and to the right otherwise. It sits below the
    // point only on the bottom side and above it elsewhere.
    case TZkSocket::SideTop: canvas->TextOut(p.X + 2, p.Y - size.height(), socket.Name); break;
    case TZkSocket::SideBottom: canvas->TextOut(p.X + 2, p.Y + 1, socket.Name); break;
    case TZkSocket::SideLeft: canvas->TextOut(p.X - size.width() - 2, p.Y - size.height(), socket.Name); break;
    case TZkSocket::SideRight: canvas->TextOut(p.X + 2, p.Y - size.height(), socket.Name); break;
    default: break;
    }
    canvas->Brush.Style = TBrushStyle::Solid;
}

void TZkConnection::EraseBackground() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TPoint p = PixelOrigin();
    canvas->Font = TZkFont{QStringLiteral("Arial"), canvas->Zoom, 0, ElementColorOf(ekText, false)};
    // The height of "W" stands in for the line height of the name.
    const int height = canvas->TextHeight(QStringLiteral("W"));
    const int width = canvas->TextWidth(Socket().Name);
    const TColor background = ElementColor(ekBackground, true);
    canvas->Brush = {background, TBrushStyle::Solid};
    canvas->Pen = {background, 1, TPenStyle::Solid, TPenMode::Copy};
    // The erased strip is chosen by Direction: right of the point for an output, left of it
    // otherwise.
    if (Socket().Direction == 1)
        canvas->FillRect({p.X + 2, p.Y - height, p.X + 2 + width, p.Y});
    else
        canvas->FillRect({p.X - 2 - width, p.Y - height, p.X - 2, p.Y});
}

bool TZkConnection::PointInside(int x, int y) const {
    const TZkCanvas* canvas = GetCanvas();
    if (!canvas) return false;
    const TPoint p = PixelOrigin();
    const int reach = canvas->PinSize + 3;
    return TRect{p.X - reach, p.Y - reach, p.X + reach, p.Y + reach}.Contains({x, y});
}

void TZkConnection::Invalidate() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TPoint p = PixelOrigin();
    const int s = canvas->PinSize;
    // Only the pin's square is invalidated, not the area of its name.
    canvas->InvalidateRect({p.X - s, p.Y - s, p.X + s, p.Y + s}, false);
}

void TZkConnection::MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState) {
    // The handler takes y before x but passes them to PointInside in x, y order. It leaves handled
    // untouched unless a conduit actually starts.
    if (handled || !sender || button != TMouseButton::mbLeft || !PointInside(x, y)) return;
    TZkBlock* block = Block();
    // A pin whose block does not hold it free starts no conduit.
    if (!block || !block->IsPinFree(this)) return;
    handled = true;
    sender->BeginConduit(this);
}

// ---------------------------------------------------------------------------------------
// TZkConnectionList

TZkConnection* TZkConnectionList::GetConnection(int index) const { return dynamic_cast<TZkConnection*>(GetItem(index)); }

int TZkConnectionList::Add(std::unique_ptr<TZkSourceObject> item) {
    // A null item returns -1 without raising.
    if (!item) return -1;
    if (!dynamic_cast<TZkSocketControl*>(item.get())) throw EZkError(QStringLiteral("Conexão deve ser SocketControl."));
    return TZkListOf::Add(std::move(item));
}

void TZkConnectionList::RerouteConduits() {
    for (int i = 0; i < Count(); ++i) {
        TZkConnection* pin = GetConnection(i);
        if (!pin) continue;
        for (int j = 0; j < pin->ConnectedTo.Count(); ++j) {
            TZkConnection* end = pin->ConnectedTo.GetConnection(j);
            TZkBlock* conduit = end ? end->Block() : nullptr;
            // Each wired end belongs to a conduit block, which moves that end to this pin.
            // Conduits still being dragged are left alone.
            if (conduit && !conduit->Dragging) conduit->ReattachEnd(end, pin);
        }
    }
}

// ---------------------------------------------------------------------------------------
// TZkParameterList

TZkParameter* TZkParameterList::FindByName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        // Null items are skipped, and the first case-insensitive match wins.
        TZkParameter* parameter = Get(i);
        if (parameter && QString::compare(parameter->Socket().Name, name, Qt::CaseInsensitive) == 0) return parameter;
    }
    return nullptr;
}
