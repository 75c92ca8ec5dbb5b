/*
 * Tests the link engine, FakeComm on the in-process FakeDrive, in virtual time: sequence numbers
 * and their wrap, repetitions and time-outs, the status events and per-status error counters, how
 * replies are dispatched into the data areas, the block area and the display image, the monitoring
 * cycle, masked trace lines, and the link states and their texts. The EngineTest fixture opens the
 * link on an RS-232 fake drive and ties the fake clock to the drive, so a wait only moves time on
 * once no queued answer is pending. Each test sets the drive's responder, which builds the reply
 * for every written frame, or leaves it null to make the peer silent. Cycle runs one record
 * through monitoring and hands back the request its first reply ended.
 */
#include "tests/link/fake_drive.h"

#include "link/event_hook.h"
#include "model/base/errors.h"
#include "platform/clock.h"
#include "tests/support/fake_clock.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The reply carries the request's sequence, taken from byte 1 of the written frame, and a one-byte
// payload of 6.
QByteArray Ack(const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), QByteArray(1, char(6))); }

// The engine on an in-process driver, in virtual time: waits advance the clock whenever no
// answer of the fake driver is still queued.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake clock may only jump ahead while the fake drive has no answer in flight, so
        // queued replies land before a reply time can run out.
        clock.setSettled([this] { return !comm.fake || comm.fake->inFlight == 0; });
        comm.SetNetAddress(1);
        comm.SetModel(2);
        comm.SetDriveKind(dkRS232);
        comm.SetActive(true);
        ASSERT_TRUE(comm.IsOpen());
        // comm.fake is read only after SetActive has opened the link; every test then works
        // through this pointer.
        drive = comm.fake;
    }

    // Runs one record through the monitoring cycle and returns the request its first reply ended.
    TZkNetRequest Cycle(const TZkNetRequest& record) {
        // Only this record is monitored; the handler keeps the first reply and stops, since a
        // one-record list is sent again after each reply.
        comm.ClearMonitorList();
        comm.AddMonitorRequest(record);
        TZkNetRequest seen;
        bool done = false;
        comm.OnReply = [&](TZkNetComm*, TZkNetRequest& r) {
            if (done) return;
            seen = r;
            done = true;
            comm.Stop();
        };
        EXPECT_TRUE(comm.StartMonitoring());
        EXPECT_TRUE(ClockWaitUntil([&] { return done; }, 3000));
        // The handler captures the locals seen and done by reference, so it is removed before they
        // go out of scope.
        comm.OnReply = nullptr;
        return seen;
    }

    FakeClock clock;
    FakeComm comm;
    FakeDrive* drive = nullptr;
};

// 256 executed requests: the first 255 carry sequences 1 to 255, and the 256th wraps to 1,
// skipping 0.
TEST_F(EngineTest, SequenceNumbersWrapToOneAndNeverUseZero) {
    drive->responder = Ack;
    TZkNetRequest r = Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(comm.ExecuteRequest(r, 0)) << i;
    ASSERT_EQ(drive->writes.size(), 256u);
    for (std::size_t i = 0; i < 255; ++i) EXPECT_EQ(std::uint8_t(drive->writes[i][1]), i + 1);
    EXPECT_EQ(std::uint8_t(drive->writes[255][1]), 1);
}

