/*
 * Gives each controller model its memory layout and its table of system variable names, and
 * converts between addresses and their "M" text form. The per-model name arrays become hash tables
 * once, on the first lookup, and the model picks which table answers. The layout comes from a
 * switch that makes the same model choice. AeeParseAbsolute accepts what AeeAbsoluteName produces,
 * and AeeParseNumber reads the plain numeric literals.
 */
#include "compiler/memory_layout.h"

#include <QHash>

namespace {

// One row of a name table: the name, written in upper case, and its address.
struct SystemName {
    const char* name;
    std::uint16_t address;
};

// Copied as the controllers define them. On the Zlk201 and Zlk300 some names share an
// address (_E3 with _TXBUF3, _PULSO1 with _RXBUF2, ...): the controllers reuse those words.
const SystemName kModel1[] = {
    {"_RXBUF", 0x0780},   {"_TXBUF", 0x07C0},    {"_DIAMES", 0x0840}, {"_ANO", 0x0842},    {"_HORASEM", 0x0844},
    {"_SEGMIN", 0x0846},  {"_VBAT", 0x0848},     {"_ERROZK", 0x084A}, {"_TCICLO", 0x084E}, {"_RXQNT", 0x0850},
    {"_ERROMMC", 0x0854}, {"_TXRDPT", 0x085E},   {"_TXWRPT", 0x0860}, {"_TEMP", 0x0154},   {"_VCC", 0x0150},
    {"_VARIN", 0x0200},   {"_VAROUTPT", 0x1212}, {"_ZKNET", 0x8000},  {"_SENHA", 0x0876},  {"_VINT", 0x0156},
};

// Answers lookups for mdl201; kModel3 answers mdl300, and kModel1 answers every other model.
const SystemName kModel2[] = {
    {"_RXBUF", 0x2900},   {"_TXBUF", 0x2A00},    {"_DIAMES", 0x2B40}, {"_ANO", 0x2B42},      {"_HORASEM", 0x2B44},
    {"_SEGMIN", 0x2B46},  {"_VBAT", 0x2B48},     {"_ERROZK", 0x2B4A}, {"_TCICLO", 0x2B4E},   {"_RXQNT", 0x2B50},
    {"_ERROMMC", 0x2B54}, {"_TXRDPT", 0x2B5E},   {"_TXWRPT", 0x2B60}, {"_TEMP", 0x0154},     {"_VCC", 0x0150},
    {"_VARIN", 0x1100},   {"_VAROUTPT", 0x3112}, {"_ZKNET", 0xEA00},  {"_SENHA", 0x2B76},    {"_VINT", 0x0156},
    {"_X", 0x2BAC},       {"_Y", 0x2BAE},        {"_IN1", 0x2BB0},    {"_IN2", 0x2BB2},      {"_CONTRASTE", 0x2BB4},
    {"_E1", 0x2E0C},      {"_E9", 0x2E16},       {"_E10", 0x2E18},    {"_P9", 0x2E1E},       {"_P10", 0x2E20},
    {"_RXBUF2", 0x2C60},  {"_TXBUF2", 0x2C80},   {"_RXQNT2", 0x302A}, {"_TXPT2", 0x3028},    {"_RXBUF3", 0x2CA0},
    {"_TXBUF3", 0x2CC0},  {"_RXQNT3", 0x302E},   {"_TXPT3", 0x302C},  {"_CFGRS232", 0x305C}, {"_CFGZKNET", 0x305E},
    {"_NUMSER", 0x107A},  {"_FIRMWARE", 0x3060}, {"_E2", 0x2CBC},     {"_E3", 0x2CC0},       {"_E4", 0x2CC4},
    {"_E5", 0x2CC8},      {"_E6", 0x2CCC},       {"_E7", 0x2CD0},     {"_E8", 0x2CD4},       {"_PULSO1", 0x2C60},
    {"_PULSO2", 0x2C64},  {"_PULSO3", 0x2C68},   {"_POSIC1", 0x2C6C}, {"_POSIC2", 0x2C70},   {"_POSIC3", 0x2C74},
    {"_VELRG1", 0x2C7E},  {"_VELRG2", 0x2C80},   {"_VELRG3", 0x2C82}, {"_VELOC1", 0x2C78},   {"_VELOC2", 0x2C7A},
    {"_VELOC3", 0x2C7C},  {"_MOTOR", 0x2C9C},
};

const SystemName kModel3[] = {
    {"_RXBUF", 0x2800},   {"_TXBUF", 0x2900},    {"_DIAMES", 0x2A40}, {"_ANO", 0x2A42},      {"_HORASEM", 0x2A44},
    {"_SEGMIN", 0x2A46},  {"_VBAT", 0x2A48},     {"_ERROZK", 0x2A4A}, {"_TCICLO", 0x2A4E},   {"_RXQNT", 0x2A50},
    {"_ERROMMC", 0x2A54}, {"_TXRDPT", 0x2A5E},   {"_TXWRPT", 0x2A60}, {"_TEMP", 0x0734},     {"_VCC", 0x0730},
    {"_VARIN", 0x1000},   {"_VAROUTPT", 0x3112}, {"_ZKNET", 0xEA00},  {"_SENHA", 0x2A76},    {"_VINT", 0x0736},
    {"_X", 0x2AAC},       {"_Y", 0x2AAE},        {"_IN1", 0x2AB0},    {"_IN2", 0x2AB2},      {"_CONTRASTE", 0x2AB4},
    {"_E1", 0x2D0C},      {"_E9", 0x2D16},       {"_E10", 0x2D18},    {"_P9", 0x2D1E},       {"_P10", 0x2E20},
    {"_RXBUF2", 0x2B60},  {"_TXBUF2", 0x2B80},   {"_RXQNT2", 0x2F2A}, {"_TXPT2", 0x2F28},    {"_RXBUF3", 0x2BA0},
    {"_TXBUF3", 0x2BC0},  {"_RXQNT3", 0x2F2E},   {"_TXPT3", 0x2F2C},  {"_CFGRS232", 0x2F5C}, {"_CFGZKNET", 0x2F5E},
    {"_NUMSER", 0x187A},  {"_FIRMWARE", 0x2F60}, {"_E2", 0x2BBC},     {"_E3", 0x2BC0},       {"_E4", 0x2BC4},
    {"_E5", 0x2BC8},      {"_E6", 0x2BCC},       {"_E7", 0x2BD0},     {"_E8", 0x2BD4},
};

using NameTable = QHash<QString, std::uint16_t>;

// N is deduced from the array, so rows can be added without a count; a repeated name would keep
// the later address.
template <std::size_t N>
NameTable MakeTable(const SystemName (&names)[N]) {
    NameTable table;
    for (const SystemName& n : names) table.insert(QString::fromLatin1(n.name), n.address);
    return table;
}

} // namespace

