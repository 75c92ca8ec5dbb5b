#pragma once

#include <QPoint>

class QObject;

// The point, shared by the whole program, where the next too-small floating tool window is
// placed: (20, 20) at start, 25 pixels further right and down after each placement.
QPoint& FloatingPlacementPoint();

// Re-floats a restored tool window that is 20 pixels wide or high or smaller at 200 x 200:
// at the placement point in its owner's client coordinates when the owner is a widget, else at
// (50, 50)-(250, 250) on the screen.
void PlaceFloatingForm(QObject* control);
