/*
 * Answers message-box questions from the style bits alone and keeps the one prompter the program
 * asks through. BoxRequest derives its buttons, default and escape result from `style`, so every
 * Prompter implementation reads them the same way. A process-wide slot holds the prompter; it
 * starts with a fallback that prints boxes to standard error and cancels file dialogs.
 * InstallPrompter swaps a new one in.
 */
#include "model/base/prompter.h"

#include <cstdio>

QList<int> BoxRequest::buttons() const {
    // Only the button bits count; an unknown combination falls back to a single OK.
    switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    default: return {IDOK};
    }
}

int BoxRequest::defaultButton() const {
    const QList<int> all = buttons();
    // The default-button bits give an index into the list. MB_YESNO | MB_DEFBUTTON2 gives index 1,
    // which is IDNO. MB_DEFBUTTON3 on that two-button box gives index 2, which is out of range, so
    // the first button is taken.
    const int index = int((style & MB_DEFMASK) >> 8);
    return index < all.size() ? all[index] : all.front();
}

int BoxRequest::escapeButton() const {
    const QList<int> all = buttons();
    if (all.contains(IDCANCEL)) return IDCANCEL;
    // Only a lone OK box is left here, and Escape closes it as OK.
    if (all.size() == 1) return IDOK;
    return 0; // a Yes/No box must be answered
}

namespace {

class StderrPrompter final : public Prompter {
public:
    int showBox(const BoxRequest& box) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.caption), qPrintable(box.text));
        // With no user to ask, the box answers with its default button: Ask with defaultYes true
        // returns true here.
        return box.defaultButton();
    }
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

// The function-local static is created on first use, so the fallback exists before any
// installation.
std::unique_ptr<Prompter>& slot() {
    static std::unique_ptr<Prompter> prompter = std::make_unique<StderrPrompter>();
    return prompter;
}

} // namespace

Prompter& CurrentPrompter() { return *slot(); }

std::unique_ptr<Prompter> InstallPrompter(std::unique_ptr<Prompter> prompter) {
    // A null argument is replaced before the swap, so the slot is never empty and CurrentPrompter
    // can dereference it.
    if (!prompter) prompter = std::make_unique<StderrPrompter>();
    std::swap(slot(), prompter);
    return prompter;
}
