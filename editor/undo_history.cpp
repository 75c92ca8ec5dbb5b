#include "editor/undo_history.h"

#include <algorithm>
#include <iterator>

TUndoHistory::Entry TUndoHistory::Difference(const QByteArray& from, const QByteArray& to) {
    const qsizetype shortest = std::min(from.size(), to.size());
    const char* a = from.constData();
    const char* b = to.constData();
    const qsizetype head = std::mismatch(a, a + shortest, b).first - a;
    using Back = std::reverse_iterator<const char*>;
    const qsizetype tail =
        std::mismatch(Back(a + from.size()), Back(a + from.size()) + (shortest - head), Back(b + to.size())).first -
        Back(a + from.size());
    Entry entry;
    // Little in common: kept whole, so that rebuilding never walks a long chain for nothing.
    if (head + tail < to.size() / 2) {
        entry.Middle = to;
        return entry;
    }
    entry.Whole = false;
    entry.Head = head;
    entry.Tail = tail;
    entry.Middle = to.mid(head, to.size() - head - tail);
    return entry;
}

QByteArray TUndoHistory::Apply(const QByteArray& from, const Entry& entry) {
    if (entry.Whole) return entry.Middle;
    QByteArray out;
    out.reserve(entry.Head + entry.Middle.size() + entry.Tail);
    out.append(from.constData(), entry.Head);
    out.append(entry.Middle);
    out.append(from.constData() + from.size() - entry.Tail, entry.Tail);
    return out;
}

QByteArray TUndoHistory::At(int i) const {
    // From the nearest whole snapshot at or after I, back through the differences.
    int whole = i;
    while (!m_entries.at(std::size_t(whole)).Whole) ++whole;
    QByteArray bytes = m_entries[std::size_t(whole)].Middle;
    for (int k = whole - 1; k >= i; --k) bytes = Apply(bytes, m_entries[std::size_t(k)]);
    return bytes;
}

void TUndoHistory::Replace(int i, const QByteArray& snapshot) {
    std::vector<QByteArray> all;
    for (int k = 0; k < Count(); ++k) all.push_back(k == i ? snapshot : At(k));
    const int pos = m_pos;
    Clear();
    for (QByteArray& bytes : all) Append(std::move(bytes));
    m_pos = pos;
}

qsizetype TUndoHistory::StoredBytes() const {
    qsizetype total = 0;
    for (const Entry& e : m_entries) total += e.Middle.size();
    return total;
}

void TUndoHistory::Append(QByteArray snapshot) {
    // The newest is whole; the one it follows becomes what turns the new one back into it.
    if (!m_entries.empty()) {
        Entry& previous = m_entries.back();
        previous = Difference(snapshot, previous.Middle);
    }
    m_entries.push_back(Entry{true, 0, 0, std::move(snapshot)});
}

void TUndoHistory::Push(QByteArray snapshot) {
    if (m_pos >= 0 && m_pos < Count() - 1) {
        Append(At(m_pos));
        m_pos = Count() - 1;
    }
    while (Count() > kMaxSnapshots - 1) {
        // Nothing is rebuilt from the oldest: it goes as it is.
        m_entries.erase(m_entries.begin());
        --m_pos;
    }
    Append(std::move(snapshot));
    m_pos = Count() - 1;
}

void TUndoHistory::StepBack() {
    if (HasPrevious()) --m_pos;
}

void TUndoHistory::StepForward() {
    if (HasNext()) ++m_pos;
}

void TUndoHistory::Clear() {
    m_entries.clear();
    m_pos = -1;
}
