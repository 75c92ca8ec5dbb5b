#include "compiler/zlp_writer.h"

#include "compiler/diagram_walk.h"
#include "compiler/precompiler.h"
#include "model/base/text_codec.h"
#include "model/diagram/primitive.h"
#include "model/files/container.h"
#include "model/files/page_source.h"

#include <algorithm>

namespace {

const QString kSep = QStringLiteral(" \t");
const QString kRule = u';' + QString(36, u'-');
const QString kNoId = QStringLiteral("--------");

QString Hex8(std::uint32_t id) {
    QString text(8, u'0');
    for (int i = 7; i >= 0; --i, id >>= 4) text[i] = QChar(u"0123456789ABCDEF"[id & 0xF]);
    return text;
}

} // namespace

namespace {

// Appends Text padded with blanks to Width characters of the 8-bit text; never cut.
void AppendPadded(QString& line, const QString& text, int width) {
    // Width counts the characters of the 8-bit text, so pad what that text reads back as
    // (ASCII and the Latin-1 letters, which the 8-bit text holds as they are, read back as
    // they are).
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
    });
    const qsizetype start = line.size();
    if (ascii)
        line += text;
    else
        line += FromAnsi(ToAnsi(text));
    const qsizetype written = line.size() - start;
    if (written < width) line.resize(start + width, u' ');
}

// Appends "NODE \t0012", or "NODE \t----" for a negative number.
void AppendNodeField(QString& line, std::int32_t number) {
    line += u"NODE \t";
    if (number < 0) {
        line += u"----";
        return;
    }
    char16_t digits[12];
    int n = 0;
    auto value = std::uint32_t(number);
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value);
    for (int pad = n; pad < 4; ++pad) line += u'0';
    while (n > 0) line += QChar(digits[--n]);
}

// Starts `line` as a socket's line: the tag ("PAR \t", "CON \t"), its name, its data type and
// its node, each field followed by the separator.
void StartSocketLine(QString& line, const char16_t* tag, const TZkSocket& s) {
    line.resize(0);
    line += tag;
    AppendPadded(line, s.Name, 15);
    line += kSep;
    AppendPadded(line, ZkDataTypeName(s.DataType), 10);
    line += kSep;
    AppendNodeField(line, s.NodeIndex);
    line += kSep;
}

} // namespace

QString ZlpPad(const QString& text, int width) {
    QString line;
    AppendPadded(line, text, width);
    return line;
}

QString ZlpNodeField(std::int32_t number) {
    QString line;
    AppendNodeField(line, number);
    return line;
}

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

void TZlpTextWriter::Line(const QString& text) {
    if (!(*m_sink)(text)) m_ok = false;
}

bool TZlpTextWriter::Write(const LineSink& sink) {
    m_sink = &sink;
    m_ok = true;
    Line(QStringLiteral(";QUORIN"));
    Line(QStringLiteral(";"));
    Line(QStringLiteral(";Controlador Programável Zlk"));
    Line(QStringLiteral(";"));
    Line(QStringLiteral(";Pré-compilação"));
    Line(u';' + ZlpDateText(m_when, m_locale));
    Line(QString());
    Line(kRule);
    Line(QStringLiteral(";FONTE(S)"));
    Line(QStringLiteral(";"));
    for (int i = 0; i < m_source.SourceCount(); ++i) Line(u';' + m_source.GetSource(i)->FileName);
    Line(QString());

    const auto& nodes = m_source.Nodes();
    const bool unbound = std::any_of(nodes.begin(), nodes.end(), [](const auto& n) { return n->Kind & nkNoValue; });
    if (unbound) {
        Line(kRule);
        Line(QStringLiteral(";VARIÁVEIS NÃO ASSOCIADAS A NODO"));
        Line(QString());
        for (const auto& n : nodes) {
            if (!(n->Kind & nkNoValue)) continue;
            for (const TZkSocketControl* m : n->Members) {
                const TZkSocket& socket = m->Socket();
                const QString name = socket.Name.trimmed();
                Line(ZlpPad(name.isEmpty() ? QStringLiteral("?") : name, 15) + kSep +
                     ZlpPad(ZkDataTypeName(socket.DataType), 10) + kSep + ZlpNodeField(n->Number));
            }
        }
        Line(QString());
    }

    Line(kRule);
    Line(QStringLiteral(";BLOCOS"));
    Line(QString());
    for (int i = 0; i < m_source.SourceCount(); ++i) {
        const TCompileSourceItem* source = m_source.GetSource(i);
        if (!source->Page) continue;
        const QString pageId = source->Flag == 1 ? Hex8(m_source.Ids().IdOf(source->Page)) : kNoId;
        WriteChildren(source->Page, -1, pageId);
    }
    m_sink = nullptr;
    return m_ok;
}

