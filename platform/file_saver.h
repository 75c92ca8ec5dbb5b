#pragma once

#include <QByteArray>
#include <QString>

// Writes a file so that a failed save loses nothing: the bytes go to a new file beside the
// target, every write is checked as it happens (no buffer whose failure could surface later),
// the data is synced to the disk, and only then the new file replaces the target. On any
// failure the target keeps its old bytes, the new file is removed, and errorString() holds the
// system's reason ("No space left on device", "Permission denied").
//
//     FileSaver file(name);
//     if (!file.open() || !file.write(bytes) || !file.commit()) report(file.errorString());
//
// The replaced file keeps its permissions; a symbolic link is followed and its target replaced.
class FileSaver {
public:
    explicit FileSaver(QString fileName);
    ~FileSaver(); // discards a file not committed
    FileSaver(const FileSaver&) = delete;
    FileSaver& operator=(const FileSaver&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs, closes and renames the new file over the target. False after any earlier failure.
    bool commit();
    // Drops the new file; the target is left as it was.
    void cancel();

    const QString& fileName() const { return m_fileName; }
    // The reason of the first failure, empty while there is none.
    const QString& errorString() const { return m_error; }

private:
    bool fail(int error);

    QString m_fileName;
    QByteArray m_target;  // the path replaced (a link's target), encoded
    QByteArray m_scratch; // the new file beside it
    int m_fd = -1;
    QString m_error;
};

// Writes Bytes as the whole content of FileName through a FileSaver. On failure answers false
// and, when Reason is given, puts the system's reason there.
bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);

// Copies From to To through a FileSaver (To is replaced only by a whole copy). On failure
// answers false and, when Reason is given, puts the system's reason there.
bool CopyFileSafely(const QString& from, const QString& to, QString* reason = nullptr);

// A text for the user followed by the system's reason on its own line (the text alone when
// the reason is empty).
QString WithReason(const QString& text, const QString& reason);

// The system's text for an errno value.
QString SystemErrorText(int error);
