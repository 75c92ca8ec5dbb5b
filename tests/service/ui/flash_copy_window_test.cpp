// The flash copy window: the CPU presets, the write operation's quantity, and a read of the
// simulated controller's flash into a file.
#include "service/ui/flash_copy_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {
// Each test starts with the simulated link already open: SetUp stops the test at once when
// WaitOpen fails, so no window is ever built over a closed link.
class FlashWindow : public SimLinkFixture {
protected:
    FlashWindow() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
    // The read's output file is written here, and the folder is removed with the fixture.
    QTemporaryDir dir;
};
} // namespace

TEST_F(FlashWindow, PresetsAndAReadToAFile) {
    TFormZkFlashCopy window(&comm);
    // The window lives on the stack, so delete-on-close is turned off to keep a close from
    // deleting it a second time.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window.edEndereco->text(), QStringLiteral("1200"));
    EXPECT_EQ(window.edQuantidade->text(), QStringLiteral("14336"));
    // Choosing the second CPU replaces both fields: 1200 and 14336 become 3100 and 23936.
    window.cboCPU->setCurrentIndex(1);
    EXPECT_EQ(window.edEndereco->text(), QStringLiteral("3100"));
    EXPECT_EQ(window.edQuantidade->text(), QStringLiteral("23936"));
    // A write takes its length from the file, so the quantity shows "(arquivo)" and is locked;
    // going back to read gives "1", not the preset.
    window.rdWrite->setChecked(true);
    EXPECT_EQ(window.edQuantidade->text(), QStringLiteral("(arquivo)"));
    EXPECT_FALSE(window.edQuantidade->isEnabled());
    window.rdRead->setChecked(true);
    EXPECT_EQ(window.edQuantidade->text(), QStringLiteral("1"));
    EXPECT_TRUE(window.edQuantidade->isEnabled());

    QByteArray content;
    // 64 distinct bytes, 0x30 to 0x6F, so a shifted or short read shows in the comparison; the
    // quantity of 32 set below is expected to bring back all 64 bytes.
    for (int i = 0; i < 64; ++i) content.append(char(0x30 + i));
    // The bytes sit at 0x3100, the address the second preset left in the field.
    sim.setFlash(0x3100, content);
    const QString out = dir.filePath("flash.bin");
    window.edFileName->setText(out);
    window.edQuantidade->setText("32");
    // On failure the message boxes the window raised are printed with the error.
    EXPECT_TRUE(window.Start()) << prompter->texts().join('|').toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);
    // The start button is enabled again once the read has ended.
    EXPECT_TRUE(window.btIniciar->isEnabled());

    window.edFileName->clear();
    // Earlier boxes are cleared so texts() holds only what the next Start says.
    prompter->boxes.clear();
    // With no file name Start refuses before reading anything.
    EXPECT_FALSE(window.Start());
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Defina o nome do arquivo.")});
}
