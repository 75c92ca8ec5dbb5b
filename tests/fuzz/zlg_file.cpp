// A monitoring layout (.zlg) as the compile window loads it: the input is the file's bytes,
// loaded for a small program whose CRC the seeds carry (every question is answered Yes, so a
// layout of another CRC goes through the merge). What was loaded is saved and loaded again and
// must come back the same.

#include "tests/fuzz/fuzz_support.h"

#include "online/monitoring_layout_file.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

constexpr std::uint16_t kCrc = 0x5A17;

QString PathIn(const QString& name) { return QDir(FuzzTempDir()).filePath(name); }

TZLGProgram Program() {
    TZLGProgram p;
    p.EnumNodes = [](const TZkEnumNodeEvent& e) {
        e(QStringLiteral("Nivel"), 40, dtInteger);
        e(QStringLiteral("(interna)"), 42, dtWord);
        e(QStringLiteral("Total"), 44, dtLongInt);
    };
    p.EnumVariables = [](const TZkEnumVariableEvent& e) {
        e(QStringLiteral("Motor"), 40);
        e(QStringLiteral("Bomba"), 41);
    };
    return p;
}

QByteArray Saved(TZLGFile& layout, const QString& name) {
    layout.SetFileName(PathIn(name));
    QFile file(layout.FileName());
    return layout.SaveToFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SameItems(const TZLGFile& a, const TZLGFile& b) {
    if (a.NodeItemCount() != b.NodeItemCount() || a.VariableItemCount() != b.VariableItemCount()) return false;
    for (int i = 0; i < a.NodeItemCount(); ++i)
        if (!(*a.NodeItemAt(i) == *b.NodeItemAt(i))) return false;
    for (int i = 0; i < a.VariableItemCount(); ++i)
        if (!(*a.VariableItemAt(i) == *b.VariableItemAt(i))) return false;
    return true;
}

} // namespace

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TZLGFile plain(kCrc, Program());
    plain.BuildFromProgram();
    seeds.Add(QStringLiteral("plain.zlg"), Saved(plain, QStringLiteral("plain.zlg")));

    TZLGFile edited(kCrc, Program());
    edited.BuildFromProgram();
    edited.SetDescription(QStringLiteral("Máquina 3"));
    edited.SetComments(QStringLiteral("Linha de envase"));
    edited.NodeItemAt(2)->SetHidden(true);
    edited.VariableItemAt(18)->SetHidden(true);
    edited.SortNodes(zlgOrderAlpha);
    edited.SortVariables(zlgOrderType);
    const QByteArray bytes = Saved(edited, QStringLiteral("edited.zlg"));
    seeds.Add(QStringLiteral("edited.zlg"), bytes);
    // Made for another program (the merge) and cut short.
    if (bytes.size() > 8) {
        QByteArray other = bytes;
        other[6] = char(0x01);
        seeds.Add(QStringLiteral("other.zlg"), other);
        seeds.Add(QStringLiteral("cut.zlg"), bytes.left(bytes.size() / 2));
    }
}

void FuzzOneInput(const QByteArray& data) {
    const QString path = PathIn(QStringLiteral("fuzz.zlg"));
    if (!FuzzWriteFile(path, data)) return;
    TZLGFile layout(kCrc, Program());
    bool isNew = false;
    if (!layout.LoadFromFile(path, true, isNew)) return;
    (void)ZLGListEntries(layout);
    for (std::uint8_t order = 0; order < 3; ++order) {
        layout.SortNodes(order);
        layout.SortVariables(order);
    }

    if (Saved(layout, QStringLiteral("again.zlg")).isEmpty()) std::abort();
    TZLGFile again(kCrc, Program());
    if (!again.LoadFromFile(layout.FileName(), true, isNew) || !SameItems(layout, again) ||
        again.Description() != layout.Description() || again.Comments() != layout.Comments())
        std::abort();
}
