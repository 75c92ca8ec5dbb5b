// The long operations against the simulated controller: download, flash copies, firmware,
// password, parameter words and the memory card.
#include "tests/link/fake_drive.h"
#include "tests/link/sim_fixture.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// A synthetic compiled program: the header words the controller checks (CRC, length, the code
// start slot 14, name and author) around a body of patterned words.
class SyntheticImage final : public IProgramImage {
public:
    SyntheticImage(int wordCount, std::uint16_t codeStart, int seed = 1) : m_codeStart(codeStart) {
        m_words.resize(std::size_t(wordCount) + 16, 0xEEEE); // beyond the count: whatever the buffer held
        for (int i = 2; i < wordCount; ++i) m_words[std::size_t(i)] = std::uint16_t(i * 257 + seed);
        const char name[] = "SINTETIC";
        for (int i = 0; i < 4; ++i) m_words[std::size_t(18 + i)] = std::uint16_t(name[2 * i] | (name[2 * i + 1] << 8));
        m_words[22] = 77;
        m_words[1] = std::uint16_t(2 * wordCount - 4);
        m_words[14] = codeStart;
        m_crc = SimController::crc16(Bytes(2, wordCount));
        m_words[0] = m_crc;
        m_words[14] = 0xFFFF;
        m_count = wordCount;
        m_hw.NetAddress = 1;
        m_hw.ScanList.fill(0xFFFF);
        for (int i = 0; i < 5; ++i) m_hw.ScanList[std::size_t(i)] = std::uint16_t(i + 1);
    }

    int GetImageWordCount() const override { return m_count; }
    std::uint16_t GetImageWord(int i) const override {
        return i >= 0 && std::size_t(i) < m_words.size() ? m_words[std::size_t(i)] : 0;
    }
    void PadImage() override {
        for (int i = m_count; i <= (m_count / 8 + 1) * 8 && std::size_t(i) < m_words.size(); ++i)
            m_words[std::size_t(i)] = 0;
        padded = true;
    }
    std::uint16_t GetCodeStartAddress() const override { return m_codeStart; }
    TZkImageHwConfig GetImageHwConfig() const override { return m_hw; }

    // The bytes of words [from, to), low byte first.
    QByteArray Bytes(int from, int to) const {
        QByteArray out;
        for (int i = from; i < to; ++i) {
            out.append(char(m_words[std::size_t(i)] & 0xFF));
            out.append(char(m_words[std::size_t(i)] >> 8));
        }
        return out;
    }
    // What the controller's flash must hold: the image with word 14 = the code start.
    QByteArray FlashImage() const {
        QByteArray out = Bytes(0, m_count);
        out[28] = char(m_codeStart & 0xFF);
        out[29] = char(m_codeStart >> 8);
        return out;
    }

    std::uint16_t crc() const { return m_crc; }
    TZkImageHwConfig m_hw;
    bool padded = false;

private:
    std::vector<std::uint16_t> m_words;
    int m_count = 0;
    std::uint16_t m_codeStart;
    std::uint16_t m_crc = 0;
};

// Commands (and parameter 1 of command 16) in the order the controller received them.
std::vector<int> Steps(const SimController& sim) {
    std::vector<int> out;
    for (const auto& e : sim.journal()) {
        if (e.announcement) continue;
        out.push_back(e.command == 16 ? 1600 + std::uint8_t(e.params[0]) : e.command);
    }
    return out;
}

std::vector<int> ExpectedSteps(int sectors, int chunks, int groups) {
    std::vector<int> out{1605, 1602};
    out.insert(out.end(), std::size_t(sectors), 19);
    out.insert(out.end(), std::size_t(chunks + 1), 20); // the chunks and the header
    out.push_back(27);
    out.insert(out.end(), std::size_t(groups), 28);
    out.push_back(1603);
    return out;
}

int ModelStart(int model) { return TZkNetCommVexa::ProgramFlashStart(model); }

class DownloadTest : public SimLinkFixture, public ::testing::WithParamInterface<int> {
protected:
    DownloadTest() : SimLinkFixture(Transport::Tcp, GetParam()) {}

    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
        comm.OnProgress = [this](TZkNetComm*, int total, int done) {
            if (!progress.empty()) {
                EXPECT_GE(done, progress.back().second) << "progress never goes back";
            }
            progress.emplace_back(total, done);
        };
    }

    std::vector<std::pair<int, int>> progress;
    ScopedPrompter prompter;
};
INSTANTIATE_TEST_SUITE_P(Models, DownloadTest, ::testing::Values(1, 2, 3));

