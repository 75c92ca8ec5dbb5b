// Primitives and skills: records and the drawing of each skill type.

#include "model/diagram/primitive.h"
#include "model/stream/source_stream.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/recording_canvas.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using namespace bytes;

// Runs RegisterTestClasses during static initialization, so it happens before any test in this
// file runs. The bool exists only to carry that call's side effect.
const bool g_primitiveClassesRegistered = (RegisterTestClasses(), true);

// Pins the state a freshly constructed primitive starts with, so a change to the constructor's
// defaults shows up here first.
TEST(PrimitiveRecord, NewPrimitive) {
    TZkPrimitive primitive;
    EXPECT_EQ(primitive.Bounds, (TRect{0, 0, 7, 7}));
    EXPECT_EQ(primitive.PrimitiveCode, 0);
    EXPECT_TRUE(primitive.PrimitiveText.isEmpty());
    EXPECT_EQ(primitive.Skills.Count(), 0);
}

// Fixes the exact record a lone skill writes. It is the class tag with the GUID, then the four
// bounds as 32-bit integers in Left, Top, Right, Bottom order, then the type as one byte, then the
// text through cs. A 70-character text shows that no length cap cuts it.
TEST(PrimitiveRecord, GoldenBytesOfASkill) {
    TZkSkill skill;
    skill.SetGUID(guid(0x5A));
    skill.Bounds = {1, 2, 6, 4};
    skill.SkillType = 6;
    skill.SkillText = QString(70, QLatin1Char('x')); // no maximum
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        TZkSourceStream stream(nullptr, buffer); // the array holds the record once the stream ends
        stream.WriteObject(&skill);
    }
    const QByteArray expected =
        tag("TZkSkill", guid(0x5A)) + i32(1) + i32(2) + i32(6) + i32(4) + QByteArray(1, '\x06') + cs(QByteArray(70, 'x'));
    // Comparing hex strings rather than the arrays makes a failure print the differing bytes
    // readably.
    EXPECT_EQ(data.toHex(), expected.toHex());
}

