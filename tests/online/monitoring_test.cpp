/*
 * Checks the monitoring schedule builder and the monitor that runs it. The first tests reduce each
 * built request to command, first parameter, address, tag and sub-tag. They check which reads
 * appear for expansions, node bits, variable words and HasIHM, and that every read stays inside
 * its area. The fixture tests then run against a simulated controller over TCP. There a status
 * request must come first, the largest schedule must cycle with zero error counts and land sample
 * values in the link's areas, and pauses must nest before a resume restarts monitoring.
 */
#include "online/monitoring_schedule.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

namespace {

// The parts of a request the tests compare; the defaulted == lets vectors of them be checked with
// EXPECT_EQ.
struct Entry {
    int command, p1, address, tag, subTag;
    bool operator==(const Entry&) const = default;
};

// Lets gtest print an entry in failure messages.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.command << "," << e.p1 << "," << e.address << "," << e.tag << "," << e.subTag << "}";
}

std::vector<Entry> Entries(const std::vector<TZkNetRequest>& s) {
    std::vector<Entry> out;
    for (const TZkNetRequest& r : s) out.push_back({r.Command, r.P(1), r.Address(), r.Tag, r.SubTag});
    return out;
}

// Keeps entries with the given command and, unless subTag is negative, the given sub-tag.
std::vector<Entry> Filter(const std::vector<Entry>& all, int command, int subTag) {
    std::vector<Entry> out;
    for (const Entry& e : all)
        if (e.command == command && (subTag < 0 || e.subTag == subTag)) out.push_back(e);
    return out;
}

} // namespace

// Three expansions give two reads of each image word pair, and one read each for sub-tags 3, 4 and
// 6. The status command 17 with tag 16 comes first.
TEST(MonitorSchedule, ThreeModulesReadTwoWordsAtBothImagesAndSystemNodesAlways) {
    TCplScheduleInput in;
    in.ExpansionCount = 3;
    const auto all = Entries(CplBuildMonitorSchedule(in));
    // b, e and f: M = 4, P = 2.
    EXPECT_EQ(Filter(all, 1, 2), (std::vector<Entry>{{1, 1, 30000, 1, 2}, {1, 1, 30000, 1, 2}}));
    EXPECT_EQ(Filter(all, 1, 1), (std::vector<Entry>{{1, 1, 30002, 1, 1}, {1, 1, 30002, 1, 1}}));
    EXPECT_EQ(Filter(all, 1, 4), (std::vector<Entry>{{1, 0x41, 30000, 1, 4}}));
    EXPECT_EQ(Filter(all, 1, 3), (std::vector<Entry>{{1, 0x41, 30002, 1, 3}}));
    EXPECT_EQ(Filter(all, 1, 6), (std::vector<Entry>{{1, 0x44, 0, 1, 6}}));
    EXPECT_EQ(all.front(), (Entry{17, 0, 0, 16, 0}));

    // A Zlk300 without expansions reads no images but still its system nodes.
    in.ExpansionCount = 0;
    in.Model = mdl300;
    const auto z300 = Entries(CplBuildMonitorSchedule(in));
    EXPECT_TRUE(Filter(z300, 1, 1).empty());
    EXPECT_TRUE(Filter(z300, 1, 2).empty());
    // The reads for sub-tags 5 and 6 are built even with no expansion.
    EXPECT_EQ(Filter(z300, 1, 5).size(), 2u);
    EXPECT_EQ(Filter(z300, 1, 6).size(), 1u);
    // A Zlk201 without expansions reads one module pair all the same (M raised to 2).
    in.Model = mdl201;
    EXPECT_EQ(Filter(Entries(CplBuildMonitorSchedule(in)), 1, 1),
              (std::vector<Entry>{{1, 0, 30001, 1, 1}, {1, 0, 30001, 1, 1}}));
}

