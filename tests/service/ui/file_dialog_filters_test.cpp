// The service windows' file dialogs get the program's filters in the form the dialog reads: a
// filter handed over as "description|patterns|..." makes the dialog list no files at all.
#include "model/base/file_filters.h"
#include "service/ui/flash_copy_window.h"
#include "service/ui/memory_card_window.h"
#include "service/ui/protocol_console_window.h"
#include "service/ui/rs232_buffer_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {
class ServiceFileDialogs : public SimLinkFixture {
protected:
    ServiceFileDialogs() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
};
} // namespace

TEST_F(ServiceFileDialogs, EachDialogGetsItsFilterFromTheTable) {
    TFormZkFlashCopy flash(&comm);
    flash.setAttribute(Qt::WA_DeleteOnClose, false);
    TFormCplBuffRS232 buffer(&comm, {});
    TFormCplMMC card(&comm, {});
    TFormZkManualProtocol console(&comm);
    console.setAttribute(Qt::WA_DeleteOnClose, false);
    const struct {
        const char* name;
        std::function<void()> open;
        FileFilter filter;
    } cases[] = {
        {"flash copy, a file to write to flash",
         [&] {
             flash.rdWrite->setChecked(true);
             flash.btFile->click();
         },
         FileFilter::FlashBinary},
        {"flash copy, a file to read flash into",
         [&] {
             flash.rdRead->setChecked(true);
             flash.btFile->click();
         },
         FileFilter::FlashBinary},
        {"RS-232 buffer", [&] { buffer.btSave->click(); }, FileFilter::Rs232Buffer},
        {"memory card", [&] { card.SaveBox(); }, FileFilter::MemoryCardData},
        {"protocol console", [&] { console.btSave->click(); }, FileFilter::ConsoleLog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->fileDialogs.clear();
        c.open(); // no path queued: the dialog is cancelled
        ASSERT_EQ(prompter->fileDialogs.size(), 1u);
        const QString filter = prompter->fileDialogs[0].filter;
        EXPECT_EQ(filter, DialogFilter(c.filter));
        EXPECT_FALSE(filter.contains(u'|')) << filter.toStdString();
    }
    // The console's, as the dialog shows it.
    EXPECT_EQ(prompter->fileDialogs[0].filter, QStringLiteral("Arquivo texto (*.txt);;Todos arquivos (*)"));
}