// The root holds a primitive with one parameter, one pin and six skills. It is saved, loaded into
// a second root and saved again, and the two saves must match byte for byte. Then each skill's
// type, text, bounds, owner and GUID must come back in its original slot.
TEST(PrimitiveRecord, PrimitiveWithSkillsOfSeveralTypesRoundTrips) {
    TTestRoot root;
    auto* p = root.Add<TZkPrimitive>();
    p->Name = QStringLiteral("RELOGIO");
    p->PrimitiveCode = 0x011A;
    p->PrimitiveText = QStringLiteral("TIPO 1 ") + QString(500, QLatin1Char('z')); // no maximum
    TZkParameter* day = p->AddParameter<TZkVariable>();
    day->Socket().Name = QStringLiteral("DIASEMANA");
    day->Socket().DataType = dtWeekDay;
    day->Socket().Value = QStringLiteral("SEG");
    p->AddPin()->Bounds = {0, 3, 0, 3};
    // The types cover the edge sign (3), left-aligned text (6, 12), the day-and-time text (9) and
    // the crossed box (13, 200), as the painting tests below show.
    const std::uint8_t types[] = {3, 6, 9, 12, 13, 200};
    for (std::uint8_t t : types) {
        TZkSkill* skill = p->AddSkill();
        skill->SkillType = t;
        skill->SkillText = QStringLiteral("t%1").arg(t);
        // t % 5 gives tops 3, 1, 4, 2, 3 and 0, so the bounds differ between slots and a
        // reordering of skills on load would fail the bounds check.
        skill->Bounds = {1, t % 5, 6, t % 5 + 2};
    }
    const QByteArray first = Save(root);
    TTestRoot loaded;
    ASSERT_TRUE(Load(loaded, first));
    // An identical second save means loading keeps everything the writer emits.
    EXPECT_EQ(Save(loaded).toHex(), first.toHex());
    auto* back = dynamic_cast<TZkPrimitive*>(loaded.Child(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->PrimitiveCode, 0x011A);
    EXPECT_EQ(back->PrimitiveText, p->PrimitiveText);
    EXPECT_EQ(back->Name, QStringLiteral("RELOGIO"));
    EXPECT_EQ(back->Parameters.Count(), 1);
    EXPECT_EQ(back->Pins.Count(), 1);
    ASSERT_EQ(back->Skills.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TZkSkill* s = back->Skills.GetSkill(i);
        EXPECT_EQ(s->SkillType, types[i]);
        EXPECT_EQ(s->SkillText, QStringLiteral("t%1").arg(types[i]));
        EXPECT_EQ(s->Bounds, p->Skills.GetSkill(i)->Bounds);
        // Each loaded skill must be owned by the loaded primitive, not by the original or by
        // nothing.
        EXPECT_EQ(s->Owner(), back);
        EXPECT_EQ(s->GUID(), p->Skills.GetSkill(i)->GUID());
    }
    // Clearing the primitive's GUID also clears its skills' GUIDs, as the check on skill 0
    // requires.
    back->ClearGUID();
    EXPECT_TRUE(back->Skills.GetSkill(0)->GUID().IsNull());
}

// A primitive at the page origin, zoom 10, with one skill at (1, 1, 6, 4): R = (10, 10, 60,
// 40), 50 x 30 pixels.
struct SkillSheet {
    // Members initialize in declaration order. The page must exist before the primitive takes its
    // address, and the primitive must exist before AddSkill, so reordering these fields breaks the
    // sheet.
    RecordingCanvas canvas;
    TZkControl page;
    TZkPrimitive primitive{&page};
    TZkSkill* skill = primitive.AddSkill();
    // Holds colour scheme 0 while the sheet lives, so painted colours do not depend on a scheme
    // left by another test.
    ScopedColorScheme scheme{0};
    SkillSheet(std::uint8_t type, const char* text = "") {
        // Zoom 10 maps the skill's grid bounds (1, 1, 6, 4) to the pixel rectangle (10, 10, 60,
        // 40).
        canvas.Zoom = 10;
        page.SetCanvas(&canvas);
        skill->Bounds = {1, 1, 6, 4};
        skill->SkillType = type;
        skill->SkillText = QString::fromLatin1(text);
    }
    // Adds a named, typed parameter to the primitive. The date and time skills look up such
    // parameters when they paint.
    void Parameter(const char* name, TZkDataType type, const char* value) {
        TZkParameter* p = primitive.AddParameter();
        p->Socket().Name = QString::fromLatin1(name);
        p->Socket().DataType = type;
        p->Socket().Value = QString::fromLatin1(value);
    }
    // Clearing first makes the result hold only this paint's calls. Drawings leaves out clip and
    // invalidation entries, as the recording canvas tests show.
    std::vector<DrawCall> Paint() {
        canvas.Clear();
        skill->Paint();
        return canvas.Drawings();
    }
};

// The crossed box is a clear-brush rectangle over the whole pixel rectangle, then the two
// diagonals. Every call uses the given pen style.
void ExpectCross(const std::vector<DrawCall>& calls, TPenStyle style) {
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Op, DrawOp::Rectangle);
    EXPECT_EQ(calls[0].Rect, (TRect{10, 10, 60, 40}));
    EXPECT_EQ(calls[0].Brush.Style, TBrushStyle::Clear);
    EXPECT_EQ(calls[1].Points, (std::vector<TPoint>{{10, 10}, {60, 40}}));
    EXPECT_EQ(calls[2].Points, (std::vector<TPoint>{{10, 40}, {60, 10}}));
    for (const DrawCall& c : calls) EXPECT_EQ(c.Pen.Style, style);
}

