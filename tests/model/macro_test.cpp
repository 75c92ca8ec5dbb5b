// Macro blocks and macro files: the pin layout and order, the macro record under each stream
// version, the .dmb envelope and who owns a loaded macro.

#include "model/files/macro.h"
#include "model/files/page_source.h"
#include "model/stream/source_stream.h"
#include "model/stream/source_tree.h"
#include "tests/model/page_fixtures.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace pagefix;

// Each case starts from a height of 10, and PinLayout writes a larger height back when the pins no
// longer fit. For example, 3 pins start at 2 with pitch 3 and sit at 2, 5 and 8, so 10 stays. 8
// pins start at 1 with pitch 2 and end at 15, so the height becomes 16, one past the last pin.
// From 9 pins the pitch drops to 1.
TEST(MacroLayout, PinLayoutTable) {
    struct Case {
        int pins, start, pitch, height;
    };
    const Case cases[] = {
        {0, 0, 0, 10}, {1, 5, 0, 10}, {2, 3, 4, 10}, {3, 2, 3, 10}, {4, 2, 2, 10},  {5, 1, 2, 10},
        {6, 1, 2, 12}, {7, 1, 2, 14}, {8, 1, 2, 16}, {9, 1, 1, 10}, {20, 1, 1, 21}, {32, 1, 1, 33},
    };
    for (const Case& c : cases) {
        // This is reset for each case because PinLayout changes the height through its reference
        // argument.
        int height = 10;
        const TZkPinLayout layout = PinLayout(c.pins, height);
        EXPECT_EQ(layout.Start, c.start) << c.pins;
        EXPECT_EQ(layout.Pitch, c.pitch) << c.pins;
        EXPECT_EQ(height, c.height) << c.pins;
    }
    // A height already above what the pins need is kept.
    int tall = 30;
    // By the table, 7 pins need 14. A height of 30 stays as it is, so PinLayout only ever raises
    // the height.
    PinLayout(7, tall);
    EXPECT_EQ(tall, 30);
}

// This sorts the keys with ConnectorPrecedes and returns their names in that order, so a test can
// compare the order as one list.
QStringList SortedNames(std::vector<TZkConnectorKey> keys) {
    std::sort(keys.begin(), keys.end(), ConnectorPrecedes);
    QStringList names;
    for (const auto& k : keys) names << k.Name;
    return names;
}

TEST(MacroLayout, ConnectorOrder) {
    // With every second field 0, the names compare by their numbers, so A2 precedes A10. The first
    // field 1 puts Q after both.
    EXPECT_EQ(SortedNames({{1, 0, "Q"}, {0, 0, "A10"}, {0, 0, "A2"}}), (QStringList{"A2", "A10", "Q"}));
    // An order number of 1 moves A10 ahead of A2, which has 0, even though the names alone would
    // put A2 first.
    EXPECT_EQ(SortedNames({{1, 0, "Q"}, {0, 1, "A10"}, {0, 0, "A2"}}), (QStringList{"A10", "A2", "Q"}));
    // Numbered ones first, ascending; equal numbers by name; outputs keep their own order.
    EXPECT_EQ(SortedNames({{0, 0, "B"}, {0, 3, "Z"}, {0, 2, "Y"}, {0, 2, "X"}, {1, 0, "S2"}, {1, 9, "S10"}, {1, 0, "S1"}}),
              (QStringList{"X", "Y", "Z", "B", "S10", "S1", "S2"}));
}

// A macro file whose macro holds two wired blocks, an external input pin and its inner pin,
// wired to the input of the first block inside.
struct BuiltMacroFile {
    TZkMacroFile file;
    // This is the file's only child. first and second are blocks created inside it, and the round
    // trip test looks them up by name again.
    TZkMacro* macro;
    TZkBlock* first;
    TZkBlock* second;
    BuiltMacroFile() {
        macro = file.AddNewChild<TZkMacro>();
        macro->Name = QStringLiteral("Partida");
        macro->Colour = RGBColor(0x10, 0x20, 0x30);
        macro->Group = QStringLiteral("Motores");
        macro->Bounds = {0, 0, 8, 10};
        first = AddBlock(*macro, QStringLiteral("Um"), 0, 0);
        second = AddBlock(*macro, QStringLiteral("Dois"), 10, 0);
        // Pin 1 of the first block is wired to pin 0 of the second. The round trip follows this
        // wire onward from the first block.
        Wire(PinOf(first, 1), PinOf(second, 0));
        // AddPin puts the external pin in Pins, and InnerPins gets its own counterpart on the next
        // lines.
        TZkConnection* external = macro->AddPin();
        external->Socket().Name = QStringLiteral("E1");
        auto* inner = AddNew<TZkConnection>(macro->InnerPins, macro);
        // The order of ConnectedTo matters: the round trip reads index 0 as the external pin and
        // index 1 as the block input.
        inner->ConnectedTo.AddSocket(external);
        inner->ConnectedTo.AddSocket(PinOf(first, 0));
    }
};

