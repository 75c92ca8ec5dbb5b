// Records and links of sockets, pins, parameters, skins and blocks.

#include "model/diagram/block.h"
#include "model/stream/source_stream.h"
#include "model/stream/source_tree.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>
#include <QImage>

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace bytes;

// Records the stream version in force when it is read (tag only).
class TVersionProbe : public TZkComponent {
public:
    ZK_SOURCE_CLASS("TVersionProbe")
    using TZkComponent::TZkComponent;
    // Stays -1 unless LoadFromStream runs, so a probe that was never read can be told apart from
    // one that saw version 0.
    std::int32_t seen = -1;
    void LoadFromStream(TZkSourceStream& s) override {
        TZkComponent::LoadFromStream(s);
        // Taken after the base record is read, so it shows the version the stream holds on
        // reaching this object, which a block read earlier may have changed.
        seen = s.Version();
    }
};

// Runs once during static initialisation, before any test reads a record by class name; the bool
// exists only to give the comma expression a place to run.
const bool g_blockClassesRegistered = (RegisterTestClasses(), TZkClassRegistry::Register<TVersionProbe>(), true);

// Runs write against a stream over an in-memory buffer that appends into data, then returns those
// bytes, so a test can check one object's record without saving a whole tree.
template <class Fn>
QByteArray Written(Fn write) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    TZkSourceStream stream(nullptr, buffer);
    write(stream);
    return data;
}

// The length is passed so that zero bytes inside the ten are kept instead of ending the array.
QByteArray ext(const char* tenBytes) { return QByteArray(tenBytes, 10); }
QByteArray f64(double v) {
    QByteArray b(8, '\0');
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8); // test-side builder of the IEEE bytes
    // Emits the bits least significant byte first, whatever the host order: 0.5, whose bits are
    // 0x3FE0000000000000, gives 00 00 00 00 00 00 E0 3F.
    for (int i = 0; i < 8; ++i) b[i] = char((bits >> (8 * i)) & 0xFF);
    return b;
}

// ---------------------------------------------------------------------------------------
// Pins

TEST(PinRecord, GoldenBytesOfAPinWiredToTwoConduitEnds) {
    // Every GUID is set by hand so that the expected bytes are fixed; the block owns only the pin,
    // while endA and endB live on the stack and add nothing to the record but their GUIDs.
    TZkBlock block;
    TZkConnection* pin = block.AddPin();
    pin->SetGUID(guid(0x11));
    pin->Socket().SetGUID(guid(0x22));
    pin->Bounds = {3, 4, 3, 4};
    TZkSocket& s = pin->Socket();
    s.DataType = dtLogic;
    s.Direction = 1;
    s.Shape = TZkSocket::ShapeSquare;
    s.Side = TZkSocket::SideRight;
    s.Flags = 0x06;
    s.Name = QStringLiteral("S1");
    s.Value = QStringLiteral("V3");
    TZkConnection endA, endB;
    endA.SetGUID(guid(0xA1));
    endB.SetGUID(guid(0xB2));
    pin->ConnectedTo.AddTarget(&endA);
    pin->ConnectedTo.AddTarget(&endB);

    // The pin's rectangle is written twice, once before the socket's tag and once after its two
    // strings; the socket's six single bytes end with Flags 0x06, and the targets follow as a
    // count of 2 and their bare GUIDs in the order added, with no class tag.
    const QByteArray expected = tag("TZkConnection", guid(0x11)) + rect(3, 4, 3, 4) + tag("TZkSocket", guid(0x22)) +
                                hex("01"
                                    "01"
                                    "01"
                                    "02"
                                    "03"
                                    "06") +
                                cs("S1") + cs("V3") + rect(3, 4, 3, 4) + i32(2) + raw(guid(0xA1)) + raw(guid(0xB2));
    EXPECT_EQ(Written([&](TZkSourceStream& st) { st.WriteObject(pin); }).toHex(), expected.toHex());
}

