#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a file so that a failed save loses nothing: the bytes go to a new file beside the
// target, every write is checked as it happens (no buffer whose failure could surface later),
// the data is synced to the disk, and only then the new file replaces the target. On any
// failure the target keeps its old bytes, the new file is removed, and errorString() holds the
// system's reason ("No space left on device", "Permission denied").
//
//     FileSaver file(name);
//     if (!file.open() || !file.write(bytes) || !file.commit()) report(file.errorString());
//
// The replaced file keeps its permissions; a symbolic link (or a chain of them) is followed to
// the file at its end, which is replaced: the links stay links. The new file is hidden
// (".name.vexa-save-" and six random characters) and locked while it is written; a save that
// was killed before its rename leaves one behind, which a later save of the same file removes
// once nobody has written to it for a minute. Saves of one file at the same moment, by one
// process or several, never take each other's new file. A file system without locks takes
// the new file unlocked (the save goes on), and there leftovers are never removed.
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
    // As commit, but an existing target is never replaced: false with "File exists" (EEXIST)
    // when there is one, also when it appeared after open.
    bool commitAsNew();
    // Drops the new file; the target is left as it was.
    void cancel();

    const QString& fileName() const { return m_fileName; }
    // The new file while it is open (after open, before commit or cancel), else empty: what was
    // written can be read back from the disk before it replaces the target.
    QString newFileName() const;
    // The reason of the first failure, empty while there is none.
    const QString& errorString() const { return m_error; }
    // The errno value of that failure, 0 while there is none.
    int errorNumber() const { return m_errorNumber; }

private:
    bool fail(int error);
    bool finish(bool replace);

    QString m_fileName;
    QByteArray m_target;  // the path replaced (a link's target), encoded
    QByteArray m_scratch; // the new file beside it
    int m_fd = -1;
    QString m_error;
    int m_errorNumber = 0;
};

// Writes Bytes as the whole content of FileName through a FileSaver. On failure answers false
// and, when Reason is given, puts the system's reason there.
bool SaveFileBytes(const QString& fileName, const QByteArray& bytes, QString* reason = nullptr);

// Copies From to To through a FileSaver (To is replaced only by a whole copy). On failure
// answers false and, when Reason is given, puts the system's reason there.
bool CopyFileSafely(const QString& from, const QString& to, QString* reason = nullptr);

// Copies From to a new file: the first of NameAt(0), NameAt(1), ... that does not exist (a
// symbolic link counts as existing). An existing file is never replaced, also when another
// process makes it meanwhile. Answers the name written, or an empty string and, when Reason is
// given, the system's reason there.
QString CopyFileToNewName(const QString& from, const std::function<QString(int)>& nameAt, QString* reason = nullptr);

// A text for the user followed by the system's reason on its own line (the text alone when
// the reason is empty).
QString WithReason(const QString& text, const QString& reason);

// Writes all Size bytes of Data to the descriptor Fd, going on after short writes and
// interrupted calls; answers 0, or the errno value of the failure (ENOSPC when the system takes
// nothing more without saying why).
int WriteFully(int fd, const char* data, qint64 size);

// The system's text for an errno value.
QString SystemErrorText(int error);
