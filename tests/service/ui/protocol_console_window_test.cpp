// The console window on the simulated controller: the frame shown is the frame received, the
// trace reaches the log, and the link's trace handler is given back on close.
#include "service/ui/protocol_console_window.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/shared_state.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {
class ConsoleWindow : public SimLinkFixture {
protected:
    ConsoleWindow() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
};
} // namespace

// A handler set on the link before the window opens. The window must still let it run while open,
// which the check on `earlier` confirms before close, and must put it back once the window is
// destroyed.
TEST_F(ConsoleWindow, SendsTheFrameShownAndLogsTheTrace) {
    bool earlier = false;
    comm.OnTrace = [&](TZkNetComm*, const QString&) { earlier = true; };
    {
        // Allocated with new because closing the window deletes it. The enclosing block keeps the
        // pointer from being used after that.
        auto* window = new TFormZkManualProtocol(&comm);
        window->show();
        window->edComando->setText("6");
        // The parameters mix ';' and ',' as separators. The later frame uses plain spaces.
        window->edParams->setText("2; 0,41");
        EXPECT_TRUE(window->btEnvia->isEnabled());
        // The frame text is read before sending, so it can be compared with the bytes the
        // simulator actually received.
        const QString shown = window->FrameText();
        window->btEnvia->click();
        // Runs the fixture's clock until the link is no longer busy, giving up after the limit of
        // 5000.
        ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
        const auto journal = sim.journal();
        ASSERT_EQ(journal.size(), 1u);
        QStringList received;
        // Rebuilds the received frame the way the window prints it. Each byte becomes two
        // uppercase hex digits, joined by single spaces. The byte at index 1 is printed as "?"
        // instead. For example, the bytes 02 1F 05 would read "02 ? 05".
        for (int i = 0; i < journal[0].raw.size(); ++i) {
            const std::uint8_t v = std::uint8_t(journal[0].raw[i]);
            received << (i == 1 ? QStringLiteral("?") : QStringLiteral("%1").arg(v, 2, 16, QChar('0')).toUpper());
        }
        EXPECT_EQ(shown, received.join(' '));
        const QString log = window->mmLog->toPlainText();
        // The log opens with a rule of 52 dashes. More than two lines means at least one entry was
        // written under it.
        EXPECT_TRUE(log.startsWith(QString(52, '-'))) << log.toStdString();
        EXPECT_GT(log.split('\n').size(), 2);
        EXPECT_TRUE(earlier);

        // Command 255 turns the send button off.
        window->edComando->setText("255");
        EXPECT_FALSE(window->btEnvia->isEnabled());
        window->edComando->setText("17");
        window->edParams->clear();
        // A reply quantity of 135 disables sending and gives the field the reddish style. At 134
        // the field takes the yellowish style instead, so the two styles meet between these
        // values.
        window->edQtResposta->setText("135");
        EXPECT_FALSE(window->btEnvia->isEnabled());
        EXPECT_TRUE(window->edQtResposta->styleSheet().contains("255, 111, 111"));
        window->edQtResposta->setText("134");
        EXPECT_TRUE(window->edQtResposta->styleSheet().contains("255, 255, 149"));
        window->edQtResposta->clear();
        // Switching to decimal reprints the frame. The byte at index 1 still shows as "?", and
        // command 17 appears in the sixth position.
        window->rbDec->setChecked(true);
        EXPECT_TRUE(window->FrameText().startsWith("2 ? 5 1 0 17"));
        window->rbHex->setChecked(true);
        window->edComando->setText("6");
        window->edParams->setText("2 0 41");
        // A screenshot is saved only when the environment variable names a folder.
        const QByteArray dir = qgetenv("VEXA_SCREENSHOT_DIR");
        if (!dir.isEmpty()) window->grab().save(QString::fromLocal8Bit(dir) + "/manual_console.png");
        // sendPostedEvents runs the deferred delete now, so the window's destructor, which hands
        // the trace handler back, has run before the checks that follow.
        window->close(); // deletes itself
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    earlier = false;
    // The handler must be set again and must reach the lambda installed before the window opened.
    ASSERT_TRUE(bool(comm.OnTrace));
    comm.OnTrace(&comm, "x");
    EXPECT_TRUE(earlier) << "the earlier trace handler is back";
}

// "Copiar" puts the whole log on the clipboard; "Salvar..." writes it to the file named, asking
// before it replaces one.
TEST_F(ConsoleWindow, CopiesAndSavesTheLog) {
    // The scripted prompter answers message boxes and file dialogs from the lists the test fills,
    // and records what was shown.
    ScopedPrompter prompter;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFormZkManualProtocol window(&comm);
    // The window lives on the stack, so deletion on close is turned off. Otherwise a close would
    // delete a stack object.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.edComando->setText("17");
    window.btEnvia->click();
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    const QString log = window.mmLog->toPlainText();
    ASSERT_GT(log.split('\n').size(), 2) << log.toStdString();

    ScopedClipboard clipboard;
    // The clipboard is given other text first, so the check proves that Copy replaced it.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    ASSERT_NE(window.btCopy, nullptr);
    EXPECT_EQ(window.btCopy->text(), QStringLiteral("Copiar"));
    window.btCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), log);
    // Copy must leave no selection behind in the memo.
    EXPECT_FALSE(window.mmLog->textCursor().hasSelection());

    const QString path = dir.filePath(QStringLiteral("log.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const QString question = QStringLiteral("O arquivo indicado já existe.\r\nDeseja sobrecrevê-lo?");
    ASSERT_NE(window.btSave, nullptr);
    EXPECT_EQ(window.btSave->text(), QStringLiteral("Salvar..."));
    // No runs before Yes. After No the file must still hold "old"; after Yes it holds the log in
    // local 8-bit encoding. Each round supplies the dialog's path and one box answer, and clears
    // the recorded boxes so texts() holds only this round's question.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        prompter->boxes.clear();
        prompter->paths.push_back(path);
        prompter->answers = {answer};
        window.btSave->click();
        EXPECT_EQ(prompter->texts(), QStringList{question});
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), answer == IDYES ? log.toLocal8Bit() : QByteArray("old"));
    }
    // The file dialog was asked for the default suffix "txt".
    EXPECT_EQ(prompter->fileDialogs.back().defaultSuffix, QStringLiteral("txt"));
}