TAeeMemoryLayout AeeLayoutForModel(TZkModel model) {
    switch (model) {
    // Fields in declaration order: FlashBase, FlashWords, FlashEnd, RamStart, RamTop,
    // RamTableSpace; for mdl201, FlashEnd is 0xFE00 and RamStart is 0x1100.
    case mdl201: return {0x3100, 0x5C00, 0xFE00, 0x1100, 0x2900, 0x1000};
    case mdl300: return {0x3000, 0x6800, 0xFFFF, 0x1000, 0x2800, 0x1000};
    default: return {0x1200, 0x3700, 0x9500, 0x0200, 0x0780, 0x0180};
    }
}

std::optional<std::uint16_t> AeeSystemAddress(TZkModel model, const QString& name) {
    // Built once, on the first call, and shared by every later call.
    static const NameTable t1 = MakeTable(kModel1);
    static const NameTable t2 = MakeTable(kModel2);
    static const NameTable t3 = MakeTable(kModel3);
    const NameTable& table = model == mdl201 ? t2 : model == mdl300 ? t3 : t1;
    // Keys are stored in upper case, so the name is upper-cased first: "_temp" on mdl201 finds
    // "_TEMP" and returns 0x0154.
    auto it = table.constFind(name.toUpper());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

QString AeeAbsoluteName(std::uint16_t address) {
    // Four hex digits, zero-padded and upper-cased before the lower-case h is added: 0x154 gives
    // "M0154h", and 0xABC gives "M0ABCh".
    return QLatin1Char('M') + QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h');
}

std::optional<std::uint32_t> AeeParseAbsolute(const QString& text) {
    // A digit must follow the M, so a name such as "MOTOR" is not taken for an address; a hex
    // address that begins with a letter needs a leading 0.
    if (text.size() < 2 || (text[0] != u'M' && text[0] != u'm') || !text[1].isDigit()) return std::nullopt;
    QString digits = text.mid(1);
    bool ok = false;
    std::uint32_t value = 0;
    if (digits.endsWith(u'H') || digits.endsWith(u'h')) {
        digits.chop(1);
        value = digits.toUInt(&ok, 16);
    } else {
        value = digits.toUInt(&ok, 10);
    }
    // Both forms are capped at 16 bits: "M65536" and "M10000h" fail.
    if (!ok || value > 0xFFFF) return std::nullopt;
    return value;
}

std::optional<std::int64_t> AeeParseNumber(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    std::int64_t value = 0;
    // "$1F" and "1Fh" both give 31; "FFh" starts with a letter, so it falls to the decimal branch
    // and fails.
    if (text.startsWith(u'$')) {
        value = text.mid(1).toLongLong(&ok, 16);
    } else if (text[0].isDigit() && (text.endsWith(u'H') || text.endsWith(u'h'))) {
        text.chop(1);
        value = text.toLongLong(&ok, 16);
    } else {
        // Signed decimal, so "-5" gives -5; a leading sign rules out the hexadecimal suffix form.
        value = text.toLongLong(&ok, 10);
    }
    if (!ok) return std::nullopt;
    return value;
}