// Types 0, 13, 200 and 255 all fall to the crossed box. Types 1 and 2 draw nothing even when they
// carry text.
TEST(SkillPaint, CrossedBoxesAndNothing) {
    for (std::uint8_t type : {0, 13, 200, 255}) {
        SkillSheet s(type);
        SCOPED_TRACE(int(type));
        ExpectCross(s.Paint(), TPenStyle::Solid);
    }
    for (std::uint8_t type : {1, 2}) {
        SkillSheet s(type, "ZKKIND=1");
        EXPECT_TRUE(s.Paint().empty()) << int(type);
    }
    // A block being edited shows every skill as a dotted crossed box.
    SkillSheet edited(4, "+");
    edited.primitive.EditState = true;
    ExpectCross(edited.Paint(), TPenStyle::Dot);
}

// Only the value "1" draws the rise thin, the top thick and the letter N. "0", empty and
// unrecognised text draw the rise thick, and "2" draws both thin. The three segments step right by
// w = 16 from x = 10 (10, 26, 42, 58).
TEST(SkillPaint, EdgeSignByValue) {
    struct Case {
        const char* text;
        int riseWidth, topWidth;
        const char* letter;
    };
    // w = 16, d = 7: low line y 31, high line y 17.
    const Case cases[] = {{"1", 1, 3, "N"}, {"0", 3, 1, "B"}, {"", 3, 1, "B"}, {"x", 3, 1, "B"}, {"2", 1, 1, "B"}};
    for (const Case& c : cases) {
        SkillSheet s(3, c.text);
        const auto calls = s.Paint();
        SCOPED_TRACE(c.text);
        ASSERT_EQ(calls.size(), 4u);
        EXPECT_EQ(calls[0].Points, (std::vector<TPoint>{{10, 31}, {26, 31}}));
        EXPECT_EQ(calls[0].Pen.Width, 1);
        EXPECT_EQ(calls[1].Points, (std::vector<TPoint>{{26, 31}, {42, 17}}));
        EXPECT_EQ(calls[1].Pen.Width, c.riseWidth);
        EXPECT_EQ(calls[2].Points, (std::vector<TPoint>{{42, 17}, {58, 17}}));
        EXPECT_EQ(calls[2].Pen.Width, c.topWidth);
        EXPECT_EQ(calls[3].Op, DrawOp::DrawText);
        EXPECT_EQ(calls[3].Text, QString::fromLatin1(c.letter));
        EXPECT_EQ(calls[3].Rect, (TRect{42, 24, 59, 39}));
        EXPECT_EQ(calls[3].Font.Height, 14);
    }
    SkillSheet flat(3, "1");
    // A zero-height skill paints nothing, whatever its value.
    flat.skill->Bounds = {1, 1, 6, 1}; // too low: nothing
    EXPECT_TRUE(flat.Paint().empty());
}

// Each text type draws one DrawText call in the pixel rectangle shrunk by one on every side: (10,
// 10, 60, 40) becomes (11, 11, 59, 39). The brush is clear and the font black Arial. Empty text
// shows "?" for types 4, 6 and 9. Types 10 to 12 prefix M, E or S, and 11 and 12 default their
// number to 1. Types 7 and 8 show "*?*" without a matching parameter.
TEST(SkillPaint, TextsByType) {
    struct Case {
        std::uint8_t type;
        const char* text;
        const char* shown;
        int height;
        unsigned flags;
    };
    const unsigned centred = dtSingleLine | dtCenter | dtVCenter;
    const unsigned left = dtSingleLine | dtLeft | dtVCenter;
    const Case cases[] = {
        {4, "+", "+", 28, centred},        {4, "", "?", 28, centred}, {5, ">=", ">=", 28, centred},
        {6, "x 10ms", "x 10ms", 24, left}, {6, "", "?", 24, left},    {10, "3", "M 3", 24, left},
        {11, "", "E 1", 24, left},         {12, "", "S 1", 24, left}, {7, "", "*?*", 28, centred},
        {8, "", "*?*", 28, centred},       {9, "", "?", 15, centred},
    };
    for (const Case& c : cases) {
        SkillSheet s(c.type, c.text);
        const auto calls = s.Paint();
        SCOPED_TRACE(int(c.type));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Text, QString::fromLatin1(c.shown));
        EXPECT_EQ(calls[0].Rect, (TRect{11, 11, 59, 39}));
        EXPECT_EQ(calls[0].Font.Height, c.height);
        EXPECT_EQ(calls[0].Font.Name, QStringLiteral("Arial"));
        EXPECT_EQ(calls[0].Font.Color, clBlack);
        EXPECT_EQ(calls[0].Flags, c.flags);
        EXPECT_EQ(calls[0].Brush.Style, TBrushStyle::Clear);
    }
    SkillSheet tiny(4, "+");
    tiny.canvas.Zoom = 1; // 5 x 3 pixels... and 3 is enough
    EXPECT_EQ(tiny.Paint().size(), 1u);
    tiny.skill->Bounds = {1, 1, 6, 3}; // 2 pixels high: nothing
    EXPECT_TRUE(tiny.Paint().empty());
}

