// The serial search window on a pseudo-terminal (Yes keeps what was found, No and cancel put the
// settings back, closing is refused while searching) and the RAM tables window against the
// simulated controller (chunked reads, decoded rows, a reply lost halfway).
#include "link/comm_settings.h"
#include "service/ui/link_state_display.h"
#include "service/ui/ram_tables_window.h"
#include "service/ui/serial_search_window.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A pseudo-terminal transport whose link is not opened in SetUp, because the search itself opens
// and closes it on each try.
class SearchWindow : public SimLinkFixture {
protected:
    SearchWindow() : SimLinkFixture(Transport::Pty, 2) { m_connectOnSetUp = false; }

    void SetUp() override {
        SimLinkFixture::SetUp();
        // COM2 is the controller's pty (a pty keeps no parity bit: None only); COM1 leads nowhere.
        com2.emplace("VEXA_COM2", qgetenv(("VEXA_COM" + QByteArray::number(kPtyPort)).constData()));
        com1.emplace("VEXA_COM1", dir.filePath("none").toLocal8Bit());
        // The simulator accepts only a line at B9600 with the other two check values given. Among
        // the tries Tick allows, only the ones at 9600 can get an answer.
        sim.setLineCheck(SimController::LineCheck{B9600, false, 0});
        // Each try makes a new driver: traffic is counted from that driver's start.
        clock.setSettled([this] {
            const TZkNetCustomDrive* d = comm.Driver();
            if (!d || !comm.IsOpen()) return true;
            if (d != lastDriver || d->BytesOut() < lastOut) {
                lastDriver = d;
                inBase = sim.bytesReceived() - d->BytesOut();
                outBase = sim.bytesSent() - d->BytesIn();
            }
            lastOut = d->BytesOut();
            const std::pair<std::uint64_t, std::uint64_t> now{sim.bytesReceived(), sim.bytesSent()};
            const bool quiet = now == lastSim;
            lastSim = now;
            return quiet && sim.bytesReceived() - inBase >= d->BytesOut() && d->BytesIn() >= sim.bytesSent() - outBase &&
                   sim.delayedReplies() == 0;
        });
        // The starting serial settings are port 5, 38400, None and two stop bits. They are copied
        // into saved so later checks can tell whether the search put them back.
        settings = TZkLinkSettings::Defaults();
        settings.Transport = 0;
        settings.RSPort = 5;
        settings.RSSpeed = spd38400;
        settings.RSParity = prtNone;
        settings.RSStopBits = 2;
        settings.RSMinReplyTime = 0;
        saved = settings;
        // Twenty-four bytes of 1. Every test expects this buffer unchanged after the search.
        options = QByteArray(24, char(1));
        comm.SetSettings(settings);
        comm.SetNetAddress(5);
        comm.SetModel(2);
        comm.SetDriveKind(1);
    }
    void TearDown() override {
        com1.reset();
        com2.reset();
        SimLinkFixture::TearDown();
    }
    std::optional<ScopedEnv> com1, com2;

    // COM1 and COM2 at 9600, None, one stop bit: the controller answers on the second try.
    void Tick(TFormZlkRSSearch& w) {
        // Clears every check in the port, speed and stop-bit lists, then ticks COM1, COM2, the
        // 9600 entry and the first stop-bit entry. The parity list keeps its defaults.
        for (QListWidget* list : {w.chkLstPortas, w.cklLstSpeed, w.cklLstStopB})
            for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
        w.chkLstPortas->item(0)->setCheckState(Qt::Checked);
        w.chkLstPortas->item(1)->setCheckState(Qt::Checked);
        w.cklLstSpeed->item(6)->setCheckState(Qt::Checked); // 9600
        w.cklLstStopB->item(0)->setCheckState(Qt::Checked);
    }
    // Compares only the four serial fields, which are the ones the search changes.
    bool SameRS(const TZkLinkSettings& a, const TZkLinkSettings& b) {
        return a.RSPort == b.RSPort && a.RSSpeed == b.RSSpeed && a.RSParity == b.RSParity && a.RSStopBits == b.RSStopBits;
    }

