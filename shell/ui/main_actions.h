#pragma once

// The main window's actions as one table: name, caption, shortcut, category, enabling rule and
// handler (the image is the action's name, shell/program_images.h). Enabling is a pure
// function of a snapshot of the windows, the project and the link, so it can be checked
// without any window.

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

class TFormMain;

// What the enabling rules read, taken at each refresh.
struct ShellState {
    bool Page = false;         // the active child window is a page window
    int Kind = 0;              // its page kind: 0 page, 1 macro page
    bool EditBusy = false;     // its editor draws a conduit, or a pasted or duplicated group floats on it
    bool PageModified = false; // its editor is modified
    bool CanUndo = false;
    bool CanRedo = false;
    std::uint8_t MouseMode = 0; // the main window's mouse-mode flags
    bool Project = false;       // a project is open
    bool ProjectModified = false;
    bool AnyModified = false; // the project or any page window is modified
    int Children = 0;         // child windows of the work area
    bool CW = false;          // the compile and interface window is open
    bool Active = false;      // ... and is the active child
    int ProgramState = 0;     // its program state (0 to 4)
    int CrcState = 0;         // its controller match state (4 = the controller holds the program)
    bool Layout = false;      // it holds a monitoring layout
    bool CWBusy = false;      // it runs a long operation (a send)
    bool Open = false;        // the link is open
    int LinkState = 0;
    bool Monitoring = false;
    bool StatusKnown = false;
    bool HasIHMModule = false;
    bool Graph = false; // the active child is a graphic monitor
    int GraphMode = 0;

    bool HasProgram() const { return CW && ProgramState != 0; }
    bool OkProgram() const { return CW && (ProgramState == 2 || ProgramState == 3); }
    bool CrcOk() const { return CW && CrcState == 4; }
    bool Ready() const { return Open && (LinkState == 4 || LinkState == 7 || LinkState == 8); }
    // The link is busy, or the compile window's session runs a long operation.
    bool Busy() const { return (Open && (LinkState == 3 || LinkState == 5 || LinkState == 6)) || CWBusy; }
};

using ActionRule = bool (*)(const ShellState&);
using ActionHandler = void (*)(TFormMain&);

struct MainActionSpec {
    const char* Name;
    const char* Caption;
    const char* Shortcut; // portable text ("Ctrl+N"); empty for none
    const char* Category;
    ActionRule Rule;       // nullptr: always enabled
    ActionHandler Handler; // nullptr would keep the action disabled; every action of the table has one
    bool Scoped = false;   // the key belongs to the work area (Space, Del, arrows, page keys)
    bool Checkable = false;
};

const std::vector<MainActionSpec>& MainActionTable();
const MainActionSpec* FindMainAction(std::string_view name);
// The rule alone (what the table says), and what the window applies: rule and handler.
bool ActionRuleHolds(const MainActionSpec& action, const ShellState& state);
bool ActionEnabled(const MainActionSpec& action, const ShellState& state);

// A menu or a tool bar: items by action name, "-" a separator, "@Zoom" the zoom sub-menu,
// "@Sair", "@Sobre", "@ManualProtocol", "@FlashCopy" the plain items, "@cboSrdScale" and
// "@cboDevice" the boxes.
struct MainMenuSpec {
    const char* Name;
    const char* Caption;
    std::vector<const char*> Items;
};
struct MainToolBarSpec {
    const char* Name;
    int Tag; // row x 256 + position
    std::vector<const char*> Items;
};
const std::vector<MainMenuSpec>& MainMenuTable();
const std::vector<MainToolBarSpec>& MainToolBarTable();

// The zoom box: the number typed (0 when not a number), raised to 2 and capped at 20.
int ZoomFromText(const QString& text);

// File-dialog filters.
QString FilterProject();
QString FilterSourcePage();
QString FilterPage();
QString FilterProgram();
