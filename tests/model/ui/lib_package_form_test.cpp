/*
 * Drives the library-list dialog over a package file whose models 1, 2 and 3 hold prepared library
 * lists in a temporary library folder. The tests check that only models 1 and 2 are offered, that
 * each row shows a library's name or a read error, that including a file is refused for
 * duplicates, missing files and a foreign version, that delete and details need a selected row,
 * and that edits reach the file only when the model changes or the dialog closes. A scripted
 * prompter stands in for message boxes and file dialogs, recording each box shown and answering
 * file dialogs from its queued paths. Written content is checked by loading the package afresh
 * from disk.
 */
#include "model/base/data_types.h"
#include "model/files/library_list.h"
#include "model/ui/dlx_info_form.h"
#include "model/ui/lib_package_form.h"
#include "platform/file_saver.h"
#include "tests/support/scripted_prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A library folder with two readable libraries and one of a newer version, and a list file
// whose model 1 holds a readable library and a missing one, model 2 one library, model 3 one
// entry the dialog never shows.
class LibPackageForm : public ::testing::Test {
protected:
    // The library folder is the temporary directory, so the relative paths in the package and the
    // ones the form stores resolve against it; TearDown clears it again for later tests.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        SetLibraryFolder(m_dir.path());
        // Targets 1 to 3, count 12 and the notes are read back by the details test.
        writeLibrary("basico.dlx", "Básica", TDLXHeader::kVersion, {1, 2, 3}, 12, "Blocos básicos");
        writeLibrary("matem.dlx", "Matemática", TDLXHeader::kVersion, {2}, 3, "");
        // Its version differs from kVersion, and the include test expects the incompatible-version
        // message for it.
        writeLibrary("futuro.dlx", "Futura", 0x0102, {1}, 1, "");
        m_package.FileName = m_dir.filePath("zkstdpk.dld");
        // sumiu.dlx is never written, so its row shows the read error.
        m_package.SetLibraries(1, {"basico.dlx", "sumiu.dlx"});
        m_package.SetLibraries(2, {"matem.dlx"});
        // A backslash path outside the folder; a later test expects it to survive unchanged after
        // the dialog writes the file.
        m_package.SetLibraries(3, {"..\\Lib300\\zk300.dlx"});
        // Starts each test with no recorded message box.
        m_prompter->boxes.clear();
    }
    void TearDown() override { SetLibraryFolder(QString()); }

    void writeLibrary(const QString& file, const QString& name, std::uint16_t version, std::vector<std::uint16_t> targets,
                      int count, const QString& notes) {
        // The header is built field by field and written as the whole file, so the form reads only
        // what is set here.
        TDLXHeader h;
        h.magic = TDLXHeader::kMagic;
        h.version = version;
        h.name = name;
        // Targets fill the leading slots of h.targets in order.
        for (size_t i = 0; i < targets.size(); ++i) h.targets[i] = targets[i];
        h.notes = notes;
        h.referenceCount = count;
        QFile f(m_dir.filePath(file));
        // An ASSERT here returns only from this helper, not from the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(h.toBytes());
    }
    static QStringList column(const TFormLibPackage& form, int c) {
        QStringList texts;
        // Texts of column c for each top-level row in display order.
        for (int i = 0; i < form.LvLista->topLevelItemCount(); ++i) texts << form.LvLista->topLevelItem(i)->text(c);
        return texts;
    }
    static void select(TFormLibPackage& form, int row) {
        // Cleared first so exactly one row is selected.
        form.LvLista->clearSelection();
        form.LvLista->topLevelItem(row)->setSelected(true);
    }
    QStringList reloaded(int target) {
        // A fresh package read from the same file shows only what was written, not what the form
        // holds in memory.
        TDLDPackage p;
        p.FileName = m_package.FileName;
        EXPECT_TRUE(p.LoadFromFile());
        QStringList list;
        p.GetLibraries(target, list);
        return list;
    }

    QTemporaryDir m_dir;
    ScopedPrompter m_prompter;
    // The failed-save test changes FileName after the form is built and expects the save to fail,
    // so the form depends on seeing this object's later changes.
    TDLDPackage m_package;
};

