// Labels, text boxes and macro pins: their pins, their records under the stream versions that
// change them, and their painting.

#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/text_box.h"
#include "model/stream/source_stream.h"
#include "tests/model/diagram_fixtures.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using namespace bytes;

// Runs RegisterTestClasses during static initialization through the comma expression, so the
// registration is done before any test in this file runs; the flag itself is not read anywhere
// here.
const bool g_labelClassesRegistered = (RegisterTestClasses(), true);

// Serializes one object as a complete record through a stream set to the given version, so a test
// can compare the exact bytes each version produces; the stream has no owner and writes into the
// returned array.
QByteArray WriteUnder(TZkSourceObject& object, std::int32_t version) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TZkSourceStream stream(nullptr, buffer);
    stream.SetVersion(version);
    stream.WriteObject(&object);
    return data;
}

// Reads one record back under the given version and casts it to T; consumed, when given, receives
// how far the stream advanced, which lets tests prove a record is read to its end and no further.
// A record of another class gives a null pointer.
template <class T>
std::unique_ptr<T> ReadUnder(QByteArray data, std::int32_t version, qint64* consumed = nullptr) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TZkSourceStream stream(nullptr, buffer);
    stream.SetVersion(version);
    std::unique_ptr<TZkSourceObject> object = stream.ReadObject(nullptr);
    if (consumed) *consumed = stream.GetPosition();
    return std::unique_ptr<T>(dynamic_cast<T*>(object.release()));
}

// Pads text with zero bytes up to a fixed field width, e.g. padded("Arial", 33) is the five
// letters followed by 28 zeros.
QByteArray padded(const QByteArray& text, int width) { return text + zeros(width - int(text.size())); }

// ---------------------------------------------------------------------------------------
// Labels

TEST(Label, FourPinsInTheMiddleOfEachSide) {
    // The default label is 4 by 2 grid units; its pins come in the order left, right, top, bottom,
    // each at the middle of its side and each owned by the label.
    TZkLabel label;
    EXPECT_EQ(label.Bounds, (TRect{0, 0, 4, 2}));
    EXPECT_EQ(label.Number, 0);
    ASSERT_EQ(label.Pins.Count(), 4);
    const TPoint points[] = {{0, 1}, {4, 1}, {2, 0}, {2, 2}};
    const std::uint8_t sides[] = {TZkSocket::SideLeft, TZkSocket::SideRight, TZkSocket::SideTop, TZkSocket::SideBottom};
    for (int i = 0; i < 4; ++i) {
        TZkConnection* pin = label.Pins.GetConnection(i);
        EXPECT_EQ(pin->Bounds.TopLeft(), points[i]) << i;
        EXPECT_EQ(pin->Socket().Direction, 2) << i;
        EXPECT_EQ(pin->Socket().Side, sides[i]) << i;
        EXPECT_EQ(pin->Owner(), &label);
    }
}

