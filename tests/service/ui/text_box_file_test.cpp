// Saving a service window's text box: the user may cancel or refuse to overwrite, and the old
// file then stays as it was.
#include "service/ui/text_box_file.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <deque>

#include <gtest/gtest.h>

namespace {
// A file that cannot be opened reads as an empty array.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this helper; the QFile closes when it goes out of scope, so the bytes are
// written before the caller reads them.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST(TextBoxFile, SavesOnlyWhereTheUserAgrees) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("old.txt"));
    const QString fresh = dir.filePath(QStringLiteral("new.txt"));
    const QString question = QStringLiteral("O arquivo indicado já existe.\r\nDeseja sobrecrevê-lo?");
    // Each case gives the path the save dialog returns, the answer to the overwrite question, and
    // the expected result.
    struct Case {
        const char* name;
        QString path;        // the dialog's answer ("" = cancel)
        std::deque<int> box; // the answer to the overwrite question
        bool saved;
        bool asked;
    } cases[] = {
        {"cancelled", QString(), {}, false, false},
        {"new file", fresh, {}, true, false},
        {"overwrite refused", existing, {IDNO}, false, true},
        {"overwrite agreed", existing, {IDYES}, true, true},
    };
    // Each case starts with existing holding "old", fresh absent and a new prompter, so no case
    // sees another's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(existing, "old");
        QFile::remove(fresh);
        ScopedPrompter prompter;
        prompter->paths.push_back(c.path);
        prompter->answers = c.box;
        FileRequest request;
        request.defaultSuffix = QStringLiteral("txt");
        // SaveTextAs reports whether it wrote the file.
        EXPECT_EQ(SaveTextAs(request, QStringLiteral("novo")), c.saved);
        EXPECT_EQ(prompter->texts().contains(question), c.asked);
        if (!c.path.isEmpty()) {
            EXPECT_EQ(Contents(c.path), c.saved ? QByteArray("novo") : QByteArray("old"));
        }
        // fresh may exist only in the case that saved to it.
        EXPECT_EQ(QFile::exists(fresh), c.saved && c.path == fresh);
    }
}
