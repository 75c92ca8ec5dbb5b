#pragma once

// TFormSourcePage: the multiple-document child window that shows one page (.zkg) or one macro
// page (.zkm) in its editor, which fills the window. It keeps the page's file name, loads and
// saves the page, turns a macro page into a macro file (.dmb), starts the floating insertion
// of a component or a macro file, and asks before a modified page is closed.
//
// It reports to the main window through the editor's host: WM_SRC_ACTIVATED (posted) when it
// becomes active, WM_SRC_PICKUP (sent) to float an object, and WM_SRC_RELEASE when it
// closes. The release is sent before the window goes, so a float over it never outlives it.

#include "editor/src_messages.h"
#include "editor/ui/edit_page.h"

#include <QMdiSubWindow>
#include <QString>

#include <functional>

// What a new page window takes from the program's preferences.
struct TSourcePageDefaults {
    bool ShowSeal = true;
    bool ShowDots = false;
    int Zoom = 10;
    QString MacroPath; // the configured macro folder, first folder of the macro save dialog
};
// The main window installs the provider; without one the defaults above hold.
void SetSourcePageDefaultsProvider(std::function<TSourcePageDefaults()> provider);

class TFormSourcePage : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TFormSourcePage(TSrcWindowHost* host, QWidget* parent = nullptr);
    ~TFormSourcePage() override;

    TEditPage* Editor() const { return m_editor; }
    const QString& FileName() const { return m_fileName; }
    bool SkipCloseQuery = false;

    void UpdateCaption();
    bool LoadPage(const QString& name);
    bool SavePageTo(const QString& name);
    bool SavePageAs();
    bool SavePage();
    bool SaveAs() { return SavePageAs(); }
    void SetFileName(const QString& name);
    // Closes without asking (the main window's forced close of pages).
    void CloseWithoutQuery();
    // Asks about a modified page; true when the window may close (saved or discarded).
    bool CloseQuery();
    // Builds the macro of a macro page and writes it as a .dmb file; false for other kinds.
    bool SaveAsMacro();
    // Loads a macro file (asked for when Name is empty) and floats its macro block.
    void LoadMacroFile(const QString& name = QString());
    // Floats a new object of the registered class when this page kind allows it.
    void InsertComponent(const QByteArray& className);
    // The block properties of the single selected object.
    void EditSelectedProps();
    // A new page's header (from the new-page dialog): the editor is sized for its paper and
    // the history starts from it.
    void SetPageHeader(const TZkPageHeader& header);
    // The page and macro property dialogs; an Ok is an undo step and repaints. False when
    // nothing changed (cancelled, or not a macro page).
    bool EditPageProps();
    bool EditMacroProps();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::intptr_t Send(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);
    void PostActivated();

    TSrcWindowHost* m_host;
    TEditPage* m_editor;
    QString m_fileName;
};

// The window's title by page kind: "Página Zlk", "Página Macro", else "Página".
QString PageKindTitle(std::uint8_t kind);
