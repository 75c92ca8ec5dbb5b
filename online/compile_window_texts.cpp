/*
 * Turns the controller's raw status block, the compiler's statistics and the hardware
 * configuration into the captions, colours and gauge values that the compile window shows.
 * Multi-byte fields are read little-endian from the status bytes. Analogue readings are scaled to
 * volts or degrees and become needles whose colour marks whether they lie in range. When the input
 * is invalid, each builder returns its struct with only the cleared defaults, so the window can
 * clear itself from the same call.
 */
#include "online/compile_window_texts.h"

#include "model/base/text_codec.h"

#include <QFileInfo>

#include <cmath>

namespace {

// The window's colours are given as Windows colour values (blue in the high byte).
QColor WinColor(std::uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// WinColor swaps the bytes, so 0x0000FF gives QColor(255, 0, 0) and 0x90FFFF gives QColor(255,
// 255, 0x90).
const QColor kGrey = WinColor(0x808080);
const QColor kRed = WinColor(0x0000FF);
const QColor kNeedle = WinColor(0x90FFFF);
const QColor kDarkGreen = WinColor(0x004000);

// Low byte first: bytes 0x34 and 0x12 give 0x1234.
std::uint16_t Word(const TZkControllerStatus& s, int offset) {
    return std::uint16_t(s[std::size_t(offset)] | (s[std::size_t(offset) + 1] << 8));
}

QString Hex2(std::uint8_t b) { return QString::asprintf("%02X", unsigned(b)); }

// Needle positions are in tenths, so 3.098 V lies at 31.
int NeedlePosition(double v) { return int(std::nearbyint(v * 10.0)); }

TCplNeedle Needle(double v, const char* format, double low, double high) {
    TCplNeedle n;
    n.shown = true;
    n.position = NeedlePosition(v);
    n.text = QString::asprintf(format, v);
    // The range is inclusive. A reading outside it turns the needle red.
    n.color = (v >= low && v <= high) ? kNeedle : kRed;
    return n;
}

// A hidden needle: not marked shown, and grey.
TCplNeedle Cleared() {
    TCplNeedle n;
    n.color = kGrey;
    return n;
}

} // namespace

TCplLamp CplProgramStateLamp(TCplProgramState state, bool haveCompiler) {
    if (!haveCompiler) return {QString(), kGrey};
    switch (state) {
    case psNoProgram: return {QStringLiteral("(sem programa carregado)"), kGrey};
    case psCompileErrors: return {QStringLiteral("Erro(s) de compilação"), kRed};
    case psCompiled: return {QStringLiteral("Ok"), WinColor(0x008000)};
    case psSent: return {QStringLiteral("Ok - Enviado ao Zlk"), WinColor(0x00FF00)};
    case psOtherModel: return {QStringLiteral("Versão incompatível com o modelo de Zlk"), kRed};
    default: return {QString(), kGrey};
    }
}

// Both strings empty gives crcNone. When only one is empty, the other side's state is reported.
// When both are present, they are compared as text.
TCplCrcState CplCrcState(const QString& remoteCrc, const QString& localCrc) {
    if (remoteCrc.isEmpty() && localCrc.isEmpty()) return crcNone;
    if (localCrc.isEmpty()) return crcRemoteOnly;
    if (remoteCrc.isEmpty()) return crcLocalOnly;
    return remoteCrc == localCrc ? crcEqual : crcDifferent;
}

// Other states give an invalid QColor, which means no mark colour.
QColor CplCrcMarkColor(TCplCrcState state) {
    if (state == crcDifferent) return kRed;
    if (state == crcEqual) return WinColor(0x00BF00);
    return QColor();
}

// A mismatch is reported only when the program is valid and both addresses are known.
bool CplNetAddressMismatch(TCplProgramState state, const QString& statusAddress, const QString& programAddress) {
    if (!CplProgramValid(state) || statusAddress.isEmpty() || programAddress.isEmpty()) return false;
    return statusAddress != programAddress;
}

// For "/a/b/prog.txt", a maximised window gets "… - prog.txt" and a normal one gets "… -
// [prog.txt]".
QString CplCaption(const QString& programFileName, bool maximised) {
    QString caption = QStringLiteral("Compilador e Interface Zlk");
    if (programFileName.isEmpty()) return caption;
    const QString name = QFileInfo(programFileName).fileName();
    return maximised ? caption + QStringLiteral(" - ") + name
                     : caption + QStringLiteral(" - [") + name + QStringLiteral("]");
}

// Always four upper-case hex digits: 0x00FF gives "00FF".
QString CplCrcText(std::uint16_t crc) { return QString::asprintf("%04X", unsigned(crc)); }

TCplStatusTexts CplStatusTexts(bool haveStatus, const TZkControllerStatus& s, TZkModel deviceModel, bool hmiPresent,
                               std::uint32_t cycleInterval) {
    TCplStatusTexts t;
    // All three needles start cleared, so without a status they read grey and empty.
    t.battery = t.supply = t.temperature = Cleared();
    if (!haveStatus) return t;

    // The status fields are only read when haveStatus is true, so s need not hold meaningful bytes
    // otherwise.
    t.netAddress = QString::number(Word(s, csNetAddress));
    t.network = (s[csFlags] & csfNetServer) ? QStringLiteral("Servidor") : QStringLiteral("Cliente");
    t.mode = (s[csFlags] & csfProgramming) ? QStringLiteral("Program.") : QStringLiteral("Normal");
    // Each byte is printed as two hex digits, so a day byte of 0x25 reads "25". The year word
    // prints as four hex digits.
    t.date = Hex2(s[csDay]) + QLatin1Char('/') + Hex2(s[csMonth]) + QLatin1Char('/') +
             QString::asprintf("%04X", unsigned(Word(s, csYear)));
    t.time = Hex2(s[csHours]) + QLatin1Char(':') + Hex2(s[csMinutes]) + QLatin1Char(':') + Hex2(s[csSeconds]);
    // The scan time counts quarter milliseconds: a raw value of 10 gives "2.50 ms".
    t.cycleTime = QString::asprintf("%0.2f ms", Word(s, csScanTime) * 0.25);
    if (cycleInterval != 0) t.refreshInterval = QString::number(cycleInterval) + QStringLiteral(" ms");

    const int hw = s[csHardwareCode];
    // Hardware code 202 is shown as "300". Any other code is shown as its number.
    t.cpuType = hw == 202 ? QStringLiteral("300") : QString::number(hw);
    // Three status bytes are used as characters: '1', '0' and '3' give "1.03".
    t.firmware = QString(QChar(s[csFirmware1])) + QLatin1Char('.') + QChar(s[csFirmware2]) + QChar(s[csFirmware3]);

    // The battery is measured only on models other than the Zlk300.
    const double battery = Word(s, csBattery) * 0.000732 + 0.1;
    // A raw 4096 gives 4096 × 0.000732 + 0.1 ≈ 3.10 V, inside 2.5 to 3.5, so the needle is not
    // red. On the 300 the battery stays cleared unless the value exceeds 5, which shows
    // "(ausente)".
    if (deviceModel != mdl300 && battery >= 0 && battery <= 5.0009) {
        t.battery = Needle(battery, "%0.2f V", 2.5, 3.5);
    } else if (battery < 0 || battery > 5) {
        t.battery.text = QStringLiteral("(ausente)");
    }
    // A raw 2000 gives 2000 × 0.00828 + 2 = 18.56, shown as "18.6 V" and in range.
    t.supply = Needle(Word(s, csSupply) * 0.00828 + 2, "%0.1f V", 11, 27);
    const std::uint16_t rawTemp = Word(s, csTemperature);
    // The scale depends on the model. Raw 1200 on the 300 gives 1200 × 0.251 − 280.8 = 20.4 ºC;
    // raw 1750 on the others gives 23.2 ºC.
    const double temp = deviceModel == mdl300 ? rawTemp * 0.251 - 280.8 : rawTemp * 0.172 - 277.8;
    t.temperature = Needle(temp, "%0.1f ºC", 0, 75);

    // The name field holds eight bytes, cut at the first NUL. A name with no NUL keeps all eight.
    QByteArray name(reinterpret_cast<const char*>(&s[csProgramName]), 8);
    const int nul = name.indexOf('\0');
    if (nul >= 0) name.truncate(nul);
    t.programName = FromAnsi(name);
    t.author = QString::number(Word(s, csAuthor));
    t.remoteCrcError = (s[csFlags] & csfCrcError) != 0;
    // A flagged CRC error replaces the number with "ERRO" on a red background.
    t.remoteCrc = t.remoteCrcError ? QStringLiteral("ERRO") : CplCrcText(Word(s, csProgramCrc));
    t.remoteCrcBack = t.remoteCrcError ? kRed : kDarkGreen;

    // At least 2, rounded up to even, at most 32: 0 gives 2, 5 gives 6, and 63 gives 64, capped to
    // 32.
    int count = std::max(2, s[csExpansion] & 0x3F);
    count = std::min(32, (count + 1) / 2 * 2);
    t.expansionCount = count;
    t.hmi = hmiPresent;

    t.power = true;
    t.error = s[csErrorCode] != 0;
    t.running = (s[csFlags] & csfRunning) != 0;
    // Bits 5 to 7 of the flags byte give the card kind, 0 to 7.
    t.cardKind = (s[csFlags] >> 5) & 0x07;
    t.cardPresent = (s[csFlags] & csfPanel) != 0;
    return t;
}

// Gauges left untouched keep their defaults, both when the program is invalid and when a total or
// limit is 0 or less.
TCplProgramTexts CplProgramTexts(bool valid, std::uint16_t crc, const TZkCompileStats& st) {
    TCplProgramTexts t;
    if (!valid) return t;
    t.localCrc = CplCrcText(crc);
    auto occupation = [](TCplGauge& g, int used, int total) {
        if (total <= 0) return;
        // For example, 300 of 1200 words used gives 25.0, so the text is "25.0 %" and the position
        // is 25 of 100.
        const double pct = used * 100.0 / total;
        g.maximum = 100;
        g.position = int(std::nearbyint(pct));
        g.text = QString::asprintf("%0.1f", pct) + QStringLiteral(" %");
    };
    occupation(t.flash, st.FlashUsed, st.FlashWords);
    occupation(t.ram, st.RamUsed, st.RamSize);
    auto count = [](TCplGauge& g, int n, int limit) {
        if (limit <= 0) return;
        g.maximum = limit;
        g.position = n;
        g.text = QString::number(n);
    };
    count(t.blocks, st.Blocks, st.FlashWordsBy7);
    count(t.nodes, st.NodeCapacity, st.VariableTableSize);
    count(t.variables, st.Variables, st.VariablesPossible);
    return t;
}

// 0xFFFF is shown as "0FFFFh" rather than 65535.
QString CplScanEntryText(std::uint16_t value) { return value == 0xFFFF ? QStringLiteral("0FFFFh") : QString::number(value); }

const QStringList& CplSerialSpeeds() {
    static const QStringList speeds{"110",  "300",   "600",   "1200",  "2400",  "4800",
                                    "9600", "19200", "38400", "57600", "115200"};
    return speeds;
}

TCplHardwareTexts CplHardwareTexts(bool valid, const TZkHardwareConfig& hw) {
    TCplHardwareTexts t;
    if (!valid) return t;
    const std::uint16_t f = hw.IoFlags;
    t.netAddress = QString::number(hw.NetworkAddress);
    for (std::uint16_t v : hw.ScanList) t.scan << CplScanEntryText(v);
    // Bits 0x40 and 0x80 choose the falling edge for E9 and E10. Bit 0x20 ties the dimmer to E10,
    // and bit 0x100 activates it.
    t.e9Edge = (f & 0x40) ? QStringLiteral("Descida") : QStringLiteral("Subida");
    t.e10Edge = (f & 0x80) ? QStringLiteral("Descida") : QStringLiteral("Subida");
    t.dimmerActive = (f & 0x100) ? QStringLiteral("ATIVO") : QStringLiteral("Inativo");
    t.dimmerInput = (f & 0x20) ? QStringLiteral("com E10") : QStringLiteral("com E9");
    // A 14-bit converter is named as such; 12 and 10 bits as before.
    if (hw.DaResolution == 4096)
        t.daResolution = QStringLiteral("12 bits");
    else if (hw.DaResolution == 0x4000)
        t.daResolution = QStringLiteral("14 bits");
    else
        t.daResolution = QStringLiteral("10 bits");
    static const char* const da[] = {"V", "ma", "PWM", "FREQ"};
    for (int i = 0; i < 6; ++i) {
        // The mode bit comes from bit i, with bit i+8 as the high bit. DaModes 0x0101 gives k = 3,
        // "FREQ", for S1.
        const int k = ((hw.DaModes >> i) & 1) | (((hw.DaModes >> (i + 8)) & 1) << 1);
        t.daChannels.push_back({QStringLiteral("S%1").arg(i + 1), QString::fromLatin1(da[k])});
    }
    for (int i = 0; i < 8; ++i) {
        const int k = ((hw.AdModes >> i) & 1) | (((hw.AdModes >> (i + 8)) & 1) << 1);
        // Both 2 and 3 read "20 mA".
        const char* text = k == 0 ? "2.5 V" : k == 1 ? "10 V" : "20 mA";
        t.adChannels.push_back({QStringLiteral("E%1").arg(i + 1), QString::fromLatin1(text)});
    }
    const int speed = hw.SerialFormat & 0xFF;
    // The low byte indexes the speed list. An index of 11 or more leaves the speed empty.
    if (speed < CplSerialSpeeds().size()) t.serialSpeed = CplSerialSpeeds().at(speed);
    // The top two bits give the parity: 0 is N, 3 is E, and 1 or 2 is O. Bit 0x2000 selects two
    // stop bits.
    const int parity = hw.SerialFormat >> 14;
    t.serialMode = QStringLiteral("8 ") +
                   (parity == 0   ? "N"
                    : parity == 3 ? "E"
                                  : "O") +
                   ((hw.SerialFormat & 0x2000) ? " 2" : " 1");
    // Bit 0x04 chooses full duplex, and bit 0x10 adds waiting for CTS.
    t.serialOptions << ((f & 0x04) ? QStringLiteral("Full duplex") : QStringLiteral("Half duplex"));
    if (f & 0x10) t.serialOptions << QStringLiteral("Espera CTS");
    // With bit 0x08 set, RTS is timed. Bit 0x8000 picks mark or space, and bits 9 and 10 index the
    // four times; otherwise RTS follows a node.
    if (f & 0x08) {
        static const char* const times[] = {" 1 ms", " 5 ms", " 10 ms", " 50 ms"};
        t.serialOptions << QStringLiteral("RTS : Tempo")
                        << ((f & 0x8000) ? QStringLiteral(" Marca (-V)") : QStringLiteral(" Espaço (+V)"))
                        << QString::fromLatin1(times[(f >> 9) & 3]);
    } else {
        t.serialOptions << QStringLiteral("RTS : Nodo");
    }
    return t;
}
