#include "editor/undo_history.h"

void TUndoHistory::Push(QByteArray snapshot) {
    if (m_pos >= 0 && m_pos < Count() - 1) {
        const QByteArray current = m_snapshots[std::size_t(m_pos)];
        m_snapshots.push_back(current);
        m_pos = Count() - 1;
    }
    while (Count() > kMaxSnapshots - 1) {
        m_snapshots.erase(m_snapshots.begin());
        --m_pos;
    }
    m_snapshots.push_back(std::move(snapshot));
    m_pos = Count() - 1;
}

void TUndoHistory::StepBack() {
    if (HasPrevious()) --m_pos;
}

void TUndoHistory::StepForward() {
    if (HasNext()) ++m_pos;
}

void TUndoHistory::Clear() {
    m_snapshots.clear();
    m_pos = -1;
}
