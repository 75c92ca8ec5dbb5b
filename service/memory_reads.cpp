/*
 * Builds the RAM read requests for the RS-232 receive buffer and for the program's RAM tables, and
 * turns the returned bytes into display texts. The buffer is read in 32-byte blocks from a base
 * address that depends on the model, and the dump lays the bytes out in two columns. A RAM table
 * request is sized from the item type, and RamTableItemText decodes one item's bytes by the same
 * type.
 */
#include "service/memory_reads.h"

#include "link/net_commands.h"

#include <cstdio>

std::uint16_t RS232BufferBase(int model) {
    if (model == 2) return 0x2900;
    if (model == 3) return 0x2800;
    return 0x0780;
}

int RS232BufferBlocks(int model) { return model == 2 ? 8 : 2; }

TZkNetRequest RS232BufferRequest(int model, int block) {
    // Block n reads 16 words (32 bytes) at base + 32n. Example: model 2, block 3 reads at 0x2960.
    // The tag and block index go along with the request.
    return ReadRamRequest(16, std::uint16_t(RS232BufferBase(model) + 32 * block), tagRs232Buffer, std::uint8_t(block));
}

namespace {
QString DumpEntry(int position, std::uint8_t byte) {
    const QChar c = byte >= 32 && byte <= 127 ? QChar(byte) : QChar(' ');
    // The position is masked to its low byte. toUpper runs before the character is inserted, so
    // only the hex digits are uppercased. Bytes outside 32..127 show as a space.
    return QStringLiteral("%1  %2 %3").arg(position & 0xFF, 2, 16, QChar('0')).arg(byte, 2, 16, QChar('0')).toUpper().arg(c);
}
} // namespace

QStringList RS232BufferDump(std::span<const std::uint8_t> buffer, int model) {
    QStringList lines{QStringLiteral("Pos Byte     Pos Byte")};
    // Model 2 gives 128 lines, with bytes 0..127 on the left and 128..255 on the right. Other
    // models give 32 lines covering bytes 0..63.
    const int h = RS232BufferBlocks(model) * 16;
    for (int i = 0; i < h; ++i) {
        // Positions past the end of the buffer show as 0.
        const auto at = [&](int p) { return p < int(buffer.size()) ? buffer[std::size_t(p)] : std::uint8_t(0); };
        lines << DumpEntry(i, at(i)) + QStringLiteral("     ") + DumpEntry(h + i, at(h + i));
    }
    return lines;
}

int RamTableItemSize(TZkDataType type) {
    switch (type) {
    case dtWord:
    case dtInteger: return 2;
    case dtReal:
    case dtLongInt: return 4;
    default: return 1;
    }
}

// Each request covers 42 bytes: 42 byte items, 21 words or integers, or 10 reals or long ints.
int RamTableItemsPerRequest(TZkDataType type) { return 42 / RamTableItemSize(type); }

TZkNetRequest RamTableRequest(TZkDataType type, int n, std::uint16_t address) {
    const int s = RamTableItemSize(type);
    // An odd count is rounded up to even so the request covers whole words. Example: 3 byte items
    // become 4 bytes, which is 2 words. A count of 0 still asks for 1 word.
    const int words = ((n + (n & 1)) * s) / 2;
    return ReadRamRequest(std::uint8_t(words < 1 ? 1 : words), address, tagRamTables, std::uint8_t(n));
}

QString RamTableItemText(TZkDataType type, std::span<const std::uint8_t> b) {
    const auto word = [&](std::size_t i) { return std::uint16_t(b[i] | (b[i + 1] << 8)); };
    switch (type) {
    case dtWord: return QString::number(word(0));
    case dtInteger: return QString::number(std::int16_t(word(0)));
    case dtReal:
    case dtLongInt: {
        // High word first on the wire.
        const std::uint32_t v = (std::uint32_t(word(0)) << 16) | word(2);
        if (type == dtLongInt) return QString::number(std::int32_t(v));
        char text[64];
        // The value is printed with up to 8 significant digits.
        std::snprintf(text, sizeof text, "%0.8g", ZkFloatToReal(v));
        return QString::fromLatin1(text);
    }
    case dtString: {
        // A string item shows its hex code, followed by the character when it is printable.
        QString t = QStringLiteral("$%1 ").arg(b[0], 2, 16, QChar('0')).toUpper();
        if (b[0] >= 32 && b[0] <= 127) t += QChar(b[0]);
        return t;
    }
    default:
        // Bytes, and the types without a display rule of their own, show as a hexadecimal byte.
        return QStringLiteral("$%1").arg(b[0], 2, 16, QChar('0')).toUpper();
    }
}
