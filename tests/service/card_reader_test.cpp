// The memory card through the link: status decoding, card presence, block texts, and block
// reads from the simulated controller's card into a file, with cancel.
#include "link/event_hook.h"
#include "service/card_reader.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Stores a value high 16-bit word first, each word little-endian.
void PutHighWordFirst(QByteArray& out, int at, std::uint32_t v) {
    // For 0x00012040 the four bytes are 01 00 40 20: bits 16-23, bits 24-31, bits 0-7, then bits
    // 8-15.
    out[at] = char((v >> 16) & 0xFF);
    out[at + 1] = char(v >> 24);
    out[at + 2] = char(v & 0xFF);
    out[at + 3] = char((v >> 8) & 0xFF);
}

// The 32 bytes after the flag byte: end, write pointer, read, re-insertion, base.
QByteArray StatusBytes(std::uint32_t end, std::uint32_t write, std::uint32_t read, std::uint32_t reins, std::uint32_t base) {
    // Offsets 0, 4, 16, 24 and 28; bytes 8-15 and 20-23 stay zero and the decoded results must not
    // depend on them.
    QByteArray b(32, 0);
    PutHighWordFirst(b, 0, end);
    PutHighWordFirst(b, 4, write);
    PutHighWordFirst(b, 16, read);
    PutHighWordFirst(b, 24, reins);
    PutHighWordFirst(b, 28, base);
    return b;
}

// A view over the array's bytes with no copy, so the array must outlive the span; temporaries
// passed within one full expression do.
std::span<const std::uint8_t> Bytes(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

} // namespace

TEST(MMCStatus, DecodingTable) {
    struct Case {
        std::uint32_t end, write, read, reins, base;
        QStringList texts; // remaining bytes, blocks, written, write block, re-insertion, read block
        std::int64_t writeBlock;
    };
    // First row traced: remaining 0x100000 - 0x12040 = 974784 bytes, /32 = 30462 blocks; base x 32
    // = 0x12000, so written = 0x12040 - 0x12000 = 64 and write block 64/32 = 2; re-insertion 0x903
    // - 0x900 = 3 and read 0x905 - 0x900 = 5.
    const Case cases[] = {
        {0x00100000, 0x00012040, 0x0905, 0x0903, 0x0900, {"974784", "30462", "64", "2", "3", "5"}, 2},
        // End below the write pointer: no remaining space.
        {0x1000, 0x2000, 0x100, 0x100, 0x100, {"?", "?", "0", "0", "0", "0"}, 0},
        // Write pointer below base x 32: no data written and no write block.
        {0x80000, 0x1000, 0x300, 0x300, 0x200, {"520192", "16256", "?", "?", "256", "256"}, -1},
        // Read pointer below base.
        {0x80000, 0x4000, 0x100, 0x200, 0x200, {"507904", "15872", "0", "0", "0", "?"}, 0},
        // High word first, each word little-endian: values above 16 bits decode whole.
        {0xFFFFFFFF, 0x80000020, 0x04000001, 0x04000000, 0x04000000, {"2147483615", "67108862", "32", "1", "0", "1"}, 1},
    };
    for (const Case& c : cases) {
        // The flag byte 1 precedes the 32 status bytes; a flag of 0, or a payload one byte short,
        // decodes to nothing.
        const QByteArray payload = QByteArray(1, char(1)) + StatusBytes(c.end, c.write, c.read, c.reins, c.base);
        const auto status = TZkMMCStatus::Decode(Bytes(payload));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->End, c.end);
        EXPECT_EQ(status->WritePointer, c.write);
        EXPECT_EQ(status->Base, c.base);
        const TCplMMCStatusTexts t = MMCStatusTexts(*status);
        EXPECT_EQ(
            (QStringList{t.RemainingBytes, t.RemainingBlocks, t.DataWritten, t.WriteBlock, t.ReinsertionBlock, t.ReadBlock}),
            c.texts)
            << c.end << " " << c.write;
        // The numeric write block is -1 when nothing is written, where the text shows ?.
        EXPECT_EQ(t.WriteBlockValue, c.writeBlock);
    }
    // Not a status: a flag other than 1, or a short payload.
    EXPECT_FALSE(TZkMMCStatus::Decode(Bytes(QByteArray(1, char(0)) + QByteArray(32, 0))));
    EXPECT_FALSE(TZkMMCStatus::Decode(Bytes(QByteArray(1, char(1)) + QByteArray(31, 0))));
}

