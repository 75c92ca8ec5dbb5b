/*
 * Searches serial ports, speeds, parities and stop bits for a controller that answers a status
 * request, then restores or adopts the link settings. The constructor saves the port settings, the
 * option bytes and the drive-message flag, silences drive messages and installs hooks on the
 * link's events. Close puts all of these back and removes the hooks. Search walks the chosen lists
 * nested as port, speed, parity and stop bit, and calls Try for each combination. Try applies the
 * settings to the link and sends the password and a status request. A Close or destruction during
 * a search only sets m_cancel, which the loops check between tries.
 */
#include "service/serial_search.h"

#include "link/comm_settings.h"
#include "link/net_commands.h"
#include "model/base/message_boxes.h"
#include "platform/clock.h"
#include "service/logging.h"

namespace {
// This table is indexed by speed index. List items map to indexes through SpeedIndexOfItem.
const int kBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000};
}

QStringList TZlkRSSearch::PortItems() const {
    QStringList items;
    // The numbered items COM1 up to kNumberedItems come first, and the extra devices follow in
    // constructor order.
    for (int i = 1; i <= kNumberedItems; ++i) items << QStringLiteral("COM") + QString::number(i);
    for (const SerialDevice& d : m_devices)
        items << (d.Port > 0 ? QStringLiteral("COM%1 - %2").arg(d.Port).arg(d.Label) : d.Label);
    return items;
}

int TZlkRSSearch::PortOfItem(int item) const {
    // Example: item 0 is COM1. Item kNumberedItems + k is the k-th extra device. Any other item
    // gives 0, which Search skips.
    if (item >= 0 && item < kNumberedItems) return item + 1;
    const std::size_t device = std::size_t(item - kNumberedItems);
    return item >= kNumberedItems && device < m_devices.size() ? SerialPortOfDevice(m_devices[device]) : 0;
}

QStringList TZlkRSSearch::SpeedItems() {
    QStringList items;
    // Only the first 12 list items are offered, each mapped to its speed index.
    for (int i = 0; i < 12; ++i) items << QString::number(kBauds[SpeedIndexOfItem(i)]);
    return items;
}

QStringList TZlkRSSearch::ParityItems() { return {"Even", "Mark", "None", "Odd"}; }
QStringList TZlkRSSearch::StopBitItems() { return {"1", "2"}; }

TZlkRSSearch::Choice TZlkRSSearch::Choice::Defaults() {
    Choice c;
    // By default: the first six port items, speed items 1..9, no parity, and both stop-bit
    // settings.
    c.Ports = {0, 1, 2, 3, 4, 5};
    c.Speeds = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    c.Parities = {prtNone};
    c.StopBits = {0, 1};
    return c;
}

TZlkRSSearch::TZlkRSSearch(TZkNetComm* link, TZkLinkSettings* settings, QByteArray* options)
    : m_link(link), m_settings(settings), m_options(options) {
    // The devices that none of the numbered items reaches.
    for (SerialDevice& d : SerialDevices())
        if (d.Port <= 0 || d.Port > kNumberedItems) m_devices.push_back(std::move(d));
    m_saved = {settings->RSPort, settings->RSSpeed, settings->RSParity, settings->RSStopBits};
    m_savedOptions = *options;
    m_savedShowMessages = link->ShowDriveMessages();
    m_infoHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(link->OnControllerInfo, [this](TZkNetComm*) {
        if (OnControllerInfoChanged) OnControllerInfoChanged();
    });
    m_stateHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(link->OnLinkStateChange, [this](TZkNetComm*) {
        if (OnLinkStateChanged) OnLinkStateChanged();
    });
    m_replyHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>>(link->OnReply, nullptr);
    m_statusHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>>(link->OnStatus, nullptr);
    // Drive messages stay off for the search's lifetime. Close restores the saved flag.
    link->SetShowDriveMessages(false);
}

TZlkRSSearch::~TZlkRSSearch() {
    m_cancel = true;
    // A search still running is only cancelled. Otherwise the link is restored.
    if (!m_closed && !m_searching) Close();
}

void TZlkRSSearch::Info(const QString& text) {
    if (OnInfo) OnInfo(text);
}

