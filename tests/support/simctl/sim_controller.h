#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QThread>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace simctl {

// One frame or password announcement the controller received.
struct JournalEntry {
    qint64 ms = 0;             // milliseconds since the controller started
    QByteArray raw;            // the bytes as received
    bool announcement = false; // 0xAC + 7 password characters
    bool crcOk = false;
    std::uint8_t sequence = 0;
    std::uint16_t address = 0;
    std::uint8_t command = 0;
    QByteArray params;
    bool answered = false;
};

// Drop, Refuse and CardNotReady answer without executing the command; the others execute it and
// damage or hold back the reply (LoseReply executes it and sends nothing: the reply lost on the way).
enum class FaultKind { Drop, Delay, BadCrc, WrongSequence, ShortReply, Refuse, CardNotReady, LoseReply };

// A fault applied to matching frames: those of `command` (-1: any), after `skip` matching
// frames went through untouched, for `count` frames (-1: all that follow).
struct Fault {
    FaultKind kind = FaultKind::Drop;
    int command = -1;
    int skip = 0;
    int count = -1;
    int delayMs = 0;         // Delay
    std::uint8_t ack = 0x15; // Refuse: the acknowledgement byte sent instead of 6 (130: busy)
    int param1 = -1;         // only frames whose parameter 1 is this (-1: any)
};

class SimServer;

// A simulated controller listening on 127.0.0.1 at an ephemeral port, served from its own
// thread. It answers commands 1-4, 6-8, 16, 17, 19-21 and 27-31 from a memory model, only at its own
// network address or at 0, stays silent while locked until the right password announcement,
// keeps a journal of every frame and applies the faults it is given.
class SimController {
public:
    static constexpr int kRamSize = 0x10000;
    static constexpr int kDataWords = 1600;
    static constexpr int kNodeWords = 128;
    static constexpr int kIoBase = 30000;
    static constexpr int kIoWords = 512;

    // model: 1, 2 or 3 (hardware codes 200, 201, 202). tcpPort: the port to listen at (0: an
    // ephemeral one); port() is 0 when it could not be had.
    explicit SimController(int model = 2, quint16 tcpPort = 0);
    ~SimController();
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    quint16 port() const { return m_port; }

    // Opens a pseudo-terminal the controller answers on as well; returns the path the link opens.
    QString openPty();
    // Line settings the link must have given the pseudo-terminal; frames on other settings go
    // unanswered (as a controller at another speed would hear noise). Speed as a B-constant.
    struct LineCheck {
        unsigned speed = 0;
        bool twoStopBits = false;
        unsigned parityFlags = 0; // PARENB, PARODD, CMSPAR as termios holds them
    };
    void setLineCheck(std::optional<LineCheck> check);

    // A modem in front of the controller on the pseudo-terminal: AT commands, each echoed when
    // echo is on and answered (verbose: "\r\nOK\r\n"); the dial answer "CONNECT ..." passes the
    // bytes through to the controller until "+++", answered with OK; ATH answers OK.
    struct ModemScript {
        bool echo = true;
        bool verbose = true;
        QByteArray initAnswer = "OK";            // answer to AT commands other than ATD and ATH
        QByteArray dialAnswer = "CONNECT 38400"; // answer to ATD ("NO CARRIER", "BUSY", "")
    };
    void setModem(std::optional<ModemScript> script);
    // Command lines the modem received, in order ("+++" for the escape).
    std::vector<QByteArray> modemCommands() const;
    void clearModemCommands();
    bool modemConnected() const;

    void setAddress(std::uint16_t address);
    std::uint16_t address() const;
    void setPassword(const QByteArray& sevenChars);
    // A command-29 password equal to this one clears the calibration sector (counted) and
    // leaves the controller's password as it is.
    void setCalibrationPassword(const QByteArray& sevenChars);
    int calibrationClears() const;
    void setLocked(bool locked);
    bool locked() const;

    // The 37-byte status block (the network address field follows setAddress; the clock runs from
    // the time of the host, or from the last time set; a flash without a sound program reports
    // the program CRC error).
    QByteArray statusBlock() const;
    // Sets the controller's clock as command 7 does; it runs on from there in whole seconds.
    void setClock(const QDateTime& time);
    // Writes a program image into flash: its CRC and length words, then the body.
    void setProgram(const QByteArray& body);
    void setStatusByte(int offset, std::uint8_t value);
    void setRunning(bool running);
    // The display memory flags of status byte 34.
    void setDisplay(bool present, bool lowered);
    // Base of the display memory for the model and the lowered flag.
    int displayBase() const;

