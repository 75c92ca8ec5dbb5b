#include "model/byte_io.h"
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
    const QString other = dir.filePath(QStringLiteral("other"));
    QFile(other).open(QIODevice::WriteOnly);
    const TVersionInformation none(other);
    EXPECT_TRUE(none.FileVersion.isEmpty());
    EXPECT_TRUE(none.TranslationKey.isEmpty());
    EXPECT_EQ(none.Portuguese, 0);
}

TEST(HeaderCheckingLibraryList, ReportsEachBadFileWithItsMessage) {
    QTemporaryDir dir;
    const auto header = [](std::uint32_t magic, std::uint16_t version) {
        QByteArray b;
        ByteWriter w(b);
        w.u32(magic);
        w.u16(version);
        w.i32(0);
        return b;
    };
    struct Row {
        const char* name;
        std::optional<QByteArray> content; // nullopt: no file
        bool ok;
        const char* message;
    } rows[] = {
        {"missing", std::nullopt, false, "O arquivo de lista de bibliotecas de componentes não foi encontrado!"},
        {"short", QByteArray(5, '\x06'), false, nullptr},
        {"wrong magic", header(0xDF218907u, 0x0101), false,
         "O arquivo de lista de bibliotecas não é original deste editor ou está corrompido."},
        {"newer version", header(0xDF218906u, 0x0102), false,
         "A versão indicada no arquivo de lista de bibliotecas não é compatível com este editor."},
        {"good", header(0xDF218906u, 0x0101), true, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScopedPrompter prompter;
        const QString path = dir.filePath(QString::fromLatin1(r.name));
        if (r.content) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*r.content);
        }
        HeaderCheckingLibraryList list;
        list.setFileName(path);
        EXPECT_EQ(list.loadFromFile(), r.ok);
        if (r.message) {
            EXPECT_EQ(prompter->texts(), QStringList(QString::fromUtf8(r.message)));
        } else {
            EXPECT_TRUE(prompter->boxes.empty());
        }
    }
}

} // namespace