TEST_P(DownloadTest, FlashHoldsTheImageAndTheControllerAgreesOnItsCrc) {
    struct Case {
        int words;
        int scanEntries;
        int sectors; // erased per model 1 / models 2 and 3
        int sectorsOther;
        int groups;
    };
    // 512 words: r = 0, sectors 0..2; 300 words: r = 88, sectors 0..2; 700 words: r = 376,
    // model 1 sectors 0..3, the others 0..4.
    for (const Case& c : {Case{512, 5, 3, 3, 0}, Case{300, 8, 3, 3, 0}, Case{700, 20, 4, 5, 2}}) {
        sim.clearJournal();
        progress.clear();
        SyntheticImage image(c.words, std::uint16_t(TZkNetCommVexa::ProgramFlashStart(GetParam()) + 2 * (c.words - 20)),
                             c.words);
        for (int i = 0; i < c.scanEntries; ++i) image.m_hw.ScanList[std::size_t(i)] = std::uint16_t(10 + i);
        image.m_hw.NetAddress = 1;
        ASSERT_TRUE(comm.SendProgram(image)) << c.words << " status " << comm.Status();
        EXPECT_TRUE(image.padded);
        EXPECT_NE(comm.LinkState(), lsLongOperation);

        const int sectors = GetParam() == 1 ? c.sectors : c.sectorsOther;
        const int chunks = c.words / 8 + 2;
        EXPECT_EQ(Steps(sim), ExpectedSteps(sectors, chunks, c.groups)) << c.words;
        EXPECT_EQ(sim.flash(TZkNetCommVexa::ProgramFlashStart(GetParam()), 2 * c.words), image.FlashImage()) << c.words;

        // The status the controller reports next: the compiler's CRC, no CRC error.
        ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0));
        const auto& reply = comm.CurrentRequest().Reply;
        EXPECT_EQ(reply[csProgramCrc] | (reply[csProgramCrc + 1] << 8), image.crc());
        EXPECT_EQ(reply[csFlags] & csfCrcError, 0);
        EXPECT_EQ(reply[csErrorCode], 0);

        ASSERT_FALSE(progress.empty());
        const int total = chunks - 1 + (sectors - 1) + 30;
        EXPECT_EQ(progress.front(), std::make_pair(total, 0));
        EXPECT_EQ(progress.back(), std::make_pair(total, total));

        // The configuration block and the rest of the scan list.
        const QByteArray config = sim.configBlock();
        ASSERT_EQ(config.size(), 28);
        EXPECT_EQ(config.mid(3, 7), QByteArray("#qRT517"));
        EXPECT_EQ(std::uint8_t(config[11]) | (std::uint8_t(config[12]) << 8), 10);
        const auto table = sim.tableWords();
        if (c.groups == 2) {
            // Words 8..15 at byte offset 16, words 16..19 at 32 and then 0xFFFF.
            ASSERT_EQ(table.size(), 16u);
            EXPECT_EQ(table.at(16), 18);
            EXPECT_EQ(table.at(30), 25);
            EXPECT_EQ(table.at(32), 26);
            EXPECT_EQ(table.at(38), 29);
            EXPECT_EQ(table.at(40), 0xFFFF) << "the last group is padded";
        }
    }
    EXPECT_TRUE(prompter->boxes.empty());

    // A flash that no longer matches its CRC: the controller says so.
    sim.setFlash(TZkNetCommVexa::ProgramFlashStart(GetParam()) + 200, QByteArray(1, 0));
    ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0));
    EXPECT_EQ(comm.CurrentRequest().Reply[csFlags] & csfCrcError, csfCrcError);
    EXPECT_EQ(comm.CurrentRequest().Reply[csErrorCode], 8);
}

// The download over the serial transports: RS-232 on a pseudo-terminal and through the modem.
class DownloadOverSerial : public SimLinkFixture, public ::testing::WithParamInterface<Transport> {
protected:
    DownloadOverSerial() : SimLinkFixture(GetParam(), 2) {}
    ScopedPrompter prompter;
};
INSTANTIATE_TEST_SUITE_P(Transports, DownloadOverSerial, ::testing::Values(Transport::Pty, Transport::Modem), TransportName);

TEST_P(DownloadOverSerial, FlashHoldsTheImage) {
    ASSERT_TRUE(WaitOpen());
    SyntheticImage image(1000, std::uint16_t(ModelStart(2) + 1800));
    ASSERT_TRUE(comm.SendProgram(image)) << comm.Status();
    EXPECT_EQ(sim.flash(ModelStart(2), 2000), image.FlashImage());
    ASSERT_TRUE(comm.ExecuteRequest(Req(17), 0));
    EXPECT_EQ(comm.CurrentRequest().Reply[csProgramCrc] | (comm.CurrentRequest().Reply[csProgramCrc + 1] << 8), image.crc());
    EXPECT_TRUE(prompter->boxes.empty());
}

