#include "editor/undo_history.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <vector>

namespace {

QByteArray State(int n) { return QByteArray::number(n); }

// The snapshots from oldest to newest, as their numbers.
QList<int> Contents(const TUndoHistory& h) {
    QList<int> out;
    for (int i = 0; i < h.Count(); ++i) out << h.At(i).toInt();
    return out;
}

} // namespace

TEST(UndoHistory, LimitDropsTheOldest) {
    TUndoHistory h;
    h.Push(State(0)); // the page as loaded
    for (int i = 1; i <= 25; ++i) h.Push(State(i));
    EXPECT_EQ(h.Count(), 21);
    EXPECT_EQ(h.Pos(), 20);
    EXPECT_EQ(h.At(0).toInt(), 5);
    int undos = 0;
    while (h.HasPrevious()) {
        h.StepBack();
        ++undos;
    }
    EXPECT_EQ(undos, 20);
    EXPECT_EQ(h.At(h.Pos()).toInt(), 5);
    EXPECT_FALSE(h.HasPrevious());
    EXPECT_TRUE(h.HasNext());
}

TEST(UndoHistory, AnEditAfterUndoKeepsTheUndoneStates) {
    TUndoHistory h;
    for (int i = 0; i <= 3; ++i) h.Push(State(i)); // 0 1 2 3
    h.StepBack();                                  // at 2
    h.Push(State(4));                              // copy of 2 appended, then 4
    EXPECT_EQ(Contents(h), (QList<int>{0, 1, 2, 3, 2, 4}));
    EXPECT_EQ(h.Pos(), 5);
    h.StepBack();
    EXPECT_EQ(h.At(h.Pos()).toInt(), 2); // the state the edit started from
    h.StepBack();
    EXPECT_EQ(h.At(h.Pos()).toInt(), 3); // the undone state
}

TEST(UndoHistory, TheRedoCopyCountsAgainstTheLimit) {
    TUndoHistory h;
    for (int i = 0; i < 21; ++i) h.Push(State(i));
    h.StepBack();
    h.StepBack(); // at 18
    h.Push(State(99));
    EXPECT_EQ(h.Count(), 21);
    EXPECT_EQ(h.At(h.Pos()).toInt(), 99);
    EXPECT_EQ(h.At(h.Pos() - 1).toInt(), 18);
}

TEST(UndoHistory, BoundsOfTheCurrentIndex) {
    TUndoHistory h;
    EXPECT_FALSE(h.HasPrevious());
    EXPECT_FALSE(h.HasNext());
    h.Push(State(0));
    EXPECT_FALSE(h.HasPrevious()); // one snapshot: nothing to go back to
    EXPECT_FALSE(h.HasNext());
    h.StepBack();
    EXPECT_EQ(h.Pos(), 0);
    h.Push(State(1));
    EXPECT_TRUE(h.HasPrevious());
    EXPECT_FALSE(h.HasNext());
    h.StepForward();
    EXPECT_EQ(h.Pos(), 1);
    h.Clear();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_EQ(h.Pos(), -1);
}

// Large snapshots that differ a little from one to the next, with undos, edits after undos,
// the limit, a snapshot that shares nothing and one put in place: every snapshot is rebuilt
// byte for byte (against a plain list of whole snapshots), and small edits cost little memory.
TEST(UndoHistory, DifferencesRebuildEverySnapshotExactly) {
    std::mt19937 random(20261213);
    QByteArray page(20000, '\0');
    for (char& c : page) c = char(random() % 7);
    TUndoHistory h;
    std::vector<QByteArray> plain;
    int pos = -1;
    auto push = [&](const QByteArray& bytes) {
        if (pos >= 0 && pos < int(plain.size()) - 1) {
            plain.push_back(plain[std::size_t(pos)]);
            pos = int(plain.size()) - 1;
        }
        while (int(plain.size()) > TUndoHistory::kMaxSnapshots - 1) {
            plain.erase(plain.begin());
            --pos;
        }
        plain.push_back(bytes);
        pos = int(plain.size()) - 1;
        h.Push(bytes);
    };
    push(page);
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        const int kind = int(random() % 10);
        if (kind < 5) { // a few bytes change
            for (int n = 0; n < 3; ++n) page[qsizetype(random() % unsigned(page.size()))] = char(random());
        } else if (kind == 5) { // a run is inserted or removed
            const qsizetype at = qsizetype(random() % unsigned(page.size()));
            if (random() % 2)
                page.insert(at, QByteArray(int(random() % 50) + 1, 'x'));
            else
                page.remove(at, std::min<qsizetype>(40, page.size() - at));
        } else if (kind == 6) { // nothing in common
            for (char& c : page) c = char(random());
        } else if (kind == 7 && pos > 0) { // undo
            h.StepBack();
            --pos;
            page = plain[std::size_t(pos)];
            continue;
        } else if (kind == 8 && pos < int(plain.size()) - 1) { // redo
            h.StepForward();
            ++pos;
            page = plain[std::size_t(pos)];
            continue;
        } else if (kind == 9 && plain.size() > 2) { // a snapshot put in place
            const int i = int(random() % plain.size());
            plain[std::size_t(i)] = QByteArray(1000, char('a' + i));
            h.Replace(i, plain[std::size_t(i)]);
        }
        push(page);
        ASSERT_EQ(h.Count(), int(plain.size()));
        ASSERT_EQ(h.Pos(), pos);
        for (int i = 0; i < h.Count(); ++i) ASSERT_EQ(h.At(i), plain[std::size_t(i)]) << i;
    }

    // 21 small edits of a large page: the history holds about one page.
    h.Clear();
    for (int i = 0; i < 21; ++i) {
        page[qsizetype(random() % unsigned(page.size()))] = char(i);
        h.Push(page);
    }
    EXPECT_LT(h.StoredBytes(), 2 * page.size());
    EXPECT_EQ(h.At(h.Pos()), page);
}

