// The memory-card window on the simulated controller: the status panels, a read into the box,
// monitoring paused while open, and the link's events given back on close.
#include "service/ui/memory_card_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

// Stores v as four bytes, the high 16-bit word first and each word low byte first: 0x00012040
// becomes 01 00 40 20.
void PutHighWordFirst(QByteArray& out, int at, std::uint32_t v) {
    out[at] = char((v >> 16) & 0xFF);
    out[at + 1] = char(v >> 24);
    out[at + 2] = char(v & 0xFF);
    out[at + 3] = char((v >> 8) & 0xFF);
}

class MMCWindow : public SimLinkFixture {
protected:
    MMCWindow() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        // Status byte 0 with 0x10 marks the card as present.
        sim.setStatusByte(0, 0x10); // card present
        // A 32-byte card status; the test expects panel 0 to show 974784, which is 0x100000
        // (1048576) less 0x12040 (73792), and panel 3 to show 2, which is 0x0905 less 0x0903.
        QByteArray status(32, 0);
        PutHighWordFirst(status, 0, 0x00100000);
        PutHighWordFirst(status, 4, 0x00012040);
        PutHighWordFirst(status, 16, 0x0905);
        PutHighWordFirst(status, 24, 0x0903);
        PutHighWordFirst(status, 28, 0x0900);
        sim.setCardStatus(status);
        // Three 32-byte blocks: the first padded with zeros, the second with 0xFF and the third
        // all 0xFF; the box is expected to hold only the two text lines, with their CR LF read
        // back as LF.
        sim.setCardBlocks({QByteArray("12/05;08:00;21,5\r\n").leftJustified(32, 0),
                           QByteArray("12/05;08:10;21,7\r\n").leftJustified(32, char(0xFF)), QByteArray(32, char(0xFF))});
        // The link takes in one status reply before any window opens.
        ASSERT_TRUE(RequestControllerStatus());
    }
    // A status request whose reply the link takes in (sets the controller status).
    bool RequestControllerStatus() {
        TZkNetRequest r;
        r.Command = 17;
        // True only when the request was sent, the link went idle within 5000 ms and its status is
        // nsOk.
        return comm.SendRequest(r, 0) && ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000) && comm.Status() == nsOk;
    }
    ScopedPrompter prompter;
};

} // namespace