TEST(PinRecord, NewPinDefaultsAndRoundTripOfEveryStoredField) {
    TTestRoot root;
    auto* block = root.Add<TZkBlock>();
    TZkConnection* pin = block->AddPin();
    EXPECT_EQ(pin->Socket().Kind, TZkSocket::KindPin);
    EXPECT_EQ(pin->Socket().DataType, 0);
    EXPECT_EQ(pin->Socket().Flags, 2);
    EXPECT_EQ(pin->Socket().NodeIndex, -2);
    EXPECT_EQ(pin->ConnectedTo.Count(), 0);
    EXPECT_FALSE(pin->Socket().GUID().IsNull()); // a socket has an identity from the start
    EXPECT_TRUE(pin->GUID().IsNull());

    pin->Bounds = {0, 2, 0, 2};
    pin->Socket().Name = QStringLiteral("Entrada");
    pin->Socket().Flags = 0xFB; // every bit kept
    pin->Socket().NodeIndex = 17;
    // Saving is what gives the pin a GUID, which is why the null GUID checked above is non-null
    // now and the loaded pin can be compared by it.
    const QByteArray data = Save(root);
    EXPECT_FALSE(pin->GUID().IsNull());

    TTestRoot loaded;
    ASSERT_TRUE(Load(loaded, data));
    auto* copy = dynamic_cast<TZkBlock*>(loaded.Child(0));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Pins.Count(), 1);
    TZkConnection* back = copy->Pins.GetConnection(0);
    EXPECT_EQ(back->GUID(), pin->GUID());
    EXPECT_EQ(back->Socket().GUID(), pin->Socket().GUID());
    // The loaded pin's owner is the loaded block, set while reading, not the block that was saved.
    EXPECT_EQ(back->Owner(), copy);
    EXPECT_EQ(back->Bounds, pin->Bounds);
    EXPECT_EQ(back->Socket().Kind, TZkSocket::KindPin);
    EXPECT_EQ(back->Socket().Name, QStringLiteral("Entrada"));
    EXPECT_EQ(back->Socket().Flags, 0xFB);
    EXPECT_EQ(back->Socket().NodeIndex, -2); // not stored
}

TEST(PinRecord, ASocketControlKeepsTheSecondRectangle) {
    TZkParameter parameter;
    parameter.Bounds = {1, 2, 3, 4};
    QByteArray data = Written([&](TZkSourceStream& st) { st.WriteObject(&parameter); });
    // The second rectangle sits before Reserved (1) and TextColor (4).
    const qsizetype second = data.size() - 5 - 16;
    data.replace(second, 16, rect(5, 6, 7, 8));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TZkSourceStream stream(nullptr, buffer);
    // ReadObject hands back an owning pointer, and back keeps the parameter alive for the checks
    // below.
    auto back = stream.ReadObject(nullptr);
    auto* p = dynamic_cast<TZkParameter*>(back.get());
    ASSERT_NE(p, nullptr);
    // Bounds reads back as the patched second rectangle, not the {1, 2, 3, 4} written first, so on
    // load the second copy wins.
    EXPECT_EQ(p->Bounds, (TRect{5, 6, 7, 8}));
    // TextColor was never set, so the default it was written with reads back unchanged.
    EXPECT_EQ(p->TextColor, clDefault);
    EXPECT_EQ(p->Socket().Kind, TZkSocket::KindParameter);
}

