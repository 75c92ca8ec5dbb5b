/*
 * Implements the diagram block: its stored record, its images, painting, and mouse routing to pins
 * and parameters. Saving and loading write and read the control record, the name, code, note, the
 * four lists and both images, in one fixed order. Hit tests pass a point to the pins first, then
 * to the parameters. The child found becomes SelectedChild, and Paint, SetSelected and the
 * connection queries read it. Images are kept as raw bytes and decoded only when first drawn.
 */
#include "model/diagram/block.h"

#include "model/stream/source_stream.h"

#include <QBuffer>
#include <QImageReader>

#include <optional>

// Each list gets this block as its owner.
TZkBlock::TZkBlock(TZkSourceObject* owner) : TZkControl(owner), Parameters(this), Pins(this), InnerPins(this), Skins(this) {}

// Parameters and pins are cleared explicitly, so the members are emptied before any of them is
// destroyed.
TZkBlock::~TZkBlock() {
    // Skins may refer to sockets of the pins: they go first.
    Skins.Clear();
    Parameters.Clear();
    InnerPins.Clear();
    Pins.Clear();
}

namespace {
// Shared empty values, so that the accessors can return references for a block without images.
const QByteArray& NoData() {
    static const QByteArray none;
    return none;
}
const QImage& NoImage() {
    static const QImage none;
    return none;
}

QImage Decode(const QByteArray& data, const char* format) {
    if (data.isEmpty()) return {};
    // QBuffer needs a non-const array to read from, so a local array is used.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    if (image.isNull()) {
        // Let the reader guess when the bytes are not of the expected format.
        buffer.seek(0);
        QImageReader any(&buffer);
        image = any.read();
    }
    return image;
}
} // namespace

// Takes a pointer to member so one routine serves both the icon and the bitmap.
const QByteArray& TZkBlock::ImageData(StoredImage Images::*which) const {
    return m_images ? ((*m_images).*which).Data : NoData();
}

void TZkBlock::SetImageData(StoredImage Images::*which, const QByteArray& data) {
    if (!m_images) {
        // Clearing an image on a block that has none allocates nothing.
        if (data.isEmpty()) return;
        m_images = std::make_unique<Images>();
    }
    (*m_images).*which = StoredImage{data, QImage(), false};
}

// The cache is filled inside a const method: the unique_ptr's constness does not reach the Images
// it owns.
const QImage& TZkBlock::DecodedImage(StoredImage Images::*which, const char* format) const {
    if (!m_images) return NoImage();
    StoredImage& image = (*m_images).*which;
    if (!image.Decoded) {
        image.Image = Decode(image.Data, format);
        image.Decoded = true;
    }
    return image.Image;
}

const QByteArray& TZkBlock::IconData() const { return ImageData(&Images::Icon); }
const QByteArray& TZkBlock::BitmapData() const { return ImageData(&Images::Bitmap); }
void TZkBlock::SetIconData(const QByteArray& data) { SetImageData(&Images::Icon, data); }
void TZkBlock::SetBitmapData(const QByteArray& data) { SetImageData(&Images::Bitmap, data); }
const QImage& TZkBlock::Icon() const { return DecodedImage(&Images::Icon, "ico"); }
const QImage& TZkBlock::Bitmap() const { return DecodedImage(&Images::Bitmap, "bmp"); }

// LoadFromStream must read these fields in exactly this order.
void TZkBlock::SaveToStream(TZkSourceStream& stream) {
    TZkControl::SaveToStream(stream);
    stream.WriteString(Name, kZkMaxName);
    // Four raw bytes, with no length prefix.
    stream.WriteBuffer(Code.data(), 4);
    stream.WriteVersionMarker();
    stream.WriteString(Note, kZkMaxBlockNote);
    Parameters.SaveToStream(stream);
    Pins.SaveToStream(stream);
    InnerPins.SaveToStream(stream);
    Skins.SaveToStream(stream);
    stream.WriteData(IconData());
    stream.WriteData(BitmapData());
}

