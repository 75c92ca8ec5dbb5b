/*
 * Reads the version resource of the running program's own file and checks the version, translation
 * key, Portuguese flag and company name the build expects, then checks that a file holding plain
 * text yields empty strings and a zero flag.
 */
#include "model/base/byte_io.h"
#include "platform/program_folder.h"
#include "shell/collaborators.h"
#include "shell/version_information.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(VersionInformation, ReadsTheProgramsOwnVersion) {
    const TVersionInformation own(ProgramFile());
    EXPECT_EQ(own.FileVersion, QStringLiteral(VEXA_TEST_PROJECT_VERSION));
    EXPECT_EQ(own.TranslationKey, QStringLiteral("041604E4"));
    EXPECT_EQ(own.Portuguese, 1);
    EXPECT_EQ(own.CompanyName, QStringLiteral("Quorin"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("other"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(other);
    // The literal is 13 bytes without its terminator, so a short write fails the setup rather than
    // the checks that follow.
    ASSERT_EQ(file.write("not a program"), 13);
    file.close();
    const TVersionInformation none(other);
    EXPECT_TRUE(none.FileVersion.isEmpty());
    EXPECT_TRUE(none.TranslationKey.isEmpty());
    EXPECT_EQ(none.Portuguese, 0);
}

} // namespace
