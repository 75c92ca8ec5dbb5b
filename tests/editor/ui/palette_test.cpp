// The component palette: tabs and buttons from the generated standard libraries per model,
// discarded duplicates, load results, macros, clicks and Escape.
#include "editor/ui/palette_dock.h"

#include "controls/ui/palette_buttons.h"
#include "editor/palette_host.h"
#include "model/files/library_list.h"
#include "model/files/library_source.h"
#include "model/files/macro.h"
#include "tests/support/scripted_prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Stands in for the palette's host. pageWindow decides what HasPageWindow reports, every block
// passed to PickUpBlock is kept in order, and releases counts the calls to ReleaseFloat.
class RecordingPaletteHost : public TPaletteHost {
public:
    bool pageWindow = false;
    QList<TZkBlock*> pickups;
    int releases = 0;
    bool HasPageWindow() const override { return pageWindow; }
    std::intptr_t PickUpBlock(TZkBlock* block) override {
        pickups << block;
        return 0;
    }
    void ReleaseFloat() override { ++releases; }
};

TDLXBlockRefer Reference(const QString& name, const QString& category) {
    TDLXBlockRefer reference;
    reference.name = name;
    reference.category = category;
    return reference;
}

// A library of Blocks (name, group); Missing names a reference whose block is not in the file.
void WriteLibrary(const QString& path, const QList<std::pair<QString, QString>>& blocks, const QString& missing = {}) {
    // Each (name, group) pair adds a reference and a block with the same name, in the same order,
    // with the note "nota de " plus the name.
    TDLXSource source;
    for (const auto& [name, group] : blocks) {
        source.References.push_back(Reference(name, group));
        auto* block = source.AddNewChild<TZkBlock>();
        block->Name = name;
        block->Note = QStringLiteral("nota de ") + name;
    }
    // The extra reference goes at index 1, after the first block and before the second, and no
    // block matches it. LoadResults relies on this: button A is made, then loading stops at
    // Fantasma, so B never gets a button. At least one block is needed for this insert.
    if (!missing.isEmpty()) source.References.insert(source.References.begin() + 1, Reference(missing, "G"));
    ASSERT_TRUE(source.SaveToFile(path));
}

// Writes a file with one macro of the given name and group, the note "sobre " plus the name, and
// fixed bounds 0, 0, 8, 10.
void WriteMacro(const QString& path, const QString& name, const QString& group) {
    TZkMacroFile file;
    TZkMacro* macro = file.AddNewChild<TZkMacro>();
    macro->Name = name;
    macro->Group = group;
    macro->Note = QStringLiteral("sobre ") + name;
    macro->Bounds = {0, 0, 8, 10};
    ASSERT_TRUE(file.SaveToFile(path));
}

QStringList Tabs(const TFormDockComps& palette) {
    QStringList tabs;
    for (int i = 0; i < palette.PgCtrl->count(); ++i) tabs << palette.PgCtrl->tabText(i);
    return tabs;
}

// A button with an Entry gives that block's name; otherwise its hint is used.
QStringList ButtonNames(const TFormDockComps& palette, const QString& tab) {
    QStringList names;
    for (TButtonSBox* button : palette.BoxOf(palette.FindTab(tab))->Buttons())
        names << (button->Entry ? button->Entry->Name : button->Hint());
    return names;
}

} // namespace

// For each model, a load result of 4 is expected when the package lists no libraries for it.
// Otherwise the expected tabs and buttons are rebuilt from the library files and compared with
// what the palette shows.
TEST(Palette, EachModelShowsTheGroupsAndBlocksOfItsStandardLibraries) {
    ScopedPrompter prompter;
    TDLDPackage package;
    package.FileName = QStringLiteral(VEXA_TEST_INSTALL_DIR "/bin/zkstdpk.dld");
    ASSERT_TRUE(package.LoadFromFile());
    SetLibraryFolder(QStringLiteral(VEXA_TEST_INSTALL_DIR "/Lib"));
    TFormDockComps palette;
    palette.SetLibraryPackage(&package);
    int modelsWithLibraries = 0;
    for (int model : {1, 2, 3}) {
        SCOPED_TRACE(model);
        QStringList libraries;
        package.GetLibraries(model, libraries);
        const int result = palette.LoadDeviceLibraries(model);
        if (libraries.isEmpty()) {
            EXPECT_EQ(result, 4);
            continue;
        }
        ++modelsWithLibraries;
        ASSERT_EQ(result, 0) << prompter->texts().join(" | ").toStdString();
        // Expected from the files themselves: groups in first-seen order, first block of a name.
        QStringList groups;
        std::map<QString, QStringList> names;
        for (const QString& library : libraries) {
            TDLXSource source;
            ASSERT_TRUE(source.LoadFromFile(ExpandLibraryPath(library)));
            for (const TDLXBlockRefer& reference : source.References) {
                const QString group = reference.category.isEmpty() ? QStringLiteral("Outros") : reference.category;
                if (!groups.contains(group, Qt::CaseInsensitive)) groups << group;
                QStringList& list = names[group.toUpper()];
                if (!list.contains(reference.name, Qt::CaseInsensitive)) list << reference.name;
            }
        }
        EXPECT_EQ(Tabs(palette), groups);
        for (const QString& group : groups)
            EXPECT_EQ(ButtonNames(palette, group), names[group.toUpper()]) << group.toStdString();
        EXPECT_EQ(palette.Libraries.size(), size_t(libraries.size()));
    }
    // At least two models must have libraries, so the loop cannot pass by skipping every model.
    EXPECT_GE(modelsWithLibraries, 2);
    SetLibraryFolder(QString());
}

