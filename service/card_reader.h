#pragma once

// The controller's memory card seen through the link: the card status reply, its texts, whether
// the card can be read, and the block reader behind the card window.
#include "link/net_comm.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

// The reply to the card status request (command 8, sub-command 7).
struct TZkMMCStatus {
    std::uint32_t End = 0;          // end of the data area, byte address
    std::uint32_t WritePointer = 0; // byte address
    std::uint32_t ReadPointer = 0;  // block number
    std::uint32_t Reinsertion = 0;  // block number
    std::uint32_t Base = 0;         // block number

    // Decodes a reply payload: byte 0 must be 1, then five values stored high 16-bit word
    // first, each word little-endian. Nothing when the payload is short or not a status.
    static std::optional<TZkMMCStatus> Decode(std::span<const std::uint8_t> payload);
};

constexpr int kMMCBlockSize = 32;

// The six panel texts of a card status, and the current write block (-1 when unknown).
struct TCplMMCStatusTexts {
    QString RemainingBytes;
    QString RemainingBlocks;
    QString DataWritten;
    QString WriteBlock;
    QString ReinsertionBlock;
    QString ReadBlock;
    std::int64_t WriteBlockValue = -1;
};
TCplMMCStatusTexts MMCStatusTexts(const TZkMMCStatus& status);

// Status byte 0 bit 4 tells whether a card is in the slot (the same bit the front panel's card
// slot shows); bit 2 of that byte is the network-server flag and says nothing of the card.
constexpr std::uint8_t kCardPresentMask = 0x10;
bool MMCCardPresent(const TZkControllerStatus& status);
// A card is readable when present and the controller reports none of the card errors 14..17.
bool MMCCardReadable(const TZkControllerStatus& status);

// The request for the card status: command 8 with 7 followed by six zeros.
TZkNetRequest MMCStatusRequest();

// Keeps the bytes of a 32-byte card block up to (not including) its first 0x00 or 0xFF.
QByteArray MMCBlockText(std::span<const std::uint8_t> block);

// Reads card blocks through the link into a text or a file, with cancel; owns the card window's
// status timer, which refreshes the system nodes every 10 s while no read runs.
class TCplMMCReader : public QObject {
public:
    static constexpr int kStatusIntervalMs = 10000;
    static constexpr std::int64_t kMaxFirstBlock = 9999999;

    explicit TCplMMCReader(TZkNetComm* link, QObject* parent = nullptr);
    ~TCplMMCReader() override;

    // What the window shows: the text box, the gauge (visible, maximum, position).
    std::function<void(const QString&)> OnBoxText;
    std::function<void(bool, int, int)> OnGauge;
    // The compile window's system-node image request (every status tick).
    std::function<void()> RefreshSystemNodes;
    // A card status was decoded.
    std::function<void(const TCplMMCStatusTexts&)> OnCardStatus;

    // Starts a read; `fileName` empty reads into the box. Shows the card window's messages for bad
    // input and for a read that cannot start; false then.
    bool ReadBlocks(const QString& firstText, const QString& countText, const QString& fileName);
    // Asks a running read to stop at its next block (and a wait for the card status to end).
    void Cancel() { m_cancel = true; }
    void ClearCancel() { m_cancel = false; }
    bool CancelAsked() const { return m_cancel; }
    bool Reading() const { return m_reading; }
    // The link's state changed: a read the link ended before its last block failed, and the
    // user is told why.
    void LinkStateChanged();

    // Sends the card status request without waiting (needs the link open).
    bool RequestStatus();
    // Takes the reply to a status request when it is one; true when it was.
    bool TakeReply(const TZkNetRequest& reply);
    bool StatusWanted() const { return m_statusWanted; }
    std::int64_t WriteBlock() const { return m_writeBlock; }
    void ForgetWriteBlock() { m_writeBlock = -1; }

    ClockTimer& StatusTimer() { return m_statusTimer; }

private:
    void Block(std::uint32_t block, bool& stop, std::span<const std::uint8_t> data);
    void Finish();
    void Box(const QString& text);
    void Gauge(bool visible, int maximum, int position);
    bool LinkBusyStatus() const;

    TZkNetComm* m_link;
    ClockTimer m_statusTimer;
    QByteArray m_text;
    QString m_fileName;
    std::uint32_t m_first = 0;
    std::uint32_t m_count = 0;
    std::int64_t m_writeBlock = -1;
    bool m_cancel = false;
    bool m_reading = false;
    bool m_starting = false; // the link's read is being started (its state changes are not an end)
    bool m_statusWanted = true;
};
