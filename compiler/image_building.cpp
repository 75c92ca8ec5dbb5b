// The program image: header, constants, device data, block code, CRC, statistics and report.

#include "compiler/program_compiler.h"

#include "model/base/byte_io.h"

#include <algorithm>
#include <array>

namespace {

// The form ZkConstToWords reads: "$12" (the tokeniser's hexadecimal) as "012H".
QString ConvertibleText(const QString& text) {
    // "$1F" becomes "01FH"; any other text passes unchanged.
    if (text.startsWith(u'$')) return QStringLiteral("0") + text.mid(1) + QLatin1Char('H');
    return text;
}

// 1-based position of the first character where the text stops being a decimal number
// ([+|-] digits [. digits] [e|E [+|-] digits]): "1.2.3" gives 4, the second point. When every
// character fits, the number is out of range or cut short: the text's length.
int FirstBadCharacter(const QString& text) {
    // Sign applies to the first character only: a sign, a digit or a point, and a point goes
    // straight to the fraction. After an exponent's sign only digits fit. "1e5x" returns 4, the x,
    // because the state reaches Exponent at the 5.
    enum { Sign, Mantissa, Fraction, ExponentSign, Exponent } state = Sign;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool digit = c >= u'0' && c <= u'9';
        bool fits = digit;
        switch (state) {
        case Sign:
            fits = fits || c == u'+' || c == u'-' || c == u'.';
            state = c == u'.' ? Fraction : Mantissa;
            break;
        case Mantissa:
            if (c == u'.') {
                fits = true;
                state = Fraction;
            } else if (c == u'e' || c == u'E') {
                fits = true;
                state = ExponentSign;
            }
            break;
        case Fraction:
            if (c == u'e' || c == u'E') {
                fits = true;
                state = ExponentSign;
            }
            break;
        case ExponentSign:
            fits = fits || c == u'+' || c == u'-';
            state = Exponent;
            break;
        case Exponent: break;
        }
        if (!fits) return int(i) + 1;
    }
    return int(text.size());
}

// A zero size gives "0.00%." instead of a division by zero.
QString Percent(double used, double size) {
    return QString::number(size > 0 ? used / size * 100.0 : 0.0, 'f', 2) + QStringLiteral("%.");
}

} // namespace

// Reflected CRC-16 with polynomial 0xA001, each byte taken least significant bit first. The
// running value is passed in and returned, so the image can be fed two bytes at a time.
std::uint16_t AeeCrc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

// m_wordCount only grows here. AeeBuildImage writes the header words below it directly into
// m_image.
bool TAeeIsolatedCompiler::PutWord(std::uint16_t word) {
    if (m_wordCount >= kAeeMaxImageWords) {
        AeeError(QStringLiteral("Excedeu limite de blocos + constantes + I2C."));
        return false;
    }
    m_image[std::size_t(m_wordCount++)] = word;
    return true;
}

// Each constant takes one word, or two for Longint and Real, and an 'extensor' constant takes
// none. A rejected constant is reported and still written as zero, so every constant after it
// keeps its word position.
bool TAeeIsolatedCompiler::PutConstants() {
    for (const TAeeConstant& k : m_constants) {
        if (k.TypeName == QLatin1String("extensor")) continue;
        const bool wide = k.TypeName == QLatin1String("Longint") || k.TypeName == QLatin1String("Real");
        std::array<std::uint8_t, 129> bytes{};
        int count = 0;
        bool ok = false;
        QString text = k.Value.trimmed();
        if (k.TypeName == QLatin1String("Real")) {
            ok = ZkConstToWords(ConvertibleText(text), dtReal, bytes, false, count);
            if (!ok)
                AeeError(QStringLiteral("Constante Real rejeitada(") + text + QStringLiteral(")") +
                         QString::number(FirstBadCharacter(text)));
        } else if (k.TypeName == QLatin1String("Longint")) {
            ok = ZkConstToWords(ConvertibleText(text), dtLongInt, bytes, false, count);
            if (!ok) AeeError(QStringLiteral("Constante Longint rejeitada(") + text + u')');
        } else {
            // A leading N or n is dropped, so "N100" is read as "100".
            if (text.startsWith(u'N') || text.startsWith(u'n')) text = text.mid(1);
            const TZkDataType type = k.TypeName == QLatin1String("Word") ? dtWord : dtInteger;
            ok = ZkConstToWords(ConvertibleText(text), type, bytes, false, count);
            // A Word written in hexadecimal may be read as an Inteiro operand, and the reverse.
            if (!ok) ok = ZkConstToWords(ConvertibleText(text), type == dtWord ? dtInteger : dtWord, bytes, false, count);
            if (!ok) AeeError(QStringLiteral("Constante Inteiro/Word rejeitada(") + k.Value + u')');
        }
        if (!ok) bytes.fill(0);
        // The first word is bytes 0 and 1 little-endian; a wide constant adds bytes 2 and 3 as a
        // second word.
        if (!PutWord(GetU16LE(bytes.data()))) return false;
        if (wide && !PutWord(GetU16LE(bytes.data() + 2))) return false;
    }
    return true;
}