TEST(PinLinks, WiredPinsLoadLinkedToTheLoadedPins) {
    TTestRoot root;
    auto* a = root.Add<TZkBlock>();
    auto* b = root.Add<TZkBlock>();
    auto* c = root.Add<TZkBlock>();
    TZkConnection* pa = a->AddPin();
    TZkConnection* pb = b->AddPin();
    TZkConnection* pc = c->AddPin();
    pa->ConnectedTo.AddTarget(pb);
    pa->ConnectedTo.AddTarget(c); // a block stands for its first pin
    pb->ConnectedTo.AddTarget(pa);
    pc->ConnectedTo.AddTarget(pa);

    TTestRoot loaded;
    // Only GUIDs are saved for targets, so after loading each target must be found again among the
    // loaded pins; the checks compare against the loaded blocks, never the originals.
    ASSERT_TRUE(Load(loaded, Save(root)));
    auto* la = dynamic_cast<TZkBlock*>(loaded.Child(0));
    auto* lb = dynamic_cast<TZkBlock*>(loaded.Child(1));
    auto* lc = dynamic_cast<TZkBlock*>(loaded.Child(2));
    TZkConnection* lpa = la->Pins.GetConnection(0);
    // Targets keep the order in which they were added, and c, added as a block, comes back as c's
    // first pin.
    ASSERT_EQ(lpa->ConnectedTo.Count(), 2);
    EXPECT_EQ(lpa->ConnectedTo.GetConnection(0), lb->Pins.GetConnection(0));
    EXPECT_EQ(lpa->ConnectedTo.GetConnection(1), lc->Pins.GetConnection(0));
    EXPECT_EQ(lb->Pins.GetConnection(0)->ConnectedTo.GetConnection(0), lpa);
    // la has one pin with two targets, and LinkCount answers 2.
    EXPECT_EQ(la->LinkCount(), 2);
    // True for lb, whose pin is a target, and false for la, which owns lpa itself.
    EXPECT_TRUE(lpa->HasLinkToOwner(lb));
    EXPECT_FALSE(lpa->HasLinkToOwner(la));
}

TEST(PinLinks, ConnectionListOperations) {
    // conduit has two pins, empty has none and other has one parameter; pin belongs to no block.
    TZkBlock conduit, empty, other;
    TZkConnection* start = conduit.AddPin();
    TZkConnection* end = conduit.AddPin();
    TZkParameter* parameter = other.AddParameter();
    TZkConnection pin;

    pin.ConnectedTo.AddTarget(start);
    pin.ConnectedTo.AddTarget(start); // already listed
    pin.ConnectedTo.AddTarget(end);
    pin.ConnectedTo.AddTarget(nullptr);
    // The repeated start and the null target were dropped without error, leaving start and end.
    EXPECT_EQ(pin.ConnectedTo.Count(), 2);

    // Passes when fn throws EZkError with exactly text and fails the test when fn returns
    // normally; any other exception type escapes the lambda.
    auto raisesWith = [](auto fn, const QString& text) {
        try {
            fn();
        } catch (const EZkError& e) {
            EXPECT_EQ(e.message(), text);
            return;
        }
        ADD_FAILURE() << "no error: " << text.toStdString();
    };
    // A block given to AddTarget stands for its first pin, so a block without pins is refused; a
    // parameter is refused because AddTarget takes only connections or blocks.
    raisesWith([&] { pin.ConnectedTo.AddTarget(&empty); }, QStringLiteral("Bloco sem conexões"));
    raisesWith([&] { pin.ConnectedTo.AddTarget(parameter); }, QStringLiteral("Conexão deve ser Connection ou Block."));
    // AddSocket and the pin list itself take socket controls only, so a block is refused by both.
    raisesWith([&] { pin.ConnectedTo.AddSocket(&empty); }, QStringLiteral("Conexão deve ser SocketControl."));
    raisesWith([&] { empty.Pins.Add(std::make_unique<TZkBlock>()); }, QStringLiteral("Conexão deve ser SocketControl."));
    // None of the refused additions changed the list.
    EXPECT_EQ(pin.ConnectedTo.Count(), 2);
    pin.ConnectedTo.AddSocket(parameter); // any socket control
    EXPECT_EQ(pin.ConnectedTo.Count(), 3);

    // A block leaving the diagram takes all its pins out of the list; links are kept on request.
    pin.RemoveReferences(nullptr, &conduit, true);
    EXPECT_EQ(pin.ConnectedTo.Count(), 3);
    // With the flag true the list stays at three; with false the conduit's two pins leave it, so
    // only the parameter added through AddSocket remains.
    pin.RemoveReferences(nullptr, &conduit, false);
    ASSERT_EQ(pin.ConnectedTo.Count(), 1);
    EXPECT_EQ(pin.ConnectedTo.GetItem(0), parameter);
}