// With no responder every write goes unanswered: the first write and three repetitions, then the
// time-out.
TEST_F(EngineTest, SilentPeerGetsFourWritesThenTimeout) {
    std::vector<TZkNetStatus> events;
    comm.OnStatus = [&](TZkNetComm*, TZkNetStatus s) { events.push_back(s); };
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.Status() == nsTimeout; }, 5000));

    ASSERT_EQ(drive->writes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::uint8_t(drive->writes[i][1]), i + 1) << "each write takes a fresh sequence";
        // The CRC leaves the sequence out, so the rest of the frame is the same each time.
        EXPECT_EQ(drive->writes[i].mid(2), drive->writes[0].mid(2)) << i;
    }
    // Reply time (60 ms) plus the serial pause (60 ms) before each repetition, and the last
    // reply time before the time-out.
    ASSERT_EQ(drive->replyTimeAsked.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(drive->writeTimes[i] - drive->writeTimes[i - 1], 120) << i;
    // Three gaps of 120 ms between the four writes, plus the last 60 ms reply time: 420 ms in all.
    EXPECT_EQ(clock.elapsed(), 3 * 120 + 60);
    // Each repetition raises 23 then 2, three times, and the time-out ends the list with a single
    // 8.
    EXPECT_EQ(events, (std::vector<TZkNetStatus>{23, 2, 23, 2, 23, 2, 8}));
    // The counters need one slot for each status from 0 to 23; the 23-slot vector below is one
    // short and throws.
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[2], 4u);
    EXPECT_EQ(counters[23], 3u);
    EXPECT_EQ(counters[8], 1u);
    EXPECT_FALSE(comm.IsBusy());
    EXPECT_EQ(comm.LinkState(), lsError);
    EXPECT_EQ(comm.GetLinkStateText().text, "Time-out de resposta (envie a senha)");
    EXPECT_EQ(comm.GetLinkStateText().color, QColor(255, 0, 0));

    std::vector<std::uint32_t> tooFew(23);
    EXPECT_THROW(comm.GetErrorStatistics(tooFew), EZkError);
}

// The time-out of a request comes at its own time, whether the one answered before it waited
// longer or shorter.
TEST_F(EngineTest, ATimeOutComesAtItsOwnTimeAfterAnsweredRequests) {
    // Four runs: an answered request with a reply time of 1000 or 300, then a silent one of 300 or
    // 3000; with own = 300 the first gap must be 360, with 3000 it must be 3060, whatever the
    // request before waited.
    for (const int before : {1000, 300}) {
        for (const int own : {300, 3000}) {
            drive->responder = Ack;
            ASSERT_TRUE(comm.ExecuteRequest(Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}), before));
            // From here the peer is silent, and only the silent request's write times are kept.
            drive->responder = nullptr;
            drive->writeTimes.clear();
            ASSERT_TRUE(comm.SendRequest(Req(17), own));
            ASSERT_TRUE(ClockWaitUntil([&] { return comm.Status() == nsTimeout; }, 20000));
            // The first write waits its own reply time, each repetition the drive's 60 ms, with the
            // serial pause of 60 ms before each repetition.
            ASSERT_EQ(drive->writeTimes.size(), 4u) << before << " " << own;
            EXPECT_EQ(drive->writeTimes[1] - drive->writeTimes[0], own + 60) << before << " " << own;
            EXPECT_EQ(drive->writeTimes[2] - drive->writeTimes[1], 120) << before << " " << own;
        }
    }
}

// Stop ends the pending request at once, and 400 ms covers several 120 ms repetition cycles, yet
// only the first write may be seen.
TEST_F(EngineTest, StopEndsTheRequestWithoutRepeats) {
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    comm.Stop();
    EXPECT_FALSE(comm.IsBusy());
    clock.advance(400); // several reply times: nothing may be repeated
    ASSERT_EQ(drive->writes.size(), 1u);
    EXPECT_EQ(comm.Status(), nsOk);
    // Data still arriving for the stopped request is discarded.
    drive->Deliver(ReplyFrame(1, QByteArray(37, 1)));
    EXPECT_FALSE(comm.StatusTime().isValid());
}

// The first reply has its sequence one too high, so it is counted under 7 and repeated once under
// 23; the second is good, and only it reaches OnControllerInfo.
TEST_F(EngineTest, BadReplyIsRepeatedAndCounted) {
    int calls = 0;
    drive->responder = [&](const QByteArray& frame) {
        QByteArray reply = ReplyFrame(std::uint8_t(frame[1]), QByteArray(37, 3));
        if (++calls == 1) reply[1] = char(reply[1] + 1); // the first reply carries the wrong sequence
        return reply;
    };
    int infos = 0;
    comm.OnControllerInfo = [&](TZkNetComm*) { ++infos; };
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 3000));
    EXPECT_EQ(comm.Status(), nsOk);
    EXPECT_EQ(drive->writes.size(), 2u);
    EXPECT_EQ(infos, 1);
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[7], 1u);
    EXPECT_EQ(counters[23], 1u);
}