// Presence follows bit 0x10 of the flags alone (0x04 without it is absent); in these cases
// readability also needs an error code other than 14 or 17, while 13 and 18 still read.
TEST(MMCStatus, CardPresenceComesFromBitFourNotTheServerBit) {
    struct Case {
        std::uint8_t flags, error;
        bool present, readable;
    };
    const Case cases[] = {
        {0x10, 0, true, true},   {0x14, 0, true, true},   {0x04, 0, false, false}, {0x00, 0, false, false},
        {0x10, 14, true, false}, {0x10, 17, true, false}, {0x10, 13, true, true},  {0x10, 18, true, true},
    };
    for (const Case& c : cases) {
        // Value-initialised, so every byte not set below is zero.
        TZkControllerStatus s{};
        s[csFlags] = c.flags;
        s[csErrorCode] = c.error;
        EXPECT_EQ(MMCCardPresent(s), c.present) << int(c.flags);
        EXPECT_EQ(MMCCardReadable(s), c.readable) << int(c.flags) << " " << int(c.error);
    }
}

// A 32-byte block with neither terminator comes back whole; a leading 0x00 or 0xFF gives an empty
// text.
TEST(MMCStatus, BlockTextStopsAtTheFirstZeroOrFF) {
    EXPECT_EQ(MMCBlockText(Bytes(QByteArray("ABC\0DEF", 7).leftJustified(32, 0))), "ABC");
    EXPECT_EQ(MMCBlockText(Bytes(QByteArray(32, char(0xFF)))), "");
    EXPECT_EQ(MMCBlockText(Bytes(QByteArray("\0ABC", 4).leftJustified(32, 'x'))), "");
    EXPECT_EQ(MMCBlockText(Bytes(QByteArray("12;3\xFF", 5).leftJustified(32, 'y'))), "12;3");
    const QByteArray full = QByteArray("0123456789abcdef0123456789ABCDEF");
    EXPECT_EQ(MMCBlockText(Bytes(full)), full);
}

class MMCReaderTest : public SimLinkFixture {
protected:
    // Runs against the simulated controller over TCP.
    MMCReaderTest() : SimLinkFixture(Transport::Tcp, 2) {}

    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        reader = std::make_unique<TCplMMCReader>(&comm);
        reader->OnBoxText = [this](const QString& t) { boxTexts << t; };
        // Only visible gauge updates are kept, so hiding the gauge at the end does not overwrite
        // the last position reached.
        reader->OnGauge = [this](bool visible, int, int position) {
            if (visible) lastGauge = position;
        };
        // 12 blocks: text ended by 0x00, blocks starting with 0xFF, full blocks, text ended by 0xFF.
        for (int i = 0; i < 12; ++i) {
            QByteArray b;
            switch (i % 4) {
            case 0: b = QByteArray("L") + QByteArray::number(i) + ";1,5\r\n" + QByteArray(1, 0) + "junk"; break;
            case 1: b = QByteArray(1, char(0xFF)) + "hidden"; break;
            case 2: b = QByteArray(32, char('a' + i)); break;
            default: b = QByteArray("x") + QByteArray::number(i) + QByteArray(1, char(0xFF)) + "rest"; break;
            }
            // leftJustified with truncation pads each block to 32 bytes with 0xFF or cuts it to
            // 32; the expected file is the concatenation of each block's text, so terminators and
            // what follows them never reach the file.
            blocks.push_back(b.leftJustified(32, char(0xFF), true));
            expected += MMCBlockText(Bytes(blocks.back()));
        }
        sim.setCardBlocks(blocks);
    }

    QTemporaryDir dir;
    ScopedPrompter prompter;
    std::unique_ptr<TCplMMCReader> reader;
    std::vector<QByteArray> blocks;
    QByteArray expected;
    QStringList boxTexts;
    int lastGauge = 0;
};

// Twelve blocks from block 0 into a file: the bytes written must equal the block texts joined, and
// the status timer keeps running afterwards.
TEST_F(MMCReaderTest, TwelveBlocksToAFileByteExact) {
    const QString name = dir.filePath(QStringLiteral("cartao.csv"));
    ASSERT_TRUE(reader->ReadBlocks(QStringLiteral("0"), QStringLiteral("12"), name))
        << prompter->texts().join('|').toStdString();
    // The success box comes after ReadBlocks returns, so the test waits for it before checking the
    // file.
    ASSERT_TRUE(ClockWaitUntil([&] { return !prompter->boxes.empty(); }, 20000));
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Arquivo gravado com sucesso.")});
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    EXPECT_EQ(lastGauge, 12);
    // No separator is put between the file name and the reading message in the first box text.
    EXPECT_EQ(boxTexts.first(), QStringLiteral("Aguarde...\r\n") + name + QStringLiteral("Lendo para arquivo.\r\n"));
    EXPECT_TRUE(boxTexts.contains(QStringLiteral("Gravando arquivo...")));
    // The final box text is empty.
    EXPECT_EQ(boxTexts.last(), QString());
    EXPECT_TRUE(reader->StatusTimer().isActive());
    EXPECT_TRUE(reader->StatusWanted());
    EXPECT_EQ(sim.frameCount(8), 13) << "one start and twelve blocks";
}

