#pragma once

// The serial controller search: tries the ticked ports, speeds, parities and stop bits until a
// controller answers a status request, then keeps or puts back the RS-232 settings.
#include "link/event_hook.h"
#include "link/net_comm.h"
#include "platform/serial_ports.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TZlkRSSearch {
public:
    // The lists as shown: "COM1".."COM12", then the serial devices present that none of those
    // reaches (a USB adapter); speeds 115200 .. 300 (item i is speed index 12 - i); Even, Mark,
    // None, Odd; stop bits "1" and "2" (stored as 0 and 2).
    static constexpr int kNumberedItems = 12;
    QStringList PortItems() const;
    static QStringList SpeedItems();
    static QStringList ParityItems();
    static QStringList StopBitItems();
    static int SpeedIndexOfItem(int item) { return 12 - item; }

    struct Choice {
        std::vector<int> Ports;    // items ticked (0 = COM1; from 12 on, the devices)
        std::vector<int> Speeds;   // items ticked (0 = 115200)
        std::vector<int> Parities; // items ticked (TCommParity)
        std::vector<int> StopBits; // items ticked (0 = "1", 1 = "2")
        static Choice Defaults();
    };

    // settings: the configuration's link settings; options: its 24-byte option block.
    TZlkRSSearch(TZkNetComm* link, TZkLinkSettings* settings, QByteArray* options);
    ~TZlkRSSearch();
    TZlkRSSearch(const TZlkRSSearch&) = delete;
    TZlkRSSearch& operator=(const TZlkRSSearch&) = delete;

    // The compile window's address change and its resume of monitoring (when it exists).
    std::function<void(std::uint16_t)> SetCompileWindowAddress;
    std::function<void()> ResumeMonitoring;
    // The window's state displays: the link state and the controller state changed.
    std::function<void()> OnLinkStateChanged;
    std::function<void()> OnControllerInfoChanged;
    // The info panel, the tries made ("COM3 19200 Even 2").
    std::function<void(const QString&)> OnInfo;
    QStringList Tries;

    enum class Result { Refused, NotFound, Found, Cancelled };
    // Runs the search; on a find asks whether to keep the settings (Yes keeps them; the window
    // then closes).
    Result Search(const Choice& choice);
    void Cancel() { m_cancel = true; }
    bool Searching() const { return m_searching; }
    bool Adopted() const { return m_adopted; }
    // Closing: refused (and cancel asked) while searching; otherwise puts the settings back
    // (the found ones after Yes), remakes the RS-232 driver closed, and restores the handlers.
    bool Close();

private:
    bool Try(int port, int speed, int parity, int stopBits);
    // The port number of a list item (a device gets the number kept for it); 0 when none.
    int PortOfItem(int item) const;
    void Info(const QString& text);

    TZkNetComm* m_link;
    std::vector<SerialDevice> m_devices; // the devices listed after the numbered items
    TZkLinkSettings* m_settings;
    QByteArray* m_options;
    struct Saved {
        std::int16_t Port, Speed, Parity, StopBits;
    } m_saved{};
    QByteArray m_savedOptions;
    bool m_savedShowMessages = true;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_infoHook, m_stateHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>> m_replyHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>> m_statusHook;
    bool m_searching = false;
    bool m_cancel = false;
    bool m_adopted = false;
    bool m_closed = false;
};
