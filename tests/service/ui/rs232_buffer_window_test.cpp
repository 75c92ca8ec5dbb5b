// The RS-232 buffer window: the chained reads of the controller's buffer and the dump.
#include "model/base/data_types.h"
#include "service/ui/rs232_buffer_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// A TCP link to the simulated controller, opened in SetUp. The prompter is a member, so scripted
// answers hold for the whole test.
class BuffRS232Window : public SimLinkFixture {
protected:
    BuffRS232Window() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
};
} // namespace

TEST_F(BuffRS232Window, DumpsTheWholeBufferAfterChainedReads) {
    auto& f = *this;
    QByteArray bytes;
    // The buffer holds 256 bytes whose value equals their offset, so every cell of the dump can be
    // predicted.
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    f.sim.setRam(0x2900, bytes);
    int pauses = 0, resumes = 0;
    {
        // The first callback is counted as a pause and the second as a resume. The pause must
        // happen once while the window is open. The resume happens only after the window is
        // destroyed, which is why it is checked outside the block.
        TFormCplBuffRS232 window(&f.comm, {[&] { ++pauses; }, [&] { ++resumes; }});
        EXPECT_EQ(window.pnDevice->text(), ZkModelName(2, false));
        window.chkAutoClear->setChecked(true);
        window.UpdateContents();
        ASSERT_TRUE(ClockWaitUntil([&] { return !window.Reading(); }, 10000));
        const QStringList lines = window.mmMemRead->toPlainText().split('\n');
        // The dump has a header plus 128 rows, one row for each pair of bytes. Each row shows
        // offset i on the left and i + 0x80 on the right. Row 65 therefore pairs 0x41 with 0xC1.
        // The left byte also shows its character, while 0xC1 shows none.
        ASSERT_EQ(lines.size(), 129);
        EXPECT_EQ(lines[0], QStringLiteral("Pos Byte     Pos Byte"));
        EXPECT_EQ(lines[66], QStringLiteral("41  41 A     C1  C1  "));
        // The 256 bytes took eight chained command-6 reads, 32 bytes per read on average.
        EXPECT_EQ(f.sim.frameCount(6), 8);
        EXPECT_EQ(pauses, 1);
    }
    EXPECT_EQ(resumes, 1);
    // Once the window is gone, the link's reply handler must be empty again.
    EXPECT_FALSE(f.comm.OnReply);
}

// The memo sits in the group "Buffer RS-232" under its caption, which names it.
TEST_F(BuffRS232Window, TheMemoHasItsCaptionInTheBufferGroup) {
    TFormCplBuffRS232 window(&comm, {});
    window.show();
    QLabel* caption = nullptr;
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Conteúdo do buffer RS-232")) caption = label;
    ASSERT_NE(caption, nullptr);
    // The caption is the memo's buddy, so its shortcut focuses the memo.
    EXPECT_EQ(caption->buddy(), window.mmMemRead);
    EXPECT_TRUE(caption->isVisible());
    QGroupBox* group = nullptr;
    for (QGroupBox* box : window.findChildren<QGroupBox*>())
        if (box->title() == QStringLiteral("Buffer RS-232")) group = box;
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isAncestorOf(caption));
    EXPECT_TRUE(group->isAncestorOf(window.mmMemRead));
    EXPECT_TRUE(group->isAncestorOf(window.btSave));
    EXPECT_TRUE(group->isAncestorOf(window.chkAutoClear));
    // Above the memo.
    EXPECT_LE(caption->mapTo(&window, QPoint(0, caption->height())).y(), window.mmMemRead->mapTo(&window, QPoint()).y());
}
