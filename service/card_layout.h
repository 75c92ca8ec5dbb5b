#pragma once

// The folder and pre-filled files the controller expects on a new card: ZLK200/APPZK200.BIN
// (64 KiB of 0xFF) and N data files LOGZK<200+i>.CSV of S MiB of 0xFF each.
#include <QString>

#include <cstdint>
#include <functional>

class TZlkCardLayout {
public:
    static constexpr std::int64_t kMiB = 1048576;
    static constexpr std::int64_t kReserve = 73728; // kept free for the folder and the program file
    static constexpr std::int64_t kProgramSize = 65536;
    static constexpr int kPieceSize = 8192;
    // LOGZK200 .. LOGZK999: names past 999 no longer fit 8.3, which the controller needs.
    static constexpr int kMaxFiles = 800;

    virtual ~TZlkCardLayout() = default;

    // The usable size of a card of `total` bytes.
    static std::int64_t UsableSize(std::int64_t total) { return total - kReserve; }
    // S MiB x N files fits the usable size (computed in 64 bits), S > 0, 1 <= N <= kMaxFiles.
    static bool SizeAccepted(std::int64_t usable, std::int64_t sizeMiB, std::int64_t count);
    // The proposed data-file size: the usable size in whole MiB, less room for the folder's
    // cluster (up to 64 KiB on FAT16), so the proposal always fits once the folder exists.
    static std::int64_t ProposedSizeMiB(std::int64_t total);
    static QString DataFileName(int index);
    static QString CountLimitText();

    // Reports each 8192-byte piece written; returns true to cancel.
    std::function<bool()> Step;

    // Writes the layout under `root` (the card's mount point), replacing the layout's files
    // already there. A layout that does not fit in the free space plus the space of the files it
    // replaces writes nothing, and `Error` says how much is needed and how much there is. On
    // failure returns false with the message in `Error` (empty when cancelled).
    bool Write(const QString& root, const QString& driveText, std::int64_t sizeMiB, int count);
    QString Error;
    bool Cancelled = false;
    std::int64_t ProgressMaximum(std::int64_t sizeMiB, int count) const {
        return (sizeMiB * kMiB * count + kProgramSize) / kPieceSize;
    }

protected:
    // Free bytes on the card holding `folder`.
    virtual std::int64_t FreeBytes(const QString& folder) const;

private:
    // The space a regular file takes on its disk; 0 for anything else.
    static std::int64_t OccupiedBytes(const QString& path);
    static QString SpaceText(std::int64_t need, std::int64_t available);
    // False with the system's reason in `reason` when the file cannot be written.
    bool WriteFilled(const QString& path, std::int64_t size, QString& reason);
};
