/*
 * Moves a program's hardware record to and from the flat state of the hardware dialog. CplHwLoad
 * decodes the packed words into combo indexes, check states and texts, and CplHwStore validates
 * the texts and packs the choices back. An index of -1 means nothing is selected; for the D/A
 * resolution, the channel modes and the serial speed, Store then keeps the record's existing bits.
 * Store writes into hw as it goes and returns at the first failing check, so a failure can leave
 * the record partly updated. The calibration preset reuses this round trip: load, adjust a few
 * fields, then store without messages.
 */
#include "online/hardware_config_state.h"

#include "online/compile_window_texts.h"

namespace {

// These are the divisors in the order of CplHwExtraSpeedItems: index 0 (110) is 174, then 300 is
// 64, and so on down to 9600, which is 2.
constexpr std::array<int, 7> kExtraDivisors{174, 64, 32, 16, 8, 4, 2};

// A channel's two-bit mode is split across the word: bit `channel` is the low bit and bit `channel
// + 8` the high bit. For example, word 0x0201 and channel 1 give bit 1 = 0 and bit 9 = 1, so index
// 2.
int ModeIndex(std::uint16_t word, int channel) { return ((word >> channel) & 1) | (((word >> (channel + 8)) & 1) << 1); }

void SetMode(std::uint16_t& word, int channel, int index) {
    if (index < 0) return; // nothing selected: the channel keeps its bits
    // Both bits of the channel are cleared first, so the index fully replaces the old mode.
    word = std::uint16_t(word & ~((1u << channel) | (1u << (channel + 8))));
    if (index & 1) word = std::uint16_t(word | (1u << channel));
    if (index & 2) word = std::uint16_t(word | (1u << (channel + 8)));
}

void SetBit(std::uint16_t& word, int bit, bool on) {
    word = on ? std::uint16_t(word | (1u << bit)) : std::uint16_t(word & ~(1u << bit));
}

// Any divisor of 128 or more maps to index 0. The loop starts at 1, so 174 itself is never
// compared. An unknown divisor returns `current`, which Load passes as -1.
int ExtraSpeedIndex(std::uint8_t divisor, int current) {
    if (divisor >= 128) return 0;
    for (int i = 1; i < int(kExtraDivisors.size()); ++i)
        if (kExtraDivisors[std::size_t(i)] == divisor) return i;
    return current;
}

// Indexes out of range, including -1 for nothing selected, store divisor 2.
int ExtraDivisor(int index) {
    return index >= 0 && index < int(kExtraDivisors.size()) ? kExtraDivisors[std::size_t(index)] : 2;
}

// With reports false the message is dropped, but the focus field still tells where the check
// failed.
THwStoreResult Fail(const QString& message, THwField focus, bool reports) {
    return {false, reports ? message : QString(), focus};
}

} // namespace

const QStringList& CplHwDaItems() {
    static const QStringList items{"V", "mA", "PWM", "FREQ"};
    return items;
}

const QStringList& CplHwAdItems() {
    static const QStringList items{"2.5 V", "10 V", "20 mA"};
    return items;
}

const QStringList& CplHwExtraSpeedItems() {
    static const QStringList items{"110", "300", "600", "1200", "2400", "4800", "9600"};
    return items;
}

