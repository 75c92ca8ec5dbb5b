/*
 * Builds each request frame as a TZkNetRequest: a command byte, a parameter count and numbered
 * parameters, plus a tag and sub-tag on the reads. The anonymous helpers lay down the shared
 * parts. These are the 1-based parameter numbering (parameter n is Params[n - 1]), a count in
 * parameter 1 with an address through SetAddress, and words low byte first. Each public builder
 * adds its own fields on top. Builders that take word or byte spans cut them to what one frame
 * holds instead of failing, so extra words or bytes are dropped.
 */
#include "link/net_commands.h"

#include "link/access_password.h"

#include <algorithm>

namespace {

// The most words one request carries after its count and address (3 + 2 × 62 parameters).
constexpr int kMaxWords = (128 - 3) / 2;
// The two bytes that open the writes of the password, the parameter words and the firmware.
constexpr std::uint8_t kWriteKey1 = 0x10;
constexpr std::uint8_t kWriteKey2 = 0x31;

// ParamCount is narrowed to one byte; the largest count built here is 3 + 2 × 62 = 127.
TZkNetRequest NewRequest(TZkCommand command, int paramCount) {
    TZkNetRequest r;
    r.Command = command;
    r.ParamCount = std::uint8_t(paramCount);
    return r;
}

// Words low byte first from parameter `first` on.
void PutWords(TZkNetRequest& r, int first, std::span<const std::uint16_t> words) {
    // Word i lands at parameters first + 2i and first + 2i + 1. Example: first 4 and word 0x1234
    // give parameter 4 = 0x34 and parameter 5 = 0x12.
    for (std::size_t i = 0; i < words.size(); ++i) {
        r.SetP(first + 2 * int(i), std::uint8_t(words[i] & 0xFF));
        r.SetP(first + 2 * int(i) + 1, std::uint8_t(words[i] >> 8));
    }
}

void PutBytes(TZkNetRequest& r, int first, QByteArrayView bytes) {
    // Parameter numbers are 1-based, hence first - 1. No bound is checked here, so the bytes must
    // fit in the record.
    std::copy(bytes.begin(), bytes.end(), r.Params.begin() + (first - 1));
}

void PutPassword(TZkNetRequest& r, int first, const QString& password) { PutBytes(r, first, PasswordBytes(password)); }

// Parameter 1 a count, parameters 2..3 an address: the head of most requests.
TZkNetRequest CountAndAddress(TZkCommand command, int paramCount, std::uint8_t count, std::uint16_t address) {
    TZkNetRequest r = NewRequest(command, paramCount);
    r.SetP(1, count);
    r.SetAddress(address);
    return r;
}

} // namespace

TZkNetRequest StatusRequest(std::uint8_t tag) {
    TZkNetRequest r = NewRequest(kCmdStatus, 0);
    r.Tag = tag;
    return r;
}

TZkNetRequest ReadDataRequest(std::uint8_t p1, std::uint16_t address, std::uint8_t area) {
    // p1 takes the count position and the address fills parameters 2..3; SubTag carries the
    // read-data area.
    TZkNetRequest r = CountAndAddress(kCmdReadData, 3, p1, address);
    r.Tag = tagReadData;
    r.SubTag = area;
    return r;
}

TZkNetRequest ReadBlockRequest(std::uint8_t words, std::uint16_t wordIndex, std::uint8_t tag, std::uint8_t subTag) {
    TZkNetRequest r = CountAndAddress(kCmdReadBlock, 3, words, wordIndex);
    r.Tag = tag;
    r.SubTag = subTag;
    return r;
}

TZkNetRequest ReadRamRequest(std::uint8_t words, std::uint16_t address, std::uint8_t tag, std::uint8_t subTag) {
    TZkNetRequest r = CountAndAddress(kCmdReadRam, 3, words, address);
    r.Tag = tag;
    r.SubTag = subTag;
    return r;
}

TZkNetRequest DisplayWalkRequest() { return ReadRamRequest(0, 0, tagDisplayWalk); }

TZkNetRequest ForceRequest(std::uint8_t mode, std::uint16_t address) { return CountAndAddress(kCmdForce, 3, mode, address); }

