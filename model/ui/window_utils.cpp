#include "model/ui/window_utils.h"

#include <QApplication>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QToolBar>
#include <QVariant>
#include <QWindow>

#include <algorithm>

int ToolBarTag(const QToolBar* bar) { return bar->property("tag").toInt(); }
void SetToolBarTag(QToolBar* bar, int tag) { bar->setProperty("tag", tag); }

void FitToolBarWidth(QToolBar* bar) {
    // The buttons' widths plus 2; on top of that the bar's own frame, handle and spacing,
    // which the layout's size hint adds, so no button ends up behind the overflow mark.
    bar->setFixedWidth(bar->sizeHint().width() + 2);
}

void ArrangeToolBars(QWidget* host) {
    QList<QToolBar*> bars = host->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (bars.isEmpty()) return;
    for (QToolBar* bar : bars) bar->setFixedWidth(0);
    std::stable_sort(bars.begin(), bars.end(), [](const QToolBar* a, const QToolBar* b) {
        return (ToolBarTag(a) & 0xFFFF) < (ToolBarTag(b) & 0xFFFF);
    });
    int top = 0, left = 0;
    int previousRow = -1;
    int previousHeight = 0;
    for (QToolBar* bar : bars) {
        const int row = (ToolBarTag(bar) >> 8) & 0xFF;
        if (previousRow >= 0 && row != previousRow) {
            top += previousHeight;
            left = 0;
        }
        bar->move(left, top);
        FitToolBarWidth(bar);
        left += bar->width() + 1;
        previousRow = row;
        previousHeight = bar->height();
    }
}

namespace {

bool IsInside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

// The window frame around the client area; none known before the window system drew one.
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace

QWidget* DialogOwner() {
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* active = QApplication::activeWindow();
    // Right after a modal window opens, the window system may not have activated it yet: a box
    // over the window still active then would lie under the modal one, blocked.
    if (active && (!modal || IsInside(active, modal))) return active;
    if (modal) return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

QRect FitInside(const QRect& frame, const QRect& available) {
    QRect r = frame;
    r.setWidth(std::min(r.width(), available.width()));
    r.setHeight(std::min(r.height(), available.height()));
    if (r.right() > available.right()) r.moveRight(available.right());
    if (r.bottom() > available.bottom()) r.moveBottom(available.bottom());
    if (r.left() < available.left()) r.moveLeft(available.left());
    if (r.top() < available.top()) r.moveTop(available.top());
    return r;
}

void PlaceToolWindow(QWidget* window) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const QScreen* screen = nullptr;
    if (window->testAttribute(Qt::WA_Moved)) screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen) screen = owner ? owner->screen() : window->screen();
    if (screen) PlaceToolWindow(window, screen->availableGeometry());
}

void PlaceToolWindow(QWidget* window, const QRect& available) {
    // The size the first show would give it.
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // Before its first show the window has no frame yet: the window it belongs to has the same.
    QMargins margins = FrameMargins(window);
    if (margins.isNull() && owner && owner != window) margins = FrameMargins(owner);
    QRect frame(window->geometry().topLeft() - QPoint(margins.left(), margins.top()), window->size().grownBy(margins));
    QRect placed = frame;
    if (!window->testAttribute(Qt::WA_Moved) && owner && owner != window) placed.moveCenter(owner->frameGeometry().center());
    placed = FitInside(placed, available);
    if (placed == frame) return;
    if (placed.size() != frame.size()) window->resize(placed.size().shrunkBy(margins));
    window->move(placed.topLeft());
}

void FitWindowOnScreen(QWidget* window) {
    const QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen) screen = window->screen();
    if (screen) FitWindowOnScreen(window, screen->availableGeometry());
}

void FitWindowOnScreen(QWidget* window, const QRect& available) {
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QMargins margins = FrameMargins(window);
    const QRect frame = window->geometry().marginsAdded(margins);
    const QRect placed = FitInside(frame, available);
    if (placed == frame) return;
    // Placed by its client area, as its bounds are given (a move would place the frame instead).
    window->setGeometry(placed.marginsRemoved(margins));
}

namespace {

// Fits its window on the window's first exposure, then goes.
class FitOnExpose final : public QObject {
public:
    FitOnExpose(QWidget* window, QWindow* handle) : QObject(handle), m_window(window), m_handle(handle) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed()) {
            m_done = true;
            if (m_window) FitWindowOnScreen(m_window);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QWindow* m_handle;
    bool m_done = false;
};

} // namespace

void FitWindowOnScreenWhenFramed(QWidget* window) {
    FitWindowOnScreen(window);
    if (QWindow* handle = window->windowHandle(); handle && !handle->isExposed())
        handle->installEventFilter(new FitOnExpose(window, handle));
}