// The rest of a reply too long for its request arrives piece by piece during the pause before the
// repetition: one exchange, one count.
TEST_F(EngineTest, PiecesOfABadReplyCountOnce) {
    int calls = 0;
    drive->responder = [&](const QByteArray& frame) {
        if (++calls > 1) return ReplyFrame(std::uint8_t(frame[1]), QByteArray(37, 3));
        const QByteArray longer = ReplyFrame(std::uint8_t(frame[1]), QByteArray(44, 3));
        for (int i = 42; i < longer.size(); ++i) {
            // Raising inFlight for each queued piece keeps the fake clock from moving on before
            // that piece is delivered.
            ++drive->inFlight;
            QTimer::singleShot(0, drive, [this, piece = longer.mid(i, 1)] {
                --drive->inFlight;
                drive->Deliver(piece);
            });
        }
        return longer.left(42);
    };
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 3000));
    EXPECT_EQ(comm.Status(), nsOk);
    EXPECT_EQ(drive->writes.size(), 2u);
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsBadLength], 1u);
    EXPECT_EQ(counters[nsRetrying], 1u);
}

// Bytes that come after a reply and before the next request answer nothing: an executed request,
// whose record stays for the caller, must not take them for a bad reply and write itself again.
TEST_F(EngineTest, BytesAfterAReplyAreDroppedUntilTheNextRequest) {
    // Once this executed request has its Ack, a stray frame with a sequence 7 higher arrives;
    // advancing 1000 ms must write nothing again and count no bad sequence and no repetition.
    drive->responder = Ack;
    ASSERT_TRUE(comm.ExecuteRequest(Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}), 0));
    drive->responder = nullptr;
    const std::uint8_t sequence = comm.CurrentRequest().Sequence;
    drive->Deliver(ReplyFrame(std::uint8_t(sequence + 7), QByteArray(1, char(6))));
    clock.advance(1000);
    EXPECT_EQ(drive->writes.size(), 1u) << "nothing written again";
    EXPECT_EQ(comm.Status(), nsOk);
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsBadSequence], 0u);
    EXPECT_EQ(counters[nsRetrying], 0u);

    // The next request takes its own reply as usual.
    drive->responder = Ack;
    ASSERT_TRUE(comm.ExecuteRequest(Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}), 0));
    EXPECT_EQ(drive->writes.size(), 2u);
    // Reply byte 0 is the 6 of this request's own Ack, not a leftover of the stray frame.
    EXPECT_EQ(comm.CurrentRequest().Reply[0], 6);
}

// As recorded: setting 2 and then 0 raises nothing, 5 raises once however often it is repeated, 23
// raises on every call, and 0 right after 23 raises again.
TEST_F(EngineTest, StatusEventRules) {
    std::vector<TZkNetStatus> events;
    comm.OnStatus = [&](TZkNetComm*, TZkNetStatus s) { events.push_back(s); };
    comm.SetStatErrorComm(2, true);
    comm.SetStatErrorComm(0, true);
    comm.SetStatErrorComm(5, true);
    comm.SetStatErrorComm(5, true); // unchanged: no event
    comm.SetStatErrorComm(23, true);
    comm.SetStatErrorComm(23, true); // 23 always notifies
    comm.SetStatErrorComm(0, true);  // 0 after 23 notifies
    EXPECT_EQ(events, (std::vector<TZkNetStatus>{5, 23, 23, 0}));
    // 24 is past the last status a counter exists for, so it throws.
    EXPECT_THROW(comm.SetStatErrorComm(24, true), EZkError);
}

// ExecuteRequest leaves the reply in CurrentRequest and calls neither OnReply nor
// OnControllerInfo, though the same 37-byte command 17 reply does reach OnControllerInfo when sent
// with SendRequest.
TEST_F(EngineTest, ExecuteRequestKeepsTheReplyAndDoesNotDispatch) {
    drive->responder = [](const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), QByteArray(37, 9)); };
    int replies = 0, infos = 0;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest&) { ++replies; };
    comm.OnControllerInfo = [&](TZkNetComm*) { ++infos; };
    ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0));
    EXPECT_EQ(comm.CurrentRequest().ReplyCount, 37);
    EXPECT_EQ(comm.CurrentRequest().Reply[36], 9);
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(infos, 0);

    // Not open: nothing is written and the call fails.
    comm.SetActive(false);
    EXPECT_FALSE(comm.ExecuteRequest(Req(17), 0));
    EXPECT_EQ(comm.Status(), nsNoDriver);
}

