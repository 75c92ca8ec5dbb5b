#include "editor/undo_history.h"

#include "model/stream/source_stream.h"
#include "platform/memory_tuning.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Snapshots are compared a block at a time (memcmp is vectorised), then byte by byte within
// the block that differs.
constexpr qsizetype kCompareBlock = 1024;

// Bytes A and B (N each at least) have in common from their start.
qsizetype CommonHead(const char* a, const char* b, qsizetype n) {
    qsizetype i = 0;
    while (n - i >= kCompareBlock && std::memcmp(a + i, b + i, kCompareBlock) == 0) i += kCompareBlock;
    return std::mismatch(a + i, a + n, b + i).first - a;
}

// Bytes the ranges ending at AEnd and BEnd have in common back from their ends, N at most.
qsizetype CommonTail(const char* aEnd, const char* bEnd, qsizetype n) {
    qsizetype i = 0;
    while (n - i >= kCompareBlock && std::memcmp(aEnd - i - kCompareBlock, bEnd - i - kCompareBlock, kCompareBlock) == 0)
        i += kCompareBlock;
    using Back = std::reverse_iterator<const char*>;
    return i + (std::mismatch(Back(aEnd - i), Back(aEnd - n), Back(bEnd - i)).first - Back(aEnd - i));
}

} // namespace

TUndoHistory::Entry TUndoHistory::Difference(const QByteArray& from, const QByteArray& to) {
    const qsizetype shortest = std::min(from.size(), to.size());
    const char* a = from.constData();
    const char* b = to.constData();
    const qsizetype head = CommonHead(a, b, shortest);
    const qsizetype tail = CommonTail(a + from.size(), b + to.size(), shortest - head);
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
    // What the arrays take, not only the bytes they hold: the newest snapshot was written into
    // room a little larger than itself.
    for (const Entry& e : m_entries) total += std::max(e.Middle.capacity(), e.Middle.size());
    return total + m_spare.capacity();
}

void TUndoHistory::Append(QByteArray snapshot) {
    // The newest is whole; the one it follows becomes what turns the new one back into it.
    if (!m_entries.empty()) {
        Entry& previous = m_entries.back();
        QByteArray whole = std::move(previous.Middle);
        previous = Difference(snapshot, whole);
        if (!previous.Whole) Recycle(std::move(whole));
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
    m_spare = QByteArray();
}

QByteArray TUndoHistory::SpareBuffer() {
    QByteArray buffer = std::move(m_spare);
    m_spare = QByteArray();
    buffer.resize(0); // keeps the room
    // Room for the newest snapshot and a little more, so that the next one seldom grows.
    if (!m_entries.empty()) {
        const qsizetype newest = m_entries.back().Middle.size();
        const qsizetype room = newest + newest / 8 + 4096;
        if (buffer.capacity() < room) {
            buffer.reserve(room);
            // Fresh memory the next snapshot is written into: the pages it will likely fill
            // (as many as the newest took; not the spare eighth) asked for at once.
            PrefaultForWrite(buffer.data(), std::size_t(newest));
        }
    }
    return buffer;
}

void TUndoHistory::Recycle(QByteArray buffer) {
    // An array shared with a caller would be copied by the next write: not worth keeping.
    if (buffer.isDetached() && buffer.capacity() >= m_roomKeptFrom && buffer.capacity() > m_spare.capacity())
        m_spare = std::move(buffer);
}
