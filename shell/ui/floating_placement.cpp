#include "shell/ui/floating_placement.h"

#include "model/ui/window_utils.h"

#include <QWidget>

QPoint& FloatingPlacementPoint() {
    static QPoint point(20, 20);
    return point;
}

void PlaceFloatingForm(QObject* object) {
    auto* control = qobject_cast<QWidget*>(object);
    if (!control) return;
    if (control->width() > 20 && control->height() > 20) return;

    // Corners as (left, top) and (right, bottom), the size being their difference.
    QPoint topLeft(50, 50), bottomRight(250, 250);
    if (auto* owner = qobject_cast<QWidget*>(control->parent())) {
        QPoint& point = FloatingPlacementPoint();
        topLeft = owner->mapToGlobal(point);
        bottomRight = owner->mapToGlobal(point + QPoint(200, 200));
        point += QPoint(25, 25);
    }
    // A floating tool window is a window of its own, kept above its owner.
    QWidget* owner = control->parentWidget();
    control->setParent(owner, Qt::Tool);
    control->setGeometry(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
    // Each one lies further down and right: never past the screen's edge.
    PlaceToolWindow(control);
}