class DownloadFaults : public SimLinkFixture {
protected:
    DownloadFaults() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
};

TEST_F(DownloadFaults, EachStepFailsWithItsStatus) {
    const QString stopped =
        QStringLiteral("O envio do programa não foi concluído.\r\nO Zlk pode ter ficado parado em modo de programação.");
    struct Case {
        const char* what;
        Fault fault;
        bool sent;
        TZkNetStatus status;
    };
    const std::vector<Case> cases = {
        {"silence at a chunk", {FaultKind::Drop, 20, 3, -1}, false, nsWriteFailed},
        {"silence at an erase", {FaultKind::Drop, 19, 1, -1}, false, nsEraseFailed},
        {"silence at the header", {FaultKind::Drop, 20, 0, -1, 0, 0, 1}, false, nsHeaderFailed},
        {"silence at the configuration block", {FaultKind::Drop, 27, 0, -1}, false, nsEraseFailed},
        {"a refused chunk", {FaultKind::Refuse, 20, 2, 1, 0, 0x15}, false, nsWriteFailed},
        {"a refused erase", {FaultKind::Refuse, 19, 0, 1, 0, 0x15}, false, nsEraseFailed},
        {"a refused table group", {FaultKind::Refuse, 28, 0, 1, 0, 0x15}, false, nsWriteFailed},
        {"a refused soft reset", {FaultKind::Refuse, 16, 0, 1, 0, 0x15, 3}, false, nsControllerRefused},
        {"busy once on a chunk", {FaultKind::Refuse, 20, 2, 1, 0, 130}, true, nsOk},
        {"busy twice on an erase", {FaultKind::Refuse, 19, 0, 2, 0, 130}, true, nsOk},
    };
    for (const Case& c : cases) {
        sim.clearFaults();
        sim.clearJournal();
        prompter->boxes.clear();
        sim.addFault(c.fault);
        SyntheticImage image(300, std::uint16_t(ModelStart(2) + 400));
        for (int i = 0; i < 12; ++i) image.m_hw.ScanList[std::size_t(i)] = std::uint16_t(i + 1);
        EXPECT_EQ(comm.SendProgram(image), c.sent) << c.what;
        EXPECT_EQ(comm.Status(), c.status) << c.what;
        EXPECT_NE(comm.LinkState(), lsLongOperation) << c.what;
        if (c.sent) {
            EXPECT_TRUE(prompter->boxes.empty()) << c.what;
            EXPECT_EQ(sim.flash(ModelStart(2), 600), image.FlashImage()) << c.what;
        } else {
            EXPECT_EQ(prompter->texts(), QStringList{stopped}) << c.what;
        }
    }
    // Busy once on a chunk: that chunk went twice, with the same address.
    sim.clearFaults();
    sim.clearJournal();
    sim.addFault({FaultKind::Refuse, 20, 2, 1, 0, 130});
    SyntheticImage image(300, std::uint16_t(ModelStart(2) + 400));
    ASSERT_TRUE(comm.SendProgram(image));
    std::vector<QByteArray> chunks;
    for (const auto& e : sim.journal())
        if (e.command == 20) chunks.push_back(e.params.mid(1, 2));
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[2], chunks[3]);
    EXPECT_NE(chunks[1], chunks[2]);
}

// The programming mode carries the password the user set; a controller with another password
// refuses it, the download stops there and says so.
TEST_F(DownloadFaults, ProgrammingModeUsesTheLinkPassword) {
    sim.setPassword("Abc1234");
    SyntheticImage image(100, std::uint16_t(ModelStart(2) + 100));
    EXPECT_FALSE(comm.SendProgram(image));
    EXPECT_EQ(comm.Status(), nsControllerRefused);
    EXPECT_EQ(Steps(sim), std::vector<int>{1605});
    EXPECT_TRUE(prompter->boxes.empty()) << "nothing was erased";

    sim.clearJournal();
    comm.SetAccessPassword(QStringLiteral("Abc1234"));
    EXPECT_TRUE(comm.SendProgram(image));
    EXPECT_EQ(sim.journal().front().params.mid(1, 7), QByteArray("Abc1234"));
}

