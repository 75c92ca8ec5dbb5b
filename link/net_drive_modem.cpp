/*
 * Modem driver over the serial port: Open opens the port and runs the installed dial prompt
 * modally with the dialer, whose Dial sends the init string and the dial command and polls the
 * modem text for answer lines. Until the dial state is connected, received bytes stay in that
 * text; afterwards CommRead passes them to the owner. Failures go through Abort, which closes the
 * dialog, hangs up, closes the port and sets the error.
 */
#include "link/net_drive_modem.h"

#include "link/logging.h"
#include "model/base/message_boxes.h"
#include "platform/clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
QString g_lastNumber;
// Shared by every modem driver; while empty, Open aborts with nsModemDialFailed.
TZkNetDriveModem::TDialPrompt g_dialPrompt;
} // namespace

TCommSettings ModemPortSettings(const TZkLinkSettings& settings) {
    TCommSettings port;
    port.CommPort = settings.MdmPort;
    port.Speed = TCommSpeed(std::clamp<int>(settings.MdmSpeed, 0, kCommSpeedCount - 1));
    port.Parity = TCommParity(std::clamp<int>(settings.MdmParity, prtEven, prtOdd));
    // The record stores the index of the stop-bit list (0 one, 1 one and a half, 2 two).
    port.StopBits = TCommStopBits(std::clamp<int>(settings.MdmStopBits, stpbOne, stpbTwo));
    port.ByteLength = btl8;
    port.ReadTimeOut = 12000;
    return port;
}

std::optional<QByteArray> TakeModemAnswer(QByteArray& text, const QByteArray& command) {
    while (true) {
        const qsizetype lf = text.indexOf('\n');
        if (lf < 0) return std::nullopt;
        QByteArray line = text.left(lf);
        // A line is consumed even when it is skipped, so an echo is never looked at twice.
        text.remove(0, lf + 1);
        // Dropping control characters strips the CR, so a line "OK\r" compares equal to "OK".
        line.removeIf([](char c) { return static_cast<unsigned char>(c) < 32; });
        // Empty lines and the modem's echo of the command are not its answer.
        if (line.isEmpty() || line == command) continue;
        return line;
    }
}

void AppendModemText(QByteArray& text, const std::uint8_t* bytes, int count) {
    // Cleared before appending, so a chunk that arrives once the text is over 512 characters
    // starts it anew.
    if (text.size() > 512) text.clear();
    const auto* end = std::find(bytes, bytes + std::max(count, 0), std::uint8_t(0));
    text.append(reinterpret_cast<const char*>(bytes), qsizetype(end - bytes));
}

QString TZkModemDialer::LastNumber() { return g_lastNumber; }

void TZkModemDialer::SetLastNumber(const QString& number) { g_lastNumber = number; }

void TZkNetDriveModem::SetDialPrompt(TDialPrompt prompt) { g_dialPrompt = std::move(prompt); }

TZkNetDriveModem::TZkNetDriveModem(TZkNetDriveOwner* owner)
    : TZkNetDriveRS232(owner, ModemPortSettings(owner->GetSettings()), owner->GetSettings().MdmMinReplyTime),
      m_dialer(*this) {}

TZkNetDriveModem::~TZkNetDriveModem() {
    // Unhooked first, so no port event reaches CommRead while HangUp still reads the port.
    Port().OnRead = nullptr;
    if (Port().IsOpen()) HangUp();
}

int TZkNetDriveModem::GetReplyTime(int n) const { return TZkNetDriveRS232::GetReplyTime(n); }

void TZkNetDriveModem::Open() {
    if (!Port().IsOpen() && !OpenPort(QStringLiteral("Não foi possível iniciar a porta de comunicação com o modem.\r\n"
                                                     "Verifique as configurações do comunicador.")))
        return;
    SetState(dsConnecting);
    ClearError();
    m_dialState = dsIdle;
    m_dialer.ClearCancel();
    if (!g_dialPrompt) {
        qCWarning(lcLink) << "no dial dialog to dial the modem with";
        m_dialer.Abort(nsModemDialFailed);
        return;
    }
    m_dialogShown = true;
    g_dialPrompt(m_dialer);
    m_dialogShown = false;
    m_dialer.OnStatusText = nullptr;
    m_dialer.OnDialEnabled = nullptr;
    m_dialer.OnClose = nullptr;
    if (m_dialState == dsConnected) {
        SetState(dsOpen);
    } else if (State() == dsConnecting) {
        // The dialog went without a dial: nothing is connected.
        if (Port().IsOpen()) Port().Close();
        SetState(dsClosed);
    }
}

void TZkNetDriveModem::Close() {
    // Hang-up comes before the port closes, since HangUp does nothing on a closed port.
    HangUp();
    TZkNetDriveRS232::Close();
    m_dialState = dsIdle;
}

void TZkNetDriveModem::CommRead(TCustomCommDrive* sender, int count) {
    // Before connection the owner is never told of bytes; they feed the dialer's answers instead.
    if (m_dialState == dsConnected) {
        TZkNetDriveRS232::CommRead(sender, count);
        return;
    }
    TakeModemBytes();
}

void TZkNetDriveModem::TakeModemBytes() {
    // Up to 128 bytes a time; the text is started again once it holds more than 512.
    std::uint8_t bytes[128];
    while (Port().ReadBuffered() > 0) {
        const int n = Port().Read(bytes, int(sizeof bytes));
        if (n <= 0) break;
        AppendModemText(m_modemText, bytes, n);
    }
}

