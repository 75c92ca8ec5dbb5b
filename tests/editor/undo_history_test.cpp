#include "editor/undo_history.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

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
