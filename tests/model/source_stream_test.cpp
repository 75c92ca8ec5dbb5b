/*
 * Tests the binary source stream and the tree loader and saver built on it. It compares the byte
 * encoding of each field type with hand-built bytes, and checks that reads which are short or too
 * large are refused with a read error. It also checks that trees read back byte-exact, and that
 * references given as GUIDs are queued while reading and linked after it. Failures are checked
 * through the texts the scripted prompter collects, and then through version gates, the old flat
 * layout, cloning, and damaged input. Every stream here works on a QBuffer over a QByteArray.
 */
#include "model/stream/source_stream.h"
#include "model/stream/source_tree.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>

#include <new>

#include <gtest/gtest.h>

namespace {

using namespace bytes;

// Calls RegisterTestClasses during static initialization through the comma expression, so every
// test class can be found by its tag name before any test reads a tree.
const bool g_sourceStreamClassesRegistered = (RegisterTestClasses(), true);

// The texts a failed load is expected to show in the prompter. Any read or parse failure shows
// only this first one, while reference failures show one of the other texts followed by kBroken
// (see FailuresAreReported).
const QString kLoadError = QStringLiteral("Ocorreu um erro inespecífico ao carregar e/ou interpretar o fonte Zlk");
const QString kBroken = QStringLiteral("Fonte corrompido. Referências quebradas.");
const QString kNoTarget = QStringLiteral("Falha de referência interna");
const QString kRefused = QStringLiteral("Impossível resolver referência interna");

// Runs Write on a stream over a fresh buffer and answers the bytes written.
template <class Fn>
QByteArray Written(Fn write, std::int32_t version = 0) {
    // The stream has no owner object. The version is set before `write` runs because gated writers
    // check it.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TZkSourceStream stream(nullptr, buffer);
    stream.SetVersion(version);
    write(stream);
    return data;
}

// A reading stream over a copy of Data.
struct Reader {
    // Members are built in declaration order, data, then buffer, then stream, so each one exists
    // before the next uses it. The buffer points at the member copy and not at the argument, so
    // the argument may be a temporary.
    explicit Reader(const QByteArray& bytes, std::int32_t version = 0)
        : data(bytes), buffer(&this->data), stream(nullptr, buffer) {
        buffer.open(QIODevice::ReadOnly);
        stream.SetVersion(version);
    }
    QByteArray data;
    QBuffer buffer;
    TZkSourceStream stream;
};

// Passes only when `read` throws EZkError with the read-error text. An error with any other text
// fails the expectation, and any other exception type leaves the test.
void ExpectReadError(const std::function<void(TZkSourceStream&)>& read, const QByteArray& data) {
    Reader r(data);
    try {
        read(r.stream);
        ADD_FAILURE() << "no error for " << data.toHex().constData();
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro de leitura de fonte"));
    }
}

TEST(SourceStreamEncodings, CountedStrings) {
    // A counted string is a little-endian 16-bit length, the bytes and a NUL. So "abc" is 03 00,
    // three bytes and 00, and the empty string is three bytes long.
    EXPECT_EQ(Written([](auto& s) { s.WriteString("abc", 64); }), hex("030061626300"));
    EXPECT_EQ(Written([](auto& s) { s.WriteString("", 64); }), hex("000000"));
    // Windows-1252 text, one byte a character.
    EXPECT_EQ(Written([](auto& s) { s.WriteString(QStringLiteral("Ação"), 64); }), hex("040041e7e36f00"));

    // 70 characters with a maximum of 64 are written as length 64 and 64 bytes. The reader returns
    // exactly those 64.
    const QString seventy(70, 'x');
    const QByteArray cut = Written([&](auto& s) { s.WriteString(seventy, 64); });
    EXPECT_EQ(cut, u16(64) + QByteArray(64, 'x') + '\0');
    EXPECT_EQ(Reader(cut).stream.ReadString(), QString(64, 'x'));
    // No maximum, and the reader does not enforce one.
    const QByteArray long400 = Written([&](auto& s) { s.WriteString(QString(400, 'n'), 0); });
    // With a maximum of 0 the string is written whole: 2 length bytes, 400 bytes and 1 NUL make
    // 403.
    EXPECT_EQ(long400.size(), 403);
    EXPECT_EQ(Reader(long400).stream.ReadString().size(), 400);

    // The text ends at its first NUL; the stored length is consumed whole.
    Reader withNul(hex("0400616200630009"));
    EXPECT_EQ(withNul.stream.ReadString(), QStringLiteral("ab"));
    EXPECT_EQ(withNul.stream.ReadByte(), 0x09);
    // Two stored bytes give two characters, one byte for each character.
    EXPECT_EQ(Reader(hex("0200e7e300")).stream.ReadString(), QStringLiteral("çã"));
}

// Short texts read again share the text read before: every text still reads back as its own
// bytes, with more distinct texts than the stream keeps (so that they collide), texts that
// differ in one byte or only in length, and a change to one never shows in another.
TEST(SourceStreamEncodings, RepeatedShortTextsReadBackExactly) {
    // There are 2000 texts but only 700 distinct ones (i % 700), enough to collide in whatever the
    // stream keeps. The near-identical pairs differ in their last byte or only in length, and the
    // empty QString is a string of length 0.
    QStringList texts;
    for (int i = 0; i < 2000; ++i) texts << QStringLiteral("E%1").arg(i % 700);
    texts << QStringLiteral("abcdefghijklmno") << QStringLiteral("abcdefghijklmnp") << QStringLiteral("abcdefghijklmn")
          << QStringLiteral("abcdefghijklmnop") << QStringLiteral("Saída") << QStringLiteral("Saída") << QString();
    const QByteArray data = Written([&](auto& s) {
        for (const QString& text : texts) s.WriteString(text, 64);
    });
    Reader in(data);
    QStringList read;
    for (qsizetype i = 0; i < texts.size(); ++i) read << in.stream.ReadString();
    EXPECT_EQ(read, texts);
    // Index 700 holds "E0" again, the same text as index 0. Changing read[0] must leave it as
    // "E0", so texts read twice share no mutable storage.
    read[0] += QLatin1Char('x');
    EXPECT_EQ(read[700], QStringLiteral("E0"));
}

TEST(SourceStreamEncodings, FixedFields) {
    // Stored as four int32 values in the order left, top, right, bottom, as the expected bytes
    // show.
    struct Rect {
        std::int32_t Left, Top, Right, Bottom;
    };
    // Each field is written at a fixed width in little-endian order, so -2 becomes fe ff ff ff and
    // 0x0105 becomes 05 01. A null reference writes 16 zero bytes, and WriteData writes an int32
    // size before the bytes, so empty data is four zero bytes.
    const QByteArray data = Written([](TZkSourceStream& s) {
        s.WriteInt32(-2);
        s.WriteUInt32(0xDF345606u);
        s.WriteUInt16(0x0105);
        s.WriteByte(0xAB);
        s.WriteBool(true);
        s.WriteBool(false);
        s.WriteRect(Rect{1, -1, 256, 0x01020304});
        s.WriteGUID(guid(0x5A));
        s.WriteReference(nullptr);
        s.WriteBlock40({1.0, -2.0, 0.0, 0.5});
        s.WriteDouble(1.5);
        s.WriteData(hex("c0ffee"));
        s.WriteData({});
    });
    // The expected bytes are concatenated in the same order as the writes above. Each Block40
    // value takes 10 bytes.
    const QByteArray expected = hex("feffffff"
                                    "065634df"
                                    "0501"
                                    "ab"
                                    "01"
                                    "00") +
                                hex("01000000"
                                    "ffffffff"
                                    "00010000"
                                    "04030201") +
                                raw(guid(0x5A)) + zeros(16) +
                                hex("0000000000000080ff3f"
                                    "000000000000008000c0"
                                    "00000000000000000000"
                                    "0000000000000080fe3f") +
                                hex("000000000000f83f") + hex("03000000c0ffee") + hex("00000000");
    EXPECT_EQ(data, expected);

    Reader r(data);
    TZkSourceStream& s = r.stream;
    EXPECT_EQ(s.ReadInt32(), -2);
    EXPECT_EQ(s.ReadUInt32(), 0xDF345606u);
    EXPECT_EQ(s.ReadUInt16(), 0x0105);
    EXPECT_EQ(s.ReadByte(), 0xAB);
    EXPECT_TRUE(s.ReadBool());
    EXPECT_FALSE(s.ReadBool());
    Rect rect{};
    s.ReadRect(rect);
    EXPECT_EQ(rect.Right, 256);
    EXPECT_EQ(rect.Bottom, 0x01020304);
    EXPECT_EQ(s.ReadGUID(), guid(0x5A));
    TTestNode referrer;
    EXPECT_EQ(s.ReadReference(referrer), nullptr); // a null reference queues nothing
    EXPECT_EQ(s.ReadBlock40(), (std::array<long double, 4>{1.0L, -2.0L, 0.0L, 0.5L}));
    EXPECT_EQ(s.ReadDouble(), 1.5);
    EXPECT_EQ(s.ReadData(), hex("c0ffee"));
    EXPECT_TRUE(s.ReadData().isEmpty());
    // All bytes are consumed. ResolveReferences succeeds because the null reference queued
    // nothing.
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_TRUE(s.ResolveReferences());
}

TEST(SourceStreamEncodings, ShortAndOversizedReadsAreRefused) {
    // Each input is shorter than the field it should hold, or claims a length or size larger than
    // the data that follows.
    ExpectReadError([](auto& s) { s.ReadInt32(); }, hex("010203"));
    ExpectReadError([](auto& s) { s.ReadGUID(); }, zeros(15));
    ExpectReadError([](auto& s) { s.ReadString(); }, hex("0300616263")); // NUL missing
    ExpectReadError([](auto& s) { s.ReadString(); }, hex("ffff00"));     // length far beyond the data
    ExpectReadError([](auto& s) { s.ReadData(); }, hex("ffffff7f00"));   // size far beyond the data
    // ffffffff read as int32 is -1, a negative size.
    ExpectReadError([](auto& s) { s.ReadData(); }, hex("ffffffff"));     // negative size
    // A count of 2 is refused when only 31 bytes follow, one short of two items of the 16 bytes
    // passed.
    ExpectReadError([](auto& s) { s.ReadCount(16); }, i32(2) + zeros(31));
    ExpectReadError([](auto& s) { s.ReadBlock40(); }, zeros(39));

    // Writing to a device that refuses.
    QByteArray data;
    // The device is open read-only, so writing fails and gives the write-error text.
    QBuffer readOnly(&data);
    readOnly.open(QIODevice::ReadOnly);
    TZkSourceStream out(nullptr, readOnly);
    try {
        out.WriteInt32(1);
        ADD_FAILURE();
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro de gravação de fonte"));
    }
    try {
        // A null object gives its own text, not the device-error text.
        out.WriteObject(nullptr);
        ADD_FAILURE();
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Somente objetos-fonte podem ser gravados"));
    }
}

// A page-like tree: A and B refer to each other, B owns C, which refers back to A.
const TGUID gA = guid(0xA1), gB = guid(0xB2), gC = guid(0xC3);

// C is built first because its record is nested inside B's child list. B's second link is an
// all-zero GUID, which stands for a null reference. A has value 7 and a two-byte blob.
QByteArray GoldenTree() {
    const QByteArray c = node(gC, 0, "abc", {gA});
    const QByteArray a = node(gA, 7, "A", {gB}, 0, {}, hex("0102"));
    const QByteArray b = node(gB, -1, "", {gA, TGUID{}}, 1, c);
    return root(2, a + b);
}

TEST(SourceTree, GoldenBytesReadAndWrittenBack) {
    const QByteArray golden = GoldenTree();
    // The prompter collects every text shown during the scope, so an empty `boxes` means the load
    // showed nothing.
    ScopedPrompter p;
    TTestRoot root;
    ASSERT_TRUE(Load(root, golden));
    EXPECT_TRUE(p->boxes.empty());

    ASSERT_EQ(root.Children.Count(), 2);
    auto* a = dynamic_cast<TTestNode*>(root.Child(0));
    auto* b = dynamic_cast<TTestNode*>(root.Child(1));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GUID(), gA);
    EXPECT_EQ(a->Value, 7);
    EXPECT_EQ(a->Name, QStringLiteral("A"));
    EXPECT_EQ(a->Blob, hex("0102"));
    EXPECT_EQ(b->Value, -1);
    // List items are owned by the list's owner.
    EXPECT_EQ(a->Owner(), &root);
    ASSERT_EQ(b->Children.Count(), 1);
    TTestNode* c = b->Child(0);
    EXPECT_EQ(c->Owner(), b);
    EXPECT_EQ(c->Name, QStringLiteral("abc"));
    // References both ways, and from inside a nested list; a null reference stays empty.
    EXPECT_EQ(a->Links.GetItem(0), b);
    ASSERT_EQ(b->Links.Count(), 2);
    EXPECT_EQ(b->Links.GetItem(0), a);
    EXPECT_EQ(b->Links.GetItem(1), nullptr);
    // A null entry is not pending, which tells it apart from a reference that could not be
    // resolved.
    EXPECT_FALSE(b->Links.Entry(1).IsPending());
    EXPECT_EQ(c->Links.GetItem(0), a);

