#include "online/bidirectional_text_file.h"

#include "model/base/errors.h"
#include "model/base/text_codec.h"
#include "platform/file_saver.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

bool IsTerminator(char c) { return c == '\n' || c == '\0' || c == char(0xFF); }

[[noreturn]] void LineTooLong() { throw EZkError(QStringLiteral("Line too long")); }

} // namespace

TTextBiDirFile::TTextBiDirFile(const QString& fileName, bool append, int mode)
    : m_fileName(fileName), m_mode(mode), m_file(fileName) {
    if (mode == modeRead) {
        if (!m_file.open(QIODevice::ReadOnly)) throw EZkError(m_file.errorString());
        return;
    }
    if (mode != modeWrite) throw EZkError(QStringLiteral("Non-supported mode"));
    // Unbuffered: every line reaches the system at once, and a refused line leaves nothing
    // behind to be written later.
    QIODevice::OpenMode how = QIODevice::ReadWrite | QIODevice::Unbuffered;
    if (!append) how |= QIODevice::Truncate;
    if (!m_file.open(how)) throw EZkError(m_file.errorString());
    if (append) m_file.seek(m_file.size());
}

bool TTextBiDirFile::WriteLine(const QString& text) {
    if (m_mode != modeWrite) return false;
    const QByteArray bytes = ToAnsi(text) + "\r\n";
    // Each line reaches the system at once, so a crash loses nothing already sampled. A line
    // the system refuses (a full disk), even after taking a part of it, is taken back whole:
    // the file keeps only whole lines. Written on the descriptor itself: a short write through
    // QFile leaves no reason behind.
    const int fd = m_file.handle();
    const off_t before = ::lseek(fd, 0, SEEK_CUR);
    if (before < 0) {
        m_error = SystemErrorText(errno);
        return false;
    }
    const int error = WriteFully(fd, bytes.constData(), bytes.size());
    if (error == 0) return true;
    m_error = SystemErrorText(error);
    if (::ftruncate(fd, before) != 0 || ::lseek(fd, before, SEEK_SET) != before)
        m_error += QStringLiteral("\r\n") + SystemErrorText(errno);
    return false;
}

void TTextBiDirFile::RequireRead() const {
    if (m_mode != modeRead) throw EZkError(QStringLiteral("Can't read from a file opened on write mode"));
}

bool TTextBiDirFile::AtEnd() const { return m_mode != modeRead || m_cursor >= m_file.size(); }

void TTextBiDirFile::Fill(qint64 offset) {
    m_bufferOffset = std::max<qint64>(offset, 0);
    m_valid = 0;
    if (!m_file.seek(m_bufferOffset)) return;
    const qint64 n = m_file.read(m_buffer.data(), kBufferSize);
    m_valid = n > 0 ? int(n) : 0;
}

bool TTextBiDirFile::TerminatorAt(qint64 offset) {
    char c = 0;
    return m_file.seek(offset) && m_file.getChar(&c) && IsTerminator(c);
}

QString TTextBiDirFile::LineText(qint64 start, qint64 end) const {
    QByteArray bytes;
    bytes.reserve(int(end - start));
    for (qint64 i = start; i < end; ++i)
        if (ByteAt(i) != '\r') bytes.append(ByteAt(i));
    return FromAnsi(bytes);
}

bool TTextBiDirFile::ReadOne(bool backwards, QString& text) {
    RequireRead();
    const qint64 size = m_file.size();
    if (!backwards) {
        if (m_cursor >= size) return false;
        const qint64 start = m_cursor;
        if (!InBuffer(start)) Fill(start);
        qint64 end = -1;
        for (int pass = 0; pass < 2 && end < 0; ++pass) {
            for (qint64 i = start; i < m_bufferOffset + m_valid; ++i)
                if (IsTerminator(ByteAt(i))) {
                    end = i;
                    break;
                }
            if (end >= 0) break;
            if (m_bufferOffset + m_valid >= size) {
                end = size; // the last line, without a terminator
            } else if (pass == 0 && start > m_bufferOffset) {
                Fill(start); // the line runs past the window: look again from its start
            } else {
                LineTooLong();
            }
        }
        if (end - start > kMaxLineBytes) LineTooLong();
        text = m_text = LineText(start, end);
        m_cursor = end < size ? end + 1 : size;
        if (!m_lastBackwards || m_line == 0) ++m_line;
        m_lastBackwards = false;
        return true;
    }
    if (m_cursor <= 0) return false;
    const qint64 from = m_cursor;
    if (!InBuffer(from - 1)) Fill(from - kBufferSize);
    // The line before the cursor ends at its terminator, or at the file's end without one.
    const qint64 end = IsTerminator(ByteAt(from - 1)) ? from - 1 : from;
    qint64 start = -1;
    for (int pass = 0; pass < 2 && start < 0; ++pass) {
        for (qint64 i = end - 1; i >= m_bufferOffset; --i)
            if (IsTerminator(ByteAt(i))) {
                start = i + 1;
                break;
            }
        if (start >= 0) break;
        if (m_bufferOffset == 0) {
            start = 0;
        } else if (pass == 0 && m_bufferOffset > std::max<qint64>(from - kBufferSize, 0)) {
            Fill(from - kBufferSize); // the line starts before the window: end the window at the cursor
        } else if (end - m_bufferOffset <= kMaxLineBytes && TerminatorAt(m_bufferOffset - 1)) {
            start = m_bufferOffset; // a line that fills the window with its terminator
        } else {
            LineTooLong();
        }
    }
    if (end - start > kMaxLineBytes) LineTooLong();
    text = m_text = LineText(start, end);
    m_cursor = start;
    if (m_lastBackwards && m_line > 1) --m_line;
    if (m_line == 0) m_line = 1;
    m_lastBackwards = true;
    return true;
}

bool TTextBiDirFile::ReadNext(bool backwards, QString& text) {
    RequireRead();
    const bool turning = m_line > 0 && backwards != m_lastBackwards;
    if (!ReadOne(backwards, text)) return false;
    if (turning && !(backwards ? AtBeginning() : AtEnd())) ReadOne(backwards, text);
    return true;
}

bool TTextBiDirFile::ReadLine(int line, QString& text) {
    if (line < 1) throw EZkError(QStringLiteral("Invalid line number"));
    RequireRead();
    QString scratch;
    if (m_line == 0) {
        if (!ReadOne(false, scratch)) {
            text.clear();
            return false;
        }
    } else if (m_line >= line) {
        ReadOne(true, scratch);
    }
    while (m_line > line && ReadOne(true, scratch)) {
    }
    while (m_line < line && ReadOne(false, scratch)) {
    }
    text = m_text;
    return m_line == line;
}