TEST_F(MMCReaderTest, BlocksFromTheMiddleIntoTheBox) {
    // An empty file name sends the text to the box instead; start 2 with count 3 covers blocks 2,
    // 3 and 4.
    ASSERT_TRUE(reader->ReadBlocks(QStringLiteral("2"), QStringLiteral("3"), QString()));
    ASSERT_TRUE(ClockWaitUntil([&] { return !reader->Reading(); }, 20000));
    EXPECT_EQ(boxTexts.first(), QStringLiteral("Lendo. Aguarde..."));
    EXPECT_EQ(boxTexts.last().toLatin1(),
              MMCBlockText(Bytes(blocks[2])) + MMCBlockText(Bytes(blocks[3])) + MMCBlockText(Bytes(blocks[4])));
}

TEST_F(MMCReaderTest, CancelAtBlockFiveLeavesTheLinkIdleAndTheTimerRunning) {
    reader->OnGauge = [this](bool visible, int, int position) {
        // Cancel is called from inside the gauge callback, at the moment block 5 is reported.
        if (visible && position == 5) reader->Cancel();
    };
    const QString name = dir.filePath(QStringLiteral("parcial.csv"));
    ASSERT_TRUE(reader->ReadBlocks(QStringLiteral("0"), QStringLiteral("12"), name));
    ASSERT_TRUE(ClockWaitUntil([&] { return !reader->Reading(); }, 20000));
    EXPECT_EQ(boxTexts.last(), QStringLiteral("** LEITURA CANCELADA **"));
    // Reading turning false is not taken to mean the link is idle, so the idle state is awaited on
    // its own.
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.LinkState() == lsIdle; }, 5000));
    EXPECT_FALSE(comm.MMCReadActive());
    EXPECT_TRUE(reader->StatusTimer().isActive());
    EXPECT_FALSE(QFile::exists(name)) << "a cancelled read writes no file";
    EXPECT_EQ(sim.frameCount(8), 7) << "the start and blocks 0..5";
    EXPECT_TRUE(prompter->boxes.empty());
}

TEST_F(MMCReaderTest, RefusedInput) {
    struct Case {
        const char* first;
        const char* count;
        const char* message;
    };
    // Start 10000000 is refused while 9999999 passes the start check and fails only on count 0; a
    // negative or non-numeric start, or a non-numeric count, is refused too.
    const Case cases[] = {
        {"10000000", "10", "Bloco inicial incorreto."}, {"-1", "10", "Bloco inicial incorreto."},
        {"abc", "10", "Bloco inicial incorreto."},      {"9999999", "0", "Quantidade de blocos incorreta."},
        {"0", "x", "Quantidade de blocos incorreta."},
    };
    for (const Case& c : cases) {
        prompter->boxes.clear();
        EXPECT_FALSE(reader->ReadBlocks(QString::fromLatin1(c.first), QString::fromLatin1(c.count), QString()));
        EXPECT_EQ(prompter->texts(), QStringList{QString::fromUtf8(c.message)});
    }
    // No refused input reaches the controller as a command 8 frame.
    EXPECT_EQ(sim.frameCount(8), 0);
}

TEST_F(MMCReaderTest, StatusRequestAndReplyFromTheController) {
    // The same status as the first decoding row, so the expected texts are 974784 bytes and write
    // block 2.
    sim.setCardStatus(StatusBytes(0x00100000, 0x00012040, 0x0905, 0x0903, 0x0900));
    QStringList shown;
    reader->OnCardStatus = [&](const TCplMMCStatusTexts& t) { shown << t.RemainingBytes << t.WriteBlock; };
    // The hook passes each link reply to TakeReply; that is how the reply gets to the reader in
    // this test.
    ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)> hook(comm.OnReply,
                                                            [&](TZkNetComm*, TZkNetRequest& r) { reader->TakeReply(r); });
    ASSERT_TRUE(reader->StatusWanted());
    ASSERT_TRUE(reader->RequestStatus());
    // StatusWanted turns false once the status reply has been taken.
    ASSERT_TRUE(ClockWaitUntil([&] { return !reader->StatusWanted(); }, 5000));
    EXPECT_EQ(shown, (QStringList{"974784", "2"}));
    EXPECT_EQ(reader->WriteBlock(), 2);
    const auto journal = sim.journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().command, 8);
    // The status request is command 8 with the parameter bytes 07 followed by six zeros.
    EXPECT_EQ(journal.back().params, QByteArray("\x07\0\0\0\0\0\0", 7));
}

TEST_F(MMCReaderTest, StatusTimerRefreshesTheSystemNodes) {
    int refreshes = 0;
    reader->RefreshSystemNodes = [&] { ++refreshes; };
    reader->StatusTimer().start();
    // Two intervals plus 100 leaves room for exactly two ticks, each calling RefreshSystemNodes
    // once.
    ClockWaitFor(TCplMMCReader::kStatusIntervalMs * 2 + 100);
    EXPECT_EQ(refreshes, 2);
    EXPECT_TRUE(reader->StatusTimer().isActive());
}
