#pragma once

#include "model/data_types.h"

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

// The pre-compiler; the main window only owns it here.
class PreCompiler {
public:
    virtual ~PreCompiler() = default;
};

// The library list used until the real one is plugged in: it opens the file and checks its
// header (magic 0xDF218906, version up to 0x0101) with the list's own messages; it reads no
// entries, so the palette has no libraries to load from it.
class HeaderCheckingLibraryList final : public LibraryList {
public:
    void setFileName(const QString& fileName) override { m_fileName = fileName; }
    bool loadFromFile() override;

private:
    QString m_fileName;
};
