#include "shell/ui/cursors.h"

#include <QMap>
#include <QPainter>
#include <QPixmap>

namespace {

QMap<int, QCursor>& table() {
    static QMap<int, QCursor> cursors;
    return cursors;
}

// A 32 x 32 cursor drawn in black with a white outline so it shows on any background.
template <typename Draw>
QCursor Drawn(int hotX, int hotY, Draw draw) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 3));
    draw(p);
    p.setPen(QPen(Qt::black, 1));
    draw(p);
    p.end();
    return QCursor(pixmap, hotX, hotY);
}

void Arrow(QPainter& p) {
    p.drawLine(1, 1, 1, 14);
    p.drawLine(1, 1, 10, 10);
    p.drawLine(1, 14, 10, 10);
}

void FourWay(QPainter& p, int cx, int cy, int r) {
    p.drawLine(cx - r, cy, cx + r, cy);
    p.drawLine(cx, cy - r, cx, cy + r);
    p.drawLine(cx - r, cy, cx - r + 3, cy - 3);
    p.drawLine(cx - r, cy, cx - r + 3, cy + 3);
    p.drawLine(cx + r, cy, cx + r - 3, cy - 3);
    p.drawLine(cx + r, cy, cx + r - 3, cy + 3);
    p.drawLine(cx, cy - r, cx - 3, cy - r + 3);
    p.drawLine(cx, cy - r, cx + 3, cy - r + 3);
    p.drawLine(cx, cy + r, cx - 3, cy + r - 3);
    p.drawLine(cx, cy + r, cx + 3, cy + r - 3);
}

} // namespace

void LoadProgramCursors() {
    auto& t = table();
    // A cross hair with a wire leaving it: drawing conduits.
    t[crConduit] = Drawn(8, 8, [](QPainter& p) {
        p.drawLine(8, 1, 8, 15);
        p.drawLine(1, 8, 15, 8);
        p.drawLine(12, 12, 24, 12);
        p.drawLine(24, 12, 24, 24);
    });
    // An arrow carrying a block: floating insertion.
    t[crDragBlock] = Drawn(1, 1, [](QPainter& p) {
        Arrow(p);
        p.drawRect(12, 14, 14, 10);
    });
    // Four arrows over one block, and over two blocks.
    t[crMoveSingle] = Drawn(12, 12, [](QPainter& p) {
        FourWay(p, 12, 12, 10);
        p.drawRect(22, 22, 8, 6);
    });
    t[crMoveMany] = Drawn(12, 12, [](QPainter& p) {
        FourWay(p, 12, 12, 10);
        p.drawRect(20, 20, 8, 6);
        p.drawRect(23, 24, 8, 6);
    });
    // A diagonal double arrow: sizing.
    t[crSizing] = Drawn(15, 15, [](QPainter& p) {
        p.drawLine(4, 4, 26, 26);
        p.drawLine(4, 4, 4, 10);
        p.drawLine(4, 4, 10, 4);
        p.drawLine(26, 26, 26, 20);
        p.drawLine(26, 26, 20, 26);
    });
}

QCursor ScreenCursor(int id) { return table().value(id, QCursor(Qt::ArrowCursor)); }

bool HasScreenCursor(int id) { return table().contains(id); }
