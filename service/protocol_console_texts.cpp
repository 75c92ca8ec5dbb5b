/*
 * Parses the manual console's three edits into a request, previews its frame bytes, caps the
 * console log, lists the link's error counters, and checks and runs the flash copy.
 * BuildManualRequest judges each edit on its own and records the outcome in flags that CanSend
 * combines. ManualFrameTexts then formats the frame that BuildFrame makes from that request.
 * CheckFlashCopy only validates and returns a plan. RunFlashCopy shows the plan's error or
 * warnings, asks before a write and hands the plan to the link.
 */
#include "service/protocol_console_texts.h"

#include "model/base/message_boxes.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
// A number or nothing: a typo must not turn into a byte that gets sent.
std::optional<qlonglong> Number(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString ByteText(std::uint8_t b, bool hex) {
    return hex ? QStringLiteral("%1").arg(b, 2, 16, QChar('0')).toUpper() : QString::number(b);
}
} // namespace

TZkManualRequest BuildManualRequest(const QString& command, const QString& params, const QString& replyLength) {
    TZkManualRequest out;
    const auto cmd = Number(command);
    // A bad or out-of-range command becomes 255. 255 also counts as invalid, so typing 255 is
    // refused as well.
    const qlonglong c = cmd && *cmd >= 0 && *cmd <= 255 ? *cmd : 255;
    out.Request.Command = std::uint8_t(c);
    out.CommandValid = c != 255;
    if (!replyLength.trimmed().isEmpty()) {
        const auto n = Number(replyLength);
        // The function returns at once here, so the parameters stay unparsed and ParamsValid stays
        // false.
        if (!n || *n < 0 || *n > kManualMaxReply) {
            out.Reply = TZkManualRequest::ReplyInvalid;
            return out;
        }
        out.Reply = TZkManualRequest::ReplyValid;
        out.Request.ReplyLength = std::uint8_t(*n);
        // An empty reply edit leaves ReplyEmpty, along with the request's own reply length and
        // tag.
        out.Request.Tag = tagOwnReplyLength;
    }
    static const QRegularExpression separators(QStringLiteral("[\\s,/;]+"));
    // Example: "1, 2;3" splits into three pieces.
    const QStringList pieces = params.trimmed().split(separators, Qt::SkipEmptyParts);
    out.ParamsValid = pieces.size() <= kManualMaxParams;
    int count = 0;
    for (const QString& piece : pieces) {
        const auto v = Number(piece);
        // Values from -127 to -1 are sent as their low byte. Example: -1 becomes 0xFF.
        if (!out.ParamsValid || !v || *v < -127 || *v > 255) {
            out.ParamsValid = false;
            break;
        }
        // SetP numbers the parameters from 1.
        out.Request.SetP(++count, std::uint8_t(*v & 0xFF));
    }
    // When the parameters are invalid, the count still reflects the pieces typed, capped at 128.
    out.Request.ParamCount = std::uint8_t(out.ParamsValid ? count : std::min<qsizetype>(pieces.size(), kManualMaxParams));
    out.Request.SubTag = subTagNoDispatch;
    return out;
}

TZkManualFrameTexts ManualFrameTexts(const TZkManualRequest& built, std::uint16_t netAddress, bool hex) {
    TZkManualFrameTexts t;
    // STX is always 2. The sequence number is unknown until the request is sent.
    t.Stx = ByteText(2, hex);
    t.Seq = QStringLiteral("?");
    t.Cmd = ByteText(built.Request.Command, hex);
    // With invalid parameters, the size, address, parameter and CRC panels stay empty.
    if (!built.ParamsValid) return t;
    const QByteArray frame = BuildFrame(built.Request, netAddress);
    const auto at = [&](int i) { return std::uint8_t(frame[i]); };
    // The frame is read at fixed offsets: byte 2 is the size, bytes 3 and 4 the address,
    // parameters start at byte 6, and the CRC is in the last two bytes.
    t.Tam = ByteText(at(2), hex);
    t.AddrLo = ByteText(at(3), hex);
    t.AddrHi = ByteText(at(4), hex);
    QStringList params;
    for (int i = 0; i < built.Request.ParamCount; ++i) params << ByteText(at(6 + i), hex);
    t.Params = params.join(QLatin1Char(' '));
    t.CrcLo = ByteText(at(int(frame.size()) - 2), hex);
    t.CrcHi = ByteText(at(int(frame.size()) - 1), hex);
    return t;
}

void AppendManualLog(QStringList& log, const QString& line) {
    while (log.size() > kManualLogLines) log.removeFirst();
    log << line;
}

