/*
 * Exercises TDLXSource, the component library file: a TDLXHeader whose last field is the reference
 * count, that many 196-byte TDLXBlockRefer records, then the blocks. SaveToFile stamps the magic
 * and version 0x0101 itself; LoadFromFile checks the header, reads the references and the blocks,
 * and makes the source their owner. A version 0x0100 file is read in its older layout of tagged
 * blocks one after another followed by two zero bytes. Each refused file in these tests raises one
 * message box, collected by the ScopedPrompter.
 */
#include "model/base/byte_io.h"
#include "model/diagram/primitive.h"
#include "model/files/library_source.h"
#include "model/stream/source_stream.h"
#include "tests/support/scripted_prompter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a primitive with a fixed text and one pin named S; owner is null when the block is
// written straight to a stream.
std::unique_ptr<TZkPrimitive> Primitive(TZkSourceObject* owner, const QString& name, std::uint16_t code) {
    auto p = std::make_unique<TZkPrimitive>(owner);
    p->Name = name;
    p->PrimitiveCode = code;
    p->PrimitiveText = QStringLiteral("TIPO \tByte \t$01\r\n");
    p->AddPin()->Socket().Name = QStringLiteral("S");
    return p;
}

// A reference record with a fixed text, matched to a block by name.
TDLXBlockRefer Reference(const QString& name, const QString& category, int value) {
    TDLXBlockRefer r;
    r.name = name;
    r.category = category;
    r.value = value;
    r.text = QStringLiteral("texto");
    return r;
}

class LibrarySource : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // A header-only file with the given version, count and magic; no references or blocks follow.
    static QByteArray header(std::uint16_t version, int count, std::uint32_t magic = TDLXHeader::kMagic) {
        TDLXHeader h;
        h.magic = magic;
        h.version = version;
        h.name = QStringLiteral("Antiga");
        h.targets[0] = 1;
        h.referenceCount = count;
        return h.toBytes();
    }

    QTemporaryDir m_dir;
    ScopedPrompter m_prompter;
};

