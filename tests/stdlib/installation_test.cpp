// The installation the build wrote into its program folder (bin/zkstdpk.dld, Lib/*.dlx): what a
// user's program loads at start and offers in the palette.

#include "model/diagram/primitive.h"
#include "model/files/library_list.h"
#include "model/files/library_source.h"
#include "platform/program_folder.h"
#include "stdlib/block_table.h"
#include "tests/stdlib/primitive_checks.h"
#include "tests/support/scripted_prompter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace zkstd;
using namespace zkstd_test;

namespace {

// The install root comes from a compile-time definition, and both tests build every expected path
// from it.
const QString kInstall = QStringLiteral(VEXA_TEST_INSTALL_DIR);

// Matches library file name and block name exactly, including case, by a linear scan of the block
// table. Returns nullptr when no entry matches.
const StdBlock* TableBlock(const QString& library, const QString& name) {
    for (const StdBlock& b : StandardBlocks())
        if (QString::fromStdString(b.library) == library && QString::fromStdString(b.name) == name) return &b;
    return nullptr;
}

TEST(Installation, EveryListedLibraryLoadsAndHoldsWhatTheCompilerExpects) {
    ScopedPrompter prompter;
    // The tests run from the program folder: the default library folder is the build's Lib/.
    ASSERT_EQ(QDir::cleanPath(ProgramFolder()), QDir::cleanPath(kInstall + "/bin"));
    SetLibraryFolder(QString());

    TDLDPackage package;
    package.FileName = kInstall + "/bin/zkstdpk.dld";
    ASSERT_TRUE(package.LoadFromFile());
    const std::vector<Rule> rules = GeneratorRules();

    // Each model's library list is checked on its own, so tabNames and blocks restart for every
    // model.
    for (TZkModel model : {mdl200, mdl201, mdl300}) {
        SCOPED_TRACE("model " + std::to_string(model));
        QStringList paths;
        ASSERT_TRUE(package.GetLibraries(model, paths));
        ASSERT_FALSE(paths.isEmpty());
        // Block names are compared in capitals, so two entries that differ only in case within one
        // tab count as a repeat, and insert().second is false for them.
        std::set<std::pair<QString, QString>> tabNames; // (tab, name in capitals) over the model's libraries
        int blocks = 0;
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            const QString full = ExpandLibraryPath(path);
            EXPECT_EQ(full, QDir::cleanPath(kInstall + "/Lib/" + path));
            TDLXSource library;
            // Any texts the prompter received while loading are printed with the failure.
            ASSERT_TRUE(library.LoadFromFile(full)) << prompter->texts().join(" | ").toStdString();
            EXPECT_NE(std::find(library.Header.targets.begin(), library.Header.targets.end(), model),
                      library.Header.targets.end())
                << "the library does not name the model it is listed for";
            EXPECT_EQ(library.Header.referenceCount, int(library.References.size()));
            EXPECT_EQ(library.Count(), int(library.References.size()));

            for (const TDLXBlockRefer& r : library.References) {
                SCOPED_TRACE(r.name.toStdString());
                // The cast yields nullptr both when no block has the name and when the block found
                // is not a primitive.
                auto* block = dynamic_cast<TZkPrimitive*>(library.FindBlock(r.name));
                ASSERT_NE(block, nullptr) << "the reference names no block of the library";
                ++blocks;
                EXPECT_EQ(r.value, block->PrimitiveCode);
                const QStringList violations = CompilerViolations(rules, *block);
                EXPECT_TRUE(violations.isEmpty()) << violations.join("; ").toStdString();
                // The table is keyed by the library's file name alone, without its folder.
                const StdBlock* table = TableBlock(QFileInfo(path).fileName(), r.name);
                ASSERT_NE(table, nullptr);
                const QStringList differences = DifferencesFromTable(*table, *block);
                EXPECT_TRUE(differences.isEmpty()) << differences.join("; ").toStdString();
                EXPECT_TRUE(tabNames.insert({r.category, r.name.toUpper()}).second)
                    << "twice in " << r.category.toStdString();
                if (model == mdl200) {
                    // Masking with 0xFF takes the family, as FamilyOf does, and family 54 must not
                    // be installed for mdl200.
                    EXPECT_NE(block->PrimitiveCode & 0xFF, 54) << "no display on the Zlk200";
                }
            }
        }
        // A block counts as expected for a model when its models list contains that model, so
        // blocks must equal this count exactly.
        int expected = 0;
        for (const StdBlock& b : StandardBlocks())
            if (std::find(b.models.begin(), b.models.end(), model) != b.models.end()) ++expected;
        EXPECT_EQ(blocks, expected) << "every table block of the model is installed once";
    }
    // No message box may have been raised during any load.
    EXPECT_TRUE(prompter->boxes.empty());
}

TEST(Installation, DeviceFileIsInstalledBesideTheProgram) {
    // The installed file must match its source byte for byte.
    QFile installed(kInstall + "/bin/i2c_desc.txt"), source(QString::fromStdString(StdI2cDescSourcePath()));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), source.readAll());
}

} // namespace