TEST_F(DownloadFaults, CancelEndsTheDownloadAndWarns) {
    SyntheticImage image(600, std::uint16_t(ModelStart(2) + 100));
    comm.OnProgress = [this](TZkNetComm*, int, int done) {
        if (done >= 20) comm.CancelOperation();
    };
    EXPECT_FALSE(comm.SendProgram(image));
    EXPECT_TRUE(comm.Cancelled());
    EXPECT_EQ(comm.Status(), nsOk) << "a cancelled download sets no status";
    EXPECT_EQ(comm.LinkState(), lsIdle);
    EXPECT_EQ(
        prompter->texts(),
        (QStringList{"A comunicação será cancelada.\r\nO Zlk poderá ficar instável.",
                     "O envio do programa não foi concluído.\r\nO Zlk pode ter ficado parado em modo de programação."}));
    const std::vector<int> steps = Steps(sim);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 1603), 0) << "no reset after a cancel";
    EXPECT_EQ(steps.front(), 1605);
}

// Events keep being handled between the chunks of the data phase: a cancel that reaches the link
// as an event (a click) stops the download at the next chunk.
TEST_F(DownloadFaults, ACancelArrivingAsAnEventStopsTheChunks) {
    SyntheticImage image(600, std::uint16_t(ModelStart(2) + 100));
    int chunksAtPost = -1;
    comm.OnProgress = [this, &chunksAtPost](TZkNetComm*, int, int) {
        if (chunksAtPost >= 0 || sim.frameCount(20) < 5) return;
        chunksAtPost = sim.frameCount(20);
        QMetaObject::invokeMethod(
            &comm, [this] { comm.CancelOperation(); }, Qt::QueuedConnection);
    };
    EXPECT_FALSE(comm.SendProgram(image));
    EXPECT_TRUE(comm.Cancelled());
    ASSERT_GE(chunksAtPost, 5);
    EXPECT_LE(sim.frameCount(20), chunksAtPost + 1) << "chunks sent after the cancel arrived";
}