TEST(MacroFile, RoundTripKeepsTheWiringFromTheExternalPinToTheCircuitInside) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("partida.dmb"));
    BuiltMacroFile built;
    ScopedPrompter p;
    ASSERT_TRUE(built.file.SaveToFile(path));
    const QByteArray bytes = FileBytes(path);
    // These are the six header bytes that FileErrors alters: byte 3 for the magic and byte 4 for
    // the version.
    EXPECT_EQ(bytes.left(6), bytes::hex("06c422df0501"));
    // The class name follows, as bytes::cs encodes it, in 15 bytes for the 12-letter name.
    EXPECT_EQ(bytes.mid(6, 15), bytes::cs("TZkMacroFile"));

    TZkMacroFile loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_TRUE(p->texts().isEmpty());
    EXPECT_EQ(loaded.Version, 0x0105);
    TZkMacro* macro = loaded.GetMacro();
    ASSERT_NE(macro, nullptr);
    // The loaded macro belongs to the file that read it, not to a page.
    EXPECT_EQ(macro->Owner(), &loaded);
    EXPECT_EQ(macro->Name, QStringLiteral("Partida"));
    EXPECT_EQ(macro->Colour, RGBColor(0x10, 0x20, 0x30));
    EXPECT_EQ(macro->Group, QStringLiteral("Motores"));
    // Count counts only child objects. The pins live in Pins and InnerPins, so two blocks give 2.
    ASSERT_EQ(macro->Count(), 2);
    ASSERT_EQ(macro->Pins.Count(), 1);
    ASSERT_EQ(macro->InnerPins.Count(), 1);

    // From the external pin through the inner pin to the first block, and on to the second.
    TZkConnection* inner = macro->InnerPins.GetConnection(0);
    ASSERT_EQ(inner->ConnectedTo.Count(), 2);
    // The external pin comes back as the same object that Pins holds, not as a copy.
    EXPECT_EQ(inner->ConnectedTo.GetConnection(0), macro->Pins.GetConnection(0));
    TZkConnection* firstInput = inner->ConnectedTo.GetConnection(1);
    ASSERT_NE(firstInput, nullptr);
    // A connection's owner is the block that carries it, which is how the test walks from a wire
    // to its block.
    auto* first = dynamic_cast<TZkBlock*>(firstInput->Owner());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, QStringLiteral("Um"));
    EXPECT_EQ(first->Owner(), macro);
    // This follows the wire made in BuiltMacroFile from pin 1 of Um to the next block.
    TZkConnection* onward = PinOf(first, 1)->ConnectedTo.GetConnection(0);
    ASSERT_NE(onward, nullptr);
    EXPECT_EQ(dynamic_cast<TZkBlock*>(onward->Owner())->Name, QStringLiteral("Dois"));
}

