#pragma once

#include "model/files/library_list.h"

#include <QDialog>
#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;

// Edits the library list per controller model. Edits of one model are kept until the model
// changes or the dialog closes, and are then written to the list file.
class TFormLibPackage : public QDialog {
    Q_OBJECT
public:
    explicit TFormLibPackage(TDLDPackage& package, QWidget* parent = nullptr);

    // Shows the dialog modally; Changed: a save of the list was attempted.
    bool Execute(bool& changed);

    void btIncluirClick();
    void btExcluirClick();
    void btDetalhesClick();
    void btFecharClick();

    // Closing by the window frame or Escape goes the way of "Fechar", so no edit is dropped.
    void reject() override;

    QComboBox* cboTarget;
    QTreeWidget* LvLista;
    QPushButton* btIncluir;
    QPushButton* btExcluir;
    QPushButton* btDetalhes;
    QPushButton* btFechar;

    int CurrentTarget() const { return m_target; }
    bool Pending() const { return m_pending; }
    bool Changed() const { return m_changed; }
    // The working list of paths of the current target.
    const QStringList& Paths() const { return m_paths; }

    // Image index of a row: 1 library read, 2 read error.
    static constexpr int ImageRole = Qt::UserRole + 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cboTargetChange(int index);
    // Reloads the working list of the current target, then the view.
    void LoadTarget();
    void FillView();
    int SelectedRow() const;

    TDLDPackage& m_package;
    QStringList m_paths;
    std::vector<std::optional<TDLXHeader>> m_headers; // per row
    int m_target = 1;
    bool m_pending = false;
    bool m_changed = false;
};