void TZkBlock::LoadFromStream(TZkSourceStream& stream) {
    TZkControl::LoadFromStream(stream);
    Name = stream.ReadString();
    stream.ReadBuffer(Code.data(), 4);
    stream.ReadVersionMarker();
    Note = stream.ReadString();
    // The record holds the whole lists: what a constructor made (the pins of a label, a hook,
    // a conduit, a connector) is replaced, never added to.
    SelectedChild = nullptr;
    // Skins go first because they may refer to pin sockets, even though they are read last.
    Skins.Clear();
    Parameters.Clear();
    Parameters.LoadFromStream(stream);
    Pins.Clear();
    Pins.LoadFromStream(stream);
    InnerPins.Clear();
    InnerPins.LoadFromStream(stream);
    Skins.LoadFromStream(stream);
    // An image of size zero leaves m_images untouched on a block that has no images.
    SetIconData(stream.ReadData());
    SetBitmapData(stream.ReadData());
}

// Skins keep their GUIDs.
void TZkBlock::ClearGUID() {
    TZkControl::ClearGUID();
    Parameters.ClearItemGUIDs();
    Pins.ClearItemGUIDs();
    InnerPins.ClearItemGUIDs();
}

// Pins, inner pins and parameters are visited; skins are not.
void TZkBlock::RemoveReferences(TZkSourceObject* root, TZkSourceObject* target, bool keepLinks) {
    for (const TZkConnectionList* list : {&Pins, &InnerPins}) {
        for (int i = 0; i < list->Count(); ++i) list->Get(i)->RemoveReferences(root, target, keepLinks);
    }
    for (int i = 0; i < Parameters.Count(); ++i) Parameters.Get(i)->RemoveReferences(root, target, keepLinks);
}

void TZkBlock::RemoveReferencesToAll(const TLeaving& gone) {
    for (const TZkConnectionList* list : {&Pins, &InnerPins}) {
        for (int i = 0; i < list->Count(); ++i) list->Get(i)->RemoveReferencesToAll(gone);
    }
    for (int i = 0; i < Parameters.Count(); ++i) Parameters.Get(i)->RemoveReferencesToAll(gone);
}

// The arguments come as y, x, but PointInside takes x, y.
void TZkBlock::SelectAt(TMouseButton button, TShiftState shift, int y, int x) {
    if (!TZkControl::PointInside(x, y)) return;
    TZkControl* hit = nullptr;
    // Pins are tested before parameters, and the first child hit stops both loops.
    for (int i = 0; i < Pins.Count() && !hit; ++i) Pins.Get(i)->HitTest(button, shift, hit, y, x, 0);
    for (int i = 0; i < Parameters.Count() && !hit; ++i) Parameters.Get(i)->HitTest(button, shift, hit, y, x, 0);
    // A miss passes null, which leaves no child selected.
    SelectChild(hit);
}

// The body is drawn first (bitmap or fill), then skins, children, PaintExtras, and last the frames
// for edit, selection and highlight, so each frame lies over what came before.
void TZkBlock::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    canvas->Brush = {ElementColorOf(ekBody, true), TBrushStyle::Solid};
    canvas->Pen = {ElementColorOf(ekBody, false), 1, TPenStyle::Solid, TPenMode::Copy};
    // The pins and parameters lie elsewhere in memory: fetched while the body is drawn.
    for (int i = 0; i < Parameters.Count(); ++i) __builtin_prefetch(Parameters.Get(i));
    for (int i = 0; i < Pins.Count(); ++i) __builtin_prefetch(Pins.Get(i));
    const TRect r = PixelRect();
    // The bitmap is used only when it exists, ShowBitmap is set and it decodes; otherwise the
    // rectangle is filled.
    if (HasBitmap() && ShowBitmap && !Bitmap().isNull())
        canvas->StretchDraw(r, Bitmap());
    else
        canvas->FillRect(r);
    {
        // The clip lives until the closing brace, so while dragging everything from the skins down
        // to the frames is kept inside the block.
        std::optional<TZkClipScope> clip;
        if (Dragging) clip.emplace(*canvas, r);
        for (const auto& skin : Skins.Items()) static_cast<TSkin*>(skin.get())->Draw(this);
        // While dragging, pins and parameters are drawn only during erasing.
        if (!Dragging || IsErasing()) {
            for (int i = 0; i < Parameters.Count(); ++i) Parameters.Get(i)->Paint();
            for (int i = 0; i < Pins.Count(); ++i) Pins.Get(i)->Paint();
        }
        PaintExtras();
        if (EditState) {
            canvas->Brush.Style = TBrushStyle::Clear;
            canvas->Pen = {ExplicitColorOf(clBlack), 1, TPenStyle::Dot, TPenMode::Copy};
            canvas->Rectangle(r);
            canvas->Pen.Style = TPenStyle::Solid;
            canvas->Brush.Style = TBrushStyle::Solid;
        }
        // Two focus rectangles, the second 1 pixel inside the first.
        if (Selected) {
            canvas->DrawFocusRect(r);
            canvas->DrawFocusRect(r.Inflated(-1, -1));
        }
        // A 2-pixel frame set 2 pixels in, skipped during drags and erasing.
        if (Highlighted && !Dragging && !IsErasing()) {
            canvas->Brush.Style = TBrushStyle::Clear;
            canvas->Pen = {ElementColorOf(ekHighlightFrame, false), 2, TPenStyle::Solid, TPenMode::Copy};
            canvas->Rectangle(r.Inflated(-2, -2));
            // Pen and brush are left solid for the next element drawn.
            canvas->Pen = {clBlack, 1, TPenStyle::Solid, TPenMode::Copy};
            canvas->Brush.Style = TBrushStyle::Solid;
        }
    }
}