TZkNetRequest WriteValueRequest(std::uint16_t wordAddress, QByteArrayView bytes) {
    // An odd trailing byte is dropped and at most 62 words are kept. For example, 5 bytes give 2
    // words, ParamCount 7 and 4 copied bytes.
    const int words = std::min(int(bytes.size() / 2), kMaxWords);
    TZkNetRequest r = CountAndAddress(kCmdWriteValue, 3 + 2 * words, std::uint8_t(words), wordAddress);
    PutBytes(r, 4, bytes.first(2 * words));
    return r;
}

TZkNetRequest SetClockRequest(const QDateTime& time) {
    const QDate d = time.date();
    const QTime t = time.time();
    TZkNetRequest r = NewRequest(kCmdSetClock, 8);
    r.SetP(1, ByteToBCD(d.day()));
    // The year takes two bytes, year % 100 and then year / 100: 2024 gives 24 and 20, each passed
    // through ByteToBCD.
    r.SetP(2, ByteToBCD(d.year() % 100));
    r.SetP(3, ByteToBCD(d.year() / 100));
    r.SetP(4, ByteToBCD(d.month()));
    r.SetP(5, ByteToBCD(d.dayOfWeek())); // Monday 1 .. Sunday 7
    r.SetP(6, ByteToBCD(t.hour()));
    r.SetP(7, ByteToBCD(t.minute()));
    r.SetP(8, ByteToBCD(t.second()));
    return r;
}

// Example: block 0x0A0B0C0D gives parameters 2..5 = 0x0B, 0x0A, 0x0D, 0x0C.
TZkNetRequest CardStartRequest(std::uint32_t block) {
    TZkNetRequest r = NewRequest(kCmdMemoryCard, 8);
    r.SetP(1, kCardStart);
    // The block number's bytes in the order 2, 3, 0, 1.
    r.SetP(2, std::uint8_t(block >> 16));
    r.SetP(3, std::uint8_t(block >> 24));
    r.SetP(4, std::uint8_t(block));
    r.SetP(5, std::uint8_t(block >> 8));
    r.Tag = tagCardStart;
    return r;
}

TZkNetRequest CardNextBlockRequest() {
    TZkNetRequest r = NewRequest(kCmdMemoryCard, 8);
    r.SetP(1, kCardNextBlock);
    r.Tag = tagCardNext;
    return r;
}

TZkNetRequest CardStatusRequest() {
    // The status request goes out with seven parameters: the sub-command and six zeros.
    TZkNetRequest r = NewRequest(kCmdMemoryCard, 7);
    r.SetP(1, kCardStatus);
    return r;
}

TZkNetRequest ControlRequest(TZkControlCommand subCommand) {
    TZkNetRequest r = NewRequest(kCmdControl, 8);
    r.SetP(1, subCommand);
    // Parameters 2..8 all get the 0xAA filler; ProgrammingModeRequest then writes its password
    // over part of it.
    for (int i = 2; i <= 8; ++i) r.SetP(i, 0xAA);
    return r;
}

TZkNetRequest ProgrammingModeRequest(const QString& password) {
    TZkNetRequest r = ControlRequest(kCtlProgrammingMode);
    // The password bytes start at parameter 2, over the filler; any filler parameter they do not
    // reach stays 0xAA.
    PutPassword(r, 2, password);
    return r;
}

TZkNetRequest EraseFlashSectorRequest(std::uint8_t sector) {
    TZkNetRequest r = NewRequest(kCmdEraseFlashSector, 1);
    r.SetP(1, sector);
    return r;
}

TZkNetRequest WriteFlashRequest(std::uint16_t address, std::span<const std::uint16_t> words) {
    // Cut to 62 words, so ParamCount 3 + 2n never passes 127; one word gives ParamCount 5.
    words = words.first(std::min(words.size(), std::size_t(kMaxWords)));
    TZkNetRequest r = CountAndAddress(kCmdWriteFlash, 3 + 2 * int(words.size()), std::uint8_t(words.size()), address);
    PutWords(r, 4, words);
    return r;
}

