#pragma once

class QLabel;
class QWidget;

// A read-only field of the service and controller windows: a sunken label named `name`.
QLabel* SunkenPanel(QWidget* parent, const char* name);