// The first reply comes 300 ms after its write, inside the 1000 ms reply time; the second
// SendRequest waits for it, so the writes are 300 ms apart and OnReply has seen 17 before the next
// write, whose byte 5 holds command 2.
TEST_F(EngineTest, RequestInFlightIsAwaitedBeforeTheNext) {
    std::vector<int> order;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest& r) { order.push_back(r.Command); };
    // The reply comes 300 ms later, within its reply time.
    drive->replyTime = 1000;
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    const QByteArray first = drive->writes.back();
    ClockSingleShot(300, drive, [&] { drive->Deliver(ReplyFrame(std::uint8_t(first[1]), QByteArray(37, 0))); });
    ASSERT_TRUE(comm.SendRequest(Req(2, {0x41, 5, 0}), 0));
    EXPECT_EQ(order, std::vector<int>{17});
    ASSERT_EQ(drive->writes.size(), 2u);
    EXPECT_EQ(std::uint8_t(drive->writes[1][5]), 2);
    EXPECT_EQ(drive->writeTimes[1] - drive->writeTimes[0], 300);

    // A reply that never comes: the next request replaces it after 4000 ms.
    drive->replyTime = 10000;
    order.clear();
    ASSERT_TRUE(comm.SendRequest(Req(17), 0));
    ASSERT_TRUE(comm.SendRequest(Req(2, {0x41, 5, 0}), 0));
    ASSERT_EQ(drive->writes.size(), 4u);
    EXPECT_EQ(drive->writeTimes[3] - drive->writeTimes[2], 4000);
    EXPECT_TRUE(order.empty());
}

// PostRequest writes nothing in the call itself; the write and its reply come once ClockWaitUntil
// runs the event loop.
TEST_F(EngineTest, PostedRequestIsSentFromTheLoop) {
    drive->responder = Ack;
    ASSERT_TRUE(comm.PostRequest(Req(16, {1, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}), 0));
    EXPECT_TRUE(drive->writes.empty());
    bool replied = false;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest& r) { replied = r.Command == 16; };
    EXPECT_TRUE(ClockWaitUntil([&] { return replied; }, 2000));
}