    // State of the settled predicate, carried from one clock call to the next.
    const TZkNetCustomDrive* lastDriver = nullptr;
    std::uint64_t lastOut = 0, inBase = 0, outBase = 0;
    std::pair<std::uint64_t, std::uint64_t> lastSim{};
    QTemporaryDir dir;
    ScopedPrompter prompter;
    TZkLinkSettings settings, saved;
    QByteArray options;
};

} // namespace

TEST_F(SearchWindow, DefaultsYesKeepsTheFoundSettingsAndTheAddressStaysAtZero) {
    int windowAddress = -1;
    bool resumed = false;
    int earlierStateHandler = 0;
    // A link-state handler installed before the window. The window must let it run and restore it
    // alone afterwards.
    comm.OnLinkStateChange = [&](TZkNetComm*) { ++earlierStateHandler; };
    // The first callback receives the address the window reports; the second marks the resume.
    TFormZlkRSSearch w(&comm, &settings, &options, {[&](std::uint16_t a) { windowAddress = a; }, [&] { resumed = true; }});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Procurar Zlk via Porta Serial"));
    // Defaults: COM1..COM6, 57600 down to 1200, None, both stop bits.
    QStringList ticked;
    for (QListWidget* list : {w.chkLstPortas, w.cklLstSpeed, w.cklLstParity, w.cklLstStopB})
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
    EXPECT_EQ(ticked, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "57600", "56000", "38400", "19200",
                                   "14400", "9600", "4800", "2400", "1200", "None", "1", "2"}));
    // Driver messages are off while the window is open and back on after the search, as checked
    // below.
    EXPECT_FALSE(comm.ShowDriveMessages());
    Tick(w);
    prompter->answers = {IDYES};
    // Search runs to its end before returning. The scripted Yes answers the question asked when
    // the controller is found.
    EXPECT_EQ(w.Search(), TZlkRSSearch::Result::Found);
    // COM1 fails and COM2 answers, so exactly two tries are recorded.
    EXPECT_EQ(w.Core().Tries, (QStringList{"COM1 9600 None 1", "COM2 9600 None 1"}));
    EXPECT_EQ(w.pnInfo->text(), QStringLiteral("Zlk localizado na porta COM2 a 9600 bps."));
    if (const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR"); !shots.isEmpty())
        w.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/serial_search_window.png"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Yes replaces the values set in SetUp (port 5, 38400, two stop bits) with the ones that
    // answered.
    EXPECT_EQ(settings.RSPort, 2);
    EXPECT_EQ(settings.RSSpeed, spd9600);
    EXPECT_EQ(settings.RSStopBits, 0);
    EXPECT_EQ(options, QByteArray(24, char(1)));
    EXPECT_TRUE(comm.ShowDriveMessages());
    // The search leaves the link closed and reports address 0 both to the callback and to the
    // link.
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_TRUE(resumed);
    EXPECT_EQ(windowAddress, 0);
    EXPECT_EQ(comm.NetAddress(), 0);
    // The state display followed the link, whose earlier handler ran too and is back alone.
    EXPECT_EQ(w.States->lbGeralComm->text(), comm.GetLinkStateText().text);
    EXPECT_GT(earlierStateHandler, 0);
    const int before = earlierStateHandler;
    // One direct call raises the count by exactly one, so only the earlier handler is installed
    // now.
    comm.OnLinkStateChange(&comm);
    EXPECT_EQ(earlierStateHandler, before + 1);
}

