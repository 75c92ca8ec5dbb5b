/*
 * Drives three shell dialogs through their public widgets and checks what they show and what they
 * write back. The config-editor fixture fills a TCommonConfig and a TEditorPrefs, and
 * TFormConfigEditor is built over them. The tests read its controls after show, and read the
 * records back after Ok, with a ScopedPrompter answering the folder prompt from a queued path.
 * PlaceFloatingForm is checked against the shared point returned by FloatingPlacementPoint, which
 * its calls read and move, so the order of those calls matters. The language warning is answered
 * from inside its own modal loop by a zero-delay timer.
 */
#include "shell/common_config.h"
#include "shell/config_records.h"
#include "shell/ui/config_editor.h"
#include "shell/ui/floating_placement.h"
#include "shell/ui/warn_language.h"
#include "tests/support/scripted_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Fixture whose records differ from defaults in chosen fields, so each control checked after show
// can be traced to one field.
class ConfigEditorTest : public ::testing::Test {
protected:
    ConfigEditorTest() : config(QStringLiteral("VEXA_EDITOR")) {
        config.Params.AutoMonitor = 1;
        config.Params.CheckNewVersion = 1;
        config.Params.DefaultModel = 1;
        config.LibPath = QStringLiteral("/opt/vexa/Lib");
        config.MacroPath = QStringLiteral("/opt/vexa/Macros");
        prefs.Author = QStringLiteral("Zé");
        prefs.Zoom = 12;
        prefs.GridVisible = 1;
        prefs.ProjectsFolder = QStringLiteral("/home/u/Projetos/");
    }
    TCommonConfig config;
    TEditorPrefs prefs;
    // Answers file and folder prompts from its queued paths and records each request, as the
    // caption check after the macro-path click relies on.
    ScopedPrompter prompter;
};

// GridVisible set and TitleBlockVisible left unset must show as a checked grid box and an
// unchecked seal box, and AutoOpenRS232 left unset as an unchecked auto-open box.
TEST_F(ConfigEditorTest, ShowsTheRecordsOnFiveTabs) {
    TFormConfigEditor dlg(config, prefs);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Configurações e Preferências"));
    QStringList tabs;
    for (int i = 0; i < dlg.PageControl->count(); ++i) tabs << dlg.PageControl->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("&Páginas"), QStringLiteral("&Diretórios"), QStringLiteral("&Compilador"),
                                 QStringLiteral("Di&spositivo"), QStringLiteral("&Outros")}));
    EXPECT_EQ(dlg.edAutor->text(), QStringLiteral("Zé"));
    EXPECT_EQ(dlg.cboZoom->currentText(), QStringLiteral("12"));
    EXPECT_TRUE(dlg.chkPgViewGrid->isChecked());
    EXPECT_FALSE(dlg.chkPgViewSeal->isChecked());
    EXPECT_EQ(dlg.edLibBasePath->text(), QStringLiteral("/opt/vexa/Lib"));
    EXPECT_EQ(dlg.edProjBasePath->text(), QStringLiteral("/home/u/Projetos/"));
    EXPECT_TRUE(dlg.chkZLKAutoMonitor->isChecked());
    EXPECT_FALSE(dlg.chkZLKAutoOpen232->isChecked());
    EXPECT_TRUE(dlg.chkOutCheckNewVersion->isChecked());
    EXPECT_EQ(dlg.cboDispositivoPadrao->currentText(), QStringLiteral("Zlk Série 200"));
    EXPECT_FALSE(dlg.btNewPageFormat->isEnabled()); // no page-format dialog plugged in

    // A zoom that is not among the combo's entries shows as 10 on the next FormShow, so FormShow
    // reads the prefs record again instead of keeping what the constructor saw.
    prefs.Zoom = 9; // not in the list
    dlg.FormShow();
    EXPECT_EQ(dlg.cboZoom->currentText(), QStringLiteral("10"));
}