// For each opcode-131 block in block order, writes four words (bus address, read address, write
// address, step count) and then the device's codes.
bool TAeeIsolatedCompiler::PutDeviceData() {
    for (TAeeBlock& b : m_blocks) {
        if (b.Opcode != 131) continue;
        SetCurrent(b);
        const TAeeI2cDevice* device = nullptr;
        for (const TAeeI2cDevice& d : m_devices)
            if (d.Name.compare(b.Device, Qt::CaseInsensitive) == 0) device = &d;
        if (!device) {
            AeeError(QStringLiteral("Dispositivo I2C não encontrado em I2C_DESC.TXT: ") + b.Device);
            // A missing device is reported and writes no words; the remaining blocks are still
            // written.
            continue;
        }
        // Finds the first of the given parameters the block has and turns it into an address by
        // its kind. A constant is at FlashBase + 106 + 2*index, a variable at RamStart + 2*index,
        // an absolute is its own number, a table is its RAM address, and an unset one is FlashEnd.
        // When none is present the result is otherwise.
        auto address = [&](const QStringList& names, int otherwise) {
            for (const QString& n : names)
                if (const TAeeParameter* p = b.FindParameter(n)) {
                    switch (p->Kind) {
                    case TAeeOperandKind::Constant: return m_layout.FlashBase + 106 + 2 * p->Index;
                    case TAeeOperandKind::Variable: return m_layout.RamStart + 2 * p->Index;
                    case TAeeOperandKind::Absolute: return p->Index;
                    case TAeeOperandKind::Table: return int(m_tables[std::size_t(p->Index)].Address);
                    case TAeeOperandKind::None: return int(m_layout.FlashEnd);
                    }
                }
            return otherwise;
        };
        // This address stands for a missing input or output, and the range checks below leave it
        // out.
        const int idle = m_layout.RamTop + 126;
        const int bus = address({QStringLiteral("Endereço")}, 0);
        const int in = address({QStringLiteral("Temperatura"), QStringLiteral("Umidade"), QStringLiteral("Parâmetro"),
                                QStringLiteral("Entrada"), QStringLiteral("E"), QStringLiteral("U"), QStringLiteral("P")},
                               idle);
        const int out = address({QStringLiteral("Saída"), QStringLiteral("S")}, idle);
        // The bus address must be at least FlashBase + 96. A lower one is reported, but its words
        // are still written.
        if (bus < m_layout.FlashBase + 96) AeeError(QStringLiteral("Endereço incorreto em um bloco I2C."));
        // Variable n is at RamStart + 2n, so this is V255's address. A read or write variable past
        // it is reported.
        const int v255 = m_layout.RamStart + 2 * 255;
        if (in != idle && in > v255) AeeError(QStringLiteral("Variavel de leitura I2C fora do limite de endereço (>V255)."));
        if (out != idle && out > v255)
            AeeError(QStringLiteral("Variavel de escrita I2C fora do limite de endereço (>V255)."));
        if (!PutWord(std::uint16_t(bus)) || !PutWord(std::uint16_t(in)) || !PutWord(std::uint16_t(out)) ||
            !PutWord(std::uint16_t(device->StepCount)))
            return false;
        for (std::uint16_t code : device->Codes)
            if (!PutWord(code)) return false;
    }
    return true;
}

