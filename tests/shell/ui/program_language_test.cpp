// The program's language on a desktop of any language: Qt's own dialogs and buttons in
// Portuguese, dates in Portuguese; and every label with a mnemonic in every dialog leads to its
// field (its letter underlined, Alt+letter moving there) instead of showing a literal "&".
#include "editor/title_block.h"
#include "editor/ui/edit_page.h"
#include "editor/ui/form_edit_macro_props.h"
#include "editor/ui/form_edit_remove_page.h"
#include "editor/ui/form_edit_source_props.h"
#include "editor/ui/form_new_page.h"
#include "editor/ui/page_export_dialog.h"
#include "editor/ui/page_format_frame.h"
#include "editor/ui/page_print_dialog.h"
#include "link/ui/link_settings_dialog.h"
#include "model/files/library_list.h"
#include "model/ui/dlx_info_form.h"
#include "model/ui/lib_package_form.h"
#include "online/ui/controller_dialogs.h"
#include "online/ui/graphic_monitor_dialogs.h"
#include "online/ui/hardware_config_dialog.h"
#include "platform/program_folder.h"
#include "platform/system_language.h"
#include "service/ui/card_preparation_dialog.h"
#include "shell/common_config.h"
#include "shell/config_records.h"
#include "shell/ui/about_box.h"
#include "shell/ui/config_editor.h"
#include "shell/ui/memo_warning.h"
#include "shell/ui/project_info_dialog.h"
#include "shell/ui/project_tree_dock.h"
#include "shell/ui/warn_language.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/shared_state.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// With VEXA_SCREENSHOT_DIR set (under Xvfb), the widget shown is kept there as a picture.
void SaveShot(QWidget& widget, const char* name) {
    // Without the variable nothing is shown, so ordinary runs stay silent. Otherwise the widget is
    // shown, activated and given 300 ms to paint before it is grabbed and saved under name in that
    // folder.
    const QByteArray shots = qgetenv("VEXA_SCREENSHOT_DIR");
    if (shots.isEmpty()) return;
    widget.show();
    widget.activateWindow();
    QApplication::processEvents();
    QTest::qWait(300);
    widget.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath(QString::fromLatin1(name)));
}

// Puts the process's language back for the tests after.
struct ProgramLanguageScope {
    // The constructor records whether the program language installed. The destructor puts the
    // default locale back to the system one and deletes the translator named qtTranslations.
    // Deleting a QTranslator takes it out of the application; if none is found, the null delete
    // does nothing.
    ProgramLanguageScope() { installed = InstallProgramLanguage(); }
    ~ProgramLanguageScope() {
        QLocale::setDefault(QLocale::system());
        delete qApp->findChild<QTranslator*>(QStringLiteral("qtTranslations"));
    }
    bool installed = false;
};

TEST(ProgramLanguage, QtDialogsAndButtonsAndDatesArePortugueseOnAnEnglishDesktop) {
    // A C locale is set first, so Portuguese can only come from InstallProgramLanguage. The scope
    // is declared after this line so that its destructor restores the system locale.
    QLocale::setDefault(QLocale::c()); // what a desktop without a language gives
    const ProgramLanguageScope language;
    ASSERT_TRUE(language.installed) << "Qt's translations (qt6-translations-l10n) are missing: run scripts/setup";

    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Yes | QDialogButtonBox::No);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Abrir"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("Salvar"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    // Yes and No keep their "&" mnemonics in Portuguese, while Open, Save and Cancel have none.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text(), QStringLiteral("&Não"));

    // The toolkit's own file dialog (the one the program's open and save boxes use here).
    ScopedToolkitSettings toolkit; // where the dialog keeps its state when it goes
    QFileDialog files(nullptr, QStringLiteral("Abrir projeto"));
    // Only the toolkit's own dialog is built from QLabels that findChildren can read. "Procurar
    // em:" must be there, with no English label left over.
    files.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel* label : files.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Procurar em:"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Look in:")));
    SaveShot(files, "qt_file_dialog_pt_BR.png");

    // Dates on pages (the title block) and in dialogs.
    const double day = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 13));
    EXPECT_EQ(TitleBlockDate(day), QStringLiteral("13/12/2026"));
    QDateEdit edit(QDate(2026, 12, 13));
    EXPECT_EQ(edit.text(), QStringLiteral("13/12/2026"));
    {
        TEditPage editor;
        editor.Controller().Page().Header.CreationTime = day;
        TFormEditSourceProps props(editor.Controller().Page().Header, &editor.Controller().Page(), TPageCounts{});
        // The props dialog reads the date from the page header into its edDate field, which must
        // show the same text.
        const auto* date = props.findChild<QDateEdit*>(QStringLiteral("edDate"));
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->text(), QStringLiteral("13/12/2026"));
        SaveShot(props, "page_props_date_pt_BR.png");
    }
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("dezembro"));
    // The short month name keeps its point: "dez.".
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 13), QStringLiteral("d MMM yyyy")), QStringLiteral("13 dez. 2026"));
    // Numbers keep the point: nothing reads or writes them through the locale.
    EXPECT_EQ(QString::number(1.5), QStringLiteral("1.5"));
}

// A label text with a mnemonic: an "&" before a character other than "&".
bool HasMnemonic(const QString& text) {
    // "&&" is an escaped ampersand, so both characters are skipped. The loop stops before the last
    // character, so a trailing "&" counts for nothing. Examples: "&Nome" is true, "A&&B" is false,
    // "x&" is false.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return true;
        ++i;
    }
    return false;
}

