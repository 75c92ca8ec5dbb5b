#include "platform/win_message.h"
#include "shell/config_records.h"
#include "shell/editor_prefs.h"
#include "shell/ui/project_info_dialog.h"
#include "shell/ui/project_tree_dock.h"
#include "tests/support/scripted_prompter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr std::uint32_t kClosePages = 0x53C; // WM_SRC_CLOSEPAGES
constexpr std::uint32_t kOpenPage = 0x53D;   // WM_SRC_OPENPAGE

// Records the WM_SRC_ messages the tree sends and answers CLOSEPAGES with `closeResult`.
class RecordingMain final : public QMainWindow {
public:
    // One message as the window saw it. The file is filled only when lParam held a QString, and is
    // empty otherwise.
    struct Received {
        std::uint32_t msg;
        std::intptr_t wParam;
        QString file;
    };
    std::vector<Received> received;
    // Written into the message's result for CLOSEPAGES. The tests treat 0 as the pages agreeing to
    // close and -1 as a refusal that keeps the project open.
    std::intptr_t closeResult = 0;
    // Lets a test call back into the dock while the dock is still inside its own open call.
    std::function<void()> whileOpening; // runs while a page is being opened

protected:
    // Only WinMessage events are recorded; every other event goes on to QMainWindow. Returning
    // true marks the message as handled.
    bool event(QEvent* e) override {
        if (e->type() != WinMessage::eventType()) return QMainWindow::event(e);
        auto* m = static_cast<WinMessage*>(e);
        // The pointer form of std::any_cast gives null instead of throwing when lParam holds
        // something else. Such messages are recorded with an empty file.
        const QString* file = std::any_cast<QString>(&m->lParam);
        received.push_back({m->msg, m->wParam, file ? *file : QString()});
        if (m->msg == kClosePages) m->result = closeResult;
        // Runs synchronously inside the dispatch, so anything it triggers happens before the
        // dock's open call has returned.
        if (m->msg == kOpenPage && whileOpening) whileOpening();
        return true;
    }
};

// Makes the parent folders first, because QFile::open does not create them. A failed ASSERT_TRUE
// here returns only from this helper, not from the test.
void MakeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("page");
}

// Returns the root's children in tree order. The list is empty when the tree has no top-level
// item, as after a close.
QStringList Children(const QTreeWidget* tree) {
    QStringList names;
    if (QTreeWidgetItem* root = tree->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i) names << root->child(i)->text(0);
    return names;
}