// When the point is inside, the block selects the child under it and reports itself as found. The
// base class's test runs in either case.
void TZkBlock::HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) {
    if (TZkControl::PointInside(x, y)) {
        SelectAt(button, shift, y, x);
        found = this;
    }
    TZkControl::HitTest(button, shift, found, y, x, flag);
}

// After the base class ends the drag, the conduits on the pins are rerouted to the block's new
// place.
void TZkBlock::EndDrag() {
    TZkControl::EndDrag();
    Pins.RerouteConduits();
}

// Pins get the event first; the loops stop at the first child that sets handled.
void TZkBlock::MouseUp(TZkEditorHost* sender, TMouseButton button, bool& handled, int y, int x, TShiftState shift) {
    for (int i = 0; i < Pins.Count() && !handled; ++i) Pins.Get(i)->MouseUp(sender, button, handled, y, x, shift);
    for (int i = 0; i < Parameters.Count() && !handled; ++i)
        Parameters.Get(i)->MouseUp(sender, button, handled, y, x, shift);
}

// over starts false and stays false for the excepted block, which keeps its selection unchanged.
void TZkBlock::HoverConnection(TMouseButton button, TShiftState, bool& over, TZkControl* exceptBlock, int y, int x) {
    over = false;
    if (exceptBlock == this) return;
    if (TZkControl::PointInside(x, y)) {
        // The shift state is not passed on: selection here always uses an empty one.
        SelectAt(button, 0, y, x);
        over = dynamic_cast<TZkConnection*>(SelectedChild) != nullptr;
    } else {
        SelectChild(nullptr);
    }
}

// pin is written only on success; a parameter hit returns false.
bool TZkBlock::ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) {
    if (!TZkControl::PointInside(x, y)) {
        SelectChild(nullptr);
        return false;
    }
    SelectAt(button, shift, y, x);
    if (auto* connection = dynamic_cast<TZkConnection*>(SelectedChild)) {
        pin = connection;
        return true;
    }
    return false;
}

// Only the selected child among pins and parameters follows value; when the block is deselected,
// every pin and parameter is deselected. Inner pins are not touched.
void TZkBlock::SetSelected(bool value) {
    for (int i = 0; i < Pins.Count(); ++i) {
        TZkSocketControl* pin = Pins.Get(i);
        pin->SetSelected(value && pin == SelectedChild);
    }
    for (int i = 0; i < Parameters.Count(); ++i) {
        TZkParameter* parameter = Parameters.Get(i);
        parameter->SetSelected(value && parameter == SelectedChild);
    }
    TZkControl::SetSelected(value);
}

// A null pin is never free.
bool TZkBlock::IsPinFree(TZkConnection* pin) const { return pin && pin->ConnectedTo.Count() == 0; }

void TZkBlock::SetNodeIndex(std::int32_t index) {
    for (int i = 0; i < Parameters.Count(); ++i) Parameters.Get(i)->SetNodeIndex(this, index);
    for (int i = 0; i < Pins.Count(); ++i) Pins.Get(i)->SetNodeIndex(this, index);
}

void TZkBlock::ReattachEnd(TZkConnection*, TZkConnection*) {}

// Entries for which GetConnection gives null are skipped.
int TZkBlock::LinkCount() const {
    int count = 0;
    for (int i = 0; i < Pins.Count(); ++i)
        if (const TZkConnection* pin = Pins.GetConnection(i)) count += pin->ConnectedTo.Count();
    return count;
}
