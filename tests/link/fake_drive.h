#pragma once

#include "link/net_comm_vexa.h"
#include "link/net_drive.h"
#include "link/net_request.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// An in-process driver: records every write and delivers the bytes a test hands it. Times are
// those of the clock in use.
class FakeDrive final : public TZkNetCustomDrive {
public:
    explicit FakeDrive(TZkNetDriveOwner* owner) : TZkNetCustomDrive(owner) {}

    static qint64 Now() { return qint64(SystemClockInUse().tickCount()); }

    // The link asks just before it starts waiting for the reply.
    int GetReplyTime(int) const override {
        replyTimeAsked.push_back(Now());
        return replyTime;
    }
    bool Write(const std::uint8_t* data, int count) override {
        if (failWrites) return false;
        writes.emplace_back(reinterpret_cast<const char*>(data), count);
        writeTimes.push_back(Now());
        if (responder) {
            const QByteArray frame = writes.back();
            // Answer from the event loop, as a real peer would.
            ++inFlight;
            QTimer::singleShot(0, this, [this, frame] {
                --inFlight;
                if (!responder) return; // the test has silenced the peer meanwhile
                const QByteArray reply = responder(frame);
                if (!reply.isEmpty()) Deliver(reply);
            });
        }
        return true;
    }
    bool Read(std::uint8_t* data, int count) override {
        if (pending.size() < count) return false;
        std::memcpy(data, pending.constData(), std::size_t(count));
        pending.remove(0, count);
        return true;
    }
    void ClearReceive() override { pending.clear(); }
    void ClearTransmit() override {}
    void Open() override { SetState(dsOpen); }
    void Close() override { SetState(dsClosed); }

    void Deliver(const QByteArray& bytes) {
        pending += bytes;
        Owner()->DriveDataReceived(int(pending.size()));
    }

    int replyTime = 60;
    bool failWrites = false;
    std::vector<QByteArray> writes;
    std::vector<qint64> writeTimes;
    mutable std::vector<qint64> replyTimeAsked;
    int inFlight = 0; // answers queued in the event loop
    QByteArray pending;
    // Answers a written frame (empty: no answer).
    std::function<QByteArray(const QByteArray&)> responder;
};

// The link object with the fake driver for every drive kind.
class FakeComm : public TZkNetCommVexa {
public:
    using TZkNetComm::IdleCheck;
    using TZkNetComm::SetStatErrorComm;
    using TZkNetCommVexa::TZkNetCommVexa;

    FakeDrive* fake = nullptr;

protected:
    std::unique_ptr<TZkNetCustomDrive> CreateDriver(TZkDriveKind kind) override {
        if (kind == dkNone) return nullptr;
        auto drive = std::make_unique<FakeDrive>(this);
        fake = drive.get();
        return drive;
    }
};

// A zeroed request record with its command, parameters, tag and sub-tag.
inline TZkNetRequest Req(std::uint8_t command, std::vector<std::uint8_t> params = {}, std::uint8_t tag = 0,
                         std::uint8_t subTag = 0) {
    TZkNetRequest r;
    r.Command = command;
    r.ParamCount = std::uint8_t(params.size());
    std::copy(params.begin(), params.end(), r.Params.begin());
    r.Tag = tag;
    r.SubTag = subTag;
    return r;
}

// A reply frame with a sound CRC.
inline QByteArray ReplyFrame(std::uint8_t sequence, const QByteArray& payload) {
    QByteArray out;
    out.append(char(0x02));
    out.append(char(sequence));
    out.append(char(payload.size() + 2));
    out.append(payload);
    const std::uint16_t crc = Crc16(payload);
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}