TEST(PinLinks, NodeNumbersReachThePartnersButGoNoFurther) {
    TZkBlock a, conduit, far;
    TZkParameter* k = a.AddParameter();
    TZkConnection* pa = a.AddPin();
    TZkConnection* c0 = conduit.AddPin();
    TZkConnection* c1 = conduit.AddPin();
    TZkConnection* pf = far.AddPin();
    pa->ConnectedTo.AddTarget(c0);
    c0->ConnectedTo.AddTarget(pa);
    c0->ConnectedTo.AddTarget(c1); // would spread further if passed on twice
    c1->ConnectedTo.AddTarget(pf);
    // The number reaches a's own parameter and pin and the pins those are linked to, c0 here, and
    // stops: c1, reached only from c0, and pf, reached from c1, keep -2.
    a.SetNodeIndex(7);
    EXPECT_EQ(k->Socket().NodeIndex, 7);
    EXPECT_EQ(pa->Socket().NodeIndex, 7);
    EXPECT_EQ(c0->Socket().NodeIndex, 7);
    EXPECT_EQ(c1->Socket().NodeIndex, -2);
    EXPECT_EQ(pf->Socket().NodeIndex, -2);
    // ResetNodeIndex undoes the same reach, returning pa and its partner c0 to -2.
    a.ResetNodeIndex();
    EXPECT_EQ(pa->Socket().NodeIndex, -2);
    EXPECT_EQ(c0->Socket().NodeIndex, -2);
}

TEST(Sockets, IdentityValuesAndLookups) {
    TZkSocket socket;
    const TGUID first = socket.GUID();
    // Clearing a socket's GUID draws a new one rather than leaving it null, unlike a pin, whose
    // GUID stays null until a save.
    socket.ClearGUID();
    EXPECT_FALSE(socket.GUID().IsNull());
    EXPECT_NE(socket.GUID(), first);

    socket.DataType = dtDate;
    socket.Value = QStringLiteral("45/13/99"); // a literal, but no date
    // Starting from a non-zero date shows that the failed parse overwrites it with the zero date
    // rather than leaving it as it was.
    TZkDate date{1, 1, 1};
    socket.GetDateValue(date);
    EXPECT_EQ(date, TZkDate{}); // a parse error leaves zero
    socket.DataType = dtTime;
    socket.Value = QStringLiteral("12:30:05");
    TZkTime time;
    socket.GetTimeValue(time);
    EXPECT_EQ(time, (TZkTime{12, 30, 5}));
    // HORA_1 is taken as a reference, and asking a reference for its constant throws instead of
    // returning a value.
    socket.Value = QStringLiteral("HORA_1");
    ASSERT_TRUE(socket.IsReference());
    try {
        socket.GetTimeValue(time);
        ADD_FAILURE() << "a reference has no constant";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Resolver referência !!!"));
    }

    TZkBlock block;
    block.AddParameter()->Socket().Name = QStringLiteral("VALOR");
    // AddParameter with TZkVariable makes a variable whose socket Kind is KindVariable instead of
    // KindParameter.
    TZkVariable* tempo = block.AddParameter<TZkVariable>();
    tempo->Socket().Name = QStringLiteral("TEMPO");
    EXPECT_EQ(tempo->Socket().Kind, TZkSocket::KindVariable);
    // FindByName matches whole names regardless of case: "tempo" finds TEMPO, but "tempos" finds
    // nothing.
    EXPECT_EQ(block.Parameters.FindByName(QStringLiteral("tempo")), tempo);
    EXPECT_EQ(block.Parameters.FindByName(QStringLiteral("tempos")), nullptr);
}

// ---------------------------------------------------------------------------------------
// Skins

TEST(SkinRecord, GoldenBytesOfADefaultTextAndAGenericSkin) {
    TZkSkin skin;
    skin.AddElement<TSkinText>();
    const QByteArray one = ext("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F");
    const QByteArray zero = zeros(10);
    // The skin is written with a tag and no GUID, then its element count and the element as a full
    // tagged record; a default TSkinText starts with two ten-byte values built by ext and two zero
    // ones, and the skin closes with 17 zero bytes of its own.
    const QByteArray expected = tag("TZkSkin") + i32(1) + tag("TSkinText") + one + one + zero + zero + i32(0) +
                                i32(0x1FFFFFFF) + u16(0) + f64(0.5) + cs("") + cs("") + zeros(16) + QByteArray(1, '\0');
    EXPECT_EQ(Written([&](TZkSourceStream& st) { st.WriteObject(&skin); }).toHex(), expected.toHex());
}

