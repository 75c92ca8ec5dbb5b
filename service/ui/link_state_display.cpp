/*
 * Shows two coloured squares with labels in a group box: one for the link's state and one for the
 * controller's. Each square carries its colour in its palette's Window role, so painting a colour
 * and reading it back both go through the same palette. ShowLinkState decides whether the link
 * square blinks. The blink timer calls Blink, which alternates the two blink colours and hands
 * back to ShowLinkState once the link leaves the busy states. The controller square is set either
 * from the link's controller text or from a caller's text and colour.
 */
#include "service/ui/link_state_display.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace {

// Without auto-fill the frame would not paint its palette's Window colour, so Paint would have no
// visible effect.
QFrame* Shape(QWidget* parent, const char* name) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setFixedSize(14, 14);
    shape->setFrameShape(QFrame::Box);
    shape->setAutoFillBackground(true);
    return shape;
}

void Paint(QFrame* shape, const QColor& color) {
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, color);
    shape->setPalette(palette);
}

} // namespace

bool LinkStateBusy(TZkLinkState state) { return state == lsConnecting || state == lsBusy || state == lsLongOperation; }

TLinkStateDisplay::TLinkStateDisplay(TZkNetComm* link, QWidget* parent)
    : QGroupBox(QStringLiteral(" Comunicação e Zlk "), parent), m_link(link), m_blink(this, [this] { Blink(); }) {
    m_blink.setInterval(kBlinkMs);
    auto* grid = new QGridLayout(this);
    shpGeralComm = Shape(this, "shpGeralComm");
    shpGeralZLK = Shape(this, "shpGeralZLK");
    lbGeralComm = new QLabel(this);
    lbGeralComm->setObjectName(QStringLiteral("lbGeralComm"));
    lbGeralZLK = new QLabel(this);
    lbGeralZLK->setObjectName(QStringLiteral("lbGeralZLK"));
    grid->addWidget(shpGeralComm, 0, 0);
    grid->addWidget(lbGeralComm, 0, 1);
    grid->addWidget(shpGeralZLK, 1, 0);
    grid->addWidget(lbGeralZLK, 1, 1);
    grid->setColumnStretch(1, 1);
    ShowLinkState();
    ShowControllerState();
}

// Reads back the palette colour painted last, which during a blink is the current orange or yellow
// phase.
QColor TLinkStateDisplay::LinkColor() const { return shpGeralComm->palette().color(QPalette::Window); }
QColor TLinkStateDisplay::ControllerColor() const { return shpGeralZLK->palette().color(QPalette::Window); }

void TLinkStateDisplay::ShowLinkState() {
    if (!m_link) return;
    const TZkStateText t = m_link->GetLinkStateText();
    lbGeralComm->setText(t.text);
    if (LinkStateBusy(m_link->LinkState())) {
        // The timer is started only when it is idle, so repeated calls while busy do not reset the
        // blink phase. Each blink starts on orange.
        if (!m_blink.isActive()) {
            m_orange = true;
            Paint(shpGeralComm, kBlinkOrange);
            m_blink.start();
        }
    } else {
        m_blink.stop();
        Paint(shpGeralComm, t.color);
    }
}

void TLinkStateDisplay::Blink() {
    const TZkNetComm* link = m_link;
    // If the guarded link pointer has gone null, or the link is no longer busy, control passes to
    // ShowLinkState. With a link present, that stops the timer and paints the state's own colour.
    if (!link || !LinkStateBusy(link->LinkState())) {
        ShowLinkState();
        return;
    }
    m_orange = !m_orange;
    Paint(shpGeralComm, m_orange ? kBlinkOrange : kBlinkYellow);
}

void TLinkStateDisplay::ShowControllerState() {
    if (!m_link) return;
    const TZkStateText t = m_link->GetControllerStateText();
    ShowControllerText(t.text, t.color);
}

void TLinkStateDisplay::ShowControllerText(const QString& text, const QColor& color) {
    lbGeralZLK->setText(text);
    Paint(shpGeralZLK, color);
}
