// Controller replies into the link's areas: a request is sent through the link's monitoring
// cycle to an in-process driver, and the input comes back as its reply, through the link's
// public receive entry (DriveDataReceived), framing and CRC checks, and the dispatch into the
// status block, read-data areas, block area, display image and memory-card reads. The
// monitoring cycle never pauses before a repetition, so every input runs at full speed.
//
// Input: byte 0 picks the request (the table below), byte 1 its first parameter, bytes 2 and 3
// its address, byte 4 the model (1..3) and how the rest is delivered: an even byte frames the
// rest as the reply's payload with the sequence and CRC the link expects, an odd one delivers
// the rest as it is.

#include "tests/fuzz/fuzz_support.h"
#include "tests/link/fake_drive.h"

#include <QCoreApplication>

#include <memory>

namespace {

struct Template {
    std::uint8_t Command;
    std::uint8_t Tag;
    std::uint8_t SubTag;
};

// Every command whose reply the link looks into, with the tags that route it.
const Template kTemplates[] = {
    {1, tagReadData, 1},
    {1, tagReadData, 2},
    {1, tagReadData, 3},
    {1, tagReadData, 4},
    {1, tagReadData, 5},
    {1, tagReadData, 6},
    {1, tagReadData, 7},
    {1, tagReadData, 8},
    {2, 0, 0},
    {3, 0, 0},
    {3, 0, subTagBlockFirst},
    {3, 0, subTagBlockLast},
    {3, tagRefused, 0},
    {4, 0, 0},
    {6, tagDisplayWalk, 0},
    {6, tagDisplayCursor, 0},
    {6, tagRamTables, 0},
    {6, 0, 0},
    {7, 0, 0},
    {8, tagCardStart, 0},
    {8, tagCardNext, 0},
    {16, 0, 0},
    {17, 0, 0},
    {21, 0, 0},
    {27, 0, 0},
    {28, 0, 0},
    {29, 0, 0},
    {30, 0, 0},
    {31, 0, 0},
};
constexpr int kTemplateCount = int(sizeof kTemplates / sizeof kTemplates[0]);

FakeComm& Comm() {
    static FakeComm* comm = [] {
        auto* c = new FakeComm; // lives as long as the process
        c->SetNetAddress(1);
        c->SetDriveKind(dkRS232);
        c->SetActive(true);
        return c;
    }();
    return *comm;
}

TZkNetRequest RequestOf(const QByteArray& data) {
    const auto byte = [&](int i) { return i < data.size() ? std::uint8_t(data[i]) : std::uint8_t(0); };
    const Template& t = kTemplates[byte(0) % kTemplateCount];
    TZkNetRequest r = Req(t.Command, {byte(1), byte(2), byte(3)}, t.Tag, t.SubTag);
    return r;
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    for (int i = 0; i < kTemplateCount; ++i) {
        QByteArray head(5, '\0');
        head[0] = char(i);
        head[1] = char(kTemplates[i].Command == 1 ? 3 : 4); // a few words
        head[2] = char(kTemplates[i].Command == 6 ? 0x20 : 4);
        head[4] = char(2 * 1); // model 2, framed
        TZkNetRequest r = RequestOf(head);
        const int payload = ExpectedReplyLength(r) - 5;
        QByteArray body(std::max(payload, 0), '\0');
        if (!body.isEmpty()) body[0] = char(6); // an acknowledgement where one is looked for
        for (int k = 1; k < body.size(); ++k) body[k] = char(k * 7);
        seeds.Add(QStringLiteral("reply-%1").arg(i, 2, 10, QLatin1Char('0')), head + body);
    }
}

void FuzzOneInput(const QByteArray& data) {
    if (data.size() < 5) return;
    FakeComm& comm = Comm();
    const auto mode = std::uint8_t(data[4]);
    comm.SetModel(1 + (mode >> 1) % 3);
    comm.ClearMonitorList();
    comm.AddMonitorRequest(RequestOf(data));
    FakeDrive* drive = comm.fake;
    drive->writes.clear();
    drive->pending.clear();
    if (!comm.StartMonitoring()) return;
    // The cycle sends from a posted step.
    for (int i = 0; i < 3 && drive->writes.empty(); ++i) QCoreApplication::processEvents();
    if (!drive->writes.empty()) {
        const QByteArray rest = data.mid(5);
        const auto sequence = std::uint8_t(drive->writes.back()[1]);
        drive->Deliver((mode & 1) ? rest : ReplyFrame(sequence, rest));
    }
    comm.Stop();
    drive->pending.clear();
}
