/*
 * Decodes the card status reply into panel texts, tells from the controller status whether a card
 * can be read, and reads card blocks through the link into the text box or a file. ReadBlocks
 * checks the input and starts the link's read with a callback that hands each block to Block.
 * Block appends the block's text, moves the gauge and calls Finish at the last block. Finish shows
 * the text, or saves it to the file on a later clock tick. LinkStateChanged ends a read that the
 * link stopped early. Every way a read ends restarts the status timer and sets m_statusWanted, so
 * the window asks for the card status again through RequestStatus and TakeReply.
 */
#include "service/card_reader.h"

#include "link/net_commands.h"
#include "model/base/message_boxes.h"
#include "model/base/text_codec.h"
#include "platform/file_saver.h"
#include "service/logging.h"

namespace {

// A value stored high 16-bit word first, each word little-endian.
std::uint32_t HighWordFirst(std::span<const std::uint8_t> p, std::size_t at) {
    // The word at `at` is the high half, and each word's first byte is its low byte. Example:
    // bytes 01 00 02 00 give high 1 and low 2, so 0x00010002.
    const std::uint32_t high = std::uint32_t(p[at] | (p[at + 1] << 8));
    const std::uint32_t low = std::uint32_t(p[at + 2] | (p[at + 3] << 8));
    return (high << 16) | low;
}

const QString kUnknown = QStringLiteral("?");

} // namespace

std::optional<TZkMMCStatus> TZkMMCStatus::Decode(std::span<const std::uint8_t> payload) {
    // 33 bytes cover the marker byte plus the last value, which sits at offsets 29..32. Bytes
    // 9..16 and 21..24 are not decoded.
    if (payload.size() < 33 || payload[0] != 1) return std::nullopt;
    TZkMMCStatus s;
    s.End = HighWordFirst(payload, 1);
    s.WritePointer = HighWordFirst(payload, 5);
    s.ReadPointer = HighWordFirst(payload, 17);
    s.Reinsertion = HighWordFirst(payload, 25);
    s.Base = HighWordFirst(payload, 29);
    return s;
}

TCplMMCStatusTexts MMCStatusTexts(const TZkMMCStatus& status) {
    // Signed 64-bit arithmetic, so that an impossible status shows as "?" instead of wrapping.
    TCplMMCStatusTexts t;
    // End and WritePointer are byte addresses. Example: End 4096 and WritePointer 1024 leave 3072
    // bytes, which is 96 blocks of 32.
    const std::int64_t remaining = std::int64_t(status.End) - std::int64_t(status.WritePointer);
    t.RemainingBytes = remaining < 0 ? kUnknown : QString::number(remaining);
    t.RemainingBlocks = remaining < 0 ? kUnknown : QString::number(remaining / kMMCBlockSize);
    // Base is a block number, so it is multiplied by 32 to get bytes. Example: WritePointer 1024
    // and Base 10 give 1024 - 320 = 704 bytes written, which is write block 22.
    const std::int64_t written = std::int64_t(status.WritePointer) - std::int64_t(status.Base) * kMMCBlockSize;
    if (written < 0) {
        t.DataWritten = kUnknown;
        t.WriteBlock = kUnknown;
    } else {
        t.WriteBlockValue = written / kMMCBlockSize;
        t.DataWritten = QString::number(written);
        t.WriteBlock = QString::number(t.WriteBlockValue);
    }
    // This value has no negative check, so a Reinsertion below Base shows as a negative number.
    t.ReinsertionBlock = QString::number(std::int64_t(status.Reinsertion) - std::int64_t(status.Base));
    const std::int64_t read = std::int64_t(status.ReadPointer) - std::int64_t(status.Base);
    // ReadPointer is already a block number, so it is only offset from Base and not divided.
    t.ReadBlock = read < 0 ? kUnknown : QString::number(read);
    return t;
}

bool MMCCardPresent(const TZkControllerStatus& status) { return (status[csFlags] & kCardPresentMask) != 0; }

bool MMCCardReadable(const TZkControllerStatus& status) {
    if (!MMCCardPresent(status)) return false;
    // Error codes 14..17 make a present card unreadable. Any other code, 0 included, leaves it
    // readable.
    const int error = status[csErrorCode];
    return error < 14 || error > 17;
}