TEST(MacroFile, FileErrors) {
    BuiltMacroFile built;
    const QByteArray good = Saved(built.file);
    QByteArray wrongMagic = good;
    // Changing one byte of the magic makes the file read as not original.
    wrongMagic[3] = char(0xDE);
    QByteArray newer = good;
    // This raises the version byte so the file claims 0x0106, one past 0x0105, which is refused as
    // incompatible rather than as not original.
    newer[4] = 0x06;
    TZkPageSource page;
    // A page file saved by TZkPageSource is refused by a macro file with the same box as a bad
    // magic.
    const QByteArray zkg = Saved(page);
    struct Case {
        const char* name;
        QByteArray file;
        QStringList boxes;
    };
    const std::vector<Case> cases = {
        {"wrong magic", wrongMagic, {kNotOriginal}},
        {"version 0x0106", newer, {kIncompatible}},
        {"a page file", zkg, {kNotOriginal}},
        // No longer than the header: refused with a box, never silently.
        {"only the header", good.left(6), {kNotOriginal}},
        {"empty", QByteArray(), {kNotOriginal}},
    };
    for (const Case& c : cases) {
        ScopedPrompter p;
        TZkMacroFile file;
        EXPECT_FALSE(LoadBytes(file, c.file)) << c.name;
        EXPECT_EQ(p->texts(), c.boxes) << c.name;
    }
    // Lengths 0 and 6 are in the table above. Every cut from 7 bytes up to one byte short of the
    // whole file must fail and show at least one box.
    for (qsizetype n = 7; n < good.size(); ++n) {
        ScopedPrompter p;
        TZkMacroFile file;
        EXPECT_FALSE(LoadBytes(file, good.left(n))) << "cut at " << n;
        EXPECT_FALSE(p->boxes.empty()) << "cut at " << n;
    }
}

// A macro inside a page, saved under a version and read back.
QString GroupAfterRoundTrip(std::int32_t version, qsizetype* size = nullptr) {
    TZkPageSource page;
    auto* macro = page.AddNewChild<TZkMacro>();
    // The group has 26 characters. The versions that keep it read back only the first 20, "Grupo
    // de nome longo " with its trailing space.
    macro->Group = QStringLiteral("Grupo de nome longo demais");
    macro->Colour = clRed;
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SaveSourceTree(page, out, version));
    // The size of the saved page is handed to the caller so that two versions can be compared byte
    // for byte.
    if (size) *size = data.size();
    TZkPageSource loaded;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    EXPECT_TRUE(LoadSourceTree(loaded, in, version));
    auto* read = dynamic_cast<TZkMacro*>(loaded.GetChild(0));
    EXPECT_NE(read, nullptr);
    // Returning a placeholder lets the caller's comparison fail without reading through a null
    // macro.
    if (!read) return QStringLiteral("?");
    EXPECT_EQ(read->Colour, clRed);
    return read->Group;
}

TEST(MacroRecord, TheGroupIsWrittenFromVersion259On) {
    qsizetype withGroup = 0, without = 0;
    // 0x0105 is 261, which is at or above 259, so the group is written, cut to 20 characters.
    EXPECT_EQ(GroupAfterRoundTrip(0x0105, &withGroup), QStringLiteral("Grupo de nome longo "));
    EXPECT_EQ(GroupAfterRoundTrip(259), QStringLiteral("Grupo de nome longo "));
    EXPECT_EQ(GroupAfterRoundTrip(258, &without), QString());
    EXPECT_EQ(GroupAfterRoundTrip(0), QString()); // copies carry no group
    // The group field costs 21 bytes in the record: the version 261 save is that much longer than
    // the version 258 one.
    EXPECT_EQ(withGroup - without, 21);

    // A copy through CloneInto loses the group by design, keeps the rest.
    TZkPageSource page, target;
    auto* macro = page.AddNewChild<TZkMacro>();
    macro->Group = QStringLiteral("G");
    macro->Colour = clRed;
    // CloneInto copies the macro into another page; the colour survives and the group does not.
    auto* copy = dynamic_cast<TZkMacro*>(page.CloneInto(macro, &target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Colour, clRed);
    EXPECT_TRUE(copy->Group.isEmpty());
}

// Macros nested Depth deep inside a page, saved and read back.
bool LoadsNestedMacros(int depth, QStringList* boxes) {
    TZkPageSource page;
    TZkSrcContainer* inner = &page;
    // Each pass adds a macro inside the previous one, so depth macros nest one within the next
    // under the page.
    for (int i = 0; i < depth; ++i) inner = inner->AddNewChild<TZkMacro>();
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SaveSourceTree(page, out, kZkSourceVersion));
    // The prompter is installed after the save, so only the load's boxes are recorded.
    ScopedPrompter p;
    TZkPageSource loaded;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    const bool ok = LoadSourceTree(loaded, in, kZkSourceVersion);
    *boxes = p->texts();
    return ok;
}