// SOMA in group mat in the second file clashes with Soma in Mat from the first, so it is dropped
// and listed under that library's path, with CRLF line ends and a three-space indent. Livre
// appears in Outros and in E/S; those are different groups, so both copies are kept.
TEST(Palette, DuplicateNamesAreDiscardedAndListedPerLibrary) {
    ScopedPrompter prompter;
    QTemporaryDir dir;
    const QString first = dir.filePath("a.dlx");
    const QString second = dir.filePath("b.dlx");
    WriteLibrary(first, {{"Soma", "Mat"}, {"Livre", ""}, {"Sub", "Mat"}});
    WriteLibrary(second, {{"SOMA", "mat"}, {"Outro", "Mat"}, {"Livre", "E/S"}});
    TFormDockComps palette;
    QStringList memos;
    palette.OnShowMemoWarning = [&](const QString& caption, const QString& label, const QString& text) {
        EXPECT_EQ(caption, "Componente(s) Descartado(s)");
        EXPECT_EQ(label,
                  "O(s) componente(s) abaixo relacionado(s) não foi(ram) incluído(s) no seletor de componentes "
                  "por apresentar(em) Nome duplicado.");
        memos << text;
    };
    EXPECT_EQ(palette.LoadLibrary(first), 0);
    EXPECT_EQ(palette.LoadLibrary(second), 0);
    EXPECT_EQ(memos, QStringList({"Biblioteca: " + second + "\r\n   SOMA\r\n"}));
    EXPECT_EQ(Tabs(palette), QStringList({"Mat", "Outros", "E/S"}));
    EXPECT_EQ(ButtonNames(palette, "Mat"), QStringList({"Soma", "Sub", "Outro"}));
    // Both the tab lookup and the button lookup here succeed with a lower-case spelling.
    TButtonSBox* soma = palette.BoxOf(palette.FindTab("mat"))->FindComponentButton("soma");
    ASSERT_NE(soma, nullptr);
    EXPECT_EQ(soma->Entry, palette.Libraries[0]->FindBlock("Soma")) << "the first library's block is kept";
    EXPECT_EQ(soma->toolTip(), "Soma");
    EXPECT_EQ(soma->statusTip(), "Componente: Soma");
    // Duplicates are reported only through OnShowMemoWarning; no message box is shown.
    EXPECT_TRUE(prompter->boxes.empty());
}

// Result codes: 1 for a missing file, 2 for a file that cannot be read as a library, 3 for a
// reference with no block, and 4 for a model with no libraries.
TEST(Palette, LoadResults) {
    ScopedPrompter prompter;
    QTemporaryDir dir;
    TFormDockComps palette;
    const QString missing = dir.filePath("nada.dlx");
    EXPECT_EQ(palette.LoadLibrary(missing), 1);
    EXPECT_EQ(prompter->texts(), QStringList({"Arquivo de biblioteca \"" + missing + "\" não encontrado."}));

    // Clearing the boxes between cases leaves texts() holding only the newest message.
    prompter->boxes.clear();
    const QString corrupt = dir.filePath("ruim.dlx");
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library at all");
    file.close();
    EXPECT_EQ(palette.LoadLibrary(corrupt), 2);
    EXPECT_EQ(prompter->texts().last(),
              "Um erro inesperado impede que a biblioteca de componentes \"" + corrupt + "\" seja carregada.");

    prompter->boxes.clear();
    const QString broken = dir.filePath("quebrada.dlx");
    WriteLibrary(broken, {{"A", "G"}, {"B", "G"}}, "Fantasma");
    EXPECT_EQ(palette.LoadLibrary(broken), 3);
    EXPECT_EQ(prompter->texts(),
              QStringList({"Um erro inesperado impede que a biblioteca de componentes \"" + broken + "\" seja carregada."}));
    EXPECT_EQ(ButtonNames(palette, "G"), QStringList({"A"})) << "buttons before the bad reference stay";

    // An empty package gives 4 and also clears the tabs and libraries left by earlier loads,
    // including the G tab.
    TDLDPackage empty;
    palette.SetLibraryPackage(&empty);
    EXPECT_EQ(palette.LoadDeviceLibraries(1), 4);
    EXPECT_EQ(palette.PgCtrl->count(), 0);
    EXPECT_TRUE(palette.Libraries.empty());
}

