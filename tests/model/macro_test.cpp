// Macro blocks and macro files: the pin layout and order, the macro record under each stream
// version, the .dmb envelope and who owns a loaded macro.

#include "model/macro.h"
#include "model/page_source.h"
#include "model/source_stream.h"
#include "model/source_tree.h"
#include "tests/model/page_fixtures.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/scripted_prompter.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace pagefix;

const QString kNotOriginal = QStringLiteral("O arquivo de fonte não é original deste editor ou está corrompido.");
const QString kIncompatible = QStringLiteral("Arquivo fonte de versão incompatível com este editor.");

TEST(MacroLayout, PinLayoutTable) {
    struct Case {
        int pins, start, pitch, height;
    };
    const Case cases[] = {
        {0, 0, 0, 10}, {1, 5, 0, 10}, {2, 3, 4, 10}, {3, 2, 3, 10}, {4, 2, 2, 10},  {5, 1, 2, 10},
        {6, 1, 2, 12}, {7, 1, 2, 14}, {8, 1, 2, 16}, {9, 1, 1, 10}, {20, 1, 1, 21}, {32, 1, 1, 33},
    };
    for (const Case& c : cases) {
        int height = 10;
        const TZkPinLayout layout = PinLayout(c.pins, height);
        EXPECT_EQ(layout.Start, c.start) << c.pins;
        EXPECT_EQ(layout.Pitch, c.pitch) << c.pins;
        EXPECT_EQ(height, c.height) << c.pins;
    }
    // A height already above what the pins need is kept.
    int tall = 30;
    PinLayout(7, tall);
    EXPECT_EQ(tall, 30);
}

QStringList SortedNames(std::vector<TZkConnectorKey> keys) {
    std::sort(keys.begin(), keys.end(), ConnectorPrecedes);
    QStringList names;
    for (const auto& k : keys) names << k.Name;
    return names;
}

TEST(MacroLayout, ConnectorOrder) {
    EXPECT_EQ(SortedNames({{1, 0, "Q"}, {0, 0, "A10"}, {0, 0, "A2"}}), (QStringList{"A2", "A10", "Q"}));
    EXPECT_EQ(SortedNames({{1, 0, "Q"}, {0, 1, "A10"}, {0, 0, "A2"}}), (QStringList{"A10", "A2", "Q"}));
    // Numbered ones first, ascending; equal numbers by name; outputs keep their own order.
    EXPECT_EQ(SortedNames({{0, 0, "B"}, {0, 3, "Z"}, {0, 2, "Y"}, {0, 2, "X"}, {1, 0, "S2"}, {1, 9, "S10"}, {1, 0, "S1"}}),
              (QStringList{"X", "Y", "Z", "B", "S10", "S1", "S2"}));
}

// A macro file whose macro holds two wired blocks, an external input pin and its inner pin,
// wired to the input of the first block inside.
struct BuiltMacroFile {
    TZkMacroFile file;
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
        Wire(PinOf(first, 1), PinOf(second, 0));
        TZkConnection* external = macro->AddPin();
        external->Socket().Name = QStringLiteral("E1");
        auto* inner = AddNew<TZkConnection>(macro->InnerPins, macro);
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
    EXPECT_EQ(bytes.left(6), bytes::hex("06c422df0501"));
    EXPECT_EQ(bytes.mid(6, 15), bytes::cs("TZkMacroFile"));

    TZkMacroFile loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_TRUE(p->texts().isEmpty());
    EXPECT_EQ(loaded.Version, 0x0105);
    TZkMacro* macro = loaded.GetMacro();
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->Owner(), &loaded);
    EXPECT_EQ(macro->Name, QStringLiteral("Partida"));
    EXPECT_EQ(macro->Colour, RGBColor(0x10, 0x20, 0x30));
    EXPECT_EQ(macro->Group, QStringLiteral("Motores"));
    ASSERT_EQ(macro->Count(), 2);
    ASSERT_EQ(macro->Pins.Count(), 1);
    ASSERT_EQ(macro->InnerPins.Count(), 1);

    // From the external pin through the inner pin to the first block, and on to the second.
    TZkConnection* inner = macro->InnerPins.GetConnection(0);
    ASSERT_EQ(inner->ConnectedTo.Count(), 2);
    EXPECT_EQ(inner->ConnectedTo.GetConnection(0), macro->Pins.GetConnection(0));
    TZkConnection* firstInput = inner->ConnectedTo.GetConnection(1);
    ASSERT_NE(firstInput, nullptr);
    auto* first = dynamic_cast<TZkBlock*>(firstInput->Owner());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, QStringLiteral("Um"));
    EXPECT_EQ(first->Owner(), macro);
    TZkConnection* onward = PinOf(first, 1)->ConnectedTo.GetConnection(0);
    ASSERT_NE(onward, nullptr);
    EXPECT_EQ(dynamic_cast<TZkBlock*>(onward->Owner())->Name, QStringLiteral("Dois"));
}