TEST(Label, SavedAndLoadedTwiceStillHasFourPinsAndItsWiring) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    // Label 7 at grid (20, 10), wired below from the block's output pin into its left pin, so the
    // reload has a conduit to restore.
    TZkLabel* label = b.Label(7, 20, 10);
    TZkBlock* block = b.Block("B", {4, 9, 8, 13});
    TZkConnection* out = b.Pin(block, "S", 4, 2, TZkDirection(1));
    b.Wire(out, label->Pins.GetConnection(0));

    QByteArray data = Save(sheet);
    // Each round loads the latest bytes and then saves the loaded sheet, so the second round
    // checks a file written from a loaded sheet rather than the built one.
    for (int round = 0; round < 2; ++round) {
        TTestSheet loaded;
        ASSERT_TRUE(Load(loaded, data)) << round;
        const auto labels = loaded.All<TZkLabel>();
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->Number, 7);
        // The bounds move with the label but keep the 4 by 2 size; the right pin still reads (4,
        // 1), not (24, 11), so pin positions stay relative to the label.
        EXPECT_EQ(labels[0]->Bounds, (TRect{20, 10, 24, 12}));
        ASSERT_EQ(labels[0]->Pins.Count(), 4) << round;
        EXPECT_EQ(labels[0]->Pins.GetConnection(1)->Bounds.TopLeft(), (TPoint{4, 1}));
        TZkConnection* left = labels[0]->Pins.GetConnection(0);
        ASSERT_EQ(left->ConnectedTo.Count(), 1);
        // The left pin's single connection belongs to a conduit, which shows the wire came back
        // with the label.
        EXPECT_NE(dynamic_cast<TZkConduit*>(left->ConnectedTo.GetConnection(0)->Owner()), nullptr);
        data = Save(loaded);
    }

    // The same object loaded twice replaces its pins each time.
    TZkLabel again;
    again.Number = 3;
    const QByteArray record = WriteUnder(again, kZkSourceVersion);
    // The label number is the record's last field, written as a 32-bit integer.
    EXPECT_TRUE(record.endsWith(i32(3)));
    for (int i = 0; i < 2; ++i) {
        // record is const and QBuffer needs a modifiable array, so each pass reads from its own
        // copy.
        QByteArray copy = record;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TZkSourceStream stream(nullptr, buffer);
        again.LoadFromStream(stream);
        // The stream ends exactly at the record size, so LoadFromStream consumes the whole record;
        // loading it twice into the same label must still leave four pins, not eight.
        EXPECT_EQ(stream.GetPosition(), record.size());
        EXPECT_EQ(again.Pins.Count(), 4);
    }
}

TEST(LabelPaint, ARoundedFaceWithTheNumberInBold) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkLabel* label = b.Label(42, 10, 10); // pixels (100, 100)-(140, 120)
    for (bool selected : {false, true}) {
        label->SetSelected(selected);
        s.canvas.Clear();
        label->Paint();
        const auto rounds = s.canvas.CallsOf(DrawOp::RoundRect);
        ASSERT_EQ(rounds.size(), 1u);
        // At 10 pixels per grid unit the face is the label's pixel rect inset by one pixel on each
        // side, with 10 by 10 corner rounding.
        EXPECT_EQ(rounds[0].Rect, (TRect{101, 101, 139, 119}));
        EXPECT_EQ(rounds[0].Corner, (TPoint{10, 10}));
        // The fill colour follows selection: body colour when unselected, selected-body colour
        // when selected; the last FillRect paints the same inset area in that colour.
        const TColor fill = ElementColor(selected ? ekBodySelected : ekBody, true);
        EXPECT_EQ(rounds[0].Brush.Color, fill);
        const auto fills = s.canvas.CallsOf(DrawOp::FillRect);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.back().Rect, (TRect{101, 101, 139, 119}));
        EXPECT_EQ(fills.back().Brush.Color, fill);
        const auto texts = s.canvas.CallsOf(DrawOp::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].Text, QStringLiteral("42"));
        // The number is drawn four pixels inside the label, (104, 104)-(136, 116), on a single
        // line centred both ways.
        EXPECT_EQ(texts[0].Rect, (TRect{104, 104, 136, 116}));
        EXPECT_EQ(texts[0].Font, (TZkFont{QStringLiteral("Arial"), 12, fsBold, ElementColor(ekLabelText, false)}));
        EXPECT_EQ(texts[0].Flags & (dtSingleLine | dtCenter | dtVCenter), unsigned(dtSingleLine | dtCenter | dtVCenter));
        // The face comes after the block's own painting (body first).
        EXPECT_EQ(s.canvas.Drawings().front().Op, DrawOp::FillRect);
        EXPECT_EQ(s.canvas.Drawings().front().Rect, (TRect{100, 100, 140, 120}));
    }
}

// ---------------------------------------------------------------------------------------
// Text boxes

struct SampleBox {
    // Every field differs from its default so each one shows in the golden bytes.
    TZkTextBox box;
    SampleBox() {
        box.SetGUID(guid(0x41));
        box.Bounds = {1, 2, 8, 5};
        box.FontSize = TZkTextBox::SizeLarge;
        box.FontStyle = fsBold | fsItalic;
        box.Alignment = TZkTextBox::AlignRight;
        // Written little-endian, so it appears in the record as 04 03 02 01.
        box.TextBoxValue = 0x01020304;
        box.Reserved[0] = 0xAA;
        // Three characters, which the record stores as three bytes, one per character.
        box.Text = QStringLiteral("Olá");
    }
};

