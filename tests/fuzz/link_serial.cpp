// Bytes arriving from a serial port (or any link driver) and from a modem. The first input byte
// chooses the path:
//   even: a request of one of the commands the link dispatches is put in flight (the second
//         byte picks it and the model, the third is its parameter 1), and the rest of the input
//         arrives as its reply in pieces: a size byte (1 + size % 48 bytes follow) and the
//         piece, each handed to the link's receive entry as a port's read event would: framing,
//         CRC, sequence and dispatch into every read area;
//   odd:  the rest arrives from a modem that is being dialled, in pieces of 1 + size % 64
//         bytes: the modem text and the answer rule that reads it.

#include "tests/fuzz/fuzz_support.h"

#include "link/net_comm_vexa.h"
#include "link/net_drive.h"
#include "link/net_drive_modem.h"
#include "tests/support/simctl/sim_controller.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Holds the bytes the input hands over, as a port's receive buffer would.
class InputDrive final : public TZkNetCustomDrive {
public:
    using TZkNetCustomDrive::TZkNetCustomDrive;
    bool Write(const std::uint8_t*, int) override { return true; }
    bool Read(std::uint8_t* data, int count) override {
        if (count > pending.size()) return false;
        std::memcpy(data, pending.constData(), std::size_t(count));
        pending.remove(0, count);
        return true;
    }
    void ClearReceive() override { pending.clear(); }
    void ClearTransmit() override {}
    void Open() override { SetState(dsOpen); }
    void Close() override { SetState(dsClosed); }
    QByteArray pending;
};

class InputComm final : public TZkNetCommVexa {
public:
    using TZkNetCommVexa::TZkNetCommVexa;
    InputDrive* drive = nullptr;

protected:
    std::unique_ptr<TZkNetCustomDrive> CreateDriver(TZkDriveKind) override {
        auto d = std::make_unique<InputDrive>(this);
        drive = d.get();
        return d;
    }
};

struct Command {
    std::uint8_t command;
    std::uint8_t tag;
    std::uint8_t subTag;
    std::uint8_t paramCount;
};
constexpr Command kCommands[] = {
    {1, 1, 1, 3},  {1, 1, 5, 3},  {1, 1, 7, 3},   {1, 1, 8, 3},  {3, 10, 0x0B, 3}, {3, 10, 0x0C, 3},
    {6, 18, 0, 3}, {6, 21, 0, 3}, {6, 19, 0, 3},  {8, 14, 0, 8}, {8, 15, 0, 8},    {16, 0, 0, 8},
    {17, 0, 0, 0}, {21, 0, 0, 5}, {27, 0, 0, 28}, {2, 0, 0, 3},  {3, 245, 0, 3},   {99, 13, 0, 4},
};
constexpr int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);
constexpr std::uint8_t kStatusCommand = 12; // command 17 in the table

// The pieces of a delivery: each a size byte and the bytes (at most Limit).
QByteArray InPieces(const QByteArray& bytes, int limit, int pieceSize) {
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        const QByteArray piece = bytes.mid(at, std::min(pieceSize, limit));
        out.append(char(piece.size() - 1));
        out.append(piece);
    }
    return out;
}

void DeliverToModem(const QByteArray& data) {
    QByteArray text;
    qsizetype at = 1;
    while (at + 1 < data.size()) {
        const int piece = int(std::min<qsizetype>(1 + std::uint8_t(data[at]) % 64, data.size() - at - 1));
        ++at;
        AppendModemText(text, reinterpret_cast<const std::uint8_t*>(data.constData() + at), piece);
        at += piece;
        while (TakeModemAnswer(text, "ATE0V1")) {
        }
    }
}

void DeliverReply(const QByteArray& data) {
    if (data.size() < 3) return;
    const auto byte = [&](qsizetype i) { return std::uint8_t(data[i]); };
    InputComm comm;
    comm.SetNetAddress(1);
    comm.SetModel(1 + byte(1) % 3);
    comm.SetDriveKind(dkRS232);
    comm.SetActive(true);
    const Command& c = kCommands[byte(1) % kCommandCount];
    TZkNetRequest r;
    r.Command = c.command;
    r.Tag = c.tag;
    r.SubTag = c.subTag;
    r.ParamCount = c.paramCount;
    r.SetP(1, byte(2));
    if (c.tag == tagOwnReplyLength) r.ReplyLength = byte(2);
    if (c.command == 6 && c.tag == tagDisplayWalk) r.SetAddress(comm.DisplayBase());
    comm.AddMonitorRequest(r);
    comm.StartMonitoring();
    QCoreApplication::processEvents(); // the cycle's first step sends the request
    qsizetype at = 3;
    while (at + 1 < data.size() && comm.drive) {
        const int piece = int(std::min<qsizetype>(1 + byte(at) % 48, data.size() - at - 1));
        ++at;
        comm.drive->pending.append(data.constData() + at, piece);
        at += piece;
        comm.DriveDataReceived(int(comm.drive->pending.size()));
        QCoreApplication::processEvents();
    }
    comm.Stop();
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    // The status reply of a simulated controller to the first request (sequence 1), whole and
    // in small pieces.
    for (int model : {1, 2, 3}) {
        const simctl::SimController controller(model);
        const QByteArray frame = simctl::SimController::replyFrame(1, controller.statusBlock());
        QByteArray head(3, '\0');
        head[1] = char(kStatusCommand);
        seeds.Add(QStringLiteral("status-%1").arg(model), head + InPieces(frame, 48, 48));
        seeds.Add(QStringLiteral("status-%1-pieces").arg(model), head + InPieces(frame, 48, 5 + 2 * model));
    }
    // A modem's answers: the echo and OK to the initialisation, and a dial's CONNECT.
    const QByteArray ok = "ATE0V1\r\r\nOK\r\n";
    seeds.Add(QStringLiteral("modem-ok"), char(1) + InPieces(ok, 64, 64));
    seeds.Add(QStringLiteral("modem-ok-pieces"), char(1) + InPieces(ok, 64, 3));
    seeds.Add(QStringLiteral("modem-connect"), char(1) + InPieces("\r\nCONNECT 38400\r\n", 64, 64));
}

void FuzzOneInput(const QByteArray& data) {
    if (data.isEmpty()) return;
    if (std::uint8_t(data[0]) % 2 == 1)
        DeliverToModem(data);
    else
        DeliverReply(data);
}