TEST_F(SearchWindow, NoAndCancelPutTheSettingsBack) {
    {
        TFormZlkRSSearch w(&comm, &settings, &options, {});
        Tick(w);
        // After No the search still reports Found, but the close below rolls the settings back to
        // saved.
        prompter->answers = {IDNO};
        EXPECT_EQ(w.Search(), TZlkRSSearch::Result::Found);
        EXPECT_TRUE(w.btProcurar->isEnabled());
        EXPECT_EQ(w.btCancela->text(), QStringLiteral("Fechar"));
        w.btCancela->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_TRUE(SameRS(settings, saved));
    EXPECT_EQ(options, QByteArray(24, char(1)));
    EXPECT_EQ(comm.GetSettings().RSPort, saved.RSPort);

    // Cancel while the first try waits: closing is refused meanwhile, the button reads
    // "Cancelar", and the search ends "Cancelado" with the lists enabled again.
    TFormZlkRSSearch w(&comm, &settings, &options, {});
    Tick(w);
    bool refused = false;
    QString caption;
    // Queued with a delay of 0, so it runs inside the event loop that Search drives once the first
    // try has started. It records the button caption, expects the lists disabled, tries reject
    // (which must be refused while searching), and then clicks Cancel.
    QTimer::singleShot(0, &w, [&] {
        caption = w.btCancela->text();
        EXPECT_FALSE(w.chkLstPortas->isEnabled());
        w.reject();
        refused = w.isVisible() || w.Searching();
        w.btCancela->click();
    });
    w.show();
    EXPECT_EQ(w.Search(), TZlkRSSearch::Result::Cancelled);
    EXPECT_TRUE(refused);
    EXPECT_EQ(caption, QStringLiteral("Cancelar"));
    EXPECT_EQ(w.pnInfo->text(), QStringLiteral("Cancelado"));
    EXPECT_TRUE(w.chkLstPortas->isEnabled());
    // With the search over, reject is no longer refused and the settings stay as saved.
    w.reject();
    EXPECT_TRUE(SameRS(settings, saved));
    EXPECT_FALSE(comm.IsOpen());
}

TEST_F(SearchWindow, AnEmptyListIsNamedAndFocused) {
    TFormZlkRSSearch w(&comm, &settings, &options, {});
    // Unticking every parity leaves that list empty. Search is refused before any try, with one
    // message naming the list.
    for (int i = 0; i < w.cklLstParity->count(); ++i) w.cklLstParity->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.Search(), TZlkRSSearch::Result::Refused);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Selecione pelo menos uma paridade")});
    EXPECT_TRUE(w.Core().Tries.isEmpty());
}

namespace {

// A TCP link to the simulated controller plus a compiler whose device description and project file
// sit in a temporary folder.
class TablesWindow : public SimLinkFixture {
protected:
    TablesWindow() : SimLinkFixture(Transport::Tcp, 1) {}

    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        // The device description is written from kTestI2cDesc before the compiler is pointed at
        // it.
        QFile i2c(dir.filePath(QStringLiteral("i2c_desc.txt")));
        ASSERT_TRUE(i2c.open(QIODevice::WriteOnly));
        i2c.write(kTestI2cDesc);
        i2c.close();
        compiler.SetDeviceFileName(i2c.fileName());
        compiler.SetFileName(dir.filePath(QStringLiteral("t.zlp")));
    }
    // For each (name, kind, rows) entry, emits an op 133 block with ZKKIND and NUMROWS lines and a
    // Word parameter on a node numbered from 1. It then writes the file and compiles it for
    // mdl200. It returns false if writing or compiling fails.
    bool CompileTables(const std::vector<std::tuple<QString, int, int>>& tables) {
        ZlpText t;
        int node = 1;
        for (const auto& [name, kind, rows] : tables)
            t.Op(133, name)
                .Line(QStringLiteral("TIPO \tTabela \t1"))
                .Esp(1, QStringLiteral("ZKKIND=%1").arg(kind))
                .Line(QStringLiteral("NUMROWS=%1").arg(rows))
                .Par(QStringLiteral("Tabela"), QStringLiteral("Word"), node++, name)
                .End();
        if (!WriteZlp(compiler.FileName(), t.Text())) return false;
        compiler.SetDeviceModel(mdl200);
        return compiler.Compile();
    }
    // A read counts as finished only when the window has stopped reading and the link is idle.
    bool WaitRead(TFormCplLeTabelaRAM& w) {
        return ClockWaitUntil([&] { return !w.Reading() && !comm.IsBusy(); }, 10000);
    }
    // Text of the first column, one entry per row, with an empty string where a cell has no item.
    QStringList Column(const TFormCplLeTabelaRAM& w) const {
        QStringList out;
        for (int r = 0; r < w.GridTabData->rowCount(); ++r)
            out << (w.GridTabData->item(r, 0) ? w.GridTabData->item(r, 0)->text() : QString());
        return out;
    }
    // The first parameter byte of every command 6 in the journal, which the tests compare with the
    // words requested.
    std::vector<int> Command6Words() const {
        std::vector<int> words;
        for (const auto& e : sim.journal())
            if (e.command == 6 && !e.params.isEmpty()) words.push_back(std::uint8_t(e.params.at(0)));
        return words;
    }