    void setRam(int address, const QByteArray& bytes);
    QByteArray ram(int address, int size) const;
    void setNodeWord(int index, std::uint16_t value, bool forced = false);
    std::uint16_t nodeWord(int index, bool forced = false) const;
    void setIoWord(int index, std::uint16_t value, bool forced = false); // index counts from 30000
    std::uint16_t ioWord(int index, bool forced = false) const;
    void setDataWord(int index, std::uint16_t value);
    std::uint16_t dataWord(int index) const;

    // Flash memory of 64 KiB, addressed by byte; erasing sector s fills the 512 bytes from the
    // model's program start + 512 s with 0xFF; writes AND into it (NOR flash).
    static constexpr int kFlashSize = 0x10000;
    static constexpr int kSectorSize = 512;
    QByteArray flash(int address, int size) const;
    void setFlash(int address, const QByteArray& bytes);
    // Program start in flash of the model: 0x1200, 0x3100, 0x3000.
    int programStart() const;
    // The configuration block last sent (28 parameter bytes), the table words by byte offset,
    // the password, the parameter words by byte address.
    QByteArray configBlock() const;
    std::map<int, std::uint16_t> tableWords() const;
    QByteArray password() const;
    std::map<int, std::uint16_t> parameterWords() const;
    // The firmware received: the 34-byte header and the data frames in order.
    QByteArray firmwareHeader() const;
    QByteArray firmwareData() const;
    // The memory card: 32-byte blocks.
    void setCardBlocks(const std::vector<QByteArray>& blocks);
    // The 32 bytes after the flag byte of the card status reply (command 8, sub-command 7).
    void setCardStatus(const QByteArray& bytes);

    // Paced like a serial line at `baud` (0: no pacing): a reply leaves only once the request and
    // the reply would have crossed the wire, `bitsPerByte` bits a byte (11: 8 data bits, 2 stop
    // bits).
    void setPacing(unsigned baud, int bitsPerByte = 11);

    void addFault(const Fault& fault);
    void clearFaults();

    // The last kJournalLimit frames received (older ones are let go; the counts keep them).
    static constexpr std::size_t kJournalLimit = 65536;
    std::vector<JournalEntry> journal() const;
    void clearJournal();
    // Frames of a command received since the journal was cleared (announcements excluded); -1
    // counts every frame.
    int frameCount(int command = -1) const;

    // Bytes taken in and fully handled (answered, or not) and bytes sent, and the replies held
    // back by a delay: a link whose traffic matches these has nothing on its way.
    std::uint64_t bytesReceived() const;
    std::uint64_t bytesSent() const;
    int delayedReplies() const;

    // Closes every connection from the controller's side.
    void closeConnections();

    // Builds a reply frame with this controller's own CRC code (payload low byte first).
    static QByteArray replyFrame(std::uint8_t sequence, const QByteArray& payload);
    static std::uint16_t crc16(const QByteArray& bytes);

private:
    friend class SimServer;

    struct State {
        int model = 2;
        std::uint16_t address = 1;
        QByteArray password = "#qRT517";
        QByteArray calibrationPassword;
        int calibrationClears = 0;
        bool locked = false;
        std::array<std::uint8_t, 37> status{};
        std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(kRamSize, 0);
        std::array<std::uint16_t, kNodeWords> nodes{};
        std::array<std::uint16_t, kNodeWords> forcedNodes{};
        std::array<std::uint16_t, kIoWords> io{};
        std::array<std::uint16_t, kIoWords> forcedIo{};
        std::map<int, bool> valueBeforeForce; // by bit address: the value of a point forced on
        std::array<std::uint16_t, kDataWords> data{};
        struct ActiveFault {
            Fault fault;
            int seen = 0;
            int applied = 0;
        };
        std::vector<ActiveFault> faults;
        std::deque<JournalEntry> journal;
        std::array<std::uint64_t, 256> frameCounts{};
        // The clock: the time last set and when (host time), counted on in whole seconds.
        QDateTime clockSet;
        QDateTime clockSetAt;
        std::optional<LineCheck> lineCheck;
        std::optional<ModemScript> modem;
        std::vector<QByteArray> modemCommands;
        bool modemConnected = false;
        std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashSize, 0xFF);
        bool programmed = false;
        QByteArray configBlock;
        std::uint16_t pendingAddress = 0; // the configuration's address, taken at soft reset
        bool addressPending = false;
        std::map<int, std::uint16_t> table;
        std::map<int, std::uint16_t> parameters;
        QByteArray firmwareHeader;
        QByteArray firmwareData;
        std::vector<QByteArray> card;
        std::uint32_t cardPointer = 0;
        QByteArray cardStatus = QByteArray(32, 0);
        std::uint64_t bytesIn = 0;
        std::uint64_t bytesOut = 0;
        int delayed = 0;
        unsigned pacingBaud = 0;
        int pacingBits = 11;
    };

    mutable QMutex m_mutex;
    State m_state;
    QThread m_thread;
    SimServer* m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace simctl
