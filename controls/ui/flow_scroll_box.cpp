/*
 * Lays widgets out in rows inside a scroll area. AddControl and RemoveControl keep an ordered list
 * of children, and each change, like each resize of the box, re-runs ArrangeControls. The children
 * sit in a content widget that ArrangeControls sizes to the flowed extent, so the scroll bars
 * follow it. An event filter on that content drops a child from the list as soon as it leaves the
 * content, so a child deleted elsewhere is not laid out again.
 */
#include "controls/ui/flow_scroll_box.h"

#include <QChildEvent>
#include <QPainter>

#include <algorithm>

TFlowScBoxDivider::TFlowScBoxDivider(QWidget* parent, const QString& caption) : QWidget(parent), Caption(caption) {
    // Only the height lasts: ArrangeControls stretches each divider to the client width.
    resize(10, 13);
}

void TFlowScBoxDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(rect(), face);
    painter.setPen(face);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (Caption.isEmpty()) return;
    QFont small(QStringLiteral("Small Fonts"));
    small.setPointSize(7);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect().adjusted(1, 0, -1, 0), Qt::AlignCenter | Qt::TextSingleLine, Caption);
}

TFlowScrollBox::TFlowScrollBox(QWidget* parent) : QScrollArea(parent), m_content(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setWidget(m_content);
    m_content->installEventFilter(this);
}

void TFlowScrollBox::AddControl(QWidget* child) {
    if (m_children.contains(child)) return;
    m_children.append(child);
    child->setParent(m_content);
    child->show();
    ArrangeControls();
}

void TFlowScrollBox::RemoveControl(QWidget* child) {
    if (!m_children.removeOne(child)) return;
    child->hide();
    child->setParent(nullptr);
    ArrangeControls();
}

void TFlowScrollBox::ArrangeControls() {
    // Children sit in the content widget, whose origin already follows the scroll bars.
    const int client = ClientWidth();
    const int x0 = 0;
    const int y0 = 0;
    int x = x0;
    int y = y0;
    int h = 0;
    for (QWidget* child : std::as_const(m_children)) {
        const bool divider = qobject_cast<TFlowScBoxDivider*>(child) != nullptr;
        if (divider) {
            child->resize(client, child->height());
            // A divider gets a 3 px gap above it unless it opens the first row.
            if (y > y0) y += 3;
        }
        // Example: with a client width of 100 and children 60 and 50 wide, the second goes to x 0
        // on the next row, whose top is the first row's height.
        if (divider || x + child->width() > client) {
            x = x0;
            y += h;
            h = 0;
        }
        h = std::max(h, child->height());
        child->move(x, y);
        x += child->width();
        // Dividers are left out because they are always client-wide; FlowWidth never shrinks.
        if (!divider) FlowWidth = std::max(FlowWidth, x);
    }
    FlowHeight = y + h;
    // The content is never narrower than the viewport and never smaller than 1 by 1.
    m_content->resize(std::max({client, FlowWidth, 1}), std::max(FlowHeight, 1));
}

void TFlowScrollBox::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    ArrangeControls();
}

bool TFlowScrollBox::eventFilter(QObject* watched, QEvent* event) {
    // A child deleted by its owner leaves the flow.
    if (watched == m_content && event->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // RemoveControl drops the child from the list before reparenting it, so the ChildRemoved
        // it causes finds nothing and does not arrange twice.
        if (m_children.removeOne(static_cast<QWidget*>(child))) ArrangeControls();
    }
    return QScrollArea::eventFilter(watched, event);
}
