/*
 * Saves, loads and draws the shapes a block's skin is made of, and the skin lists that hold them.
 * Each element writes the base object's fields, its Coords block, two colours and a pen width,
 * then its own fields, and reads them back in the same order. Drawing goes through BeginDraw,
 * which records the block and sets the canvas pen and brush, then the shape's own calls, then
 * EndDraw, which sets the pen width back to 1. TSkin saves a count and then each element; TZkSkin
 * adds a socket and a byte after them.
 */
#include "model/diagram/skin.h"

#include "model/base/errors.h"
#include "model/base/rounding.h"
#include "model/diagram/block.h"
#include "model/diagram/canvas.h"
#include "model/diagram/socket.h"
#include "model/stream/source_stream.h"

namespace {

void WritePoint(TZkSourceStream& stream, const TFloatPoint& p) {
    stream.WriteExtendedL(p.X);
    stream.WriteExtendedL(p.Y);
}

TFloatPoint ReadPoint(TZkSourceStream& stream) {
    TFloatPoint p;
    p.X = stream.ReadExtendedL();
    p.Y = stream.ReadExtendedL();
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TSkinElement

void TSkinElement::SaveToStream(TZkSourceStream& stream) {
    TZkSourceObject::SaveToStream(stream);
    stream.WriteBlock40(Coords);
    stream.WriteInt32(Colour);
    stream.WriteInt32(Colour2);
    stream.WriteUInt16(PenWidth);
}

void TSkinElement::LoadFromStream(TZkSourceStream& stream) {
    TZkSourceObject::LoadFromStream(stream);
    Coords = stream.ReadBlock40();
    Colour = stream.ReadInt32();
    Colour2 = stream.ReadInt32();
    PenWidth = stream.ReadUInt16();
}

TColor TSkinElement::PenColour() const {
    // While the block is erasing, an outline whose two colours match is drawn silver like the
    // fill, and any other outline is drawn gray.
    if (m_block && m_block->IsErasing()) return Colour == Colour2 ? clSilver : clGray;
    return Colour;
}

TColor TSkinElement::FillColour() const { return m_block && m_block->IsErasing() ? clSilver : Colour2; }

TZkCanvas* TSkinElement::BeginDraw(TZkBlock* block) {
    // m_block is set even when there is no canvas. PixelRect and PixelPoint dereference it
    // unchecked, so they are called only after BeginDraw has returned a canvas.
    m_block = block;
    TZkCanvas* canvas = block ? block->GetCanvas() : nullptr;
    if (!canvas) return nullptr;
    // A stored pen width of 0 is drawn as 1.
    canvas->Pen = {PenColour(), PenWidth == 0 ? 1 : std::int32_t(PenWidth), TPenStyle::Solid, TPenMode::Copy};
    canvas->Brush = {FillColour(), TBrushStyle::Solid};
    return canvas;
}

void TSkinElement::EndDraw(TZkCanvas& canvas) { canvas.Pen.Width = 1; }

TRect TSkinElement::PixelRect() const { return m_block->FloatRectToPixel(Rect()); }

TPoint TSkinElement::PixelPoint(TExtended x, TExtended y) const { return m_block->PointToPixel({x, y}); }

template <class Shape>
void TSkinElement::Filled(TZkCanvas& canvas, Shape&& shape) const {
    // With Colour2 at clNone, the brush is cleared for the shape and put back afterwards, so only
    // the outline is drawn.
    if (Colour2 != clNone) {
        shape();
        return;
    }
    const TZkBrush previous = canvas.Brush;
    canvas.Brush.Style = TBrushStyle::Clear;
    shape();
    canvas.Brush = previous;
}

void TSkinElement::Draw(TZkBlock* block) {
    if (TZkCanvas* canvas = BeginDraw(block)) EndDraw(*canvas);
}

void TSkinLine::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    // Coords holds the two end points as x, y, x, y.
    const TPoint a = PixelPoint(Coords[0], Coords[1]);
    const TPoint b = PixelPoint(Coords[2], Coords[3]);
    canvas->Line(a.X, a.Y, b.X, b.Y);
    EndDraw(*canvas);
}

void TSkinRectangle::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    const TRect r = PixelRect();
    Filled(*canvas, [&] { canvas->Rectangle(r); });
    EndDraw(*canvas);
}

void TSkinRoundRectangle::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    const TRect r = PixelRect();
    const std::int32_t corner = CornerSize(r.Width());
    Filled(*canvas, [&] { canvas->RoundRect(r, corner, corner); });
    EndDraw(*canvas);
}

void TSkinEllipse::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    const TRect r = PixelRect();
    Filled(*canvas, [&] { canvas->Ellipse(r); });
    EndDraw(*canvas);
}

void TSkinArc::SaveToStream(TZkSourceStream& stream) {
    TSkinElement::SaveToStream(stream);
    WritePoint(stream, Start);
    WritePoint(stream, End);
}

void TSkinArc::LoadFromStream(TZkSourceStream& stream) {
    TSkinElement::LoadFromStream(stream);
    Start = ReadPoint(stream);
    End = ReadPoint(stream);
}

void TSkinArc::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    // The arc runs inside the element's rectangle from Start to End, both mapped like any other
    // point.
    canvas->Arc(PixelRect(), PixelPoint(Start.X, Start.Y), PixelPoint(End.X, End.Y));
    EndDraw(*canvas);
}

