/*
 * Builds a numbered label with a pin at the middle of each side. It stores the number after the
 * block record and paints a rounded face with the number in bold.
 */
#include "model/diagram/label.h"

#include "model/stream/source_stream.h"

TZkLabel::TZkLabel(TZkSourceObject* owner) : TZkBlock(owner) {
    Bounds = {0, 0, 4, 2};
    if (ZkConstructingForLoad()) return; // the record brings the four pins
    struct Place {
        int x, y;
        std::uint8_t side;
    };
    // On the 4 by 2 bounds, the side midpoints are (0, 1), (4, 1), (2, 0) and (2, 2).
    for (const Place& p : {Place{0, 1, TZkSocket::SideLeft}, Place{4, 1, TZkSocket::SideRight},
                           Place{2, 0, TZkSocket::SideTop}, Place{2, 2, TZkSocket::SideBottom}}) {
        TZkConnection* pin = AddPin();
        pin->Bounds = {p.x, p.y, p.x, p.y};
        pin->Socket().Direction = 2;
        pin->Socket().Side = p.side;
    }
}

void TZkLabel::SaveToStream(TZkSourceStream& stream) {
    TZkBlock::SaveToStream(stream);
    stream.WriteInt32(Number);
}

void TZkLabel::LoadFromStream(TZkSourceStream& stream) {
    TZkBlock::LoadFromStream(stream);
    // Read in the same order SaveToStream wrote it.
    Number = stream.ReadInt32();
}

void TZkLabel::Paint() {
    TZkBlock::Paint();
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TZkElementKind body = Selected ? ekBodySelected : ekBody;
    canvas->Brush = {ElementColorOf(body, true), TBrushStyle::Solid};
    // The outline always uses the unselected body line colour; only the fill shows selection.
    canvas->Pen = {ElementColorOf(ekBody, false), 1, TPenStyle::Solid, TPenMode::Copy};
    const TRect face = PixelRect().Inflated(-1, -1);
    canvas->FillRect(face);
    canvas->RoundRect(face, 10, 10);
    TRect text = face.Inflated(-3, -3);
    // A clear brush keeps the text from painting a background over the face. Solid is restored at
    // the end for later painting.
    canvas->Brush.Style = TBrushStyle::Clear;
    // The font height equals the text box height, so the number fills it vertically.
    canvas->Font = TZkFont{QStringLiteral("Arial"), text.Height(), fsBold, ElementColorOf(ekLabelText, false)};
    canvas->DrawText(QString::number(Number), text, dtSingleLine | dtCenter | dtVCenter | dtNoPrefix);
    canvas->Brush.Style = TBrushStyle::Solid;
}
