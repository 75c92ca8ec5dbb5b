#pragma once

// Mouse events handed to the window system, one at a time, as a person's mouse makes them: the
// top-level window finds the widget under the pointer (entering and leaving widgets on the
// way), a window that a modal dialog blocks gets nothing, and two presses of one button close
// in time and place make a double click. Each event is followed by a turn of the event loop.
// The timestamps come from one clock that only goes forward, shared by every WindowMouse.

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

class WindowMouse {
public:
    // At point P of Widget (its own coordinates), Ms milliseconds after the event before.
    void Press(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton, int ms = 200) {
        m_held |= button;
        Send(widget, p, QEvent::MouseButtonPress, button, ms);
    }
    void Release(QWidget* widget, QPoint p, Qt::MouseButton button = Qt::LeftButton, int ms = 60) {
        m_held &= ~Qt::MouseButtons(button);
        Send(widget, p, QEvent::MouseButtonRelease, button, ms);
    }
    void Move(QWidget* widget, QPoint p, int ms = 20) { Send(widget, p, QEvent::MouseMove, Qt::NoButton, ms); }
    Qt::MouseButtons Held() const { return m_held; }

private:
    void Send(QWidget* widget, QPoint p, QEvent::Type type, Qt::MouseButton button, int ms) {
        QWidget* top = widget->window();
        Clock() += ms;
        qt_handleMouseEvent(top->windowHandle(), QPointF(widget->mapTo(top, p)), QPointF(widget->mapToGlobal(p)), m_held,
                            button, type, Qt::NoModifier, Clock());
        QCoreApplication::processEvents();
    }
    // Far from the timestamps QTest's helpers use, so that none of theirs makes a double click
    // with one of these.
    static int& Clock() {
        static int clock = 1 << 24;
        return clock;
    }

    Qt::MouseButtons m_held = Qt::NoButton;
};
