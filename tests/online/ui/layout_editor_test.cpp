// The layout editor driven offscreen: marking by action, key and double-click, the orders, Save,
// Save As, New and Load with the save question, and how Ok, Cancel and Fechar close it.
#include "online/ui/layout_editor_window.h"
#include "tests/support/scripted_prompter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a program whose enumeration callbacks report two nodes and two variables, each with a
// name and an address, and for nodes a data type. The layouts in the first five tests are built
// from it.
TZLGProgram Program() {
    TZLGProgram p;
    // b10 is reported before a2. The alphabetical order therefore swaps them, so a2 lands on row
    // 17 and b10 on row 18 of the variables list.
    p.EnumNodes = [](const TZkEnumNodeEvent& e) {
        e(QStringLiteral("b10"), 48, dtInteger);
        e(QStringLiteral("a2"), 40, dtReal);
    };
    p.EnumVariables = [](const TZkEnumVariableEvent& e) {
        e(QStringLiteral("Motor"), 40);
        e(QStringLiteral("Bomba"), 41);
    };
    return p;
}

// The default 0x0ABC is what the Layout page shows as "0ABC", and what New keeps as the program
// CRC.
std::unique_ptr<TZLGFile> Built(std::uint16_t crc = 0x0ABC) {
    auto layout = std::make_unique<TZLGFile>(crc, Program());
    layout->BuildFromProgram();
    return layout;
}

// Hidden flags of a list's entries, as a string of 0 and 1 in list order.
QString HiddenMap(const TZLGFile& f, bool nodes) {
    QString s;
    const int n = nodes ? f.NodeItemCount() : f.VariableItemCount();
    // For example, with entries 0 and 2 hidden in a ten-entry node list, this yields "1010000000".
    for (int i = 0; i < n; ++i) s += (nodes ? f.NodeItemAt(i) : f.VariableItemAt(i))->IsHidden() ? '1' : '0';
    return s;
}

class LayoutEditor : public ::testing::Test {
protected:
    // Waits until the window is exposed, so that the key and mouse events sent afterwards reach
    // its widgets.
    void Open(std::unique_ptr<TZLGFile> layout) {
        editor = std::make_unique<TFormCplLayOut>(std::move(layout));
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    // Clears the selection first so earlier rows do not stay selected, then selects column 0 of
    // each given row.
    void Select(TCplLayOutElementList* list, std::initializer_list<int> rows) {
        list->clearSelection();
        for (int r : rows) list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
    }
    // Keeps every file inside the temporary directory, which is removed with the fixture.
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Members are destroyed in reverse order, so the editor goes first while the prompter and the
    // directory still exist.
    QTemporaryDir dir;
    ScopedPrompter prompter;
    std::unique_ptr<TFormCplLayOut> editor;
};

} // namespace