// Level -1: the page's own children; 0 and up: inside a macro of that level.
void TZlpTextWriter::WriteChildren(const TZkSourceObject* container, int level, const QString& pageId) {
    const auto* children = dynamic_cast<const TZkSrcContainer*>(container);
    const int count = children ? children->Count() : 0;
    for (int i = 0; i < count; ++i) {
        const TZkSourceObject* child = children->GetChild(i);
        if (ZkIsMacro(child)) {
            WriteMacro(static_cast<const TZkBlock*>(child), level + 1);
        } else if (const auto* block = dynamic_cast<const TZkPrimitive*>(child)) {
            if (level < 0)
                WriteBlock(block, pageId, u' ' + QStringLiteral("SIM-BK:") + Hex8(m_source.Ids().IdOf(block)));
            else
                WriteBlock(block, kNoId, QStringLiteral(" SIM-BK:") + kNoId);
        }
    }
}

void TZlpTextWriter::WriteMacro(const TZkBlock* macro, int level) {
    const QString name = macro->Name;
    const QString suffix = level > 0 ? QStringLiteral(") - Nível: ") + QString::number(level) : QStringLiteral(")");
    Line(QString());
    Line((level > 0 ? QStringLiteral("; -- Macro INTERNA - Início (") : QStringLiteral("; -- Macro - Início (")) + name +
         suffix);
    Line(QString());
    WriteChildren(macro, level, kNoId);
    Line((level > 0 ? QStringLiteral("; -- Macro INTERNA - Fim (") : QStringLiteral("; -- Macro - Fim (")) + name + suffix);
    Line(QString());
    Line(QString());
}

void TZlpTextWriter::WriteBlock(const TZkBlock* block, const QString& pageId, const QString& blockId) {
    const auto* primitive = static_cast<const TZkPrimitive*>(block);
    // Every line of the block is built in one buffer that keeps its room from line to line.
    QString& line = m_line;
    line.resize(0);
    line += u"OP \t";
    line += QString::number(primitive->PrimitiveCode);
    line += kSep;
    line += u"SIM-SR:";
    line += pageId;
    line += kSep;
    line += blockId;
    line += kSep;
    line += u';';
    line += primitive->Name;
    Line(line);
    const QString text = primitive->PrimitiveText.trimmed();
    if (!text.isEmpty()) Line(text);
    for (int i = 0; i < primitive->Skills.Count(); ++i) {
        const TZkSkill* skill = primitive->Skills.GetSkill(i);
        Line(QStringLiteral("ESP") + kSep + QString::number(skill->SkillType) + kSep + skill->SkillText);
    }
    for (int i = 0; i < primitive->Parameters.Count(); ++i) {
        const TZkParameter* parameter = primitive->Parameters.GetParameter(i);
        const TZkSocket& s = parameter->Socket();
        StartSocketLine(line, u"PAR \t", s);
        line += m_source.FindParamName(parameter);
        Line(line);
    }
    const TZkConnectionList& pins = primitive->Pins;
    for (int i = 0; i < pins.Count(); ++i) {
        const TZkSocket& s = pins.Get(i)->Socket();
        StartSocketLine(line, u"CON \t", s);
        Line(line);
    }
    Line(QString());
}