TEST_F(LibPackageForm, ShowsTheListOfTheFirstModel) {
    TFormLibPackage form(m_package);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Listas de Bibliotecas por Dispositivo"));
    ASSERT_EQ(form.cboTarget->count(), 2);
    EXPECT_EQ(form.cboTarget->itemText(0), QStringLiteral("Zlk Série 200"));
    EXPECT_EQ(form.cboTarget->itemText(1), QStringLiteral("Zlk Série 201"));
    // Combo index 0 maps to model 1, checked next through CurrentTarget.
    EXPECT_EQ(form.cboTarget->currentIndex(), 0);
    EXPECT_EQ(form.CurrentTarget(), 1);
    EXPECT_EQ(form.LvLista->headerItem()->text(0), "Nome");
    EXPECT_EQ(form.LvLista->headerItem()->text(1), "Origem");
    EXPECT_EQ(form.LvLista->columnWidth(0), 150);
    EXPECT_EQ(form.LvLista->columnWidth(1), 300);
    EXPECT_EQ(form.btIncluir->text(), "&Incluir...");
    EXPECT_EQ(form.btExcluir->text(), "&Excluir");
    EXPECT_EQ(form.btDetalhes->text(), "De&talhes...");
    EXPECT_EQ(form.btFechar->text(), "Fechar");

    EXPECT_EQ(column(form, 0), (QStringList{QStringLiteral("Básica"), "(erro de leitura)"}));
    EXPECT_EQ(column(form, 1), (QStringList{"basico.dlx", "sumiu.dlx"}));
    // The image role tells a readable library (1) from one that could not be read (2).
    EXPECT_EQ(form.LvLista->topLevelItem(0)->data(0, TFormLibPackage::ImageRole).toInt(), 1);
    EXPECT_EQ(form.LvLista->topLevelItem(1)->data(0, TFormLibPackage::ImageRole).toInt(), 2);
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(LibPackageForm, IncludeChecksTheFileBeforeAddingIt) {
    TFormLibPackage form(m_package);
    form.show();

    m_prompter->paths = {m_dir.filePath("matem.dlx")};
    QTest::mouseClick(form.btIncluir, Qt::LeftButton);
    ASSERT_EQ(m_prompter->fileDialogs.size(), 1u);
    EXPECT_EQ(m_prompter->fileDialogs[0].directory, m_dir.path());
    EXPECT_EQ(m_prompter->fileDialogs[0].defaultSuffix, "dlx");
    EXPECT_EQ(m_prompter->fileDialogs[0].filter, "Biblioteca Zlk (*.dlx);;Todos os arquivos (*)");
    // The file is chosen by full path but kept as its name within the library folder.
    EXPECT_EQ(form.Paths(), (QStringList{"basico.dlx", "sumiu.dlx", "matem.dlx"})) << "stored relative to the folder";
    EXPECT_EQ(column(form, 0).last(), QStringLiteral("Matemática"));
    EXPECT_TRUE(form.Pending());
    EXPECT_TRUE(m_prompter->boxes.empty());

    struct Case {
        QString file;
        QString message;
    };
    // BASICO.DLX differs from basico.dlx only in case and is still refused as a duplicate.
    const Case cases[] = {
        {m_dir.filePath("BASICO.DLX"), QStringLiteral("O arquivo de biblioteca indicado já existe para este dispositivo.")},
        {m_dir.filePath("nada.dlx"), QStringLiteral("Arquivo não encontrado ou inacessível.")},
        {m_dir.filePath("futuro.dlx"), QStringLiteral("Arquivo de biblioteca de versão incompatível com este editor.")},
    };
    for (const Case& c : cases) {
        m_prompter->boxes.clear();
        m_prompter->paths = {c.file};
        // Calling the handler directly runs the same path as the click above.
        form.btIncluirClick();
        EXPECT_EQ(m_prompter->texts(), QStringList{c.message}) << c.file.toStdString();
        EXPECT_EQ(form.Paths().size(), 3);
    }
    // The front box is the version message of the last case; it offers only OK.
    EXPECT_EQ(m_prompter->boxes.front().box.buttons(), QList<int>{IDOK});

    m_prompter->boxes.clear();
    form.btIncluirClick(); // cancelled dialog
    EXPECT_TRUE(m_prompter->boxes.empty());
    EXPECT_EQ(form.Paths().size(), 3);
    // The include stays in memory with Pending set until the model changes or the dialog closes.
    EXPECT_EQ(reloaded(1), (QStringList{"basico.dlx", "sumiu.dlx"})) << "nothing written before closing";
}

TEST_F(LibPackageForm, DeleteNeedsASelectedRow) {
    TFormLibPackage form(m_package);
    form.show();
    form.LvLista->clearSelection();
    QTest::mouseClick(form.btExcluir, Qt::LeftButton);
    // With nothing selected only a message appears; Pending stays false and no row goes.
    EXPECT_EQ(m_prompter->texts(), QStringList{"Selecione um item"});
    EXPECT_FALSE(form.Pending());
    EXPECT_EQ(form.Paths().size(), 2);

    select(form, 1);
    QTest::mouseClick(form.btExcluir, Qt::LeftButton);
    EXPECT_EQ(form.Paths(), QStringList{"basico.dlx"});
    EXPECT_EQ(column(form, 1), QStringList{"basico.dlx"});
    EXPECT_TRUE(form.Pending());
}

TEST_F(LibPackageForm, DetailsShowTheHeaderOfTheSelectedLibrary) {
    TFormLibPackage form(m_package);
    form.show();
    form.LvLista->clearSelection();
    // The first call has no selection and the second picks the unreadable row; each only shows a
    // message.
    form.btDetalhesClick();
    select(form, 1);
    form.btDetalhesClick();
    EXPECT_EQ(m_prompter->texts(), (QStringList{"Selecione um item.", QStringLiteral("Não disponível.")}));

    select(form, 0);
    QString name, origin, count, notes;
    QStringList targets;
    QString title;
    // The info dialog is modal and the click below blocks until it closes, so its contents are
    // read and it is closed from a zero-delay timer that runs inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* info = qobject_cast<TFormDlxInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(info, nullptr);
        title = info->windowTitle();
        name = info->lbName->text();
        origin = info->lbOrigin->text();
        count = info->lbCount->text();
        notes = info->mmNotes->toPlainText();
        for (int i = 0; i < info->lstTargets->count(); ++i) targets << info->lstTargets->item(i)->text();
        QTest::mouseClick(info->btFechar, Qt::LeftButton);
    });
    QTest::mouseClick(form.btDetalhes, Qt::LeftButton);
    EXPECT_EQ(title, "Biblioteca - Detalhes");
    EXPECT_EQ(name, QStringLiteral("Básica"));
    EXPECT_EQ(origin, m_dir.filePath("basico.dlx"));
    // The targets written into the header, listed by model name in order.
    EXPECT_EQ(targets, (QStringList{ZkModelName(1, false), ZkModelName(2, false), ZkModelName(3, false)}));
    EXPECT_EQ(count, "12");
    EXPECT_EQ(notes, QStringLiteral("Blocos básicos"));
    // Only the two earlier messages: showing details adds none.
    EXPECT_EQ(m_prompter->boxes.size(), 2u);
}

