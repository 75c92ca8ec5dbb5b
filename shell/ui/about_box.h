#pragma once

#include "shell/about_unlock.h"

#include <QDialog>

class QLabel;

// The about box ("Sobre..."): program and compiler versions and the program icon. Typing the
// unlock code anywhere in it shows "MENU QUORIN HABILITADO", posts WM_MAIN_SHOWHIDDENMENU to
// its owner and emits ServiceMenuUnlocked.
class TFormAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TFormAboutBox(QWidget* owner = nullptr);

    QLabel* lbVersion;
    QLabel* lbCompilerVersion;
    QLabel* lbMenuQuorin;
    QLabel* ImgIcone;

Q_SIGNALS:
    void ServiceMenuUnlocked();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormKeyPress(const QString& text);
    TAboutKeyBuffer m_keys;
};
