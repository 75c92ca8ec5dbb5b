#pragma once

// The intermediate program text as the pre-compiler writes it, line by line (lines end with
// CR LF once written through the enciphered file): the header, the sources, the variables not
// tied to any node and then every primitive block with its opcode, identities, text, skills,
// parameters and pins, each with its node number. Macros are written as sections.

#include "compiler/diagram_walk.h"
#include "model/base/data_types.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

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
    // Takes one line of the 8-bit text (without its line end); returns false when it could not
    // be written; writing goes on with the next line.
    using LineSink = std::function<bool(QByteArrayView)>;

    TZlpTextWriter(TPreCompiler& source, QDateTime when, QLocale locale);
    // Writes the whole text; true when every line was written.
    bool Write(const LineSink& sink);

private:
    // Hands m_line to the sink.
    void Line();
    void Line(const QString& text);
    // Blocks by the number of their record in the pre-compiler's run (its blocks in page
    // order, each container before what it holds). Page and block identities: 0 writes
    // "--------".
    void WriteChildren(std::uint32_t container, int level, std::uint32_t pageId);
    void WriteMacro(std::uint32_t macro, int level);
    void WriteBlock(std::uint32_t block, std::uint32_t pageId, std::uint32_t blockId);
    // Asks the processor for what writing the block will read: stage 0 the block and its
    // sockets, 1 the sockets' names.
    void Prefetch(std::uint32_t block, int stage) const;

    TPreCompiler& m_source;
    QDateTime m_when;
    QLocale m_locale;
    const LineSink* m_sink = nullptr;
    // The data-type field padded to its width, built once per type.
    const std::string& TypeField(TZkDataType type);

    std::string m_line; // the line being built (8-bit text), reused
    std::string m_typeFields[0x80];
    bool m_ok = true;
};
