/*
 * Describes the main window's commands as tables of data. Each kActions entry gives a name, a
 * caption, a shortcut, a menu group, an enable rule over ShellState and a handler on TFormMain;
 * some entries add two trailing flags. kMenus and kToolBars refer to actions by name. Their lists
 * also hold "-" and names starting with "@", which match no entry in kActions. FindMainAction
 * resolves a name by a linear search, and ActionEnabled requires both a handler and a rule that
 * holds. ZoomFromText and the four filter functions serve the same window's controls and dialogs.
 */
#include "shell/ui/main_actions.h"

#include "editor/ui/edit_page.h"
#include "editor/ui/page_window.h"
#include "link/net_comm_vexa.h"
#include "model/base/file_filters.h"
#include "online/ui/compile_window_online.h"
#include "online/ui/graphic_monitor_window.h"
#include "online/ui/layout_actions.h"
#include "platform/help_service.h"
#include "platform/win_message.h"
#include "shell/collaborators.h"
#include "shell/main_messages.h"
#include "shell/ui/main_form.h"

#include <QMdiArea>

#include <algorithm>

namespace {

// Editing actions act on the active page window.
template <typename F>
void OnPage(TFormMain& m, F f) {
    // Without an active source page nothing runs. Otherwise the callback gets the page together
    // with its editor, so an entry can act on either one.
    if (TFormSourcePage* page = m.ActiveSourcePage()) f(*page, *page->Editor());
}

// Takes a member function pointer, so each compiler entry names only its operation, for example
// &CompileInterfaceWindow::compile.
void Program(TFormMain& m, void (CompileInterfaceWindow::*op)()) {
    CompileInterfaceWindow* window = m.CompileInterface();
    // Without a compile window, or when isOpen is false, the command does nothing, even if the
    // rule enabled it.
    if (window && window->isOpen()) (window->*op)();
}

// Rules shared by several entries. Each one reads only the ShellState snapshot it is given and
// never touches the main window, so evaluating a rule has no side effects.
bool PageOnly(const ShellState& s) { return s.Page; }
bool ProjectOnly(const ShellState& s) { return s.Project; }
// Used by most of the controller commands: the state must be Ready and Active at the same time.
bool ReadyActive(const ShellState& s) { return s.Ready() && s.Active; }
// The two macro connector inserts, the macro properties and the macro compile need a page whose
// Kind equals 1 and no open project; a page of any other Kind disables all four.
bool MacroPageNoProject(const ShellState& s) { return s.Page && s.Kind == 1 && !s.Project; }
bool PageNoProject(const ShellState& s) { return s.Page && !s.Project; }
// The project pre-compile and compile entries are disabled while Busy() holds, so a project build
// cannot start during one already running.
bool ProjectNotBusy(const ShellState& s) { return s.Project && !s.Busy(); }
// Shared by the four layout entries: Active, OkProgram and CrcOk must all hold. Modify and Empty
// also require s.Layout, so those two stay disabled while no layout is set.
bool LayoutBase(const ShellState& s) { return s.Active && s.OkProgram() && s.CrcOk(); }
bool GraphOnly(const ShellState& s) { return s.Graph; }
// The four replay entries need a graph whose GraphMode is 0. Recording instead needs GraphMode 2,
// so the two sets are never enabled at the same time.
bool GraphReplay(const ShellState& s) { return s.Graph && s.GraphMode == 0; }

// A null rule leaves an entry always enabled, as ActionRuleHolds shows. Order matters in the
// compile entries: their handlers run PreCompileActivePage or PreCompileProject first and pass its
// result to CompileInCompiler. acEditDuplicate is enabled only when MouseMode has no bit other
// than mmSelection set: a value equal to mmSelection, or 0, passes. Example: acCommOpen needs the
// link to be closed and Active, with LinkState other than 3.
const std::vector<MainActionSpec> kActions = {
    // Arquivo
    {"acProjNew", "Novo projeto...", "", "Arquivo", nullptr, [](TFormMain& m) { m.PageActions().NewProject(); }},
    {"acProjOpen", "Abrir projeto...", "", "Arquivo", nullptr, [](TFormMain& m) { m.PageActions().OpenProjectDialog(); }},
    {"acProjSave", "Salvar projeto", "", "Arquivo", [](const ShellState& s) { return s.ProjectModified; },
     [](TFormMain& m) { m.PageActions().SaveProject(false); }},
    {"acProjSaveAs", "Salvar projeto como...", "", "Arquivo", ProjectOnly, [](TFormMain& m) { m.PageActions().SaveProject(true); }},
    {"acProjClose", "Fechar projeto", "", "Arquivo", ProjectOnly, [](TFormMain& m) { m.PageActions().CloseProject(); }},
    {"acFileSaveAll", "Salvar tudo", "", "Arquivo", [](const ShellState& s) { return (s.Page || s.Project) && s.AnyModified; },
     [](TFormMain& m) { m.PageActions().SaveAll(); }},
    {"acNewPage", "Nova página", "Ctrl+N", "Arquivo", nullptr, [](TFormMain& m) { m.PageActions().NewPage(); }},
    {"acNewMacroSrc", "Nova macro", "", "Arquivo", [](const ShellState& s) { return !s.Project; },
     [](TFormMain& m) { m.PageActions().NewMacroPage(); }},
    {"acLoadPage", "Abrir ...", "Ctrl+A", "Arquivo", nullptr, [](TFormMain& m) { m.PageActions().LoadPageDialog(); }},
    {"acSavePage", "Salvar", "Ctrl+S", "Arquivo", [](const ShellState& s) { return s.Page && s.PageModified; },
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.SavePage(); }); }},
    {"acSavePageAs", "Salvar como...", "", "Arquivo", PageOnly, [](TFormMain& m) { m.PageActions().SaveActivePageAs(); }},
    {"acFilePrint", "Imprimir...", "", "Arquivo", PageOnly, [](TFormMain& m) { m.PageActions().PrintActivePage(); }},
    {"acFileExport", "Exportar...", "", "Arquivo", PageOnly, [](TFormMain& m) { m.PageActions().ExportActivePage(); }},
    // Editar
    {"acEditUndo", "Desfazer", "Ctrl+Z", "Editar", [](const ShellState& s) { return s.Page && s.CanUndo; },
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage&, TEditPage& e) { e.Controller().Undo(); }); }},
    {"acEditRedo", "Refazer", "Ctrl+Shift+Z", "Editar", [](const ShellState& s) { return s.Page && s.CanRedo; },
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage&, TEditPage& e) { e.Controller().Redo(); }); }},
    {"acEditDuplicate", "Duplicar", "Ctrl+C", "Editar",
     [](const ShellState& s) { return s.Page && (s.MouseMode & std::uint8_t(~mmSelection)) == 0; },
     [](TFormMain& m) { m.PageActions().DuplicateSelection(); }},
    {"acInsTextBox", "Inserir caixa de texto", "Ctrl+F2", "Editar", [](const ShellState& s) { return s.Page && !s.EditBusy; },
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.InsertComponent("TZkTextBox"); }); }},
    {"acInsLabel", "Inserir rótulo", "Ctrl+F3", "Editar",
     [](const ShellState& s) { return s.Page && s.Kind == 0 && !s.EditBusy; },
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.InsertComponent("TZkLabel"); }); }},
    {"acInsMacConIN", "Inserir entrada de macro", "", "Editar", MacroPageNoProject,
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.InsertComponent("TZkMacConnIN"); }); }},
    {"acInsMacConOUT", "Inserir saída de macro", "", "Editar", MacroPageNoProject,
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.InsertComponent("TZkMacConnOUT"); }); }},
    {"acEditDelete", "Excluir", "Del", "Editar", PageOnly, [](TFormMain& m) { m.PageActions().DeleteKey(); }, true},
    {"acSrcCompProps", "Propriedades do componente...", "Space", "Editar", PageOnly,
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.EditSelectedProps(); }); }, true},
    // Pagina
    {"acSrcProps", "Propriedades da página...", "Ctrl+P", "Pagina", PageOnly, [](TFormMain& m) { m.PageActions().EditPageProps(); }},
    {"acSrcGrid", "Grade", "Ctrl+G", "Pagina", PageOnly,
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage&, TEditPage& e) { e.SetShowDots(!e.DotsShown()); }); }, false, true},
    {"acSrcShowSeal", "Selo", "Ctrl+L", "Pagina", PageOnly,
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage&, TEditPage& e) { e.SetShowSeal(!e.SealShown()); }); }, false, true},
    {"acSrcClearHighlight", "Limpa indicadores de erro", "", "Pagina", PageOnly, [](TFormMain& m) { m.PageActions().ClearHighlights(); }},
    // Projeto
    {"acPrjAddPage", "Incluir página Zlk no projeto...", "", "Projeto", ProjectOnly, [](TFormMain& m) { m.PageActions().AddProjectPage(); }},
    {"acPrjRemovePage", "Remover página Zlk do projeto...", "", "Projeto", ProjectOnly,
     [](TFormMain& m) { m.PageActions().RemoveProjectPage(); }},
    {"acProjPreCompile", "Pré-compilar página", "Ctrl+F8", "Projeto", PageNoProject,
     [](TFormMain& m) { m.PageActions().PreCompileActivePage(); }},
    {"acProjPreCompilePrj", "Pré-compilar projeto", "F8", "Projeto", ProjectNotBusy, [](TFormMain& m) { m.PageActions().PreCompileProject(); }},
    {"acProjCompile", "Compilar página (compilador)", "Ctrl+F9", "Projeto", PageNoProject,
     [](TFormMain& m) { m.OnlineActions().CompileInCompiler(m.PageActions().PreCompileActivePage()); }},
    {"acProjCompilePrj", "Compilar projeto (compilador)", "F9", "Projeto", ProjectNotBusy,
     [](TFormMain& m) { m.OnlineActions().CompileInCompiler(m.PageActions().PreCompileProject()); }},
    {"acPrjEditInfo", "Informações do projeto...", "Ctrl+Alt+I", "Projeto", ProjectOnly,
     [](TFormMain& m) { m.PageActions().EditProjectInfo(); }},
    // Macro
    {"acMacroProps", "Propriedades da macro...", "", "Macro", MacroPageNoProject, [](TFormMain& m) { m.PageActions().EditMacroProps(); }},
    {"acSaveAsMacro", "Compilar e salvar macro...", "", "Macro", MacroPageNoProject, [](TFormMain& m) { m.PageActions().SaveAsMacro(); }},
    {"acMacroLoadDMB", "Carregar macro compilada...", "", "Macro", nullptr,
     [](TFormMain& m) { OnPage(m, [](TFormSourcePage& p, TEditPage&) { p.LoadMacroFile(); }); }},
    {"acMacroRefreshList", "Atualiza lista de macros", "", "Macro", nullptr, [](TFormMain& m) { m.RefreshMacroList(true); }},
    // Programa
    {"acProgOpenFile", "Abrir arquivo ZLP no compilador...", "Ctrl+F5", "Programa",
     [](const ShellState& s) { return !s.Open || s.Ready(); }, [](TFormMain& m) { m.OnlineActions().OpenProgramDialog(); }},
    {"acProgClose", "Fechar o arquivo de programa", "", "Programa", [](const ShellState& s) { return s.Active && s.HasProgram(); },
     [](TFormMain& m) { Program(m, &CompileInterfaceWindow::closeProgram); }},
    {"acProgCompilar", "Compilar", "Alt+F9", "Programa", [](const ShellState& s) { return s.HasProgram() && !s.Busy(); },
     [](TFormMain& m) { Program(m, &CompileInterfaceWindow::compile); }},
    {"acProgSendToZLK", "Enviar programa para o Zlk", "", "Programa",
     [](const ShellState& s) { return s.Active && s.OkProgram() && s.Open && !s.Busy(); },
     [](TFormMain& m) { Program(m, &CompileInterfaceWindow::sendProgram); }},
    {"acProgCancelSendToZLK", "Cancela envio de programa", "", "Programa",
     [](const ShellState& s) { return s.Active && s.Open && s.Busy(); },
     [](TFormMain& m) { Program(m, &CompileInterfaceWindow::cancelSend); }},
    {"acProgConfigHardw", "Configuração de hardware...", "", "Programa",
     [](const ShellState& s) { return s.HasProgram() && !s.Busy(); },
     [](TFormMain& m) { Program(m, &CompileInterfaceWindow::configHardware); }},
    {"acProgAeeMsgWindow", "Janela de log do compilador", "", "Programa", nullptr, [](TFormMain& m) { m.Desktop().ShowCompilerLog(); }},
    {"acProgListVars", "Lista de varíaveis e nodos", "", "Programa", [](const ShellState& s) { return s.HasProgram(); },
     [](TFormMain& m) { m.OnlineActions().ListVariables(); }},
    {"acProgLayOutNew", "Novo layout...", "", "Programa", LayoutBase, [](TFormMain& m) { m.OnlineActions().LayoutAction(&TCplLayoutActions::LayoutNew); }},
    {"acProgLayOutLoad", "Carregar layout...", "", "Programa", LayoutBase, [](TFormMain& m) { m.OnlineActions().LayoutAction(&TCplLayoutActions::LayoutLoad); }},
    {"acProgLayOutModify", "Alterar layout...", "", "Programa", [](const ShellState& s) { return LayoutBase(s) && s.Layout; },
     [](TFormMain& m) { m.OnlineActions().LayoutAction(&TCplLayoutActions::LayoutModify); }},
    {"acProgLayOutEmpty", "Não usar layout", "", "Programa", [](const ShellState& s) { return LayoutBase(s) && s.Layout; },
     [](TFormMain& m) { m.OnlineActions().LayoutAction([](TCplLayoutActions& a) { a.LayoutEmpty(); return true; }); }},
    // ZLK
    {"acZLKChangeZKNetAddr", "Alterar endereço ZKNET para comunicação...", "", "ZLK",
     [](const ShellState& s) { return s.CW; }, [](TFormMain& m) { m.OnlineActions().EditNetAddress(); }},
    {"acZLKSendSenhaProg", "Enviar senha de programação", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().SendProgPassword(); }},
    {"acZLKSetSenhaProg", "Definir senha de programação...", "", "ZLK", [](const ShellState& s) { return s.CW; },
     [](TFormMain& m) { m.OnlineActions().EditProgPassword(); }},
    {"acZLKModoNormal", "Solicitar \"modo normal\"", "", "ZLK", ReadyActive,
     [](TFormMain& m) { m.OnlineActions().ControllerCommand(kCtlNormalMode); }},
    {"acZLKModoProg", "Solicitar \"modo programação\"", "", "ZLK", ReadyActive,
     [](TFormMain& m) { m.OnlineActions().ControllerCommand(kCtlProgrammingMode); }},
    {"acZLKStart", "Executar programa", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().ControllerCommand(kCtlRun); }},
    {"acZLKStop", "Parar execução do programa", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().ControllerCommand(kCtlStop); }},
    {"acZLKStatus", "Solicitar status", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().RequestStatus(); }},
    {"acZLKSoftReset", "Reset (soft)", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().ControllerCommand(kCtlSoftReset); }},
    {"acZLKHardReset", "Hard reset", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().HardReset(); }},
    {"acZLKSendFirmw", "Atualizar Firmware para o Zlk", "", "ZLK",
     [](const ShellState& s) { return s.Active && s.Open && !s.Busy(); },
     [](TFormMain& m) { Program(m, &CompileInterfaceWindow::sendFirmware); }},
    {"acZLKMonitStart", "Iniciar monitoração", "", "ZLK", [](const ShellState& s) { return ReadyActive(s) && !s.Monitoring; },
     [](TFormMain& m) { m.OnlineActions().SetMonitoring(true); }, false, true},
    {"acZLKMonitStop", "Parar monitoração", "", "ZLK", [](const ShellState& s) { return ReadyActive(s) && s.Monitoring; },
     [](TFormMain& m) { m.OnlineActions().SetMonitoring(false); }},
    {"acZLKBuffer232", "Consultar buffer RS-232...", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().ShowRS232Buffer(); }},
    {"acZLKLoadRamTable", "Lê tabela em RAM...", "", "ZLK", [](const ShellState& s) { return ReadyActive(s) && s.CrcOk(); },
     [](TFormMain& m) { m.OnlineActions().ShowRamTables(); }},
    {"acZLKIHMCursorVars", "Variáveis de cursor na IHM...", "", "ZLK",
     [](const ShellState& s) { return ReadyActive(s) && s.HasIHMModule; }, [](TFormMain& m) { m.OnlineActions().EditIHMCursorVars(); }},
    {"acZLKSetClock", "Acertar relógio...", "", "ZLK", ReadyActive, [](TFormMain& m) { m.OnlineActions().EditControllerClock(); }},
    // Comunicador
    {"acCommOpen", "Abrir", "Ctrl+F6", "Comunicador",
     [](const ShellState& s) { return !s.Open && s.Active && s.LinkState != 3; }, [](TFormMain& m) { m.OnlineActions().CommOpen(); }},
    {"acCommClose", "Fechar", "Alt+F6", "Comunicador", [](const ShellState& s) { return s.Open && !s.Busy(); },
     [](TFormMain& m) {
         // Closing acts on the link's network object directly by setting it inactive; without a
         // link or a network object the command does nothing, even though its rule requires Open
         // and not Busy.
         if (m.Link() && m.Link()->netComm()) m.Link()->netComm()->SetActive(false);
     }},
    {"acCommConfig", "Configurar comunicador...", "", "Comunicador", [](const ShellState& s) { return !s.Open; },
     [](TFormMain& m) { m.OnlineActions().EditLinkSettings(); }},
    {"acCommFindZLK", "Procurar Zlk...", "", "Comunicador", [](const ShellState& s) { return !s.Busy() && !s.Monitoring; },
     [](TFormMain& m) { m.OnlineActions().ShowSerialSearch(); }},
    {"acCommErrorStat", "Estatísticas de comunicação", "", "Comunicador", nullptr, [](TFormMain& m) { m.OnlineActions().ShowErrorStats(); }},
    // MMC
    {"acMMCConsulta", "Consultar cartão no Zlk...", "", "MMC", [](const ShellState& s) { return s.Active && s.StatusKnown; },
     [](TFormMain& m) { m.OnlineActions().ShowMMCWindow(); }},
    {"acMMCFormat", "Formatar cartão MMC...", "", "MMC", nullptr, [](TFormMain& m) { m.OnlineActions().ShowMMCFormat(); }},
    // MonGraph
    {"acMGrNewWin", "Nova janela de monitoração...", "", "MonGraph", nullptr, [](TFormMain& m) { m.OnlineActions().NewGraphicWindow(); }},
    {"acMGrProps", "Propriedades...", "", "MonGraph", GraphOnly, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.EditProperties(); }); }},
    {"acMGrGo", "Lê dados/Pausa", "", "MonGraph", GraphOnly, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.SetPaused(!g.Paused()); }); }},
    {"acMGrPause", "Pausa", "", "MonGraph", GraphOnly, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.SetPaused(!g.Paused()); }); }},
    {"acMGrCursor", "Cursor", "", "MonGraph", GraphOnly, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.SetCursorMode(!g.CursorMode()); }); }},
    {"acMGrRecord", "Grava", "", "MonGraph", [](const ShellState& s) { return s.Graph && s.GraphMode == 2; },
     [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.SetRecording(!g.Recording()); }); }, false,
     true},
    {"acMGrPgUP", "Retrocede página", "PgUp", "MonGraph", GraphReplay, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.ReplayPageUp(); }); }, true},
    {"acMGrPgDN", "Avança página", "PgDown", "MonGraph", GraphReplay, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.ReplayPageDown(); }); }, true},
    {"acMGrMoveUp", "Retrocede", "Left", "MonGraph", GraphReplay, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.ReplayLineUp(); }); }, true},
    {"acMGrMoveDn", "Avança", "Right", "MonGraph", GraphReplay, [](TFormMain& m) { m.OnlineActions().OnActiveGraph([](TFormMonitorVarGr& g) { g.ReplayLineDown(); }); }, true},
    // Janelas
    {"acViewPrjSource", "Fontes do projeto", "Ctrl+Alt+P", "Janelas", nullptr, [](TFormMain& m) { m.Desktop().ShowProjectTree(); }},
    {"acViewComps", "Biblioteca de componentes", "Ctrl+Alt+C", "Janelas", nullptr, [](TFormMain& m) { m.Desktop().ShowPalette(); }},
    {"acViewCompileMsg", "Mensagens de compilação", "", "Janelas", nullptr, [](TFormMain& m) { m.Desktop().ShowCompileMessages(); }},
    {"acViewTroggleCompSrc", "Alterna janela compilador e fontes", "F5", "Janelas", nullptr,
     [](TFormMain& m) { m.OnlineActions().ToggleCompilerAndSources(); }},
    {"acWinCascade", "Cascata", "", "Janelas", [](const ShellState& s) { return s.Children > 1; },
     [](TFormMain& m) { m.WorkArea()->cascadeSubWindows(); }},
    {"acWinTileHorizontal", "Lado-a-lado horizontal", "", "Janelas", [](const ShellState& s) { return s.Children > 1; },
     [](TFormMain& m) { m.Desktop().TileWindows(Qt::Horizontal); }},
    {"acWinTileVertical", "Lado-a-lado vertical", "", "Janelas", [](const ShellState& s) { return s.Children > 1; },
     [](TFormMain& m) { m.Desktop().TileWindows(Qt::Vertical); }},
    {"acWinOrganizeIcons", "Organizar ícones", "", "Janelas", [](const ShellState& s) { return s.Children > 0; },
     [](TFormMain& m) { m.Desktop().ArrangeIcons(); }},
    {"acWindowRebuildDefaultFloats", "Reposicionar as janelas para o padrão", "", "Janelas", nullptr,
     [](TFormMain& m) { m.Desktop().RebuildDefaultFloats(); }},
    // Config
    {"acCfgLstLibrary", "Lista de bibliotecas...", "", "Config", nullptr, [](TFormMain& m) { m.EditLibraryList(); }},
    {"acCfgConfig", "Configurações e preferências...", "", "Config", nullptr, [](TFormMain& m) { m.EditPreferences(); }},
    // Help
    {"acHlpHelp", "Ajuda...", "", "", nullptr, [](TFormMain&) {
         // Without the help file the service says so (shell/help_notice.h).
         Help().showTopic(100);
     }},
    {"acHlpAcessorios", "Produtos e acessórios...", "", "", nullptr, [](TFormMain& m) { m.Menus().OpenProductsDocument(); }},
    {"acHlpCheckVersion", "Verifica nova versão", "", "", nullptr,
     [](TFormMain& m) { PostWinMessage(&m, WM_MAIN_CHECKVERSION, 1); }},
    // Quorin
    {"acQorCalibracao", "Calibração", "", "Quorin", nullptr, [](TFormMain& m) { m.OnlineActions().ShowCalibration(); }},
};

