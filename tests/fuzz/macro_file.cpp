// Macro files (.dmb); a macro that loads is written back.

#include "tests/fuzz/fuzz_samples.h"
#include "tests/fuzz/fuzz_support.h"

#include "model/files/macro.h"
#include "model/files/page_source.h"

#include <QBuffer>

// A sample macro page is turned into a macro file by BuildFromPage and saved; if either step
// fails, no seed is added.
void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TZkPageSource page;
    page.Kind = TZkPageSource::KindMacroPage;
    FillSampleDiagram(page, true);
    page.MacroInfo.MacroName = QStringLiteral("Macro exemplo");
    TZkMacroFile file;
    if (!file.BuildFromPage(&page)) return;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (file.SaveToStream(out)) seeds.Add(QStringLiteral("sample.dmb"), bytes);
}

void FuzzOneInput(const QByteArray& data) {
    TZkMacroFile file;
    // QBuffer needs a non-const array, hence the copy; a file that loads is saved back so the
    // writer runs too, its result ignored.
    QByteArray copy = data;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    if (!file.LoadFromStream(in)) return;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    file.SaveToStream(out);
}
