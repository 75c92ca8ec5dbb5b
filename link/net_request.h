#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

// Status codes of the link (TZkNetStatus).
using TZkNetStatus = int;
enum : TZkNetStatus {
    nsOk = 0,
    nsNoDriver = 1,
    nsExecuting = 2,
    nsSendError = 3,
    nsReceiveError = 4,
    nsBadLength = 5,
    nsBadCrc = 6,
    nsBadSequence = 7,
    nsTimeout = 8,
    nsInvalidReply = 9,
    nsUnsupportedReply = 10,
    nsConnectError = 11,
    nsCommFailure = 12,
    nsConnectionFailed = 13,
    nsTooManyErrors = 14,
    nsControllerRefused = 15,
    nsEraseFailed = 16,
    nsWriteFailed = 17,
    nsHeaderFailed = 18,
    nsCardBlockUnavailable = 19,
    nsCancelled = 20,
    nsModemInitFailed = 21,
    nsModemDialFailed = 22,
    nsRetrying = 23,
};
constexpr int kZkNetStatusCount = 24;

// Tags and sub-tags with a fixed meaning. The link reads those marked "link" (to route a reply
// into what it keeps, or to change how it sends); it passes every other tag through untouched,
// and the windows pick their replies from OnReply by command and tag. The tags only the
// monitoring cycle's senders read are in link/net_commands.h. No two tags share a value,
// wherever they are declared.
enum : std::uint8_t {
    tagReadData = 1,         // link: command 1, SubTag 1..8 names the read-data area
    tagOwnReplyLength = 13,  // link: the sender has set ReplyLength itself
    tagCardStart = 14,       // link: command 8, memory-card start
    tagCardNext = 15,        // link: command 8, memory-card next block
    tagDisplayWalk = 18,     // link: command 6, display image walk
    tagRs232Buffer = 19,     // command 6, the RS-232 buffer window's reads (SubTag: the block)
    tagRamTables = 20,       // command 6, the RAM tables window's reads (SubTag: the item count)
    tagDisplayCursor = 21,   // link: command 6, display cursor words
    tagRefused = 245,        // link: command 3, refused with status 10
    subTagNoDispatch = 17,   // link: any command, the reply is not dispatched (OnReply still runs)
    subTagBlockFirst = 0x0B, // link: command 3, first part of a block
    subTagBlockLast = 0x0C,  // link: command 3, last part of a block
};

// The unit of work of the link. Copied by value; a sender fills a zeroed record.
struct TZkNetRequest {
    std::uint8_t Command = 0;               // 0: no request held
    std::array<std::uint8_t, 128> Params{}; // Params[0] is parameter 1
    std::uint8_t ParamCount = 0;
    std::uint8_t Tag = 0;
    std::uint8_t SubTag = 0;
    std::uint8_t Sequence = 0;
    std::uint8_t ReplyLength = 0;          // expected total reply length
    std::array<std::uint8_t, 134> Reply{}; // payload of the accepted reply
    std::uint8_t ReplyCount = 0;
    std::uint16_t Status = 0;
    std::uint16_t SendCount = 0;

    // Parameter n (1-based), as the protocol numbers them.
    std::uint8_t P(int n) const { return Params[std::size_t(n - 1)]; }
    void SetP(int n, std::uint8_t v) { Params[std::size_t(n - 1)] = v; }
    // Parameters 2..3: the 16-bit address of most commands, low byte first.
    std::uint16_t Address() const { return std::uint16_t(Params[1] | (Params[2] << 8)); }
    void SetAddress(std::uint16_t a) {
        Params[1] = std::uint8_t(a & 0xFF);
        Params[2] = std::uint8_t(a >> 8);
    }
    void Clear() { *this = TZkNetRequest(); }
};

// One step of the CRC-16/MODBUS (start 0xFFFF, reflected polynomial 0xA001, no final XOR).
void CrcUpdate(std::uint16_t& crc, std::uint8_t byte);
std::uint16_t Crc16(const std::uint8_t* data, std::size_t size);
std::uint16_t Crc16(const QByteArray& data);

// The request frame of a record at a network address.
QByteArray BuildFrame(const TZkNetRequest& request, std::uint16_t netAddress);
// The same frame written to `out`, which has room for kMaxFrameSize bytes; returns its length.
constexpr int kMaxFrameSize = 128 + 8;
int WriteFrame(const TZkNetRequest& request, std::uint16_t netAddress, std::uint8_t* out);
// The total reply length of a record, by command and parameter 1 (8-bit, as the record holds it):
// the payload plus 5 (start byte, sequence, length byte, CRC), so 6 for an acknowledgement alone.
// A command missing from the table is taken to answer 25 bytes; every new command needs its row.
std::uint8_t ExpectedReplyLength(const TZkNetRequest& request);

// Checks a received reply against its request: length (5), CRC (6), sequence (7), in that order.
// The length byte must say exactly the expected length and the payload must fit `Reply`.
// On success the payload is copied into request.Reply / ReplyCount (zeroed first in any case).
TZkNetStatus CheckReply(TZkNetRequest& request, const std::uint8_t* data, std::size_t size);

// Texts of the status codes; `statistics` selects the wording of the statistics window.
QString StatusText(TZkNetStatus code, bool statistics);

// Offsets and bits of the 37-byte controller status block (payload of command 17).
constexpr int kControllerStatusSize = 37;
using TZkControllerStatus = std::array<std::uint8_t, kControllerStatusSize>;
enum : int {
    csFlags = 0,
    csFirmware1 = 1,
    csFirmware2 = 2,
    csProgramName = 3,
    csAuthor = 11,
    csBattery = 13,
    csScanTime = 15,
    csDay = 17,
    csMonth = 18,
    csYear = 19,
    csHours = 21,
    csClockExtra = 22,
    csSeconds = 23,
    csMinutes = 24,
    csTemperature = 25,
    csSupply = 27,
    csNetAddress = 29,
    csProgramCrc = 31,
    csErrorCode = 33,
    csExpansion = 34,
    csHardwareCode = 35,
    csFirmware3 = 36,
};
enum : std::uint8_t {
    csfRunning = 0x01,
    csfCrcError = 0x02,
    csfNetServer = 0x04,
    csfProgramming = 0x08,
    csfPanel = 0x10,
    csxDisplayLowered = 0x40,
    csxDisplayPresent = 0x80,
};

struct TZkStateText {
    QString text;
    QColor color;
};
// Run and error text of a controller status block.
TZkStateText ControllerStateText(const TZkControllerStatus& status);

// Display memory of the controller, by model.
std::uint16_t DisplayBaseAddress(int model, bool lowered);
constexpr int kDisplayImageSize = 1024;
constexpr int kDisplayLoweredOffset = 576;

QString ByteToHex(std::uint8_t b);
QString WordToHex(std::uint16_t w);
std::uint8_t ByteToBCD(int value);