// Each menu gives an object name, a caption whose "&" marks the mnemonic, and its items in display
// order. Items are action names, "-" entries, or "@" names that match no action in kActions.
const std::vector<MainMenuSpec> kMenus = {
    {"mnArquivo",
     "&Arquivo",
     {"acProjNew", "acProjOpen", "acProjSave", "acProjSaveAs", "acProjClose", "-", "acNewPage", "acNewMacroSrc",
      "acLoadPage", "acSavePage", "acSavePageAs", "acFileSaveAll", "-", "acFilePrint", "acFileExport", "-", "@Sair"}},
    {"mnMacro", "Macr&o", {"acMacroProps", "acSaveAsMacro", "-", "acMacroLoadDMB", "acMacroRefreshList"}},
    {"mnEdit",
     "&Editar",
     {"acEditUndo", "acEditRedo", "-", "acEditDuplicate", "acEditDelete", "-", "acInsTextBox", "acInsLabel", "acInsMacConIN",
      "acInsMacConOUT", "-", "acSrcCompProps"}},
    {"mnProjeto",
     "P&rojeto",
     {"acPrjAddPage", "acPrjRemovePage", "-", "acProjPreCompile", "acProjPreCompilePrj", "-", "acProjCompile",
      "acProjCompilePrj", "-", "acPrjEditInfo"}},
    {"mnPagina", "&Página", {"acSrcProps", "-", "acSrcGrid", "acSrcShowSeal", "@Zoom", "-", "acSrcClearHighlight"}},
    {"mnPrograma",
     "Compila&dor",
     {"acProgOpenFile", "acProgClose", "-", "acProgCompilar", "acProgSendToZLK", "acProgCancelSendToZLK", "-",
      "acProgConfigHardw", "-", "acProgAeeMsgWindow", "acProgListVars", "-", "acProgLayOutNew", "acProgLayOutLoad",
      "acProgLayOutModify", "acProgLayOutEmpty"}},
    {"mnZLK",
     "Zl&k",
     {"acZLKChangeZKNetAddr",
      "acZLKSendSenhaProg",
      "acZLKSetSenhaProg",
      "-",
      "acZLKModoNormal",
      "acZLKModoProg",
      "-",
      "acZLKStart",
      "acZLKStop",
      "-",
      "acZLKStatus",
      "acZLKSoftReset",
      "acZLKHardReset",
      "-",
      "acZLKSendFirmw",
      "-",
      "acZLKMonitStart",
      "acZLKMonitStop",
      "@MonGraph",
      "-",
      "acZLKBuffer232",
      "acZLKLoadRamTable",
      "acZLKIHMCursorVars",
      "acZLKSetClock"}},
    {"mnComm", "Comun&icação", {"acCommOpen", "acCommClose", "-", "acCommConfig", "acCommFindZLK", "-", "acCommErrorStat"}},
    {"mnMonitoracao",
     "Monitoração",
     {"acMGrNewWin", "acMGrProps", "-", "acMGrGo", "acMGrPause", "acMGrRecord", "acMGrCursor", "-", "acMGrPgUP", "acMGrPgDN",
      "acMGrMoveUp", "acMGrMoveDn"}},
    {"mnMMC", "&MMC", {"acMMCConsulta", "acMMCFormat"}},
    {"mnConfig", "&Configurações", {"acCfgLstLibrary", "acCfgConfig"}},
    {"mnWindow",
     "&Janelas",
     {"acViewPrjSource", "acViewComps", "acViewCompileMsg", "acViewTroggleCompSrc", "-", "acWinCascade",
      "acWinTileHorizontal", "acWinTileVertical", "acWinOrganizeIcons", "-", "acWindowRebuildDefaultFloats"}},
    {"mnAjuda", "Ajuda", {"acHlpHelp", "acHlpAcessorios", "-", "acHlpCheckVersion", "-", "@Sobre"}},
    {"mnQuorin", "Quorin", {"acQorCalibracao", "@ManualProtocol", "@FlashCopy"}},
};

