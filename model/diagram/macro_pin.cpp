/*
 * Builds macro input and output connectors, each with one pin placed by its kind. They keep an
 * order number and a data type, and store each field only when the stream's version carries it.
 * Loading must test the same two flags in the same order as saving, or the fields after them
 * shift. Painting draws a right-pointing arrow with the name, the order and an optional data type
 * name.
 */
#include "model/diagram/macro_pin.h"

#include "model/base/rounding.h"
#include "model/stream/source_stream.h"

TZkMacConnector::TZkMacConnector(TZkSourceObject* owner, std::uint8_t kind) : TZkBlock(owner), m_kind(kind) {
    Bounds = {0, 0, 8, 4};
    if (ZkConstructingForLoad()) return; // the record brings the pin
    TZkConnection* pin = AddPin();
    // Middle of the right edge for an input, or of the left edge for an output, on the 8 by 4
    // bounds.
    const int x = kind == KindIn ? 8 : 0;
    pin->Bounds = {x, 2, x, 2};
    pin->Socket().Direction = 2;
    pin->Socket().Side = kind == KindIn ? TZkSocket::SideRight : TZkSocket::SideLeft;
}

void TZkMacConnector::SetOrder(std::int32_t value) {
    Order = value;
    Invalidate();
}

void TZkMacConnector::SetDataType(TZkDataType value) {
    DataType = value;
    // Every pin's socket gets the type, not just the first.
    for (int i = 0; i < Pins.Count(); ++i) Pins.Get(i)->Socket().SetDataType(value);
    Invalidate();
}

void TZkMacConnector::SaveToStream(TZkSourceStream& stream) {
    TZkBlock::SaveToStream(stream);
    if (stream.HasConnectorOrder()) stream.WriteInt32(Order);
    if (stream.HasConnectorDataType()) stream.WriteByte(DataType);
}

void TZkMacConnector::LoadFromStream(TZkSourceStream& stream) {
    TZkBlock::LoadFromStream(stream);
    Order = stream.HasConnectorOrder() ? stream.ReadInt32() : 0;
    DataType = stream.HasConnectorDataType() ? stream.ReadByte() : 0;
    // Sockets are updated here because loading sets DataType directly, not through SetDataType.
    for (int i = 0; i < Pins.Count(); ++i) Pins.Get(i)->Socket().SetDataType(DataType);
}

void TZkMacConnector::Paint() {
    TZkBlock::Paint();
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    canvas->Pen = {ElementColorOf(ekMacConnector, false), 2, TPenStyle::Solid, TPenMode::Copy};
    canvas->Brush = {ElementColorOf(Selected ? ekMacConnectorSelected : ekMacConnector, true), TBrushStyle::Solid};
    TRect r = PixelRect().Inflated(-1, -1);
    const int b = r.Height() / 2;
    // An even height puts the tip exactly halfway: height 37 gives b = 18, a drawn height of 36
    // and the tip at Top + 18.
    r.Bottom = r.Top + 2 * b;
    const TPoint arrow[] = {
        {r.Left + 2, r.Top}, {r.Right - b, r.Top}, {r.Right, r.Top + b}, {r.Right - b, r.Bottom}, {r.Left + 2, r.Bottom}};
    canvas->Polygon(arrow);
    canvas->Pen.Width = 1;

    TRect inner = r.Inflated(-3, -3);
    const TColor text = ElementColorOf(ekText, false);
    const int zoom = canvas->Zoom;
    canvas->Brush.Style = TBrushStyle::Clear;
    // At zoom 10, the name is 15 high, the order below it 11 and the type name 10.
    canvas->Font = TZkFont{QStringLiteral("Arial"), std::int32_t(RoundHalfEven(1.5 * zoom)), fsBold, text};
    TRect area = inner;
    canvas->DrawText(Name, area, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix);
    canvas->Font.Height = std::int32_t(RoundHalfEven(1.1 * zoom));
    // Each draw starts from a fresh copy of inner.
    area = inner;
    canvas->DrawText(Order == 0 ? QStringLiteral("---") : QString::number(Order), area,
                     dtSingleLine | dtCenter | dtBottom | dtNoPrefix);
    if (DataType != 0) {
        canvas->Font = TZkFont{QStringLiteral("Arial"), zoom, 0, text};
        area = inner;
        canvas->DrawText(ZkDataTypeName(DataType), area, dtSingleLine | dtLeft | dtNoPrefix);
    }
    canvas->Brush.Style = TBrushStyle::Solid;
}
