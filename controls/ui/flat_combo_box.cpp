/*
 * Paints a combo box in a flat style when flat is set, and otherwise leaves all painting to
 * QComboBox. Hover, focus and whether the application has an active window decide if the flat box
 * draws a sunken border or a plain one. A left press on the arrow strip marks it pressed until the
 * release, or until the popup closes if it opened. Closing an open popup fires OnCloseUp and
 * closedUp. A disabled flat box takes its parent's window colour and gets its own palette back
 * when enabled again.
 */
#include "controls/ui/flat_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <qdrawutil.h>

#include <algorithm>

TCustomEnhComboBox::TCustomEnhComboBox(QWidget* parent) : QComboBox(parent) {
    // The arrow strip is the style's scroll bar extent plus one pixel; painting and hit testing
    // both use this width.
    m_buttonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
    setAttribute(Qt::WA_Hover);
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TCustomEnhComboBox::SetFlat(bool value) {
    // A repeated value changes nothing, so no frame change or repaint happens.
    if (value == m_flat) return;
    m_flat = value;
    setFrame(!value);
    update();
}

void TCustomEnhComboBox::SetAlwaysShowBorder(bool value) {
    m_alwaysShowBorder = value;
    update();
}

// The popup is never narrower than the box: a drop-down width of 120 on a box 180 wide gives 180.
int TCustomEnhComboBox::DropDownWidth() const { return std::max(m_dropDownWidth, width()); }

void TCustomEnhComboBox::SetDropDownWidth(int width) {
    // The popup is closed before it is resized; hidePopup fires its close-up events only if the
    // popup was open.
    hidePopup();
    m_dropDownWidth = width;
    view()->setMinimumWidth(width);
}

void TCustomEnhComboBox::SetHorizontalExtent(int extent) {
    hidePopup();
    // Negative extents are clamped to 0.
    m_horizontalExtent = std::max(extent, 0);
    ApplyExtent();
}

void TCustomEnhComboBox::ApplyExtent() {
    // The list scrolls sideways over the part of the extent the view cannot show.
    QScrollBar* bar = view()->horizontalScrollBar();
    // With an extent of 500 and a viewport of 300 the range is 0 to 200; an extent narrower than
    // the viewport gives 0 to 0, so there is no sideways scrolling.
    bar->setRange(0, std::max(0, m_horizontalExtent - view()->viewport()->width()));
}

void TCustomEnhComboBox::hidePopup() {
    // Read before the base call hides the view, so a real close can be told apart from a call on a
    // popup that was never open.
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    // Clears the pressed state of the arrow strip.
    m_buttonFlags = 0;
    if (wasOpen) {
        if (OnCloseUp) OnCloseUp(this);
        emit closedUp();
    }
}

bool TCustomEnhComboBox::BorderActive() const {
    if (m_alwaysShowBorder) return true;
    if (!m_mouseIn && !hasFocus()) return false;
    return ShowBorderWhenInactive || QApplication::activeWindow() != nullptr;
}

void TCustomEnhComboBox::paintEvent(QPaintEvent* event) {
    if (!m_flat) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect r = rect();
    painter.fillRect(r, pal.base());
    // A disabled box never draws the sunken border.
    const bool active = BorderActive() && isEnabled();
    if (active)
        qDrawShadePanel(&painter, r, pal, true, 1);
    else
        qDrawPlainRect(&painter, r, pal.color(QPalette::Button));
    // The inner frame is always plain in the button colour; r then loses two pixels on each side
    // in all.
    r.adjust(1, 1, -1, -1);
    qDrawPlainRect(&painter, r, pal.color(QPalette::Button));
    r.adjust(1, 1, -1, -1);

    // The arrow strip; the text never paints over it.
    QRect button(r.right() - m_buttonWidth + 1, r.top(), m_buttonWidth, r.height());
    if (active) {
        qDrawShadePanel(&painter, button, pal, ArrowPressed(), 1, &pal.brush(QPalette::Button));
        // A one-pixel column of base colour separates the text area from the arrow panel.
        painter.fillRect(QRect(button.left() - 1, r.top(), 1, r.height()), pal.base());
    } else {
        painter.fillRect(button, pal.button());
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    // When pressed, the arrow shifts one pixel right and down; it is inset three pixels from the
    // strip.
    arrow.rect = button.translated(ArrowPressed() ? 1 : 0, ArrowPressed() ? 1 : 0).adjusted(3, 3, -3, -3);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);

    painter.setClipRect(QRect(r.left(), r.top(), button.left() - r.left() - 1, r.height()));
    painter.setPen(pal.color(isEnabled() ? QPalette::Text : QPalette::PlaceholderText));
    const QString text = fontMetrics().elidedText(currentText(), Qt::ElideRight, button.left() - r.left() - 4);
    painter.drawText(r.adjusted(2, 0, -m_buttonWidth, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void TCustomEnhComboBox::enterEvent(QEnterEvent* event) {
    QComboBox::enterEvent(event);
    if (!m_flat || !isEnabled()) return;
    if (Tooltip) {
        // The tooltip is set only when the text is wider than the room beside the strip; otherwise
        // it is cleared.
        const bool elided = fontMetrics().horizontalAdvance(currentText()) > width() - m_buttonWidth;
        setToolTip(elided ? currentText() : QString());
    }
    m_mouseIn = true;
    update();
}

void TCustomEnhComboBox::leaveEvent(QEvent* event) {
    QComboBox::leaveEvent(event);
    m_mouseIn = false;
    update();
}

void TCustomEnhComboBox::mousePressEvent(QMouseEvent* event) {
    const QRect button(width() - m_buttonWidth, 0, m_buttonWidth, height());
    if (event->button() == Qt::LeftButton && button.contains(event->position().toPoint())) m_buttonFlags |= 1;
    update();
    QComboBox::mousePressEvent(event);
}

void TCustomEnhComboBox::mouseReleaseEvent(QMouseEvent* event) {
    // A release that leaves the popup closed drops the pressed state; while the popup is open,
    // hidePopup drops it.
    if (!view()->isVisible()) m_buttonFlags = 0;
    update();
    QComboBox::mouseReleaseEvent(event);
}

void TCustomEnhComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (!ShowBorderWhenInactive) update();
}

void TCustomEnhComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (!ShowBorderWhenInactive) update();
}

void TCustomEnhComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() != QEvent::EnabledChange || !m_flat) return;
    // A disabled flat box takes its parent's colour; enabling gives its own back.
    if (!isEnabled()) {
        // m_savedValid makes sure enabling restores only a palette that was actually saved.
        m_savedPalette = palette();
        m_savedValid = true;
        if (parentWidget()) {
            QPalette pal = palette();
            pal.setColor(QPalette::Base, parentWidget()->palette().color(QPalette::Window));
            setPalette(pal);
        }
    } else if (m_savedValid) {
        setPalette(m_savedPalette);
        m_savedValid = false;
    }
}
