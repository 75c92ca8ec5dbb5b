// Pages and their files: the header, paper formats, the page and macro page layouts, the old
// layout, file errors and damaged files.

#include "model/files/macro.h"
#include "model/files/page_source.h"
#include "model/stream/source_stream.h"
#include "platform/file_saver.h"
#include "tests/model/page_fixtures.h"
#include "tests/model/stream_fixtures.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtNumeric>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

using namespace pagefix;

// Exact text of the box asked before an old-layout page file is converted; the conversion test
// compares it in full, so the line breaks (CR LF) must match.
const QString kOldQuestion = QStringLiteral(
    "Esse arquivo fonte está em formato de versão anterior.\r\nPara utilizá-lo nesse editor será preciso adaptá-lo ao "
    "novo formato.\r\nDeseja fazer isso agora?");
// Exact text of the box shown when a child object fails to load part way through the page.
const QString kChildrenFailed = QStringLiteral("Falha ao carregar fonte ou segmento de fonte.");
// Exact text of the box shown when writing an element's record throws during SaveToFile.
const QString kSaveError = QStringLiteral("Ocorreu um erro inespecífico ao salvar o fonte Zlk");

// Three blocks; A's output feeds B and C.
void FillSamplePage(TZkPageSource& page) {
    // Pin 0 of each block is its input E and pin 1 its output S, in the order AddBlock creates
    // them, so the wiring below runs from A's output to the inputs of B and C.
    TZkBlock* a = AddBlock(page, QStringLiteral("A"), 10, 10);
    TZkBlock* b = AddBlock(page, QStringLiteral("B"), 30, 10);
    TZkBlock* c = AddBlock(page, QStringLiteral("C"), 30, 30);
    Wire(PinOf(a, 1), PinOf(b, 0));
    // A's output pin ends up with two connections, B's input first, then C's; the round-trip test
    // checks that order after loading.
    Wire(PinOf(a, 1), PinOf(c, 0));
    page.Header.Description = QStringLiteral("Página de teste");
}

// Every kind of element: blocks, a hook joining four conduit ends (one from a label), a text
// box and a macro with a block inside.
void FillRichPage(TZkPageSource& page) {
    // Pin 2 of the label is one of the four ends joined at the hook at (22, 12); the final wire
    // from C's output to D's output has two bend points.
    PageBuilder b(page);
    TZkBlock* a = AddBlock(page, QStringLiteral("A"), 10, 10);
    TZkBlock* c = AddBlock(page, QStringLiteral("C"), 40, 10);
    TZkBlock* d = AddBlock(page, QStringLiteral("D"), 40, 30);
    TZkLabel* label = b.Label(12, 20, 30);
    b.WireThroughHook({PinOf(a, 1), PinOf(c, 0), PinOf(d, 0), label->Pins.GetConnection(2)}, {22, 12});
    b.TextBox(QStringLiteral("Comentário da página"), {0, 40, 12, 44});
    auto* macro = page.AddNewChild<TZkMacro>();
    macro->Name = QStringLiteral("M");
    macro->Bounds = {60, 10, 68, 20};
    macro->Group = QStringLiteral("G");
    // The macro holds its own block, so the saved file has an object nested inside a child as well
    // as top-level ones.
    AddBlock(*macro, QStringLiteral("Dentro"), 0, 0);
    b.Wire(PinOf(c, 1), PinOf(d, 1), {{50, 12}, {50, 32}});
}

// Writes the version little-endian into bytes 4 and 5, right after the 4-byte magic; for example
// 258 (0x0102) becomes 02 01 and 0x0106 becomes 06 01.
void SetVersion(QByteArray& file, std::uint16_t version) {
    file[4] = char(version & 0xFF);
    file[5] = char(version >> 8);
}

// ---------------------------------------------------------------------------------------
// New pages and paper formats