// For command 1 the fourth Req argument picks the data area, and the responder answers (byte 6 &
// 15) + 1 words: 0x0F gives 16 words, 32 bytes of 0x40 upward.
TEST_F(EngineTest, DispatchTable) {
    // Command 1, read-data areas.
    drive->responder = [](const QByteArray& frame) {
        const int words = (std::uint8_t(frame[6]) & 15) + 1;
        QByteArray payload;
        for (int i = 0; i < words * 2; ++i) payload.append(char(0x40 + i));
        return ReplyFrame(std::uint8_t(frame[1]), payload);
    };
    std::vector<int> areas;
    comm.OnDataRead = [&](TZkNetComm*, int area) { areas.push_back(area); };
    EXPECT_EQ(Cycle(Req(1, {0x0F, 0x30, 0x75}, 1, 1)).Status, nsOk);
    EXPECT_EQ(comm.ReadDataArea(1)[31], 0x40 + 31);
    EXPECT_EQ(Cycle(Req(1, {0x41, 0, 0}, 1, 6)).Status, nsOk);
    EXPECT_EQ(comm.ReadDataArea(6)[3], 0x43);
    // For the areas shown, the byte offset is (parameter byte - 2) x 2: 2 + 16 x 6 gives 192, and
    // 32 bytes fill 192 to 223.
    EXPECT_EQ(Cycle(Req(1, {0x0F, 2 + 16 * 6, 0}, 1, 7)).Status, nsOk); // offset 192
    EXPECT_EQ(comm.ReadDataArea(7)[192], 0x40);
    EXPECT_EQ(comm.ReadDataArea(7)[223], 0x40 + 31);
    // 2 + 16 x 7 gives offset 224, and 224 + 32 = 256 runs past the 252-byte area; with 0x0D the
    // reply is 14 words, 28 bytes, ending on byte 251 with 0x40 + 27.
    EXPECT_EQ(Cycle(Req(1, {0x0F, 2 + 16 * 7, 0}, 1, 8)).Status, nsInvalidReply); // 224 + 32 > 252
    EXPECT_EQ(Cycle(Req(1, {0x0D, 2 + 16 * 7, 0}, 1, 8)).Status, nsOk);           // ends on byte 251
    EXPECT_EQ(comm.ReadDataArea(8)[251], 0x40 + 27);
    // 2 + 110 gives offset 220, and 16 words fill 220 to 251 exactly.
    EXPECT_EQ(Cycle(Req(1, {0x0F, 2 + 110, 0}, 1, 7)).Status, nsOk); // 16 words ending on byte 251
    EXPECT_EQ(comm.ReadDataArea(7)[251], 0x40 + 31);
    EXPECT_EQ(Cycle(Req(1, {0x0F, 1, 0}, 1, 8)).Status, nsInvalidReply); // below the area
    // Area 8 appears only once and area 7 twice at the end: replies refused as invalid raise no
    // OnDataRead.
    EXPECT_EQ(areas, (std::vector<int>{1, 6, 7, 8, 7}));

    // Command 3, block area: the first part clears it, the last fires the event.
    drive->responder = [](const QByteArray& frame) {
        // Command 3 is answered with byte 6 words of 0x77; the address 0x0630 is word 1584, so 16
        // words fill bytes 3168 to 3199 of the 3200-byte block area.
        return ReplyFrame(std::uint8_t(frame[1]), QByteArray(std::uint8_t(frame[6]) * 2, char(0x77)));
    };
    int blocks = 0;
    comm.OnBlockRead = [&](TZkNetComm*) { ++blocks; };
    EXPECT_EQ(Cycle(Req(3, {16, 0x30, 0x06}, 0, subTagBlockLast)).Status, nsOk); // words 1584..1599
    EXPECT_EQ(comm.BlockArea()[3199], 0x77);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(Cycle(Req(3, {16, 0, 0}, 0, subTagBlockFirst)).Status, nsOk);
    EXPECT_EQ(comm.BlockArea()[0], 0x77);
    EXPECT_EQ(comm.BlockArea()[3199], 0) << "the first part clears the area";
    // Address 0x0638 is word 1592, and 16 words would end at word 1607, past the area, so this is
    // refused and OnBlockRead is not raised.
    EXPECT_EQ(Cycle(Req(3, {16, 0x38, 0x06}, 0, subTagBlockLast)).Status, nsInvalidReply); // past 3200
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(Cycle(Req(3, {16, 0, 0}, tagRefused)).Status, nsUnsupportedReply);

    // Acknowledgements.
    drive->responder = [](const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), QByteArray(1, char(0x15))); };
    // A payload of 0x15 instead of the Ack gives nsControllerRefused.
    EXPECT_EQ(Cycle(Req(16, {2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA})).Status, nsControllerRefused);
    drive->responder = Ack;
    EXPECT_EQ(Cycle(Req(4, {1, 0, 0, 1, 2})).Status, nsOk);

    // Command 21 is not for dispatch; sub-tag 17 switches dispatch off.
    drive->responder = [](const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), QByteArray(4, 1)); };
    EXPECT_EQ(Cycle(Req(21, {4, 0, 0, 0, 0})).Status, nsUnsupportedReply);
    EXPECT_EQ(Cycle(Req(21, {4, 0, 0, 0, 0}, 0, subTagNoDispatch)).Status, nsOk);

    // Display cursor words; the handler may set a status.
    drive->responder = [](const QByteArray& frame) {
        // The cursor words are read little-endian and signed: 05 00 is 5 and fe ff is -2; the
        // handler's status replaces the result, yet the cursors are still stored.
        return ReplyFrame(std::uint8_t(frame[1]), QByteArray::fromHex("0500feff"));
    };
    comm.OnIHMCursor = [](TZkNetComm*, TZkNetStatus& s) { s = nsInvalidReply; };
    EXPECT_EQ(Cycle(Req(6, {2, 0xB0, 0x2B}, tagDisplayCursor)).Status, nsInvalidReply);
    EXPECT_EQ(comm.DisplayCursor(0), 5);
    EXPECT_EQ(comm.DisplayCursor(1), -2);
}

