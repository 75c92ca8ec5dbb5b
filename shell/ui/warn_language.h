#pragma once

#include <QDialog>

class QCheckBox;

// The warning shown when the system's language is not Portuguese.
class TFormWarnLanguage final : public QDialog {
    Q_OBJECT
public:
    explicit TFormWarnLanguage(QWidget* parent = nullptr);
    QCheckBox* chkNotAgain;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the warning modally; DoNotShowAgain is the state of its check box.
void ShowLanguageWarning(bool& DoNotShowAgain, QWidget* parent = nullptr);
