#pragma once

#include "model/files/page_source.h"

#include <QString>

#include <cstdint>

class TFormMain;
class TFormSourcePage;
class TZkControl;
struct TCompileMessageRef;

// What the main window does with pages and projects: page windows made, opened, found and
// closed; the Arquivo, Editar, Página and Projeto actions; and the pre-compile of the active
// page or of the project.
class MainPageActions {
public:
    explicit MainPageActions(TFormMain& main) : m_main(main) {}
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

    TFormMain& m_main;
};