// Status byte 34 of 0xC5 sets both display flags, keeps 0x05 as the expansion value and moves the
// display base from 0x2500 down by 576, to 0x22C0.
TEST_F(EngineTest, ControllerStatusSplitsTheDisplayFlags) {
    QByteArray status(37, 0);
    status[0] = 1;
    status[34] = char(0xC5);
    drive->responder = [&](const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), status); };
    int infos = 0;
    comm.OnControllerInfo = [&](TZkNetComm*) { ++infos; };
    EXPECT_EQ(Cycle(Req(17)).Status, nsOk);
    EXPECT_EQ(infos, 1);
    EXPECT_TRUE(comm.DisplayExpansion());
    EXPECT_TRUE(comm.DisplayLowered());
    EXPECT_EQ(comm.DisplayBase(), 0x2500 - 576);
    EXPECT_EQ(comm.ControllerStatus()[csExpansion], 0x05);
    EXPECT_TRUE(comm.StatusTime().isValid());
    EXPECT_EQ(comm.GetControllerStateText().text, "Executando");

    // A display walk below the base that moved is refused instead of writing before the image.
    drive->responder = [](const QByteArray& frame) {
        return ReplyFrame(std::uint8_t(frame[1]), QByteArray(std::uint8_t(frame[6]) * 2, 1));
    };
    // The walk starts 2 bytes below the moved base, so every reply is refused as invalid until the
    // request gives up with a time-out, and the display image stays all zero.
    TZkNetRequest walk = Req(6, {21, 0x00, 0x23}, tagDisplayWalk); // 0x2300 < 0x22C0 + ...
    walk.SetAddress(std::uint16_t(comm.DisplayBase() - 2));
    walk.ParamCount = 3;
    // Sent outside the cycle so the walk does not re-plan it.
    comm.ClearMonitorList();
    TZkNetRequest seen;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest& r) { seen = r; };
    ASSERT_TRUE(comm.SendRequestQuiet(walk, 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_GE(counters[nsInvalidReply], 1u);
    EXPECT_EQ(comm.Status(), nsTimeout); // refused each time, then given up
    for (std::uint8_t b : comm.DisplayImage()) ASSERT_EQ(b, 0);
}

TEST_F(EngineTest, DisplayWalkTakesTwentyFiveRequests) {
    QByteArray ram(0x10000, 0);
    // A varied byte pattern, so an image copied from the wrong address would not match.
    for (int i = 0; i < ram.size(); ++i) ram[i] = char((i * 13) ^ (i >> 8));
    std::vector<std::pair<int, int>> walk; // address, words
    drive->responder = [&](const QByteArray& frame) {
        const int words = std::uint8_t(frame[6]);
        const int address = std::uint8_t(frame[7]) | (std::uint8_t(frame[8]) << 8);
        walk.emplace_back(address, words);
        return ReplyFrame(std::uint8_t(frame[1]), ram.mid(address, words * 2));
    };
    int images = 0;
    comm.OnRamImage = [&](TZkNetComm*) {
        ++images;
        comm.Stop();
    };
    comm.AddMonitorRequest(Req(6, {}, tagDisplayWalk));
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return images == 1; }, 5000));
    comm.Stop();
    // 1024 bytes in pieces of 21 words: 24 pieces cover 24 x 42 = 1008 bytes, and the 25th takes
    // the last 16 bytes as 8 words.
    ASSERT_EQ(walk.size(), 25u);
    EXPECT_EQ(walk.front(), std::make_pair(0x2500, 21));
    EXPECT_EQ(walk[24], std::make_pair(0x2500 + 24 * 42, 8));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(comm.DisplayImage().data()), 1024), ram.mid(0x2500, 1024));
}

