/*
 * Reads and writes a text box after its size box record, in one of two layouts chosen by the
 * stream's HasNewTextBoxLayout, and paints it. The old layout is one fixed 176-byte block with the
 * text in a 121-byte field. The new one is a 60-byte header ending in the text length, followed by
 * that many text bytes and a NUL. Paint draws an empty box as a dotted frame with a cross, and
 * otherwise draws the word-wrapped text centred vertically.
 */
#include "model/diagram/text_box.h"

#include "model/base/rounding.h"
#include "model/base/text_codec.h"
#include "model/stream/source_stream.h"

#include <cstring>

namespace {

constexpr int kNewBlock = 60;
// Old block: text at 0..120, font name at 121..153, size at 154, style at 155, value at 156..159,
// and Reserved from 160.
constexpr int kOldBlock = 176;
constexpr int kOldText = 121;
// New block: font name at 0..32, size at 33, style at 34, alignment at 35, value at 36..39,
// Reserved from 40, and length at 56..59.
constexpr int kFontNameBytes = 33;

// Zero-terminated text of at most Width - 1 bytes into Width bytes.
void PutText(char* field, int width, const QByteArray& text) {
    // At most width - 1 bytes are copied, so the field always ends in NUL. A 40-byte font name in
    // a 33-byte field keeps 32 bytes.
    const int n = int(std::min<qsizetype>(text.size(), width - 1));
    std::memset(field, 0, std::size_t(width));
    std::memcpy(field, text.constData(), std::size_t(n));
}

// qstrnlen stops at width, so a field without a NUL is still read within its bounds.
QString TakeText(const char* field, int width) { return FromAnsi(field, qstrnlen(field, std::size_t(width))); }

void PutInt32(char* at, std::int32_t v) {
    // Little-endian on every host, since bytes are placed by shifting rather than copied from
    // memory.
    for (int i = 0; i < 4; ++i) at[i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}

std::int32_t TakeInt32(const char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(at[i])) << (8 * i);
    return std::int32_t(v);
}

// The stored bytes of a text: up to its first NUL.
QByteArray AnsiText(const QString& text) {
    QByteArray bytes = ToAnsi(text);
    const qsizetype nul = bytes.indexOf('\0');
    // The readers stop at the first NUL, so cutting there keeps TextLength equal to what will be
    // read back.
    if (nul >= 0) bytes.truncate(nul);
    return bytes;
}

} // namespace

TZkTextBox::TZkTextBox(TZkSourceObject* owner) : TZkSizeBox(owner) { Bounds = {0, 0, 7, 3}; }

void TZkTextBox::SaveToStream(TZkSourceStream& stream) {
    TZkSizeBox::SaveToStream(stream);
    const QByteArray font = AnsiText(FontName);
    const QByteArray text = AnsiText(Text);
    if (!stream.HasNewTextBoxLayout()) {
        char block[kOldBlock] = {};
        PutText(block, kOldText, text);
        PutText(block + 121, kFontNameBytes, font);
        block[154] = char(FontSize);
        block[155] = char(FontStyle);
        PutInt32(block + 156, TextBoxValue);
        std::memcpy(block + 160, Reserved.data(), Reserved.size());
        // TextLength records what the old layout keeps: the byte length capped at 120.
        TextLength = std::int32_t(std::min<qsizetype>(text.size(), kOldText - 1));
        stream.WriteBuffer(block, kOldBlock);
        return;
    }
    TextLength = std::int32_t(std::min<qsizetype>(text.size(), MaxText));
    char block[kNewBlock] = {};
    PutText(block, kFontNameBytes, font);
    block[33] = char(FontSize);
    block[34] = char(FontStyle);
    block[35] = char(Alignment);
    PutInt32(block + 36, TextBoxValue);
    std::memcpy(block + 40, Reserved.data(), Reserved.size());
    PutInt32(block + 56, TextLength);
    stream.WriteBuffer(block, kNewBlock);
    // Empty text writes nothing after the header, which matches the loader reading text only when
    // the length is above zero.
    if (TextLength > 0) {
        stream.WriteBuffer(text.constData(), TextLength);
        stream.WriteByte(0);
    }
}