TEST_F(LayoutEditor, ActionsKeysAndDoubleClickMarkTheSelectedEntries) {
    Open(Built());
    TZLGFile& layout = *editor->Layout();
    editor->Pages()->setCurrentIndex(1); // "&Nodos"
    TCplLayOutElementList* nodes = editor->NodeList();
    // The built layout lists ten nodes, more than the two the program reports.
    ASSERT_EQ(nodes->Count(), 10);
    EXPECT_EQ(nodes->Row(0)->LampState, 3) << "listed entries show a lime lamp";

    Select(nodes, {0, 2});
    // Rows 0 and 2 are selected, so Minus hides exactly those two.
    QTest::keyClick(nodes, Qt::Key_Minus);
    EXPECT_EQ(HiddenMap(layout, true), "1010000000");
    EXPECT_EQ(nodes->Row(0)->LampState, 0) << "hidden entries show a silver lamp";
    EXPECT_TRUE(editor->Modified());

    struct Step {
        std::function<void()> act;
        const char* expected;
    };
    // Each step acts on the still-selected rows 0 and 2, except the All actions. Each expected map
    // starts from the previous step's result, so the order of the steps matters. For example, Mark
    // after UnMarkAll shows only rows 0 and 2, which gives "0101111111".
    const Step steps[] = {
        {[&] { QTest::keyClick(nodes, Qt::Key_Space); }, "0000000000"},
        {[&] { QTest::keyClick(nodes, Qt::Key_F9); }, "1010000000"},
        {[&] { QTest::keyClick(nodes, Qt::Key_X); }, "0000000000"},
        {[&] { QTest::keyClick(nodes, Qt::Key_Minus, Qt::KeypadModifier); }, "1010000000"},
        {[&] { QTest::keyClick(nodes, Qt::Key_Plus); }, "0000000000"},
        {[&] { editor->acLayOutItemUnMark->trigger(); }, "1010000000"},
        {[&] { editor->acLayOutItemInvMark->trigger(); }, "0000000000"},
        {[&] { editor->acLayOutUnMarkAll->trigger(); }, "1111111111"},
        {[&] { editor->acLayOutItemMark->trigger(); }, "0101111111"},
        {[&] { editor->acLayOutMarkAll->trigger(); }, "0000000000"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(HiddenMap(layout, true), s.expected);
    }
    // A double-click toggles the entry under the pointer.
    const QRect row3 = nodes->visualRect(nodes->model()->index(3, 0));
    // The single click makes row 3 the only selected row before the double click.
    QTest::mouseClick(nodes->viewport(), Qt::LeftButton, {}, row3.center());
    QTest::mouseDClick(nodes->viewport(), Qt::LeftButton, {}, row3.center());
    QTest::mouseRelease(nodes->viewport(), Qt::LeftButton, {}, row3.center()); // the double click's release
    EXPECT_EQ(HiddenMap(layout, true), "0001000000");
    // The variables list keeps all 19 entries shown, because only the current page's list is
    // touched.
    EXPECT_EQ(HiddenMap(layout, false), QString(19, '0')) << "only the active page's list";
    // This is the layout's own flag; the editor's flag was asserted true earlier.
    EXPECT_FALSE(layout.Modified()) << "marking sets the editor's flag, not the layout's";
}

TEST_F(LayoutEditor, OrderButtonsSortTheActivePageAndShowItsOrder) {
    Open(Built());
    TZLGFile& layout = *editor->Layout();
    editor->Pages()->setCurrentIndex(2); // "&Variáveis"
    // Sorting applies to the current page only: variables become alphabetical and the node order
    // stays default.
    editor->acLayOutOrderAlfa->trigger();
    EXPECT_EQ(layout.VariableOrder(), zlgOrderAlpha);
    EXPECT_EQ(layout.NodeOrder(), zlgOrderDefault);
    EXPECT_TRUE(layout.Modified());
    EXPECT_EQ(editor->VariableList()->Row(17)->Item()->Name, "a2");
    EXPECT_EQ(editor->VariableList()->Row(18)->Item()->Name, "b10");
    // A caption is the name, two spaces, then the type in parentheses.
    EXPECT_EQ(editor->VariableList()->Row(18)->Caption, "b10  (Inteiro)");
    EXPECT_TRUE(editor->acLayOutOrderAlfa->isChecked());

    // Changing pages makes the checked order action follow that page's own order.
    editor->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(editor->acLayOutOrderDef->isChecked());
    editor->acLayOutOrderType->trigger();
    EXPECT_EQ(layout.NodeOrder(), zlgOrderType);
    // With the type order, the node list puts Bomba on row 8.
    EXPECT_EQ(editor->NodeList()->Row(8)->Item()->Name, "Bomba");
    editor->Pages()->setCurrentIndex(2);
    EXPECT_TRUE(editor->acLayOutOrderAlfa->isChecked());

    editor->Pages()->setCurrentIndex(0);
    // Page 0 has no list, so the order actions are disabled there.
    EXPECT_FALSE(editor->acLayOutOrderAlfa->isEnabled()) << "no list on the Layout page";
    EXPECT_EQ(editor->findChild<QLabel*>("pnLayCRC")->text(), "0ABC");
    // A layout that has never been saved shows "(sem nome)" as its file name.
    EXPECT_EQ(editor->findChild<QLabel*>("pnLayFileName")->text(), "(sem nome)");
}

TEST_F(LayoutEditor, SaveAsAsksBeforeReplacingAndStoresTheTexts) {
    Open(Built());
    // Forty characters are typed, but after saving and loading only the first 32 remain.
    editor->findChild<QLineEdit*>("edDescricao")->setText(QString(40, 'd'));
    editor->findChild<QPlainTextEdit*>("mmComments")->setPlainText(QStringLiteral("Turno da noite"));

    // Save without a path goes to Save As; the chosen name takes the layout extension.
    prompter->paths = {Path("linha.txt")};
    // The layout has no file name yet, so Save opens the file dialog. The ".txt" the prompter
    // returns is replaced by ".zlg".
    editor->acProgLayOutSave->trigger();
    ASSERT_EQ(prompter->fileDialogs.size(), 1u);
    EXPECT_EQ(prompter->fileDialogs[0].filter, "Arquivo Layout (*.zlg);;Qualquer arquivo (*)");
    const QString saved = Path("linha.zlg");
    EXPECT_EQ(editor->Layout()->FileName(), saved);
    EXPECT_FALSE(editor->AnyModified());
    // The reload uses the same CRC the layout was built with.
    TZLGFile back(0x0ABC);
    bool isNew = false;
    ASSERT_TRUE(back.LoadFromFile(saved, true, isNew));
    EXPECT_EQ(back.Description(), QString(32, 'd'));
    EXPECT_EQ(back.Comments(), "Turno da noite");

    // Save As onto an existing file: No keeps it as it was.
    QFile other(Path("outro.zlg"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("antigo");
    other.close();
    prompter->paths = {Path("outro.zlg")};
    // Answering No leaves the existing file and the editor's file name as they were.
    prompter->answers = {IDNO};
    editor->acProgLayOutSaveAs->trigger();
    ASSERT_EQ(prompter->boxes.size(), 1u);
    EXPECT_EQ(prompter->boxes[0].box.text, "O nome de arquivo de layout indicado já existe.\r\nDeseja substituí-lo?");
    // The replace question defaults to its second button.
    EXPECT_EQ(prompter->boxes[0].box.style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "antigo");
    other.close();
    EXPECT_EQ(editor->Layout()->FileName(), saved);
    // Yes replaces it.
    prompter->paths = {Path("outro.zlg")};
    prompter->answers = {IDYES};
    editor->acProgLayOutSaveAs->trigger();
    EXPECT_EQ(editor->Layout()->FileName(), Path("outro.zlg"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // The replaced file now starts with the layout format's leading bytes instead of "antigo".
    EXPECT_EQ(other.read(4), QByteArray("\x1D\x67\xA8\xDF", 4));
}

TEST_F(LayoutEditor, NewAndLoadAskToSaveAndKeepTheLayoutOnAFailedLoad) {
    auto first = Built();
    first->SetFileName(Path("atual.zlg"));
    Open(std::move(first));
    editor->Pages()->setCurrentIndex(1);
    Select(editor->NodeList(), {0});
    // Hiding node 0 marks the editor as modified, so Load and New ask about saving.
    editor->acLayOutItemUnMark->trigger();

    // Load of a damaged file: the save question (No), the error, and the edited layout stays.
    QFile bad(Path("ruim.zlg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Fifty filler bytes cannot be read as a layout, so the load fails.
    bad.write(QByteArray(50, 'x'));
    bad.close();
    prompter->paths = {bad.fileName()};
    prompter->answers = {IDNO};
    editor->acProgLayOutLoad->trigger();
    EXPECT_EQ(prompter->texts(),
              (QStringList{"O arquivo de layout atual foi modificado.\r\nDeseja gravar as alterações?",
                           "O arquivo de configuração de layout indicado não é original do editor, está corrompido ou "
                           "possui versão incompatível."}));
    // The save question defaults to its first button.
    EXPECT_EQ(prompter->boxes[0].box.style & MB_DEFMASK, unsigned(MB_DEFBUTTON1));
    // The failed load leaves the edited layout in place, node 0 still hidden.
    EXPECT_TRUE(editor->Layout()->NodeItemAt(0)->IsHidden());
    EXPECT_TRUE(editor->Modified());

    // New, answering Yes: the edited layout is saved first, then replaced by a fresh build.
    prompter->boxes.clear();
    prompter->answers = {IDYES};
    editor->acProgLayOutNew->trigger();
    EXPECT_EQ(prompter->boxes.size(), 1u);
    EXPECT_FALSE(editor->Layout()->NodeItemAt(0)->IsHidden());
    EXPECT_EQ(editor->Layout()->ProgramCrc(), 0x0ABC);
    EXPECT_TRUE(editor->Layout()->FileName().isEmpty());
    EXPECT_FALSE(editor->Modified());
    EXPECT_FALSE(editor->NodeList()->Row(0)->Item()->IsHidden()) << "the rows show the new layout";

    // Load of the saved file: nothing modified, no question; the saved marks come back.
    prompter->boxes.clear();
    prompter->paths = {Path("atual.zlg")};
    // Nothing has been modified since New, so Load goes straight to the file dialog.
    editor->acProgLayOutLoad->trigger();
    // On failure, the message lists the texts of any unexpected questions.
    EXPECT_TRUE(prompter->boxes.empty()) << prompter->texts().join('|').toStdString();
    EXPECT_TRUE(editor->Layout()->NodeItemAt(0)->IsHidden());
    EXPECT_EQ(editor->Layout()->FileName(), Path("atual.zlg"));
}

TEST_F(LayoutEditor, OkCancelAndFecharClose) {
    {
        Open(Built());
        editor->Pages()->setCurrentIndex(1);
        editor->acLayOutUnMarkAll->trigger();
        editor->findChild<QLineEdit*>("edDescricao")->setText(QStringLiteral("Prensa"));
        // Ok accepts without asking anything, even though the layout is modified.
        editor->Ok();
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        // TakeLayout hands ownership of the layout to the caller.
        std::unique_ptr<TZLGFile> taken = editor->TakeLayout();
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->Description(), "Prensa");
        EXPECT_TRUE(taken->Modified()) << "Ok hands over a layout still to be saved";
        EXPECT_TRUE(prompter->boxes.empty());
    }
    {
        Open(Built());
        editor->Pages()->setCurrentIndex(1);
        editor->acLayOutUnMarkAll->trigger();
        // Cancel rejects without a question and clears the editor's modified flag.
        editor->Cancel();
        EXPECT_EQ(editor->result(), QDialog::Rejected);
        EXPECT_FALSE(editor->Modified());
        EXPECT_TRUE(prompter->boxes.empty());
    }
    {
        // Fechar on a modified layout: Yes, then the save dialog is cancelled: it stays open.
        Open(Built());
        editor->Pages()->setCurrentIndex(1);
        editor->acLayOutUnMarkAll->trigger();
        prompter->answers = {IDYES};
        // Yes leads to the Save As dialog. No path is queued for the prompter, so the save is
        // abandoned and the window stays open.
        editor->acClose->trigger();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(prompter->boxes.size(), 1u);
        // No closes it.
        prompter->answers = {IDNO};
        // No closes the window without saving.
        editor->acClose->trigger();
        EXPECT_FALSE(editor->isVisible());
    }
    {
        // Without a layout it closes itself when shown.
        editor = std::make_unique<TFormCplLayOut>(nullptr);
        editor->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000));
        EXPECT_EQ(editor->result(), QDialog::Rejected);
    }
}

// The variables page of a plant's layout, some entries hidden; with VEXA_SCREENSHOT_DIR set it
// is saved as layout_editor.png.
TEST_F(LayoutEditor, VariableRowsShowLampTypeAndShortName) {
    TZLGProgram plant;
    plant.EnumNodes = [](const TZkEnumNodeEvent& e) {
        e(QStringLiteral("Temperatura"), 40, dtInteger);
        e(QStringLiteral("Pressao"), 42, dtReal);
        e(QStringLiteral("Contador_pecas"), 46, dtLongInt);
        e(QStringLiteral("Setpoint"), 50, dtWord);
    };
    plant.EnumVariables = [](const TZkEnumVariableEvent& e) {
        e(QStringLiteral("Motor"), 40);
        e(QStringLiteral("Alarme"), 41);
    };
    // Only this test uses CRC 0x7C3A and a file name set in advance.
    auto layout = std::make_unique<TZLGFile>(0x7C3A, plant);
    layout->BuildFromProgram();
    layout->SetDescription(QStringLiteral("Linha de envase"));
    layout->SetFileName(Path("envase.zlg"));
    Open(std::move(layout));
    // A path wider than its panel is shortened with an ellipsis.
    editor->resize(200, 440);
    QLabel* fileName = editor->findChild<QLabel*>("pnLayFileName");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileName->text().contains(QChar(0x2026)); }, 2000))
        << fileName->text().toStdString();
    editor->resize(720, 440);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileName->text() == Path("envase.zlg"); }, 2000));
    editor->Pages()->setCurrentIndex(2);
    TCplLayOutElementList* vars = editor->VariableList();
    // Hides rows 2, 5 and 6, then selects row 18 alone, whose entry stays shown.
    Select(vars, {2, 5, 6});
    editor->acLayOutItemUnMark->trigger();
    Select(vars, {18});
    EXPECT_EQ(vars->Row(5)->LampState, 0);
    // A hidden row shows lamp 0 and a shown row lamp 3, as in the first test.
    EXPECT_EQ(vars->Row(18)->LampState, 3);
    EXPECT_EQ(vars->Row(18)->Caption, "Pressao  (Real)");
    EXPECT_EQ(vars->Row(18)->Item()->ShortName, "V21");
    // The tooltip always carries the full path, even when the label text is shortened.
    EXPECT_EQ(fileName->toolTip(), Path("envase.zlg"));

    const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
    // The screenshot is taken only when VEXA_SCREENSHOT_DIR is set.
    if (shots.isEmpty()) return;
    // Pending events are processed so the grab shows the latest paint.
    QApplication::processEvents();
    ASSERT_TRUE(editor->grab().save(QString::fromLocal8Bit(shots) + "/layout_editor.png"));
}
