// Fuzz target: the project file reader (TProjectSources::ReadProjectFile), then the list
// clean-up and the path look-ups an open does with what was read.
// Built with clang's libFuzzer (-fsanitize=fuzzer,address,undefined) and linked with
// vexa_shell; libFuzzer calls LLVMFuzzerTestOneInput with each input as the file's bytes.

#include "model/base/prompter.h"
#include "shell/project_sources.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class NoPrompter final : public Prompter {
public:
    int showBox(const BoxRequest& box) override { return box.defaultButton(); }
    QString openFileName(const FileRequest&) override { return {}; }
    QStringList openFileNames(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool installed = (InstallPrompter(std::make_unique<NoPrompter>()), true);
    (void)installed;
    const QString path = dir.filePath(QStringLiteral("fuzz.zkp"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TProjectSources project;
    project.FileName = path;
    if (project.ReadProjectFile(path)) {
        TProjectSources::RemoveDuplicates(project.Pages);
        for (const QString& page : project.Pages) (void)project.GetPageFullPath(page);
        (void)project.Header.toBytes();
    }
    return 0;
}
