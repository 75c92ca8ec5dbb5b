#pragma once

#include "model/base/data_types.h"
#include "model/files/library_list.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The parts of the program that the main window creates at start and talks to, each seen
// through the few operations the start, the close and the target-model selection need. The
// program plugs in what exists; tests plug in fakes.

// The library list ("zkstdpk.dld" in the program folder).
class LibraryList {
public:
    virtual ~LibraryList() = default;
    virtual void setFileName(const QString& fileName) = 0;
    // Shows its own message on failure.
    virtual bool loadFromFile() = 0;
};

// The component palette (a dockable tool window).
class PaletteWindow {
public:
    virtual ~PaletteWindow() = default;
    // 0 loaded, 1 one or more libraries missing, anything else unusable.
    virtual int loadModelLibraries(TZkModel model) = 0;
    virtual bool refreshMacroList(const QString& macroFolder) = 0;
    virtual void closeWindow() = 0;
    virtual void showWindow() {}
    // The main window's insertion callback: a macro file chosen in the palette floats on the
    // active page.
    virtual void setInsertCallback(std::function<void(const QString& fileName)> insert) { (void)insert; }
};

// The project tree (a dockable tool window).
class ProjectTreeWindow {
public:
    virtual ~ProjectTreeWindow() = default;
    // Offers an unsaved project for saving and closes its pages; false keeps the program open.
    virtual bool closeProjectQuery() = 0;
    virtual void closeWindow() = 0;
    virtual void showWindow() {}
    // Opens a project file; false when it did not open (the tree told the user why).
    virtual bool openProject(const QString& fileName) {
        (void)fileName;
        return false;
    }
    // The controller model of the open project (0 without a project).
    virtual TZkModel projectModel() const { return 0; }
    // The page file belongs to the open project (file names compared without case).
    virtual bool ownsPage(const QString& fileName) const {
        (void)fileName;
        return false;
    }
    // Selects the page's file in the tree.
    virtual void selectPage(const QString& fileName) { (void)fileName; }
};

// The compiler messages window (a dockable tool window).
class CompileMessagesWindow {
public:
    virtual ~CompileMessagesWindow() = default;
    virtual void closeWindow() = 0;
};

class TZkNetCommVexa;
class TSpecialGrid;

// The link object.
class LinkObject {
public:
    virtual ~LinkObject() = default;
    // The program's communicator (nullptr for a stand-in).
    virtual TZkNetCommVexa* netComm() { return nullptr; }
    virtual void setSettings(const QByteArray& settings) = 0; // the 176-byte record
    virtual void setDriveKind(int kind) = 0;                  // 1 RS-232, 2 TCP/IP, 3 modem
    virtual void setModel(TZkModel model) = 0;
    virtual void setTraceHandler(std::function<void(const QString&)> handler) = 0;
};

// The compile and interface window, while it is open.
class CompileInterfaceWindow {
public:
    virtual ~CompileInterfaceWindow() = default;
    // The window that receives its private messages.
    virtual QObject* messageTarget() = 0;
    virtual void setModel(TZkModel model) = 0;
    // Closes the link, stops monitoring and tells the graphic monitors to stop.
    virtual void closeWindow() = 0;
    // Shows the window (restored when minimised).
    virtual void showWindow() {}
    // Opens a pre-compiled program file (.zlp) in the window.
    virtual void openProgram(const QString& fileName) { (void)fileName; }
    // The program state, TCplProgramState (0 to 4), that the main window's actions test.
    virtual int programState() const { return 0; }
    // The window is still open (it may close itself).
    virtual bool isOpen() const { return true; }
    // A long operation (a send) runs.
    virtual bool busy() const { return false; }
    // The window is the active child of the main window.
    virtual bool isActive() const { return false; }
    virtual void compile() {}
    virtual void closeProgram() {}
    virtual void sendProgram() {}
    virtual void cancelSend() {}
    virtual void sendFirmware() {}
    virtual void configHardware() {}
    // Copies the pre-compiler's message rows (the compile messages window's grid).
    virtual void addPreCompileMessages(const TSpecialGrid& grid) { (void)grid; }
};

// The library list of the program: the list file read through TDLDPackage.
class PackageLibraryList final : public LibraryList {
public:
    void setFileName(const QString& fileName) override { m_package.FileName = fileName; }
    bool loadFromFile() override { return m_package.LoadFromFile(); }
    TDLDPackage& package() { return m_package; }

private:
    TDLDPackage m_package;
};