// Each case pairs the highest node bit and the variable word count with the blocks expected. Node
// reads come twice per block, forced-node reads once, and data reads twice. A bit past 2047 is
// capped: 5000 gives the same 8 blocks as 2047.
TEST(MonitorSchedule, NodeAndVariableBlocksStayInsideTheLinksAreas) {
    struct Case {
        int highestBit, words;
        int nodeBlocks, dataBlocks;
    };
    for (const Case& c : {Case{0, 0, 1, 1}, Case{40, 15, 1, 1}, Case{2047, 1599, 8, 100}, Case{5000, 1600, 8, 100},
                          Case{271, 16, 1, 2}, Case{288, 1584, 2, 100}}) {
        TCplScheduleInput in;
        in.HighestNodeBit = c.highestBit;
        in.VariableWords = c.words;
        const auto all = Entries(CplBuildMonitorSchedule(in));
        const auto nodes = Filter(all, 1, 7);
        const auto forced = Filter(all, 1, 8);
        const auto data = Filter(all, 3, -1);
        ASSERT_EQ(int(nodes.size()), 2 * c.nodeBlocks) << c.highestBit;
        ASSERT_EQ(int(forced.size()), c.nodeBlocks) << c.highestBit;
        ASSERT_EQ(int(data.size()), 2 * c.dataBlocks) << c.words;
        // Node reads tile the image from byte 0 without a gap and never pass its end.
        int end = 0;
        // Only the first copy of each node read is walked. Its address is in words offset by 2,
        // and it covers (p1 & 15) + 1 words, so it adds (p1 & 15) * 2 + 2 bytes.
        for (std::size_t i = 0; i < nodes.size() / 2; ++i) {
            const Entry& e = nodes[i];
            EXPECT_EQ((e.address - 2) * 2, end) << e;
            end += (e.p1 & 15) * 2 + 2;
            EXPECT_LE(end, 252) << e;
        }
        if (c.nodeBlocks == 8) {
            EXPECT_EQ(end, 252) << "node word 125 (bits 2032-2047) is read";
        }
        for (const Entry& e : forced) EXPECT_EQ(e.p1 & 0x40, 0x40) << e;
        // A data read of p1 words at its word address must end within 3200 bytes, the 1600 words.
        for (const Entry& e : data) EXPECT_LE(e.address * 2 + e.p1 * 2, 3200) << e;
        // A single data block carries sub-tag 0x0F; with several blocks the first carries 0x0B and
        // the last 0x0C.
        EXPECT_EQ(data.front().subTag, c.dataBlocks == 1 ? 0x0F : 0x0B);
        EXPECT_EQ(data[std::size_t(c.dataBlocks - 1)].subTag, c.dataBlocks == 1 ? 0x0F : 0x0C);
    }
    // All inputs at their largest still fit the link's monitor list.
    TCplScheduleInput worst;
    worst.ExpansionCount = 63;
    worst.HighestNodeBit = 2047;
    worst.VariableWords = 1600;
    worst.HasIHM = worst.DisplayRead = true;
    EXPECT_LE(CplBuildMonitorSchedule(worst).size(), std::size_t(TZkNetComm::kMonitorListSize));
}

TEST(MonitorSchedule, HmiReadsAndVariableWords) {
    TCplScheduleInput in;
    in.HasIHM = true;
    auto all = Entries(CplBuildMonitorSchedule(in));
    // With HasIHM the schedule ends with one command 6 read, tag 21 at 0x2BB0. DisplayRead on a
    // Zlk300 adds a tag 18 read and moves the tag 21 read to 0x2AB0. Without HasIHM neither read
    // is built.
    EXPECT_EQ(all.back(), (Entry{6, 2, 0x2BB0, 21, 0}));
    EXPECT_TRUE(Filter(all, 6, -1).size() == 1);
    in.DisplayRead = true;
    in.Model = mdl300;
    all = Entries(CplBuildMonitorSchedule(in));
    EXPECT_EQ(Filter(all, 6, -1), (std::vector<Entry>{{6, 0, 0, 18, 0}, {6, 2, 0x2AB0, 21, 0}}));
    in.HasIHM = false;
    EXPECT_TRUE(Filter(Entries(CplBuildMonitorSchedule(in)), 6, -1).empty());

    // Only a variable beyond the end so far moves it; sizes as the items hold them.
    const std::vector<TCplVarExtent> vars{{0, 2}, {32, 4}, {10, 2}, {100, 1}};
    EXPECT_EQ(CplVariableWords(vars), 51);
    EXPECT_EQ(CplVariableWords(std::vector<TCplVarExtent>{{3198, 2}}), 1600);
    EXPECT_EQ(CplVariableWords(std::vector<TCplVarExtent>{{12000, 2}}), 1600);
}

// Every read the schedule builds is accepted by the link's reply checks against the controller.
class MonitorOnSim : public SimLinkFixture {
protected:
    MonitorOnSim() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    // Sends the status command and waits up to 5000 on the fixture's clock for the link to go
    // idle. The monitor refuses to start until the link has a valid status time.
    bool RequestStatus() {
        TZkNetRequest status;
        status.Command = 17;
        comm.SendRequest(status, 0);
        return ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000) && comm.StatusTime().isValid();
    }
    ScopedPrompter prompter;
};

