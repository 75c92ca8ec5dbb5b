#pragma once

// The " Comunicação e Zlk " group of the service windows: the link state (shape shpGeralComm,
// label lbGeralComm) and the controller state (shpGeralZLK, lbGeralZLK). While the link connects
// or is busy the link shape blinks between orange and light yellow every 500 ms.
#include "link/net_comm.h"
#include "platform/clock.h"

#include <QGroupBox>
#include <QPointer>

class QFrame;
class QLabel;

class TLinkStateDisplay : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kBlinkMs = 500;
    static inline const QColor kBlinkOrange{255, 128, 0};
    static inline const QColor kBlinkYellow{255, 255, 16};

    explicit TLinkStateDisplay(TZkNetComm* link, QWidget* parent = nullptr);

    // Shows the link state and starts or stops the blink.
    void ShowLinkState();
    // Shows the controller state, or the given text and colour in its place.
    void ShowControllerState();
    void ShowControllerText(const QString& text, const QColor& color);

    bool Blinking() const { return m_blink.isActive(); }
    QColor LinkColor() const;
    QColor ControllerColor() const;
    QLabel* lbGeralComm = nullptr;
    QLabel* lbGeralZLK = nullptr;
    QFrame* shpGeralComm = nullptr;
    QFrame* shpGeralZLK = nullptr;

private:
    void Blink();

    QPointer<TZkNetComm> m_link;
    ClockTimer m_blink;
    bool m_orange = false;
};

// The link state in which a window blinks and keeps its reads and saves disabled (3, 5, 6).
bool LinkStateBusy(TZkLinkState state);