TZkNetRequest WriteFlashBytesRequest(std::uint16_t address, QByteArrayView bytes) {
    const int words = std::min(int(bytes.size() / 2), kMaxWords);
    TZkNetRequest r = CountAndAddress(kCmdWriteFlash, 3 + 2 * words, std::uint8_t(words), address);
    PutBytes(r, 4, bytes.first(2 * words));
    return r;
}

TZkNetRequest ProgramChunkRequest(std::uint16_t address, std::span<const std::uint16_t, 8> words) {
    // The 8 words fill parameters 4..19 (ParamCount 19). Raising the count to 35 sends 16 more
    // parameters that nothing here sets.
    TZkNetRequest r = WriteFlashRequest(address, words);
    r.ParamCount = 35;
    return r;
}

TZkNetRequest ReadFlashRequest(std::uint16_t address, std::uint8_t byteCount) {
    // ParamCount is 5, though only the count and the address (parameters 1..3) are set.
    return CountAndAddress(kCmdReadFlash, 5, byteCount, address);
}

TZkNetRequest ConfigBlockRequest(std::uint16_t netAddress, const QString& password,
                                 std::span<const std::uint16_t, 8> words) {
    // Layout: 222 in the count position, the network address in parameters 2..3 and the password
    // from parameter 4. Parameter 11 is zero and the eight words fill parameters 12..27.
    TZkNetRequest r = CountAndAddress(kCmdConfigBlock, 28, 222, netAddress);
    PutPassword(r, 4, password);
    r.SetP(11, 0);
    PutWords(r, 12, words);
    return r;
}

TZkNetRequest ConfigTableRequest(std::uint16_t byteOffset, std::span<const std::uint16_t> words) {
    TZkNetRequest r;
    // Every parameter starts as 0xFF: the words not given are empty table entries.
    std::fill(r.Params.begin(), r.Params.begin() + 28, 0xFF);
    r.Command = kCmdConfigTable;
    r.ParamCount = 20;
    // Parameter 1 holds 19 and ParamCount is 20: the words fill parameters 4..19 and parameter 20
    // is 0xFF.
    r.SetP(1, 19);
    r.SetAddress(byteOffset);
    // More than eight words are cut to eight; fewer leave the rest of parameters 4..19 at 0xFF.
    PutWords(r, 4, words.first(std::min(words.size(), std::size_t(8))));
    r.SetP(20, 0xFF);
    return r;
}

TZkNetRequest SetAccessPasswordRequest(const QString& password) {
    TZkNetRequest r = NewRequest(kCmdSetAccessPassword, 10);
    // Parameter 1 is 0xAE, then come the two write-key bytes, then the password from parameter 4,
    // all within ParamCount 10.
    r.SetP(1, 0xAE);
    r.SetP(2, kWriteKey1);
    r.SetP(3, kWriteKey2);
    PutPassword(r, 4, password);
    return r;
}

TZkNetRequest WriteParametersRequest(std::uint16_t address, std::span<const std::uint16_t> words) {
    // Count 0, the address in parameters 2..3, the write key in 4..5 and up to eight words in
    // 6..21. Words not given leave their parameters as the record started.
    TZkNetRequest r = CountAndAddress(kCmdWriteParameters, 21, 0, address);
    r.SetP(4, kWriteKey1);
    r.SetP(5, kWriteKey2);
    PutWords(r, 6, words.first(std::min(words.size(), std::size_t(8))));
    return r;
}

TZkNetRequest FirmwareHeaderRequest(QByteArrayView header) {
    // 37 parameters: 0xC3, the write key, then the header bytes in parameters 4..37; a longer
    // header is cut to 34 bytes.
    TZkNetRequest r = NewRequest(kCmdFirmware, 37);
    r.SetP(1, 0xC3);
    r.SetP(2, kWriteKey1);
    r.SetP(3, kWriteKey2);
    PutBytes(r, 4, header.first(std::min<qsizetype>(header.size(), 34)));
    return r;
}

TZkNetRequest FirmwareDataRequest(QByteArrayView data) {
    // The data bytes fill parameters from 1 with no address; a view shorter than 64 bytes leaves
    // the rest as the record started.
    TZkNetRequest r = NewRequest(kCmdFirmware, 64);
    PutBytes(r, 1, data.first(std::min<qsizetype>(data.size(), 64)));
    return r;
}
