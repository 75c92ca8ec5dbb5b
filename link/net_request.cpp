/*
 * Builds request frames and checks replies for the link, and turns status codes, controller states
 * and values into display text. A frame is a start byte, the sequence, a length byte, the two-byte
 * net address low first, the command, up to 128 parameters and a CRC low byte then high byte over
 * the address, command and parameters; CheckReply expects the same layout back, with the reply
 * length worked out beforehand by ExpectedReplyLength.
 */
#include "link/net_request.h"

#include "link/net_commands.h"

#include <algorithm>

namespace {

// The CRC's step for each value of the low byte, so that a byte takes one look-up instead of
// eight shifts.
constexpr std::array<std::uint16_t, 256> CrcTable() {
    // Built at compile time.
    std::array<std::uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        auto crc = std::uint16_t(i);
        // One bit step: shift right and apply the constant whenever the bit shifted out was set.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
        table[std::size_t(i)] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = CrcTable();

} // namespace

void CrcUpdate(std::uint16_t& crc, std::uint8_t byte) { crc = std::uint16_t((crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF]); }

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size) {
    // Starting at 0xFFFF with no final step, the CRC of data followed by its own CRC, low byte
    // first, comes out 0, which CheckReply relies on.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) CrcUpdate(crc, data[i]);
    return crc;
}

