#pragma once

// The compiler's message log: a memo of at most 500 lines, with Clear and Save. The compile
// window makes it on demand; it frees itself when closed.

#include "controls/ui/dock_framework.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

class TFormAeeCplMessages : public TVexaDockableForm {
    Q_OBJECT
public:
    explicit TFormAeeCplMessages(QWidget* parent = nullptr);

    void btLimparClick();
    void btSalvarClick();

    QPlainTextEdit* mmAeeMessages;
    QWidget* pnCommands;
    QPushButton* btLimpar;
    QPushButton* btSalvar;
    QStatusBar* StatBar;
};

// The log keeps this many lines at most.
constexpr int kAeeCplMessageLines = 500;

// Adds Text as the first line (AtTop) or the last. A full log drops the line at the other end,
// so the newest lines stay.
void AddAeeCplMessage(TFormAeeCplMessages& window, const QString& text, bool atTop);