    // Saving the loaded tree must give the golden bytes again, so no field is lost or reordered.
    EXPECT_EQ(Save(root), golden);
}

TEST(SourceTree, RoundTripOfABuiltTreeIsByteExact) {
    TTestRoot root;
    TTestNode* a = root.Add();
    TTestNode* b = root.Add();
    TTestNode* c = b->AddChild();
    // TTestHook has sort key -1, so the control list places it before the nodes. After loading,
    // the hook is Child(0), a is Child(1) and b is Child(2).
    root.Add<TTestHook>();
    a->Name = QStringLiteral("Saída");
    a->Blob = QByteArray(300, '\x7f');
    a->Links.Add(c);
    c->Links.Add(a);
    c->Links.Add(b);
    // TTestNode::SaveToStream calls EnsureGUID, so every node has an identity before its
    // references are written as GUIDs.
    const QByteArray first = Save(root);

    TTestRoot copy;
    ASSERT_TRUE(Load(copy, first));
    EXPECT_EQ(Save(copy), first);
    auto* a2 = dynamic_cast<TTestNode*>(copy.Child(1)); // the hook sorts first
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->Name, QStringLiteral("Saída"));
    // Child(2) is b in the copy, and its first child is c.
    TTestNode* c2 = dynamic_cast<TTestNode*>(copy.Child(2))->Child(0);
    EXPECT_EQ(a2->Links.GetItem(0), c2);
    EXPECT_EQ(c2->Links.GetItem(0), a2);
}

