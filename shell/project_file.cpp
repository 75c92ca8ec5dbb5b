/*
 * Serializes the fixed 561-byte project header field by field in its documented order, and
 * converts the page list to and from CR LF-terminated Windows-1252 text.
 */
#include "shell/project_file.h"

#include "model/base/byte_io.h"
#include "model/base/text_codec.h"

QByteArray TProjectFileHeader::toBytes() const {
    QByteArray out;
    ByteWriter w(out);
    w.u32(Magic);
    w.u16(Version);
    w.fixedText(Name, 129);
    w.u32(Model);
    // leftJustified with truncation makes exactly 21 bytes, padding or cutting, so the header
    // always totals 561 bytes.
    w.bytes(Reserved.leftJustified(21, '\0', true));
    w.fixedText(Notes, 401);
    return out;
}

TProjectFileHeader TProjectFileHeader::fromBytes(const QByteArray& bytes) {
    ByteReader r(bytes);
    r.need(Size);
    TProjectFileHeader h;
    h.Magic = r.u32();
    h.Version = r.u16();
    h.Name = r.fixedText(129);
    h.Model = r.u32();
    h.Reserved = r.bytes(21);
    h.Notes = r.fixedText(401);
    return h;
}

QByteArray ProjectListBytes(const QStringList& pages) {
    QByteArray text;
    for (const QString& page : pages) {
        text += ToAnsi(page);
        text += "\r\n";
    }
    return text;
}

QStringList ProjectListLines(const QByteArray& bytes) {
    // Bytes from the first NUL on are ignored, so a zero-padded list yields no extra lines.
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = FromAnsi(nul < 0 ? bytes : bytes.left(nul));
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << line;
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        } else {
            line += c;
        }
    }
    // "a\r\nb" and "a\r\nb\r\n" both give [a, b]; blank lines in the middle are kept as empty
    // entries.
    if (!line.isEmpty()) lines << line;
    return lines;
}