    QTemporaryDir dir;
    ScopedPrompter prompter;
    TCplAeeCompiler compiler;
};

} // namespace

TEST_F(TablesWindow, ReadsATableInChunksAndDecodesItsItems) {
    ASSERT_TRUE(CompileTables({{"PALAVRAS", 3, 50}, {"BYTES", 2, 7}}));
    std::vector<TRamTabItem> listed;
    compiler.EnumRamTables([&](const QString& name, int address, int rows, char type) {
        // The compiler reports the type as a digit character; subtracting '0' turns it into the
        // TZkDataType value.
        listed.push_back({name, TZkDataType(type - '0'), rows, std::uint16_t(address)});
    });
    ASSERT_EQ(listed.size(), 2u);
    QByteArray words;
    // Each word is stored low byte first. Every item is its index except the last, whose high byte
    // 0x12 makes it 49 + 0x1200 = 4657.
    for (int i = 0; i < 50; ++i) words.append(char(i)).append(char(i == 49 ? 0x12 : 0)); // 49 + 0x1200
    sim.setRam(listed[0].Address, words);
    sim.setRam(listed[1].Address, QByteArray("ABCDEFG"));

    TFormCplLeTabelaRAM w(&comm, &compiler, QStringLiteral("Zlk200"));
    // The window fills its table list after construction, so the test waits for both entries.
    ASSERT_TRUE(ClockWaitUntil([&] { return w.lstlistaTabelas->count() == 2; }, 1000));
    EXPECT_TRUE(w.btLerTabela->isEnabled());
    EXPECT_EQ(w.pnDevice->text(), QStringLiteral("Zlk200"));

    // The journal is cleared so only this read's requests are counted.
    sim.clearJournal();
    w.lstlistaTabelas->setCurrentRow(0);
    w.btLerTabela->click();
    // The button stays disabled while the read runs.
    EXPECT_FALSE(w.btLerTabela->isEnabled());
    ASSERT_TRUE(WaitRead(w));
    EXPECT_TRUE(w.btLerTabela->isEnabled());
    const QStringList column = Column(w);
    ASSERT_EQ(column.size(), 50);
    EXPECT_EQ(column.first(), QStringLiteral("0"));
    EXPECT_EQ(column.last(), QString::number(49 + 0x1200));
    // 21, 21 and 8 Word items: an odd count is rounded up to even, so 22, 22 and 8 words.
    EXPECT_EQ(Command6Words(), (std::vector<int>{22, 22, 8}));
    EXPECT_EQ(w.pnNome->text(), QStringLiteral("PALAVRAS"));
    EXPECT_EQ(w.pnLinhas->text(), QStringLiteral("50"));
    EXPECT_EQ(w.pnTipo->text(), ZkDataTypeName(dtWord));

    // Seven bytes: one request of (7 + 1) / 2 words, each item "$hh".
    sim.clearJournal();
    w.lstlistaTabelas->setCurrentRow(1);
    w.btLerTabela->click();
    ASSERT_TRUE(WaitRead(w));
    // (7 + 1) / 2 = 4 words cover the seven bytes.
    EXPECT_EQ(Command6Words(), std::vector<int>{4});
    EXPECT_EQ(Column(w), (QStringList{"$41", "$42", "$43", "$44", "$45", "$46", "$47"}));
}