// Words 0 to 52 are kept for the header. After them come the constants, the device data, an end
// word 0, the block code, another 0 and NV + 2 zero words. The header is filled last because it
// points into those sections.
bool TAeeIsolatedCompiler::AeeBuildImage() {
    m_pageId = m_blockId = 0;
    const TAeeI2cReadResult devices = AeeReadDeviceFile(DeviceFileName);
    if (!devices.Ok) {
        AeeError(devices.Error);
        return false;
    }
    m_devices = devices.Devices;
    m_terms = ComputeTerms();
    const Terms& t = m_terms;
    const TAeeMemoryLayout& l = m_layout;
    // Byte address of an image word, 2 bytes per word from FlashBase. Word 53, the first constant,
    // is at FlashBase + 106, the value header word 12 holds.
    auto address = [&](int word) { return std::uint16_t(l.FlashBase + 2 * word); };

    // The whole buffer is zeroed, so header words not set below (15 to 17) stay 0.
    std::fill(m_image.begin(), m_image.end(), 0);
    m_wordCount = 53;
    if (!PutConstants()) return false;
    const int afterConstants = m_wordCount;
    if (!PutDeviceData()) return false;
    // The block identities are cleared so that errors from here on name no block.
    m_pageId = m_blockId = 0;
    // endMark is the image index of the 0 word written next, and header word 11 points to it.
    const int endMark = m_wordCount;
    if (!PutWord(0)) return false;
    m_codeStart = address(m_wordCount);
    // Constants and device data together may use at most FlashWords - 80 words before any block
    // code is added. Each block is then checked against FlashWords - 10.
    if (m_wordCount > l.FlashWords - 80) {
        AeeError(QStringLiteral("Excedeu limite de constantes + I2C."));
        return false;
    }
    int blocks = 0;
    for (int i = 0; i < int(m_blocks.size()); ++i) {
        AeeGenerateBlock(i);
        const TAeeBlock& b = m_blocks[std::size_t(i)];
        // Blocks that generate no code are left out of the block count in the statistics.
        if (!b.Code.empty()) ++blocks;
        for (std::uint16_t w : b.Code)
            if (!PutWord(w)) return false;
        if (m_wordCount > l.FlashWords - 10) {
            AeeError(QStringLiteral("Excedeu limite de blocos + constantes + I2C."));
            return false;
        }
    }
    m_pageId = m_blockId = 0;
    if (!PutWord(0)) return false;
    const int afterCode = m_wordCount;
    for (int i = 0; i < t.NV + 2; ++i)
        if (!PutWord(0)) return false;

    // Header.
    Hw.SerialFormat = std::uint16_t(Hw.SerialFormat | 0x1000);
    auto& w = m_image;
    // Byte length from word 2 to the end: 100 words give 2*100 - 4 = 196.
    w[1] = std::uint16_t(2 * m_wordCount - 4);
    // Words 2 to 5 step down from VT by SZ each time. With VT 1000 and SZ 64 they are 936, 872,
    // 808 and 744.
    w[2] = std::uint16_t(t.VT - t.SZ);
    w[3] = std::uint16_t(w[2] - t.SZ);
    w[4] = std::uint16_t(w[3] - t.SZ);
    w[5] = std::uint16_t(w[4] - t.SZ);
    w[6] = std::uint16_t(t.SZ / 2);
    w[7] = std::uint16_t(t.NI);
    w[8] = std::uint16_t(t.MS);
    w[9] = std::uint16_t(t.Word9);
    w[10] = std::uint16_t(t.NV + 1);
    w[11] = address(endMark);
    w[12] = std::uint16_t(l.FlashBase + 106);
    w[13] = address(afterConstants);
    w[14] = 0xFFFF;
    const auto name = Hw.ProgramNameBytes();
    // The program name's bytes are packed two per word, first byte low, into words 18 to 21.
    for (int i = 0; i < 4; ++i)
        w[std::size_t(18 + i)] = std::uint16_t(name[std::size_t(2 * i)] | name[std::size_t(2 * i + 1)] << 8);
    w[22] = std::uint16_t(Hw.AuthorCode);
    // "or" read as bitwise OR: the flags with bit 0 (bits 0 and 1 with the card), bit 14 with
    // the display.
    w[23] = std::uint16_t(Hw.IoFlags | (m_card ? 3 : 1) | (m_display ? 0x4000 : 0));
    w[24] = Hw.DaResolution;
    w[25] = Hw.DaModes;
    w[26] = Hw.AdModes;
    w[27] = Hw.SerialFormat;
    w[28] = 0x3008;
    w[29] = std::uint16_t(l.FlashBase + 88);
    w[30] = std::uint16_t(l.FlashBase + 92);
    w[31] = std::uint16_t(l.FlashBase + 96);
    w[32] = 0x4030;
    w[33] = std::uint16_t(l.FlashBase + 100);
    w[34] = 0x4030;
    w[35] = std::uint16_t(l.FlashBase + 102);
    w[36] = 0x4030;
    w[37] = std::uint16_t(l.FlashBase + 104);
    w[38] = address(afterCode);
    w[39] = 0x3132;
    w[40] = Hw.ExtraPortSpeeds;
    w[41] = Hw.AnalogOptions;
    w[42] = w[43] = 0xFFFF;
    w[44] = w[46] = w[48] = 0xC312;
    // Words 45, 47 and 49 to 52 depend on the model; words 44, 46 and 48 are the same for every
    // model.
    const std::uint16_t tail = Model == mdl300 ? 0x0110 : 0x4130;
    for (int i : {45, 47, 49, 50, 51, 52}) w[std::size_t(i)] = tail;

    // CRC over words 2 to the last, low byte first, with word 14 holding the code start.
    w[14] = m_codeStart;
    std::uint16_t crc = 0xFFFF;
    // The CRC starts at 0xFFFF and covers words 2 to m_wordCount - 1, so word 0 (the CRC) and word
    // 1 (the length) are outside it.
    for (int i = 2; i < m_wordCount; ++i) {
        const std::uint8_t bytes[2] = {std::uint8_t(w[std::size_t(i)] & 0xFF), std::uint8_t(w[std::size_t(i)] >> 8)};
        crc = AeeCrc16(bytes, 2, crc);
    }
    w[0] = crc;
    // Word 14 goes back to 0xFFFF afterwards, so the image holds 0xFFFF where the CRC saw the code
    // start; the code start stays in m_codeStart.
    w[14] = 0xFFFF;
    m_crc = crc;

    m_stats = {};
    m_stats.Flags = m_card ? 1 : 0;
    m_stats.FlashUsed = m_wordCount - 1;
    m_stats.FlashWords = l.FlashWords;
    // RAM in use is taken from the terms: MT + 4*SZ + 4*(NV + 1) - VT, set against the size MT -
    // RS.
    m_stats.RamUsed = t.MT + 4 * t.SZ + 4 * (t.NV + 1) - t.VT;
    m_stats.RamSize = t.MT - t.RS;
    m_stats.Blocks = blocks;
    m_stats.FlashWordsBy7 = l.FlashWords / 7;
    m_stats.NodeCapacity = 8 * t.SZ;
    m_stats.VariableTableSize = 2048;
    m_stats.Variables = t.NV;
    m_stats.VariablesPossible = t.Possible;
    m_stats.ModuleSlots = t.MS;
    m_stats.VariableEntries = int(m_bitOfNode.size());
    int names = 0;
    for (const TAeeNodeName& n : m_nodeNames)
        if (!n.Name.isEmpty()) ++names;
    m_stats.NodeNames = names;
    m_stats.Constants = int(m_constants.size());

    // The report comes before the last two checks. Those checks only raise errors, and the build
    // returns true either way.
    Report();
    if (t.Possible < t.NV + 1) AeeError(QStringLiteral("Área ocupada por variáveis excede memória disponível."));
    if (8 * t.SZ > 2048) AeeError(QStringLiteral("Erro. Número excessivo de nodos."));
    return true;
}

