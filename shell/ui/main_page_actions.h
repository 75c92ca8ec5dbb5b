#pragma once

#include "model/base/data_types.h"
#include "model/files/page_source.h"

#include <QList>
#include <QString>

#include <cstdint>

class MouseModes;
class PaletteWindow;
class ProjectTreeWindow;
class QAction;
class QMainWindow;
class QMdiArea;
class TCommonConfig;
class TFormDockCompileMsg;
class TFormDockPrjSources;
class TFormSourcePage;
class TPreCompiler;
class TSrcWindowHost;
class TZkControl;
struct TCompileMessageRef;

// The page windows of a work area, in the order they were made; the current one; the one of
// a file (file names compared without case).
QList<TFormSourcePage*> PageWindowsOf(const QMdiArea& area);
TFormSourcePage* CurrentPageOf(const QMdiArea& area);
TFormSourcePage* FindPageWindowIn(const QMdiArea& area, const QString& fileName);

// What the page actions read of the main window and ask of it.
class MainPageHost {
public:
    virtual ~MainPageHost() = default;
    // The window: the parent of the dialogs and the target of the posted messages.
    virtual QMainWindow& Window() = 0;
    // The work area of the page windows and what their windows and editors report to.
    virtual QMdiArea& WorkArea() = 0;
    virtual TSrcWindowHost* PageWindowHost() = 0;
    virtual TCommonConfig* Config() const = 0;
    // The tool windows (nullptr when the program has none); MakeProjectTree makes it first.
    virtual ProjectTreeWindow* ProjectTree() const = 0;
    virtual ProjectTreeWindow* MakeProjectTree() = 0;
    virtual TFormDockPrjSources* ProjectTreeForm() const = 0;
    virtual PaletteWindow* Palette() const = 0;
    virtual TFormDockCompileMsg* CompileMessagesForm() const = 0;
    // The target model and the palette's macros (TFormMain::SelectTargetDevice).
    virtual bool SelectTargetDevice(TZkModel model, bool announce) = 0;
    virtual void RefreshMacroList(bool reportError) = 0;
    // The desktop (shell/ui/main_desktop.h).
    virtual void ShowProjectTree() = 0;
    virtual void ShowPalette() = 0;
    virtual void ShowCompileMessages() = 0;
    virtual void SetDockPanelsVisible(bool visible) = 0;
    virtual TPreCompiler* PreCompiler() const = 0;
    virtual MouseModes& Mouse() = 0;
    // The menus (shell/ui/main_menus.h).
    virtual QAction* Action(const char* name) const = 0;
    virtual void RefreshZoomBox() = 0;
};

// What the main window does with pages and projects: page windows made, opened, found and
// closed; the Arquivo, Editar, Página and Projeto actions; and the pre-compile of the active
// page or of the project.
class MainPageActions {
public:
    explicit MainPageActions(MainPageHost& host) : m_host(host) {}
    MainPageActions(const MainPageActions&) = delete;
    MainPageActions& operator=(const MainPageActions&) = delete;

    // Page windows.
    TFormSourcePage* NewPageWindow(std::uint8_t kind);
    // Opens a page file of the kind (a page or a macro page) in a new page window, made active.
    bool OpenPageFile(const QString& fileName, std::uint8_t kind = TZkPageSource::KindPage);
    bool OpenMacroPageFile(const QString& fileName) { return OpenPageFile(fileName, TZkPageSource::KindMacroPage); }
    // Brings the file's page window to the front, or opens the file.
    void OpenPage(const QString& fileName);
    bool OpenProjectFile(const QString& fileName);
    // The palette's insertion callback: the active page window floats the macro file's block.
    void InsertPaletteComponent(const QString& fileName);
    // Shows Control in the page window that holds it, selected and highlighted.
    void ShowBlockInPage(TZkControl* control, const QString& text);
    // The live control a compiler message names (nullptr when its page or the control is gone).
    TZkControl* FindMessageObject(const TCompileMessageRef& ref) const;
    // WM_SRC_CLOSEQUERYALL and WM_SRC_CLOSEPAGES: 0 done, -1 a page refused.
    std::intptr_t CloseQueryAll(bool projectOnly);
    std::intptr_t ClosePages(std::intptr_t mode, const QString& fileName);
    // A page window became active: the docks come back and the tree selects its file.
    void SrcActivated();
    bool AnythingModified() const;
    // Where file dialogs on the project's files start: the open project's folder, else the
    // active page's, else the user's projects folder.
    QString ProjectFilesFolder() const;

    // Arquivo
    void NewProject();
    // Asks to close an open project before another one; true when none is open any more.
    bool CloseProjectFirst();
    void OpenProjectDialog();
    void SaveProject(bool asNew);
    void CloseProject();
    void SaveAll();
    void NewPage();
    void NewMacroPage();
    void LoadPageDialog();
    void SaveActivePageAs();
    void PrintActivePage();
    void ExportActivePage();
    // Editar and Página
    void DuplicateSelection();
    void DeleteKey();
    void EditPageProps();
    void EditMacroProps();
    void SaveAsMacro();
    void ClearHighlights();
    // Projeto
    void AddProjectPage();
    void RemoveProjectPage();
    void EditProjectInfo();
    bool PreCompileActivePage();
    bool PreCompileProject();
    bool RunPreCompiler();
    // Lists the last pre-compile run's messages in the compiler messages window.
    void ReportPreCompileMessages();

private:
    // Shows a page window in front, restored when minimised.
    void ShowPageWindow(TFormSourcePage& page);
    // Clears the compiler messages and the pre-compiler for a run whose program file is named
    // after SourceFile.
    void StartPreCompile(const QString& sourceFile);
    QList<TFormSourcePage*> PageWindows() const { return PageWindowsOf(m_host.WorkArea()); }
    TFormSourcePage* ActiveSourcePage() const { return CurrentPageOf(m_host.WorkArea()); }

    MainPageHost& m_host;
};