TEST(TextBoxRecord, GoldenBytesOfTheNewLayout) {
    SampleBox s;
    // New layout: tag and GUID, the 16-byte rect, the font name in a 33-byte field, three single
    // bytes, the 4-byte value, 16 reserved bytes, then the text length, the text and a closing
    // NUL.
    const QByteArray expected = tag("TZkTextBox", guid(0x41)) + rect(1, 2, 8, 5) + padded("Arial", 33) + hex("020302") +
                                hex("04030201") + hex("aa") + zeros(15) + i32(3) + QByteArray("Ol\xe1", 3) + hex("00");
    EXPECT_EQ(WriteUnder(s.box, 258).toHex(), expected.toHex());
    EXPECT_EQ(WriteUnder(s.box, 0).toHex(), expected.toHex()); // copies use the new layout
    // Writing refreshes TextLength from Text, here 3.
    EXPECT_EQ(s.box.TextLength, 3);
}

TEST(TextBoxRecord, GoldenBytesOfTheOldLayout) {
    SampleBox s;
    // Old layout: the text comes first in a fixed 121-byte field, then the font field and only two
    // single bytes before the value and reserved bytes; 121 + 33 + 2 + 4 + 16 gives the 176
    // checked below.
    const QByteArray expected = tag("TZkTextBox", guid(0x41)) + rect(1, 2, 8, 5) + padded(QByteArray("Ol\xe1", 3), 121) +
                                padded("Arial", 33) + hex("0203") + hex("04030201") + hex("aa") + zeros(15);
    const QByteArray written = WriteUnder(s.box, 257);
    EXPECT_EQ(written.toHex(), expected.toHex());
    EXPECT_EQ(written.size(), tag("TZkTextBox").size() + 16 + 176);
}

TEST(TextBoxRecord, RoundTripsUnderVersions257And258) {
    struct Case {
        std::int32_t version;
        int textLength;
        std::uint8_t alignment;
    };
    // The text is longer than either layout allows, so each version's cut shows: 1023 characters
    // for the new layout, 120 for the old one, whose 121-byte field also holds the NUL.
    const QString longText(2000, QLatin1Char('x'));
    // Versions 258 and 0 behave alike, as do 257 and 1; under the old layout the right alignment
    // comes back as centre, since that layout has one single byte fewer.
    for (const Case& c : {Case{258, 1023, TZkTextBox::AlignRight}, Case{257, 120, TZkTextBox::AlignCenter},
                          Case{1, 120, TZkTextBox::AlignCenter}, Case{0, 1023, TZkTextBox::AlignRight}}) {
        SampleBox s;
        s.box.Text = longText;
        s.box.FontName = QStringLiteral("Times New Roman With A Very Long Name");
        qint64 consumed = 0;
        const QByteArray data = WriteUnder(s.box, c.version);
        auto back = ReadUnder<TZkTextBox>(data, c.version, &consumed);
        ASSERT_NE(back, nullptr) << c.version;
        // Reading stops exactly at the end of what was written, under both layouts.
        EXPECT_EQ(consumed, data.size()) << c.version;
        EXPECT_EQ(back->GUID(), guid(0x41));
        EXPECT_EQ(back->Bounds, (TRect{1, 2, 8, 5}));
        EXPECT_EQ(back->Text, longText.left(c.textLength)) << c.version;
        // The font field is 33 bytes, so the long name comes back cut to its first 32 characters.
        EXPECT_EQ(back->FontName, QStringLiteral("Times New Roman With A Very Long")) << c.version; // 32 bytes
        EXPECT_EQ(back->FontSize, TZkTextBox::SizeLarge);
        EXPECT_EQ(back->FontStyle, fsBold | fsItalic);
        EXPECT_EQ(back->Alignment, c.alignment) << c.version;
        EXPECT_EQ(back->TextBoxValue, 0x01020304);
        EXPECT_EQ(back->Reserved[0], 0xAA);
        EXPECT_EQ(back->ChildSortKey(), 2);
    }
}

