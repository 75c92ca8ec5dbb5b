#pragma once

// The open project of the project tree, without its window: the header, the page list, the
// file name and the Modified / ProjectOpen / Loading flags, and every operation on them.
//
// Pages are identified by their file name alone (folder left out, trimmed, case ignored), so
// two pages of one name in different folders are the same page to the project. Stored paths
// are relative to the project's folder; "\" counts as a separator and, on this case-sensitive
// file system, a stored path that does not exist as written is looked up ignoring case, so
// projects made on the original platform open here.
//
// The window (shell/ui/project_tree_dock.h) plugs in what needs it: the project dialog,
// the messages to the main window and the tree itself.

#include "editor/project_pages.h"
#include "shell/project_file.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The file name of a stored or typed page path: after the last "/" or "\", trimmed.
QString PageFileNameOf(const QString& path);
// A path whose folders and file are looked up ignoring case where the path as written does
// not exist; the path as written (cleaned, "\" read as "/") when nothing matches.
QString ResolvePathIgnoringCase(const QString& path);

class TProjectSources final : public TProjectPages {
public:
    TProjectFileHeader Header;
    QStringList Pages; // relative paths as stored
    QString FileName;  // empty for a project never saved
    bool Modified = false;
    bool ProjectOpen = false;
    bool Loading = false;
    // The folder the save dialog opens in; the program's projects folder when empty.
    QString SaveDialogFolder;

    // The entries the tree shows, after the last BuildTree.
    QStringList Shown;

    // Hooks. WM_SRC_CLOSEPAGES (0x53C) to the main window (result below 0 = refused); none = 0.
    std::function<std::intptr_t(std::intptr_t wParam, const QString& file)> OnClosePages;
    // The project dialog on the header and file name; true on OK.
    std::function<bool(bool isNew)> OnEditInfo;
    // The tree: cleared, and rebuilt from Shown.
    std::function<void()> OnTreeChanged;
    // Before a project's pages are listed (the palette is made and shown).
    std::function<void()> OnLoading;

    bool NewProject();
    bool OpenProject(const QString& fileName);
    bool ReadProjectFile(const QString& fileName);
    bool WriteProjectFile(const QString& fileName);
    bool LoadProject();
    bool BuildTree(bool ask);
    bool SaveProject();
    bool SaveProjectAs();
    bool SaveAs() { return SaveProjectAs(); }
    bool CloseProject();
    void DiscardProject();
    bool EditProjectInfo(bool isNew);
    bool AddPage(const QString& fileName) override;
    bool RemovePage(const QString& fileName) override;
    bool RenamePage(const QString& oldName, const QString& newName);
    QString ProjectFileName() const override { return FileName; }
    bool ContainsPage(const QString& fileName) const override { return IndexOfPage(Pages, fileName) >= 0; }
    int GetPageCount() const override { return int(Pages.size()); }
    QString GetPagePath(int index) const override {
        return index >= 0 && index < Pages.size() ? Pages.at(index) : QString();
    }
    QString GetPageFullPath(const QString& relative) const override;
    QString GetPageRelativePath(const QString& absolute) const;
    static int IndexOfPage(const QStringList& list, const QString& fileName);
    static int CountPageName(const QStringList& list, const QString& fileName);
    // Keeps the last entry of each file name.
    static void RemoveDuplicates(QStringList& list);

    // The project's folder (absolute, without a trailing separator); empty without a file name.
    QString ProjectFolder() const;
    // The root node's text: the trimmed name or "Projeto Zlk".
    QString RootText() const;

private:
    void TreeChanged();
    void Clear();
    // Unmodified, without file name, header or pages.
    void Forget();
};