TEST(SkinRecord, AGenericSkinReadsBackWithoutSocket) {
    TTestRoot root;
    auto* block = root.Add<TZkBlock>();
    // Reserved is set to a non-zero 9 so the check after loading shows the field was read, not
    // merely defaulted.
    block->AddSkin()->Reserved = 9;
    TTestRoot loaded;
    ASSERT_TRUE(Load(loaded, Save(root)));
    auto* skin = dynamic_cast<TZkSkin*>(dynamic_cast<TZkBlock*>(loaded.Child(0))->Skins.Get(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->IsGeneric());
    // With no socket bound, IsGeneric is true and the socket link reads back null.
    EXPECT_EQ(skin->Socket.Get(), nullptr);
    EXPECT_EQ(skin->Reserved, 9);
}

TEST(SkinRecord, ASkinBoundToAnythingButASocketFailsTheLoad) {
    TTestRoot root;
    auto* block = root.Add<TZkBlock>();
    TZkConnection* pin = block->AddPin();
    block->AddSkin()->Socket.Set(pin); // the pin control, not its socket
    // Saving succeeds; only the load, when it resolves the reference, rejects it.
    const QByteArray data = Save(root);
    // ScopedPrompter collects the texts a failed load would show, so the test can read the first
    // message.
    ScopedPrompter prompter;
    TTestRoot loaded;
    // Load reports the failure by returning false instead of throwing.
    EXPECT_FALSE(Load(loaded, data));
    ASSERT_FALSE(prompter->texts().isEmpty());
    EXPECT_EQ(prompter->texts().first(), QStringLiteral("Impossível resolver referência interna"));
}

TEST(SkinRecord, AnElementOfAnotherClassFailsTheSkin) {
    // A skin whose list holds a parameter instead of an element.
    TZkParameter stranger;
    const QByteArray element = Written([&](TZkSourceStream& st) { st.WriteObject(&stranger); });
    // The element is a parameter's whole record written in an element's place; the 17 zero bytes
    // stand for the skin's own fields after its list, as in the golden skin record.
    QByteArray data = tag("TZkSkin") + i32(1) + element + zeros(17);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TZkSourceStream stream(nullptr, buffer);
    try {
        // The parameter's class can be read, as another test shows, so the read gets past the tag
        // and fails on the element list, throwing with the skin's message.
        stream.ReadObject(nullptr);
        ADD_FAILURE() << "read";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao carregar lista de elementos de pele"));
    }
}

// ---------------------------------------------------------------------------------------
// Blocks

QByteArray SampleBitmap() {
    // A 4 x 3 image saved as BMP in memory; the round trip checks that the bytes come back
    // unchanged and that Bitmap decodes them back to 4 x 3.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A block with parameters, pins, an inner pin, skins of every element kind (one bound to a
// pin's socket), an icon and a bitmap; wired to a second block.
struct SampleTree {
    // Members initialise in declaration order, so root must come first: block and partner are made
    // by root.Add while the object is being built.
    TTestRoot root;
    TZkBlock* block = root.Add<TZkBlock>();
    TZkBlock* partner = root.Add<TZkBlock>();
    TZkConnection* in = nullptr;
    TZkConnection* out = nullptr;

    SampleTree() {
        block->Name = QStringLiteral("SOMA");
        block->Note = QStringLiteral("Soma dois valores");
        block->Code = {1, 2, 3, 4};
        block->Bounds = {10, 10, 17, 17};
        TZkParameter* k = block->AddParameter();
        k->Bounds = {1, 1, 6, 3};
        k->Socket().Name = QStringLiteral("K");
        k->Socket().Value = QStringLiteral("10");
        k->Socket().DataType = dtInteger;
        k->Reserved = 7;
        k->TextColor = clRed;
        TZkVariable* v = block->AddParameter<TZkVariable>();
        v->Socket().Name = QStringLiteral("Var");
        v->Socket().Flags = 3;
        in = block->AddPin();
        in->Bounds = {0, 3, 0, 3};
        in->Socket().Name = QStringLiteral("E");
        in->Socket().Side = TZkSocket::SideLeft;
        out = block->AddPin();
        out->Bounds = {7, 3, 7, 3};
        out->Socket().Name = QStringLiteral("S");
        out->Socket().Direction = 1;
        out->Socket().Side = TZkSocket::SideRight;
        out->Socket().Shape = TZkSocket::ShapeCircle;
        block->InnerPins.Add(std::make_unique<TZkConnection>(block));

        TZkSkin* face = block->AddSkin();
        face->AddElement<TSkinElement>();
        // 0.15 and 1/3 as long doubles cannot be held exactly by a double, so reading them back
        // equal shows that the extended values are stored in full.
        face->AddElement<TSkinLine>()->SetRect(0.15L, 1.0L / 3, 6.5L, 1.0L / 3);
        auto* r = face->AddElement<TSkinRectangle>();
        r->SetRect(0, 0, 7, 7);
        r->Colour2 = clNone;
        r->PenWidth = 2;
        face->AddElement<TSkinRoundRectangle>()->SetRect(1, 1, 6, 6);
        face->AddElement<TSkinEllipse>()->Colour = RGBColor(1, 2, 3);
        auto* arc = face->AddElement<TSkinArc>();
        arc->Start = {7, 3.5L};
        arc->End = {0, 3.5L};
        auto* tri = face->AddElement<TSkinTriang>();
        tri->Third = {0.1L, -0.2L};
        auto* text = face->AddElement<TSkinText>();
        text->Text = QStringLiteral("A|B");
        text->FontName = QStringLiteral("Arial Black");
        text->FontScale = 1.5;
        TZkSkin* bound = block->AddSkin();
        // Bound to out's socket, not to out itself, which is the binding a load accepts.
        bound->Socket.Set(&out->Socket());
        bound->Reserved = 5;

        // The icon bytes are stored and compared as they are, never decoded, so any content
        // serves.
        block->SetIconData(QByteArray("\x00\x00\x01\x00", 4) + "not decoded, kept as is");
        block->SetBitmapData(SampleBitmap());

        TZkConnection* p = partner->AddPin();
        // Wired both ways so that the loaded links can be checked from either side.
        p->ConnectedTo.AddTarget(in);
        in->ConnectedTo.AddTarget(p);
    }
};

TEST(BlockRecord, FullBlockRoundTripsByteForByte) {
    SampleTree tree;
    // Saving the loaded tree must give the very same bytes as the first save, covering every
    // field, link and image at once.
    const QByteArray first = Save(tree.root);
    TTestRoot loaded;
    ASSERT_TRUE(Load(loaded, first));
    EXPECT_EQ(Save(loaded).toHex(), first.toHex());

    auto* b = dynamic_cast<TZkBlock*>(loaded.Child(0));
    auto* partner = dynamic_cast<TZkBlock*>(loaded.Child(1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Name, QStringLiteral("SOMA"));
    EXPECT_EQ(b->Note, QStringLiteral("Soma dois valores"));
    EXPECT_EQ(b->Code, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(b->Bounds, (TRect{10, 10, 17, 17}));
    ASSERT_EQ(b->Parameters.Count(), 2);
    EXPECT_EQ(b->Parameters.Get(0)->TextColor, clRed);
    EXPECT_EQ(b->Parameters.Get(0)->Reserved, 7);
    EXPECT_EQ(b->Parameters.Get(0)->Socket().DataType, dtInteger);
    EXPECT_NE(dynamic_cast<TZkVariable*>(b->Parameters.Get(1)), nullptr);
    EXPECT_EQ(b->Parameters.Get(1)->Socket().Kind, TZkSocket::KindVariable);
    ASSERT_EQ(b->Pins.Count(), 2);
    EXPECT_EQ(b->InnerPins.Count(), 1);
    // The first pin's target resolves to the loaded partner's pin, not to the one in tree.
    EXPECT_EQ(b->Pins.GetConnection(0)->ConnectedTo.GetConnection(0), partner->Pins.GetConnection(0));
    EXPECT_EQ(b->Pins.GetConnection(1)->Socket().Shape, TZkSocket::ShapeCircle);

    ASSERT_EQ(b->Skins.Count(), 2);
    auto* face = dynamic_cast<TZkSkin*>(b->Skins.Get(0));
    ASSERT_EQ(face->Elements.Count(), 8);
    const char* classes[] = {"TSkinElement", "TSkinLine", "TSkinRectangle", "TSkinRoundRectangle",
                             "TSkinEllipse", "TSkinArc",  "TSkinTriang",    "TSkinText"};
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(face->Elements.Get(i)->ClassName(), classes[i]);
    // Extended values a double cannot hold come back exactly.
    EXPECT_EQ(face->Elements.Get(1)->Coords[0], 0.15L);
    EXPECT_EQ(face->Elements.Get(1)->Coords[1], 1.0L / 3);
    EXPECT_EQ(static_cast<TSkinTriang*>(face->Elements.Get(6))->Third.X, 0.1L);
    EXPECT_EQ(static_cast<TSkinArc*>(face->Elements.Get(5))->End.Y, 3.5L);
    auto* text = static_cast<TSkinText*>(face->Elements.Get(7));
    EXPECT_EQ(text->Text, QStringLiteral("A|B"));
    EXPECT_EQ(text->FontName, QStringLiteral("Arial Black"));
    EXPECT_EQ(text->FontScale, 1.5);
    EXPECT_EQ(face->Elements.Get(2)->Colour2, clNone);
    EXPECT_EQ(face->Elements.Get(2)->PenWidth, 2);
    EXPECT_EQ(face->Elements.Get(2)->Owner(), face);

    // The skin bound to a socket (read inline by its pin) finds the loaded socket.
    auto* bound = dynamic_cast<TZkSkin*>(b->Skins.Get(1));
    ASSERT_NE(bound, nullptr);
    EXPECT_FALSE(bound->IsGeneric());
    // Pin 1 is out, and the loaded skin points at the loaded out's socket.
    EXPECT_EQ(bound->Socket.Get(), &b->Pins.GetConnection(1)->Socket());
    EXPECT_EQ(bound->Reserved, 5);

    // Icon and bitmap bytes come back identical, and the bitmap also decodes to its 4 x 3 size.
    EXPECT_EQ(b->IconData(), tree.block->IconData());
    EXPECT_EQ(b->BitmapData(), tree.block->BitmapData());
    EXPECT_EQ(b->Bitmap().size(), QSize(4, 3));
    EXPECT_TRUE(b->ShowBitmap);
}

TEST(BlockRecord, CopyBindsItsSkinToItsOwnSocket) {
    SampleTree tree;
    tree.in->ConnectedTo.Clear(); // copies are made of unwired blocks
    // CloneInto copies tree.block into root's children and returns the copy.
    TZkSourceObject* copy = CloneInto(tree.root, tree.block, &tree.root.Children);
    auto* b = dynamic_cast<TZkBlock*>(copy);
    ASSERT_NE(b, nullptr);
    auto* bound = dynamic_cast<TZkSkin*>(b->Skins.Get(1));
    ASSERT_NE(bound, nullptr);
    // The copy's bound skin points at the copy's own second pin socket, while the original's still
    // points at tree.out's, so the binding is resolved inside the copy.
    EXPECT_EQ(bound->Socket.Get(), &b->Pins.GetConnection(1)->Socket());
    EXPECT_NE(b, tree.block);
    auto* original = dynamic_cast<TZkSkin*>(tree.block->Skins.Get(1));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->Socket.Get(), &tree.out->Socket());
}

TEST(BlockRecord, NoImagesEndInTwoZerosAndNamesAreCut) {
    TZkBlock block;
    // An 80-character name is written cut to its first 64 characters.
    block.Name = QString(80, QLatin1Char('N'));
    const QByteArray data = Written([&](TZkSourceStream& st) { st.WriteObject(&block); });
    // With no icon and no bitmap the record ends in two zero counts.
    EXPECT_TRUE(data.endsWith(i32(0) + i32(0)));
    // After the tag and rectangle come the cut name, four zero Code bytes, the marker with the
    // stream version (0 for this stream), the empty note, the four empty lists each as a tag and a
    // zero count, and then the two image counts.
    const QByteArray head = tag("TZkBlock", block.GUID()) + rect(0, 0, 0, 0) + cs(QByteArray(64, 'N')) + zeros(4) +
                            i32(0x0FFFFFEE) + i32(0) + cs("") + tag("TZkParameterList") + i32(0) + tag("TZkConnectionList") +
                            i32(0) + tag("TZkConnectionList") + i32(0) + tag("TZkSkinList") + i32(0) + i32(0) + i32(0);
    EXPECT_EQ(data.toHex(), head.toHex());
}

TEST(BlockRecord, ARecordWithoutMarkerKeepsTheStreamVersion) {
    TTestRoot root;
    root.Add<TZkBlock>()->Name = QStringLiteral("OLD");
    root.Add<TVersionProbe>();
    // Saved as version 0x0105, so the block writes the marker followed by that version.
    const QByteArray data = Save(root, 0x0105);
    const QByteArray marker = i32(0x0FFFFFEE) + i32(0x0105);
    // There is one block record, so there is one marker; the probe writes none.
    ASSERT_EQ(data.count(marker), 1);

    TTestRoot withMarker;
    // The stream is opened as 0x0102, but the block's marker sets it to 0x0105, and the probe read
    // after the block sees the new version.
    ASSERT_TRUE(Load(withMarker, data, 0x0102));
    EXPECT_EQ(dynamic_cast<TVersionProbe*>(withMarker.Child(1))->seen, 0x0105);

    QByteArray old = data;
    // Dropping the marker's 8 bytes gives a record without it; the block still reads, and the
    // probe sees the 0x0102 the stream was opened with.
    old.remove(old.indexOf(marker), 8);
    TTestRoot withoutMarker;
    ASSERT_TRUE(Load(withoutMarker, old, 0x0102));
    EXPECT_EQ(dynamic_cast<TZkBlock*>(withoutMarker.Child(0))->Name, QStringLiteral("OLD"));
    EXPECT_EQ(dynamic_cast<TVersionProbe*>(withoutMarker.Child(1))->seen, 0x0102);
}

TEST(BlockRecord, LoadingReplacesConstructorMadePins) {
    // A block whose constructor makes a pin (as labels, hooks and conduits do).
    struct TPinned : TZkBlock {
        explicit TPinned(TZkSourceObject* owner = nullptr) : TZkBlock(owner) { AddPin(); }
    };
    TPinned block;
    const QByteArray data = Written([&](TZkSourceStream& st) { st.WriteObject(&block); });
    // Each load replaces the pins the object already holds instead of adding to them, so the count
    // stays 1 rather than growing to 2 and then 3.
    for (int round = 0; round < 2; ++round) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        TZkSourceStream stream(nullptr, buffer);
        block.LoadFromStream(stream);
        EXPECT_EQ(block.Pins.Count(), 1);
    }
}

TEST(BlockRecord, ClearGUIDReachesParametersAndPins) {
    SampleTree tree;
    // Saving first assigns GUIDs, so the null values checked below are made by ClearGUID.
    Save(tree.root);
    const TGUID socket = tree.in->Socket().GUID();
    // ClearGUID on the block reaches its pins, parameters and inner pins and makes their GUIDs
    // null, while each socket draws a fresh non-null GUID, as a lone socket did above.
    tree.block->ClearGUID();
    EXPECT_TRUE(tree.block->GUID().IsNull());
    EXPECT_TRUE(tree.in->GUID().IsNull());
    EXPECT_TRUE(tree.block->Parameters.Get(0)->GUID().IsNull());
    EXPECT_TRUE(tree.block->InnerPins.Get(0)->GUID().IsNull());
    EXPECT_FALSE(tree.in->Socket().GUID().IsNull());
    EXPECT_NE(tree.in->Socket().GUID(), socket);
}

} // namespace
