/*
 * Answers prompts from queues a test fills and logs every request. A box takes the front answer or
 * else its default button, a dialog takes the front path, and ScopedPrompter swaps the scripted
 * prompter in for its lifetime.
 */
#include "tests/support/scripted_prompter.h"

int ScriptedPrompter::showBox(const BoxRequest& box) {
    int answer = box.defaultButton();
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    boxes.push_back({box, answer});
    return answer;
}

namespace {
QString NextPath(std::deque<QString>& paths) {
    if (paths.empty()) return {};
    QString p = paths.front();
    paths.pop_front();
    return p;
}
} // namespace

QString ScriptedPrompter::openFileName(const FileRequest& request) {
    fileDialogs.push_back(request);
    return NextPath(paths);
}

QStringList ScriptedPrompter::openFileNames(const FileRequest& request) {
    fileDialogs.push_back(request);
    const QString p = NextPath(paths);
    // Several files come as one queued entry joined by '|': "a.txt|b.txt" gives two names, and ""
    // gives none.
    return p.isEmpty() ? QStringList() : p.split(u'|');
}

QString ScriptedPrompter::saveFileName(const FileRequest& request) {
    fileDialogs.push_back(request);
    return NextPath(paths);
}

QString ScriptedPrompter::folderName(const QString& caption, const QString& directory) {
    // A folder dialog is logged as a FileRequest holding only its caption and directory.
    FileRequest r;
    r.caption = caption;
    r.directory = directory;
    fileDialogs.push_back(r);
    return NextPath(paths);
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const Record& r : boxes) out << r.box.text;
    return out;
}

ScopedPrompter::ScopedPrompter() {
    auto p = std::make_unique<ScriptedPrompter>();
    // The raw pointer is taken before ownership moves to InstallPrompter, which hands back the
    // prompter it replaces so the destructor can reinstall it.
    m_prompter = p.get();
    m_previous = InstallPrompter(std::move(p));
}

ScopedPrompter::~ScopedPrompter() { InstallPrompter(std::move(m_previous)); }
