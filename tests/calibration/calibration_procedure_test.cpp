// The calibration procedure against the simulated controller over loopback TCP, in virtual time:
// the operator's part (phase prompts, typed multimeter values) is scripted through the hooks.

#include "calibration/calibration_procedure.h"
#include "link/net_drive_rs232.h"
#include "model/base/calibration_password.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

constexpr int kTemperature = 2700;
constexpr int kWait = 600000; // virtual milliseconds

class CalibProcedureTest : public SimLinkFixture, public ::testing::WithParamInterface<int> {
protected:
    CalibProcedureTest() : SimLinkFixture(Transport::Tcp, GetParam()) {}

    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        QFile i2c(dir.filePath(QStringLiteral("i2c_desc.txt")));
        ASSERT_TRUE(i2c.open(QIODevice::WriteOnly));
        i2c.write(kTestI2cDesc);
        i2c.close();
        folder = dir.filePath(QStringLiteral("dados"));
        proc = std::make_unique<TCalibProcedure>(&comm, folder);
        proc->DeviceFileName = i2c.fileName();
        proc->OnLog = [this](const QString& text) { log << text; };
        proc->OnPhasePrompt = [this](int phase) {
            prompts << phase;
            // The signal source is set for the phase: every input reads the same value.
            for (int i = 0; i < 8; ++i) sim.setDataWord(i, std::uint16_t(phase <= 2 ? 4000 : 5));
            return true;
        };
        sim.setProgram(QByteArray("a sound program")); // a blank flash reports the program CRC error
        sim.setRam(344, QByteArray("\x8C\x0A", 2));    // core supply voltage 2700
        proc->SetModelAndSerial(GetParam() == mdl200 ? 0 : 1, QStringLiteral("12"));
        sim.setCalibrationPassword(proc->Password().toLatin1());
    }

    bool WaitFor(const std::function<bool()>& done) {
        return ClockWaitUntil([&] { return done() || proc->State() == TCalibProcedure::stError; }, kWait) &&
               proc->State() != TCalibProcedure::stError;
    }

    // Types the multimeter's values into every cell of an output phase as the procedure asks.
    void TypeOutputs(int phase, const char* upper, const char* lower) {
        const int first = CalibFirstCell(phase);
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(WaitFor([&] {
                return proc->Phase() == phase && proc->Selected() == first + i && proc->Step() == TCalibProcedure::spWaiting;
            })) << "phase "
                << phase << " cell " << i << ": " << log.join('|').toStdString();
            proc->CellTyped(first + i, QString::fromLatin1(i % 2 ? lower : upper));
            if (i < 11) proc->CellEntered(first + i + 1);
        }
    }

    std::uint16_t ParameterWord(int address) const {
        const auto words = sim.parameterWords();
        const auto it = words.find(address);
        return it == words.end() ? 0xDEAD : it->second;
    }

    QTemporaryDir dir;
    QString folder;
    ScopedPrompter prompter;
    std::unique_ptr<TCalibProcedure> proc;
    QStringList log;
    QList<int> prompts;
};

} // namespace