// The list holds 250 records; the 251st throws, leaving the count at 250 and the last record's
// sub-tag at 249.
TEST_F(EngineTest, MonitorListHoldsAtMost250) {
    for (int i = 0; i < 250; ++i) comm.AddMonitorRequest(Req(17, {}, 0, std::uint8_t(i)));
    EXPECT_THROW(comm.AddMonitorRequest(Req(3)), EZkError);
    EXPECT_EQ(comm.MonitorCount(), 250);
    EXPECT_EQ(comm.MonitorRequest(249).SubTag, 249);
}

TEST_F(EngineTest, OneRecordListIsSentAgainAfterEachReply) {
    // Every reply ends the exchange, and the lone record is written again each time; byte 5 of
    // every write is command 17.
    drive->responder = [](const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), QByteArray(37, 0)); };
    comm.AddMonitorRequest(Req(17));
    ASSERT_TRUE(comm.StartMonitoring());
    EXPECT_EQ(comm.LinkState(), lsMonitoring);
    EXPECT_EQ(comm.GetLinkStateText().text, "Monitorando...");
    ASSERT_TRUE(ClockWaitUntil([&] { return drive->writes.size() >= 5; }, 3000));
    comm.Stop();
    for (const QByteArray& w : drive->writes) EXPECT_EQ(std::uint8_t(w[5]), 17);
    EXPECT_EQ(comm.LinkState(), lsIdle);
}

TEST_F(EngineTest, TraceLinesMaskPasswords) {
    std::vector<QString> lines;
    comm.OnTrace = [&](TZkNetComm*, const QString& line) { lines.push_back(line); };
    comm.SetTrace(true);
    // Only frames that begin with 0x02 are answered: command 17 gets a 37-byte status and every
    // other command an Ack.
    drive->responder = [](const QByteArray& frame) {
        if (frame[0] != 0x02) return QByteArray(); // the password announcement has no answer
        return std::uint8_t(frame[5]) == 17 ? ReplyFrame(std::uint8_t(frame[1]), QByteArray(37, 'A')) : Ack(frame);
    };
    comm.SetAccessPassword(QStringLiteral("abc"));
    ASSERT_TRUE(comm.SendPassword(0xAC));
    // The announcement is byte 0xAC followed by the password padded with spaces to seven
    // characters.
    EXPECT_EQ(drive->writes.back(), QByteArray("\xAC"
                                               "abc    "));
    ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0));
    ASSERT_TRUE(comm.ExecuteRequest(Req(16, {5, 'S', 'e', 'g', 'r', 'e', 'd', 'o'}), 0));
    ASSERT_TRUE(comm.ExecuteRequest(Req(27, {222, 1, 0, 'S', 'e', 'g', 'r', 'e', 'd', 'o', 0}), 0));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Write (008): [AC] ¬, [**] *, [**] *, [**] *, [**] *, [**] *, [**] *, [**] *");
    EXPECT_EQ(lines[1], "Write (008): [02] ., [01] ., [05] ., [01] ., [00] ., [11] ., [E0] à, [0C] .");
    EXPECT_TRUE(lines[2].startsWith("Read  (042): [02] ., [01] ., [27] ', [41] A")) << lines[2].toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains("abc")) << line.toStdString();
        EXPECT_FALSE(line.contains("[53] S")) << line.toStdString();
    }
    // Exactly three lines carry masked bytes, and no line shows the password or the 'S' of the
    // secret sent with commands 16 and 27.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains("[**] *"); }), 3);
}

// The trace goes to the link's logging category as well, masked alike, with or without a window.
QStringList g_logged;
// Keeps only messages of the vexa.link category, so other logging does not upset the count.
void Collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "vexa.link") g_logged << message;
}

TEST_F(EngineTest, TraceGoesToTheLinkCategoryMasked) {
    QLoggingCategory::setFilterRules(QStringLiteral("vexa.link.debug=true"));
    g_logged.clear();
    // The previous handler and the default filter rules are put back before any assertion can
    // return early from the test.
    const QtMessageHandler previous = qInstallMessageHandler(Collect);
    comm.SetAccessPassword(QStringLiteral("Segredo"));
    const bool sent = comm.SendPassword(0xAC);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(sent);
    ASSERT_EQ(g_logged.size(), 1);
    EXPECT_EQ(g_logged[0], "Write (008): [AC] ¬, [**] *, [**] *, [**] *, [**] *, [**] *, [**] *, [**] *");
}