// Each tool bar gives an object name, a number and its items in display order. The numbers are all
// distinct across the ten bars. A bar may hold only an "@" name, such as tbarDevice with
// "@cboDevice".
const std::vector<MainToolBarSpec> kToolBars = {
    {"tbarArquivo",
     0,
     {"acProjNew", "-", "acProjOpen", "acProjSave", "-", "acNewPage", "acLoadPage", "acSavePage", "-", "acFileSaveAll"}},
    {"tbarProjeto",
     1,
     {"acPrjAddPage", "acPrjRemovePage", "-", "acProjPreCompile", "acProjPreCompilePrj", "-", "acProjCompile",
      "acProjCompilePrj"}},
    {"tbarEditar",
     2,
     {"acEditUndo", "acEditRedo", "-", "acEditDuplicate", "-", "acInsTextBox", "acInsLabel", "-", "acInsMacConIN",
      "acInsMacConOUT", "-", "acEditDelete", "-", "acSrcCompProps"}},
    {"tbarPagina", 3, {"acSrcProps", "-", "acSrcGrid", "acSrcClearHighlight", "-", "acSrcShowSeal", "-", "@cboSrdScale"}},
    {"tbarDevice", 256, {"@cboDevice"}},
    {"tbarShowCompiler", 257, {"acViewTroggleCompSrc"}},
    {"tbarPrograma",
     258,
     {"acProgOpenFile", "-", "acProgCompilar", "acProgSendToZLK", "acProgCancelSendToZLK", "-", "acProgConfigHardw"}},
    {"tbarZLK",
     259,
     {"acZLKChangeZKNetAddr", "-", "acZLKSendSenhaProg", "-", "acZLKModoNormal", "acZLKModoProg", "-", "acZLKStart",
      "acZLKStop", "-", "acZLKStatus", "acZLKSoftReset", "-", "acZLKMonitStart", "acZLKMonitStop"}},
    {"tbarComm", 260, {"acCommOpen", "acCommClose"}},
    {"tbarMonGraph",
     262,
     {"acMGrNewWin", "-", "acMGrProps", "-", "acMGrGo", "acMGrRecord", "-", "acMGrCursor", "-", "acMGrPgUP", "acMGrPgDN"}},
};

} // namespace

