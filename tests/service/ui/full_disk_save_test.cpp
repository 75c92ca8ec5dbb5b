// The service windows' "Salvar para arquivo" onto a real full disk: the old file stays and the
// box says why.
#include "service/ui/memory_card_window.h"
#include "service/ui/protocol_console_window.h"
#include "service/ui/rs232_buffer_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/scripted_prompter.h"

#include <QPlainTextEdit>

#include <functional>

namespace {
// Each test starts with the simulated link open; SetUp fails the test if WaitOpen does not
// succeed.
class TextSavesFullDisk : public SimLinkFixture {
protected:
    TextSavesFullDisk() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
};
} // namespace

TEST_F(TextSavesFullDisk, TheOldFileStaysAndTheBoxSaysWhy) {
    // The old file is put on the disk before fill(), so it is already there when no space is left.
    FullDisk disk;
    ASSERT_TRUE(disk.error().isEmpty()) << qPrintable(disk.error());
    ASSERT_TRUE(disk.put(QStringLiteral("dump.txt"), "the old dump"));
    ASSERT_TRUE(disk.fill());
    TFormCplBuffRS232 buffer(&comm, {});
    TFormCplMMC card(&comm, {});
    TFormZkManualProtocol console(&comm);
    // Delete-on-close is turned off because the console is a stack object.
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    // Each row pairs a window with its save call; the widget is only used to find its text box.
    struct Window {
        const char* name;
        QWidget* widget;
        std::function<bool()> save;
    } windows[] = {
        {"RS-232 buffer", &buffer, [&] { return buffer.SaveMemo(); }},
        {"memory card", &card, [&] { return card.SaveBox(); }},
        {"protocol console", &console, [&] { return console.SaveLog(); }},
    };
    for (const Window& w : windows) {
        // Every window is tried with a 10-character text and a 300000-character one, and both must
        // fail in the same way.
        for (const int size : {10, 300000}) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(size));
            auto* text = w.widget->findChild<QPlainTextEdit*>();
            ASSERT_NE(text, nullptr);
            text->setPlainText(QString(size, u'x'));
            prompter->boxes.clear();
            // The queued path names the existing file, and the queued Yes answers the question
            // about replacing it.
            prompter->paths.push_back(disk.file(QStringLiteral("dump.txt")));
            prompter->answers = {IDYES}; // replace the existing file
            EXPECT_FALSE(w.save());
            ASSERT_FALSE(prompter->texts().isEmpty());
            // The last box gives the generic write error on its first line and the disk-full text
            // after it.
            EXPECT_EQ(prompter->texts().back(), QStringLiteral("Erro ao gravar arquivo.\r\n") + DiskFullText());
            // The existing file must still hold its original bytes after the failed save.
            EXPECT_EQ(disk.bytesOf(QStringLiteral("dump.txt")), QByteArray("the old dump"));
        }
    }
}