// An empty project with no file and no pages, where adding and removing fail. It serves the
// dialogs that need a TProjectPages.
class NoPages final : public TProjectPages {
public:
    QString ProjectFileName() const override { return {}; }
    bool ContainsPage(const QString&) const override { return false; }
    bool AddPage(const QString&) override { return false; }
    bool RemovePage(const QString&) override { return false; }
    int GetPageCount() const override { return 0; }
    QString GetPagePath(int) const override { return {}; }
    QString GetPageFullPath(const QString&) const override { return {}; }
};

TEST(MnemonicLabels, EveryLabelWithALetterInEveryDialogLeadsToItsField) {
    ScopedPrompter prompter;
    TEditPage editor;
    NoPages pages;
    TCommonConfig config(QStringLiteral("VEXA_EDITOR"));
    TEditorPrefs prefs;
    TZkLinkSettings link;
    TDLDPackage package;
    QByteArray options(24, '\0');
    // Each entry pairs a name for the trace with a factory that builds the dialog without a
    // parent, so the unique_ptr below owns it.
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> dialogs{
        {"TFormNewPage", [&]() -> QWidget* { return new TFormNewPage(&pages, nullptr, {}); }},
        {"TFormEditFormatPagina", []() -> QWidget* { return new TFormEditFormatPagina; }},
        {"TFormSrcPrint", [&]() -> QWidget* { return new TFormSrcPrint(editor); }},
        {"TFormSrcExportBmp", [&]() -> QWidget* { return new TFormSrcExportBmp(editor); }},
        {"TFormEditMacroProps",
         []() -> QWidget* { return new TFormEditMacroProps(TZkMacroPageInfo{}, TZkMacroPageExtra{}); }},
        {"TFormEditRemovePage", [&]() -> QWidget* { return new TFormEditRemovePage(pages, QString(), nullptr); }},
        {"TFormEditSourceProps",
         [&]() -> QWidget* {
             return new TFormEditSourceProps(editor.Controller().Page().Header, &editor.Controller().Page(), TPageCounts{});
         }},
        {"TFormDlxInfo", []() -> QWidget* { return new TFormDlxInfo(TDLXHeader{}, QString()); }},
        {"TFormLibPackage", [&]() -> QWidget* { return new TFormLibPackage(package); }},
        {"TFormMemoWarning", []() -> QWidget* { return new TFormMemoWarning; }},
        {"TFormConfigEditor", [&]() -> QWidget* { return new TFormConfigEditor(config, prefs); }},
        {"TFormProjInfoEdit", []() -> QWidget* { return new TFormProjInfoEdit(QString(), TProjectFileHeader{}, true); }},
        {"TFormAboutBox", []() -> QWidget* { return new TFormAboutBox; }},
        {"TFormWarnLanguage", []() -> QWidget* { return new TFormWarnLanguage; }},
        {"TFormCfgComunic", [&]() -> QWidget* { return new TFormCfgComunic(link); }},
        {"TFormCplEditPresent", []() -> QWidget* { return new TFormCplEditPresent; }},
        {"TFormCplEditVar", []() -> QWidget* { return new TFormCplEditVar; }},
        {"TFormCplEditPrgPassword", []() -> QWidget* { return new TFormCplEditPrgPassword(QString()); }},
        {"TFormCplEditZkNet", []() -> QWidget* { return new TFormCplEditZkNet(1); }},
        {"TFormCplSetZLKClock", []() -> QWidget* { return new TFormCplSetZLKClock; }},
        {"TFormWarnAutoStopMonitor", []() -> QWidget* { return new TFormWarnAutoStopMonitor({}); }},
        {"TFormCplEditConfHardw", []() -> QWidget* { return new TFormCplEditConfHardw; }},
        {"TFormDlgMMCFormat", []() -> QWidget* { return new TFormDlgMMCFormat(nullptr); }},
        {"TFormEditMonVarProps", []() -> QWidget* { return new TFormEditMonVarProps; }},
    };
    // The configured projects folder is kept and replaced by the user's projects folder with a
    // trailing "/" while the dialogs are built, then put back after the loop.
    const QString configured = EditorPrefs().ProjectsFolder;
    EditorPrefs().ProjectsFolder = UserProjectsFolder() + u'/';
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> dialog(make());
        // Pictures of these two dialogs are kept, but only when the screenshot folder is set.
        if (name == std::string("TFormProjInfoEdit")) SaveShot(*dialog, "new_project_dialog.png");
        if (name == std::string("TFormNewPage")) SaveShot(*dialog, "new_page_dialog.png");
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // Rich-text labels are skipped, as are labels whose text has no mnemonic.
            if (label->textFormat() == Qt::RichText || !HasMnemonic(label->text())) continue;
            const QWidget* buddy = label->buddy();
            // A label with no buddy shows its "&" as text. The buddy must also sit inside the same
            // dialog and take Tab focus, so that Alt+letter can move there.
            ASSERT_NE(buddy, nullptr) << "\"" << label->text().toStdString() << "\" shows its \"&\"";
            EXPECT_TRUE(dialog->isAncestorOf(buddy)) << label->text().toStdString();
            EXPECT_TRUE(buddy->focusPolicy() & Qt::TabFocus) << label->text().toStdString();
        }
    }
    EditorPrefs().ProjectsFolder = configured;
}

} // namespace
