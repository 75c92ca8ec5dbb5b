#pragma once

// A text file read line by line in either direction, or written line by line. Reading goes
// through a 1024-byte window onto the file. Lines end at LF, NUL or 0xFF; CR bytes are dropped;
// the last line needs no terminator. Text is 8-bit (the project's codec).
//
// Reading keeps one cursor between two lines: a forward read returns the line after it, a
// backward read the line before it. So the first read after a change of direction returns the
// current line again (its number does not change); ReadNext reads once more to step to a new
// line. A line of up to 1023 bytes (CR included) reads wherever it lies in the file; a longer
// one raises "Line too long".

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>

class TTextBiDirFile {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kMaxLineBytes = kBufferSize - 1;

    enum : std::uint8_t { modeRead = 0, modeWrite = 1 };

    // Mode 0 opens for reading; mode 1 replaces an existing file unless `append` (then writes
    // at its end) and creates a missing one; another mode raises "Non-supported mode". A file
    // that cannot be opened raises EZkError with the system's reason.
    TTextBiDirFile(const QString& fileName, bool append, int mode);
    TTextBiDirFile(const TTextBiDirFile&) = delete;
    TTextBiDirFile& operator=(const TTextBiDirFile&) = delete;

    // Writes the text and CR LF (mode 1); false when the system refused the bytes, the line
    // then taken back whole and the system's reason in ErrorString.
    bool WriteLine(const QString& text);
    const QString& ErrorString() const { return m_error; }
    // The next line in the direction; false (and nothing changes) when there is none.
    bool ReadNext(bool backwards, QString& text);
    // Steps to line `line` (from 1) and gives its text; false when the file ends first (the
    // text is then that of the line reached). Below 1 raises "Invalid line number".
    bool ReadLine(int line, QString& text);

    bool AtEnd() const;
    bool AtBeginning() const { return m_cursor == 0; }
    // The number of the line last read; 0 before the first read.
    int CurrentLine() const { return m_line; }
    const QString& FileName() const { return m_fileName; }
    int Mode() const { return m_mode; }

private:
    bool ReadOne(bool backwards, QString& text);
    void Fill(qint64 offset);
    bool InBuffer(qint64 offset) const { return offset >= m_bufferOffset && offset < m_bufferOffset + m_valid; }
    char ByteAt(qint64 offset) const { return m_buffer[std::size_t(offset - m_bufferOffset)]; }
    QString LineText(qint64 start, qint64 end) const;
    // Whether the byte at `offset` (outside the window) ends a line.
    bool TerminatorAt(qint64 offset);
    void RequireRead() const;

    QString m_fileName;
    int m_mode;
    QFile m_file;
    std::array<char, kBufferSize> m_buffer{};
    int m_valid = 0;
    qint64 m_bufferOffset = 0;
    qint64 m_cursor = 0;
    int m_line = 0;
    bool m_lastBackwards = false;
    QString m_text;
    QString m_error;
};