TEST_P(CalibProcedureTest, FullCalibrationWritesTheRecordAndTheFile) {
    const int model = GetParam();
    proc->AutoInputsOption = true;
    proc->AutoPhasesOption = true;
    ASSERT_TRUE(proc->Start());
    TypeOutputs(6, "10.5", "-0,05");
    // Entering the first cell of the next phase prepares it.
    proc->CellEntered(CalibFirstCell(7));
    TypeOutputs(7, "20.5", "4.1");
    ASSERT_TRUE(proc->TemperatureRead());

    ASSERT_TRUE(proc->Gravar()) << prompter->texts().join('|').toStdString();
    ASSERT_TRUE(WaitFor([&] { return proc->State() == TCalibProcedure::stIdle; }));
    EXPECT_TRUE(log.contains(QStringLiteral("Calibração concluída com sucesso."))) << log.join('|').toStdString();
    EXPECT_EQ(prompts, model == mdl201 ? QList<int>({0, 1, 2, 3, 4, 5, 6, 7}) : QList<int>({0, 1, 2, 6, 7}));

    // The controller: the sector cleared with the secondary password, then the record.
    EXPECT_EQ(proc->Password(), MakeCalibrationPassword(model, 12));
    EXPECT_EQ(sim.calibrationClears(), 2);                           // on starting and before the record is written
    EXPECT_EQ(ParameterWord(0x1000), model == mdl200 ? 1556 : 1640); // input 1 at 2.5 V
    EXPECT_EQ(ParameterWord(0x1000 + 2 * 23), model == mdl200 ? 1556 : 1640);
    EXPECT_EQ(ParameterWord(0x1000 + 2 * 24), 63938); // 4-20 mA gain of output 1
    EXPECT_EQ(ParameterWord(0x1000 + 2 * 30), 0);
    EXPECT_EQ(ParameterWord(0x1000 + 2 * 36), 62119); // 0-10 V gain of output 1
    EXPECT_EQ(ParameterWord(0x1000 + 2 * 42), 19);
    if (model == mdl201) {
        EXPECT_EQ(ParameterWord(0x1000 + 2 * 48), 0x0505); // offset bytes 1 and 2
        EXPECT_EQ(ParameterWord(0x1000 + 2 * 60), kTemperature);
        EXPECT_EQ(ParameterWord(0x1000 + 2 * 61), 12); // the serial number
    } else {
        EXPECT_EQ(ParameterWord(0x1000 + 2 * 48), 0xDEAD); // 48 words only
        EXPECT_EQ(ParameterWord(4208), kTemperature);
    }

    // The file in the data folder reads back to the record and the cells.
    QFile file(QDir(folder).filePath(CalibFileName(12, model)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains(MakeCalibrationPassword(model, 12).toLatin1()));
    TCalibFileContents read;
    int line = 0;
    ASSERT_TRUE(CalibParseFileText(text, model, read, line)) << line;
    for (int n = 1; n <= 48; ++n) EXPECT_EQ(read.Record.Word(n), proc->Record().Word(n)) << n;
    for (int n = 1; n <= (model == mdl201 ? 24 : 0); ++n)
        EXPECT_EQ(read.Record.OffsetByte(n), proc->Record().OffsetByte(n)) << n;
    EXPECT_EQ(read.Record.Temperature(), kTemperature);
    for (int i = 0; i < kCalibCellCount; ++i) {
        if (model == mdl200 && i >= 24 && i < 48) continue;
        EXPECT_EQ(read.Cells[std::size_t(i)].State, csValid) << i;
    }
}

TEST_P(CalibProcedureTest, DriftingInputStopsWithTheReading) {
    int shown = 0;
    proc->OnCellChanged = [&](int cell) {
        // Warm-up 10, samples 10, then the mean: the next reading drifts by 4.
        if (cell == 0 && ++shown == 21) sim.setDataWord(0, 4004);
    };
    ASSERT_TRUE(proc->Start());
    ASSERT_TRUE(WaitFor([&] { return proc->State() == TCalibProcedure::stCalibrating; }));
    proc->PreparePhaseClick(0, false);
    EXPECT_TRUE(ClockWaitUntil([&] { return proc->State() == TCalibProcedure::stError; }, kWait));
    EXPECT_TRUE(log.contains(QStringLiteral("Valor de entrada fora do limite (delta) - Valor lido: 4004")))
        << log.join('|').toStdString();
    EXPECT_EQ(proc->Cells()[0].State, csInvalid);
    EXPECT_FALSE(comm.IsOpen());
}

TEST_P(CalibProcedureTest, SerialIsCheckedBeforeAnythingIsSent) {
    const int frames = sim.frameCount();
    for (const char* serial : {"123456", "12a", ""}) {
        proc->SetModelAndSerial(0, QString::fromLatin1(serial));
        EXPECT_FALSE(proc->Start()) << serial;
    }
    EXPECT_EQ(prompter->texts(), QStringList({QStringLiteral("Número de série deve ter de um a cinco dígitos."),
                                              QStringLiteral("Número de série deve conter apenas dígitos (0 a 9)."),
                                              QStringLiteral("Número de série deve ter de um a cinco dígitos.")}));
    ClockWaitFor(100);
    EXPECT_EQ(sim.frameCount(), frames);
}

INSTANTIATE_TEST_SUITE_P(Models, CalibProcedureTest, ::testing::Values(int(mdl200), int(mdl201)),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == mdl200 ? "Zlk200" : "Zlk201"; });

