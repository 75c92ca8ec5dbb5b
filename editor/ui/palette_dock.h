#pragma once

// The component palette "Componentes": the blocks of the libraries of the target model and the
// compiled macros of the macro folder, as buttons on one tab per group. A block click starts
// the floating insertion of a copy of that block; a macro click hands its file to the main
// window. The lower panel describes the block under attention.

#include "controls/ui/dock_framework.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class TBtnSBox;
class TButtonSBox;
class TDLDPackage;
class TDLXSource;
class TPaletteHost;
class TZkBlock;

class TFormDockComps : public TVexaDockableForm {
    Q_OBJECT
public:
    explicit TFormDockComps(QWidget* parent = nullptr);
    ~TFormDockComps() override;

    // The libraries whose blocks the buttons refer to (owned).
    std::vector<std::unique_ptr<TDLXSource>> Libraries;
    // The button last clicked.
    QPointer<TButtonSBox> CurrentButton;
    // The main window's insertion callback for macros (palette, macro file name).
    std::function<void(TFormDockComps*, const QString&)> OnMacroClick;
    // Shows the discarded-blocks window (caption, label, list). The main window sets it to its
    // memo warning window; until then a plain modal window with the list is shown.
    std::function<void(const QString&, const QString&, const QString&)> OnShowMemoWarning;

    void SetHost(TPaletteHost* host) { m_host = host; }
    // The library list the model's libraries come from (not owned).
    void SetLibraryPackage(const TDLDPackage* package) { m_package = package; }
    // The configured macro folder (used when LoadMacroFolder gets none).
    QString MacroPath;

    void ClearPalette();
    QWidget* GetMacroTab(bool create);
    bool AddMacroFile(const QString& path, bool reuse);
    bool LoadMacroFolder(const QString& folder);
    // 0 loaded, 1 file missing, 2 unreadable, 3 unexpected error.
    int LoadLibrary(const QString& path);
    // 4 when the model has no libraries; else 0 when all loaded, 1 when some file was missing
    // and none failed, otherwise the worst failure (2 or 3).
    int LoadDeviceLibraries(int model);
    void ShowBlockDescription(TButtonSBox* button, TZkBlock* block);
    void BlockButtonClick(TButtonSBox* button);
    void MacroButtonClick(TButtonSBox* button);

    QTabWidget* PgCtrl;
    QWidget* pnDescricao;
    QLabel* lbDescBlkName;
    QPlainTextEdit* mmDesc;
    QSplitter* Split;

    // The tab with Caption (compared case-insensitively), or null; and its box.
    QWidget* FindTab(const QString& caption) const;
    TBtnSBox* BoxOf(QWidget* tab) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* AddTab(const QString& caption);
    void PostRelease();

    TPaletteHost* m_host = nullptr;
    const TDLDPackage* m_package = nullptr;
};