TCplHwFormState CplHwLoad(const TZkHardwareConfig& hw) {
    TCplHwFormState s;
    const std::uint16_t f = hw.IoFlags;
    s.ProgramName = hw.ProgramNameText();
    s.Author = QString::number(hw.AuthorCode);
    // An empty stored password shows as the default password, which Store also writes back for an
    // empty edit.
    s.Password = hw.PasswordText().isEmpty() ? ZlqDefaultPassword() : hw.PasswordText();
    s.NetAddress = QString::number(hw.NetworkAddress);
    for (std::uint16_t v : hw.ScanList) s.ScanRows << CplScanEntryText(v);
    s.E9Falling = (f >> 6) & 1;
    s.E10Falling = (f >> 7) & 1;
    // An unknown resolution code shows as -1, and Store then leaves it unchanged.
    s.DaResolution = hw.DaResolution == 0x4000 ? 0 : hw.DaResolution == 4096 ? 1 : hw.DaResolution == 1024 ? 2 : -1;
    s.DimmerActive = (f & 0x100) != 0;
    s.DimmerClearE10 = (f & 0x20) != 0;
    for (int i = 0; i < 6; ++i) s.DaModes[std::size_t(i)] = ModeIndex(hw.DaModes, i);
    for (int i = 0; i < 8; ++i) {
        const int k = ModeIndex(hw.AdModes, i);
        // A/D channels offer three modes, so code 3 shows as nothing selected.
        s.AdModes[std::size_t(i)] = k < 3 ? k : -1;
    }
    const int speed = hw.SerialFormat & 0xFF;
    // The speed byte indexes CplSerialSpeeds. A byte beyond the list shows as -1.
    s.SerSpeed = speed < CplSerialSpeeds().size() ? speed : -1;
    const int parity = hw.SerialFormat >> 14;
    // Bits 15 and 14 give index 0 for 00 and 1 for 11; the two mixed patterns both give 2, which
    // Store writes back as bit 15 alone.
    s.Parity = parity == 0 ? 0 : parity == 3 ? 1 : 2;
    s.StopBits = (hw.SerialFormat & 0x2000) ? 1 : 0;
    s.FullDuplex = (f & 0x04) != 0;
    s.RtsByTime = (f & 0x08) != 0;
    s.WaitCts = (f & 0x10) != 0;
    s.RtsIdle = (f & 0x8000) ? 1 : 0;
    s.RtsTime = (f >> 9) & 3;
    s.Rs232_2 = (f & 0x800) != 0;
    s.Rs232_3 = (f & 0x1000) != 0;
    s.Motor = (f & 0x2000) != 0;
    s.Speed2 = ExtraSpeedIndex(std::uint8_t(hw.ExtraPortSpeeds & 0xFF), -1);
    s.Speed3 = ExtraSpeedIndex(std::uint8_t(hw.ExtraPortSpeeds >> 8), -1);
    // The low three bits hold 7 minus the selection, so 7 loads as index 0 and 0 as index 7.
    s.HighResInputs = 7 - (hw.AnalogOptions & 7);
    s.Oversampling = (hw.AnalogOptions >> 3) & 3;
    return s;
}