TEST(TextBoxRecord, AnEmptyTextWritesNoTextBytes) {
    TZkTextBox box;
    // Defaults: 7 by 3 bounds, Arial, medium size.
    EXPECT_EQ(box.Bounds, (TRect{0, 0, 7, 3}));
    EXPECT_EQ(box.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(box.FontSize, TZkTextBox::SizeMedium);
    // A stale length is ignored: writing recomputes it from the empty text.
    box.TextLength = 99;
    const QByteArray data = WriteUnder(box, 258);
    // Only the 60-byte fixed part, 33 + 3 + 4 + 16 + a 4-byte length of zero, with no text bytes
    // and no NUL.
    EXPECT_EQ(data.size(), tag("TZkTextBox").size() + 16 + 60);
    EXPECT_TRUE(data.endsWith(i32(0)));
    EXPECT_EQ(box.TextLength, 0);
    auto back = ReadUnder<TZkTextBox>(data, 258);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->Text.isEmpty());
}

TEST(TextBoxRecord, ADamagedTextLengthIsRefusedBeforeAnyTextIsRead) {
    // Lengths past 1023 and negative ones are rejected; 6000 bytes follow so that a read trusting
    // the length would have data to consume.
    for (std::int32_t length : {1024, 5000, -1}) {
        // The 23 zero bytes cover the three single bytes, the value and the reserved field, so the
        // length sits where the new layout expects it.
        const QByteArray head = tag("TZkTextBox") + rect(0, 0, 7, 3) + padded("Arial", 33) + zeros(23) + i32(length);
        const QByteArray data = head + QByteArray(6000, 'x');
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TZkSourceStream stream(nullptr, buffer);
        stream.SetVersion(258);
        EXPECT_THROW(stream.ReadObject(nullptr), EZkError) << length;
        // The stream stops right after the length field: no text is read before the error.
        EXPECT_EQ(stream.GetPosition(), head.size()) << length;
    }
    // The largest length reads exactly its text and NUL.
    const QByteArray text(1023, 'y');
    const QByteArray data = tag("TZkTextBox") + rect(0, 0, 7, 3) + padded("Arial", 33) + zeros(23) + i32(1023) + text +
                            hex("00") + QByteArray(100, 'z');
    qint64 consumed = 0;
    auto back = ReadUnder<TZkTextBox>(data, 258, &consumed);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Text.size(), 1023);
    // The 1023 text bytes and the NUL are consumed; the 100 trailing bytes are left unread.
    EXPECT_EQ(consumed, data.size() - 100);
}

TEST(TextBoxRecord, ABlockMarkerSwitchesTheLayoutOfTheBoxesAfterIt) {
    TTestSheet sheet;
    PageBuilder b(sheet);
    b.Label(1, 0, 0); // its block record carries the version
    b.TextBox(QStringLiteral("comentário"), {5, 5, 15, 9})->Alignment = TZkTextBox::AlignRight;
    for (std::int32_t version : {257, 258}) {
        const QByteArray data = Save(sheet, version);
        TTestSheet loaded;
        // The sheet is read under another version; the label's marker restores the writer's.
        ASSERT_TRUE(Load(loaded, data, version == 257 ? 258 : 257)) << version;
        const auto boxes = loaded.All<TZkTextBox>();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->Text, QStringLiteral("comentário"));
        // Written under 257, the right alignment reads back as centre even though the loader
        // started at 258.
        EXPECT_EQ(boxes[0]->Alignment, version == 257 ? TZkTextBox::AlignCenter : TZkTextBox::AlignRight);
    }
}

