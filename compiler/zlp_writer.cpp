/*
 * Writes the pre-compiled program as 8-bit text lines, handed one by one and without line ends to
 * a caller's sink. First come a comment header with the date and source files, then the sockets of
 * nodes that have no value, then, after ";BLOCOS", each loaded page's primitive blocks. A block
 * gives an "OP" line with its code and identities, its text, one "ESP" line per skill and its
 * "PAR" and "CON" lines; macros are framed by start and end comments. Lines are built in one
 * reused string, and a refused line makes Write return false while writing goes on.
 */
#include "compiler/zlp_writer.h"

#include "compiler/diagram_walk.h"
#include "compiler/precompiler.h"
#include "model/base/text_codec.h"
#include "model/diagram/primitive.h"
#include "model/files/container.h"
#include "model/files/page_source.h"

#include <algorithm>

namespace {

constexpr char kSep[] = " \t";
// Eight dashes stand for identity 0; the reader takes a token starting with '-' as 0, so the value
// comes back.
constexpr char kNoId[] = "--------";

// Fills the eight digits from the right, four bits at a time, in upper case: 0x1A2B gives
// "00001A2B".
void AppendHex8(std::string& line, std::uint32_t id) {
    char text[8];
    for (int i = 7; i >= 0; --i, id >>= 4) text[i] = "0123456789ABCDEF"[id & 0xF];
    line.append(text, 8);
}

// An identity, or "--------" for none (0).
void AppendId(std::string& line, std::uint32_t id) {
    if (id)
        AppendHex8(line, id);
    else
        line += kNoId;
}

void AppendNumber(std::string& line, std::int64_t number) {
    char digits[24];
    int n = 0;
    const bool negative = number < 0;
    // Negating in unsigned arithmetic gives the magnitude even for the lowest int64 value. For
    // -305 the digits are stored as 5, 0, 3, then '-' is written and the digits follow in reverse.
    auto value = negative ? std::uint64_t(0) - std::uint64_t(number) : std::uint64_t(number);
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    if (negative) line += '-';
    while (n > 0) line += digits[--n];
}

// Appends Text as 8-bit text: ASCII and the Latin-1 letters (nearly every text) are their own
// bytes; the rest goes through the codec.
void AppendText(std::string& line, const QString& text) {
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const auto size = std::size_t(text.size());
    const std::size_t start = line.size();
    line.resize(start + size);
    char* out = line.data() + start;
    std::size_t i = 0;
    for (; i < size; ++i) {
        const char16_t u = chars[i];
        // The line was grown by one byte per character. At the first character outside ASCII and
        // 0xA0..0xFF, the tail is cut back and the rest of the text goes through ToAnsi.
        if (u >= 0x80 && (u < 0xA0 || u > 0xFF)) break;
        out[i] = char(u);
    }
    if (i < size) {
        line.resize(start + i);
        const QByteArray rest = ToAnsi(text.sliced(qsizetype(i)));
        line.append(rest.constData(), std::size_t(rest.size()));
    }
}

// Appends Text padded with blanks to Width characters of the 8-bit text; never cut.
void AppendPadded(std::string& line, const QString& text, int width) {
    const std::size_t start = line.size();
    AppendText(line, text);
    // Width counts the bytes appended. A longer text is kept whole and pushes later fields to the
    // right.
    const std::size_t written = line.size() - start;
    if (written < std::size_t(width)) line.append(std::size_t(width) - written, ' ');
}

// Appends "NODE \t0012", or "NODE \t----" for a negative number.
void AppendNodeField(std::string& line, std::int32_t number) {
    line += "NODE \t";
    if (number < 0) {
        line += "----";
        return;
    }
    // Pads to four digits: 7 gives "0007", 42 gives "0042", 999 gives "0999", and 1234 stays as it
    // is.
    if (number < 1000) line.append(number < 10 ? 3 : number < 100 ? 2 : 1, '0');
    AppendNumber(line, number);
}

// Starts `line` as a socket's line: the tag ("PAR \t", "CON \t"), its name, its data type and
// its node, each field followed by the separator.
void StartSocketLine(std::string& line, const char* tag, const TZkSocket& s, const std::string& typeField) {
    line.clear();
    line += tag;
    AppendPadded(line, s.Name, 15);
    line += kSep;
    line += typeField;
    line += kSep;
    AppendNodeField(line, s.NodeIndex);
    line += kSep;
}

} // namespace

QString ZlpPad(const QString& text, int width) {
    std::string line;
    AppendPadded(line, text, width);
    return FromAnsi(line.data(), qsizetype(line.size()));
}

QString ZlpNodeField(std::int32_t number) {
    std::string line;
    AppendNodeField(line, number);
    return QString::fromLatin1(line.data(), qsizetype(line.size()));
}