TEST_F(LibrarySource, RoundTripSetsTheSignatureAndKeepsLongNames) {
    const QString longName(64, u'B');
    TDLXSource source;
    EXPECT_EQ(source.Header.magic, 0u) << "a new header is all zero";
    source.Header.name = QStringLiteral("Básica");
    source.Header.targets[0] = 2;
    source.References = {Reference(longName, QStringLiteral("Temporização"), 6), Reference("Entrada", "E/S", 128)};
    source.Add(Primitive(&source, longName, 6));
    source.Add(Primitive(&source, "Entrada", 128));
    ASSERT_TRUE(source.SaveToFile(path("lib.dlx")));

    QFile f(path("lib.dlx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.left(6), QByteArray("\x06\x9A\xC2\xDF\x01\x01", 6)) << "the writer sets magic and version";
    // The reference count sits at 537, the header's last four bytes, and the first reference name
    // starts right after it, at 541.
    EXPECT_EQ(bytes.mid(537, 4), QByteArray("\x02\0\0\0", 4));
    EXPECT_EQ(bytes.mid(541, 64), QByteArray(64, 'B')) << "64 characters: no NUL";

    TDLXSource back;
    ASSERT_TRUE(back.LoadFromFile(path("lib.dlx")));
    EXPECT_EQ(back.Header.name, QStringLiteral("Básica"));
    EXPECT_EQ(back.Header.targets[0], 2);
    // Version reports the version read from the file.
    EXPECT_EQ(back.Version, 0x0101);
    ASSERT_EQ(back.References.size(), 2u);
    EXPECT_EQ(back.References[0].name, longName);
    EXPECT_EQ(back.References[0].category, QStringLiteral("Temporização"));
    EXPECT_EQ(back.References[1].value, 128);
    ASSERT_EQ(back.Count(), 2);
    auto* first = dynamic_cast<TZkPrimitive*>(back.FindBlock(longName));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, longName);
    EXPECT_EQ(first->PrimitiveCode, 6);
    // Lookup ignores case: "entrada" finds the block named "Entrada".
    EXPECT_NE(back.FindBlock("entrada"), nullptr);
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(LibrarySource, RefusedHeadersAndShortFiles) {
    TDLXSource good;
    good.References = {Reference("A", "T", 1), Reference("B", "T", 2)};
    good.Add(Primitive(&good, "A", 2));
    ASSERT_TRUE(good.SaveToFile(path("good.dlx")));
    QFile f(path("good.dlx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();

    QByteArray manyReferences = bytes;
    // Raises the reference count to 0x7FFFFFFF, far more than the file holds.
    manyReferences.replace(537, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // "short reference" keeps the header, the first 196-byte reference and only 100 bytes of the
    // second.
    const Case cases[] = {
        {"newer version", header(0x0102, 0),
         QStringLiteral("Arquivo de biblioteca de versão incompatível com este editor.")},
        {"wrong magic", header(0x0101, 0, 0xDF345606), QStringLiteral("Arquivo de biblioteca corrompido !")},
        // Files shorter than their header or references are refused with a box, never silently.
        {"short header", bytes.left(540), QStringLiteral("Arquivo de biblioteca corrompido !")},
        {"short reference", bytes.left(541 + 196 + 100), QStringLiteral("Arquivo de biblioteca corrompido !")},
        {"count beyond the file", manyReferences, QStringLiteral("Arquivo de biblioteca corrompido !")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter->boxes.clear();
        TDLXSource source;
        EXPECT_FALSE(source.LoadFromFile(write("bad.dlx", c.bytes)));
        EXPECT_EQ(m_prompter->texts(), QStringList{c.message});
    }
}

TEST_F(LibrarySource, VersionOneHundredReadsTheOldFlatLayout) {
    // Header, one reference, then tagged blocks one after another and two final bytes.
    QByteArray bytes = header(0x0100, 1) + Reference("Velho", "T", 2).toBytes();
    QBuffer blocks;
    blocks.open(QIODevice::WriteOnly);
    {
        // The stream lives only in this scope, which ends before the written data is used.
        TZkSourceStream stream(nullptr, blocks);
        // The blocks are written under 0x0100, the version the header declares.
        stream.SetVersion(0x0100);
        for (const char* name : {"Velho", "Outro"}) {
            // No owner here: after loading, the test expects each block to be owned by the source.
            std::unique_ptr<TZkPrimitive> p = Primitive(nullptr, name, 4);
            stream.WriteObject(p.get());
        }
    }
    bytes += blocks.data() + QByteArray(2, '\0');

    TDLXSource source;
    ASSERT_TRUE(source.LoadFromFile(write("old.dlx", bytes)));
    EXPECT_EQ(source.Version, 0x0100);
    ASSERT_EQ(source.References.size(), 1u);
    ASSERT_EQ(source.Count(), 2);
    auto* old = dynamic_cast<TZkPrimitive*>(source.FindBlock("Velho"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->PrimitiveCode, 4);
    EXPECT_EQ(old->Owner(), &source);
    EXPECT_NE(source.FindBlock("Outro"), nullptr);
    EXPECT_TRUE(m_prompter->boxes.empty()) << "no question for a library";

    // Saved again, it is a current library.
    ASSERT_TRUE(source.SaveToFile(path("new.dlx")));
    TDLXHeader h;
    ASSERT_TRUE(ReadLibraryHeader(path("new.dlx"), h));
    // Saving rewrites the header with version 0x0101, and the new file loads with both blocks.
    EXPECT_EQ(h.version, 0x0101);
    TDLXSource again;
    ASSERT_TRUE(again.LoadFromFile(path("new.dlx")));
    EXPECT_EQ(again.Count(), 2);
}

} // namespace