// A descriptor that turns readable on request: input the event loop must handle, which a pass
// for posted events alone does not.
class InputProbe {
public:
    InputProbe() {
        if (::pipe(m_fds) != 0) m_fds[0] = m_fds[1] = -1;
        m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            char c;
            [[maybe_unused]] const ssize_t n = ::read(m_fds[0], &c, 1);
            if (OnInput) OnInput();
        });
    }
    ~InputProbe() {
        m_notifier.reset();
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    InputProbe(const InputProbe&) = delete;
    InputProbe& operator=(const InputProbe&) = delete;

    bool ok() const { return m_fds[0] >= 0; }
    void Arrive() { [[maybe_unused]] const ssize_t n = ::write(m_fds[1], "x", 1); }
    std::function<void()> OnInput;

private:
    int m_fds[2];
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// A controller on a fast port answers the chunks at once: the link takes each reply straight from
// the port, without a pass of the event loop, and the events still get their turn between the
// chunks: what was posted (a cancel) before the next chunk, everything else (here input) once
// TZkNetComm::kEventPassMs have passed.
TEST_P(DownloadOverSerial, EventsAreHandledBetweenChunksTakenStraightFromThePort) {
    ASSERT_TRUE(WaitOpen());
    InputProbe input;
    ASSERT_TRUE(input.ok());
    int chunksAtInput = -1, chunksAtInputHandled = -1, chunksAtPost = -1;
    input.OnInput = [&] {
        if (chunksAtInputHandled < 0) chunksAtInputHandled = sim.frameCount(20);
    };
    comm.OnProgress = [&](TZkNetComm*, int, int) {
        const int chunks = sim.frameCount(20);
        if (chunksAtInput < 0 && chunks >= 5) {
            chunksAtInput = chunks;
            // The time first: advancing it handles the events that are waiting.
            clock.advance(TZkNetComm::kEventPassMs);
            input.Arrive();
        } else if (chunksAtPost < 0 && chunks >= 15) {
            chunksAtPost = chunks;
            QMetaObject::invokeMethod(
                &comm, [this] { comm.CancelOperation(); }, Qt::QueuedConnection);
        }
    };
    SyntheticImage image(600, std::uint16_t(ModelStart(2) + 100));
    EXPECT_FALSE(comm.SendProgram(image));
    EXPECT_TRUE(comm.Cancelled());
    ASSERT_GE(chunksAtInput, 5);
    EXPECT_GE(chunksAtInputHandled, chunksAtInput);
    EXPECT_LE(chunksAtInputHandled, chunksAtInput + 1) << "chunks sent before the input was handled";
    ASSERT_GE(chunksAtPost, 15);
    EXPECT_LE(sim.frameCount(20), chunksAtPost + 1) << "chunks sent after the cancel arrived";
}

// A flash read, whose requests follow each other with nothing between them, keeps handling input
// while its replies come straight from the port.
TEST_P(DownloadOverSerial, InputIsHandledDuringAFlashReadTakenStraightFromThePort) {
    ASSERT_TRUE(WaitOpen());
    QTemporaryDir dir;
    InputProbe input;
    ASSERT_TRUE(input.ok());
    int steps = 0, stepsAtInput = -1, stepsAtInputHandled = -1;
    input.OnInput = [&] {
        if (stepsAtInputHandled < 0) stepsAtInputHandled = steps;
    };
    comm.OnProgress = [&](TZkNetComm*, int, int) {
        if (++steps != 20) return;
        stepsAtInput = steps;
        clock.advance(TZkNetComm::kEventPassMs);
        input.Arrive();
    };
    ASSERT_TRUE(comm.ReadFlashToFile(dir.filePath("flash.bin"), std::uint16_t(ModelStart(2)), 4096));
    ASSERT_EQ(stepsAtInput, 20);
    EXPECT_EQ(stepsAtInputHandled, stepsAtInput) << "requests sent before the input was handled";
}

class LongOperations : public SimLinkFixture {
protected:
    LongOperations() : SimLinkFixture(Transport::Tcp, 2) {}
    void SetUp() override {
        SimLinkFixture::SetUp();
        ASSERT_TRUE(WaitOpen());
    }
    ScopedPrompter prompter;
    QTemporaryDir dir;
};

TEST_F(LongOperations, FlashFileToFlashToFileGivesIdenticalBytes) {
    QByteArray words(2 * 1000, 0);
    for (int i = 0; i < words.size(); ++i) words[i] = char(i * 7 + (i >> 8));
    const QString in = dir.filePath("in.bin");
    const QString out = dir.filePath("out.bin");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(words);
    f.close();

    const int start = ModelStart(2);
    ASSERT_TRUE(comm.WriteFileToFlash(in, std::uint16_t(start), 1000)) << comm.Status();
    EXPECT_EQ(sim.flash(start, words.size()), words);
    EXPECT_EQ(sim.configBlock().mid(1, 2), QByteArray("\xFF\xFF", 2)) << "the configuration block with no address";
    std::vector<int> steps = Steps(sim);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 19), 1000 / 256 + 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 20), (1000 + 15) / 16);
    ASSERT_TRUE(comm.ReadFlashToFile(out, std::uint16_t(start), int(words.size()))) << comm.Status();
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), words);
    EXPECT_EQ(prompter->texts(), (QStringList{"Gravação de memória flash completado com sucesso.",
                                              "Carregamento de memória flash completado com sucesso."}));
    EXPECT_NE(comm.LinkState(), lsLongOperation);

    // A file shorter than the words asked for: the message, and nothing sent.
    sim.clearJournal();
    prompter->boxes.clear();
    EXPECT_FALSE(comm.WriteFileToFlash(in, std::uint16_t(start), 1001));
    EXPECT_EQ(prompter->texts(), QStringList{"Quantidade de bytes a escrever é maior que o tamanho do arquivo indicado."});
    EXPECT_EQ(sim.frameCount(), 0);

    // A read that fails half-way keeps the previous file and leaves the link usable.
    sim.addFault({FaultKind::Drop, 21, 5, -1});
    EXPECT_FALSE(comm.ReadFlashToFile(out, std::uint16_t(start), int(words.size())));
    EXPECT_NE(comm.LinkState(), lsLongOperation);
    ASSERT_TRUE(g.seek(0));
    EXPECT_EQ(g.readAll(), words);
}

TEST_F(LongOperations, PasswordAndParameterWords) {
    EXPECT_FALSE(comm.SetControllerPassword(QStringLiteral("Seis66")));
    EXPECT_FALSE(comm.SetControllerPassword(QStringLiteral("OitoOito")));
    EXPECT_EQ(sim.frameCount(), 0);
    EXPECT_TRUE(comm.SetControllerPassword(QStringLiteral("Nova123")));
    EXPECT_EQ(sim.password(), QByteArray("Nova123"));

    std::vector<std::uint16_t> words(20);
    for (int i = 0; i < 20; ++i) words[std::size_t(i)] = std::uint16_t(0x100 + i);
    EXPECT_TRUE(comm.WriteCalibrationWords(words, 20)); // two groups of 8 from 0x1000
    auto params = sim.parameterWords();
    EXPECT_EQ(params.size(), 16u);
    EXPECT_EQ(params.at(0x1000), 0x100);
    EXPECT_EQ(params.at(0x101E), 0x10F);
    EXPECT_TRUE(comm.WriteCalibrationWords(words, 7)) << "fewer than 8: nothing to do";
    EXPECT_FALSE(comm.WriteCalibrationWords(words, 21)) << "fewer words than asked";
    EXPECT_TRUE(comm.WriteWordsAt(words, 10, 0x2000));
    params = sim.parameterWords();
    EXPECT_EQ(params.at(0x2012), 0x109);
    EXPECT_EQ(params.at(0x2014), 0) << "the last group is filled with zeros";

    sim.addFault({FaultKind::Refuse, 30, 0, 1, 0, 0x15});
    EXPECT_FALSE(comm.WriteWordsAt(words, 8, 0x2000));
    EXPECT_EQ(comm.Status(), nsControllerRefused);
}

