/*
 * Saves a page holding a block and a label to a scratch file, then opens it in a page view window
 * at zoom 7 with dots shown. It checks the window's title, child count, zoom, scroll range and
 * unmodified state. Opening a missing path fails.
 */
#include "editor/ui/edit_page.h"
#include "editor/ui/page_view.h"
#include "tests/support/page_builder.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/test_environment.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(PageView, ShowsOnePageFromItsFile) {
    ScopedPrompter prompter;
    const QString path = QDir(QString::fromLocal8Bit(TestScratchDir())).filePath(QStringLiteral("vista.zkg"));
    {
        TZkPageSource page;
        PageBuilder b(page);
        b.Block("E1", {5, 5, 11, 9});
        b.Label(3, 20, 5);
        ASSERT_TRUE(page.SaveToFile(path));
    }
    TPageViewWindow window;
    ASSERT_TRUE(window.Open(path, 7, true));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("vista.zkg"));
    EXPECT_EQ(window.Editor()->Controller().Page().Count(), 2);
    EXPECT_EQ(window.Editor()->Controller().Zoom(), 7);
    EXPECT_TRUE(window.Editor()->DotsShown());
    EXPECT_EQ(window.Editor()->HorzRange(), 1109);
    EXPECT_FALSE(window.Editor()->Controller().IsModified());

    TPageViewWindow missing;
    EXPECT_FALSE(missing.Open(path + QStringLiteral("x"), 10, false));
    // Counts every box the scripted prompter has seen in the whole test, the first open's
    // included.
    EXPECT_EQ(prompter->boxes.size(), 1u);
}