TEST(MacroRecord, NestingDeeperThanTheLimitIsRefused) {
    QStringList boxes;
    // Exactly kZkMaxObjectDepth levels load without a box. One more fails with the single
    // load-failure message.
    EXPECT_TRUE(LoadsNestedMacros(kZkMaxObjectDepth, &boxes));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_FALSE(LoadsNestedMacros(kZkMaxObjectDepth + 1, &boxes));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Falha ao carregar fonte ou segmento de fonte.")});
}

// A block that counts the living instances of its class.
class TCountedBlock : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TCountedBlock")
    explicit TCountedBlock(TZkSourceObject* owner = nullptr) : TZkBlock(owner) { ++alive; }
    ~TCountedBlock() override { --alive; }
    static inline int alive = 0;
};

TEST(MacroFile, AFileLoadedFromDiskOwnsAndFreesItsTree) {
    // Registering lets the loader create TCountedBlock from the class name that ZK_SOURCE_CLASS
    // gives it in the stream.
    TZkClassRegistry::Register<TCountedBlock>();
    QByteArray data;
    {
        TZkMacroFile file;
        auto* macro = file.AddNewChild<TZkMacro>();
        macro->AddNewChild<TCountedBlock>();
        macro->AddNewChild<TCountedBlock>();
        data = Saved(file);
    }
    // The saving file has gone out of scope, and both of its blocks were destroyed with it.
    ASSERT_EQ(TCountedBlock::alive, 0);
    {
        TZkMacroFile loaded;
        ASSERT_TRUE(LoadBytes(loaded, data));
        EXPECT_EQ(TCountedBlock::alive, 2);
        // Loading again replaces the tree.
        ASSERT_TRUE(LoadBytes(loaded, data));
        // Loading again still leaves 2, so the first tree was freed when the second replaced it.
        EXPECT_EQ(TCountedBlock::alive, 2);
    }
    // Destroying the loaded file frees its whole tree.
    EXPECT_EQ(TCountedBlock::alive, 0);
}

// ---------------------------------------------------------------------------------------
// Building a macro from a macro page

struct MacroPage {
    TZkPageSource page;
    // b is declared after page, so it is built from an already constructed page.
    PageBuilder b{page};
    MacroPage() {
        page.Kind = TZkPageSource::KindMacroPage;
        // BuildFromPage takes the macro's name, note, colour and group from these fields, as
        // NameColourAndFace checks.
        page.MacroInfo.MacroName = QStringLiteral("Partida");
        page.MacroInfo.MacroNotes = QStringLiteral("Liga o motor");
        page.MacroInfo.MacroColour = RGBColor(0xF0, 0xF0, 0xC0);
        page.MacroExtra.MacroGroup = QStringLiteral("Motores");
    }
    void Inputs(int n) {
        // Inputs are named E1, E2 and so on, at x 0 and 5 apart in y. Outputs are named S1 onward,
        // at x 60.
        for (int i = 0; i < n; ++i) b.MacroIn(QStringLiteral("E%1").arg(i + 1), 0, 5 * i);
    }
    void Outputs(int n) {
        for (int i = 0; i < n; ++i) b.MacroOut(QStringLiteral("S%1").arg(i + 1), 60, 5 * i);
    }
};

// This collects the tops of the pins going the given way. Along the way it checks that direction 0
// sits on the left edge at x, and any other direction sits on the right.
std::vector<int> Ys(const TZkMacro& macro, TZkDirection direction, int x) {
    std::vector<int> ys;
    for (int i = 0; i < macro.Pins.Count(); ++i) {
        const TZkConnection* pin = macro.Pins.GetConnection(i);
        if (pin->Socket().Direction != direction) continue;
        EXPECT_EQ(pin->Bounds.Left, x) << pin->Socket().Name.toStdString();
        EXPECT_EQ(pin->Socket().Side, direction == 0 ? TZkSocket::SideLeft : TZkSocket::SideRight);
        ys.push_back(pin->Bounds.Top);
    }
    return ys;
}

// This gives count values from `from`, step apart; for example, Steps(1, 2, 5) is 1, 3, 5, 7, 9.
std::vector<int> Steps(int from, int step, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(from + i * step);
    return v;
}

