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
};

// The project tree (a dockable tool window).
class ProjectTreeWindow {
public:
    virtual ~ProjectTreeWindow() = default;
    // Offers an unsaved project for saving and closes its pages; false keeps the program open.
    virtual bool closeProjectQuery() = 0;
    virtual void closeWindow() = 0;
};

// The compiler messages window (a dockable tool window).
class CompileMessagesWindow {
public:
    virtual ~CompileMessagesWindow() = default;
    virtual void closeWindow() = 0;
};

// The link object.
class LinkObject {
public:
    virtual ~LinkObject() = default;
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