TZkNetRequest MMCStatusRequest() { return CardStatusRequest(); }

// A block that starts with 0x00 or 0xFF gives an empty text. A block with neither byte keeps all
// of its bytes.
QByteArray MMCBlockText(std::span<const std::uint8_t> block) {
    QByteArray out;
    for (std::uint8_t b : block) {
        if (b == 0x00 || b == 0xFF) break;
        out.append(char(b));
    }
    return out;
}

TCplMMCReader::TCplMMCReader(TZkNetComm* link, QObject* parent)
    : QObject(parent), m_link(link), m_statusTimer(this, [this] {
          // Stopped while it works; no system-node request while a command runs or repeats.
          m_statusTimer.stop();
          // The refresh is skipped on a tick when the link is busy or no callback is set. The
          // timer still restarts.
          if (!LinkBusyStatus() && RefreshSystemNodes) RefreshSystemNodes();
          m_statusTimer.start();
      }) {
    // The timer is not started here. Each end of a read starts it, and StatusTimer() gives the
    // window access to it.
    m_statusTimer.setInterval(kStatusIntervalMs);
}

// A read still running when the reader goes stops at its next block (the callback holds a
// guarded pointer).
TCplMMCReader::~TCplMMCReader() = default;

bool TCplMMCReader::LinkBusyStatus() const {
    const TZkNetStatus s = m_link->Status();
    // These are the states in which a request is still under way on the link.
    return s == nsExecuting || s == nsTimeout || s == nsRetrying;
}

void TCplMMCReader::Box(const QString& text) {
    if (OnBoxText) OnBoxText(text);
}

void TCplMMCReader::Gauge(bool visible, int maximum, int position) {
    if (OnGauge) OnGauge(visible, maximum, position);
}

bool TCplMMCReader::ReadBlocks(const QString& firstText, const QString& countText, const QString& fileName) {
    if (!m_link->IsOpen()) {
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return false;
    }
    // The previous text and any cancel are dropped before the input checks, so a refused call also
    // clears the old text.
    m_text.clear();
    m_cancel = false;
    bool ok = false;
    const qlonglong first = firstText.trimmed().toLongLong(&ok);
    if (!ok || first < 0 || first > kMaxFirstBlock) {
        ShowError(QStringLiteral("Bloco inicial incorreto."));
        return false;
    }
    const qlonglong count = countText.trimmed().toLongLong(&ok);
    // The upper bound keeps the count within std::uint32_t, so the cast below never truncates.
    if (!ok || count < 1 || count > 0xFFFFFFFFLL) {
        ShowError(QStringLiteral("Quantidade de blocos incorreta."));
        return false;
    }
    m_fileName = fileName;
    m_first = std::uint32_t(first);
    m_count = std::uint32_t(count);
    // With the timer stopped, no system-node request competes with the read.
    m_statusTimer.stop();
    m_reading = true;
    // StartMMCRead may raise link state changes. m_starting makes LinkStateChanged ignore them.
    m_starting = true;
    QPointer<TCplMMCReader> self(this);
    const bool started = m_link->StartMMCRead(first, m_count,
                                              [self](TZkNetComm*, std::uint32_t block, bool& stop,
                                                     std::span<const std::uint8_t> data, std::uint32_t, std::uint32_t) {
                                                  // The reader was destroyed while the link kept
                                                  // reading, so the link is told to stop.
                                                  if (!self) {
                                                      stop = true;
                                                      return;
                                                  }
                                                  self->Block(block, stop, data);
                                              });
    m_starting = false;
    if (!started) {
        m_reading = false;
        ShowError(QStringLiteral("Erro ao tentar iniciar leitura do cartão de memória."));
        m_statusTimer.start();
        return false;
    }
    // Block or Finish can end the read during StartMMCRead. The gauge and box then stay as that
    // ending left them.
    if (!m_reading) return true; // ended already (nothing to read)
    // The gauge maximum is clamped to the int range.
    Gauge(true, int(std::min<std::uint32_t>(m_count, 0x7FFFFFFF)), 0);
    Box(m_fileName.isEmpty() ? QStringLiteral("Lendo. Aguarde...")
                             : QStringLiteral("Aguarde...\r\n") + m_fileName + QStringLiteral("Lendo para arquivo.\r\n"));
    return true;
}

