#pragma once

#include "link/net_drive_rs232.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class TZkNetDriveModem;

// The dialling of the modem driver: initialisation, dial, the answer rule, cancel and hang-up.
// The dial dialog only drives it (Dial, Cancel) and follows its callbacks.
class TZkModemDialer {
public:
    explicit TZkModemDialer(TZkNetDriveModem& modem) : m_modem(modem) {}

    // The dialog's dial button: initialises the modem and dials the number.
    void Dial(const QString& number);
    // The dialog's cancel button: ends a wait in progress, or closes before dialling.
    void Cancel();
    void ClearCancel() { m_cancel = false; }
    bool Cancelled() const { return m_cancel; }

    // The dialog's side: its status panel, its dial button and closing it.
    std::function<void(const QString&)> OnStatusText;
    std::function<void(bool)> OnDialEnabled;
    std::function<void()> OnClose;

    // The last number dialled in this run.
    static QString LastNumber();
    static void SetLastNumber(const QString& number);

private:
    friend class TZkNetDriveModem;
    bool SendCommand(const QByteArray& command, const QByteArray& awaited, int timeoutMs);
    bool WaitAnswer(const QByteArray& awaited, int timeoutMs);
    void Abort(int code);
    void Close();

    TZkNetDriveModem& m_modem;
    bool m_cancel = false;
};

// The modem driver: a serial port with a modem on it, dialled when the link opens. Until the
// modem connects, received bytes collect in the modem text instead of reaching the link.
class TZkNetDriveModem final : public TZkNetDriveRS232 {
    Q_OBJECT
public:
    enum TDialState { dsIdle = 0, dsInitialising = 1, dsDialling = 2, dsConnected = 3, dsHangingUp = 4 };
    static constexpr int kConnectWaitMs = 60000;
    static constexpr int kInitWaitMs = 5000;

    explicit TZkNetDriveModem(TZkNetDriveOwner* owner);
    ~TZkNetDriveModem() override;

    int GetReplyTime(int n) const override;
    void Open() override;
    void Close() override;
    void CommRead(TCustomCommDrive* sender, int count) override;

    int DialState() const { return m_dialState; }
    // The modem's last answer, shown in the link's text after a failed dial.
    QString LastAnswer() const { return m_lastAnswer; }
    QByteArray ModemText() const { return m_modemText; }

    // Shows the dial dialog modally for a dialler (installed by the program's windows; tests put
    // in a script). Without one the modem cannot be dialled.
    using TDialPrompt = std::function<void(TZkModemDialer&)>;
    static void SetDialPrompt(TDialPrompt prompt);

private:
    friend class TZkModemDialer;
    void HangUp();
    void TakeModemBytes();
    bool WriteText(const QByteArray& text);

    TZkModemDialer m_dialer;
    int m_dialState = dsIdle;
    QByteArray m_modemText;
    QByteArray m_lastCommand;
    QString m_lastLine;
    QString m_lastAnswer;
    bool m_dialogShown = false;
};

// The modem's answer rule: takes complete lines (up to LF) out of `text`, drops every character
// below 32 from each; the first that is not empty and not the echo of `command` is the answer.
// Nothing while no such line is complete.
std::optional<QByteArray> TakeModemAnswer(QByteArray& text, const QByteArray& command);
// Adds received bytes to the modem text, up to a zero byte; a text already longer than 512
// characters is started again.
void AppendModemText(QByteArray& text, const std::uint8_t* bytes, int count);

// The port settings of the modem fields of the link settings (read time-out 12 s).
TCommSettings ModemPortSettings(const TZkLinkSettings& settings);