TEST(SourceTree, EmptyListWritesTagAndZero) {
    TTestRoot root;
    const QByteArray data = Save(root);
    // The root writes no GUID of its own, so its tag carries a zero GUID. The empty list is its
    // tag and a count of 0.
    EXPECT_EQ(data, tag("TTestRoot") + tag("TZkControlList") + i32(0));
    TTestRoot loaded;
    EXPECT_TRUE(Load(loaded, data));
    EXPECT_EQ(loaded.Children.Count(), 0);
}

TEST(References, FailuresAreReported) {
    struct Case {
        const char* name;
        QByteArray data;
        QStringList boxes;
    };
    // In "dangling", no object has gB. In "refused by the referrer", the hook does have gA, but
    // TTestSlot::ResolveReference takes only a TTestNode. The last two cases fail while records
    // are read, before any reference is resolved, so only the load text appears.
    const std::vector<Case> cases = {
        {"dangling", root(1, node(gA, 0, "", {gB})), {kNoTarget, kBroken}},
        {"refused by the referrer", root(2, tag("TTestSlot") + raw(gA) + tag("TTestHook", gA)), {kRefused, kBroken}},
        {"unknown class", root(2, node(gA, 0, "", {}) + tag("TNoSuchClass", gB)), {kLoadError}},
        {"class not taken by a typed list", root(1, node(gA, 0, "", {}, 1, tag("TTestHook"))), {kLoadError}},
    };
    for (const Case& c : cases) {
        ScopedPrompter p;
        TTestRoot root;
        // Texts are compared in the order they were shown.
        EXPECT_FALSE(Load(root, c.data)) << c.name;
        EXPECT_EQ(p->texts(), c.boxes) << c.name;
    }
}

