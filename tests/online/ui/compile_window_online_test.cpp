// Monitoring and controller commands of the compile window's online side against the simulated
// controller over loopback TCP: lists filled from the controller's memory, forcing, writing a
// value, run/stop, the clock, the password flow and teardown while a wait runs.
#include "online/ui/compile_window_online.h"
#include "tests/online/program_session_fixture.h"

#include <QApplication>

namespace {

class Online : public SessionFixture {
protected:
    Online() : SessionFixture(Transport::Tcp, 2) {}

    void SetUp() override {
        SessionFixture::SetUp();
        nodes = std::make_unique<TCplZlkElementList>();
        vars = std::make_unique<TCplZlkElementList>();
        online = std::make_unique<TCplOnline>(session.get(), &comm, nodes.get(), vars.get());
    }
    void TearDown() override {
        online.reset();
        SessionFixture::TearDown();
    }
    bool Idle() {
        return ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000);
    }
    bool HoldStatus() {
        online->RequestStatus();
        return Idle() && comm.StatusTime().isValid();
    }
    TCplVar* Var(const QString& shortLabel) {
        for (int i = 0; i < online->VariableCount(); ++i)
            if (online->VariableAt(i)->ShortLabel == shortLabel) return online->VariableAt(i);
        return nullptr;
    }

    std::unique_ptr<TCplZlkElementList> nodes;
    std::unique_ptr<TCplZlkElementList> vars;
    std::unique_ptr<TCplOnline> online;
};

} // namespace

TEST_F(Online, MonitoringFillsTheListsWithTheControllersValues) {
    ASSERT_TRUE(PreCompileStandardPage(mdl201, zlp, 12));
    session->SetDeviceModel(mdl201);
    session->OpenProgram(zlp);
    prompter->answers = {IDYES};
    ASSERT_TRUE(session->SendProgram());
    ASSERT_TRUE(Idle());
    session->RefreshCrcState();
    ASSERT_EQ(session->CrcState(), crcEqual);

    online->RebuildElementLists();
    ASSERT_GE(online->VariableCount(), TCplOnline::kSystemVariableCount);
    EXPECT_EQ(online->NodeAt(0)->Caption, "E9");
    EXPECT_EQ(online->NodeAt(7)->Caption, "RI");
    EXPECT_EQ(online->VariableAt(16)->Caption, "E9+E10");

    sim.setDataWord(0, std::uint16_t(-5)); // V0, Inteiro
    sim.setDataWord(16, 0x0001);           // V16, Longint: high word first
    sim.setDataWord(17, 0x0002);
    sim.setNodeWord(0, 1u << 6);       // E9 lit
    sim.setNodeWord(0, 1u << 8, true); // RI forced
    ASSERT_TRUE(online->Monitor().StartMonitoring(true));
    ASSERT_TRUE(ClockWaitUntil(
        [&] {
            const TCplVar* v0 = Var("V0");
            const TCplVar* v16 = Var("V16");
            return v0 && v16 && std::int16_t(v0->Value.Word) == -5 && v16->Value.Long == 0x00010002;
        },
        20000));
    ASSERT_TRUE(ClockWaitUntil([&] { return online->NodeAt(0)->LampState == 2 && online->NodeAt(7)->Forced; }, 20000));
    EXPECT_EQ(online->NodeAt(1)->LampState, 1);
    EXPECT_FALSE(online->NodeAt(0)->Forced);

    // The values change while it runs.
    sim.setDataWord(0, 77);
    ASSERT_TRUE(ClockWaitUntil(
        [&] {
            const TCplVar* v0 = Var("V0");
            return v0 && v0->Value.Word == 77;
        },
        20000));

    QStringList lines;
    online->ListVariables(lines);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"", QString(53, '-'), "* NODOS *"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("E9+E10").leftJustified(25) + " Int. Longo") ||
                lines.contains(QStringLiteral("E9+E10").leftJustified(25) + " Longint"))
        << lines.join('|').toStdString();
    online->StopMonitoring();
}