bool TZkNetDriveModem::WriteText(const QByteArray& text) {
    return Port().Write(reinterpret_cast<const std::uint8_t*>(text.constData()), int(text.size()));
}

void TZkNetDriveModem::HangUp() {
    // Only a dialling or connected modem is hung up; idle or initialising returns at once.
    if (!Port().IsOpen() || (m_dialState != dsDialling && m_dialState != dsConnected)) return;
    m_dialState = dsHangingUp;
    WriteText(QByteArrayLiteral("\r\n"));
    ClockWaitFor(5);
    // Text up to here is dropped so the awaited OK answers the escape.
    m_modemText.clear();
    // Marks the escape as the command, so its echo is not taken as the answer.
    m_lastCommand = QByteArrayLiteral("+++");
    WriteText(QByteArrayLiteral("+"));
    ClockWaitFor(80);
    WriteText(QByteArrayLiteral("+"));
    ClockWaitFor(80);
    WriteText(QByteArrayLiteral("+"));
    ClockWaitFor(10);
    // Results are ignored: the hang-up goes on whether or not the modem answers. After a cancel
    // both waits end at once, since the cancel flag stays set.
    m_dialer.WaitAnswer(QByteArrayLiteral("OK"), 1000);
    m_dialer.SendCommand(QByteArrayLiteral("ATH0"), QByteArrayLiteral("OK"), 1000);
}

bool TZkModemDialer::SendCommand(const QByteArray& command, const QByteArray& awaited, int timeoutMs) {
    m_modem.m_modemText.clear();
    m_modem.m_lastCommand = command;
    // The answer shown after a failure is this command's, never an earlier "OK".
    m_modem.m_lastLine.clear();
    if (!m_modem.WriteText(command + "\r\n")) return false;
    return WaitAnswer(awaited, timeoutMs);
}

bool TZkModemDialer::WaitAnswer(const QByteArray& awaited, int timeoutMs) {
    bool answered = false;
    bool success = false;
    ClockWaitUntil(
        [&] {
            if (m_cancel) return true;
            m_modem.TakeModemBytes();
            const std::optional<QByteArray> line = TakeModemAnswer(m_modem.m_modemText, m_modem.m_lastCommand);
            if (!line) return false;
            m_modem.m_lastLine = QString::fromLatin1(*line);
            answered = true;
            // The first answer line decides: "CONNECT 9600" matches "CONNECT" in any case, while
            // "NO CARRIER" ends the wait at once as a failure.
            success = line->toUpper().contains(awaited.toUpper());
            return true;
        },
        timeoutMs);
    return answered && success && !m_cancel;
}

void TZkModemDialer::Dial(const QString& number) {
    const TZkLinkSettings settings = m_modem.Owner()->GetSettings();
    const QByteArray init = settings.MdmInit.toLatin1();
    if (!init.isEmpty()) {
        m_modem.m_dialState = TZkNetDriveModem::dsInitialising;
        if (OnStatusText) OnStatusText(QStringLiteral("Inicializando"));
        if (OnDialEnabled) OnDialEnabled(false);
        m_modem.m_lastAnswer.clear();
        const bool ok = SendCommand(init, QByteArrayLiteral("OK"), TZkNetDriveModem::kInitWaitMs);
        if (ok && m_cancel) {
            Abort(nsCancelled);
            return;
        }
        if (!ok) {
            // The modem's last line is kept for the link's text; a cancel wins over the init
            // failure code.
            m_modem.m_lastAnswer = m_modem.m_lastLine;
            Abort(m_cancel ? nsCancelled : nsModemInitFailed);
            return;
        }
    }
    m_modem.m_dialState = TZkNetDriveModem::dsDialling;
    if (OnStatusText) OnStatusText(QStringLiteral("Discando..."));
    // Blanks around the number are trimmed and it is sent as Latin-1 after ATD, awaiting CONNECT
    // for up to 60 seconds.
    const bool ok =
        SendCommand("ATD" + number.trimmed().toLatin1(), QByteArrayLiteral("CONNECT"), TZkNetDriveModem::kConnectWaitMs);
    if (ok && m_cancel) {
        Abort(nsCancelled);
        return;
    }
    if (!ok) {
        m_modem.m_lastAnswer = m_modem.m_lastLine;
        Abort(m_cancel ? nsCancelled : nsModemDialFailed);
        return;
    }
    m_modem.m_dialState = TZkNetDriveModem::dsConnected;
    m_modem.m_modemText.clear();
    // This closes the dialog, not the driver; Open then sees the connected dial state.
    Close();
}

void TZkModemDialer::Cancel() {
    // The flag ends any wait in progress, and Dial then aborts as cancelled.
    m_cancel = true;
    if (m_modem.m_dialState == TZkNetDriveModem::dsIdle) {
        Close();
        if (m_modem.Port().IsOpen()) m_modem.Port().Close();
        m_modem.SetState(dsClosed);
    }
}

void TZkModemDialer::Close() {
    if (m_modem.m_dialogShown && OnClose) OnClose();
}

void TZkModemDialer::Abort(int code) {
    // The order matters: HangUp needs the port still open and the dial state still dialling or
    // connected, and SetError comes last so Open finds the error state and does not reset to
    // closed.
    Close();
    m_modem.HangUp();
    if (m_modem.Port().IsOpen()) m_modem.Port().Close();
    m_modem.m_dialState = TZkNetDriveModem::dsIdle;
    m_modem.SetError(code);
}
