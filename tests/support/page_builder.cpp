/*
 * Puts diagram elements under one owner for tests. Every element is made with the owner as its
 * parent and then handed to the child list, and the typed pointers that come back are used to add
 * pins, parameters and wiring. Wire works in the owner's coordinates: it takes pin positions
 * through Local, turns each leg between points into axis-aligned segments, and links both ends of
 * the new conduit to the given pins. WireThroughHook joins several pins by wiring each one to a
 * fresh hook.
 */
#include "tests/support/page_builder.h"

#include <vector>

// When the owner is itself a control, its origin is subtracted: an owner at (10,5) and a pin at
// (16,7) give (6,2); otherwise the pin's origin is used as it is.
TPoint PageBuilder::Local(const TZkControl* control) const {
    const TPoint p = control->Origin();
    const auto* parent = dynamic_cast<const TZkControl*>(m_owner);
    const TPoint base = parent ? parent->Origin() : TPoint{};
    return {p.X - base.X, p.Y - base.Y};
}

TZkPrimitive* PageBuilder::Primitive(const QString& name, std::uint16_t code, TRect bounds) {
    TZkPrimitive* primitive = Block<TZkPrimitive>(name, bounds);
    primitive->PrimitiveCode = code;
    return primitive;
}

TZkConnection* PageBuilder::Pin(TZkBlock* block, const QString& name, int x, int y, TZkDirection direction,
                                TZkDataType dataType, int side) {
    TZkConnection* pin = block->AddPin();
    // A pin is a zero-size rectangle at its point.
    pin->Bounds = {x, y, x, y};
    TZkSocket& socket = pin->Socket();
    socket.Name = name;
    socket.Direction = direction;
    socket.DataType = dataType;
    if (side < 0) {
        // The side follows where the point sits on a block of width 6: x 0 is left, x 6 is right,
        // (3,0) is top and (3,4) is bottom; the edge tests come before the top test, so a corner
        // such as (0,0) counts as left.
        if (x <= 0)
            side = TZkSocket::SideLeft;
        else if (x >= block->Bounds.Width())
            side = TZkSocket::SideRight;
        else if (y <= 0)
            side = TZkSocket::SideTop;
        else
            side = TZkSocket::SideBottom;
    }
    socket.Side = std::uint8_t(side);
    return pin;
}

TZkParameter* PageBuilder::Parameter(TZkBlock* block, const QString& name, const QString& value, TZkDataType dataType,
                                     bool variable) {
    // Variables are made as TZkVariable but are returned through the TZkParameter pointer like
    // plain parameters.
    TZkParameter* parameter = variable ? block->AddParameter<TZkVariable>() : block->AddParameter<TZkParameter>();
    parameter->Socket().Name = name;
    parameter->Socket().Value = value;
    parameter->Socket().DataType = dataType;
    return parameter;
}

TZkHook* PageBuilder::Hook(int x, int y) {
    TZkHook* hook = Add<TZkHook>();
    hook->Bounds = {x, y, x, y};
    return hook;
}

TZkLabel* PageBuilder::Label(std::int32_t number, int x, int y) {
    TZkLabel* label = Add<TZkLabel>();
    label->Number = number;
    label->MoveTo({x, y});
    return label;
}

namespace {
template <class T>
T* Connector(T* connector, const QString& name, int x, int y, std::int32_t order, TZkDataType dataType) {
    connector->Name = name;
    connector->MoveTo({x, y});
    connector->Order = order;
    connector->SetDataType(dataType);
    return connector;
}
} // namespace

TZkMacConnIN* PageBuilder::MacroIn(const QString& name, int x, int y, std::int32_t order, TZkDataType dataType) {
    return Connector(Add<TZkMacConnIN>(), name, x, y, order, dataType);
}

TZkMacConnOUT* PageBuilder::MacroOut(const QString& name, int x, int y, std::int32_t order, TZkDataType dataType) {
    return Connector(Add<TZkMacConnOUT>(), name, x, y, order, dataType);
}

TZkTextBox* PageBuilder::TextBox(const QString& text, TRect bounds) {
    TZkTextBox* box = Add<TZkTextBox>();
    box->Text = text;
    box->Bounds = bounds;
    return box;
}

TZkConduit* PageBuilder::Wire(TZkConnection* from, TZkConnection* to, std::initializer_list<TPoint> corners) {
    // `from` is always dereferenced, while `to` may be null, in which case the path ends at the
    // last corner.
    std::vector<TPoint> points{Local(from)};
    points.insert(points.end(), corners.begin(), corners.end());
    if (to) points.push_back(Local(to));

    TZkConduit* conduit = Add<TZkConduit>();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TPoint a = points[i - 1];
        const TPoint b = points[i];
        // A leg that is already straight becomes one segment; a diagonal one is split with the
        // horizontal part first, so (0,0) to (5,3) becomes (0,0)-(5,0) and (5,0)-(5,3).
        if (a.X == b.X || a.Y == b.Y) {
            conduit->AddSegment(a, b);
        } else {
            conduit->AddSegment(a, {b.X, a.Y});
            conduit->AddSegment({b.X, a.Y}, b);
        }
    }
    // With no far pin and no corners there are no legs, so a zero-length segment at the start
    // still gives the conduit something to hold its end pins.
    if (conduit->Segments.Count() == 0) conduit->AddSegment(points.front(), points.front());
    // The conduit is moved to its first point after the segments exist.
    conduit->MoveTo(points.front());
    ZkLinkPins(from, conduit->StartPin());
    ZkLinkPins(to, conduit->EndPin());
    return conduit;
}

TZkHook* PageBuilder::WireThroughHook(std::initializer_list<TZkConnection*> pins, TPoint at) {
    TZkHook* hook = Hook(at.X, at.Y);
    // Each pin gets its own conduit, and every conduit ends on the hook's one pin.
    for (TZkConnection* pin : pins) Wire(pin, hook->Pin());
    return hook;
}
