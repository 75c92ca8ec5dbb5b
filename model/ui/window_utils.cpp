#include "model/ui/window_utils.h"

#include <QApplication>
#include <QMainWindow>
#include <QToolBar>
#include <QVariant>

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
