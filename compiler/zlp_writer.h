#pragma once

// The intermediate program text as the pre-compiler writes it, line by line (lines end with
// CR LF once written through the enciphered file): the header, the sources, the variables not
// tied to any node and then every primitive block with its opcode, identities, text, skills,
// parameters and pins, each with its node number. Macros are written as sections.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>

class TPreCompiler;
class TZkBlock;
class TZkSourceObject;

// Text padded with blanks to Width characters of the 8-bit text ("%-15s"); never cut.
QString ZlpPad(const QString& text, int width);
// "NODE \t0012", or "NODE \t----" for a negative number.
QString ZlpNodeField(std::int32_t number);
// "dd/<full month name>/yyyy - hh:nn:ss".
QString ZlpDateText(const QDateTime& when, const QLocale& locale);

class TZlpTextWriter {
public:
    // Returns false when a line could not be written; writing goes on with the next line.
    using LineSink = std::function<bool(const QString&)>;

    TZlpTextWriter(TPreCompiler& source, QDateTime when, QLocale locale);
    // Writes the whole text; true when every line was written.
    bool Write(const LineSink& sink);

private:
    void Line(const QString& text);
    void WriteChildren(const TZkSourceObject* container, int level, const QString& pageId);
    void WriteMacro(const TZkBlock* macro, int level);
    void WriteBlock(const TZkBlock* block, const QString& pageId, const QString& blockId);

    TPreCompiler& m_source;
    QDateTime m_when;
    QLocale m_locale;
    const LineSink* m_sink = nullptr;
    QString m_line; // the line being built, reused
    bool m_ok = true;
};