// Day, hours, minutes and seconds get two digits and the year four; the month is the locale's long
// name.
QString ZlpDateText(const QDateTime& when, const QLocale& locale) {
    const QDate d = when.date();
    const QTime t = when.time();
    return QStringLiteral("%1/%2/%3 - %4:%5:%6")
        .arg(d.day(), 2, 10, QChar(u'0'))
        .arg(locale.monthName(d.month(), QLocale::LongFormat))
        .arg(d.year(), 4, 10, QChar(u'0'))
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'))
        .arg(t.second(), 2, 10, QChar(u'0'));
}

TZlpTextWriter::TZlpTextWriter(TPreCompiler& source, QDateTime when, QLocale locale)
    : m_source(source), m_when(std::move(when)), m_locale(std::move(locale)) {}

const std::string& TZlpTextWriter::TypeField(TZkDataType type) {
    // One cached field per low seven bits of the type, built on first use. An empty string marks
    // an unbuilt slot; a built one is never empty, because padding gives at least ten bytes.
    std::string& field = m_typeFields[type & 0x7F];
    if (field.empty()) AppendPadded(field, ZkDataTypeName(type), 10);
    return field;
}

void TZlpTextWriter::Line() {
    // A refused line only clears m_ok. The remaining lines are still offered, so the sink sees the
    // whole run.
    if (!(*m_sink)(QByteArrayView(m_line.data(), qsizetype(m_line.size())))) m_ok = false;
}

void TZlpTextWriter::Line(const QString& text) {
    // Replaces whatever m_line holds, so it must not be called while a line is being built there.
    m_line.clear();
    AppendText(m_line, text);
    Line();
}

bool TZlpTextWriter::Write(const LineSink& sink) {
    // The sink is held by pointer only during this call and is dropped at the end.
    m_sink = &sink;
    m_ok = true;
    const QString rule = u';' + QString(36, u'-');
    Line(QStringLiteral(";QUORIN"));
    Line(QStringLiteral(";"));
    Line(QStringLiteral(";Controlador Programável Zlk"));
    Line(QStringLiteral(";"));
    Line(QStringLiteral(";Pré-compilação"));
    Line(u';' + ZlpDateText(m_when, m_locale));
    Line(QString());
    Line(rule);
    Line(QStringLiteral(";FONTE(S)"));
    Line(QStringLiteral(";"));
    for (int i = 0; i < m_source.SourceCount(); ++i) Line(u';' + m_source.GetSource(i)->FileName);
    Line(QString());

    const auto& nodes = m_source.Nodes();
    // The unbound section appears only when some node carries nkNoValue, and each member of such a
    // node gets one line.
    const bool unbound = std::any_of(nodes.begin(), nodes.end(), [](const auto& n) { return n->Kind & nkNoValue; });
    if (unbound) {
        Line(rule);
        Line(QStringLiteral(";VARIÁVEIS NÃO ASSOCIADAS A NODO"));
        Line(QString());
        for (const auto& n : nodes) {
            if (!(n->Kind & nkNoValue)) continue;
            for (const TZkSocketControl* m : n->Members) {
                const TZkSocket& socket = m->Socket();
                const QString name = socket.Name.trimmed();
                m_line.clear();
                AppendPadded(m_line, name.isEmpty() ? QStringLiteral("?") : name, 15);
                m_line += kSep;
                m_line += TypeField(socket.DataType);
                m_line += kSep;
                AppendNodeField(m_line, n->Number);
                Line();
            }
        }
        Line(QString());
    }

    Line(rule);
    Line(QStringLiteral(";BLOCOS"));
    Line(QString());
    for (int i = 0; i < m_source.SourceCount(); ++i) {
        const TCompileSourceItem* source = m_source.GetSource(i);
        if (!source->Page) continue;
        // A page is numbered unless it failed to load (and then nothing is written).
        const std::uint32_t record = m_source.m_pageRecords[std::size_t(i)];
        if (record == TPreCompiler::kNoLinks) continue;
        // Only a source with Flag 1 gets its page's identity. Others write 0, which shows as
        // dashes in every OP line of the page.
        const std::uint32_t pageId = source->Flag == 1 ? m_source.Ids().IdOf(source->Page) : 0;
        WriteChildren(record, -1, pageId);
    }
    m_sink = nullptr;
    return m_ok;
}

// Level -1: the page's own children; 0 and up: inside a macro of that level.
void TZlpTextWriter::WriteChildren(std::uint32_t container, int level, std::uint32_t pageId) {
    const auto& blocks = m_source.m_blocks;
    if (!(blocks[container].Kind & ekContainer)) return;
    const std::uint32_t end = blocks[container].End;
    // Stepping to the child's End skips everything nested in it, so only direct children are
    // visited here. Deeper blocks are reached through WriteMacro, which calls back into this
    // method.
    for (std::uint32_t child = container + 1; child < end; child = blocks[child].End) {
        const std::uint16_t kind = blocks[child].Kind;
        if (kind & ekMacro) {
            WriteMacro(child, level + 1);
        } else if (kind & ekPrimitive) {
            // A primitive holds no blocks: the records after it are those of the blocks that follow.
            Prefetch(child + 4, 0);
            // Hints for the primitives two and four records ahead, so that their data is cached by
            // the time they are written. The output does not depend on them.
            Prefetch(child + 2, 1);
            // Blocks inside macros are written with no page or block identity.
            if (level < 0)
                WriteBlock(child, pageId, m_source.Ids().IdOf(blocks[child].Block));
            else
                WriteBlock(child, 0, 0);
        }
    }
}