// The height is the larger of the two pin layouts, for example 8 outputs need 16 and 7 inputs need
// 14, so 16. The width is 8 plus (height - 11) divided by 3 in whole numbers. For 16 that gives 8
// + 1 = 9, for 21 it gives 11, for 33 it gives 15, and for 10 the -1/3 truncates to 0, giving 8.
TEST(MacroBuild, PinLayoutOfBuiltMacros) {
    struct Case {
        int inputs, outputs, width, height;
        std::vector<int> inputYs, outputYs;
    };
    const std::vector<Case> cases = {
        {0, 0, 8, 10, {}, {}},
        {1, 1, 8, 10, {5}, {5}},
        {2, 0, 8, 10, {3, 7}, {}},
        {3, 4, 8, 10, {2, 5, 8}, {2, 4, 6, 8}},
        {5, 0, 8, 10, Steps(1, 2, 5), {}},
        {7, 8, 9, 16, Steps(1, 2, 7), Steps(1, 2, 8)}, // outputs first: height 16, width 9
        {8, 7, 9, 16, Steps(1, 2, 8), Steps(1, 2, 7)},
        {20, 0, 11, 21, Steps(1, 1, 20), {}},
        {2, 12, 8, 13, {3, 7}, Steps(1, 1, 12)}, // height 13: width + (13 - 11) div 3 = 8
        {32, 32, 15, 33, Steps(1, 1, 32), Steps(1, 1, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs, " << c.outputs << " outputs");
        MacroPage m;
        m.Inputs(c.inputs);
        m.Outputs(c.outputs);
        ScopedPrompter p;
        TZkMacroFile file;
        ASSERT_TRUE(file.BuildFromPage(&m.page));
        EXPECT_TRUE(p->texts().isEmpty());
        TZkMacro* macro = file.GetMacro();
        ASSERT_NE(macro, nullptr);
        EXPECT_EQ(macro->Bounds, (TRect{0, 0, c.width, c.height}));
        EXPECT_EQ(Ys(*macro, 0, 0), c.inputYs);
        EXPECT_EQ(Ys(*macro, 1, c.width), c.outputYs);
        // Every external pin gets an inner counterpart.
        EXPECT_EQ(macro->InnerPins.Count(), macro->Pins.Count());
    }
}

QStringList PinNames(const TZkMacro& macro) {
    QStringList names;
    for (int i = 0; i < macro.Pins.Count(); ++i) names << macro.Pins.GetConnection(i)->Socket().Name;
    return names;
}

TEST(MacroBuild, PinOrderByOrderNumberAndNaturalCompare) {
    {
        MacroPage m;
        m.b.MacroOut(QStringLiteral("Q"), 40, 0);
        m.b.MacroIn(QStringLiteral("A10"), 0, 0);
        m.b.MacroIn(QStringLiteral("A2"), 0, 10);
        TZkMacroFile file;
        ASSERT_TRUE(file.BuildFromPage(&m.page));
        EXPECT_EQ(PinNames(*file.GetMacro()), (QStringList{"A2", "A10", "Q"}));
    }
    MacroPage m;
    m.b.MacroOut(QStringLiteral("Q"), 40, 0);
    // The 1 passed for A10 moves it ahead of A2, as the order number does in ConnectorOrder.
    // dtLogic sets its data type.
    m.b.MacroIn(QStringLiteral("A10"), 0, 0, 1, dtLogic);
    m.b.MacroIn(QStringLiteral("A2"), 0, 10);
    TZkMacroFile file;
    ASSERT_TRUE(file.BuildFromPage(&m.page));
    TZkMacro* macro = file.GetMacro();
    EXPECT_EQ(PinNames(*macro), (QStringList{"A10", "A2", "Q"}));
    const TZkSocket& a10 = macro->Pins.GetConnection(0)->Socket();
    EXPECT_EQ(a10.DataType, dtLogic);
    EXPECT_EQ(a10.Direction, 0);
    // The input from the page becomes an arrow-shaped pin of direction 0.
    EXPECT_EQ(a10.Shape, TZkSocket::ShapeArrow);
    EXPECT_EQ(macro->Pins.GetConnection(2)->Socket().Direction, 1);
}

// 32 pins on a side still build, as in PinLayoutOfBuiltMacros. 33 on either side refuses the macro
// with one warning box that names the side.
TEST(MacroBuild, MoreThan32InputsOrOutputsGiveNoMacro) {
    for (bool inputs : {true, false}) {
        MacroPage m;
        if (inputs)
            m.Inputs(33);
        else
            m.Outputs(33);
        ScopedPrompter p;
        TZkMacroFile file;
        EXPECT_FALSE(file.BuildFromPage(&m.page));
        ASSERT_EQ(p->boxes.size(), 1u);
        EXPECT_EQ(p->boxes[0].box.caption, QStringLiteral("Atenção !"));
        EXPECT_EQ(p->boxes[0].box.text,
                  inputs ? QStringLiteral("A quantidade de conexões de entrada excede o limite máximo admitido para macros.")
                         : QStringLiteral("A quantidade de conexões de saida excede o limite máximo admitido para macros."));
    }
}

TEST(MacroBuild, NameColourAndFace) {
    struct Case {
        TColor colour;
        TColor text;
    };
    // The text is dark when the exact average of red, green and blue is above 127.
    for (const Case& c : {Case{RGBColor(0xF0, 0xF0, 0xC0), clBlack}, Case{RGBColor(0, 0, 0x80), clWhite},
                          Case{RGBColor(128, 128, 127), clBlack}, Case{RGBColor(128, 127, 127), clBlack},
                          Case{RGBColor(127, 127, 127), clWhite}}) {
        MacroPage m;
        m.page.MacroInfo.MacroColour = c.colour;
        m.Inputs(1);
        TZkMacroFile file;
        ASSERT_TRUE(file.BuildFromPage(&m.page));
        TZkMacro* macro = file.GetMacro();
        EXPECT_EQ(macro->Name, QStringLiteral("Partida"));
        EXPECT_EQ(macro->Note, QStringLiteral("Liga o motor"));
        EXPECT_EQ(macro->Group, QStringLiteral("Motores"));
        EXPECT_EQ(macro->Colour, c.colour);
        ASSERT_EQ(macro->Skins.Count(), 1);
        const auto& elements = macro->Skins.Get(0)->Elements;
        ASSERT_EQ(elements.Count(), 3);
        auto* body = dynamic_cast<TSkinRoundRectangle*>(elements.Get(0));
        auto* title = dynamic_cast<TSkinText*>(elements.Get(1));
        auto* name = dynamic_cast<TSkinText*>(elements.Get(2));
        ASSERT_TRUE(body && title && name);
        // The body fills the macro's bounds with a black outline and the page colour inside. The
        // title and name sit inside it, above and below one another.
        EXPECT_EQ(body->Rect(), FloatRect(0, 0, 8, 10));
        EXPECT_EQ(body->Colour, clBlack);
        EXPECT_EQ(body->Colour2, c.colour);
        EXPECT_EQ(title->Text, QStringLiteral("MACRO"));
        EXPECT_EQ(title->FontName, QStringLiteral("Arial Black"));
        EXPECT_EQ(title->Rect(), FloatRect(1, 1, 7, 3));
        EXPECT_EQ(name->Text, QStringLiteral("Partida"));
        EXPECT_TRUE(name->FontName.isEmpty());
        EXPECT_EQ(name->Rect(), FloatRect(1, 4, 7, 9));
        for (const TSkinText* text : {title, name}) {
            EXPECT_DOUBLE_EQ(text->FontScale, 1.5);
            EXPECT_EQ(text->Colour, c.text);
        }
    }
    // From a container that is no page: no name, white.
    TZkSrcContainer plain;
    PageBuilder(plain).MacroIn(QStringLiteral("E"), 0, 0);
    TZkMacroFile file;
    ASSERT_TRUE(file.BuildFromPage(&plain));
    EXPECT_TRUE(file.GetMacro()->Name.isEmpty());
    EXPECT_EQ(file.GetMacro()->Colour, clWhite);
}

// A macro page: input E -> block B -> output S, plus a text box and a label.
struct WiredMacroPage : MacroPage {
    TZkBlock* block;
    TZkMacConnIN* in;
    TZkMacConnOUT* out;
    WiredMacroPage() {
        in = b.MacroIn(QStringLiteral("E"), 0, 0);
        out = b.MacroOut(QStringLiteral("S"), 40, 0);
        block = b.Block(QStringLiteral("B"), {20, 0, 26, 4});
        TZkConnection* e = b.Pin(block, QStringLiteral("E"), 0, 2, TZkDirection(0));
        TZkConnection* s = b.Pin(block, QStringLiteral("S"), 6, 2, TZkDirection(1));
        b.Wire(in->Pin(), e);
        b.Wire(s, out->Pin());
        b.Label(3, 20, 10);
        // The text box is the one element the built macro leaves out.
        b.TextBox(QStringLiteral("comentário"), {0, 20, 10, 24});
    }
};

TEST(MacroBuild, TheMacroHoldsThePageElementsWithoutOwningThem) {
    WiredMacroPage m;
    const int pageCount = m.page.Count();
    {
        TZkMacroFile file;
        ASSERT_TRUE(file.BuildFromPage(&m.page));
        TZkMacro* macro = file.GetMacro();
        // Everything but the text box, the same objects.
        EXPECT_EQ(macro->Count(), pageCount - 1);
        bool hasBlock = false;
        for (int i = 0; i < macro->Count(); ++i) {
            EXPECT_EQ(dynamic_cast<TZkTextBox*>(macro->GetChild(i)), nullptr);
            hasBlock = hasBlock || macro->GetChild(i) == m.block;
        }
        EXPECT_TRUE(hasBlock);
        EXPECT_EQ(m.block->Owner(), &m.page);
    }
    // The file is gone; the page still has all its elements, wired as before.
    EXPECT_EQ(m.page.Count(), pageCount);
    EXPECT_EQ(m.page.FindBlock(QStringLiteral("B")), m.block);
    EXPECT_EQ(m.in->Pin()->ConnectedTo.Count(), 1);
    TZkPageSource copy;
    copy.Kind = TZkPageSource::KindMacroPage;
    // The page's saved bytes load back into a fresh macro page with every element, so building the
    // macro left the page's records whole.
    EXPECT_TRUE(LoadBytes(copy, Saved(m.page)));
    EXPECT_EQ(copy.Count(), pageCount);
}

TEST(MacroBuild, DmbRoundTripReachesFromTheExternalPinToTheCircuitInside) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("partida.dmb"));
    WiredMacroPage m;
    ScopedPrompter p;
    {
        TZkMacroFile file;
        ASSERT_TRUE(file.BuildFromPage(&m.page));
        ASSERT_TRUE(file.SaveToFile(path));
    }
    TZkMacroFile loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_TRUE(p->texts().isEmpty());
    TZkMacro* macro = loaded.GetMacro();
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->Name, QStringLiteral("Partida"));
    EXPECT_EQ(macro->Group, QStringLiteral("Motores"));
    ASSERT_EQ(PinNames(*macro), (QStringList{"E", "S"}));
    ASSERT_EQ(macro->InnerPins.Count(), 2);

    // Inner pin of E: the external pin, then the conduit from the connector, which ends on
    // the input of B inside the loaded macro.
    TZkConnection* inner = macro->InnerPins.GetConnection(0);
    ASSERT_EQ(inner->ConnectedTo.Count(), 2);
    EXPECT_EQ(inner->ConnectedTo.GetConnection(0), macro->Pins.GetConnection(0));
    // In the loaded macro, the wire from the page becomes a conduit owned by the macro. Its pin
    // follows the external pin in the inner pin's list.
    auto* conduit = dynamic_cast<TZkConduit*>(inner->ConnectedTo.GetConnection(1)->Owner());
    ASSERT_NE(conduit, nullptr);
    EXPECT_EQ(conduit->Owner(), macro);
    // The conduit's end pin leads to B's input.
    TZkConnection* blockInput = conduit->EndPin()->ConnectedTo.GetConnection(0);
    ASSERT_NE(blockInput, nullptr);
    auto* block = dynamic_cast<TZkBlock*>(blockInput->Owner());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Name, QStringLiteral("B"));
    EXPECT_EQ(block->Owner(), macro);
    // The loaded B is a new object, not the page's block.
    EXPECT_NE(block, m.block);
    // And out again to the inner pin of S through the second conduit.
    TZkConnection* innerS = macro->InnerPins.GetConnection(1);
    EXPECT_EQ(innerS->ConnectedTo.GetConnection(0), macro->Pins.GetConnection(1));
    auto* back = dynamic_cast<TZkConduit*>(innerS->ConnectedTo.GetConnection(1)->Owner());
    ASSERT_NE(back, nullptr);
    // The second conduit starts at B's output and ends at the inner pin of S.
    EXPECT_EQ(back->StartPin()->ConnectedTo.GetConnection(0)->Owner(), block);
}

} // namespace
