/*
 * Tests the link protocol's byte-level rules: the CRC-16, the frames BuildFrame produces, the
 * reply length ExpectedReplyLength predicts for each command, and how CheckReply accepts or
 * refuses a reply. It also covers the status and controller-state texts and a few conversion
 * helpers. Requests are built with Request. Replies are built with ReplyFrame and go through
 * Check, which passes a QByteArray to CheckReply as a raw pointer and size. From the frames here,
 * a request is start byte, sequence, length, address low and high, command, parameters, then CRC
 * low and high.
 */
#include "link/net_request.h"
#include "tests/link/fake_drive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const QByteArray& a) { return Bytes(a.begin(), a.end()); }

// Params must fit in r.Params, because std::copy does not check bounds. LongestRequest uses 127
// parameters.
TZkNetRequest Request(std::uint8_t command, Bytes params, std::uint8_t sequence) {
    TZkNetRequest r;
    r.Command = command;
    r.ParamCount = std::uint8_t(params.size());
    std::copy(params.begin(), params.end(), r.Params.begin());
    r.Sequence = sequence;
    return r;
}

TEST(Crc16, CheckValueAndZeroOverItself) {
    // Appending the CRC low byte first makes the CRC over payload plus CRC come out zero, which
    // the next lines check.
    EXPECT_EQ(Crc16(QByteArray("123456789")), 0x4B37);
    QByteArray payload("\x06", 1);
    const std::uint16_t crc = Crc16(payload);
    payload.append(char(crc & 0xFF));
    payload.append(char(crc >> 8));
    EXPECT_EQ(Crc16(payload), 0);
}