TEST(References, FirstLoadedObjectWithAGuidWins) {
    // The two nodes share gA. The slot's reference to gA must link to the first one, the node with
    // value 1.
    const QByteArray data = root(3, node(gA, 1, "", {}) + node(gA, 2, "", {}) + tag("TTestSlot") + raw(gA));
    TTestRoot root;
    ASSERT_TRUE(Load(root, data));
    auto* slot = dynamic_cast<TTestSlot*>(root.Child(2));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Target.Get(), root.Child(0));
    EXPECT_EQ(dynamic_cast<TTestNode*>(slot->Target.Get())->Value, 1);
}

TEST(References, UnresolvedPlaceholdersNeverDereference) {
    ScopedPrompter p;
    // A's first link names gC, which no object has. Its second link names gB, which exists.
    const QByteArray data = root(2, node(gA, 0, "", {gC, gB}) + node(gB, 0, "", {}));
    TTestRoot tree;
    EXPECT_FALSE(Load(tree, data));
    // Resolution stopped at the first reference: it stays a placeholder that answers nothing
    // but keeps its GUID; the second one was never reached.
    auto* a = dynamic_cast<TTestNode*>(tree.Child(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Links.GetItem(0), nullptr);
    EXPECT_TRUE(a->Links.Entry(0).IsPending());
    EXPECT_EQ(a->Links.Entry(0).TargetGUID(), gC);
    EXPECT_EQ(a->Links.GetItem(1), nullptr);
    // Only the very reference read fills a placeholder, not another one with the same GUID.
    TTestNode other;
    // A reference with the same GUID and list but another third field is not the reference that
    // was queued, so it does not fill the pending entry.
    const TGUIDReference sameGuid{gC, &a->Links, 0xFFFFFFFFu};
    EXPECT_FALSE(a->Links.ResolveReference(sameGuid, other));
    EXPECT_TRUE(a->Links.Entry(0).IsPending());
}

TEST(References, ObjectsFreedDuringALoadLeaveTheStream) {
    // The container recovers from a failed child: the failed child (B, cut inside its own
    // list) is freed with the references it queued and its identity. A reference to B then
    // fails; references from B are dropped; either way the load fails.
    const QByteArray b = node(gB, 0, "", {gA}, 1, node(gC, 0, "", {gA}));
    const QByteArray cutB = b.left(b.size() - 5);
    struct Case {
        const char* name;
        QByteArray data;
        QStringList boxes;
    };
    // In the first case, A's reference to gB finds nothing because B was freed. In the second, B's
    // own queued references to gA are dropped without any text. The load still fails because the
    // recovering root marks the stream damaged. In both cases only A stays in the list.
    const std::vector<Case> cases = {
        {"reference to the freed child",
         tag("TTestRoot") + tag("TZkControlList") + i32(2) + node(gA, 0, "", {gB}) + cutB,
         {kNoTarget, kBroken}},
        {"references from the freed child",
         tag("TTestRoot") + tag("TZkControlList") + i32(2) + node(gA, 0, "", {}) + cutB,
         {}},
    };
    for (const Case& c : cases) {
        ScopedPrompter p;
        TTestRecoveringRoot tree;
        EXPECT_FALSE(Load(tree, c.data)) << c.name;
        EXPECT_EQ(p->texts(), c.boxes) << c.name;
        EXPECT_EQ(tree.Children.Count(), 1) << c.name;
    }
}

// A slot that, as its reference is linked, frees the root's first child of GUID gB.
class TFreeingSlot : public TTestSlot {
public:
    // Registered under its own tag so the loader can create it by name.
    ZK_SOURCE_CLASS("TFreeingSlot")
    using TTestSlot::TTestSlot;
    // The first child with GUID gB is removed during linking and is destroyed when `freed` leaves
    // the if block. The base class then links the reference as usual.
    bool ResolveReference(const TGUIDReference& ref, TZkSourceObject& target) override {
        auto* tree = dynamic_cast<TTestRoot*>(Owner());
        for (int i = 0; tree && i < tree->Children.Count(); ++i) {
            if (tree->Child(i)->GUID() == gB) {
                std::unique_ptr<TZkSourceObject> freed = tree->Children.Delete(i);
                break;
            }
        }
        return TTestSlot::ResolveReference(ref, target);
    }
};

TEST(References, AnObjectFreedWhileReferencesAreLinkedIsNotLinkedTo) {
    // Two nodes share gB; the first is freed while the slot's reference is linked, before
    // A's reference to gB is: A links to the second.
    TZkClassRegistry::Register<TFreeingSlot>();
    // The slot's reference to gA is queued first, so it is linked first and frees the node with
    // value 1. A's reference to gB is linked after that and must find the node with value 2. That
    // leaves three children: the slot, the second gB node and A.
    const QByteArray data =
        root(4, tag("TFreeingSlot") + raw(gA) + node(gB, 1, "", {}) + node(gB, 2, "", {}) + node(gA, 3, "", {gB}));
    ScopedPrompter p;
    TTestRoot tree;
    ASSERT_TRUE(Load(tree, data));
    EXPECT_TRUE(p->texts().isEmpty());
    ASSERT_EQ(tree.Children.Count(), 3);
    auto* second = dynamic_cast<TTestNode*>(tree.Child(1));
    auto* a = dynamic_cast<TTestNode*>(tree.Child(2));
    ASSERT_TRUE(second && a);
    EXPECT_EQ(second->Value, 2);
    EXPECT_EQ(a->Links.GetItem(0), second);
}

// A device whose stream runs out of memory as it is made over it, after taking its buffers (the
// position is asked last), writing or reading.
class TNoMemoryDevice : public QIODevice {
public:
    // pos() throws bad_alloc. The stream constructor asks for the position last, after taking its
    // buffers, so construction fails at that point. readData fails and writeData reports success,
    // so only pos() makes the constructor fail.
    explicit TNoMemoryDevice(OpenMode mode) { open(mode); }
    qint64 pos() const override { throw std::bad_alloc(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

// A stream that could not be made is not open: objects freed later are not noted in it.
TEST(StreamLife, AStreamNotMadeIsNotOpen) {
    for (const QIODevice::OpenMode mode : {QIODevice::WriteOnly, QIODevice::ReadOnly}) {
        SCOPED_TRACE(mode == QIODevice::WriteOnly ? "writing" : "reading");
        TNoMemoryDevice device(mode);
        // The count of open streams must be the same after the failed construction, so the
        // half-made stream was never counted.
        const std::size_t open = TZkSourceStream::OpenStreams();
        EXPECT_THROW(TZkSourceStream(nullptr, device), std::bad_alloc);
        EXPECT_EQ(TZkSourceStream::OpenStreams(), open);
        // Destroying a node after the failed construction must not reach into the stream that was
        // never made.
        TTestNode freed; // freed at once: no stream notes it
    }
}

TEST(StreamVersion, Gates) {
    struct Case {
        std::int32_t version;
        bool textBox, order, dataType, group;
    };
    // Version 0 turns on every gate except the macro group. Versions 1 to 257 turn them all off.
    // 258 adds text-box layout and connector order, 259 adds the group, and 260 adds the connector
    // data type.
    const std::vector<Case> cases = {
        {0, true, true, true, false},
        {1, false, false, false, false},
        {257, false, false, false, false},
        {258, true, true, false, false},
        {259, true, true, false, true},
        {260, true, true, true, true},
        {kZkSourceVersion, true, true, true, true},
    };
    for (const Case& c : cases) {
        Reader r({}, c.version);
        EXPECT_EQ(r.stream.HasNewTextBoxLayout(), c.textBox) << c.version;
        EXPECT_EQ(r.stream.HasConnectorOrder(), c.order) << c.version;
        EXPECT_EQ(r.stream.HasConnectorDataType(), c.dataType) << c.version;
        EXPECT_EQ(r.stream.HasMacroGroup(), c.group) << c.version;
    }
}

TEST(StreamVersion, WriterAndReaderApplyTheSameGates) {
    struct Case {
        std::int32_t version;
        QByteArray fields; // after the marker
    };
    // The expected fields follow TTestGated::SaveToStream. At 257 only Old (-9) is written,
    // because the old text-box layout is in force. At 259 the fields are Order, then "Grupo"
    // padded with 16 zeros to 21 bytes, and no Old. At 0 the fields are Order and the DataType
    // byte 03.
    const std::vector<Case> cases = {
        {0, i32(5) + hex("03")},
        {257, i32(-9)},
        {258, i32(5)},
        {259, i32(5) + QByteArray("Grupo") + zeros(16)},
        {261, i32(5) + hex("03") + QByteArray("Grupo") + zeros(16)},
    };
    for (const Case& c : cases) {
        TTestRoot tree;
        auto* g = tree.Add<TTestGated>();
        g->Order = 5;
        g->DataType = 3;
        g->Group = "Grupo";
        g->Old = -9;
        const QByteArray data = Save(tree, c.version);
        // A record is the tag, the marker, the version and then the gated fields.
        EXPECT_EQ(data, root(1, tag("TTestGated") + i32(kZkVersionMarker) + i32(c.version) + c.fields)) << c.version;

        TTestRoot loaded;
        ASSERT_TRUE(Load(loaded, data, c.version)) << c.version;
        EXPECT_EQ(Save(loaded, c.version), data) << c.version;
    }
}

TEST(StreamVersion, MarkerChangesTheVersionForEverythingAfterIt) {
    // Read under 0x0101: the first record has no marker (old layout: Old only); the second has
    // a marker of 0x0102, and the third (without marker) is then read in the new layout.
    const QByteArray data = root(3, tag("TTestGated") + i32(11) + tag("TTestGated") + i32(kZkVersionMarker) + i32(0x0102) +
                                        i32(22) + tag("TTestGated") + i32(33));
    ScopedPrompter p;
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TTestRoot tree;
    // The tree is loaded through a stream made here instead of through Load, so the stream's
    // version can be checked afterwards.
    TZkSourceStream stream(&tree, buffer);
    stream.SetVersion(0x0101);
    tree.LoadFromStream(stream);
    EXPECT_EQ(stream.Version(), 0x0102);
    EXPECT_EQ(stream.Remaining(), 0);
    auto gated = [&](int i) { return dynamic_cast<TTestGated*>(tree.Child(i)); };
    EXPECT_EQ(gated(0)->Old, 11);
    EXPECT_EQ(gated(0)->Order, 0);
    EXPECT_EQ(gated(1)->Order, 22);
    EXPECT_EQ(gated(2)->Order, 33);
    EXPECT_EQ(gated(2)->Old, 0);
}

TEST(OldFlatLayout, ObjectsFollowOneAnother) {
    ScopedPrompter p;
    // In the flat layout, records follow one another with no root tag or list header. The two
    // bytes be ef after the last record stay unread, as the buffer position shows.
    QByteArray data = node(gA, 1, "", {gB}) + tag("TTestHook") + node(gB, 2, "", {gA}) + hex("beef");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TTestRoot tree;
    ASSERT_TRUE(LoadOldFormatTree(tree, tree.Children, buffer, kZkOldFlatVersion));
    EXPECT_EQ(buffer.pos(), data.size() - 2); // the last 2 bytes are not read
    ASSERT_EQ(tree.Children.Count(), 3);
    EXPECT_NE(dynamic_cast<TTestHook*>(tree.Child(0)), nullptr); // added (sorted), not appended
    auto* a = dynamic_cast<TTestNode*>(tree.Child(1));
    auto* b = dynamic_cast<TTestNode*>(tree.Child(2));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Owner(), &tree);
    EXPECT_EQ(a->Links.GetItem(0), b);
    EXPECT_EQ(b->Links.GetItem(0), a);

    // Broken references and bad records fail with the whole-tree messages.
    struct Case {
        QByteArray data;
        QStringList boxes;
    };
    // The three cases are a reference to a missing gC, an unknown class tag, and a record cut to
    // 30 bytes. Each is followed by two zero bytes.
    const std::vector<Case> cases = {
        {node(gA, 1, "", {gC}) + hex("0000"), {kNoTarget, kBroken}},
        {node(gA, 1, "", {}) + tag("TNoSuchClass") + hex("0000"), {kLoadError}},
        {node(gA, 1, "", {}).left(30) + hex("0000"), {kLoadError}},
    };
    for (const Case& c : cases) {
        ScopedPrompter q;
        QByteArray bad = c.data;
        QBuffer in(&bad);
        in.open(QIODevice::ReadOnly);
        TTestRoot t;
        EXPECT_FALSE(LoadOldFormatTree(t, t.Children, in, kZkOldFlatVersion));
        EXPECT_EQ(q->texts(), c.boxes);
    }
}

TEST(CloneInto, CopiesGetFreshIdentitiesAndInnerReferences) {
    ScopedPrompter p;
    TTestRoot page;
    // The block has two children. Its references stay inside it: block to pin, pin to other, and
    // other back to block.
    TTestNode* block = page.Add();
    TTestNode* pin = block->AddChild();
    TTestNode* other = block->AddChild();
    block->Value = 42;
    block->Links.Add(pin);
    pin->Links.Add(other);
    other->Links.Add(block);

    TTestRoot target;
    // Cloning the same block twice gives two copies, each with fresh GUIDs. In each copy the
    // references point at that copy's own nodes.
    auto* copy1 = dynamic_cast<TTestNode*>(CloneInto(page, block, &target.Children));
    auto* copy2 = dynamic_cast<TTestNode*>(CloneInto(page, block, &target.Children));
    ASSERT_TRUE(copy1 && copy2);
    EXPECT_TRUE(p->boxes.empty());
    EXPECT_EQ(target.Children.Count(), 2);
    for (TTestNode* copy : {copy1, copy2}) {
        EXPECT_EQ(copy->Owner(), &target);
        EXPECT_EQ(copy->Value, 42);
        ASSERT_EQ(copy->Children.Count(), 2);
        EXPECT_EQ(copy->Links.GetItem(0), copy->Child(0));
        EXPECT_EQ(copy->Child(0)->Links.GetItem(0), copy->Child(1));
        EXPECT_EQ(copy->Child(1)->Links.GetItem(0), copy);
        EXPECT_EQ(copy->Child(0)->Owner(), copy);
    }
    EXPECT_NE(copy1->GUID(), copy2->GUID());
    EXPECT_NE(copy1->Child(0)->GUID(), copy2->Child(0)->GUID());
    EXPECT_EQ(block->Links.GetItem(0), pin); // the original is untouched but for its identities

    // A null source or a null target list gives nullptr and shows no text.
    EXPECT_EQ(CloneInto(page, nullptr, &target.Children), nullptr);
    EXPECT_EQ(CloneInto(page, block, nullptr), nullptr);
    EXPECT_TRUE(p->boxes.empty());
}

// The reference to `outside` cannot point at anything inside the copy. The clone fails, adds
// nothing to the target, and shows only kNoTarget without kBroken.
TEST(CloneInto, AReferenceOutsideTheObjectFailsAndLeavesNothing) {
    ScopedPrompter p;
    TTestRoot page;
    TTestNode* block = page.Add();
    TTestNode* outside = page.Add();
    block->Links.Add(outside);
    TTestRoot target;
    EXPECT_EQ(CloneInto(page, block, &target.Children), nullptr);
    EXPECT_EQ(target.Children.Count(), 0);
    EXPECT_EQ(p->texts(), QStringList{kNoTarget});
}

TEST(BadInput, StreamCutAtEveryPositionIsRefused) {
    const QByteArray golden = GoldenTree();
    // Every prefix from 0 bytes to one byte short of the whole must fail with only the load text.
    // This includes empty input.
    for (int n = 0; n < golden.size(); ++n) {
        ScopedPrompter p;
        TTestRoot tree;
        EXPECT_FALSE(Load(tree, golden.left(n))) << n;
        EXPECT_EQ(p->texts(), QStringList{kLoadError}) << n;
    }
}

TEST(BadInput, CountsAndLengthsBeyondTheDataAreRefused) {
    const QByteArray golden = GoldenTree();
    // Offsets of fields in the golden tree (see GoldenTree).
    const int childCount = int(tag("TTestRoot").size() + tag("TZkControlList").size());
    const int aStart = childCount + 4;
    const int aValue = aStart + int(tag("TTestNode").size());
    const int aName = aValue + 4;
    const int aBlob = aName + 4;
    const int aLinks = aBlob + 4 + 2;
    const int aChildren = aLinks + 4 + 16 + int(tag("TZkList").size());
    struct Case {
        const char* name;
        int offset;
        QByteArray value;
    };
    const std::vector<Case> cases = {
        {"child count", childCount, i32(0x7FFFFFFF)}, {"negative child count", childCount, i32(-1)},
        {"class name length", aStart, u16(0xFFFF)},   {"name length", aName, u16(0xFFFF)},
        {"blob size", aBlob, i32(0x7FFFFFF0)},        {"negative blob size", aBlob, i32(-5)},
        {"reference count", aLinks, i32(0x7FFFFFFF)}, {"nested list count", aChildren, i32(1000000)},
    };
    for (const Case& c : cases) {
        QByteArray bad = golden;
        // The bytes at the offset are overwritten with the same number of bytes, so every later
        // offset stays where it was. ASSERT_NE makes sure each case really changes the data.
        bad.replace(c.offset, c.value.size(), c.value);
        ASSERT_NE(bad, golden) << c.name;
        ScopedPrompter p;
        TTestRoot tree;
        EXPECT_FALSE(Load(tree, bad)) << c.name;
        EXPECT_EQ(p->texts(), QStringList{kLoadError}) << c.name;
    }
}

TEST(BadInput, NestingFarBeyondTheLimitIsRefusedWithoutExhaustingTheStack) {
    // Fifty thousand records, each the only child of the one before.
    const QByteArray deep = node(TGUID{}, 0, "", {}, 1).repeated(50000) + node(TGUID{}, 0, "", {});
    ScopedPrompter p;
    TTestRoot tree;
    EXPECT_FALSE(Load(tree, root(1, deep)));
    EXPECT_EQ(p->texts(), QStringList{kLoadError});
}

TEST(SourceTree, SaveFailureIsReported) {
    ScopedPrompter p;
    TTestRoot tree;
    tree.Add();
    QByteArray data;
    QBuffer readOnly(&data);
    readOnly.open(QIODevice::ReadOnly);
    // SaveSourceTree returns false on the read-only device and shows the save-error text, not the
    // load text.
    EXPECT_FALSE(SaveSourceTree(tree, readOnly, kZkSourceVersion));
    EXPECT_EQ(p->texts(), QStringList{QStringLiteral("Ocorreu um erro inespecífico ao salvar o fonte Zlk")});
}

} // namespace
