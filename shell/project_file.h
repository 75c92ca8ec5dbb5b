#pragma once

// The project file (.zkp): a 561-byte header, then the page list.
//
//   offset  size  field
//   0       4     magic 0xDF872206
//   4       2     format version 0x0101
//   6       129   project name, at most 128 characters, NUL-terminated and NUL-filled
//   135     4     target model (1 or 2)
//   139     21    zero
//   160     401   notes, at most 400 characters
//   561     4     N, signed: length in bytes of the page list, 0..1024
//   565     N     the page list: one path per line, each ended by CR LF, relative to the folder
//                 of the project file
//
// Texts are Windows-1252 (model/base/text_codec.h); field widths count bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TProjectFileHeader {
    std::uint32_t Magic = 0;
    std::uint16_t Version = 0;
    QString Name;
    std::uint32_t Model = 0;
    QByteArray Reserved = QByteArray(21, '\0');
    QString Notes;

    static constexpr int Size = 561;
    static constexpr std::uint32_t kMagic = 0xDF872206;
    static constexpr std::uint16_t kVersion = 0x0101;
    static constexpr int kMaxListBytes = 1024;

    QByteArray toBytes() const;
    // Reads the first Size bytes (EReadPastEnd when fewer are there).
    static TProjectFileHeader fromBytes(const QByteArray& bytes);
};

// The page list as stored: every line followed by CR LF, in Windows-1252.
QByteArray ProjectListBytes(const QStringList& pages);
// The lines of a stored list; the text ends at its first NUL; CR LF, LF and CR all end a line.
QStringList ProjectListLines(const QByteArray& bytes);