// Runs the largest node and data schedule and checks that every reply came back with status 0 and
// that the seeded values reached the link's areas.
TEST_F(MonitorOnSim, WorstCaseScheduleCyclesWithoutAnError) {
    ASSERT_TRUE(RequestStatus());
    TCplMonitor mon(&comm);
    mon.ScheduleSource = [] {
        TCplScheduleInput in;
        in.HighestNodeBit = 2047;
        in.VariableWords = 1600;
        return in;
    };
    std::vector<std::pair<int, int>> failures;
    int replies = 0;
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest& r) {
        ++replies;
        if (r.Status != 0) failures.emplace_back(r.Command, r.Status);
    };
    int blocks = 0;
    comm.OnBlockRead = [&](TZkNetComm*) { ++blocks; };
    // Data word 1599 lands at bytes 3198 and 3199 of the block area, low byte first.
    sim.setDataWord(1599, 0x1234);
    // Node word 2 + n lands at bytes 2n and 2n + 1 of area 7, so 112 lands at 224 and 125 at 250.
    // The forced value of word 125 goes to area 8.
    sim.setNodeWord(2 + 112, 0x8001);
    sim.setNodeWord(2 + 125, 0x8002); // bits 2032-2047
    sim.setNodeWord(2 + 125, 0x4000, true);
    ASSERT_TRUE(mon.StartMonitoring(true));
    const int entries = comm.MonitorCount();
    // Waits for two replies beyond the number of monitor entries, allowing up to 120000 on the
    // clock.
    ASSERT_TRUE(ClockWaitUntil([&] { return replies >= entries + 2; }, 120000));
    mon.StopMonitoring();
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first command " << failures.front().first;
    // Counter 2 counts the requests sent; every error code stays at 0.
    std::uint32_t counters[kZkNetStatusCount]{};
    comm.GetErrorStatistics(counters);
    // Statuses from nsSendError on are error codes, and none of them may have counted.
    for (int i = nsSendError; i < kZkNetStatusCount; ++i) EXPECT_EQ(counters[i], 0u) << "status " << i;
    EXPECT_GE(blocks, 2);
    EXPECT_EQ(comm.BlockArea()[3198], 0x34);
    EXPECT_EQ(comm.BlockArea()[3199], 0x12);
    EXPECT_EQ(comm.ReadDataArea(7)[224], 0x01);
    EXPECT_EQ(comm.ReadDataArea(7)[225], 0x80);
    EXPECT_EQ(comm.ReadDataArea(7)[250], 0x02);
    EXPECT_EQ(comm.ReadDataArea(7)[251], 0x80);
    EXPECT_EQ(comm.ReadDataArea(8)[251], 0x40);
}

// With no status request first, the start is refused with a box and monitoring stays off.
TEST_F(MonitorOnSim, WithoutStatusStartIsRefusedWithTheText) {
    TCplMonitor mon(&comm);
    EXPECT_FALSE(mon.StartMonitoring(true));
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_TRUE(prompter->texts()[0].startsWith("O status atual do Zlk é desconhecido.\r\n"));
    EXPECT_FALSE(comm.Monitoring());
}

// Two pauses need two resumes, and only the last one restarts monitoring and sends the password
// once. The pause notice shows once, and its true return sets HideAutoStopWarning, which keeps
// later pauses quiet.
TEST_F(MonitorOnSim, PausesNestAndTheLastResumeRestartsWithThePassword) {
    ASSERT_TRUE(RequestStatus());
    TCplMonitor mon(&comm);
    int notices = 0, passwords = 0, stops = 0;
    mon.OnPauseNotice = [&] {
        ++notices;
        return true; // "don't show again"
    };
    mon.OnSendPassword = [&] { ++passwords; };
    mon.OnStopped = [&] { ++stops; };
    ASSERT_TRUE(mon.StartMonitoring(true));
    mon.PauseMonitoring();
    mon.PauseMonitoring();
    EXPECT_FALSE(comm.Monitoring());
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(mon.HideAutoStopWarning);
    mon.SetMonitoring(true); // refused while paused
    EXPECT_FALSE(comm.Monitoring());
    mon.ResumeMonitoring(true);
    EXPECT_FALSE(comm.Monitoring());
    EXPECT_EQ(passwords, 0);
    mon.ResumeMonitoring(true);
    EXPECT_TRUE(comm.Monitoring());
    EXPECT_EQ(passwords, 1);
    EXPECT_GE(stops, 2);
    // A resume too many is ignored; a pause after a notice said "don't show" shows nothing.
    mon.StopMonitoring();
    // With no pause open, the resume does nothing and the count stays 0.
    mon.ResumeMonitoring(false);
    EXPECT_EQ(mon.PauseCount(), 0);
    mon.PauseMonitoring();
    EXPECT_EQ(notices, 1);
    mon.ResumeMonitoring(false);
    EXPECT_FALSE(comm.Monitoring()); // it was not monitoring when paused
}
