#pragma once

// The graphic monitor's properties dialog (acquisition mode and file, axes and grid, the
// monitored entries) and the dialog of one entry's caption and colour.

#include "online/ui/graphic_monitor_window.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

class TFormEditNewGraphicWin : public QDialog {
    Q_OBJECT
public:
    TFormEditNewGraphicWin(TFormMonitorVarGr* window, bool isNew, QWidget* parent = nullptr);

    // The mode chosen (-1: none yet) and its file.
    int ChosenMode() const { return m_mode; }
    QString ChosenFile() const;
    // Chooses a mode as a click on its button does (the file dialog of modes 0 and 2 included).
    void ChooseMode(int mode);

    // Buttons of the "Variáveis" page.
    void AddSelected();
    void RemoveSelected();
    void EditSelected();
    // "Selecionar" beside modes 2 and 0.
    void SelectRecordFile();
    void SelectReplayFile();

    void accept() override;

    QTabWidget* PageControl = nullptr;
    QRadioButton* rbLive = nullptr;
    QRadioButton* rbRecord = nullptr;
    QRadioButton* rbReplay = nullptr;
    QLabel* lbRecordFile = nullptr;
    QLabel* lbReplayFile = nullptr;
    QPushButton* btSelRecord = nullptr;
    QPushButton* btSelReplay = nullptr;
    QComboBox* cboIntervalo = nullptr;
    QLineEdit* edMin = nullptr;
    QLineEdit* edMax = nullptr;
    QCheckBox* ckHorizontal = nullptr;
    QCheckBox* ckVertical = nullptr;
    TCplZlkElementList* lbAvailable = nullptr;
    QTableWidget* grColumns = nullptr;
    TCplZlkElementList* lbMonitored = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btRemove = nullptr;
    QPushButton* btProps = nullptr;

private:
    void FillAvailable();
    void FillColumns();
    void RefreshPages();
    std::uint32_t NextColor();

    TFormMonitorVarGr* m_window;
    bool m_new;
    int m_mode = -1;
    QString m_recordFile;
    QString m_replayFile;
    int m_colorCounter = 0;
    bool m_filling = false;
};

class TFormEditMonVarProps : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditMonVarProps(QWidget* parent = nullptr);
    // Shows the entry's caption and colour; Ok stores both. Dates and times refuse with a message.
    bool Execute(TCplMonVar* entry);
    void Prepare(const TCplMonVar& entry);
    void Store(TCplMonVar& entry) const;

    QLineEdit* edDesc = nullptr;
    QComboBox* cbCor = nullptr;
};

// Runs the properties dialog on the window; true on Ok (the window then holds the settings).
bool EditGraphicWindow(TFormMonitorVarGr* window, bool isNew);