// The three files differ only in the case of their extension, and all three are read. The
// nameless, groupless macro comes first as "(sem nome)" with no header. Motores and motores share
// one header, shown as motores, and Alarme is listed before Partida.
TEST(Palette, MacroFolderScanAddsSortsAndDropsRemovedFiles) {
    ScopedPrompter prompter;
    QTemporaryDir dir;
    WriteMacro(dir.filePath("b.dmb"), "Partida", "Motores");
    WriteMacro(dir.filePath("A.DMB"), "", "");
    WriteMacro(dir.filePath("c.Dmb"), "Alarme", "motores");
    TFormDockComps palette;
    palette.MacroPath = dir.path();
    // An empty argument makes the scan use MacroPath.
    ASSERT_TRUE(palette.LoadMacroFolder(QString()));
    TBtnSBox* box = palette.BoxOf(palette.GetMacroTab(false));
    ASSERT_NE(box, nullptr);
    QStringList layout;
    for (QWidget* item : box->Items())
        layout << (qobject_cast<TButtonGroupBox*>(item) ? "H:" + qobject_cast<TButtonGroupBox*>(item)->Caption
                                                        : qobject_cast<TButtonSBox*>(item)->Hint());
    EXPECT_EQ(layout, QStringList({"(sem nome)", "H:motores", "Alarme", "Partida"}));
    auto* partida = box->FindMacroButton(dir.filePath("b.dmb"));
    ASSERT_NE(partida, nullptr);
    EXPECT_EQ(partida->Description, "sobre Partida");

    // Rescan: a removed file's button goes, a new one comes, no duplicates.
    ASSERT_TRUE(QFile::remove(dir.filePath("b.dmb")));
    WriteMacro(dir.filePath("d.dmb"), "Novo", "");
    ASSERT_TRUE(palette.LoadMacroFolder(dir.path()));
    QStringList hints;
    for (TButtonSBox* button : box->Buttons()) hints << button->Hint();
    EXPECT_EQ(hints, QStringList({"(sem nome)", "Novo", "Alarme"}));

    QFile bad(dir.filePath("e.dmb"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("xx");
    bad.close();
    // One unreadable .dmb file makes the whole scan return false.
    EXPECT_FALSE(palette.LoadMacroFolder(dir.path()));
}

// A click always makes the button current and fills in the description. The block is passed to the
// host only when the host reports a page window.
TEST(Palette, ClicksPickUpOnlyWithAPageWindowAndEscapeReleases) {
    ScopedPrompter prompter;
    QTemporaryDir dir;
    WriteLibrary(dir.filePath("a.dlx"), {{"Soma", "Mat"}});
    WriteMacro(dir.filePath("m.dmb"), "Partida", "");
    TFormDockComps palette;
    palette.resize(300, 400);
    RecordingPaletteHost host;
    palette.SetHost(&host);
    QStringList macroClicks;
    palette.OnMacroClick = [&](TFormDockComps*, const QString& file) { macroClicks << file; };
    ASSERT_EQ(palette.LoadLibrary(dir.filePath("a.dlx")), 0);
    ASSERT_TRUE(palette.LoadMacroFolder(dir.path()));
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    TButtonSBox* block = palette.BoxOf(palette.FindTab("Mat"))->Buttons().first();
    TButtonSBox* macro = palette.BoxOf(palette.GetMacroTab(false))->Buttons().first();

    palette.PgCtrl->setCurrentWidget(palette.FindTab("Mat"));
    QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(host.pickups.isEmpty()) << "no page window: nothing";
    EXPECT_EQ(palette.CurrentButton, block);
    host.pageWindow = true;
    QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(host.pickups.size(), 1);
    EXPECT_EQ(host.pickups[0], block->Entry);
    EXPECT_EQ(palette.lbDescBlkName->text(), "Soma");
    EXPECT_EQ(palette.mmDesc->toPlainText(), "nota de Soma");

    // A macro click passes the macro's file path to OnMacroClick.
    palette.MacroButtonClick(macro);
    EXPECT_EQ(macroClicks, QStringList({dir.filePath("m.dmb")}));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&palette, &escape);
    // Escape is handled by posting an event, so ReleaseFloat runs only once the event loop runs.
    EXPECT_EQ(host.releases, 0) << "posted, not sent";
    QCoreApplication::processEvents();
    EXPECT_EQ(host.releases, 1);

    // A model change reloads: the old tabs and libraries go.
    TDLDPackage package;
    palette.SetLibraryPackage(&package);
    // Switching to a model with no libraries in the package gives 4, and the tabs loaded before
    // it, such as Mat, are gone.
    EXPECT_EQ(palette.LoadDeviceLibraries(2), 4);
    EXPECT_EQ(palette.FindTab("Mat"), nullptr);
}
