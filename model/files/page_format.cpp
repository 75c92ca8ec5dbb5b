/*
 * Writes and reads the 40-byte paper format field by field in a fixed order. It also normalizes a
 * format from its paper kind: standard kinds get their sizes, and custom keeps its own and becomes
 * landscape. Both sides are then clamped and the scale set to 8.
 */
#include "model/files/page_format.h"

#include "model/base/byte_io.h"

#include <algorithm>
#include <cmath>

void TZkPageFormat::write(ByteWriter& out) const {
    out.u8(PaperKind);
    out.u8(Orientation);
    // Reserved is zero-padded or cut to exactly 6 bytes so the record keeps its 40-byte size.
    out.bytes(Reserved.leftJustified(6, '\0', true));
    out.f64(PaperLength);
    out.f64(PaperWidth);
    out.i32(PageWidth);
    out.i32(PageHeight);
    out.f64(Scale);
}

void TZkPageFormat::read(ByteReader& in) {
    in.need(Size);
    PaperKind = in.u8();
    Orientation = in.u8();
    Reserved = in.bytes(6);
    PaperLength = in.f64();
    PaperWidth = in.f64();
    PageWidth = in.i32();
    PageHeight = in.i32();
    Scale = in.f64();
}

void UpdatePageFormat(TZkPageFormat& format) {
    switch (format.PaperKind) {
    case 1:
        format.PaperLength = 279.4;
        format.PaperWidth = 215.9;
        break;
    case 2:
        format.PaperLength = 355.6;
        format.PaperWidth = 215.9;
        break;
    case 3:
        format.PaperLength = 210.0;
        format.PaperWidth = 148.0;
        break;
    case 4: format.Orientation = 1; break;
    default:
        format.PaperLength = 297.0;
        format.PaperWidth = 210.0;
        break;
    }
    // A damaged custom size that is not a number counts as below the minimum.
    if (std::isnan(format.PaperLength)) format.PaperLength = 148.0;
    if (std::isnan(format.PaperWidth)) format.PaperWidth = 148.0;
    // A custom 100 x 700 mm sheet becomes 148 x 594; A4's 297 x 210 is already inside the range.
    format.PaperLength = std::clamp(format.PaperLength, 148.0, 420.0);
    format.PaperWidth = std::clamp(format.PaperWidth, 148.0, 594.0);
    format.Scale = 8.0;
}