TEST(TextBoxPaint, FontHeightsBySizeAndZoom) {
    struct Case {
        std::uint8_t size;
        int zoom, height;
    };
    // Heights at zoom 10 are 9, 11 and 16 for sizes 0 to 2; smaller zooms are not plain
    // proportions of these, e.g. size 2 at zoom 5 gives 9 rather than 8.
    for (const Case& c : {Case{0, 10, 9}, Case{0, 6, 5}, Case{0, 4, 4}, Case{1, 10, 11}, Case{1, 3, 4}, Case{2, 10, 16},
                          Case{2, 5, 9}, Case{2, 3, 5}})
        EXPECT_EQ(TZkTextBox::FontHeight(c.size, c.zoom), c.height) << int(c.size) << " at " << c.zoom;
}

TEST(TextBoxPaint, AnEmptyBoxIsADottedCrossedPlaceholder) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkTextBox* box = b.TextBox(QString(), {2, 3, 9, 6}); // pixels (20, 30)-(90, 60)
    box->Paint();
    const auto drawings = s.canvas.Drawings();
    // With no text the box draws exactly three things: a dotted outline with a clear brush and two
    // crossing lines.
    ASSERT_EQ(drawings.size(), 3u);
    EXPECT_EQ(drawings[0].Op, DrawOp::Rectangle);
    EXPECT_EQ(drawings[0].Rect, (TRect{20, 30, 90, 60}));
    EXPECT_EQ(drawings[0].Pen.Style, TPenStyle::Dot);
    EXPECT_EQ(drawings[0].Pen.Color, ElementColor(ekGridDot, false));
    EXPECT_EQ(drawings[0].Brush.Style, TBrushStyle::Clear);
    // The cross ends sit 17 pixels in from the sides and 7 from the top and bottom of the 70 by 30
    // pixel box.
    EXPECT_EQ(drawings[1].Points, (std::vector<TPoint>{{37, 37}, {73, 53}}));
    EXPECT_EQ(drawings[2].Points, (std::vector<TPoint>{{37, 53}, {73, 37}}));
}

TEST(TextBoxPaint, TextIsWrappedAlignedAndCentredVertically) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkTextBox* box = b.TextBox(QStringLiteral("Hello world"), {2, 3, 9, 6}); // pixels (20, 30)-(90, 60)
    box->FontName = QStringLiteral("Courier");
    box->FontStyle = fsUnderline;
    struct Case {
        std::uint8_t alignment;
        unsigned flag;
    };
    // Alignment values 0, 1 and 2 map to the left, centre and right text flags; word breaking and
    // no-prefix are set in each case.
    for (const Case& c : {Case{0, dtLeft}, Case{1, dtCenter}, Case{2, dtRight}}) {
        box->Alignment = c.alignment;
        s.canvas.Clear();
        box->Paint();
        const auto fills = s.canvas.CallsOf(DrawOp::FillRect);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].Rect, (TRect{20, 30, 90, 60}));
        // The face is filled over the whole box in the unselected body colour.
        EXPECT_EQ(fills[0].Brush.Color, ElementColor(ekBody, true));
        const auto texts = s.canvas.CallsOf(DrawOp::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        // Inside by 2 pixels: (22, 32)-(88, 58), 26 high; one line of 11 leaves 15: 7 off each side.
        EXPECT_EQ(texts[0].Rect, (TRect{22, 39, 88, 51}));
        EXPECT_EQ(texts[0].Flags, unsigned(dtWordBreak | dtNoPrefix | c.flag));
        // Medium size at zoom 10 gives height 11, matching the FontHeight table.
        EXPECT_EQ(texts[0].Font, (TZkFont{QStringLiteral("Courier"), 11, fsUnderline, ElementColor(ekText, false)}));
        EXPECT_EQ(texts[0].Brush.Style, TBrushStyle::Clear);
    }

    // A text that fills the box is not moved.
    box->Text = QStringLiteral("one two three four five six seven eight");
    s.canvas.Clear();
    box->Paint();
    // Text that needs the full height keeps the whole inner rect, with no vertical offset.
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::DrawText)[0].Rect, (TRect{22, 32, 88, 58}));

    // Selected alone the size box draws the face; in a multiple selection the box fills it.
    box->SetSelected(true);
    s.canvas.Clear();
    box->Paint();
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::FillRect).empty());
    s.canvas.MultiSelection = 1;
    s.canvas.Clear();
    box->Paint();
    ASSERT_EQ(s.canvas.CallsOf(DrawOp::FillRect).size(), 1u);
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::FillRect)[0].Brush.Color, ElementColor(ekBodySelected, true));

    // While resizing only the size box draws.
    s.canvas.MultiSelection = 0;
    box->Grip = TZkSizeBox::GripBottomRight;
    // After BeginResize with a grip set, the box draws no text at all.
    box->BeginResize();
    s.canvas.Clear();
    box->Paint();
    EXPECT_TRUE(s.canvas.CallsOf(DrawOp::DrawText).empty());
}