namespace {

// The RTS line of the port as the switcher drives it: each change with its virtual time.
class RecordingLine final : public TCommLineControl {
public:
    explicit RecordingLine(FakeClock& clock) : m_clock(clock) {}
    bool SetRTS(bool on) override {
        if (on != m_level) changes.emplace_back(on, m_clock.tickCount());
        m_level = on;
        return true;
    }
    // The pulses' lengths and the pauses before each, in milliseconds.
    std::vector<std::pair<int, int>> Pulses() const {
        std::vector<std::pair<int, int>> out;
        for (std::size_t i = 0; i + 1 < changes.size(); i += 2)
            out.emplace_back(int(changes[i + 1].second - changes[i].second),
                             i == 0 ? 0 : int(changes[i].second - changes[i - 1].second));
        return out;
    }
    std::vector<std::pair<bool, std::uint32_t>> changes;

private:
    FakeClock& m_clock;
    bool m_level = false;
};

class CalibSwitcherTest : public SimLinkFixture {
protected:
    CalibSwitcherTest() : SimLinkFixture(Transport::Pty, 1) {}
};

} // namespace

// The switcher steps through the port's RTS line: a reset from a lost position, forward moves
// without one, a backward move starting with one; every pulse followed by 200 ms.
TEST_F(CalibSwitcherTest, MovesArePulseSequences) {
    ASSERT_TRUE(WaitOpen());
    auto* driver = dynamic_cast<TZkNetDriveRS232*>(comm.Driver());
    ASSERT_NE(driver, nullptr);
    RecordingLine line(clock);
    driver->SetLineControl(&line);
    QTemporaryDir dir;
    TCalibProcedure proc(&comm, dir.path());
    proc.Switcher.InUse = true;
    using P = std::vector<std::pair<int, int>>;

    ASSERT_TRUE(proc.Switcher.MoveTo(2, 3, true)); // lost: reset, 2 phases, 3 items, signal
    EXPECT_EQ(line.Pulses(), P({{700, 0}, {500, 200}, {500, 200}, {300, 200}, {300, 200}, {300, 200}, {900, 200}}));
    line.changes.clear();
    ASSERT_TRUE(proc.Switcher.MoveTo(3, 1, false)); // forward: a phase (signal off, item 0), one item
    EXPECT_EQ(line.Pulses(), P({{500, 0}, {300, 200}}));
    line.changes.clear();
    ASSERT_TRUE(proc.Switcher.MoveTo(1, 0, true)); // backward: reset first
    EXPECT_EQ(line.Pulses(), P({{700, 0}, {500, 200}, {900, 200}}));
    EXPECT_EQ(proc.Switcher.Phase(), 1);
    EXPECT_TRUE(proc.Switcher.Signal());

    // Without the switcher in use the position is only recorded.
    line.changes.clear();
    proc.Switcher.InUse = false;
    ASSERT_TRUE(proc.Switcher.MoveTo(5, 2, false));
    EXPECT_TRUE(line.changes.empty());
    EXPECT_EQ(proc.Switcher.Item(), 2);

    // A pulse that cannot be sent loses the position.
    proc.Switcher.InUse = true;
    comm.SetActive(false);
    EXPECT_FALSE(proc.Switcher.MoveTo(6, 0, false));
    EXPECT_TRUE(proc.Switcher.Lost());
}
