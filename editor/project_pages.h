#pragma once

// The open project as the page dialogs see it (the project tree implements it): membership by
// file name, adding and removing pages, and their paths.

#include <QString>

class TProjectPages {
public:
    virtual ~TProjectPages() = default;
    // The project file; empty for a project never saved.
    virtual QString ProjectFileName() const = 0;
    virtual bool ContainsPage(const QString& fileName) const = 0;
    virtual bool AddPage(const QString& fileName) = 0;
    virtual bool RemovePage(const QString& fileName) = 0;
    virtual int GetPageCount() const = 0;
    virtual QString GetPagePath(int index) const = 0;
    virtual QString GetPageFullPath(const QString& relative) const = 0;
};