void TZkTextBox::LoadFromStream(TZkSourceStream& stream) {
    TZkSizeBox::LoadFromStream(stream);
    if (!stream.HasNewTextBoxLayout()) {
        char block[kOldBlock];
        stream.ReadBuffer(block, kOldBlock);
        Text = TakeText(block, kOldText);
        FontName = TakeText(block + 121, kFontNameBytes);
        FontSize = std::uint8_t(block[154]);
        FontStyle = std::uint8_t(block[155]);
        TextBoxValue = TakeInt32(block + 156);
        std::memcpy(Reserved.data(), block + 160, Reserved.size());
        // The old layout stores no alignment, so loaded boxes are centred.
        Alignment = AlignCenter;
        // Here TextLength counts the characters of the decoded text, not the stored bytes.
        TextLength = std::int32_t(Text.size());
        return;
    }
    char block[kNewBlock];
    stream.ReadBuffer(block, kNewBlock);
    FontName = TakeText(block, kFontNameBytes);
    FontSize = std::uint8_t(block[33]);
    FontStyle = std::uint8_t(block[34]);
    Alignment = std::uint8_t(block[35]);
    TextBoxValue = TakeInt32(block + 36);
    std::memcpy(Reserved.data(), block + 40, Reserved.size());
    const std::int32_t length = TakeInt32(block + 56);
    // The range check comes before the read, because the buffer below holds only MaxText + 1
    // bytes.
    if (length < 0 || length > MaxText) throw EZkError(QStringLiteral("Erro de leitura de fonte"));
    TextLength = length;
    Text.clear();
    if (length > 0) {
        char text[MaxText + 1];
        // The trailing NUL is read too, which keeps the stream aligned. TakeText uses only the
        // first length bytes.
        stream.ReadBuffer(text, length + 1);
        Text = TakeText(text, length);
    }
}

std::int32_t TZkTextBox::FontHeight(std::uint8_t fontSize, std::int32_t zoom) {
    switch (fontSize) {
    // Example at zoom 10: small gives 7.5, which rounds half-even to 8, plus 1 is 9. Large gives
    // 15 + 1 = 16, and any other size gives 11.
    case SizeSmall: return std::int32_t(RoundHalfEven(zoom * 0.75)) + 1;
    case SizeLarge: return std::int32_t(RoundHalfEven(zoom * 1.5)) + 1;
    default: return zoom + 1;
    }
}

void TZkTextBox::Paint() {
    TZkSizeBox::Paint();
    TZkCanvas* canvas = GetCanvas();
    if (!canvas || Resizing) return;
    TRect r = PixelRect();
    if (Text.isEmpty()) {
        canvas->Brush.Style = TBrushStyle::Clear;
        canvas->Pen = {ElementColorOf(ekGridDot, false), 1, TPenStyle::Dot, TPenMode::Copy};
        canvas->Rectangle(r);
        // The cross spans the middle half of the box, a quarter in from each side.
        const TRect inner = r.Inflated(-r.Width() / 4, -r.Height() / 4);
        canvas->Line(inner.Left, inner.Top, inner.Right, inner.Bottom);
        canvas->Line(inner.Left, inner.Bottom, inner.Right, inner.Top);
        canvas->Pen.Style = TPenStyle::Solid;
        canvas->Brush.Style = TBrushStyle::Solid;
        return;
    }
    // A box that is the sole selection is not filled here.
    if (!Selected || canvas->MultiSelection != 0) {
        canvas->Brush = {ElementColorOf(Selected ? ekBodySelected : ekBody, true), TBrushStyle::Solid};
        canvas->FillRect(r);
    }
    canvas->Font = TZkFont{FontName.isEmpty() ? QStringLiteral("Arial") : FontName, FontHeight(FontSize, canvas->Zoom),
                           FontStyle, ElementColorOf(ekText, false)};
    canvas->Brush.Style = TBrushStyle::Clear;
    unsigned align = dtLeft;
    if (Alignment == AlignCenter) align = dtCenter;
    if (Alignment == AlignRight) align = dtRight;
    const unsigned flags = dtWordBreak | dtNoPrefix | align;
    r = r.Inflated(-2, -2);
    const std::int32_t measured = canvas->TextBlockExtent(Text, r.Width(), flags).height();
    // Example: a rectangle 40 high with 22 measured leaves 18, which moves the top down and the
    // bottom up by 9. A slack of 1 or less, or a negative one, leaves the rectangle as it is.
    const std::int32_t free = r.Height() - measured;
    if (free > 1) {
        r.Top += free / 2;
        r.Bottom -= free / 2;
    }
    canvas->DrawText(Text, r, flags);
    canvas->Brush.Style = TBrushStyle::Solid;
}
