// Fuzz target: bytes arriving from a serial port (or any link driver) and from a modem.
//
// Called by libFuzzer through LLVMFuzzerTestOneInput; build it with clang and
// -fsanitize=fuzzer,address,undefined, linked with vexa_link (Qt Core, Gui, Network). The first
// input byte chooses the path:
//   even: a request of one of the commands the link dispatches is put in flight (the second
//         byte picks it, the third is its parameter 1), and the rest of the input arrives as
//         its reply in pieces whose sizes the input sets: framing, CRC, sequence and dispatch
//         into every read area;
//   odd:  the rest arrives from a modem that is being dialled: the modem text and the answer
//         rule that reads it.
// Seeds: a sound status reply (0x00 0x05 0x00 + a command-17 reply frame) and a modem answer
// (0x01 + "ATE0V1\r\r\nOK\r\n").
#include "link/net_comm.h"
#include "link/net_drive.h"
#include "link/net_drive_modem.h"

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

class FuzzComm final : public TZkNetComm {
public:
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
    {1, 1, 1, 3},  {1, 1, 5, 3},   {1, 1, 7, 3},  {1, 1, 8, 3},  {3, 10, 0x0B, 3}, {3, 10, 0x0C, 3},
    {6, 18, 0, 3}, {6, 21, 0, 3},  {6, 19, 0, 3}, {8, 14, 0, 8}, {8, 15, 0, 8},    {16, 0, 0, 8},
    {17, 0, 0, 0}, {21, 0, 0, 5},  {27, 0, 0, 28}, {2, 0, 0, 3}, {3, 245, 0, 3},   {99, 13, 0, 4},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] % 2 == 1) {
        QByteArray text;
        std::size_t at = 1;
        while (at < size) {
            const int piece = std::min<int>(1 + data[at] % 64, int(size - at - 1));
            ++at;
            if (piece <= 0) break;
            AppendModemText(text, data + at, piece);
            at += std::size_t(piece);
            while (TakeModemAnswer(text, "ATE0V1")) {
            }
        }
        return 0;
    }
    if (size < 3) return 0;
    FuzzComm comm;
    comm.SetNetAddress(1);
    comm.SetModel(1 + data[1] % 3);
    comm.SetDriveKind(dkRS232);
    comm.SetActive(true);
    const Command& c = kCommands[data[1] % (sizeof kCommands / sizeof kCommands[0])];
    TZkNetRequest r;
    r.Command = c.command;
    r.Tag = c.tag;
    r.SubTag = c.subTag;
    r.ParamCount = c.paramCount;
    r.SetP(1, data[2]);
    if (c.tag == 13) r.ReplyLength = data[2];
    if (c.command == 6 && c.tag == 18) r.SetAddress(comm.DisplayBase());
    comm.AddMonitorRequest(r);
    comm.StartMonitoring();
    QCoreApplication::processEvents(); // the cycle's first step sends the request
    std::size_t at = 3;
    while (at < size && comm.drive) {
        const int piece = std::min<int>(1 + data[at] % 48, int(size - at - 1));
        ++at;
        if (piece <= 0) break;
        comm.drive->pending.append(reinterpret_cast<const char*>(data + at), piece);
        at += std::size_t(piece);
        comm.DriveDataReceived(int(comm.drive->pending.size()));
        QCoreApplication::processEvents();
    }
    comm.Stop();
    return 0;
}
