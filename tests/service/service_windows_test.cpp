// The service windows' link work: the RS-232 buffer dump and RAM table reads (command 6), the
// manual console's hand-built frame, the flash copy and the link statistics, against the
// simulated controller.
#include "model/base/data_types.h"
#include "service/memory_reads.h"
#include "service/protocol_console_texts.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

std::span<const std::uint8_t> AsSpan(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

class ServiceLink : public SimLinkFixture {
protected:
    // Each test starts with the link to the simulated controller already open.
    ServiceLink() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ServiceLink, RS232BufferDumpOverTheControllersRam) {
    QByteArray ramBytes;
    // RAM bytes 00..FF hold their own offset, so each dump cell must show its position as its
    // value.
    for (int i = 0; i < 256; ++i) ramBytes.append(char(i));
    for (int model : {2, 1}) {
        sim.setRam(RS232BufferBase(model), ramBytes);
        comm.SetModel(model);
        std::array<std::uint8_t, kRS232BufferSize> buffer{};
        // Each request reads one 32-byte block into the matching slice of the buffer; model 2
        // needs 8 blocks and model 1 needs 2, which gives the ten frames checked below.
        for (int k = 0; k < RS232BufferBlocks(model); ++k) {
            ASSERT_TRUE(comm.ExecuteRequest(RS232BufferRequest(model, k), 0)) << model << " " << k;
            const TZkNetRequest& r = comm.CurrentRequest();
            ASSERT_GE(r.ReplyCount, 32);
            std::copy_n(r.Reply.begin(), 32, buffer.begin() + 32 * k);
        }
        const QStringList dump = RS232BufferDump(buffer, model);
        // The dump has a header plus h rows of two columns: row i shows offset i on the left and i
        // + h on the right, as 00 with 80 for model 2 and 00 with 20 for model 1.
        const int h = model == 2 ? 128 : 32;
        ASSERT_EQ(dump.size(), h + 1);
        EXPECT_EQ(dump[0], QStringLiteral("Pos Byte     Pos Byte"));
        // Offsets 0x41, 0x3F and 0x7F show their character, while 0x1F, 0x80 and 0xC1 show a
        // blank.
        if (model == 2) {
            EXPECT_EQ(dump[1], QStringLiteral("00  00       80  80  "));
            EXPECT_EQ(dump[66], QStringLiteral("41  41 A     C1  C1  "));
            EXPECT_EQ(dump[128], QStringLiteral("7F  7F \x7F     FF  FF  "));
        } else {
            EXPECT_EQ(dump[1], QStringLiteral("00  00       20  20  "));
            EXPECT_EQ(dump[32], QStringLiteral("1F  1F       3F  3F ?"));
        }
    }
    const auto journal = sim.journal();
    ASSERT_EQ(journal.size(), 10u);
    // Each parameter string is 0x10 then the address low byte first: model 2's block 7 is at
    // 0x2900 + 7 x 32 = 0x29E0, and model 1's second block at 0x07A0 puts its base at 0x0780.
    EXPECT_EQ(journal[0].params, QByteArray("\x10\x00\x29", 3));
    EXPECT_EQ(journal[7].params, QByteArray("\x10\xE0\x29", 3));
    EXPECT_EQ(journal[9].params, QByteArray("\x10\xA0\x07", 3));
}

// Rows are requested in chunks of RamTableItemsPerRequest, the last chunk taking what is left: 50
// words go as 21, 21 and 8, and 49 bytes go as 42 and 7.
TEST(RamTables, RequestPlans) {
    struct Case {
        TZkDataType type;
        int rows;
        std::vector<int> items;
        std::vector<int> words;
    };
    const Case cases[] = {
        {dtWord, 50, {21, 21, 8}, {22, 22, 8}},
        {dtReal, 25, {10, 10, 5}, {20, 20, 12}},
        {dtByte, 49, {42, 7}, {21, 4}},
        {dtLongInt, 1, {1}, {4}},
        {dtString, 1, {1}, {1}},
    };
    for (const Case& c : cases) {
        std::vector<int> items, words;
        std::uint16_t address = 0x1000;
        for (int done = 0; done < c.rows;) {
            const int n = std::min(RamTableItemsPerRequest(c.type), c.rows - done);
            const TZkNetRequest r = RamTableRequest(c.type, n, address);
            EXPECT_EQ(r.Address(), address);
            EXPECT_EQ(r.Tag, tagRamTables);
            // SubTag carries the item count of the request.
            EXPECT_EQ(r.SubTag, n);
            items.push_back(n);
            // P(1) is recorded per request and checked against the words list.
            words.push_back(r.P(1));
            // The next request starts right after the items just asked for, wrapping within 16
            // bits.
            address = std::uint16_t(address + n * RamTableItemSize(c.type));
            done += n;
        }
        EXPECT_EQ(items, c.items) << int(c.type);
        EXPECT_EQ(words, c.words) << int(c.type);
    }
}

// Bytes and logic values print as $ and two hex digits, words unsigned, integers signed low byte
// first (39 30 is 0x3039 = 12345), and strings as the hex code followed by the character.
TEST(RamTables, ItemTexts) {
    struct Case {
        TZkDataType type;
        QByteArray bytes;
        const char* text;
    };
    const Case cases[] = {
        {dtByte, "\x0A", "$0A"},
        {dtLogic, "\x01", "$01"},
        {dtWord, "\xFF\xFF", "65535"},
        {dtInteger, "\xFF\xFF", "-1"},
        {dtInteger, "\x39\x30", "12345"},
        // High word first: 0x00012345 is 74565; -2 is FFFF FFFE.
        {dtLongInt, QByteArray("\x01\x00\x45\x23", 4), "74565"},
        {dtLongInt, "\xFF\xFF\xFE\xFF", "-2"},
        {dtString, "A", "$41 A"},
        {dtString, "\x0D", "$0D "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RamTableItemText(c.type, AsSpan(c.bytes)), QString::fromLatin1(c.text)) << int(c.type);
    // A real: the controller float, high word first, shown with 8 significant digits.
    const std::uint32_t v = ZkRealToFloat(1.5);
    QByteArray real;
    // The four bytes are v's bits 16-23, 24-31, 0-7 and 8-15, the same high-word-first order the
    // long ints above use.
    for (std::uint32_t part : {v >> 16, v >> 24, v, v >> 8}) real.append(char(part & 0xFF));
    EXPECT_EQ(RamTableItemText(dtReal, AsSpan(real)), QStringLiteral("1.5"));
}

TEST(ManualConsole, BuildTable) {
    struct Case {
        const char* command;
        const char* params;
        const char* reply;
        bool canSend;
        bool paramsValid;
        QByteArray expected;
        TZkManualRequest::ReplyState state;
    };
    // Parameters split on spaces, commas, semicolons and slashes; -1 becomes 0xFF while 300, -128
    // and a malformed piece make the whole list invalid. Commands 255, 256 and abc keep the
    // parameters valid but the request unsendable, and reply length 134 is valid where 135 is not.
    const Case cases[] = {
        {"1", "1, 2,3;4/5", "", true, true, QByteArray("\x01\x02\x03\x04\x05"), TZkManualRequest::ReplyEmpty},
        {"1", "300", "", false, false, {}, TZkManualRequest::ReplyEmpty},
        {"1", "-1", "", true, true, QByteArray("\xFF"), TZkManualRequest::ReplyEmpty},
        {"1", "-128", "", false, false, {}, TZkManualRequest::ReplyEmpty},
        // A typo is refused, not sent as 0xFF.
        {"1", "12 x4", "", false, false, {}, TZkManualRequest::ReplyEmpty},
        {"255", "1", "", false, true, QByteArray("\x01"), TZkManualRequest::ReplyEmpty},
        {"256", "1", "", false, true, QByteArray("\x01"), TZkManualRequest::ReplyEmpty},
        {"abc", "1", "", false, true, QByteArray("\x01"), TZkManualRequest::ReplyEmpty},
        {"17", "", "134", true, true, {}, TZkManualRequest::ReplyValid},
        {"17", "", "135", false, false, {}, TZkManualRequest::ReplyInvalid},
    };
    for (const Case& c : cases) {
        const TZkManualRequest b =
            BuildManualRequest(QString::fromLatin1(c.command), QString::fromLatin1(c.params), QString::fromLatin1(c.reply));
        EXPECT_EQ(b.CanSend(), c.canSend) << c.command << " " << c.params << " " << c.reply;
        EXPECT_EQ(b.ParamsValid, c.paramsValid) << c.params;
        EXPECT_EQ(b.Reply, c.state) << c.reply;
        if (c.paramsValid) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.Request.Params.data()), b.Request.ParamCount), c.expected);
        }
    }
    // A typed reply length sets the own-reply-length tag, the length itself and the no-dispatch
    // sub-tag.
    const TZkManualRequest own = BuildManualRequest("17", "", "134");
    EXPECT_EQ(own.Request.Tag, tagOwnReplyLength);
    EXPECT_EQ(own.Request.ReplyLength, 134);
    EXPECT_EQ(own.Request.SubTag, subTagNoDispatch);
    // 128 pieces are taken, a 129th is too many.
    QStringList many;
    for (int i = 0; i < 128; ++i) many << QString::number(i);
    EXPECT_TRUE(BuildManualRequest("1", many.join(' '), "").ParamsValid);
    many << "1";
    EXPECT_FALSE(BuildManualRequest("1", many.join(' '), "").ParamsValid);
}