TEST_F(Online, ForcingWritingRunStopAndClockReachTheController) {
    ASSERT_TRUE(HoldStatus());
    online->RebuildElementLists();
    ASSERT_EQ(nodes->Count(), TCplOnline::kSystemNodeCount);

    // Force E9 on, then toggle it back off: the forced image follows.
    TCplNode* e9 = online->NodeAt(0);
    ASSERT_TRUE(online->ForceNode(e9, 1));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sim.nodeWord(0, true) & (1u << 6), 1u << 6);
    EXPECT_TRUE(e9->Forced);
    ASSERT_TRUE(online->ForceNode(e9, 2));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sim.nodeWord(0, true) & (1u << 6), 0u);
    EXPECT_FALSE(e9->Forced);

    // Expansion output 2, point 3 forced on: address 30000 + 8 + 2.
    sim.clearJournal();
    ASSERT_TRUE(online->ForceExpansionIO(2, 3, 1, 1));
    ASSERT_TRUE(Idle());
    auto j = sim.journal();
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.front().command, 2);
    EXPECT_EQ(j.front().params.left(3), QByteArray("\x41\x3A\x75", 3)); // 30010 = 0x753A

    // Writing V3 (byte address 6): command 4 at word 3.
    const std::uint8_t bytes[] = {0x34, 0x12};
    ASSERT_TRUE(online->WriteValue(online->VariableAt(3), 1, bytes));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(sim.dataWord(3), 0x1234);

    // Run and stop: the controller's state and, through the status asked for after each command,
    // the link's copy of it.
    sim.setRunning(false);
    ASSERT_TRUE(online->SendCmdStart());
    ASSERT_TRUE(ClockWaitUntil([&] { return (comm.ControllerStatus()[csFlags] & csfRunning) != 0; }, 5000));
    EXPECT_TRUE(sim.statusBlock()[0] & 1);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(online->SendCmdStop());
    ASSERT_TRUE(ClockWaitUntil([&] { return (comm.ControllerStatus()[csFlags] & csfRunning) == 0; }, 5000));

    // The clock: Sunday 2 January 2000, 13:45:30.
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(online->SetControllerClock(QDateTime(QDate(2000, 1, 2), QTime(13, 45, 30))));
    ASSERT_TRUE(Idle());
    const QByteArray s = sim.statusBlock();
    EXPECT_EQ(std::uint8_t(s[csDay]), 0x02);
    EXPECT_EQ(std::uint8_t(s[csMonth]), 0x01);
    EXPECT_EQ(std::uint8_t(s[csYear]), 0x00);
    EXPECT_EQ(std::uint8_t(s[csYear + 1]), 0x20);
    EXPECT_EQ(std::uint8_t(s[csHours]), 0x13);
    EXPECT_EQ(std::uint8_t(s[csClockExtra]), 0x07); // weekday
    EXPECT_EQ(std::uint8_t(s[csMinutes]), 0x45);
    EXPECT_EQ(std::uint8_t(s[csSeconds]), 0x30);
}

TEST_F(Online, PasswordUnlocksAndAutoMonitoringStarts) {
    sim.setPassword("Zk12345");
    sim.setLocked(true);
    comm.SetAccessPassword(QStringLiteral("Zk12345"));
    online->Options.StatusAfterPassword = true;
    online->Options.AutoMonitor = true;
    online->SendProgPassword();
    ASSERT_TRUE(ClockWaitUntil([&] { return online->IsMonitoring(); }, 10000));
    EXPECT_FALSE(sim.locked());
    EXPECT_EQ(online->VariableCount(), TCplOnline::kSystemVariableCount); // rebuilt on the status reply
    online->StopMonitoring();
}

TEST_F(Online, WithoutAnOpenLinkCommandsSayItAndSendNothing) {
    comm.SetActive(false);
    sim.clearJournal();
    EXPECT_FALSE(online->SendCmdStart());
    EXPECT_FALSE(online->SetControllerClock(std::nullopt));
    EXPECT_EQ(prompter->texts(), (QStringList{"O comunicador não está aberto.", "O comunicador não está aberto."}));
    EXPECT_TRUE(sim.journal().empty());
}

// Destroying the online side (the window closing) while a command's pumping wait runs inside it.
TEST_F(Online, ClosingDuringThePasswordWaitDoesNotCrash) {
    ASSERT_TRUE(HoldStatus());
    online->Options.StatusAfterPassword = true;
    bool destroyed = false;
    ClockSingleShot(5, &comm, [&] {
        online.reset();
        destroyed = true;
    });
    TCplOnline* raw = online.get();
    raw->SendProgPassword();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(comm.Monitoring());
}

// Reals in the controller's float, high word first; items whose value would run past the block
// area keep their value (layouts and programs may place them anywhere).
TEST_F(Online, RealsAndItemsAtTheEndOfTheArea) {
    ASSERT_TRUE(HoldStatus());
    online->RebuildElementLists();
    auto add = [&](TZkDataType type, int address, int size) {
        auto v = std::make_unique<TCplVar>();
        v->Value.DataType = type;
        v->Address = address;
        v->Size = size;
        TCplVar* raw = v.get();
        vars->AddElement(std::move(v));
        return raw;
    };
    TCplVar* real = add(dtReal, 40, 2);
    TCplVar* last = add(dtWord, 3198, 1);
    TCplVar* past = add(dtLongInt, 3198, 2);
    past->Value.Long = 42;
    const std::uint32_t f = ZkRealToFloat(-12.5);
    sim.setDataWord(20, std::uint16_t(f >> 16));
    sim.setDataWord(21, std::uint16_t(f & 0xFFFF));
    sim.setDataWord(1599, 0xBEEF);
    ASSERT_TRUE(online->Monitor().StartMonitoring(true));
    ASSERT_TRUE(ClockWaitUntil([&] { return real->Value.Real == -12.5 && last->Value.Word == 0xBEEF; }, 20000));
    EXPECT_EQ(past->Value.Long, 42);
    online->StopMonitoring();
}

// Opening the link with "send the password on open" announces the password once it is open.
TEST_F(Online, CommOpenSendsThePasswordWhenAsked) {
    comm.SetActive(false);
    sim.clearJournal();
    online->Options.SendPasswordOnOpen = true;
    ASSERT_TRUE(online->CommOpen());
    ASSERT_TRUE(ClockWaitUntil(
        [&] {
            for (const auto& e : sim.journal())
                if (e.announcement) return true;
            return false;
        },
        5000));
    EXPECT_TRUE(comm.IsOpen());
}