// Frames written out by hand from the protocol's layout.
TEST(BuildFrame, GoldenFrames) {
    struct Case {
        const char* what;
        TZkNetRequest request;
        std::uint16_t address;
        Bytes frame;
    };
    // In the first case the length byte 5 counts the bytes after it: two address bytes, the
    // command and two CRC bytes.
    const std::vector<Case> cases = {
        {"status, address 1, sequence 1", Request(17, {}, 1), 1, {0x02, 0x01, 0x05, 0x01, 0x00, 0x11, 0xE0, 0x0C}},
        {"status, address 0", Request(17, {}, 1), 0, {0x02, 0x01, 0x05, 0x00, 0x00, 0x11, 0xB1, 0xCC}},
        {"stop",
         Request(16, {0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, 2),
         1,
         {0x02, 0x02, 0x0D, 0x01, 0x00, 0x10, 0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0x3E}},
        {"system nodes",
         Request(1, {0x04, 0x00, 0x00}, 7),
         1,
         {0x02, 0x07, 0x08, 0x01, 0x00, 0x01, 0x04, 0x00, 0x00, 0x41, 0xF7}},
    };
    for (const auto& c : cases) EXPECT_EQ(ToBytes(BuildFrame(c.request, c.address)), c.frame) << c.what;
}

TEST(BuildFrame, LongestRequest) {
    // The frame is 135 bytes: 3 header bytes, 2 address bytes, 1 command byte, 127 parameters and
    // 2 CRC bytes. The length byte is 135 - 3 = 132, and the address 0x1234 goes low byte first.
    TZkNetRequest r = Request(99, Bytes(127, 0x55), 9);
    const QByteArray frame = BuildFrame(r, 0x1234);
    ASSERT_EQ(frame.size(), 135);
    EXPECT_EQ(std::uint8_t(frame[2]), 132);
    EXPECT_EQ(std::uint8_t(frame[3]), 0x34);
    EXPECT_EQ(std::uint8_t(frame[4]), 0x12);
    // The CRC covers address, command and parameters only.
    const std::uint16_t crc = Crc16(frame.mid(3, 130));
    EXPECT_EQ(std::uint8_t(frame[133]), crc & 0xFF);
    EXPECT_EQ(std::uint8_t(frame[134]), crc >> 8);
}

TEST(ExpectedReplyLength, ByCommandAndFirstParameter) {
    struct Case {
        std::uint8_t command, p1, length;
    };
    // Commands 3 and 6 expect 2*p1+5 bytes, for example 2*21+5 = 47 and 2*8+5 = 21. The 5 is
    // framing: start, sequence, length and two CRC bytes. Commands answered with a one-byte
    // acknowledgement expect 6, and unlisted commands expect 25.
    const std::vector<Case> cases = {
        {1, 0x04, 15}, {1, 0x4F, 37}, {1, 0xFF, 37}, {3, 16, 37}, {6, 21, 47},  {6, 8, 21},  {6, 130, 9}, // 8-bit: 265 wraps
        {8, 3, 6},     {8, 1, 38},    {8, 7, 38},    {17, 0, 42}, {21, 32, 37}, {2, 0, 6},   {4, 3, 6},
        {7, 0, 6},     {16, 5, 6},    {19, 1, 6},    {20, 8, 6},  {27, 222, 6}, {28, 19, 6}, {29, 0xAE, 6},
        {30, 0, 6},    {31, 0xC3, 6}, {5, 0, 25},    {99, 0, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpectedReplyLength(Request(c.command, {c.p1}, 1)), c.length) << int(c.command) << "/" << int(c.p1);
}

TZkNetStatus Check(TZkNetRequest& r, const QByteArray& reply) {
    return CheckReply(r, reinterpret_cast<const std::uint8_t*>(reply.constData()), std::size_t(reply.size()));
}

TEST(CheckReply, SoundReplyFillsThePayload) {
    TZkNetRequest r = Request(2, {0x41, 0, 0}, 2);
    r.ReplyLength = 6;
    // The reply is start 02, sequence 02, length 03 (one payload byte plus the CRC), payload 06,
    // then the CRC, 6 bytes in all.
    const QByteArray golden = QByteArray::fromHex(
        "0202"
        "03063f42");
    ASSERT_EQ(golden, ReplyFrame(2, QByteArray(1, char(6))));
    EXPECT_EQ(Check(r, golden), nsOk);
    EXPECT_EQ(r.ReplyCount, 1);
    EXPECT_EQ(r.Reply[0], 6);
}

// Every single-bit mutation of a sound status reply is refused, each with its own status.
TEST(CheckReply, MutationTable) {
    // 37 payload bytes plus 5 framing bytes make the 42 that ReplyLength expects.
    QByteArray payload(37, 0);
    for (int i = 0; i < 37; ++i) payload[i] = char(i * 7 + 1);
    const QByteArray sound = ReplyFrame(5, payload);
    for (int byte = 1; byte < sound.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray mutated = sound;
            mutated[byte] = char(mutated[byte] ^ (1 << bit));
            TZkNetRequest r = Request(17, {}, 5);
            r.ReplyLength = 42;
            // Flipping byte 1 yields a sequence error rather than a CRC error, so the reply CRC
            // does not cover the sequence byte.
            const TZkNetStatus expected = byte == 1 ? nsBadSequence : byte == 2 ? nsBadLength : nsBadCrc;
            EXPECT_EQ(Check(r, mutated), expected) << "byte " << byte << " bit " << bit;
            // A refused reply leaves ReplyCount at zero, so no partial payload is taken.
            EXPECT_EQ(r.ReplyCount, 0);
        }
    }
    // The start byte is not tested.
    QByteArray start = sound;
    start[0] = 0x55;
    TZkNetRequest r = Request(17, {}, 5);
    r.ReplyLength = 42;
    EXPECT_EQ(Check(r, start), nsOk);

    // The CRC is tested before the sequence.
    QByteArray both = ReplyFrame(6, payload);
    // Byte 10 lies in the payload, so this frame has both a wrong sequence and a bad CRC; the CRC
    // status wins.
    both[10] = char(both[10] ^ 1);
    EXPECT_EQ(Check(r, both), nsBadCrc);
}

TEST(CheckReply, LengthMustMatchExactly) {
    TZkNetRequest r = Request(17, {}, 1);
    r.ReplyLength = 42;
    // A sound frame with a shorter payload, padded with bytes to the expected count.
    QByteArray shorter = ReplyFrame(1, QByteArray(36, 1));
    // The pad makes the count 42, but the length byte still announces a 36-byte payload, so the
    // count alone is not enough.
    shorter.append('\0');
    EXPECT_EQ(Check(r, shorter), nsBadLength);
    // Not enough bytes yet.
    EXPECT_EQ(Check(r, ReplyFrame(1, QByteArray(36, 1))), nsBadLength);
    // An expected length below 5.
    r.ReplyLength = 4;
    EXPECT_EQ(Check(r, QByteArray(10, 0)), nsBadLength);
    // A payload longer than the record can hold, even when announced as expected.
    TZkNetRequest big = Request(3, {67}, 1); // 67 words: 134 bytes fit
    // 2*67+5 = 139, a 134-byte payload. With 68 words, 141 gives 136 bytes, which exceeds what
    // Reply holds.
    big.ReplyLength = ExpectedReplyLength(big);
    EXPECT_EQ(Check(big, ReplyFrame(1, QByteArray(134, 2))), nsOk);
    TZkNetRequest bigger = Request(3, {68}, 1); // 136 bytes do not
    bigger.ReplyLength = ExpectedReplyLength(bigger);
    EXPECT_EQ(Check(bigger, ReplyFrame(1, QByteArray(136, 2))), nsBadLength);
}

TEST(StatusText, BothWordingsAndUnknownCodes) {
    EXPECT_EQ(StatusText(0, true), "OK");
    EXPECT_EQ(StatusText(0, false), "Erro (tente novamente)");
    EXPECT_EQ(StatusText(8, false), "Time-out de resposta");
    EXPECT_EQ(StatusText(13, true), "Falha de conexão com o Zlk");
    EXPECT_EQ(StatusText(18, true), "Erro de gravação - \"Código 005\"");
    EXPECT_EQ(StatusText(20, true), "Cancelado pelo usuário");
    EXPECT_EQ(StatusText(20, false), "Cancelado");
    EXPECT_EQ(StatusText(23, true), "Retentativas");
    EXPECT_EQ(StatusText(23, false), "Retentativa");
    // Codes without a text report the number itself, negative ones included.
    EXPECT_EQ(StatusText(24, false), "Erro (inespecífico) [24]");
    EXPECT_EQ(StatusText(-1, false), "Erro (inespecífico) [-1]");
}

TEST(ControllerState, TextsAndColours) {
    // A zeroed status reads as stopped in dark green. The running flag turns it bright green, and
    // a nonzero error code replaces the text and turns it red.
    TZkControllerStatus s{};
    EXPECT_EQ(ControllerStateText(s).text, "Parado");
    EXPECT_EQ(ControllerStateText(s).color, QColor(0, 128, 0));
    s[csFlags] = csfRunning;
    EXPECT_EQ(ControllerStateText(s).text, "Executando");
    EXPECT_EQ(ControllerStateText(s).color, QColor(0, 255, 0));
    s[csErrorCode] = 8;
    EXPECT_EQ(ControllerStateText(s).text, "CRC do aplicativo incorreto");
    EXPECT_EQ(ControllerStateText(s).color, QColor(255, 0, 0));
    s[csErrorCode] = 14;
    EXPECT_EQ(ControllerStateText(s).text, "MMC não contém arquivo LOGZK200.CSV");
    s[csErrorCode] = 9;
    EXPECT_EQ(ControllerStateText(s).text, "(Erro desconhecido)");
}

TEST(Helpers, HexBcdAndDisplayBase) {
    EXPECT_EQ(ByteToHex(0x0A), "0A");
    EXPECT_EQ(WordToHex(0x2024), "2024");
    EXPECT_EQ(ByteToBCD(59), 0x59);
    EXPECT_EQ(ByteToBCD(0), 0x00);
    EXPECT_EQ(ByteToBCD(99), 0x99);
    // Values above 99 have no two-digit BCD form and give 0.
    EXPECT_EQ(ByteToBCD(100), 0);
    EXPECT_EQ(DisplayBaseAddress(1, false), 0x2500);
    EXPECT_EQ(DisplayBaseAddress(3, false), 0x2400);
    EXPECT_EQ(DisplayBaseAddress(2, true), 0x2500 - 576);
}

} // namespace
