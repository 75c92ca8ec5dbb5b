// The page window: captions, save, save as, reopen, the close query, macro files and the
// insertion of components.

#include "editor/ui/page_window.h"
#include "model/diagram/macro_pin.h"
#include "model/files/macro.h"
#include "tests/support/page_builder.h"
#include "tests/support/recording_src_host.h"
#include "tests/support/scripted_prompter.h"

#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An unreadable or missing file yields empty bytes, so comparisons on a file that never existed
// still work.
QByteArray Bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SourcePage : public ::testing::Test {
protected:
    // The area must be exposed before pages are added, or shown windows and captions would not be
    // settled when the tests read them.
    SourcePage() {
        mdi.resize(800, 600);
        mdi.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&mdi));
    }
    ~SourcePage() override {
        // Draw leaves pages modified, so without SkipCloseQuery closing them here would ask the
        // prompter to save.
        for (QMdiSubWindow* w : mdi.subWindowList()) static_cast<TFormSourcePage*>(w)->SkipCloseQuery = true;
        mdi.closeAllSubWindows();
        Flush();
    }
    // Deferred deletes are sent explicitly so closed windows are really destroyed.
    // CloseQueryByAnswer relies on this to see its QPointer go null.
    static void Flush() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The kind is set before UpdateCaption because the caption's prefix depends on it (kind 1
    // reads as a macro page).
    TFormSourcePage* NewPage(std::uint8_t kind = TZkPageSource::KindPage) {
        auto* page = new TFormSourcePage(&host);
        page->Editor()->SetPageKind(kind);
        page->UpdateCaption();
        mdi.addSubWindow(page);
        page->show();
        return page;
    }
    // A page with one wired block pair.
    static void Draw(TEditPage* e) {
        PageBuilder b(e->Controller().Page());
        TZkBlock* a = b.Block("E1", {5, 5, 11, 9});
        TZkConnection* out = b.Pin(a, "S", 6, 2, TZkDirection(1));
        TZkBlock* s = b.Block("S1", {20, 5, 26, 9});
        TZkConnection* in = b.Pin(s, "E", 0, 2, TZkDirection(0));
        b.Wire(out, in);
        e->Controller().Page().SetCanvas(&e->Canvas());
        // PageBuilder adds objects past the controller's edit path, so the page is marked modified
        // by hand. Save tests then expect the flag cleared.
        e->Controller().SetModified();
    }
    QString File(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Declared before mdi so they outlive it: members are destroyed in reverse order, so the page
    // windows go before the host, the temporary dir and the scripted prompter.
    ScopedPrompter prompter;
    QTemporaryDir dir;
    RecordingSrcHost host;
    QMdiArea mdi;
};

TEST_F(SourcePage, CaptionsByKindAndFileName) {
    struct Case {
        std::uint8_t kind;
        const char* file;
        const char* caption;
    };
    // The expected captions cut a name at its first dot ("a.b.zkg" gives "a"), keep a name that
    // starts with its dot whole, and show "Sem nome" when there is no file.
    for (const Case& k : {Case{0, "", "Página Zlk - Sem nome"}, Case{1, "", "Página Macro - Sem nome"},
                          Case{0, "/tmp/x/a.b.zkg", "Página Zlk - a"}, Case{0, "/tmp/x/.zkg", "Página Zlk - .zkg"},
                          Case{1, "/tmp/x/Controle.zkm", "Página Macro - Controle"}}) {
        TFormSourcePage* page = NewPage(k.kind);
        page->SetFileName(QString::fromUtf8(k.file));
        EXPECT_EQ(page->windowTitle().toStdString(), k.caption);
    }
}

