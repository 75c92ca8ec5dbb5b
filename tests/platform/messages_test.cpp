#include "platform/pump_wait.h"
#include "platform/win_message.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

class Receiver : public QObject {
public:
    std::vector<std::uint32_t> seen;
    bool event(QEvent* e) override {
        if (e->type() != WinMessage::eventType()) return QObject::event(e);
        auto* m = static_cast<WinMessage*>(e);
        seen.push_back(m->msg);
        // An lParam holding a QPointer answers whether its object is still alive (1) or gone (-1);
        // any other payload answers twice wParam, so 21 gives 42.
        if (auto* p = std::any_cast<QPointer<QObject>>(&m->lParam))
            m->result = p->isNull() ? -1 : 1;
        else
            m->result = m->wParam * 2;
        return true;
    }
};

TEST(WinMessages, SendReturnsTheResult) {
    Receiver r;
    EXPECT_EQ(SendWinMessage(&r, 0x540, 21), 42);
    // A null receiver gets no delivery and the send answers 0.
    EXPECT_EQ(SendWinMessage(nullptr, 0x540, 21), 0);
    QObject other;
    EXPECT_EQ(SendWinMessage(&r, 0x541, 0, QPointer<QObject>(&other)), 1);
}

TEST(WinMessages, PostedMessagesArriveInOrder) {
    Receiver r;
    for (std::uint32_t m = 1; m <= 5; ++m) PostWinMessage(&r, m);
    EXPECT_TRUE(r.seen.empty());
    EXPECT_TRUE(PumpUntil([&] { return r.seen.size() == 5; }, 2000));
    EXPECT_EQ(r.seen, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST(PumpWait, StopsOnConditionOrDeadline) {
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    EXPECT_TRUE(PumpUntil([&] { return fired; }, 5000));

    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(PumpUntil([] { return false; }, 50));
    EXPECT_GE(t.elapsed(), 50);
    EXPECT_LT(t.elapsed(), 2000);
}

} // namespace