void TZlpTextWriter::Prefetch(std::uint32_t record, int stage) const {
    const auto& blocks = m_source.m_blocks;
    if (record >= blocks.size() || !(blocks[record].Kind & ekPrimitive)) return;
    const auto& r = blocks[record];
    // A record's entries lie one after another from First: its parameters, then its pins.
    const std::uint32_t end = r.First + r.Parameters + r.Pins;
    // Stage 0 touches the primitive and socket objects. Stage 1, reached when the writer is two
    // records nearer, touches the socket names.
    if (stage == 0) {
        const auto* primitive = static_cast<const TZkPrimitive*>(r.Block);
        __builtin_prefetch(&primitive->Name);
        __builtin_prefetch(&primitive->PrimitiveCode);
        __builtin_prefetch(&primitive->Skills);
    }
    for (std::uint32_t e = r.First; e < end; ++e) {
        const TZkSocket* socket = m_source.m_entrySockets[e];
        if (!socket) continue;
        if (stage == 0)
            ZkPrefetchLines(socket, sizeof(TZkSocket));
        else
            __builtin_prefetch(socket->Name.constData());
    }
}

void TZlpTextWriter::WriteMacro(std::uint32_t record, int level) {
    const QString name = m_source.m_blocks[record].Block->Name;
    // Level 0 is a macro on the page itself. Deeper ones are labelled internal and carry their
    // level.
    const QString suffix = level > 0 ? QStringLiteral(") - Nível: ") + QString::number(level) : QStringLiteral(")");
    Line(QString());
    Line((level > 0 ? QStringLiteral("; -- Macro INTERNA - Início (") : QStringLiteral("; -- Macro - Início (")) + name +
         suffix);
    Line(QString());
    WriteChildren(record, level, 0);
    Line((level > 0 ? QStringLiteral("; -- Macro INTERNA - Fim (") : QStringLiteral("; -- Macro - Fim (")) + name + suffix);
    Line(QString());
    Line(QString());
}

void TZlpTextWriter::WriteBlock(std::uint32_t record, std::uint32_t pageId, std::uint32_t blockId) {
    const auto& r = m_source.m_blocks[record];
    const auto* primitive = static_cast<const TZkPrimitive*>(r.Block);
    // Every line of the block is built in one buffer that keeps its room from line to line.
    std::string& line = m_line;
    line.clear();
    // The first line reads like "OP \t12 \tSIM-SR:0000002A \t SIM-BK:-------- \t;Name". The name
    // follows ';', so the tokenizer takes it as the comment token, and ZlpReadOperation finds the
    // identities by their markers.
    line += "OP \t";
    AppendNumber(line, primitive->PrimitiveCode);
    line += kSep;
    line += "SIM-SR:";
    AppendId(line, pageId);
    line += kSep;
    line += " SIM-BK:";
    AppendId(line, blockId);
    line += kSep;
    line += ';';
    AppendText(line, primitive->Name);
    Line();
    const QString text = primitive->PrimitiveText.trimmed();
    if (!text.isEmpty()) Line(text);
    for (int i = 0; i < primitive->Skills.Count(); ++i) {
        const TZkSkill* skill = primitive->Skills.GetSkill(i);
        line.clear();
        line += "ESP";
        line += kSep;
        AppendNumber(line, skill->SkillType);
        line += kSep;
        AppendText(line, skill->SkillText);
        Line();
    }
    // The parameters' and then the pins' records, in list order (numbering made them so).
    const std::uint32_t pins = r.First + r.Parameters;
    for (std::uint32_t e = r.First; e < pins; ++e) {
        const TZkSocket& s = *m_source.m_entrySockets[e];
        StartSocketLine(line, "PAR \t", s, TypeField(s.DataType));
        const std::uint32_t name = m_source.EntryAt(e).NameIndex;
        // The resolved name, when there is one, ends the PAR line after the node field, where
        // ZlpReadSocketLine takes it as the value.
        if (name != TPreCompiler::kNoLinks) AppendText(line, m_source.m_parameterNames[name]);
        Line();
    }
    for (std::uint32_t e = pins; e < pins + r.Pins; ++e) {
        const TZkSocket& s = *m_source.m_entrySockets[e];
        StartSocketLine(line, "CON \t", s, TypeField(s.DataType));
        Line();
    }
    line.clear();
    // An empty line closes each block.
    Line();
}