TEST_F(SourcePage, SaveAsThenReopenGivesIdenticalBytes) {
    TFormSourcePage* page = NewPage();
    Draw(page->Editor());
    prompter->paths = {File("um.zkg")};
    // With no name yet, SavePage opens the file dialog, which takes its answer from
    // prompter->paths and must suggest the zkg suffix.
    ASSERT_TRUE(page->SavePage()); // no name yet: the dialog
    ASSERT_EQ(prompter->fileDialogs.size(), 1u);
    EXPECT_EQ(prompter->fileDialogs[0].defaultSuffix.toStdString(), "zkg");
    EXPECT_EQ(page->FileName(), File("um.zkg"));
    EXPECT_FALSE(page->Editor()->Controller().IsModified());
    EXPECT_EQ(page->windowTitle().toStdString(), "Página Zlk - um");

    TFormSourcePage* again = NewPage();
    ASSERT_TRUE(again->LoadPage(File("um.zkg")));
    // The two blocks and the wire Draw made.
    EXPECT_EQ(again->Editor()->Controller().Page().Count(), 3);
    ASSERT_TRUE(again->SavePageTo(File("dois.zkg")));
    // Equal bytes show that a load followed by a save loses nothing.
    EXPECT_EQ(Bytes(File("dois.zkg")), Bytes(File("um.zkg")));

    // A failed load keeps no name.
    TFormSourcePage* broken = NewPage();
    // nada.zkg is never created, so the load fails.
    EXPECT_FALSE(broken->LoadPage(File("nada.zkg")));
    EXPECT_TRUE(broken->FileName().isEmpty());
}

