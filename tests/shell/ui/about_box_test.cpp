/*
 * Drives the about box and the memo warning through real key and mouse events. TypeIntoAboutBox
 * builds a fresh box under an Owner that counts service-menu window messages, then types a string
 * one key at a time and flushes posted events. It reports three things: the unlock signal count,
 * the owner's message count and whether the hidden label became visible. The case table requires
 * all three to agree. The settings test installs a temporary store first and puts the earlier one
 * back at the end.
 */
#include "platform/settings_store.h"
#include "platform/win_message.h"
#include "shell/about_unlock.h"
#include "shell/main_messages.h"
#include "shell/ui/about_box.h"
#include "shell/ui/memo_warning.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Stands in for the main window: counts the service-menu messages it receives.
class Owner final : public QWidget {
public:
    int showHiddenMenu = 0;

protected:
    bool event(QEvent* event) override {
        // Only the service-menu message is consumed and counted; every other event, other window
        // messages included, goes on to QWidget so the owner still works as a widget.
        if (event->type() == WinMessage::eventType() && static_cast<WinMessage*>(event)->msg == WM_MAIN_SHOWHIDDENMENU) {
            ++showHiddenMenu;
            return true;
        }
        return QWidget::event(event);
    }
};

// Types `keys` into a fresh about box; a '\b' in it is the Backspace key.
struct Typed {
    int unlocks;
    int messages;
    bool labelShown;
};
Typed TypeIntoAboutBox(const QString& keys) {
    Owner owner;
    TFormAboutBox box(&owner);
    QSignalSpy spy(&box, &TFormAboutBox::ServiceMenuUnlocked);
    // The label must start hidden, so labelShown reflects only what the typing did.
    EXPECT_TRUE(box.lbMenuQuorin->isHidden());
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(&box, Qt::Key_Backspace);
        else
            QTest::keyClicks(&box, QString(c));
    }
    // A posted message reaches the owner only when the event loop runs, so without this the
    // message count would read zero even after an unlock.
    QCoreApplication::processEvents();
    return {int(spy.count()), owner.showHiddenMenu, !box.lbMenuQuorin->isHidden()};
}

TEST(AboutBox, TypedUnlockCodeShowsTheServiceMenu) {
    const QString code = DefaultAboutUnlockCode();
    // The cases slice the code at fixed indices and rely on its length of eight; for example
    // left(5) + mid(4) types nine characters with the fifth one twice, which must not unlock.
    ASSERT_EQ(code.size(), 8);
    const QString lower = code.toLower();
    struct Case {
        const char* name;
        QString keys;
        // Expected number of unlock signals; each case also expects the same number of owner
        // messages, and the label shown exactly when this is above zero. "The code twice" expects
        // 2, so the box keeps matching after an unlock.
        int unlocks;
    } cases[] = {
        {"upper case", code, 1},
        {"lower case", lower, 1},
        {"mixed case", lower.left(4) + code.mid(4), 1},
        {"wrong character halfway, then the whole code", code.left(4) + QStringLiteral("#") + code, 1},
        {"wrong character halfway, then the rest", code.left(4) + QStringLiteral("#") + code.mid(4), 0},
        {"non-printable key halfway", code.left(4) + QStringLiteral("\b") + code.mid(4), 0},
        {"a character repeated (nine typed)", code.left(5) + code.mid(4), 0},
        {"code, then more characters", code + code.left(3), 1},
        {"the code twice", code + code, 2},
        {"seven characters", code.left(7), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Typed typed = TypeIntoAboutBox(c.keys);
        EXPECT_EQ(typed.unlocks, c.unlocks);
        EXPECT_EQ(typed.messages, c.unlocks);
        EXPECT_EQ(typed.labelShown, c.unlocks > 0);
    }
}

TEST(AboutBox, UnlockCodeIsASetting) {
    QTemporaryDir dir;
    auto previous = InstallSettingsStore(std::make_unique<QSettingsStore>(dir.filePath(QStringLiteral("s.ini"))));
    SettingsKey key;
    key.setString(QStringLiteral("AboutUnlockCode"), QStringLiteral("ab12cd34"));
    ASSERT_TRUE(CurrentSettingsStore().writeKey(ProgramConfigKey(), key));
    // A stored lower-case value reads back upper-cased, and once it is in force the built-in code
    // no longer unlocks.
    EXPECT_EQ(AboutUnlockCode(), QStringLiteral("AB12CD34"));
    EXPECT_EQ(TypeIntoAboutBox(QStringLiteral("AB12CD34")).unlocks, 1);
    EXPECT_EQ(TypeIntoAboutBox(DefaultAboutUnlockCode()).unlocks, 0);

    // A stored value that is not 8 letters or digits leaves the built-in code in force.
    key.setString(QStringLiteral("AboutUnlockCode"), QStringLiteral("short"));
    ASSERT_TRUE(CurrentSettingsStore().writeKey(ProgramConfigKey(), key));
    EXPECT_EQ(AboutUnlockCode(), DefaultAboutUnlockCode());
    // Puts back the store that was current before, since AboutUnlockCode and later tests read
    // whatever store is current.
    InstallSettingsStore(std::move(previous));
}

TEST(AboutBox, ShowsVersionsAndIconAndClosesWithEnter) {
    TFormAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Sobre..."));
    EXPECT_TRUE(box.lbVersion->text().startsWith(QStringLiteral("Versão Vexa: ")));
    // Requires some version text after the prefix, not the bare prefix.
    EXPECT_GT(box.lbVersion->text().size(), QStringLiteral("Versão Vexa: ").size());
    EXPECT_EQ(box.lbCompilerVersion->text(), QStringLiteral("Versão Compilador: 2.43"));
    EXPECT_FALSE(box.ImgIcone->pixmap().isNull());
    box.show();
    // Return accepts the dialog, which also hides it, so the result and visibility are checked
    // after the key.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST(MemoWarning, ShowsItsCallersTextsAndClosesWithOk) {
    TFormMemoWarning form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Aviso"));
    // The message label stays hidden until SetMessage gives it text.
    EXPECT_TRUE(form.lbMessage->isHidden());
    EXPECT_FALSE(form.ImgIcon->pixmap().isNull());
    form.setWindowTitle(QStringLiteral("Componente(s) Descartado(s)"));
    form.SetMessage(QStringLiteral("O(s) componente(s) abaixo relacionado(s) não foi(ram) incluído(s)."));
    form.SetLines({QStringLiteral("TEMP1"), QStringLiteral("Relé 2")});
    EXPECT_FALSE(form.lbMessage->isHidden());
    // SetLines joins the given lines with a newline into the read-only memo.
    EXPECT_EQ(form.Memo->toPlainText(), QStringLiteral("TEMP1\nRelé 2"));
    EXPECT_TRUE(form.Memo->isReadOnly());
    form.show();
    // The button is found by object name, so renaming it breaks the lookup here.
    auto* ok = form.findChild<QPushButton*>(QStringLiteral("btOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("Ok"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

} // namespace
