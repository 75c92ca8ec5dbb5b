#pragma once

// The undo history of a page editor: whole-page snapshots (the page's object stream, without
// its header), at most kMaxSnapshots of them, and the index of the current one.
//
// An edit made after undos keeps the undone states: a copy of the current snapshot is
// appended first, so an undo walks back through the state the edit started from, then through
// the undone states, then through the older ones.

#include <QByteArray>

#include <vector>

class TUndoHistory {
public:
    static constexpr int kMaxSnapshots = 21;

    int Count() const { return int(m_snapshots.size()); }
    // Index of the current snapshot (-1 while empty).
    int Pos() const { return m_pos; }
    // Snapshot I (0 = oldest); I must lie in 0..Count-1.
    const QByteArray& At(int i) const { return m_snapshots.at(std::size_t(i)); }
    QByteArray& At(int i) { return m_snapshots.at(std::size_t(i)); }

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

private:
    std::vector<QByteArray> m_snapshots;
    int m_pos = -1;
};