// ---------------------------------------------------------------------------------------
// Macro pins

TEST(MacroPin, AnInputsPinIsOnItsRightAnOutputsOnItsLeft) {
    TZkMacConnIN in;
    TZkMacConnOUT out;
    EXPECT_EQ(in.ConnKind(), TZkMacConnector::KindIn);
    EXPECT_EQ(out.ConnKind(), TZkMacConnector::KindOut);
    for (TZkMacConnector* c : {static_cast<TZkMacConnector*>(&in), static_cast<TZkMacConnector*>(&out)}) {
        // Both kinds share 8 by 4 bounds, one pin, order 0 and data type 0.
        EXPECT_EQ(c->Bounds, (TRect{0, 0, 8, 4}));
        ASSERT_EQ(c->Pins.Count(), 1);
        EXPECT_EQ(c->Pin()->Socket().Direction, 2);
        EXPECT_EQ(c->Order, 0);
        EXPECT_EQ(c->DataType, 0);
    }
    // The input's pin sits at the middle of its right side, (8, 2), the output's at the middle of
    // its left side, (0, 2).
    EXPECT_EQ(in.Pin()->Bounds.TopLeft(), (TPoint{8, 2}));
    EXPECT_EQ(out.Pin()->Bounds.TopLeft(), (TPoint{0, 2}));
    EXPECT_EQ(in.Pin()->Socket().Side, TZkSocket::SideRight);
    EXPECT_EQ(out.Pin()->Socket().Side, TZkSocket::SideLeft);

    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkMacConnOUT* typed = b.MacroOut(QStringLiteral("Q"), 0, 0);
    // Cleared first so only the invalidations from the two setters are counted.
    s.canvas.Clear();
    // SetDataType also sets the type on the pin's socket.
    typed->SetDataType(dtWord);
    EXPECT_EQ(typed->Pin()->Socket().DataType, dtWord);
    typed->SetOrder(4);
    EXPECT_EQ(typed->Order, 4);
    // One invalidation per setter call.
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::Invalidate).size(), 2u);
}

TEST(MacroPin, OrderAndDataTypeFollowTheStreamVersion) {
    struct Case {
        std::int32_t version;
        std::int32_t order;
        TZkDataType dataType;
        int extraBytes; // after the block record
    };
    // 257 carries neither field; 258 and 259 add the 4-byte order but not the type, which reads
    // back as 0; 260, 261 and 0 add the type byte as well.
    for (const Case& c : {Case{257, 0, 0, 0}, Case{258, 3, 0, 4}, Case{259, 3, 0, 4}, Case{260, 3, dtWord, 5},
                          Case{261, 3, dtWord, 5}, Case{0, 3, dtWord, 5}}) {
        TTestSheet sheet;
        PageBuilder b(sheet);
        TZkMacConnIN* in = b.MacroIn(QStringLiteral("A1"), 2, 3, 3, dtWord);
        TZkMacConnOUT* out = b.MacroOut(QStringLiteral("Q"), 20, 3, 3, dtWord);
        // The record ends with the block's empty icon and bitmap, then the gated fields.
        QByteArray tail = i32(0) + i32(0);
        if (c.extraBytes >= 4) tail += i32(3);
        if (c.extraBytes == 5) tail += char(dtWord);
        EXPECT_TRUE(WriteUnder(*out, c.version).endsWith(tail)) << c.version;
        // Both kinds end their records with the same tail.
        EXPECT_TRUE(WriteUnder(*in, c.version).endsWith(tail)) << c.version;

        const QByteArray data = Save(sheet, c.version);
        TTestSheet loaded;
        ASSERT_TRUE(Load(loaded, data, c.version)) << c.version;
        const auto ins = loaded.All<TZkMacConnIN>();
        const auto outs = loaded.All<TZkMacConnOUT>();
        ASSERT_EQ(ins.size(), 1u);
        ASSERT_EQ(outs.size(), 1u);
        for (TZkMacConnector* back : {static_cast<TZkMacConnector*>(ins[0]), static_cast<TZkMacConnector*>(outs[0])}) {
            EXPECT_EQ(back->Order, c.order) << c.version;
            EXPECT_EQ(back->DataType, c.dataType) << c.version;
            ASSERT_EQ(back->Pins.Count(), 1) << c.version;
            EXPECT_EQ(back->Pin()->Socket().DataType, c.dataType) << c.version; // applied to the pin
        }
        EXPECT_EQ(ins[0]->Name, QStringLiteral("A1"));
        // After loading, each kind's pin is again on its own side.
        EXPECT_EQ(ins[0]->Pin()->Bounds.TopLeft(), (TPoint{8, 2}));
        EXPECT_EQ(outs[0]->Pin()->Bounds.TopLeft(), (TPoint{0, 2}));
    }
}