TEST_F(MMCWindow, StatusAndReadIntoTheBoxThenEventsGivenBack) {
    int pauses = 0, resumes = 0;
    bool earlierReplyHandlerRan = false;
    // A reply handler set before the window opens shows whether the window keeps it running while
    // open and puts it back when it closes.
    comm.OnReply = [&](TZkNetComm*, TZkNetRequest&) { earlierReplyHandlerRan = true; };
    {
        // The first callback counts pauses of monitoring and the second counts resumes.
        TFormCplMMC window(&comm, {[&] { ++pauses; }, [&] { ++resumes; }, nullptr});
        window.show();
        // Showing the window pauses monitoring exactly once.
        EXPECT_EQ(pauses, 1);
        window.UpdateStatus();
        // The status panels are filled once the reader no longer wants a status.
        ASSERT_TRUE(ClockWaitUntil([&] { return !window.Reader().StatusWanted(); }, 5000));
        EXPECT_EQ(window.PanelText(0), QStringLiteral("974784"));
        // The read button is found by its caption.
        auto* readBox = [&] {
            for (QPushButton* b : window.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Ler p/ caixa")) return b;
            return static_cast<QPushButton*>(nullptr);
        }();
        ASSERT_NE(readBox, nullptr);
        EXPECT_TRUE(readBox->isEnabled());
        EXPECT_EQ(window.PanelText(3), QStringLiteral("2"));
        EXPECT_TRUE(earlierReplyHandlerRan) << "the handler installed before still runs";
        // Three blocks: the third is all 0xFF.
        window.findChild<QLineEdit*>("edNumBlocks")->setText("3");
        window.ReadToBox();
        ASSERT_TRUE(ClockWaitUntil([&] { return !window.Reader().Reading(); }, 20000));
        EXPECT_EQ(window.BoxText(), QStringLiteral("12/05;08:00;21,5\n12/05;08:10;21,7\n"));
        const QByteArray dir = qgetenv("VEXA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) window.grab().save(QString::fromLocal8Bit(dir) + "/memory_card_window.png");
        // Accepting resumes monitoring once, and destroying the window at the end of the scope
        // adds no second resume.
        window.accept();
        EXPECT_EQ(resumes, 1);
    }
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(bool(comm.OnReply));
    earlierReplyHandlerRan = false;
    TZkNetRequest dummy;
    // Calling the restored handler by hand shows it is the earlier one; no link-state handler is
    // left set.
    comm.OnReply(&comm, dummy);
    EXPECT_TRUE(earlierReplyHandlerRan) << "the earlier handler is back";
    EXPECT_FALSE(comm.OnLinkStateChange);
}

TEST_F(MMCWindow, AbsentCardRefusesReads) {
    // Without the 0x10 bit the window must disable reading and show that the card is absent.
    sim.setStatusByte(0, 0x04); // the network-server bit alone: no card
    TFormCplMMC window(&comm, {});
    window.show();
    ASSERT_TRUE(RequestControllerStatus());
    auto* readBox = [&] {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Ler p/ caixa")) return b;
        return static_cast<QPushButton*>(nullptr);
    }();
    ASSERT_NE(readBox, nullptr);
    EXPECT_FALSE(readBox->isEnabled());
    bool absentShown = false;
    for (QLabel* l : window.findChildren<QLabel*>()) absentShown = absentShown || l->text() == QStringLiteral("MMC Ausente");
    EXPECT_TRUE(absentShown);
}

namespace {
QPushButton* Button(QWidget& window, const QString& text) {
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
} // namespace

// "Cancela" ends the wait of "Ler tudo p/ arquivo" for a card status that does not come: nothing
// more is asked or said.
TEST_F(MMCWindow, CancelEndsTheWaitOfReadAll) {
    TFormCplMMC window(&comm, {});
    window.show();
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    // Command 8 is dropped, so the card status that ReadAll waits for never arrives.
    sim.addFault({FaultKind::Drop, 8, 0, -1, 0, 0, 7});
    QPushButton* cancel = Button(window, QStringLiteral("Cancela"));
    ASSERT_NE(cancel, nullptr);
    bool enabledWhileWaiting = false;
    // One second into the wait a timer on the test clock records whether Cancela is enabled and
    // then clicks it.
    ClockSingleShot(1000, &window, [&] {
        enabledWhileWaiting = cancel->isEnabled();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    // ReadAll must return less than 2000 clock ticks after it starts, so it ends on the click and
    // not on a timeout.
    const std::uint32_t start = SystemClockInUse().tickCount();
    window.ReadAll();
    EXPECT_TRUE(enabledWhileWaiting);
    EXPECT_LT(SystemClockInUse().tickCount() - start, 2000u);
    // Cancelling raises no box, and afterwards Cancela is disabled again.
    EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join('|').toStdString();
    EXPECT_FALSE(cancel->isEnabled());
}

// A read the link gives up on (the card keeps losing its replies) ends in the window too, and the
// user reads why.
TEST_F(MMCWindow, ReadTheLinkGivesUpOnEndsWithItsFailure) {
    TFormCplMMC window(&comm, {});
    window.show();
    // Replies to command 8 keep being lost, so the link gives up on the read.
    sim.addFault({FaultKind::LoseReply, 8, 1, -1, 0, 0, 1});
    window.findChild<QLineEdit*>("edNumBlocks")->setText("3");
    window.ReadToBox();
    // The generous limit leaves time for the link to retry before it gives up.
    ASSERT_TRUE(ClockWaitUntil([&] { return !window.Reader().Reading(); }, 60000));
    // The box can come after the reader has stopped, so it gets its own wait.
    ASSERT_TRUE(ClockWaitUntil([&] { return !prompter->boxes.empty(); }, 1000));
    EXPECT_EQ(window.BoxText(), QStringLiteral("** LEITURA INTERROMPIDA **"));
    EXPECT_EQ(prompter->texts(),
              QStringList{QStringLiteral("A leitura do cartão de memória foi interrompida.\r\nTime-out de resposta")});
}
