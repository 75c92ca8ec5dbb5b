#include "service/ui/sunken_panel.h"

#include <QLabel>

// Creates a named QLabel, owned by `parent`, with a sunken panel frame.
QLabel* SunkenPanel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}