void TSkinTriang::SaveToStream(TZkSourceStream& stream) {
    TSkinElement::SaveToStream(stream);
    WritePoint(stream, Third);
}

void TSkinTriang::LoadFromStream(TZkSourceStream& stream) {
    TSkinElement::LoadFromStream(stream);
    Third = ReadPoint(stream);
}

void TSkinTriang::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    // The first two corners come from Coords, like a line's ends, and the third comes from Third.
    const TPoint points[3] = {PixelPoint(Coords[0], Coords[1]), PixelPoint(Coords[2], Coords[3]),
                              PixelPoint(Third.X, Third.Y)};
    Filled(*canvas, [&] { canvas->Polygon(points); });
    EndDraw(*canvas);
}

TSkinText::TSkinText(TZkSourceObject* owner) : TSkinElement(owner) {
    // Text defaults to black with no fill behind it.
    Colour = clBlack;
    Colour2 = clNone;
}

void TSkinText::SaveToStream(TZkSourceStream& stream) {
    TSkinElement::SaveToStream(stream);
    stream.WriteDouble(FontScale);
    stream.WriteString(Text, kZkMaxSkinText);
    stream.WriteString(FontName, 0);
}

void TSkinText::LoadFromStream(TZkSourceStream& stream) {
    TSkinElement::LoadFromStream(stream);
    FontScale = stream.ReadDouble();
    Text = stream.ReadString();
    FontName = stream.ReadString();
}

QString TSkinText::ShownText() const {
    QString shown = Text;
    // A '|' in the stored text breaks the line, so "A|B" shows as two lines.
    shown.replace(QLatin1Char('|'), QLatin1Char('\n'));
    return shown;
}

std::int32_t TSkinText::FontHeightAt(std::int32_t zoom) const {
    const double height = double(zoom) * FontScale;
    // A damaged scale must not turn into a huge or undefined font size.
    if (!(height >= 0 && height < 65536)) return 0;
    // NaN fails both comparisons and also gives 0. Example: zoom 100 and scale 0.125 give 12.5,
    // which rounds half-even to 12.
    return std::int32_t(RoundHalfEven(height));
}

void TSkinText::Draw(TZkBlock* block) {
    TZkCanvas* canvas = BeginDraw(block);
    if (!canvas) return;
    canvas->Font =
        TZkFont{FontName.isEmpty() ? QStringLiteral("Arial") : FontName, FontHeightAt(canvas->Zoom), 0, PenColour()};
    TRect r = PixelRect();
    // The background is filled only when there is a fill colour and the block is not erasing. The
    // text is then drawn with a clear brush, restored afterwards, so it never paints its own
    // background.
    if (Colour2 != clNone && !block->IsErasing()) {
        canvas->Brush = {FillColour(), TBrushStyle::Solid};
        canvas->FillRect(r);
    }
    const TZkBrush previous = canvas->Brush;
    canvas->Brush.Style = TBrushStyle::Clear;
    canvas->DrawText(ShownText(), r, dtWordBreak | dtCenter);
    canvas->Brush = previous;
    EndDraw(*canvas);
}

// ---------------------------------------------------------------------------------------
// TSkin

void TSkin::SaveToStream(TZkSourceStream& stream) {
    TZkComponent::SaveToStream(stream);
    stream.WriteInt32(Elements.Count());
    for (const auto& element : Elements.Items()) stream.WriteObject(element.get());
}

void TSkin::LoadFromStream(TZkSourceStream& stream) {
    TZkComponent::LoadFromStream(stream);
    Elements.Clear();
    // The elements are cleared first, so a load replaces the list rather than adding to it.
    const std::int32_t count = stream.ReadCount(kZkMinTaggedRecord);
    for (std::int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TZkSourceObject> element = stream.ReadObject(
            this, [](const TZkSourceObject& o) { return dynamic_cast<const TSkinElement*>(&o) != nullptr; });
        // A null result aborts the load by throwing EZkError, leaving the elements read so far in
        // the list.
        if (!element) throw EZkError(QStringLiteral("Erro ao carregar lista de elementos de pele"));
        Elements.Add(std::move(element));
    }
}

void TSkin::Draw(TZkBlock* block) {
    // The cast assumes every element is a TSkinElement, as the load's filter ensures for loaded
    // ones. Later elements draw over earlier ones.
    for (const auto& element : Elements.Items()) static_cast<TSkinElement*>(element.get())->Draw(block);
}

// ---------------------------------------------------------------------------------------
// TZkSkin

void TZkSkin::SaveToStream(TZkSourceStream& stream) {
    TSkin::SaveToStream(stream);
    // Socket and Reserved follow the inherited fields, and LoadFromStream reads them back in the
    // same order.
    Socket.Write(stream);
    stream.WriteByte(Reserved);
}

void TZkSkin::LoadFromStream(TZkSourceStream& stream) {
    TSkin::LoadFromStream(stream);
    Socket.Read(stream, *this);
    Reserved = stream.ReadByte();
}

bool TZkSkin::ResolveReference(const TGUIDReference& reference, TZkSourceObject& target) {
    // Only a TZkSocket target is passed on to Socket.Resolve; any other target gives false.
    return dynamic_cast<TZkSocket*>(&target) && Socket.Resolve(reference, target);
}