// Members are destroyed in reverse order. main therefore goes first and deletes the dock it
// parents, and only then are the prompter and the temporary folder removed.
class ProjectTreeTest : public ::testing::Test {
protected:
    ProjectTreeTest() {
        tree = new TFormDockPrjSources(&main);
        // Without this target the dock's messages would not reach RecordingMain::event, and
        // main.received would stay empty.
        tree->SetMessageTarget(&main);
        main.addDockWidget(Qt::LeftDockWidgetArea, tree);
    }
    QString Path(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
    ScopedPrompter prompter;
    RecordingMain main;
    TFormDockPrjSources* tree;
};

TEST_F(ProjectTreeTest, ANewProjectThroughTheDialogShowsItsPagesAndOpensThem) {
    EXPECT_EQ(tree->objectName(), QStringLiteral("FormDockPrjSources"));
    EXPECT_EQ(tree->windowTitle(), QStringLiteral("Fontes do Projeto"));
    MakeFile(Path("pages/p1.zkg"));
    MakeFile(Path("pages/p2.zkg"));
    MakeFile(Path("pages/p3.zkg"));

    // The hook stands in for running the dialog: it fills the fields and returns btOkClick's
    // answer, so NewProject goes on only if the dialog accepts. IDYES is queued before btOkClick
    // because the missing novo folder makes the dialog ask.
    tree->RunProjInfoDialog = [&](TFormProjInfoEdit& dialog) {
        EXPECT_FALSE(dialog.edFileName->isReadOnly());
        EXPECT_EQ(dialog.cboTarget->currentText(), QStringLiteral("Zlk Série 201"));
        dialog.edFileName->setText(QStringLiteral("planta"));
        dialog.edPath->setText(Path("novo"));
        // Entered with spaces around it, the name later shows at the root trimmed, as "Planta
        // Sul".
        dialog.edPrjName->setText(QStringLiteral("  Planta Sul "));
        // Notes entered with \n line ends come back in the header with \r\n.
        dialog.mmNotes->setPlainText(QStringLiteral("linha 1\nlinha 2"));
        prompter->answers.push_back(IDYES); // create the folder
        return dialog.btOkClick();
    };
    ASSERT_TRUE(tree->NewProject());
    EXPECT_EQ(tree->ProjectFileName(), Path("novo/planta.zkp"));
    EXPECT_TRUE(QFileInfo::exists(Path("novo/planta.zkp")));
    EXPECT_TRUE(tree->ProjectOpen());
    EXPECT_FALSE(tree->Modified());
    EXPECT_EQ(tree->TargetModel(), 2u);
    EXPECT_EQ(tree->Project().Header.Notes, QStringLiteral("linha 1\r\nlinha 2"));
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(prompter->boxes[0].box.text, QStringLiteral("O diretório especificado\r\n(\"") + Path("novo") +
                                               QStringLiteral("/\")\r\nnão existe.\r\n\r\nDeseja criar este diretório?"));

    for (const char* page : {"pages/p1.zkg", "pages/p2.zkg", "pages/p3.zkg"}) EXPECT_TRUE(tree->AddPage(Path(page)));
    EXPECT_EQ(tree->VSourcesList->topLevelItem(0)->text(0), QStringLiteral("Planta Sul"));
    EXPECT_EQ(Children(tree->VSourcesList),
              (QStringList{QStringLiteral("p1.zkg"), QStringLiteral("p2.zkg"), QStringLiteral("p3.zkg")}));
    // Pages are stored relative to the project file's folder. The project is in novo/ and the page
    // is in pages/, so p1.zkg is kept as ../pages/p1.zkg.
    EXPECT_EQ(tree->GetPagePath(0), QStringLiteral("../pages/p1.zkg"));

    // The name match ignores case: P2.ZKG finds the node p2.zkg.
    ASSERT_TRUE(tree->SelectPage(QStringLiteral("P2.ZKG")));
    // Sends exactly one OPENPAGE, carrying the page's absolute path resolved back from its
    // relative one.
    tree->OpenSelectedPage();
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].msg, kOpenPage);
    EXPECT_EQ(main.received[0].file, Path("pages/p2.zkg"));

    // Removing a page marks the project modified. That is why the close below asks whether to
    // save, and the queued IDYES answers it.
    tree->RemovePage(QStringLiteral("p2.zkg"));
    EXPECT_EQ(tree->FindPageNode(QStringLiteral("p2.zkg")), nullptr);
    EXPECT_TRUE(tree->Modified());

    // Closing: saved, the pages asked with wParam 1, the tree emptied.
    prompter->answers.push_back(IDYES);
    EXPECT_TRUE(tree->CloseProject());
    EXPECT_EQ(main.received.back().msg, kClosePages);
    // wParam 1 accompanies this project close; the next test instead shows what a refusal of
    // CLOSEPAGES does.
    EXPECT_EQ(main.received.back().wParam, 1);
    EXPECT_EQ(tree->VSourcesList->topLevelItemCount(), 0);
    EXPECT_FALSE(tree->ProjectOpen());
}