std::uint16_t Crc16(const QByteArray& data) {
    return Crc16(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
}

int WriteFrame(const TZkNetRequest& request, std::uint16_t netAddress, std::uint8_t* out) {
    // Parameters beyond 128 are left out of the frame.
    const int n = request.ParamCount > 128 ? 128 : request.ParamCount;
    out[0] = 0x02;
    out[1] = request.Sequence;
    // Length byte counts address, command, parameters and CRC: 2 parameters give 7 and a 10-byte
    // frame.
    out[2] = std::uint8_t(n + 5);
    out[3] = std::uint8_t(netAddress & 0xFF);
    out[4] = std::uint8_t(netAddress >> 8);
    out[5] = request.Command;
    std::copy_n(request.Params.begin(), n, out + 6);
    const std::uint16_t crc = Crc16(out + 3, std::size_t(n + 3));
    out[n + 6] = std::uint8_t(crc & 0xFF);
    out[n + 7] = std::uint8_t(crc >> 8);
    return n + 8;
}

QByteArray BuildFrame(const TZkNetRequest& request, std::uint16_t netAddress) {
    // Written in a buffer of kMaxFrameSize bytes, then cut to the length WriteFrame returns.
    QByteArray frame(kMaxFrameSize, Qt::Uninitialized);
    frame.resize(WriteFrame(request, netAddress, reinterpret_cast<std::uint8_t*>(frame.data())));
    return frame;
}

std::uint8_t ExpectedReplyLength(const TZkNetRequest& request) {
    // The first parameter sizes the reply for several commands.
    const int p1 = request.Params[0];
    switch (request.Command) {
    // Example: p1 = 3 gives 3*2+7 = 13; a read-block with p1 = 10 gives 25.
    case kCmdReadData: return std::uint8_t((p1 & 15) * 2 + 7);
    case kCmdReadBlock:
    case kCmdReadRam: return std::uint8_t(p1 * 2 + 5);
    case kCmdMemoryCard: return p1 == kCardStart ? 6 : 38;
    case kCmdForce:
    case kCmdWriteValue:
    case kCmdSetClock:
    case kCmdControl:
    case kCmdEraseFlashSector:
    case kCmdWriteFlash:
    case kCmdConfigBlock:
    case kCmdConfigTable:
    case kCmdSetAccessPassword:
    case kCmdWriteParameters:
    case kCmdFirmware: return 6;
    case kCmdStatus: return 42;
    case kCmdReadFlash: return std::uint8_t(p1 + 5);
    default: return 25;
    }
}

TZkNetStatus CheckReply(TZkNetRequest& request, const std::uint8_t* data, std::size_t size) {
    // Cleared first, so any failed check leaves an empty reply.
    request.Reply.fill(0);
    request.ReplyCount = 0;
    const int expected = request.ReplyLength;
    // The length byte must announce exactly the expected reply, and its payload must fit the record.
    if (expected < 5 || size < std::size_t(expected) || data[2] + 3 != expected) return nsBadLength;
    const int l = data[2];
    const int payload = l - 2;
    if (payload > int(request.Reply.size())) return nsBadLength;
    // Covers the address through the CRC, so a correct frame comes out 0.
    if (Crc16(data + 3, std::size_t(l)) != 0) return nsBadCrc;
    // The sequence is checked only after the frame proved intact.
    if (data[1] != request.Sequence) return nsBadSequence;
    // The payload starts at the address bytes; the CRC is left out.
    std::copy(data + 3, data + 3 + payload, request.Reply.begin());
    request.ReplyCount = std::uint8_t(payload);
    return nsOk;
}

QString StatusText(TZkNetStatus code, bool statistics) {
    switch (code) {
    // Some codes read differently in statistics.
    case 0: return statistics ? QStringLiteral("OK") : QStringLiteral("Erro (tente novamente)");
    case 1: return QStringLiteral("Sem drive de comunicação definido");
    case 2: return QStringLiteral("Executando comando...");
    case 3: return QStringLiteral("Erro interno (envio)");
    case 4: return QStringLiteral("Erro interno (recebimento)");
    case 5: return QStringLiteral("Resp. tamanho incorreto");
    case 6: return QStringLiteral("Resp. com CRC incorreto");
    case 7: return QStringLiteral("Resp. com sequencial incorreto");
    case 8: return QStringLiteral("Time-out de resposta");
    case 9: return QStringLiteral("Resposta inválida");
    case 10: return QStringLiteral("Resposta não suportada pelo programa");
    case 11: return QStringLiteral("Erro ao tentar conexão");
    case 12: return QStringLiteral("Falha de comunicação");
    case 13: return QStringLiteral("Falha de conexão com o Zlk");
    case 14: return QStringLiteral("Muitos erros consecutivos durante monitoração");
    case 15: return QStringLiteral("Zlk reporta erro de execução do comando");
    case 16: return QStringLiteral("Falha ao apagar setor de memória no Zlk");
    case 17: return QStringLiteral("Falha ao gravar setor de memória no Zlk");
    case 18: return QStringLiteral("Erro de gravação - \"Código 005\"");
    case 19: return QStringLiteral("Bloco de memória MMC indisponível para leitura");
    case 20: return statistics ? QStringLiteral("Cancelado pelo usuário") : QStringLiteral("Cancelado");
    case 21: return QStringLiteral("Falha de inicialização do modem");
    case 22: return QStringLiteral("Falha de conexão via modem");
    case 23: return statistics ? QStringLiteral("Retentativas") : QStringLiteral("Retentativa");
    // Unknown codes show their number.
    default: return QStringLiteral("Erro (inespecífico) [%1]").arg(code);
    }
}

TZkStateText ControllerStateText(const TZkControllerStatus& status) {
    static const QColor red(255, 0, 0);
    switch (status[csErrorCode]) {
    case 0:
        // No error: the running flag picks bright or dark green.
        if (status[csFlags] & csfRunning) return {QStringLiteral("Executando"), QColor(0, 255, 0)};
        return {QStringLiteral("Parado"), QColor(0, 128, 0)};
    case 8: return {QStringLiteral("CRC do aplicativo incorreto"), red};
    case 14: return {QStringLiteral("MMC não contém arquivo LOGZK200.CSV"), red};
    case 15: return {QStringLiteral("Arquivo LOG está cheio"), red};
    case 16: return {QStringLiteral("Cartão MMC não suportado"), red};
    case 17: return {QStringLiteral("MMC não está formatado como FAT16"), red};
    case 18: return {QStringLiteral("Firmware não suporta o aplicativo"), red};
    default: return {QStringLiteral("(Erro desconhecido)"), red};
    }
}

std::uint16_t DisplayBaseAddress(int model, bool lowered) {
    // Model 3 starts at 0x2400, others at 0x2500; lowered moves it down by kDisplayLoweredOffset.
    const std::uint16_t base = model == 3 ? 0x2400 : 0x2500;
    return lowered ? std::uint16_t(base - kDisplayLoweredOffset) : base;
}

// Two upper-case digits: 10 gives "0A".
QString ByteToHex(std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

QString WordToHex(std::uint16_t w) { return QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper(); }

std::uint8_t ByteToBCD(int value) {
    // Out-of-range values give 0, the same as an input of 0; 42 gives 0x42.
    if (value < 0 || value > 99) return 0;
    return std::uint8_t(((value / 10) << 4) | (value % 10));
}