TZlkRSSearch::Result TZlkRSSearch::Search(const Choice& choice) {
    // A second search while one runs is refused.
    if (m_searching) return Result::Refused;
    const std::pair<const std::vector<int>*, const char*> lists[] = {
        {&choice.Ports, "Selecione pelo menos uma porta serial"},
        {&choice.Speeds, "Selecione pelo menos uma velocidade"},
        {&choice.Parities, "Selecione pelo menos uma paridade"},
        {&choice.StopBits, "Selecione pelo menos um stop bit"},
    };
    for (const auto& [list, message] : lists) {
        if (list->empty()) {
            AskWarning(QString::fromUtf8(message), 0, true);
            return Result::Refused;
        }
    }
    m_searching = true;
    m_cancel = false;
    bool found = false;
    int foundPort = 0, foundSpeed = 0, foundParity = 0, foundStop = 0;
    m_link->SetActive(false);
    // The search talks to whatever address answers; the address is left at 0 afterwards, as
    // the window's caller is told.
    if (SetCompileWindowAddress) SetCompileWindowAddress(0);
    m_link->SetNetAddress(0);
    // Option bytes 2, 3, 4 and 15 are zeroed where the array is long enough. Close restores the
    // saved copy.
    for (int i : {2, 3, 4, 15})
        if (m_options->size() > i) (*m_options)[i] = 0;
    for (int item : choice.Ports) {
        const int port = PortOfItem(item);
        // Items that map to no port are skipped.
        if (port <= 0) continue;
        m_link->SetActive(false);
        for (int speedItem : choice.Speeds) {
            m_link->SetActive(false);
            for (int parity : choice.Parities) {
                for (int stop : choice.StopBits) {
                    // A zero wait lets pending events run, so a Cancel from the window is seen
                    // here.
                    ClockWaitFor(0);
                    if (m_cancel) break;
                    const int speed = SpeedIndexOfItem(speedItem);
                    // Stop-bit item 0 passes 0, and any other item passes 2. The found value is
                    // stored the same way.
                    if (Try(port, speed, parity, stop == 0 ? 0 : 2)) {
                        found = true;
                        foundPort = port;
                        foundSpeed = speed;
                        foundParity = parity;
                        foundStop = stop == 0 ? 0 : 2;
                    }
                    // The same test after each loop leaves all four loops on the first find or
                    // cancel.
                    if (found || m_cancel) break;
                    m_link->SetActive(false);
                }
                if (found || m_cancel) break;
            }
            if (found || m_cancel) break;
        }
        if (found || m_cancel) break;
    }
    m_link->SetActive(false);
    m_searching = false;
    if (m_cancel) {
        Info(QStringLiteral("Cancelado"));
        return Result::Cancelled;
    }
    Info(QString());
    if (!found) {
        ShowInfo(QStringLiteral("Não foi possível localizar o Zlk"));
        return Result::NotFound;
    }
    const QString where = QStringLiteral("Zlk localizado na porta ") + QStringLiteral("COM") + QString::number(foundPort) +
                          QStringLiteral(" a ") + QString::number(kBauds[foundSpeed]) + QStringLiteral(" bps.");
    Info(where);
    if (Ask(where + QStringLiteral("\r\n") + QStringLiteral("Deseja aplicar essa configuração à porta serial?"))) {
        // Adopting replaces the saved settings, so Close applies the found ones instead of
        // restoring the old ones.
        m_saved = {std::int16_t(foundPort), std::int16_t(foundSpeed), std::int16_t(foundParity), std::int16_t(foundStop)};
        m_adopted = true;
        // When the user declines, the search stays open and a later Close restores the old
        // settings.
        Close();
    }
    return Result::Found;
}

bool TZlkRSSearch::Try(int port, int speed, int parity, int stopBits) {
    // Tries keeps each combination tried, with 1 or 2 stop bits as text.
    Tries << QStringLiteral("COM%1 %2 %3 %4")
                 .arg(port)
                 .arg(kBauds[speed])
                 .arg(ParityItems().at(parity))
                 .arg(stopBits == 0 ? 1 : 2);
    Info(QStringLiteral("Testando COM") + QString::number(port) + QStringLiteral(", ") + QString::number(kBauds[speed]) +
         QStringLiteral(" bps, ") + ParityItems().at(parity) + QStringLiteral(", ") + (stopBits == 0 ? "1" : "2") +
         QStringLiteral(" Stop bit ..."));
    m_settings->RSPort = std::int16_t(port);
    m_settings->RSSpeed = std::int16_t(speed);
    m_settings->RSParity = std::int16_t(parity);
    m_settings->RSStopBits = std::int16_t(stopBits);
    ClockWaitFor(0);
    if (m_cancel) return false;
    // There is a 100 ms pause before the link is reopened with the new settings.
    ClockWaitFor(100);
    try {
        m_link->SetSettings(*m_settings);
        m_link->SetDriveKind(1);
        m_link->SetActive(true);
        bool found = false;
        if (m_link->IsOpen()) {
            if (m_link->SendPassword(0xAC)) {
                // A try succeeds only when the status time changes and is valid, meaning a reply
                // arrived after this request.
                const QDateTime before = m_link->StatusTime();
                if (m_link->SendRequest(StatusRequest(), 0)) {
                    // The wait lasts up to 60 s, and a cancel ends it early.
                    ClockWaitUntil([this] { return m_link->Status() != nsExecuting || m_cancel; }, 60000);
                    found = !m_cancel && m_link->Status() == nsOk && m_link->StatusTime() != before &&
                            m_link->StatusTime().isValid();
                } else {
                    Info(QStringLiteral("Erro ao enviar solicitação de status"));
                }
            } else {
                Info(QStringLiteral("Erro ao enviar senha"));
            }
        }
        // A failed try pauses 100 ms before the next combination.
        if (!found) ClockWaitFor(100);
        return found;
    } catch (const std::exception& e) {
        qCWarning(lcService) << "serial search try failed:" << e.what();
        m_link->SetActive(false);
        return false;
    }
}

bool TZlkRSSearch::Close() {
    // A search in progress is only cancelled, and false tells the caller nothing was restored.
    if (m_searching) {
        m_cancel = true;
        return false;
    }
    // A second Close does nothing.
    if (m_closed) return true;
    m_closed = true;
    m_link->SetActive(false);
    m_settings->RSPort = m_saved.Port;
    m_settings->RSSpeed = m_saved.Speed;
    m_settings->RSParity = m_saved.Parity;
    m_settings->RSStopBits = m_saved.StopBits;
    *m_options = m_savedOptions;
    m_link->SetSettings(*m_settings);
    m_link->SetDriveKind(1);
    // The hooks are removed in reverse order of creation.
    m_statusHook.reset();
    m_replyHook.reset();
    m_stateHook.reset();
    m_infoHook.reset();
    m_link->SetShowDriveMessages(m_savedShowMessages);
    // Monitoring resumes once the link has its restored or adopted settings.
    if (ResumeMonitoring) ResumeMonitoring();
    return true;
}