TEST(MacroFile, FileErrors) {
    BuiltMacroFile built;
    const QByteArray good = Saved(built.file);
    QByteArray wrongMagic = good;
    wrongMagic[3] = char(0xDE);
    QByteArray newer = good;
    newer[4] = 0x06;
    TZkPageSource page;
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
        {"only the header", good.left(6), {}},
        {"empty", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        ScopedPrompter p;
        TZkMacroFile file;
        EXPECT_FALSE(LoadBytes(file, c.file)) << c.name;
        EXPECT_EQ(p->texts(), c.boxes) << c.name;
    }
    for (qsizetype n = 7; n < good.size(); ++n) {
        ScopedPrompter p;
        TZkMacroFile file;
        EXPECT_FALSE(LoadBytes(file, good.left(n))) << "cut at " << n;
    }
}

// A macro inside a page, saved under a version and read back.
QString GroupAfterRoundTrip(std::int32_t version, qsizetype* size = nullptr) {
    TZkPageSource page;
    auto* macro = page.AddNewChild<TZkMacro>();
    macro->Group = QStringLiteral("Grupo de nome longo demais");
    macro->Colour = clRed;
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SaveSourceTree(page, out, version));
    if (size) *size = data.size();
    TZkPageSource loaded;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    EXPECT_TRUE(LoadSourceTree(loaded, in, version));
    auto* read = dynamic_cast<TZkMacro*>(loaded.GetChild(0));
    EXPECT_NE(read, nullptr);
    if (!read) return QStringLiteral("?");
    EXPECT_EQ(read->Colour, clRed);
    return read->Group;
}

TEST(MacroRecord, TheGroupIsWrittenFromVersion259On) {
    qsizetype withGroup = 0, without = 0;
    EXPECT_EQ(GroupAfterRoundTrip(0x0105, &withGroup), QStringLiteral("Grupo de nome longo "));
    EXPECT_EQ(GroupAfterRoundTrip(259), QStringLiteral("Grupo de nome longo "));
    EXPECT_EQ(GroupAfterRoundTrip(258, &without), QString());
    EXPECT_EQ(GroupAfterRoundTrip(0), QString()); // copies carry no group
    EXPECT_EQ(withGroup - without, 21);

    // A copy through CloneInto loses the group by design, keeps the rest.
    TZkPageSource page, target;
    auto* macro = page.AddNewChild<TZkMacro>();
    macro->Group = QStringLiteral("G");
    macro->Colour = clRed;
    auto* copy = dynamic_cast<TZkMacro*>(page.CloneInto(macro, &target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Colour, clRed);
    EXPECT_TRUE(copy->Group.isEmpty());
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
    TZkClassRegistry::Register<TCountedBlock>();
    QByteArray data;
    {
        TZkMacroFile file;
        auto* macro = file.AddNewChild<TZkMacro>();
        macro->AddNewChild<TCountedBlock>();
        macro->AddNewChild<TCountedBlock>();
        data = Saved(file);
    }
    ASSERT_EQ(TCountedBlock::alive, 0);
    {
        TZkMacroFile loaded;
        ASSERT_TRUE(LoadBytes(loaded, data));
        EXPECT_EQ(TCountedBlock::alive, 2);
        // Loading again replaces the tree.
        ASSERT_TRUE(LoadBytes(loaded, data));
        EXPECT_EQ(TCountedBlock::alive, 2);
    }
    EXPECT_EQ(TCountedBlock::alive, 0);
}

} // namespace
