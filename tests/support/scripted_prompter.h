#pragma once

#include "model/base/prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

// A prompter for tests: records every box and dialog and answers from queues. A box with no
// queued answer takes its default button; a dialog with no queued answer is cancelled.
class ScriptedPrompter final : public Prompter {
public:
    struct Record {
        BoxRequest box;
        int answer;
    };

    int showBox(const BoxRequest& box) override;
    QString openFileName(const FileRequest& request) override;
    QStringList openFileNames(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    QString folderName(const QString& caption, const QString& directory) override;

    std::deque<int> answers;   // IDYES, IDNO, IDCANCEL, IDOK
    std::deque<QString> paths; // answers of file and folder dialogs ("" = cancel)
    std::vector<Record> boxes; // every box shown, in order
    std::vector<FileRequest> fileDialogs;

    // Texts of the boxes shown, for compact assertions.
    QStringList texts() const;
};

// Installs a ScriptedPrompter for the life of the guard and restores the previous prompter.
class ScopedPrompter {
public:
    ScopedPrompter();
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

    ScriptedPrompter* operator->() { return m_prompter; }
    ScriptedPrompter& operator*() { return *m_prompter; }

private:
    ScriptedPrompter* m_prompter;
    std::unique_ptr<Prompter> m_previous;
};