void TCplMMCReader::Block(std::uint32_t block, bool& stop, std::span<const std::uint8_t> data) {
    // A block that arrives after the read has ended stops the link.
    if (!m_reading) {
        stop = true;
        return;
    }
    // A cancel takes effect only when the next block arrives, and that block's data is discarded.
    if (m_cancel) {
        stop = true;
        m_reading = false;
        Box(QStringLiteral("** LEITURA CANCELADA **"));
        Gauge(false, 0, 0);
        m_statusWanted = true;
        m_statusTimer.start();
        return;
    }
    // The position is 1-based within the read. Example: first 100 and block 104 give position 5.
    Gauge(true, int(std::min<std::uint32_t>(m_count, 0x7FFFFFFF)), int(block - m_first + 1));
    m_text.append(MMCBlockText(data));
    // This is unsigned arithmetic. Example: first 100 and count 5 reach 104 - 100 = 4 >= 4, so
    // block 104 finishes the read. A count of 1 finishes on the first block.
    if (block - m_first >= m_count - 1) Finish();
}

void TCplMMCReader::LinkStateChanged() {
    // The read only counts as interrupted when the link no longer reports an active read outside
    // ReadBlocks' start.
    if (!m_reading || m_starting || m_link->MMCReadActive()) return;
    m_reading = false;
    Gauge(false, 0, 0);
    Box(QStringLiteral("** LEITURA INTERROMPIDA **"));
    m_statusWanted = true;
    m_statusTimer.start();
    const TZkNetStatus status = m_link->Status();
    qCWarning(lcService) << "the card read ended before its last block, status" << status;
    // Told once the link is done with the event that ended the read.
    ClockSingleShot(0, this, [status] {
        ShowError(QStringLiteral("A leitura do cartão de memória foi interrompida.\r\n") +
                  TZkNetComm::StatusToText(status, false));
    });
}

void TCplMMCReader::Finish() {
    m_reading = false;
    Gauge(false, 0, 0);
    if (!m_fileName.isEmpty()) {
        Box(QStringLiteral("Gravando arquivo..."));
        // Saved after the link is done with the block's reply, as the window's own message.
        const QByteArray text = m_text;
        const QString name = m_fileName;
        ClockSingleShot(0, this, [this, text, name] {
            QString reason;
            if (SaveFileBytes(name, text, &reason)) {
                ShowInfo(QStringLiteral("Arquivo gravado com sucesso."));
                // On failure the box keeps "Gravando arquivo...", and the reason goes to both the
                // log and the message.
                Box(QString());
            } else {
                qCWarning(lcService) << "saving the card data to" << name << "failed:" << reason;
                ShowError(WithReason(QStringLiteral("Erro ao gravar arquivo."), reason));
            }
        });
    } else {
        // The collected bytes are converted with FromAnsi before they are shown.
        Box(FromAnsi(m_text));
    }
    // Each end of a read asks for a fresh card status and resumes the timer.
    m_statusWanted = true;
    m_statusTimer.start();
}

bool TCplMMCReader::RequestStatus() {
    if (!m_link->IsOpen()) {
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return false;
    }
    // The wait lasts up to 3000 ms for a long operation to end. If it is still running, nothing is
    // sent.
    ClockWaitUntil([this] { return m_link->LinkState() != lsLongOperation; }, 3000);
    if (m_link->LinkState() == lsLongOperation) return false;
    // The old write block is forgotten until TakeReply decodes a new one.
    m_writeBlock = -1;
    return m_link->SendRequest(MMCStatusRequest(), 0);
}

bool TCplMMCReader::TakeReply(const TZkNetRequest& reply) {
    // Any other reply returns false, so the caller can route it elsewhere. A failed status reply
    // is also left alone.
    if (reply.Command != kCmdMemoryCard || reply.P(1) != kCardStatus || reply.Status != nsOk) return false;
    // Only the ReplyCount bytes the link received are decoded, not the whole reply buffer.
    const auto status = TZkMMCStatus::Decode(std::span<const std::uint8_t>(reply.Reply.data(), reply.ReplyCount));
    if (!status) return false;
    const TCplMMCStatusTexts texts = MMCStatusTexts(*status);
    m_writeBlock = texts.WriteBlockValue;
    m_statusWanted = false;
    if (OnCardStatus) OnCardStatus(texts);
    return true;
}
