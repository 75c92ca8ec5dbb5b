#pragma once

#include "model/files/page_format.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TCommonConfig;
struct TEditorPrefs;

// The preferences dialog "Configurações e Preferências": edits the editor defaults, the
// folders and the options in memory; nothing reaches the settings store before the program
// closes.
class TFormConfigEditor final : public QDialog {
    Q_OBJECT
public:
    // Edits a page format in the page-format dialog; true when the user confirmed it.
    using PageFormatEditor = std::function<bool(TZkPageFormat&)>;

    // Without a page-format editor the "Usar este formato..." button stays disabled.
    TFormConfigEditor(TCommonConfig& config, TEditorPrefs& prefs, PageFormatEditor editPageFormat = {},
                      QWidget* parent = nullptr);

    // Loads the controls from the records (what showing the dialog does).
    void FormShow();
    // Stores everything back and closes with OK.
    void btOkClick();

    QTabWidget* PageControl;
    QLineEdit* edAutor;
    QCheckBox* chkPgViewGrid;
    QCheckBox* chkPgViewSeal;
    QComboBox* cboZoom;
    QPushButton* btNewPageFormat;
    QLineEdit* edLibBasePath;
    QLineEdit* edProjBasePath;
    QLineEdit* edMacroPath;
    QPushButton* btLibBasePath;
    QPushButton* btProjBasePath;
    QPushButton* btMacroPath;
    QCheckBox* chkPreCompShowProgress;
    QCheckBox* chkZLKAutoMonitor;
    QCheckBox* chkZLKAutoStatusAftrerPsw;
    QCheckBox* chkZLKSuccessSendMsg;
    QCheckBox* chkZLKAutoSenhaProg;
    QCheckBox* chkZLKAutoOpen232;
    QCheckBox* chkZLKWarnBefProgram;
    QCheckBox* chkMonitShowInternal;
    QCheckBox* chkWarnDeviceChange;
    QComboBox* cboDispositivoPadrao;
    QCheckBox* chkOutCheckNewVersion;
    QPushButton* btOk;
    QPushButton* btCancel;

    const TZkPageFormat& WorkingPageFormat() const { return m_format; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PickFolder(QLineEdit* edit);

    TCommonConfig& m_config;
    TEditorPrefs& m_prefs;
    PageFormatEditor m_editPageFormat;
    TZkPageFormat m_format;
};
