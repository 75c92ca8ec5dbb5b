#pragma once

// The undo history of a page editor: whole-page snapshots (the page's header records and object
// stream), at most kMaxSnapshots of them, and the index of the current one.
//
// An edit made after undos keeps the undone states: a copy of the current snapshot is
// appended first, so an undo walks back through the state the edit started from, then through
// the undone states, then through the older ones.
//
// Snapshots are kept as differences: the newest whole, each older one as the bytes that differ
// from the one after it (what lies between their common beginning and common end). An edit
// changes a few objects of a page, so the whole history costs little more than one snapshot,
// the newest is at hand for the next comparison and the oldest can go without a rebuild. A
// snapshot that shares little with the one after it is kept whole.
//
// A page of 100,000 elements makes snapshots of tens of megabytes. The allocator hands arrays
// that large back to the system when they are freed, and a fresh one faults in every page as
// it is first written: so the whole snapshot that becomes a difference is kept as the room
// for the next one (SpareBuffer) once it reaches RoomKeptFrom bytes. Smaller arrays are reused
// by the allocator itself, and keeping one would only double the history's memory.

#include <QByteArray>

#include <cstdint>
#include <vector>

class TUndoHistory {
public:
    static constexpr int kMaxSnapshots = 21;
    // glibc's largest threshold for handing freed memory straight back to the system.
    static constexpr qsizetype kRoomKeptFrom = qsizetype(32) << 20;

    explicit TUndoHistory(qsizetype roomKeptFrom = kRoomKeptFrom) : m_roomKeptFrom(roomKeptFrom) {}

    int Count() const { return int(m_entries.size()); }
    // Index of the current snapshot (-1 while empty).
    int Pos() const { return m_pos; }
    // Snapshot I (0 = oldest), rebuilt exactly; I must lie in 0..Count-1.
    QByteArray At(int i) const;
    // Puts Snapshot in place of snapshot I (the later ones keep their bytes).
    void Replace(int i, const QByteArray& snapshot);
    // Bytes the history's arrays take (whole snapshots, differences and the room it keeps).
    qsizetype StoredBytes() const;

    // Appends Snapshot as the current state (the redo copy first, then the oldest dropped
    // beyond the limit).
    void Push(QByteArray snapshot);
    // An older / a newer snapshot exists (the editor adds its own state conditions).
    bool HasPrevious() const { return m_pos > 0 && Count() >= 2; }
    bool HasNext() const { return m_pos <= Count() - 2 && Count() >= 2; }
    // Moves the current index by one; nothing without a snapshot there.
    void StepBack();
    void StepForward();
    void Clear();

    // An empty array for the next snapshot to be written into: the room the history kept, and
    // at least that of the newest snapshot and an eighth more. Recycle gives back one that was
    // not pushed.
    QByteArray SpareBuffer();
    void Recycle(QByteArray buffer);

private:
    // Whole (Whole set), or the snapshot after it with the bytes from Head to its size less
    // Tail replaced by Middle.
    struct Entry {
        bool Whole = true;
        qsizetype Head = 0;
        qsizetype Tail = 0;
        QByteArray Middle;
    };
    // What turns From into To, and its use.
    static Entry Difference(const QByteArray& from, const QByteArray& to);
    static QByteArray Apply(const QByteArray& from, const Entry& entry);
    void Append(QByteArray snapshot);

    std::vector<Entry> m_entries;
    int m_pos = -1;
    qsizetype m_roomKeptFrom;
    QByteArray m_spare;
};
