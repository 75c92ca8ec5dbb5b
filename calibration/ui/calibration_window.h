#pragma once

// The calibration window: the cells of every phase, the switcher and link buttons and the log,
// over the procedure of calibration/calibration_procedure.h.

#include "calibration/calibration_procedure.h"

#include <QDialog>
#include <QLineEdit>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;

// One value cell.
class TCalibEdit : public QLineEdit {
    Q_OBJECT
public:
    TCalibEdit(int index, const TCalibCell& cell, QWidget* parent);
    int Index() const { return m_index; }
    // Shows the cell's value (or its default text while not measured) and its state's colour.
    void ShowCell(const TCalibCell& cell);

    std::function<void(int index)> OnEntered;
    std::function<void(int index, const QString& text)> OnLeft;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_index;
    bool m_output;
};

// The phase prompt.
class TFormZkCalibFase : public QDialog {
    Q_OBJECT
public:
    TFormZkCalibFase(int phase, QWidget* parent);
    // "Comutador Com/Sem Sinal".
    std::function<void()> OnToggleSignal;
    // The instruction lines of a phase.
    static QStringList Instructions(int phase);
};

class TLinkStateDisplay;

class TFormZkCalibra : public QDialog {
    Q_OBJECT
public:
    // The link of the program (may be null: only files can be loaded then). The .cal files and
    // the calibration program go to `folder`, or the user's data folder when it is empty.
    explicit TFormZkCalibra(TZkNetCommVexa* link, const QString& folder = QString(), QWidget* parent = nullptr);
    ~TFormZkCalibra() override;

    static QString DefaultFolder();

    // "Config.": the link settings dialog of the program, which stores the settings and hands
    // them to the link (the button stays off without it).
    std::function<void()> OnEditLinkSettings;

    TCalibProcedure& Procedure() { return *m_proc; }
    TCalibEdit* Cell(int index) const { return m_cells.at(std::size_t(index)); }
    QComboBox* ModelBox() const { return m_model; }
    QLineEdit* SerialEdit() const { return m_serial; }
    QPushButton* LoadButton() const { return m_load; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* GravarButton() const { return m_gravar; }
    QPlainTextEdit* LogView() const { return m_log; }

private:
    QLayout* BuildHeader();
    QLayout* BuildPhaseGroups();
    QLayout* BuildOptions();
    QLayout* BuildButtons();
    QWidget* BuildLog();
    void FollowProcedure();
    void ShowStates();
    void Refresh();
    void AppendLog(const QString& text);
    void LoadClick();

    std::unique_ptr<TCalibProcedure> m_proc;
    std::array<TCalibEdit*, kCalibCellCount> m_cells{};
    std::array<QPushButton*, 8> m_prepare{};
    std::array<QPushButton*, 8> m_auto{};
    QComboBox* m_model = nullptr;
    QLineEdit* m_serial = nullptr;
    QLineEdit* m_file = nullptr;
    QLabel* m_password = nullptr;
    QLabel* m_status = nullptr;
    QCheckBox* m_useSwitcher = nullptr;
    QCheckBox* m_autoPhases = nullptr;
    QCheckBox* m_autoInputs = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_gravar = nullptr;
    QPushButton* m_monit = nullptr;
    QPushButton* m_config = nullptr;
    TLinkStateDisplay* m_states = nullptr;
    QPushButton* m_average = nullptr;
    QPlainTextEdit* m_log = nullptr;
    QPointer<TFormZkCalibFase> m_prompt;
};
