// The request builders against the records their senders used to fill in field by field: the
// same frame on the wire (and the same tags) for the builders that do more than set a command.
#include "link/access_password.h"
#include "link/net_commands.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <array>
#include <functional>
#include <vector>

namespace {

// Sets only the command and the parameter count. The optional fill then writes parameters, tag and
// subtag, and everything else keeps the default of TZkNetRequest.
TZkNetRequest HandBuilt(std::uint8_t command, std::uint8_t paramCount, std::function<void(TZkNetRequest&)> fill = {}) {
    TZkNetRequest r;
    r.Command = command;
    r.ParamCount = paramCount;
    if (fill) fill(r);
    return r;
}

// Writes each word low byte first into two consecutive parameters, so 0x1234 at firstParam 4 gives
// P4 = 0x34 and P5 = 0x12.
void HandWords(TZkNetRequest& r, int firstParam, const std::uint16_t* words, int count) {
    for (int i = 0; i < count; ++i) {
        r.SetP(firstParam + 2 * i, std::uint8_t(words[i] & 0xFF));
        r.SetP(firstParam + 2 * i + 1, std::uint8_t(words[i] >> 8));
    }
}

// Command 7 carries eight BCD parameters. The year is split so that 2024 gives P2 = BCD(24) and P3
// = BCD(20), and Qt's dayOfWeek numbers Monday 1 to Sunday 7.
TZkNetRequest HandClock(const QDateTime& t) {
    return HandBuilt(7, 8, [&](TZkNetRequest& r) {
        r.SetP(1, ByteToBCD(t.date().day()));
        r.SetP(2, ByteToBCD(t.date().year() % 100));
        r.SetP(3, ByteToBCD(t.date().year() / 100));
        r.SetP(4, ByteToBCD(t.date().month()));
        r.SetP(5, ByteToBCD(t.date().dayOfWeek()));
        r.SetP(6, ByteToBCD(t.time().hour()));
        r.SetP(7, ByteToBCD(t.time().minute()));
        r.SetP(8, ByteToBCD(t.time().second()));
    });
}

// The block goes out in the byte order 2, 3, 0, 1, so 0x01234567 gives P2 = 0x23, P3 = 0x01, P4 =
// 0x67 and P5 = 0x45.
TZkNetRequest HandCardStart(std::uint32_t block) {
    TZkNetRequest start = HandBuilt(8, 8, [&](TZkNetRequest& r) {
        r.SetP(1, 3);
        r.SetP(2, std::uint8_t(block >> 16));
        r.SetP(3, std::uint8_t(block >> 24));
        r.SetP(4, std::uint8_t(block));
        r.SetP(5, std::uint8_t(block >> 8));
    });
    start.Tag = tagCardStart;
    return start;
}

// The first 28 parameters are set to 0xFF before anything else, including those past ParamCount
// 20. The eight words fill P4 to P19, and any missing word is 0xFFFF; with count 3, words 3 to 7
// are 0xFFFF.
TZkNetRequest HandConfigTable(std::uint16_t offset, const std::uint16_t* given, int count) {
    TZkNetRequest r;
    r.Command = 28;
    r.ParamCount = 20;
    std::fill(r.Params.begin(), r.Params.begin() + 28, 0xFF);
    r.SetP(1, 19);
    r.SetAddress(offset);
    std::uint16_t words[8];
    for (int i = 0; i < 8; ++i) words[i] = i < count ? given[i] : 0xFFFF;
    HandWords(r, 4, words, 8);
    r.SetP(20, 0xFF);
    return r;
}

// Unlike the configuration table, the missing words of a short group stay zero. The eight words
// fill P6 to P21, after the fixed bytes 0x10 and 0x31.
TZkNetRequest HandParameters(std::uint16_t address, const std::uint16_t* given, int count) {
    return HandBuilt(30, 21, [&](TZkNetRequest& r) {
        r.SetP(1, 0);
        r.SetAddress(address);
        r.SetP(4, 0x10);
        r.SetP(5, 0x31);
        std::uint16_t group[8] = {};
        for (int i = 0; i < count; ++i) group[i] = given[i];
        HandWords(r, 6, group, 8);
    });
}

// k counts whole words, so 32 bytes give k = 16 and a parameter count of 35, and 6 bytes give 9.
// The bytes are copied unchanged from Params index 3.
TZkNetRequest HandFlashBytes(std::uint16_t at, const QByteArray& bytes) {
    const int k = int(bytes.size() / 2);
    return HandBuilt(20, std::uint8_t(2 * k + 3), [&](TZkNetRequest& r) {
        r.SetP(1, std::uint8_t(k));
        r.SetAddress(at);
        std::copy(bytes.begin(), bytes.end(), r.Params.begin() + 3);
    });
}

// Deterministic bytes: seed 5 gives 5, 42, 79 and so on, each step adding 37 modulo 256.
QByteArray Pattern(int size, int seed) {
    QByteArray bytes;
    for (int i = 0; i < size; ++i) bytes.append(char((seed + 37 * i) & 0xFF));
    return bytes;
}

TEST(NetCommands, BuildersFrameAsTheHandBuiltRequests) {
    // The leap day and the Sunday of 2000 exercise the BCD year split, a century of 20, and the
    // weekday value 7.
    const QDateTime leap(QDate(2024, 2, 29), QTime(23, 59, 58));
    const QDateTime sunday(QDate(2000, 1, 2), QTime(0, 0, 0));
    const std::array<std::uint8_t, 6> value = {0x34, 0x12, 0xEF, 0xBE, 0x00, 0xFF};
    const std::array<std::uint16_t, 8> words = {0x1234, 0xABCD, 0, 0xFFFF, 7, 0x8000, 0x00FF, 0xFF00};
    const QString password = QStringLiteral("ab");
    const QByteArray header = Pattern(34, 5);
    const QByteArray image = Pattern(64, 9);
    const QByteArray file = Pattern(32, 1);
    const std::uint16_t block = 17;

    struct Case {
        const char* what;
        TZkNetRequest built;
        TZkNetRequest hand;
    };
    const std::vector<Case> cases = {
        {"clock, leap day", SetClockRequest(leap), HandClock(leap)},
        {"clock, a Sunday in 2000", SetClockRequest(sunday), HandClock(sunday)},
        {"write value, three words", WriteValueRequest(0x0321, QByteArrayView(value.data(), 6)),
         HandBuilt(4, 9,
                   [&](TZkNetRequest& r) {
                       // Six value bytes make three words, so the count is 9: three header
                       // parameters plus six data bytes.
                       r.SetP(1, 3);
                       r.SetAddress(0x0321);
                       for (int i = 0; i < 6; ++i) r.SetP(4 + i, value[std::size_t(i)]);
                   })},
        {"write value, one word", WriteValueRequest(17, QByteArrayView(value.data() + 2, 2)),
         HandBuilt(4, 5,
                   [](TZkNetRequest& r) {
                       r.SetP(1, 1);
                       r.SetAddress(17);
                       r.SetP(4, 0xEF);
                       r.SetP(5, 0xBE);
                   })},
        {"card start", CardStartRequest(0x01234567), HandCardStart(0x01234567)},
        {"card start, last block", CardStartRequest(0x2000000), HandCardStart(0x2000000)},
        {"forced data read", ReadDataRequest(0x4F, 30001, 4),
         HandBuilt(1, 3,
                   [](TZkNetRequest& r) {
                       // The tag and subtag are part of the comparison, so the builder must set
                       // them as well as the frame bytes.
                       r.SetP(1, 0x4F);
                       r.SetAddress(30001);
                       r.Tag = tagReadData;
                       r.SubTag = 4;
                   })},
        {"block read", ReadBlockRequest(16, 16 * block, tagDataBlock, subTagBlockLast),
         HandBuilt(3, 3,
                   [&](TZkNetRequest& r) {
                       r.SetP(1, 16);
                       // With block 17 the address is 272, so P2 = 272 & 0xFF = 0x10 and P3 = 17 /
                       // 16 = 1, the high byte of 272.
                       r.SetP(2, std::uint8_t((16 * block) & 0xFF));
                       r.SetP(3, std::uint8_t(block / 16));
                       // The literal 10 is what the builder must store for tagDataBlock.
                       r.Tag = 10;
                       r.SubTag = subTagBlockLast;
                   })},
        {"program chunk", ProgramChunkRequest(0x3100 + 16 * 5, words),
         HandBuilt(20, 35,
                   [&](TZkNetRequest& r) {
                       r.SetP(1, 8);
                       r.SetAddress(0x3100 + 16 * 5);
                       HandWords(r, 4, words.data(), 8);
                   })},
        {"program header", WriteFlashRequest(0x1200 + 28, std::span(words).first(1)),
         HandBuilt(20, 5,
                   [&](TZkNetRequest& r) {
                       // A single word gives a count of 5: three header parameters plus two bytes.
                       r.SetP(1, 1);
                       r.SetAddress(0x1200 + 28);
                       HandWords(r, 4, words.data(), 1);
                   })},
        {"flash file words", WriteFlashBytesRequest(0x4000, file), HandFlashBytes(0x4000, file)},
        {"flash file, last words", WriteFlashBytesRequest(0x4020, file.first(6)), HandFlashBytes(0x4020, file.first(6))},
        {"programming mode", ProgrammingModeRequest(password),
         HandBuilt(16, 8,
                   [&](TZkNetRequest& r) {
                       r.SetP(1, 5);
                       const QByteArray bytes = PasswordBytes(password);
                       // Seven password bytes go into P2 to P8, which matches ParamCount 8.
                       for (int i = 0; i < 7; ++i) r.SetP(2 + i, std::uint8_t(bytes[i]));
                   })},
        {"configuration block", ConfigBlockRequest(0x0203, password, words),
         HandBuilt(27, 28,
                   [&](TZkNetRequest& r) {
                       r.SetP(1, 222);
                       r.SetAddress(0x0203);
                       const QByteArray bytes = PasswordBytes(password);
                       // The password fills P4 to P10 and the words start at P12, so P11 keeps its
                       // default.
                       for (int i = 0; i < 7; ++i) r.SetP(4 + i, std::uint8_t(bytes[i]));
                       HandWords(r, 12, words.data(), 8);
                   })},
        {"configuration table, full group", ConfigTableRequest(16, words), HandConfigTable(16, words.data(), 8)},
        {"configuration table, last group", ConfigTableRequest(48, std::span(words).first(3)),
         HandConfigTable(48, words.data(), 3)},
        {"parameter words, full group", WriteParametersRequest(0x1800, words), HandParameters(0x1800, words.data(), 8)},
        {"parameter words, last group", WriteParametersRequest(0x1010, std::span(words).first(5)),
         HandParameters(0x1010, words.data(), 5)},
        {"access password", SetAccessPasswordRequest(QStringLiteral("#qRT517")),
         HandBuilt(29, 10,
                   [](TZkNetRequest& r) {
                       // P2 and P3 carry the same 0x10 and 0x31 that the parameter and firmware
                       // header requests use. The seven password characters go in unchanged.
                       r.SetP(1, 0xAE);
                       r.SetP(2, 0x10);
                       r.SetP(3, 0x31);
                       const QByteArray bytes("#qRT517");
                       for (int i = 0; i < 7; ++i) r.SetP(4 + i, std::uint8_t(bytes[i]));
                   })},
        {"firmware header", FirmwareHeaderRequest(header),
         HandBuilt(31, 37,
                   [&](TZkNetRequest& r) {
                       r.SetP(1, 0xC3);
                       r.SetP(2, 0x10);
                       r.SetP(3, 0x31);
                       // The 34 header bytes follow three fixed parameters, giving a count of 37.
                       std::copy(header.begin(), header.end(), r.Params.begin() + 3);
                   })},
        {"firmware data", FirmwareDataRequest(image),
         HandBuilt(31, 64, [&](TZkNetRequest& r) { std::copy(image.begin(), image.end(), r.Params.begin()); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both requests are framed with the same address, 0x0102. Comparing them as spaced hex
        // makes a failure show the differing bytes.
        EXPECT_EQ(BuildFrame(c.built, 0x0102).toHex(' '), BuildFrame(c.hand, 0x0102).toHex(' '));
        // The whole Params array is compared, past ParamCount too, so a builder must also
        // reproduce untouched bytes such as the 0xFF fill of the configuration table.
        EXPECT_EQ(c.built.Params, c.hand.Params);
        EXPECT_EQ(c.built.Tag, c.hand.Tag);
        EXPECT_EQ(c.built.SubTag, c.hand.SubTag);
    }
}

} // namespace