// A fresh FakeComm with no drive kind set reports no driver and refuses to send; while closed, the
// link text names the drive kind.
TEST(EngineStates, LinkStatesAndTexts) {
    FakeComm comm;
    EXPECT_EQ(comm.LinkState(), lsNoDriver);
    EXPECT_EQ(comm.GetLinkStateText().text, "Sem drive de comunicação");
    EXPECT_FALSE(comm.SendRequest(Req(17), 0));
    EXPECT_EQ(comm.Status(), nsNoDriver);
    comm.SetDriveKind(dkTCP);
    EXPECT_EQ(comm.GetLinkStateText().text, "Via TCP/IP - Comunicador parado (fechado)");
    EXPECT_EQ(comm.GetLinkStateText().color, QColor(128, 128, 128));
    comm.SetDriveKind(dkModem);
    EXPECT_EQ(comm.GetLinkStateText().text, "Via Modem - Comunicador parado (fechado)");
    comm.SetActive(true);
    EXPECT_EQ(comm.LinkState(), lsIdle);
    EXPECT_EQ(comm.GetLinkStateText().text, "Ok");
    EXPECT_EQ(comm.GetControllerStateText().text, "") << "no status received yet";
    comm.BeginLongOperation();
    EXPECT_EQ(comm.LinkState(), lsLongOperation);
    // During a long operation a busy status keeps the state at lsLongOperation, and only
    // EndLongOperation brings it back to idle.
    comm.SetStatErrorComm(nsExecuting, false);
    EXPECT_EQ(comm.LinkState(), lsLongOperation) << "busy stays a long operation";
    comm.SetStatErrorComm(nsOk, false);
    comm.EndLongOperation();
    EXPECT_EQ(comm.LinkState(), lsIdle);
    comm.SetActive(false);
    EXPECT_EQ(comm.LinkState(), lsClosed);
}

TEST_F(EngineTest, LongSilenceOfARunningControllerClearsItsStatus) {
    QByteArray status(37, 0);
    status[0] = 1; // running
    drive->responder = [&](const QByteArray& frame) { return ReplyFrame(std::uint8_t(frame[1]), status); };
    comm.AddMonitorRequest(Req(17));
    ASSERT_TRUE(comm.StartMonitoring());
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.StatusTime().isValid(); }, 3000));
    drive->responder = nullptr;
    // From here the peer is silent and nothing is monitored.
    comm.Stop(); // idle again: the idle timer looks every 2500 ms from here
    const std::int64_t silentFrom = clock.elapsed();

    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.StatusTime().isValid(); }, 70000));
    const std::int64_t after = clock.elapsed() - silentFrom;
    // Looks come every 2500 ms; the 24th, at 60000 ms, is not more than 60000 ms of silence, so
    // the 25th, at 62500 ms, clears the status.
    EXPECT_EQ(after, 62500) << "the first look after more than 60000 ms of silence";
    EXPECT_EQ(comm.ControllerStatus()[0], 0);
    // Once the status is cleared, monitoring is off.
    EXPECT_FALSE(comm.Monitoring());
}

TEST_F(EngineTest, EventHookChainsAndRestores) {
    std::vector<int> calls;
    comm.OnDataRead = [&](TZkNetComm*, int area) { calls.push_back(area); };
    {
        // The hook runs the new handler before the one it replaced, giving 101 then 1, and puts
        // the old one back when the scope ends, so the last call gives only 2.
        ScopedEventHook<void(TZkNetComm*, int)> hook(comm.OnDataRead,
                                                     [&](TZkNetComm*, int area) { calls.push_back(100 + area); });
        comm.OnDataRead(&comm, 1);
    }
    comm.OnDataRead(&comm, 2);
    EXPECT_EQ(calls, (std::vector<int>{101, 1, 2}));
}

} // namespace