// Type 8 shows a parameter only when it is of type dtTime; "HORA" typed as dtWord falls back to
// "*?*".
TEST(SkillPaint, DateAndTimeSkillsShowTheTypedParameters) {
    SkillSheet date(7);
    date.Parameter("data", dtDate, "25/12/XX"); // found ignoring case
    EXPECT_EQ(date.Paint()[0].Text, QStringLiteral("25/12/XX"));

    SkillSheet wrongType(8);
    wrongType.Parameter("HORA", dtWord, "12");
    EXPECT_EQ(wrongType.Paint()[0].Text, QStringLiteral("*?*"));

    SkillSheet time(8);
    time.Parameter("HORA", dtTime, "12:30");
    EXPECT_EQ(time.Paint()[0].Text, QStringLiteral("12:30"));

    // With both day and time, the text is two lines joined by a newline and drawn from the top.
    // With the day alone, it is one vertically centred line.
    SkillSheet both(9);
    both.Parameter("DIASEMANA", dtWeekDay, "SEG");
    both.Parameter("HORA", dtTime, "08:00");
    auto calls = both.Paint();
    EXPECT_EQ(calls[0].Text, QStringLiteral("SEG\n08:00"));
    EXPECT_EQ(calls[0].Flags, unsigned(dtCenter)); // two lines from the top

    SkillSheet dayOnly(9);
    dayOnly.Parameter("DIASEMANA", dtWeekDay, "QUALQUER");
    calls = dayOnly.Paint();
    EXPECT_EQ(calls[0].Text, QStringLiteral("QUALQUER"));
    EXPECT_EQ(calls[0].Flags, unsigned(dtSingleLine | dtCenter | dtVCenter));

    SkillSheet timeOnly(9);
    timeOnly.Parameter("HORA", dtTime, "08:00");
    // Without a day the newline stays, so the time still stands on the second line.
    EXPECT_EQ(timeOnly.Paint()[0].Text, QStringLiteral("\n08:00"));
}

// The calls come in this order: the fill, then the circle pin's ellipse, then the skill's three
// crossed-box calls (rectangle and two lines). A skill is never covered by a pin drawn later.
TEST(SkillPaint, ThePrimitiveDrawsItsSkillsAfterItsPins) {
    SkillSheet s(0);
    TZkConnection* pin = s.primitive.AddPin();
    pin->Socket().Shape = TZkSocket::ShapeCircle;
    s.canvas.Clear();
    s.primitive.Paint();
    std::vector<DrawOp> ops;
    for (const DrawCall& c : s.canvas.Drawings()) ops.push_back(c.Op);
    const std::vector<DrawOp> expected = {DrawOp::FillRect, DrawOp::Ellipse, DrawOp::Rectangle, DrawOp::Line, DrawOp::Line};
    EXPECT_EQ(ops, expected);
}

} // namespace