TEST_F(LibPackageForm, ChangingTheModelSavesPendingEdits) {
    TFormLibPackage form(m_package);
    form.show();
    select(form, 1);
    form.btExcluirClick();

    // Switching to model 2 writes model 1's pending edit, clears Pending, sets Changed and loads
    // model 2's list.
    form.cboTarget->setCurrentIndex(1);
    EXPECT_EQ(form.CurrentTarget(), 2);
    EXPECT_FALSE(form.Pending());
    EXPECT_TRUE(form.Changed());
    EXPECT_EQ(form.Paths(), QStringList{"matem.dlx"});
    EXPECT_EQ(column(form, 0), QStringList{QStringLiteral("Matemática")});
    EXPECT_EQ(reloaded(1), QStringList{"basico.dlx"});

    // Without edits the model changes and nothing is written.
    QFile::remove(m_package.FileName);
    form.cboTarget->setCurrentIndex(0);
    EXPECT_EQ(form.Paths(), QStringList{"basico.dlx"});
    EXPECT_FALSE(QFile::exists(m_package.FileName));
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(LibPackageForm, AFailedSaveKeepsTheEditsWithTheirModel) {
    TFormLibPackage form(m_package);
    form.show();
    select(form, 0);
    form.btExcluirClick();
    // The folder does not exist, so saving fails with ENOENT.
    m_package.FileName = m_dir.filePath("sem/pasta/zkstdpk.dld");

    form.cboTarget->setCurrentIndex(1);
    EXPECT_EQ(m_prompter->texts(),
              QStringList{
                  QStringLiteral("Uma falha impede que o arquivo de lista de bibliotecas de componentes seja gravado.\r\n") +
                  SystemErrorText(ENOENT)});
    // After the failed save the form stays on model 1 and puts the combo back at index 0, keeping
    // the edit pending.
    EXPECT_EQ(form.CurrentTarget(), 1);
    EXPECT_EQ(form.cboTarget->currentIndex(), 0);
    EXPECT_TRUE(form.Pending());
    EXPECT_EQ(form.Paths(), QStringList{"sumiu.dlx"});

    // Closing fails the same way and the dialog stays up.
    m_prompter->boxes.clear();
    // Closing tries the same save and shows the same failure instead of closing.
    form.btFecharClick();
    EXPECT_EQ(m_prompter->boxes.size(), 1u);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Pending());
}

