#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Message-box style bits, as the window system's message boxes take them.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_BUTTONMASK = 0x000F,
    MB_ICONERROR = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_DEFMASK = 0x0F00,
    MB_SYSTEMMODAL = 0x1000,
    MB_HELP = 0x4000,
};

// Identifiers of the button that closed a box.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// One message box as asked for.
struct BoxRequest {
    QString caption;
    QString text;
    unsigned style = 0;
    int help = 0; // help context; 0 = no Help button

    // The buttons in order (IDOK, IDCANCEL, IDYES, IDNO) and the one that is the default.
    QList<int> buttons() const;
    int defaultButton() const;
    // What pressing Escape or the close box gives; 0 when the box cannot be closed that way.
    int escapeButton() const;
};

// An open or save dialog. The filter is in Qt's form, "Páginas (*.zkg);;Todos (*)", made by
// DialogFilter from the program's table of filters (model/base/file_filters.h).
struct FileRequest {
    QString caption;
    QString directory;
    QString fileName;
    QString filter;
    QString defaultSuffix;
};

// Everything that asks the user: message boxes and file and folder dialogs. The program uses
// the Qt implementation; tests install a scripted one. No other code opens these dialogs.
class Prompter {
public:
    virtual ~Prompter() = default;
    // Shows the box and returns the identifier of the button that closed it.
    virtual int showBox(const BoxRequest& box) = 0;
    // Each returns the chosen path, or an empty text when the user cancelled.
    virtual QString openFileName(const FileRequest& request) = 0;
    virtual QStringList openFileNames(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    virtual QString folderName(const QString& caption, const QString& directory) = 0;
};

// The prompter in use. Until one is installed, boxes go to standard error and take their
// default button, and file dialogs are cancelled.
Prompter& CurrentPrompter();
// Installs a prompter (nullptr restores the fallback) and returns the previous one.
std::unique_ptr<Prompter> InstallPrompter(std::unique_ptr<Prompter> prompter);