// Differences are found a block of bytes at a time: changes at the first and the last byte,
// on both sides of a block's edge, at both ends at once, and growing or shrinking at either
// end, on a snapshot many blocks long, are each rebuilt exactly, and a small change is stored
// small.
TEST(UndoHistory, ChangesAtTheEndsAndAtBlockEdgesAreRebuiltExactly) {
    QByteArray base(300000, '\0');
    for (qsizetype i = 0; i < base.size(); ++i) base[i] = char((i * 7919) % 251);
    const qsizetype last = base.size() - 1;
    const auto flip = [&](std::initializer_list<qsizetype> at) {
        QByteArray out = base;
        for (qsizetype i : at) out[i] = char(out[i] ^ 0x5A);
        return out;
    };
    struct Case {
        const char* name;
        QByteArray edited;
        bool small; // stored as a few bytes beside the newest
    };
    const std::vector<Case> cases{
        {"first byte", flip({0}), true},
        {"last byte", flip({last}), true},
        {"before a block edge", flip({1023}), true},
        {"at a block edge", flip({1024}), true},
        {"after a block edge", flip({1025}), true},
        {"a block from the end", flip({last - 1024}), true},
        {"first and last byte", flip({0, last}), false},
        {"a byte put in front", QByteArray(1, 'x') + base, true},
        {"the first byte taken away", base.mid(1), true},
        {"a byte put behind", base + QByteArray(1, 'x'), true},
        {"the last byte taken away", base.left(last), true},
        {"the same bytes", base, true},
        {"empty", QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUndoHistory h;
        h.Push(base);
        h.Push(QByteArray(c.edited.constData(), c.edited.size())); // no growth room to count
        ASSERT_EQ(h.At(0), base);
        ASSERT_EQ(h.At(1), c.edited);
        if (c.small) {
            EXPECT_LT(h.StoredBytes(), c.edited.size() + 16);
        }
        h.StepBack();
        h.Push(c.edited); // after the redo copy of the base, itself rebuilt from the difference
        ASSERT_EQ(h.At(2), base);
        ASSERT_EQ(h.At(1), c.edited);
        ASSERT_EQ(h.At(0), base);
    }
}

// A snapshot may be written into the room the history gives out (the room of one it let go):
// whatever that room held, the history keeps the bytes pushed. Room is kept only from the
// size given (here every snapshot's), and counts in the history's bytes.
TEST(UndoHistory, SnapshotsWrittenIntoTheSpareRoomAreKeptExactly) {
    TUndoHistory h(40000);
    EXPECT_TRUE(h.SpareBuffer().isEmpty());
    std::vector<QByteArray> pushed;
    for (int i = 0; i < 30; ++i) {
        QByteArray bytes = h.SpareBuffer();
        EXPECT_TRUE(bytes.isEmpty());
        if (i > 0) {
            EXPECT_GE(bytes.capacity(), pushed.back().size()); // room for the newest
        }
        const qsizetype size = 50000 - 1000 * (i % 7);
        bytes.resize(size);
        for (qsizetype k = 0; k < size; ++k) bytes[k] = char(k % 13);
        bytes[qsizetype(i * 997) % size] = char(100 + i);
        pushed.emplace_back(bytes.constData(), bytes.size()); // a copy of its own: the room is reused
        h.Push(std::move(bytes));
    }
    for (int i = 0; i < h.Count(); ++i) EXPECT_EQ(h.At(i), pushed[pushed.size() - std::size_t(h.Count() - i)]) << i;
    // A snapshot handed back unused takes nothing with it.
    h.Recycle(QByteArray(10, 'z'));
    EXPECT_EQ(h.At(h.Pos()), pushed.back());
    const qsizetype kept = h.StoredBytes();
    EXPECT_GE(kept, pushed.back().size() + 40000); // the newest and the room
    h.Clear();
    EXPECT_EQ(h.StoredBytes(), 0);

    // Below the size, nothing is kept beside the history.
    TUndoHistory small(1 << 20);
    QByteArray page(50000, 'a');
    for (int i = 0; i < 5; ++i) {
        page[i] = 'b';
        small.Push(page);
    }
    EXPECT_LT(small.StoredBytes(), page.size() + 100);
}