TEST_F(LibPackageForm, CloseSavesPendingEditsAndExecuteTellsIt) {
    {
        TFormLibPackage form(m_package);
        bool changed = true;
        // Execute runs a modal loop, so the close is queued to run inside it.
        QTimer::singleShot(0, [&] { QTest::mouseClick(form.btFechar, Qt::LeftButton); });
        // With no edit Execute returns false, sets changed to false and the result is Rejected.
        EXPECT_FALSE(form.Execute(changed));
        EXPECT_FALSE(changed);
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    {
        TFormLibPackage form(m_package);
        bool changed = false;
        QTimer::singleShot(0, [&] {
            m_prompter->paths = {m_dir.filePath("matem.dlx")};
            form.btIncluirClick();
            // Escape goes the way of "Fechar": the edit is not dropped.
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        // The pending include is saved on Escape, so Execute reports a change and the result is
        // Accepted.
        EXPECT_TRUE(form.Execute(changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(reloaded(1), (QStringList{"basico.dlx", "sumiu.dlx", "matem.dlx"}));
    EXPECT_TRUE(m_prompter->boxes.empty());
}

TEST_F(LibPackageForm, TheEntryOfModelThreeIsKeptThroughTheDialog) {
    TFormLibPackage form(m_package);
    form.show();
    for (int i = 0; i < form.cboTarget->count(); ++i) EXPECT_NE(form.cboTarget->itemData(i).toInt(), 3);
    m_prompter->paths = {m_dir.filePath("matem.dlx")};
    form.btIncluirClick();
    // The switch saves model 1 with matem.dlx added; deleting model 2's only row then leaves it
    // empty, and closing saves that.
    form.cboTarget->setCurrentIndex(1);
    select(form, 0);
    form.btExcluirClick();
    form.btFecharClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    EXPECT_EQ(reloaded(3), QStringList{"..\\Lib300\\zk300.dlx"});
    EXPECT_EQ(reloaded(1), (QStringList{"basico.dlx", "sumiu.dlx", "matem.dlx"}));
    EXPECT_TRUE(reloaded(2).isEmpty());
}

} // namespace