TEST(ManualConsole, LogKeepsTwoHundredLines) {
    QStringList log;
    for (int i = 0; i < 250; ++i) AppendManualLog(log, QString::number(i));
    EXPECT_EQ(log.size(), kManualLogLines + 1);
    EXPECT_EQ(log.last(), QStringLiteral("249"));
    EXPECT_EQ(log.first(), QStringLiteral("49"));
}

TEST_F(ServiceLink, ConsoleFrameIsWhatTheControllerReceives) {
    // A trailing 0x is not a number, so this frame cannot be sent.
    const TZkManualRequest b = BuildManualRequest("6", "2 0x", "");
    ASSERT_FALSE(b.CanSend());
    // Parameters are decimal: 41 is the byte 0x29, shown as 02 00 29 below.
    const TZkManualRequest built = BuildManualRequest("6", "2; 0 41", "");
    ASSERT_TRUE(built.CanSend());
    // The parameters address 0x2900, so RAM is filled there for the controller to answer.
    sim.setRam(0x2900, QByteArray("ABCD"));
    ASSERT_TRUE(comm.SendRequest(built.Request, 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    const auto journal = sim.journal();
    ASSERT_EQ(journal.size(), 1u);
    const QByteArray raw = journal[0].raw;
    EXPECT_TRUE(journal[0].crcOk);
    for (bool hex : {true, false}) {
        const TZkManualFrameTexts t = ManualFrameTexts(built, comm.NetAddress(), hex);
        // The sequence byte is given by the link at send time, so the texts show ? for it and
        // index 1 of the raw frame is skipped.
        EXPECT_EQ(t.Seq, QStringLiteral("?"));
        QStringList shown{t.Stx, t.Tam, t.AddrLo, t.AddrHi, t.Cmd, t.Params, t.CrcLo, t.CrcHi};
        QStringList received;
        // Each raw byte becomes one text in hex or decimal; the Params panel holds several bytes
        // joined by spaces, so the joined strings line up byte for byte.
        for (int i = 0; i < raw.size(); ++i) {
            if (i == 1) continue; // the sequence is the link's
            const std::uint8_t v = std::uint8_t(raw[i]);
            received << (hex ? QStringLiteral("%1").arg(v, 2, 16, QChar('0')).toUpper() : QString::number(v));
        }
        EXPECT_EQ(shown.join(' '), received.join(' ')) << hex;
    }
    EXPECT_EQ(ManualFrameTexts(built, 1, true).Params, QStringLiteral("02 00 29"));
    // Invalid parameters: the frame panels stay empty.
    const TZkManualFrameTexts empty = ManualFrameTexts(BuildManualRequest("6", "999", ""), 1, true);
    // 999 makes the parameters invalid, which empties the length, parameter and CRC panels but
    // still shows the command.
    EXPECT_TRUE(empty.Params.isEmpty() && empty.Tam.isEmpty() && empty.CrcLo.isEmpty());
    EXPECT_EQ(empty.Cmd, QStringLiteral("06"));
}

TEST_F(ServiceLink, StatisticsShowAndReset) {
    comm.ResetErrorStatistics();
    // The fault hits command 17 frames, so the status request below fails after its retries.
    sim.addFault({FaultKind::Drop, 17, 0, -1});
    TZkNetRequest status;
    status.Command = 17;
    EXPECT_FALSE(comm.ExecuteRequest(status, 0));
    sim.clearFaults();
    auto rows = ErrorStatisticsList(comm);
    ASSERT_EQ(rows.size(), 23u);
    const QString executing = TZkNetComm::StatusToText(nsExecuting, true);
    // No row is listed for the executing state.
    for (const auto& row : rows) EXPECT_NE(row.first, executing);
    const QString timeout = TZkNetComm::StatusToText(nsTimeout, true);
    const auto find = [&](const QString& name) {
        for (const auto& row : rows)
            if (row.first == name) return row.second;
        return QString();
    };
    // A timeout and a retry were counted for the dropped frame, and no success.
    EXPECT_NE(find(timeout), QStringLiteral("0"));
    EXPECT_NE(find(TZkNetComm::StatusToText(nsRetrying, true)), QStringLiteral("0"));
    EXPECT_EQ(find(TZkNetComm::StatusToText(nsOk, true)), QStringLiteral("0"));
    comm.ResetErrorStatistics();
    rows = ErrorStatisticsList(comm);
    // After the reset every counter reads 0.
    for (const auto& row : rows) EXPECT_EQ(row.second, QStringLiteral("0")) << row.first.toStdString();
}

// A flash read the link cuts off tells the user the link's failure (success has its own box).
TEST_F(ServiceLink, FlashCopyCutOffByTheLinkShowsItsFailure) {
    bool closed = false;
    comm.OnProgress = [&](TZkNetComm*, int, int done) {
        // The flag makes the connections close once, as soon as progress passes 100.
        if (done > 100 && !closed) {
            closed = true;
            sim.closeConnections();
        }
    };
    // Operation 0 reads 300 words from 3100h into the file; the read is cut off, so it returns
    // false.
    EXPECT_FALSE(RunFlashCopy(comm, 0, dir.filePath("saida.bin"), "3100", "300", false));
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("A cópia de memória flash não foi concluída.\r\nFalha de comunicação")});
}