TEST_F(LongOperations, FirmwareGoesOutAsHeaderAndDataFrames) {
    TZkFirmware a;
    a.Header = QByteArray(34, 'H');
    a.Image.resize(TZkFirmware::kImageSize);
    for (int i = 0; i < a.Image.size(); ++i) a.Image[i] = char(i ^ (i >> 8));
    EXPECT_FALSE(comm.SendFirmwareA()) << "no firmware given";
    EXPECT_EQ(sim.frameCount(), 0);
    comm.SetFirmware(a, TZkFirmware{});
    int last = 0;
    comm.OnProgress = [&](TZkNetComm*, int total, int done) {
        EXPECT_EQ(total, 1024);
        last = done;
    };
    ASSERT_TRUE(comm.SendFirmwareA());
    EXPECT_EQ(sim.firmwareHeader(), a.Header);
    EXPECT_TRUE(sim.firmwareData() == a.Image);
    EXPECT_EQ(sim.frameCount(31), 1025);
    EXPECT_EQ(last, 1024);
    EXPECT_NE(comm.LinkState(), lsLongOperation);
}

class MemoryCard : public LongOperations {
protected:
    void SetUp() override {
        LongOperations::SetUp();
        std::vector<QByteArray> card;
        for (int b = 0; b < 40; ++b) card.push_back(QByteArray(32, char(b)));
        sim.setCardBlocks(card);
    }
    TZkNetComm::TMMCBlockEvent Collect(int stopAt = -1) {
        return [this, stopAt](TZkNetComm*, std::uint32_t block, bool& stop, std::span<const std::uint8_t> data,
                              std::uint32_t count, std::uint32_t first) {
            EXPECT_EQ(count, 10u);
            EXPECT_EQ(first, 5u);
            blocks.push_back(int(block));
            contents.push_back(QByteArray(reinterpret_cast<const char*>(data.data()), int(data.size())));
            if (int(blocks.size()) == stopAt) stop = true;
        };
    }
    bool WaitEnd() {
        return ClockWaitUntil([&] { return !comm.MMCReadActive(); }, 600000);
    }
    std::vector<int> blocks;
    std::vector<QByteArray> contents;
};

TEST_F(MemoryCard, BlocksArriveInOrderAndNotReadyIsWaitedOut) {
    sim.addFault({FaultKind::CardNotReady, 8, 0, 3, 0, 0, 1}); // the first block, three times
    ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect()));
    EXPECT_EQ(comm.LinkState(), lsLongOperation);
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(blocks, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    for (std::size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(contents[i], QByteArray(32, char(5 + i)));
    EXPECT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
    EXPECT_EQ(comm.LinkState(), lsIdle);
    EXPECT_EQ(sim.frameCount(8), 1 + 10 + 3);
    EXPECT_EQ(sim.journal().back().command, 17) << "a status request ends the read";
    const QByteArray start = sim.journal().front().params;
    EXPECT_EQ(start.left(5), QByteArray::fromHex("0300000500"));

    // Refused while it runs; refused without a callback.
    EXPECT_FALSE(comm.StartMMCRead(5, 10, nullptr));
    EXPECT_FALSE(comm.StartMMCRead(0x2000001, 1, Collect()));
}

TEST_F(MemoryCard, FiftyNotReadyGiveStatus19) {
    sim.addFault({FaultKind::CardNotReady, 8, 0, -1, 0, 0, 1});
    ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect()));
    ASSERT_TRUE(WaitEnd());
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(comm.Status(), nsCardBlockUnavailable);
    EXPECT_EQ(sim.frameCount(8), 1 + 50);
    EXPECT_NE(comm.LinkState(), lsLongOperation);
}