THwStoreResult CplHwStore(const TCplHwFormState& s, TZkHardwareConfig& hw, bool reports) {
    // The name is cut or padded with spaces to exactly eight characters, so "AB" becomes "AB"
    // followed by six spaces.
    hw.SetProgramName(s.ProgramName.left(8).leftJustified(8, QLatin1Char(' ')));

    bool ok = false;
    const int author = s.Author.trimmed().toInt(&ok, 10);
    if (!ok || author < 0 || author > 65535)
        return Fail(QStringLiteral("Código de autor inválido."), THwField::Author, reports);
    hw.AuthorCode = author;

    const QString password = s.Password.trimmed();
    if (password.isEmpty()) {
        hw.SetPassword(ZlqDefaultPassword());
    } else {
        if (password.size() != 7)
            return Fail(QStringLiteral("Senha inválida.\r\nUtilize sete caracteres ou dígitos."), THwField::Password,
                        reports);
        for (QChar c : password)
            if (c.unicode() < 33 || c.unicode() > 127)
                return Fail(QStringLiteral("A senha foi preenchida com algum caractere inválido.\r\nUse apenas "
                                           "letras, dígitos numéricos e símbolos comuns entre ASCII (33) e ASCII (127)."),
                            THwField::Password, true);
        hw.SetPassword(password);
    }

    const int address = s.NetAddress.trimmed().toInt(&ok, 10);
    // Unlike CplParseNetAddress, address 0 is refused here.
    if (!ok || address < 1 || address > 65535)
        return Fail(QStringLiteral("Endereço de rede incorreto."), THwField::NetAddress, reports);
    hw.NetworkAddress = std::uint16_t(address);

    // Each row is decimal, or hexadecimal when it ends in "H", so "1AH" is 26. Every row up to the
    // table size must give 1..65535; a missing or empty row fails because toInt reports failure on
    // empty text.
    hw.ScanList.fill(0xFFFF);
    for (int row = 0; row < int(hw.ScanList.size()); ++row) {
        QString text = row < s.ScanRows.size() ? s.ScanRows.at(row).trimmed() : QString();
        int base = 10;
        if (text.endsWith(QLatin1Char('H'), Qt::CaseInsensitive)) {
            text.chop(1);
            base = 16;
        }
        const int value = text.toInt(&ok, base);
        if (!ok || value < 1 || value > 65535)
            return Fail(QStringLiteral("Endereço incorreto na Scan Tab (Item: %1).").arg(row + 1), THwField::ScanList,
                        reports);
        hw.ScanList[std::size_t(row)] = std::uint16_t(value);
    }
    // When the loop succeeds every row has been written, so this only catches a first row of 65535
    // or "FFFFH".
    if (hw.ScanList[0] == 0xFFFF)
        return Fail(QStringLiteral("O primeiro endereço na Scan Tab não pode estar indefindo."), THwField::ScanList,
                    reports);

    std::uint16_t f = hw.IoFlags;
    SetBit(f, 6, s.E9Falling == 1);
    SetBit(f, 7, s.E10Falling == 1);
    // Index -1 keeps the stored resolution code.
    if (s.DaResolution == 0)
        hw.DaResolution = 0x4000;
    else if (s.DaResolution == 1)
        hw.DaResolution = 4096;
    else if (s.DaResolution == 2)
        hw.DaResolution = 1024;
    SetBit(f, 8, s.DimmerActive);
    SetBit(f, 5, s.DimmerClearE10);
    for (int i = 0; i < 6; ++i) SetMode(hw.DaModes, i, s.DaModes[std::size_t(i)]);
    for (int i = 0; i < 8; ++i) SetMode(hw.AdModes, i, s.AdModes[std::size_t(i)]);

    // Speed -1 keeps the stored speed byte. The rest of SerialFormat is rebuilt from nothing. For
    // example, speed 6, parity 2 and StopBits 1 give 0x8000 | 0x2000 | 6 = 0xA006.
    const int speed = s.SerSpeed >= 0 ? s.SerSpeed : (hw.SerialFormat & 0xFF);
    std::uint16_t serial = std::uint16_t(speed & 0xFF);
    if (s.Parity == 1)
        serial = std::uint16_t(serial | 0xC000);
    else if (s.Parity == 2)
        serial = std::uint16_t(serial | 0x8000);
    if (s.StopBits == 1) serial = std::uint16_t(serial | 0x2000);
    hw.SerialFormat = serial;

    SetBit(f, 2, s.FullDuplex);
    SetBit(f, 4, s.WaitCts);
    SetBit(f, 3, s.RtsByTime);
    // The RTS idle bit and the two time bits 9..10 change only while RTS by time is ticked;
    // otherwise their old values stay.
    if (s.RtsByTime) {
        SetBit(f, 15, s.RtsIdle == 1);
        f = std::uint16_t((f & ~0x0600) | ((s.RtsTime & 3) << 9));
    }
    // RS232-2 shares its lines with the motor control; the box as it stands now decides, so
    // ticking both never stores both.
    SetBit(f, 11, s.Rs232_2 && !s.Motor);
    // RS232-3 needs the deepest oversampling.
    SetBit(f, 12, s.Rs232_3 && s.Oversampling == 0);
    SetBit(f, 13, s.Motor);
    hw.IoFlags = f;

    // The low byte holds the port-2 divisor and the high byte the port-3 divisor. For example,
    // Speed2 6 and Speed3 0 give 2 | (174 << 8) = 0xAE02.
    hw.ExtraPortSpeeds = std::uint16_t(ExtraDivisor(s.Speed2) | (ExtraDivisor(s.Speed3) << 8));
    // The stored value is 8 - cells, which is 7 minus the index and the inverse of Load. No
    // selection counts as one cell, and Oversampling -1 stores 0.
    const int cells = s.HighResInputs >= 0 ? s.HighResInputs + 1 : 1;
    hw.AnalogOptions = std::uint16_t((8 - cells) | ((std::max(0, s.Oversampling) & 3) << 3));
    return {};
}

// Loading first keeps every other setting as the record has it. Kinds 1 and 2 set all A/D channels
// to mode 1 or 2, and kinds 4 to 6 set all D/A channels to 1..3; any other kind leaves both at 0.
// Store runs without messages, so only its pass or fail comes back, and a failure can leave hw
// partly written.
bool CplHwPresetForCalibration(int kind, TZkHardwareConfig& hw) {
    TCplHwFormState s = CplHwLoad(hw);
    s.DaResolution = 0;
    s.Author = QStringLiteral("0");
    s.ProgramName = QStringLiteral("CALIBRA_");
    int ad = 0, da = 0;
    switch (kind) {
    case 1: ad = 1; break;
    case 2: ad = 2; break;
    case 4: da = 1; break;
    case 5: da = 2; break;
    case 6: da = 3; break;
    default: break;
    }
    s.AdModes.fill(ad);
    s.DaModes.fill(da);
    return CplHwStore(s, hw, false).ok;
}