// A new project starts in the projects folder of the preferences until a project has been
// used; then in the folder of the last one.
TEST_F(ProjectTreeTest, TheNewProjectDialogStartsInTheLastFolderUsed) {
    // LastProjectFolder and EditorPrefs are process-wide, so both are reset here and restored at
    // the end to keep other tests unaffected.
    LastProjectFolder().clear();
    const QString configured = EditorPrefs().ProjectsFolder;
    EditorPrefs().ProjectsFolder = Path("Projetos/");
    // With no last folder, a new-project dialog starts in the projects folder of the preferences.
    EXPECT_EQ(TFormProjInfoEdit(QString(), TProjectFileHeader{}, true).edPath->text(), Path("Projetos/"));

    QStringList started;
    tree->RunProjInfoDialog = [&](TFormProjInfoEdit& dialog) {
        started << dialog.edPath->text();
        dialog.edFileName->setText(QStringLiteral("planta"));
        dialog.edPath->setText(Path("obras/norte"));
        prompter->answers.push_back(IDYES); // create the folder
        return dialog.btOkClick();
    };
    ASSERT_TRUE(tree->NewProject());
    EXPECT_EQ(LastProjectFolder(), Path("obras/norte"));
    ASSERT_TRUE(tree->CloseProject());
    tree->RunProjInfoDialog = [&](TFormProjInfoEdit& dialog) {
        started << dialog.edPath->text();
        return false;
    };
    // This hook cancels, so NewProject fails. It still records that this dialog started in the
    // folder of the project made just before.
    EXPECT_FALSE(tree->NewProject());
    EXPECT_EQ(started, (QStringList{Path("Projetos/"), Path("obras/norte")}));

    // Opening a project elsewhere moves it there.
    MakeFile(Path("sul/p.zkg"));
    TProjectSources writer;
    // The page path is relative to the project file, so p.zkg resolves to the sul/p.zkg made
    // above.
    writer.Pages = {QStringLiteral("p.zkg")};
    ASSERT_TRUE(writer.WriteProjectFile(Path("sul/sul.zkp")));
    ASSERT_TRUE(tree->OpenProject(Path("sul/sul.zkp")));
    EXPECT_EQ(LastProjectFolder(), Path("sul"));
    EditorPrefs().ProjectsFolder = configured;
    LastProjectFolder().clear();
}

TEST_F(ProjectTreeTest, ADoubleClickWhileAPageOpensIsIgnored) {
    MakeFile(Path("p1.zkg"));
    tree->RunProjInfoDialog = [&](TFormProjInfoEdit& dialog) {
        dialog.edFileName->setText(QStringLiteral("planta"));
        dialog.edPath->setText(Path(""));
        return dialog.btOkClick();
    };
    ASSERT_TRUE(tree->NewProject());
    ASSERT_TRUE(tree->AddPage(Path("p1.zkg")));
    ASSERT_TRUE(tree->SelectPage(QStringLiteral("p1.zkg")));
    QTreeWidgetItem* node = tree->VSourcesList->currentItem();
    // Counts the OPENPAGE messages the window receives while whileOpening is set.
    int opening = 0;
    main.whileOpening = [&] {
        // Only the first open re-enters. The guard also stops endless recursion if the dock did
        // open again.
        if (++opening > 1) return;
        // From inside the first open, a second double click and the menu's open action both fire.
        // The dock must drop both while an open is in progress, leaving one OPENPAGE.
        emit tree->VSourcesList->itemDoubleClicked(node, 0);
        tree->miOpenPage->trigger();
    };
    emit tree->VSourcesList->itemDoubleClicked(node, 0);
    EXPECT_EQ(opening, 1);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].msg, kOpenPage);

    // Once the open is over, the next double click opens again.
    main.whileOpening = nullptr;
    emit tree->VSourcesList->itemDoubleClicked(node, 0);
    EXPECT_EQ(main.received.size(), 2u);
}

TEST_F(ProjectTreeTest, APageWindowThatRefusesKeepsTheProjectOpen) {
    MakeFile(Path("p1.zkg"));
    TProjectSources writer;
    writer.Pages = {QStringLiteral("p1.zkg")};
    ASSERT_TRUE(writer.WriteProjectFile(Path("prj.zkp")));
    ASSERT_TRUE(tree->OpenProject(Path("prj.zkp")));
    // A project file written with no name shows a default title at the root.
    EXPECT_EQ(tree->VSourcesList->topLevelItem(0)->text(0), QStringLiteral("Projeto Zlk"));
    // A CLOSEPAGES answer of -1 is a refusal: CloseProject returns false and the tree keeps its
    // page.
    main.closeResult = -1;
    EXPECT_FALSE(tree->CloseProject());
    EXPECT_EQ(Children(tree->VSourcesList), QStringList{QStringLiteral("p1.zkg")});
    main.closeResult = 0;
    EXPECT_TRUE(tree->CloseProject());

    // The main window's handle on the tree asks the same question at the program's close.
    DockProjectTree adapter(&main);
    ASSERT_TRUE(adapter.Form()->OpenProject(Path("prj.zkp")));
    main.closeResult = -1;
    EXPECT_FALSE(adapter.closeProjectQuery());
    main.closeResult = 0;
    EXPECT_TRUE(adapter.closeProjectQuery());
}