// Writes the summary between two 48-dash rules, with each label padded to 34 characters so the
// values line up. The model line says Zlk200 for any model other than 201 and 300.
void TAeeIsolatedCompiler::Report() {
    const QString rule(48, u'-');
    auto label = [](const char* text) {
        QString s = QString::fromUtf8(text);
        return s.leftJustified(34, u' ');
    };
    AeeReport(rule);
    AeeReport(Model == mdl201   ? QStringLiteral("Programa compilado para Zlk201.")
              : Model == mdl300 ? QStringLiteral("Programa compilado para Zlk300.")
                                : QStringLiteral("Programa compilado para Zlk200."));
    if (m_card) AeeReport(QStringLiteral("Programa utiliza MMC."));
    if (m_display) AeeReport(QStringLiteral("Programa utiliza IHM."));
    AeeReport(label("Ocupação da FLASH") + Percent(m_stats.FlashUsed, m_stats.FlashWords));
    AeeReport(label("Ocupação da RAM") + Percent(m_stats.RamUsed, m_stats.RamSize));
    AeeReport(label("Qnt blocos/instruções") + QString::number(m_stats.Blocks));
    AeeReport(label("Qnt nodos total (usr + sys)") + QString::number(m_stats.NodeCapacity));
    AeeReport(label("Qnt variáveis total") + QString::number(m_stats.Variables));
    AeeReport(label("Qnt Var possível neste programa") + QString::number(m_stats.VariablesPossible));
    AeeReport(rule);
}
