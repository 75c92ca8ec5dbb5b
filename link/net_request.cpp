#include "link/net_request.h"

void CrcUpdate(std::uint16_t& crc, std::uint8_t byte) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) {
        const bool carry = crc & 1;
        crc >>= 1;
        if (carry) crc ^= 0xA001;
    }
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) CrcUpdate(crc, data[i]);
    return crc;
}

std::uint16_t Crc16(const QByteArray& data) {
    return Crc16(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
}

QByteArray BuildFrame(const TZkNetRequest& request, std::uint16_t netAddress) {
    const int n = request.ParamCount > 128 ? 128 : request.ParamCount;
    QByteArray frame;
    frame.reserve(n + 8);
    frame.append(char(0x02));
    frame.append(char(request.Sequence));
    frame.append(char(n + 5));
    frame.append(char(netAddress & 0xFF));
    frame.append(char(netAddress >> 8));
    frame.append(char(request.Command));
    frame.append(reinterpret_cast<const char*>(request.Params.data()), n);
    std::uint16_t crc = 0xFFFF;
    for (int i = 3; i < frame.size(); ++i) CrcUpdate(crc, std::uint8_t(frame[i]));
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}

std::uint8_t ExpectedReplyLength(const TZkNetRequest& request) {
    const int p1 = request.Params[0];
    switch (request.Command) {
    case 1: return std::uint8_t((p1 & 15) * 2 + 7);
    case 3:
    case 6: return std::uint8_t(p1 * 2 + 5);
    case 8: return p1 == 3 ? 6 : 38;
    case 2:
    case 4:
    case 7:
    case 16:
    case 19:
    case 20:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31: return 6;
    case 17: return 42;
    case 21: return std::uint8_t(p1 + 5);
    default: return 25;
    }
}

TZkNetStatus CheckReply(TZkNetRequest& request, const std::uint8_t* data, std::size_t size) {
    request.Reply.fill(0);
    request.ReplyCount = 0;
    const int expected = request.ReplyLength;
    // The length byte must announce exactly the expected reply, and its payload must fit the record.
    if (expected < 5 || size < std::size_t(expected) || data[2] + 3 != expected) return nsBadLength;
    const int l = data[2];
    const int payload = l - 2;
    if (payload > int(request.Reply.size())) return nsBadLength;
    if (Crc16(data + 3, std::size_t(l)) != 0) return nsBadCrc;
    if (data[1] != request.Sequence) return nsBadSequence;
    std::copy(data + 3, data + 3 + payload, request.Reply.begin());
    request.ReplyCount = std::uint8_t(payload);
    return nsOk;
}

QString StatusText(TZkNetStatus code, bool statistics) {
    switch (code) {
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
    default: return QStringLiteral("Erro (inespecífico) [%1]").arg(code);
    }
}

TZkStateText ControllerStateText(const TZkControllerStatus& status) {
    static const QColor red(255, 0, 0);
    switch (status[csErrorCode]) {
    case 0:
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
    const std::uint16_t base = model == 3 ? 0x2400 : 0x2500;
    return lowered ? std::uint16_t(base - kDisplayLoweredOffset) : base;
}

QString ByteToHex(std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

QString WordToHex(std::uint16_t w) { return QStringLiteral("%1").arg(w, 4, 16, QLatin1Char('0')).toUpper(); }

std::uint8_t ByteToBCD(int value) {
    if (value < 0 || value > 99) return 0;
    return std::uint8_t(((value / 10) << 4) | (value % 10));
}