TEST(PageSource, NewPageIsA4PortraitWithThePreferencesAuthor) {
    // The author here is longer than 50 characters; the expected value is its first 50 characters,
    // ending at the comma, which fit the 51-byte author field of the header.
    ScopedPageDefaults defaults(
        {TZkPageFormat(), QStringLiteral("Autor com um nome de mais de cinquenta caracteres, cortado")});
    TZkPageSource page;
    EXPECT_EQ(page.Kind, TZkPageSource::KindPage);
    EXPECT_EQ(page.Header.PageFormat.PaperKind, 0);
    EXPECT_EQ(page.Header.PageFormat.Orientation, 0);
    EXPECT_EQ(page.Header.PageFormat.PageWidth, 1584);
    EXPECT_EQ(page.Header.PageFormat.PageHeight, 2280);
    EXPECT_EQ(page.Header.Author, QStringLiteral("Autor com um nome de mais de cinquenta caracteres,"));
    EXPECT_EQ(page.Version, 0);
    // The macro information starts with the body colour of the macro pages.
    EXPECT_EQ(page.MacroInfo.MacroColour, ElementColorScheme1(ekBody, true));
    EXPECT_TRUE(page.MacroExtra.MacroGroup.isEmpty());
}

// Every expected page size in the table equals round(8 × (paper mm − 12)), with the longer side
// first in landscape; for example Letter portrait gives 8 × (215.9 − 12) = 1631.2, which becomes
// 1631, and 8 × (279.4 − 12) = 2139.2, which becomes 2139.
TEST(PageSource, PageSizeByPaperAndOrientation) {
    struct Case {
        std::uint8_t kind, orientation;
        double length, width;         // given
        double wantLength, wantWidth; // after the update
        std::uint8_t wantOrientation;
        std::int32_t pageWidth, pageHeight;
    };
    // For kind 4 the given sizes are clamped: both stay at 148 or above, and in these cases the
    // length tops out at 420 and the width at 594; NaN and −infinity both become 148, and every
    // custom case comes back as orientation 1.
    const Case cases[] = {
        {0, 0, 0, 0, 297.0, 210.0, 0, 1584, 2280},
        {0, 1, 0, 0, 297.0, 210.0, 1, 2280, 1584},
        {1, 0, 0, 0, 279.4, 215.9, 0, 1631, 2139}, // 8 x 203.9 = 1631.2
        {2, 1, 0, 0, 355.6, 215.9, 1, 2749, 1631}, // 8 x 343.6 = 2748.8
        {3, 0, 0, 0, 210.0, 148.0, 0, 1088, 1584},
        {4, 0, 1000, 100, 420.0, 148.0, 1, 3264, 1088}, // custom: clamped and landscape
        {4, 1, 100, 700, 148.0, 594.0, 1, 1088, 4656},
        {4, 0, qQNaN(), -qInf(), 148.0, 148.0, 1, 1088, 1088}, // damaged custom sizes
        {9, 1, 50, 50, 297.0, 210.0, 1, 2280, 1584},           // unknown kind: A4
    };
    for (const Case& c : cases) {
        // A fresh page for each case, so no case sees the format left behind by the one before.
        TZkPageSource page;
        page.SetPageFormat(c.kind, c.orientation, c.length, c.width);
        TZkPageFormat f;
        page.GetPageFormat(f);
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " orientation " << int(c.orientation));
        EXPECT_DOUBLE_EQ(f.PaperLength, c.wantLength);
        EXPECT_DOUBLE_EQ(f.PaperWidth, c.wantWidth);
        EXPECT_EQ(f.Orientation, c.wantOrientation);
        EXPECT_EQ(f.PageWidth, c.pageWidth);
        EXPECT_EQ(f.PageHeight, c.pageHeight);
        EXPECT_DOUBLE_EQ(f.Scale, 8.0);
    }
}

TEST(PageSource, SetHeaderRecomputesThePageSize) {
    TZkPageSource page;
    TZkPageHeader header = page.Header;
    // PageWidth is set to a bogus 1 on purpose: SetHeader must throw it away and rebuild the size
    // from orientation 1, giving A4 landscape at 2280 × 1584.
    header.PageFormat.Orientation = 1;
    header.PageFormat.PageWidth = 1;
    header.Comments = QStringLiteral("c");
    page.SetHeader(header);
    EXPECT_EQ(page.Header.PageFormat.PageWidth, 2280);
    EXPECT_EQ(page.Header.PageFormat.PageHeight, 1584);
    EXPECT_EQ(page.Header.Comments, QStringLiteral("c"));
}