TEST_F(MemoryCard, CancelAndSilenceLeaveTheLinkIdle) {
    ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect(3)));
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(blocks.size(), 3u);
    EXPECT_EQ(comm.LinkState(), lsIdle);

    // The controller stops answering: the read ends with the time-out, not in the long operation.
    blocks.clear();
    sim.addFault({FaultKind::Drop, 8, 2, -1});
    ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect()));
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(comm.Status(), nsTimeout);
    EXPECT_NE(comm.LinkState(), lsLongOperation);

    // A window closing mid-read stops the link: the read ends with it.
    blocks.clear();
    sim.clearFaults();
    ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect()));
    comm.Stop();
    EXPECT_FALSE(comm.MMCReadActive());
    EXPECT_EQ(comm.LinkState(), lsIdle);
}

// The card's next-block request carries no block number: after a lost or damaged reply the card
// has moved on, so the read starts again at the block it waits for, and every block arrives once
// with its own data, wherever the reply was lost.
TEST_F(MemoryCard, ALostReplyRestartsAtTheBlockAndNeverShiftsTheData) {
    struct Case {
        FaultKind kind;
        int position; // of the next-block requests
    };
    std::vector<Case> cases;
    for (int position = 0; position < 10; ++position) cases.push_back({FaultKind::LoseReply, position});
    cases.push_back({FaultKind::BadCrc, 4});
    cases.push_back({FaultKind::WrongSequence, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " at " << c.position);
        blocks.clear();
        contents.clear();
        sim.clearFaults();
        sim.addFault({c.kind, 8, c.position, 1, 0, 0, 1});
        ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect()));
        ASSERT_TRUE(WaitEnd());
        EXPECT_EQ(blocks, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        for (std::size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(contents[i], QByteArray(32, char(5 + i)));
        ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 5000));
        EXPECT_EQ(comm.Status(), nsOk);
        // The restart names the block that was lost.
        const auto j = sim.journal();
        const auto restart = std::find_if(j.rbegin(), j.rend(), [](const simctl::JournalEntry& e) {
            return e.command == 8 && std::uint8_t(e.params[0]) == 3;
        });
        ASSERT_NE(restart, j.rend());
        EXPECT_EQ(std::uint8_t(restart->params[3]), 5 + c.position);
    }
}

// A card that keeps losing its replies: a bounded number of restarts, then the read ends with the
// time-out and nothing more is handed on.
TEST_F(MemoryCard, RestartsAreBoundedThenTheReadFails) {
    sim.addFault({FaultKind::LoseReply, 8, 2, -1, 0, 0, 1});
    ASSERT_TRUE(comm.StartMMCRead(5, 10, Collect()));
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(blocks, (std::vector<int>{5, 6}));
    for (std::size_t i = 0; i < contents.size(); ++i) EXPECT_EQ(contents[i], QByteArray(32, char(5 + i)));
    EXPECT_EQ(comm.Status(), nsTimeout);
    EXPECT_NE(comm.LinkState(), lsLongOperation);
    int starts = 0;
    for (const auto& e : sim.journal())
        if (e.command == 8 && std::uint8_t(e.params[0]) == 3) ++starts;
    EXPECT_EQ(starts, 1 + TZkNetComm::kMaxRestarts);
}

// A firmware data frame carries no address either: a lost acknowledgement sends the image again
// from its header, so the controller never counts a frame twice.
TEST_F(LongOperations, FirmwareFrameWithALostAckStartsAgainFromTheHeader) {
    TZkFirmware a;
    a.Header = QByteArray(34, 'H');
    a.Image.resize(TZkFirmware::kImageSize);
    for (int i = 0; i < a.Image.size(); ++i) a.Image[i] = char(i ^ (i >> 8));
    comm.SetFirmware(a, TZkFirmware{});
    // Frame 0 is the header.
    for (int position : {0, 1, 512, 1024}) {
        SCOPED_TRACE(position);
        sim.clearFaults();
        sim.clearJournal();
        sim.addFault({FaultKind::LoseReply, 31, position, 1});
        ASSERT_TRUE(comm.SendFirmwareA());
        EXPECT_EQ(sim.firmwareHeader(), a.Header);
        EXPECT_TRUE(sim.firmwareData() == a.Image) << sim.firmwareData().size();
        EXPECT_EQ(comm.Status(), nsOk);
    }
    // Every data frame (each starts with 1 here) loses its acknowledgement: a few restarts, then
    // the time-out.
    for (int frame = 0; frame < TZkFirmware::kImageSize / 64; ++frame) a.Image[64 * frame] = 1;
    comm.SetFirmware(a, TZkFirmware{});
    sim.clearFaults();
    sim.clearJournal();
    sim.addFault({FaultKind::LoseReply, 31, 0, -1, 0, 0x15, 1});
    EXPECT_FALSE(comm.SendFirmwareA());
    EXPECT_EQ(comm.Status(), nsTimeout);
    EXPECT_EQ(sim.frameCount(31), 2 * (1 + TZkNetComm::kMaxRestarts));
    EXPECT_NE(comm.LinkState(), lsLongOperation);
}