TEST_F(ProjectTreeTest, TheProjectDialogChecksItsFields) {
    TProjectFileHeader header;
    header.Model = 1;
    header.Name = QStringLiteral("Antigo");
    // Each row sets the file name and folder, queues the prompter's answers, and states whether OK
    // accepts. When firstBox is given, it is the exact text of the first box.
    struct Case {
        const char* name;
        QString fileName;
        QString folder;
        std::deque<int> answers;
        bool accepted;
        QString firstBox;
    } cases[] = {
        {"empty name", QStringLiteral("  "), Path(""), {}, false, QStringLiteral("Preencha o nome do arquivo de projeto.")},
        {"no extension", QStringLiteral("teste"), Path(""), {}, true, QString()},
        {"only a dot", QStringLiteral("teste."), Path(""), {}, true, QString()},
        {"exists, keep",
         QStringLiteral("there.zkp"),
         Path(""),
         {IDNO},
         false,
         QStringLiteral("O arquivo especificado já existe!\r\n\r\nDeseja substituí-lo pelo novo?")},
        {"missing folder, no", QStringLiteral("a.zkp"), Path("x/y"), {IDNO}, false, {}},
    };
    // The "exists, keep" row needs this file before the loop, or the dialog would not ask about
    // replacing it.
    MakeFile(Path("there.zkp"));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->boxes.clear();
        prompter->answers = c.answers;
        // A new dialog for each row, so no field or state carries over from the row before.
        TFormProjInfoEdit dialog(QString(), header, true);
        dialog.edFileName->setText(c.fileName);
        dialog.edPath->setText(c.folder);
        EXPECT_EQ(dialog.btOkClick(), c.accepted);
        if (c.accepted) {
            // Both accepted rows give the same file: "teste" and "teste." each get .zkp appended
            // in the chosen folder.
            EXPECT_EQ(dialog.FileName(), Path("teste.zkp"));
            // The model changed from the one shown (1 -> 2 is not asked here: it stays 1).
            EXPECT_TRUE(prompter->boxes.empty());
        } else {
            ASSERT_FALSE(prompter->boxes.empty());
            if (!c.firstBox.isEmpty()) {
                EXPECT_EQ(prompter->boxes[0].box.text, c.firstBox);
            }
        }
    }

    // An existing project: file and folder read-only; a model change is warned about.
    TFormProjInfoEdit edit(Path("there.zkp"), header, false);
    EXPECT_TRUE(edit.edFileName->isReadOnly());
    EXPECT_FALSE(edit.btDefinir->isEnabled());
    EXPECT_EQ(edit.cboTarget->currentText(), QStringLiteral("Zlk Série 200"));
    // Index 1 selects model 2 from the stored model 1. Model 2 is what the header reports after
    // OK.
    edit.cboTarget->setCurrentIndex(1);
    prompter->boxes.clear();
    // The change is accepted after a warning box that needs no answer.
    EXPECT_TRUE(edit.btOkClick());
    EXPECT_EQ(edit.Header().Model, 2u);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("A alteração do dispositivo alvo pode gerar falhas de "
                                                            "compilação por incompatibilidade dos fontes "
                                                            "pré-existentes no projeto.")});
    // Index -1 leaves no target selected. OK then refuses and shows one box.
    edit.cboTarget->setCurrentIndex(-1);
    prompter->boxes.clear();
    EXPECT_FALSE(edit.btOkClick());
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Defina o dispositivo alvo.")});
}

} // namespace