std::vector<std::pair<QString, QString>> ErrorStatisticsList(const TZkNetComm& link) {
    std::array<std::uint32_t, kZkNetStatusCount> counters{};
    link.GetErrorStatistics(counters);
    std::vector<std::pair<QString, QString>> rows;
    // Codes run from 0 to 23, fewer if the counter array is shorter. nsExecuting is left out.
    for (int code = 0; code <= 23 && code < int(counters.size()); ++code) {
        if (code == nsExecuting) continue;
        rows.emplace_back(TZkNetComm::StatusToText(TZkNetStatus(code), true), QString::number(counters[std::size_t(code)]));
    }
    return rows;
}

TZkFlashCopyPlan CheckFlashCopy(int operation, const QString& fileName, const QString& addressHex, const QString& wordsText,
                                bool zlk200) {
    TZkFlashCopyPlan plan;
    const QString name = fileName.trimmed();
    if (name.isEmpty()) {
        plan.Error = QStringLiteral("Defina o nome do arquivo.");
        return plan;
    }
    // Only the write needs the source file to exist. A read creates its file.
    if (operation == 1 && !QFileInfo(name).isFile()) {
        plan.Error = QStringLiteral("Arquivo binário de origem não existe.");
        return plan;
    }
    bool ok = false;
    // The address is parsed as hexadecimal. Example: "1200" gives 0x1200, the lowest address
    // without a warning.
    const qlonglong address = addressHex.trimmed().toLongLong(&ok, 16);
    if (!ok || address < 0 || address > 0xFFFF) {
        plan.Error = QStringLiteral("Endereço inicial incorreto");
        return plan;
    }
    plan.Address = std::uint16_t(address);
    if (address < 0x1200) plan.Warnings << QStringLiteral("Atenção. Endereço inicial abaixo de 1200h.");
    if (operation == 1) {
        // Whole words only; an odd last byte is refused rather than dropped unsaid.
        const qint64 size = QFileInfo(name).size();
        // Example: a 10-byte file writes 5 words. An empty file, an odd size, or 131072 bytes or
        // more is refused.
        if (size % 2 != 0 || size / 2 > 65535 || size == 0) {
            plan.Error = QStringLiteral("Quantidade incorreta");
            return plan;
        }
        plan.Words = int(size / 2);
        return plan;
    }
    const qlonglong words = wordsText.trimmed().toLongLong(&ok);
    // The byte count of a flash read is 16-bit: 32768 words or more cannot be read in one go.
    if (!ok || words < 1 || words > 32767) {
        plan.Error = QStringLiteral("Quantidade incorreta");
        return plan;
    }
    // The 23936-word warning applies only to zlk200.
    if (words > 23936 && zlk200) plan.Warnings << QStringLiteral("Atenção. Quantidade maior que 23936.");
    plan.Words = int(words);
    return plan;
}

namespace {
// The copy reports its success itself; a copy the link cut off says why.
bool ShowLinkFailure(const TZkNetComm& link, bool done) {
    const TZkNetStatus status = link.Status();
    // A failure is explained only when the link ended in a state other than ok, executing or
    // retrying.
    if (!done && status != nsOk && status != nsExecuting && status != nsRetrying)
        ShowError(QStringLiteral("A cópia de memória flash não foi concluída.\r\n") +
                  TZkNetComm::StatusToText(status, false));
    return done;
}
} // namespace

bool RunFlashCopy(TZkNetComm& link, int operation, const QString& fileName, const QString& addressHex,
                  const QString& wordsText, bool zlk200) {
    const TZkFlashCopyPlan plan = CheckFlashCopy(operation, fileName, addressHex, wordsText, zlk200);
    if (!plan.Error.isEmpty()) {
        ShowError(plan.Error);
        return false;
    }
    for (const QString& warning : plan.Warnings) AskWarning(warning, 0, true);
    const QString name = fileName.trimmed();
    if (operation == 1) {
        const QString question = QStringLiteral("Confirma operação de ESCRITA de ") + QString::number(plan.Words) +
                                 QStringLiteral(" WORD a partir ") + QStringLiteral("do endereço ") +
                                 QStringLiteral("%1").arg(plan.Address, 4, 16, QChar('0')).toUpper() +
                                 QStringLiteral("h na memória do Zlk atualmente conectado à janela do compilador?");
        if (!Ask(question)) return false;
        return ShowLinkFailure(link, link.WriteFileToFlash(name, plan.Address, plan.Words));
    }
    // A read takes a byte count. Example: 32767 words give 65534 bytes.
    return ShowLinkFailure(link, link.ReadFlashToFile(name, plan.Address, plan.Words * 2));
}