// A damaged reply to a firmware data frame is one failed exchange: counted once, as what was wrong
// with it, never as a time-out, and the image starts again from its header.
TEST_F(LongOperations, AFirmwareFrameWithADamagedReplyCountsOnce) {
    TZkFirmware a;
    a.Header = QByteArray(34, 'H');
    a.Image.resize(TZkFirmware::kImageSize);
    for (int i = 0; i < a.Image.size(); ++i) a.Image[i] = char(i * 3 ^ (i >> 9));
    comm.SetFirmware(a, TZkFirmware{});
    struct Case {
        FaultKind kind;
        TZkNetStatus counted;
    };
    for (const Case& c : {Case{FaultKind::BadCrc, nsBadCrc}, Case{FaultKind::WrongSequence, nsBadSequence}}) {
        SCOPED_TRACE(c.counted);
        sim.clearFaults();
        sim.clearJournal();
        comm.ResetErrorStatistics();
        sim.addFault({c.kind, 31, 3, 1}); // the third data frame
        ASSERT_TRUE(comm.SendFirmwareA());
        EXPECT_TRUE(sim.firmwareData() == a.Image);
        EXPECT_EQ(sim.frameCount(31), 4 + 1 + TZkFirmware::kImageSize / 64);
        EXPECT_EQ(comm.Status(), nsOk);
        std::vector<std::uint32_t> counters(24);
        comm.GetErrorStatistics(counters);
        EXPECT_EQ(counters[std::size_t(c.counted)], 1u);
        EXPECT_EQ(counters[nsTimeout], 0u) << "no time-out happened";
        std::uint32_t failures = 0;
        for (int code = nsSendError; code < nsRetrying; ++code) failures += counters[std::size_t(code)];
        EXPECT_EQ(failures, 1u) << "one exchange failed";
    }
}

// A link that closes in the middle of a flash read ends it with the link's own failure, not with
// "no driver".
TEST_F(LongOperations, FlashReadCutOffByTheLinkEndsWithItsFailure) {
    const QString name = dir.filePath(QStringLiteral("flash.bin"));
    bool closed = false;
    comm.OnProgress = [&](TZkNetComm*, int, int done) {
        if (done > 200 && !closed) {
            closed = true;
            sim.closeConnections();
        }
    };
    EXPECT_FALSE(comm.ReadFlashToFile(name, 0x3100, 1024));
    EXPECT_TRUE(closed);
    EXPECT_EQ(comm.Status(), nsCommFailure);
    EXPECT_NE(comm.LinkState(), lsLongOperation);
    EXPECT_TRUE(prompter->boxes.empty()) << "no success reported";
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsCommFailure], 1u);
    EXPECT_EQ(counters[nsNoDriver], 0u);
}

// Flash reads and block reads of fewer than 16 words are only ever executed: dispatched, the
// reply checks refuse them (10 and 5), executed they come back whole.
TEST_F(LongOperations, FlashReadsGoThroughExecuteOnly) {
    for (int i = 0; i < 8; ++i) sim.setDataWord(i, std::uint16_t(0x500 + i));
    const TZkNetRequest shortBlock = Req(3, {8, 0, 0});
    ASSERT_TRUE(comm.ExecuteRequest(shortBlock, 0));
    EXPECT_EQ(comm.CurrentRequest().ReplyCount, 16);
    EXPECT_EQ(comm.CurrentRequest().Reply[14], 0x07);
    ASSERT_TRUE(comm.SendRequest(shortBlock, 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 10000));
    std::vector<std::uint32_t> counters(24);
    comm.GetErrorStatistics(counters);
    EXPECT_EQ(counters[nsBadLength], 4u);

    TZkNetRequest read = Req(21, {4, 0x00, 0x31, 0, 0});
    ASSERT_TRUE(comm.ExecuteRequest(read, 0));
    EXPECT_EQ(comm.CurrentRequest().ReplyCount, 4);
    std::vector<std::uint32_t> before(24), after(24);
    comm.GetErrorStatistics(before);
    ASSERT_TRUE(comm.SendRequest(read, 0));
    ASSERT_TRUE(ClockWaitUntil([&] { return !comm.IsBusy(); }, 10000));
    comm.GetErrorStatistics(after);
    EXPECT_EQ(after[nsUnsupportedReply] - before[nsUnsupportedReply], 4u);
}

} // namespace