TEST_F(ConfigEditorTest, OkStoresEverythingBack) {
    // The page-format callback sets PaperKind 3 and returns true, so the click on btNewPageFormat
    // must carry that result into prefs.PageFormat.
    TFormConfigEditor dlg(config, prefs, [](TZkPageFormat& f) {
        f.PaperKind = 3;
        return true;
    });
    dlg.show();
    // 120 characters go in and 100 come back, so Ok cuts the author to 100.
    dlg.edAutor->setText(QString(120, u'a'));
    // Text that is not a number stores zoom 10, the same value an unlisted zoom is shown as.
    dlg.cboZoom->setEditText(QStringLiteral("abc"));
    dlg.chkPgViewSeal->setChecked(true);
    dlg.chkZLKAutoMonitor->setChecked(false);
    dlg.chkZLKAutoOpen232->setChecked(true);
    dlg.cboDispositivoPadrao->setCurrentIndex(-1);
    // Queued answer for the folder prompt that btMacroPath opens; it must end up in
    // config.MacroPath.
    prompter->paths.push_back(QStringLiteral("/srv/macros"));
    QTest::mouseClick(dlg.btMacroPath, Qt::LeftButton);
    EXPECT_EQ(prompter->fileDialogs.at(0).caption, QStringLiteral("Selecione o diretório."));
    QTest::mouseClick(dlg.btNewPageFormat, Qt::LeftButton);
    QTest::mouseClick(dlg.btOk, Qt::LeftButton);

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(prefs.Author.size(), 100);
    EXPECT_EQ(prefs.Zoom, 10); // text stores 10
    EXPECT_EQ(prefs.TitleBlockVisible, 1);
    EXPECT_EQ(prefs.PageFormat.PaperKind, 3);
    EXPECT_EQ(config.MacroPath, QStringLiteral("/srv/macros"));
    EXPECT_EQ(config.Params.AutoMonitor, 0);
    EXPECT_EQ(config.Params.AutoOpenRS232, 1);
    EXPECT_EQ(config.Params.DefaultModel, 2); // none chosen: the second item
}

// The 20 by 50 and 10 by 10 children become 200 by 200 windows at the shared point, measured from
// the owner's global top left, and the point moves 25 each way after each (20,20 then 45,45). The
// 100 by 100 child keeps its geometry and leaves the point where it was.
TEST(PlaceFloatingForm, TooSmallWindowsCascadeFromThePlacementPoint) {
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    QWidget big(&owner), first(&owner), second(&owner);
    big.resize(100, 100);
    first.resize(20, 50);
    second.resize(10, 10);
    const QRect bigBefore = big.geometry();
    // The shared point is assigned through the returned reference and carries over from one
    // PlaceFloatingForm call to the next.
    FloatingPlacementPoint() = QPoint(20, 20);

    PlaceFloatingForm(&big);
    PlaceFloatingForm(&first);
    PlaceFloatingForm(&second);
    EXPECT_EQ(big.geometry(), bigBefore);
    const QPoint origin = owner.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(first.geometry(), QRect(origin + QPoint(20, 20), QSize(200, 200)));
    EXPECT_EQ(second.geometry(), QRect(origin + QPoint(45, 45), QSize(200, 200)));
    // The child is made a top-level window, which is why its geometry compares with global
    // coordinates.
    EXPECT_TRUE(first.isWindow());

    // Far down the cascade: still inside the screen.
    FloatingPlacementPoint() = QPoint(owner.width() - 50, owner.height() - 50);
    QWidget late(&owner);
    late.resize(10, 10);
    PlaceFloatingForm(&late);
    // A point 50 short of the owner's far corner would push a 200 by 200 window past the owner.
    // The size is kept and the frame must still lie in the screen's available area.
    EXPECT_EQ(late.size(), QSize(200, 200));
    EXPECT_TRUE(owner.screen()->availableGeometry().contains(late.frameGeometry()));
    // A known value, so the orphan case can show the point is left alone.
    FloatingPlacementPoint() = QPoint(70, 70);

    QWidget orphan;
    orphan.resize(5, 5);
    PlaceFloatingForm(&orphan);
    // With no owner the window goes to 50,50 at 200 by 200, and the shared point stays at 70,70.
    EXPECT_EQ(orphan.geometry(), QRect(50, 50, 200, 200));
    EXPECT_EQ(FloatingPlacementPoint(), QPoint(70, 70));
}

TEST(WarnLanguage, ShowsItsTextsAndReturnsTheCheckBox) {
    TFormWarnLanguage form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Aviso Importante"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbText1"))->text(),
              QStringLiteral("O sistema operacional deste computador possui linguagem padrão diferente do português."));
    EXPECT_EQ(
        form.findChild<QLabel*>(QStringLiteral("lbText2"))->text(),
        QStringLiteral("Recomenda-se não se utilizar de caracteres acentuados ao definir nomes de arquivos gravados em "
                       "disco. Isso pode causar problemas ou impedir o acesso às informações processadas por este "
                       "aplicativo."));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbText3"))->text(),
              QStringLiteral("Por outro lado, pode-se utilizar livremente de caracteres acentuados em todos os parâmetros, "
                             "na definição e edição de blocos, variáveis, caixas de texto, etc."));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("btOk"))->text(), QStringLiteral("Ok"));
    EXPECT_EQ(form.chkNotAgain->text(), QStringLiteral("Não mostrar este aviso novamente"));

    bool notAgain = false;
    // The timer fires only once ShowLanguageWarning is inside its modal loop, so the lambda finds
    // the dialog as the active modal widget, ticks the box and presses Ok from within that loop.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TFormWarnLanguage*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->chkNotAgain->setChecked(true);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
    });
    // Blocks until the dialog closes and reports the check box's state through the reference.
    ShowLanguageWarning(notAgain);
    EXPECT_TRUE(notAgain);
}

} // namespace
