#pragma once

// "Variáveis para IHM": chooses the variables the HMI cursor read-outs show and writes cursor
// values into them. The list holds copies of the compile window's variables; each copy keeps the
// id of its source, so a rebuild of the window's lists meanwhile leaves no dangling reference.

#include "online/ui/element_list_view.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class TCplOnline;

class TFormCplIHMDiplayVars : public QDialog {
    Q_OBJECT
public:
    TFormCplIHMDiplayVars(TCplOnline* online, QWidget* parent = nullptr);

    // The read-outs' current variables (ids of the window's items; 0 none). A preset whose item
    // is no longer listed is dropped.
    void Preset(std::uint64_t idX, std::uint64_t idY);
    std::uint64_t SelectedX() const { return m_x; }
    std::uint64_t SelectedY() const { return m_y; }

    // Buttons "X", "Y", "Limpar selecionadas", "Forçar valores".
    void TakeX();
    void TakeY();
    void ClearSelected();
    void ForceValues();

    TCplZlkElementList* lbVars = nullptr;
    QLabel* pnSelectedVarX = nullptr;
    QLabel* pnSelectedVarY = nullptr;
    QLineEdit* edX = nullptr;
    QLineEdit* edY = nullptr;
    QPushButton* btForce = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill();
    bool Listed(std::uint64_t sourceId) const;
    QString SelectionText(std::uint64_t sourceId) const;
    std::uint64_t SelectedSource() const;
    void Refresh();

    QPointer<TCplOnline> m_online;
    std::uint64_t m_x = 0;
    std::uint64_t m_y = 0;
};