// The three accessors return references to the static tables, which stay valid for the whole run
// of the program and never change.
const std::vector<MainActionSpec>& MainActionTable() { return kActions; }
const std::vector<MainMenuSpec>& MainMenuTable() { return kMenus; }
const std::vector<MainToolBarSpec>& MainToolBarTable() { return kToolBars; }

// Compares the name against each entry in table order and returns the first match. A "-" entry, an
// "@" name or an unknown name gives nullptr, so callers must check the result before using it.
const MainActionSpec* FindMainAction(std::string_view name) {
    for (const MainActionSpec& action : kActions)
        if (name == action.Name) return &action;
    return nullptr;
}

// An entry without a rule always holds, whatever the state.
bool ActionRuleHolds(const MainActionSpec& action, const ShellState& state) { return !action.Rule || action.Rule(state); }

// Both conditions must hold: an entry without a handler stays disabled even when its rule holds.
bool ActionEnabled(const MainActionSpec& action, const ShellState& state) {
    return action.Handler && ActionRuleHolds(action, state);
}

// The text is trimmed, parsed as a whole number and clamped to 2..20. Examples: " 7 " gives 7,
// "50" gives 20, "1" gives 2, and "abc" fails to parse, becomes 0, and so gives 2.
int ZoomFromText(const QString& text) {
    bool ok = false;
    int zoom = text.trimmed().toInt(&ok);
    if (!ok) zoom = 0;
    return std::clamp(zoom, 2, 20);
}

// Each function returns the dialog filter that DialogFilter gives for its kind of file: a project,
// a source page, a page to add, or a program.
QString FilterProject() { return DialogFilter(FileFilter::Project); }
QString FilterSourcePage() { return DialogFilter(FileFilter::SourcePage); }
QString FilterPage() { return DialogFilter(FileFilter::AddPage); }
QString FilterProgram() { return DialogFilter(FileFilter::Program); }