TEST(MacroPinPaint, AnArrowWithNameOrderAndDataType) {
    CanvasSheet s;
    PageBuilder b(s.sheet);
    TZkMacConnIN* in = b.MacroIn(QStringLiteral("A1"), 10, 10); // pixels (100, 100)-(180, 140)
    in->Paint();
    const auto polygons = s.canvas.CallsOf(DrawOp::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    // The arrow body runs from x 103 to 160 with a one-pixel margin top and bottom, then narrows
    // to a tip at (179, 120), the middle of the right side.
    EXPECT_EQ(polygons[0].Points, (std::vector<TPoint>{{103, 101}, {160, 101}, {179, 120}, {160, 139}, {103, 139}}));
    EXPECT_EQ(polygons[0].Pen.Width, 2);
    EXPECT_EQ(polygons[0].Pen.Color, ElementColor(ekMacConnector, false));
    EXPECT_EQ(polygons[0].Brush.Color, ElementColor(ekMacConnector, true));

    auto texts = s.canvas.CallsOf(DrawOp::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].Text, QStringLiteral("A1"));
    // The name is centred four pixels inside the shape, in bold Arial of height 15.
    EXPECT_EQ(texts[0].Rect, (TRect{104, 104, 176, 136}));
    EXPECT_EQ(texts[0].Font, (TZkFont{QStringLiteral("Arial"), 15, fsBold, ElementColor(ekText, false)}));
    // With order 0 the order text is "---", bottom-aligned at height 11; data type 0 adds no third
    // text.
    EXPECT_EQ(texts[1].Text, QStringLiteral("---"));
    EXPECT_EQ(texts[1].Font.Height, 11);
    EXPECT_TRUE(texts[1].Flags & dtBottom);

    // An order, a data type and selection together switch the fill to the selected colour and add
    // the type name as a third text.
    in->SetOrder(2);
    in->SetDataType(dtInteger);
    in->SetSelected(true);
    s.canvas.Clear();
    in->Paint();
    EXPECT_EQ(s.canvas.CallsOf(DrawOp::Polygon)[0].Brush.Color, ElementColor(ekMacConnectorSelected, true));
    texts = s.canvas.CallsOf(DrawOp::DrawText);
    ASSERT_EQ(texts.size(), 3u);
    // A non-zero order is written as its number.
    EXPECT_EQ(texts[1].Text, QStringLiteral("2"));
    EXPECT_EQ(texts[2].Text, ZkDataTypeName(dtInteger));
    // The type name uses plain Arial of height 10 at the top left, with none of the centring or
    // bottom flags.
    EXPECT_EQ(texts[2].Font, (TZkFont{QStringLiteral("Arial"), 10, 0, ElementColor(ekText, false)}));
    EXPECT_FALSE(texts[2].Flags & (dtCenter | dtRight | dtBottom | dtVCenter));
}

} // namespace