TEST_F(ServiceLink, FlashCopyChecksAndRoundTrip) {
    const QString odd = dir.filePath("impar.bin");
    {
        QFile f(odd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    struct Case {
        int op;
        QString file;
        const char* address;
        const char* words;
        bool zlk200;
        const char* error;
        QStringList warnings;
    };
    // Address 10000 exceeds 16 bits as a hex value (0x10000), 1000h only warns below 1200h, and
    // 23937 words warns only when the zlk200 flag is set, since the same count passes silently
    // without it.
    const Case cases[] = {
        {0, "  ", "1200", "10", true, "Defina o nome do arquivo.", {}},
        {1, dir.filePath("nada.bin"), "1200", "", true, "Arquivo binário de origem não existe.", {}},
        {0, "x.bin", "10000", "10", true, "Endereço inicial incorreto", {}},
        {0, "x.bin", "zz", "10", true, "Endereço inicial incorreto", {}},
        {0, "x.bin", "1000", "10", true, "", {"Atenção. Endereço inicial abaixo de 1200h."}},
        {0, "x.bin", "1200", "0", true, "Quantidade incorreta", {}},
        {0, "x.bin", "1200", "23937", true, "", {"Atenção. Quantidade maior que 23936."}},
        {0, "x.bin", "1200", "23937", false, "", {}},
        // The read's byte count is 16-bit: 32768 words would silently read fewer bytes.
        {0, "x.bin", "1200", "32768", false, "Quantidade incorreta", {}},
        // Writing takes whole words: an odd last byte would be dropped unsaid.
        {1, odd, "1200", "", false, "Quantidade incorreta", {}},
    };
    for (const Case& c : cases) {
        const TZkFlashCopyPlan p = CheckFlashCopy(c.op, c.file, c.address, c.words, c.zlk200);
        EXPECT_EQ(p.Error, QString::fromUtf8(c.error)) << c.address << " " << c.words;
        EXPECT_EQ(p.Warnings, c.warnings) << c.address << " " << c.words;
    }

    // A fixture file lands at the address, and reading it back gives the same bytes.
    QByteArray content;
    for (int i = 0; i < 600; ++i) content.append(char(i * 7));
    const QString in = dir.filePath("entrada.bin");
    const QString out = dir.filePath("saida.bin");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Answering No to the confirmation stops the write before any frame.
    prompter->answers = {IDNO};
    EXPECT_FALSE(RunFlashCopy(comm, 1, in, "3100", "", false));
    EXPECT_EQ(sim.frameCount(), 0) << "declined: nothing sent";
    // The word count 300 in the question comes from the 600-byte file, two bytes per word.
    EXPECT_EQ(prompter->texts().last(),
              QStringLiteral("Confirma operação de ESCRITA de 300 WORD a partir do endereço 3100h na memória do Zlk "
                             "atualmente conectado à janela do compilador?"));
    prompter->answers = {IDYES};
    ASSERT_TRUE(RunFlashCopy(comm, 1, in, "3100", "", false)) << prompter->texts().join('|').toStdString();
    // The write lands at flash 0x3100, and the read of 300 words from the same address gives the
    // file back byte for byte.
    EXPECT_EQ(sim.flash(0x3100, 600), content);
    ASSERT_TRUE(RunFlashCopy(comm, 0, out, "3100", "300", false));
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), content);
}
