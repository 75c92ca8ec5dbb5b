// The generator's mapping of the block table onto model objects and installation files.

#include "model/diagram/primitive.h"
#include "model/files/library_list.h"
#include "model/stream/source_stream.h"
#include "stdlib/library_builder.h"
#include "tests/stdlib/primitive_checks.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zkstd;
using namespace zkstd_test;

namespace {

// Label for SCOPED_TRACE, so a failure inside the loop over all blocks names its block, as "name
// (library, opcode N)".
QString DescribeBlock(const StdBlock& b) {
    return QStringLiteral("%1 (%2, opcode %3)")
        .arg(QString::fromStdString(b.name), QString::fromStdString(b.library))
        .arg(b.code);
}

// The primitive written through the object stream and read back by class name.
std::unique_ptr<TZkPrimitive> RoundTrip(TZkPrimitive& block) {
    // The object is written into an in-memory buffer and read back from the same bytes. The inner
    // scope ends the writing stream and its buffer before reading starts.
    QByteArray data;
    {
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        TZkSourceStream stream(nullptr, out);
        stream.WriteObject(&block);
    }
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    TZkSourceStream stream(nullptr, in);
    std::unique_ptr<TZkSourceObject> back = stream.ReadObject(nullptr);
    // Nothing must be left unread, so the reader consumes exactly what the writer produced.
    EXPECT_EQ(stream.Remaining(), 0);
    // When the object read back is not a primitive, nullptr is returned and `back` frees it.
    // Otherwise release() moves ownership to the returned pointer, so the object is not deleted
    // twice.
    auto* primitive = dynamic_cast<TZkPrimitive*>(back.get());
    if (!primitive) return nullptr;
    back.release();
    return std::unique_ptr<TZkPrimitive>(primitive);
}

// Both the built primitive and its streamed copy are checked, so a field that streaming loses
// shows up as a difference on the second pass only.
TEST(LibraryBuilder, EveryBlockBecomesThePrimitiveTheTableDescribes) {
    const std::vector<Rule> rules = GeneratorRules();
    for (const StdBlock& b : StandardBlocks()) {
        SCOPED_TRACE(DescribeBlock(b).toStdString());
        std::unique_ptr<TZkPrimitive> built = BuildPrimitive(b);
        std::unique_ptr<TZkPrimitive> back = RoundTrip(*built);
        // ASSERT ends the whole test at the first block that does not read back as a primitive.
        ASSERT_NE(back, nullptr);
        for (const TZkPrimitive* p : {built.get(), back.get()}) {
            const QStringList differences = DifferencesFromTable(b, *p);
            EXPECT_TRUE(differences.isEmpty()) << differences.join("; ").toStdString();
            const QStringList violations = CompilerViolations(rules, *p);
            EXPECT_TRUE(violations.isEmpty()) << violations.join("; ").toStdString();
        }
    }
}

TEST(LibraryBuilder, HeaderAndReferencesOfALibrary) {
    const StdLibrary* lib = FindLibrary("zkdnp.dlx");
    ASSERT_NE(lib, nullptr);
    const TDLXHeader h = LibraryHeader(*lib);
    EXPECT_EQ(h.magic, TDLXHeader::kMagic) << "a new header is all zero: the generator sets the magic";
    EXPECT_EQ(h.version, TDLXHeader::kVersion);
    EXPECT_TRUE(CheckLibraryHeader(h, false));
    EXPECT_EQ(h.name, QString::fromStdString(lib->name));
    // This library targets two models, and the third target slot stays zero.
    EXPECT_EQ(h.targets[0], mdl201);
    EXPECT_EQ(h.targets[1], mdl300);
    EXPECT_EQ(h.targets[2], 0);
    // One reference per block of the library, and the library has at least one block.
    EXPECT_EQ(h.referenceCount, int(BlocksOf(*lib).size()));
    EXPECT_GT(h.referenceCount, 0);

    // The library's first block serves as the sample; its reference carries the block's name,
    // category, opcode and reference text.
    const StdBlock& b = *BlocksOf(*lib).front();
    const TDLXBlockRefer r = BlockReference(b);
    EXPECT_EQ(r.name, QString::fromStdString(b.name));
    EXPECT_EQ(r.category, QString::fromStdString(b.category));
    EXPECT_EQ(r.value, b.code);
    EXPECT_EQ(r.text, QString::fromStdString(b.referenceText));
}

TEST(LibraryBuilder, InstallationListAndDeviceFile) {
    ScopedPrompter prompter;
    QTemporaryDir dir;
    const QString bin = dir.filePath("inst/bin"), lib = dir.filePath("inst/Lib");
    QString error;
    ASSERT_TRUE(WriteInstallation(bin, lib, error)) << error.toStdString();

    TDLDPackage package;
    package.FileName = bin + "/zkstdpk.dld";
    ASSERT_TRUE(package.LoadFromFile());
    // QStringList equality is ordered, so each model's stored list must match LibrariesForModel in
    // order as well as in content.
    for (TZkModel model : {mdl200, mdl201, mdl300}) {
        QStringList expected;
        for (const std::string& f : LibrariesForModel(model)) expected << QString::fromStdString(f);
        QStringList stored;
        ASSERT_TRUE(package.GetLibraries(model, stored));
        EXPECT_EQ(stored, expected) << "model " << model;
    }

    // The copied description file must equal its source byte for byte.
    QFile source(QString::fromStdString(StdI2cDescSourcePath())), copy(bin + "/i2c_desc.txt");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), source.readAll());
    for (const StdLibrary& l : StandardLibraries()) {
        TDLXHeader h;
        EXPECT_TRUE(ReadLibraryHeader(lib + "/" + QString::fromStdString(l.file), h)) << l.file;
    }
    EXPECT_TRUE(prompter->boxes.empty());

    // A folder that cannot be made is told, not ignored.
    QFile blocker(dir.filePath("file"));
    // A plain file named "file" makes "file/bin" impossible to create, because a component of that
    // path is not a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(WriteInstallation(dir.filePath("file/bin"), lib, error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