// ---------------------------------------------------------------------------------------
// Page files

// A page of every element kind (blocks with parameters, variables, skins and all their pins,
// a primitive with a skill, a macro with inner pins and a block inside, a hook, a label, a text
// box, conduits wired both ways), as an earlier writer saved it: read and written again, every
// byte comes back.
TEST(PageFile, APageOfEveryKindIsWrittenBackByteForByte) {
    // Fixture from an earlier writer; the size check stops the test early if the file has gone
    // missing or been changed.
    const QByteArray stored = FileBytes(QStringLiteral(VEXA_TEST_SOURCE_DIR "/tests/model/data/every_kind_page.zkg"));
    ASSERT_EQ(stored.size(), 13890);
    TZkPageSource page;
    ASSERT_TRUE(LoadBytes(page, stored));
    // Twenty top-level children; the loop then checks that each of the seven listed class names
    // appears among them at least once.
    ASSERT_EQ(page.Count(), 20);
    QStringList kinds;
    for (int i = 0; i < page.Count(); ++i) kinds << QString::fromLatin1(page.GetChild(i)->ClassName());
    for (const char* kind : {"TZkBlock", "TZkPrimitive", "TZkMacro", "TZkHook", "TZkLabel", "TZkTextBox", "TZkConduit"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;
    EXPECT_EQ(Saved(page), stored);
}

TEST(PageFile, HeaderGoldenBytesOfANewA4Page) {
    // The fixed clock sets the date stored in the header, and the defaults set the author, so the
    // header bytes do not change from run to run.
    ScopedClock clock(QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
    ScopedPageDefaults defaults({TZkPageFormat(), QStringLiteral("Ana")});
    TZkPageSource page;
    const QByteArray file = Saved(page);

    // Field sizes: 4 + 2 + 2 + 6 + 8 + 8 + 4 + 4 + 8 = 46, then 128 zero bytes, 8 for the date, 51
    // for the author and 101 for the comments, 334 in all; the later macro-page offsets start from
    // this 334.
    const QByteArray expected = bytes::hex(
                                    "06 56 34 DF"
                                    "05 01" // magic, version
                                    "00 00"
                                    "000000000000" // A4, portrait, reserved
                                    "0000000000907240"
                                    "0000000000406a40" // 297.0, 210.0 mm
                                    "30060000"
                                    "e8080000"
                                    "0000000000002040")                    // 1584, 2280, 8.0
                                + bytes::zeros(101 + 21 + 6)               // description, version, reserved
                                + bytes::hex("00000000b01de640")           // 45293.5: 2 Jan 2024, noon
                                + QByteArray("Ana") + bytes::zeros(51 - 3) // author
                                + bytes::zeros(101);                       // comments
    ASSERT_EQ(expected.size(), TZkPageHeader::Size);
    EXPECT_EQ(file.left(TZkPageHeader::Size).toHex(), expected.toHex());
    // The object stream follows at once, with the page as root.
    const QByteArray rootTag = bytes::cs("TZkPageSource");
    EXPECT_EQ(file.mid(TZkPageHeader::Size, rootTag.size()), rootTag);
    // Saving stamps the current version on the page: 0x0105 is the "05 01" written at bytes 4 and
    // 5.
    EXPECT_EQ(page.Version, 0x0105);
}

TEST(PageFile, PageRoundTripKeepsHeaderChildrenAndWiring) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("teste.zkg"));
    TZkPageSource page;
    FillSamplePage(page);
    page.Header.Comments = QStringLiteral("Ação");
    // The prompter records every message box; an empty list after loading means nothing was
    // reported.
    ScopedPrompter p;
    // A successful SaveToFile also records the path in FileName, and LoadFromFile does the same
    // for the page it loads.
    ASSERT_TRUE(page.SaveToFile(path));
    EXPECT_EQ(page.FileName, path);

    TZkPageSource loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_TRUE(p->texts().isEmpty());
    EXPECT_EQ(loaded.FileName, path);
    EXPECT_EQ(loaded.Version, 0x0105);
    EXPECT_EQ(loaded.Header.Description, QStringLiteral("Página de teste"));
    EXPECT_EQ(loaded.Header.Comments, QStringLiteral("Ação"));
    ASSERT_EQ(loaded.Count(), 3);
    // Looked up as lowercase "a" though the block is named "A", so this test relies on FindBlock
    // ignoring case.
    auto* a = loaded.FindBlock(QStringLiteral("a"));
    auto* b = loaded.FindBlock(QStringLiteral("B"));
    auto* c = loaded.FindBlock(QStringLiteral("C"));
    ASSERT_TRUE(a && b && c);
    // Loaded children are owned by the page that read them, not by some temporary object.
    EXPECT_EQ(a->Owner(), &loaded);
    // The output of A reaches the inputs of the loaded B and C.
    ASSERT_EQ(PinOf(a, 1)->ConnectedTo.Count(), 2);
    EXPECT_EQ(PinOf(a, 1)->ConnectedTo.GetConnection(0), PinOf(b, 0));
    EXPECT_EQ(PinOf(a, 1)->ConnectedTo.GetConnection(1), PinOf(c, 0));
    EXPECT_EQ(PinOf(c, 0)->ConnectedTo.GetConnection(0), PinOf(a, 1));
    // Saved again, the file is the same.
    EXPECT_EQ(Saved(loaded), FileBytes(path));
}

TEST(PageFile, MacroPageRoundTripAndTheLayoutOfVersion258) {
    TZkPageSource page;
    page.Kind = TZkPageSource::KindMacroPage;
    AddBlock(page, QStringLiteral("X"), 2, 2);
    page.MacroInfo.MacroName = QStringLiteral("Partida");
    page.MacroInfo.MacroNotes = QStringLiteral("Notas");
    page.MacroInfo.MacroColour = RGBColor(0, 0, 0x80);
    page.MacroExtra.MacroGroup = QStringLiteral("Motores");
    const QByteArray file = Saved(page);
    // The macro page starts with a different magic from a plain page (06 56 34 DF); FileErrors
    // relies on this when each kind of file is opened as the other.
    EXPECT_EQ(file.left(6), bytes::hex("066bd2df0501"));
    // Right after the 334-byte header comes the colour, and RGB(0, 0, 0x80) is stored as 00 00 80
    // 00.
    EXPECT_EQ(file.mid(334, 4), bytes::hex("00008000"));
    EXPECT_EQ(file.mid(334 + 405, 8), QByteArray("Partida") + '\0');
    // The group starts 470 bytes into the macro records, at offset 804; this is where the 277-byte
    // record removed below begins.
    EXPECT_EQ(file.mid(334 + 470, 8), QByteArray("Motores") + '\0');

    TZkPageSource loaded;
    loaded.Kind = TZkPageSource::KindMacroPage;
    ASSERT_TRUE(LoadBytes(loaded, file));
    EXPECT_EQ(loaded.MacroInfo.MacroName, QStringLiteral("Partida"));
    EXPECT_EQ(loaded.MacroInfo.MacroNotes, QStringLiteral("Notas"));
    EXPECT_EQ(loaded.MacroInfo.MacroColour, RGBColor(0, 0, 0x80));
    EXPECT_EQ(loaded.MacroExtra.MacroGroup, QStringLiteral("Motores"));
    EXPECT_EQ(loaded.Count(), 1);

    // Version 258 has no 277-byte record: the stream follows the macro information.
    QByteArray old = file;
    SetVersion(old, 258);
    old.remove(334 + 470, 277);
    TZkPageSource fromOld;
    fromOld.Kind = TZkPageSource::KindMacroPage;
    // Set to "antes" beforehand so the check below shows that a version-258 load empties the group
    // instead of keeping what was already there.
    fromOld.MacroExtra.MacroGroup = QStringLiteral("antes");
    ScopedPrompter p;
    ASSERT_TRUE(LoadBytes(fromOld, old));
    EXPECT_TRUE(fromOld.MacroExtra.MacroGroup.isEmpty());
    EXPECT_EQ(fromOld.MacroInfo.MacroName, QStringLiteral("Partida"));
    EXPECT_EQ(fromOld.Version, 258);
    EXPECT_EQ(fromOld.Count(), 1);
}

TEST(PageFile, FileErrors) {
    TZkPageSource page;
    FillSamplePage(page);
    const QByteArray zkg = Saved(page);
    TZkPageSource macroPage;
    macroPage.Kind = TZkPageSource::KindMacroPage;
    const QByteArray zkm = Saved(macroPage);

    QByteArray wrongMagic = zkg;
    // Flips the lowest bit of the first magic byte, enough to turn the file down as not original.
    wrongMagic[0] = char(wrongMagic[0] ^ 0x01);
    QByteArray newer = zkg;
    SetVersion(newer, 0x0106);
    QByteArray newerMacro = zkm;
    SetVersion(newerMacro, 0x0106);

    struct Case {
        const char* name;
        QByteArray file;
        std::uint8_t kind;
        QStringList boxes;
    };
    // Each case loads into a fresh page with its own prompter and must fail; the boxes column
    // lists the exact texts expected, so a failure that shows no box, or shows an extra one, also
    // fails the test.
    const std::vector<Case> cases = {
        {"wrong magic", wrongMagic, TZkPageSource::KindPage, {kNotOriginal}},
        {"newer version", newer, TZkPageSource::KindPage, {kIncompatible}},
        {"newer macro page", newerMacro, TZkPageSource::KindMacroPage, {kIncompatible}},
        {".zkm opened as a page", zkm, TZkPageSource::KindPage, {kNotOriginal}},
        {".zkg opened as a macro page", zkg, TZkPageSource::KindMacroPage, {kNotOriginal}},
        // Shorter than the header: refused with a box, never silently.
        {"shorter than a header", zkg.left(333), TZkPageSource::KindPage, {kNotOriginal}},
        {"empty", QByteArray(), TZkPageSource::KindPage, {kNotOriginal}},
        {"macro page cut in its records", zkm.left(334 + 100), TZkPageSource::KindMacroPage, {kNotOriginal}},
        {"unknown kind", zkg, 2, {}},
    };
    for (const Case& c : cases) {
        ScopedPrompter p;
        TZkPageSource target;
        target.Kind = c.kind;
        EXPECT_FALSE(LoadBytes(target, c.file)) << c.name;
        EXPECT_EQ(p->texts(), c.boxes) << c.name;
    }
}

// A page file of version 0x0100: the header, then tagged objects one after another, then two
// bytes that are not read.
QByteArray OldFormatFile() {
    TZkPageSource page;
    TZkBlock* a = AddBlock(page, QStringLiteral("Velho"), 4, 4);
    TZkBlock* b = AddBlock(page, QStringLiteral("Antigo"), 20, 4);
    Wire(PinOf(a, 1), PinOf(b, 0));
    QByteArray objects;
    {
        QBuffer buffer(&objects);
        buffer.open(QIODevice::WriteOnly);
        TZkSourceStream stream(&page, buffer);
        // The objects are written with stream version 0x0100, and the header taken from a current
        // save is then re-stamped 0x0100, so both parts match the old layout.
        stream.SetVersion(0x0100);
        stream.WriteObject(a);
        stream.WriteObject(b);
    }
    QByteArray header = Saved(page).left(TZkPageHeader::Size);
    SetVersion(header, 0x0100);
    return header + objects + bytes::hex("0000");
}

TEST(PageFile, OldLayoutIsConvertedOnlyAfterAYes) {
    const QByteArray file = OldFormatFile();
    {
        ScopedPrompter p;
        // Answering No must refuse the file and leave the page without children.
        p->answers.push_back(IDNO);
        TZkPageSource page;
        EXPECT_FALSE(LoadBytes(page, file));
        ASSERT_EQ(p->boxes.size(), 1u);
        EXPECT_EQ(p->boxes[0].box.text, kOldQuestion);
        EXPECT_EQ(p->boxes[0].box.caption, QStringLiteral("Confirme"));
        EXPECT_EQ(p->boxes[0].box.style & MB_BUTTONMASK, unsigned(MB_YESNO));
        EXPECT_EQ(page.Count(), 0);
    }
    ScopedPrompter p;
    p->answers.push_back(IDYES);
    TZkPageSource page;
    ASSERT_TRUE(LoadBytes(page, file));
    EXPECT_EQ(p->texts(), QStringList{kOldQuestion});
    // After a Yes, Version keeps the file's 0x0100; only saving again writes 0x0105 ("05 01").
    EXPECT_EQ(page.Version, 0x0100);
    ASSERT_EQ(page.Count(), 2);
    auto* a = page.FindBlock(QStringLiteral("Velho"));
    auto* b = page.FindBlock(QStringLiteral("Antigo"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Owner(), &page);
    EXPECT_EQ(PinOf(a, 1)->ConnectedTo.GetConnection(0), PinOf(b, 0));
    // Saved again, it is a current page file.
    const QByteArray resaved = Saved(page);
    EXPECT_EQ(resaved.mid(4, 2), bytes::hex("0501"));
    TZkPageSource again;
    EXPECT_TRUE(LoadBytes(again, resaved));
    EXPECT_EQ(again.Count(), 2);
}

TEST(PageFile, ChildrenFailingHalfwayFailTheLoad) {
    TZkPageSource page;
    AddBlock(page, QStringLiteral("A"), 0, 0);
    // The GUID 0x77 makes B's class tag unique in the file, so indexOf finds B's record and not
    // A's or C's.
    AddBlock(page, QStringLiteral("B"), 10, 0)->SetGUID(bytes::guid(0x77));
    AddBlock(page, QStringLiteral("C"), 20, 0);
    QByteArray file = Saved(page);
    // The second child's class becomes one nobody knows.
    const QByteArray tagOfB = bytes::tag("TZkBlock", bytes::guid(0x77));
    const qsizetype at = file.indexOf(tagOfB);
    ASSERT_GT(at, 0);
    // The replacement tag is the same length as the original, so every later offset stays where it
    // was.
    file.replace(at, tagOfB.size(), bytes::tag("TZkBlocX", bytes::guid(0x77)));

    ScopedPrompter p;
    TZkPageSource loaded;
    EXPECT_FALSE(LoadBytes(loaded, file));
    EXPECT_EQ(p->texts(), QStringList{kChildrenFailed});
    // What was read before the failure stays for the caller to discard.
    EXPECT_EQ(loaded.Count(), 1);
}

TEST(PageFile, RichPageRoundTripIsByteExact) {
    TZkPageSource page;
    FillRichPage(page);
    const QByteArray file = Saved(page);
    ScopedPrompter p;
    TZkPageSource loaded;
    ASSERT_TRUE(LoadBytes(loaded, file));
    EXPECT_TRUE(p->texts().isEmpty());
    EXPECT_EQ(loaded.Count(), page.Count());
    EXPECT_EQ(Saved(loaded), file);
}

TEST(PageFile, CutAtEveryPositionNeverLoads) {
    TZkPageSource page;
    FillRichPage(page);
    const QByteArray file = Saved(page);
    // Every prefix from 0 bytes up to one short of the whole file, the header itself included,
    // must fail and must show at least one box.
    for (qsizetype n = 0; n < file.size(); ++n) {
        ScopedPrompter p;
        TZkPageSource loaded;
        EXPECT_FALSE(LoadBytes(loaded, file.left(n))) << "cut at " << n;
        // Every cut is said, a file shorter than its header included.
        EXPECT_FALSE(p->texts().isEmpty()) << "cut at " << n;
    }
}

// Files are read and written through blocks of their bytes: a page many blocks long (records
// across their ends) with an image larger than a block is the same in its file as in memory,
// both ways; a file cut inside it is refused.
TEST(PageFile, ALargePageIsTheSameInItsFileAsInMemory) {
    TZkPageSource page;
    FillRichPage(page);
    TZkBlock* previous = nullptr;
    // 600 chained blocks laid out in 12 rows of 50, each block's output wired to the next block's
    // input.
    for (int i = 0; i < 600; ++i) {
        TZkBlock* block = AddBlock(page, QStringLiteral("B%1").arg(i), 10 * (i % 50), 10 * (i / 50));
        if (previous) Wire(PinOf(previous, 1), PinOf(block, 0));
        previous = block;
    }
    QByteArray icon(300 * 1024, Qt::Uninitialized);
    // A varying byte pattern, so that its first 64 bytes can be found in the saved data to locate
    // the image.
    for (qsizetype i = 0; i < icon.size(); ++i) icon[i] = char(i * 7 + i / 251);
    previous->SetIconData(icon);
    const QByteArray memory = Saved(page);
    // Checks that the file is larger than 4 × 64 KiB plus the 300 KiB image (569,344 bytes), so
    // records are forced across block boundaries.
    ASSERT_GT(memory.size(), 4 * 64 * 1024 + icon.size());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grande.zkg"));
    ScopedPrompter p;
    ASSERT_TRUE(page.SaveToFile(path));
    EXPECT_EQ(FileBytes(path), memory);

    TZkPageSource loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_TRUE(p->texts().isEmpty());
    EXPECT_EQ(loaded.Count(), page.Count());
    EXPECT_EQ(Saved(loaded), memory);

    const qsizetype iconAt = memory.indexOf(icon.left(64));
    ASSERT_GT(iconAt, 0);
    // The cuts fall at 70 KiB, inside the image, one byte short of the image's end and one byte
    // short of the file; each must fail and be reported.
    for (qsizetype cut : {qsizetype(70 * 1024), iconAt + 1000, iconAt + icon.size() - 1, memory.size() - 1}) {
        SaveFileBytes(path, memory.left(cut));
        ScopedPrompter q;
        TZkPageSource damaged;
        EXPECT_FALSE(damaged.LoadFromFile(path)) << "cut at " << cut;
        EXPECT_FALSE(q->texts().isEmpty()) << "cut at " << cut;
    }
}

// An element whose record cannot be written.
class TUnwritable : public TZkControl {
public:
    ZK_SOURCE_CLASS("TUnwritable")
    using TZkControl::TZkControl;
    // Throwing from the record writer is how a save fails part way through the stream.
    void SaveToStream(TZkSourceStream&) override { throw EZkError(QStringLiteral("Erro de gravação de fonte")); }
};

TEST(PageFile, AFailedSaveLeavesThePreviousFileIntact) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.zkg"));
    TZkPageSource page;
    FillSamplePage(page);
    ScopedPrompter p;
    ASSERT_TRUE(page.SaveToFile(path));
    const QByteArray before = FileBytes(path);

    page.AddNewChild<TUnwritable>();
    EXPECT_FALSE(page.SaveToFile(path));
    EXPECT_EQ(p->texts(), QStringList{kSaveError});
    // The earlier file keeps its bytes, and the directory listing below shows that no other file,
    // such as a partly written one, is left behind.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.zkg")});
}

TEST(PageFile, MissingUnreadableAndUncreatableFiles) {
    QTemporaryDir dir;
    ScopedPrompter p;
    TZkPageSource page;
    const QString missing = dir.filePath(QStringLiteral("nada.zkg"));
    EXPECT_FALSE(page.LoadFromFile(missing));
    const QString folder = dir.path();
    EXPECT_FALSE(page.LoadFromFile(folder));
    const QString uncreatable = dir.filePath(QStringLiteral("sem/pasta.zkg"));
    EXPECT_FALSE(page.SaveToFile(uncreatable));
    // One box per failure, in call order; the folder "sem" does not exist, so creating the file
    // fails and the message ends with the system text for ENOENT after a CR LF.
    EXPECT_EQ(p->texts(), (QStringList{QStringLiteral("Arquivo ") + missing + QStringLiteral(" não encontrado."),
                                       QStringLiteral("Não foi possível abrir o arquivo ") + folder,
                                       QStringLiteral("Não foi possível criar e/ou abrir o arquivo ") + uncreatable +
                                           QStringLiteral("\r\n") + SystemErrorText(ENOENT)}));
}

} // namespace
