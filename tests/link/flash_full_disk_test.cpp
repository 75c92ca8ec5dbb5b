// A flash read into a file on a real full disk: the user's file stays, the failure is said
// with the system's reason, and the read never ends with the success box.
#include "tests/link/sim_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <gtest/gtest.h>

namespace {

class FlashToFullDisk : public SimLinkFixture {
protected:
    FlashToFullDisk() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
};

TEST_F(FlashToFullDisk, TheOldFileStaysAndNoSuccessIsShown) {
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    const QByteArray old("the flash copy of last week");
    ASSERT_TRUE(disk.put(QStringLiteral("flash.bin"), old));
    ASSERT_TRUE(disk.fill());
    // 64 bytes fit one buffered write; 4000 bytes take many pieces.
    for (const int size : {64, 4000}) {
        SCOPED_TRACE(size);
        prompter->boxes.clear();
        EXPECT_FALSE(comm.ReadFlashToFile(disk.file(QStringLiteral("flash.bin")),
                                          std::uint16_t(TZkNetCommVexa::ProgramFlashStart(2)), size));
        EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Erro ao gravar arquivo.\r\n") + DiskFullText()});
        EXPECT_EQ(disk.bytesOf(QStringLiteral("flash.bin")), old);
        EXPECT_NE(comm.LinkState(), lsLongOperation);
    }
}

} // namespace