TEST_F(SourcePage, SaveAsOverAnExistingFileNeedsAYes) {
    TFormSourcePage* page = NewPage();
    Draw(page->Editor());
    QFile existing(File("velho.zkg"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("antigo");
    existing.close();
    prompter->paths = {File("velho.zkg")};
    // No at the overwrite question leaves the old bytes and makes SavePageAs return false. The
    // second attempt answers Yes and overwrites.
    prompter->answers = {IDNO};
    EXPECT_FALSE(page->SavePageAs());
    EXPECT_EQ(Bytes(File("velho.zkg")), QByteArray("antigo"));
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(prompter->boxes[0].box.text.toStdString(), "O arquivo indicado já existe.\r\n\r\nDeseja substituí-lo?");
    prompter->paths = {File("velho.zkg")};
    prompter->answers = {IDYES};
    EXPECT_TRUE(page->SavePageAs());
    EXPECT_NE(Bytes(File("velho.zkg")), QByteArray("antigo"));
}

TEST_F(SourcePage, CloseQueryByAnswer) {
    struct Case {
        const char* name;
        bool modified;
        bool named;
        std::deque<int> answers;
        std::deque<QString> paths;
        bool closes;
        bool saved;
        int boxes;
    };
    // Each row gives the modified and named state, the scripted answers and dialog paths, and the
    // expected close, save and box count. Cancel keeps the window open, and an empty path from the
    // dialog after Yes counts as a cancel too.
    const std::vector<Case> cases{
        {"unmodified", false, true, {}, {}, true, false, 0},
        {"cancel", true, true, {IDCANCEL}, {}, false, false, 1},
        {"no", true, true, {IDNO}, {}, true, false, 1},
        {"yes", true, true, {IDYES}, {}, true, true, 1},
        {"yes, unnamed, dialog cancelled", true, false, {IDYES}, {QString()}, false, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TFormSourcePage* page = NewPage();
        // The QPointer turns null only when the closed window is deleted, which is how a close is
        // observed.
        QPointer<TFormSourcePage> alive(page);
        Draw(page->Editor());
        const QString file = File("fecha.zkg");
        if (k.named) {
            ASSERT_TRUE(page->SavePageTo(file));
        }
        const QByteArray before = Bytes(file);
        if (k.modified) {
            // A block added after the save, so a Yes that saves changes the file's bytes.
            PageBuilder(page->Editor()->Controller().Page()).Block("N1", {40, 40, 46, 44});
            page->Editor()->Controller().SetModified();
        }
        prompter->boxes.clear();
        prompter->answers = k.answers;
        prompter->paths = k.paths;
        // close runs the close query against the scripted answers; Flush then lets the deletion
        // happen.
        page->close();
        Flush();
        EXPECT_EQ(alive.isNull(), k.closes);
        EXPECT_EQ(int(prompter->boxes.size()), k.boxes);
        if (k.boxes > 0) {
            // A named page is shown by its full path, an unnamed one as a quoted "Sem nome".
            const QString shown = k.named ? file : QStringLiteral("\"Sem nome\"");
            EXPECT_EQ(prompter->boxes[0].box.text,
                      QStringLiteral("A página ") + shown + QStringLiteral(" foi modificada.\r\n\r\nDeseja salvá-la ?"));
        }
        if (k.named) {
            EXPECT_EQ(Bytes(file) != before, k.saved);
        }
        // A page still open is closed without its query so the next case starts from an empty
        // area.
        if (TFormSourcePage* open = alive) {
            open->SkipCloseQuery = true;
            open->close();
            Flush();
        }
        // Removed so the next case's before bytes start from no file.
        QFile::remove(file);
    }
}

TEST_F(SourcePage, MacroPageSavedAsAMacroLoadsBackWithItsPins) {
    TFormSourcePage* plain = NewPage();
    // SaveAsMacro refuses a plain page before any file dialog opens.
    EXPECT_FALSE(plain->SaveAsMacro()); // only macro pages
    EXPECT_TRUE(prompter->fileDialogs.empty());

    TFormSourcePage* page = NewPage(TZkPageSource::KindMacroPage);
    TEditPage* e = page->Editor();
    PageBuilder b(e->Controller().Page());
    TZkMacConnIN* in = b.MacroIn("ENT", 2, 6, 1);
    TZkMacConnOUT* out = b.MacroOut("SAI", 40, 6, 1);
    TZkBlock* block = b.Block("NOT1", {15, 4, 21, 8});
    TZkConnection* blockIn = b.Pin(block, "E", 0, 2, TZkDirection(0));
    TZkConnection* blockOut = b.Pin(block, "S", 6, 2, TZkDirection(1));
    b.Wire(in->GetPins().GetConnection(0), blockIn);
    b.Wire(blockOut, out->GetPins().GetConnection(0));
    // The spaces around the name are dropped in the success message below.
    e->Controller().Page().MacroInfo.MacroName = QStringLiteral("  Inversor ");
    e->Controller().Page().SetCanvas(&e->Canvas());
    const QString file = File("inversor.dmb");
    prompter->paths = {file};
    ASSERT_TRUE(page->SaveAsMacro());
    ASSERT_FALSE(prompter->boxes.empty());
    EXPECT_EQ(prompter->boxes.back().box.text,
              QStringLiteral("Macro: Inversor\r\nCompilada com sucesso.\r\nArquivo gerado: ") + file);
    // Two macro pins, the block and two wires; saving a macro does not empty the page.
    EXPECT_EQ(e->Controller().Page().Count(), 5); // the page keeps its objects

    // Loaded back, the macro block floats with the connectors' pins.
    QStringList pins;
    // The page asks the host to float the loaded macro block via WM_SRC_PICKUP with its pointer in
    // lParam; its pin names are gathered in order.
    host.onMessage = [&](const RecordingSrcHost::Message& m) {
        if (m.message != WM_SRC_PICKUP) return;
        auto* macro = reinterpret_cast<TZkBlock*>(m.lParam);
        for (int i = 0; i < macro->GetPins().Count(); ++i) pins << macro->GetPins().GetConnection(i)->Socket().Name;
    };
    TFormSourcePage* target = NewPage();
    // Drops the messages from the earlier pages so only the load's messages are seen.
    host.Clear();
    target->LoadMacroFile(file);
    EXPECT_EQ(pins, (QStringList{QStringLiteral("ENT"), QStringLiteral("SAI")}));
}

TEST_F(SourcePage, InsertComponentOnlyOfAllowedClasses) {
    TFormSourcePage* page = NewPage();
    // A macro input is refused on a plain page with a message and nothing sent to the host, while
    // a label is floated through WM_SRC_PICKUP.
    page->InsertComponent("TZkMacConnIN");
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Componente incompatível com esse tipo de fonte")});
    EXPECT_TRUE(host.messages.empty());

    QString floated;
    host.onMessage = [&](const RecordingSrcHost::Message& m) {
        if (m.message == WM_SRC_PICKUP) floated = QString::fromLatin1(reinterpret_cast<TZkControl*>(m.lParam)->ClassName());
    };
    page->InsertComponent("TZkLabel");
    EXPECT_EQ(floated, QStringLiteral("TZkLabel"));
}

} // namespace