TEST_F(TablesWindow, ALostReplyStopsTheReadAndKeepsTheRowsRead) {
    ASSERT_TRUE(CompileTables({{"REAIS", 5, 25}}));
    TFormCplLeTabelaRAM w(&comm, &compiler, QStringLiteral("Zlk200"));
    ASSERT_TRUE(ClockWaitUntil([&] { return w.lstlistaTabelas->count() == 1; }, 1000));
    // Command-6 replies are dropped as the fault's arguments give.
    sim.addFault(Fault{FaultKind::Drop, 6, 1, -1});
    w.btLerTabela->click();
    ASSERT_TRUE(ClockWaitUntil([&] { return !w.Reading(); }, 30000));
    // The read stops with the communication failure message and re-enables the button.
    EXPECT_TRUE(prompter->texts().contains(QStringLiteral("Falha de comunicação.")));
    EXPECT_TRUE(w.btLerTabela->isEnabled());
    EXPECT_EQ(w.GridTabData->rowCount(), 10); // the first request of ten reals
}

TEST_F(TablesWindow, NoTablesClosesTheWindow) {
    // No compiler means no tables. Once shown, the window reports that and closes itself rejected.
    TFormCplLeTabelaRAM w(&comm, nullptr, QString());
    w.show();
    ASSERT_TRUE(ClockWaitUntil([&] { return !w.isVisible(); }, 1000));
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Não existem tabelas RAM no Zlk.")});
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

namespace {

// This fixture opens no link in SetUp; the test waits for it itself.
class LinkStateBlink : public SimLinkFixture {
protected:
    LinkStateBlink() : SimLinkFixture(Transport::Tcp, 2) {}
};

} // namespace

TEST_F(LinkStateBlink, TheLinkShapeBlinksEvery500msWhileBusyAndStopsWhenIdle) {
    ASSERT_TRUE(WaitOpen());
    ASSERT_TRUE(ClockWaitUntil([&] { return comm.LinkState() == lsIdle; }, 5000));
    TLinkStateDisplay display(&comm);
    EXPECT_FALSE(display.Blinking());
    EXPECT_EQ(display.lbGeralComm->text(), QStringLiteral("Ok"));
    // A request the controller never answers keeps the link busy through its repetitions.
    sim.addFault(Fault{FaultKind::Drop, 17, 0, -1});
    TZkNetRequest status;
    status.Command = 17;
    // Sending makes the link busy at once.
    ASSERT_TRUE(comm.SendRequest(status, 0));
    ASSERT_EQ(comm.LinkState(), lsBusy);
    // The display is refreshed by hand at each step of this test.
    display.ShowLinkState();
    EXPECT_TRUE(display.Blinking());
    EXPECT_EQ(display.LinkColor(), TLinkStateDisplay::kBlinkOrange);
    // The colour holds for 499 and turns at 500, so the blink steps every 500 on the fixture's
    // clock.
    clock.advance(499);
    EXPECT_EQ(display.LinkColor(), TLinkStateDisplay::kBlinkOrange);
    clock.advance(1);
    // The link is confirmed still busy, so the yellow comes from the blink and not from an idle
    // state.
    ASSERT_TRUE(LinkStateBusy(comm.LinkState()));
    EXPECT_EQ(display.LinkColor(), TLinkStateDisplay::kBlinkYellow);
    // Waits until the unanswered request has run out of repetitions.
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 20000));
    display.ShowLinkState();
    EXPECT_FALSE(display.Blinking());
    // When idle, the display stops blinking and shows the link state's own colour.
    EXPECT_EQ(display.LinkColor(), comm.GetLinkStateText().color);
}
