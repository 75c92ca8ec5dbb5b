/*
 * Drives the online side's small dialogs one by one: the display-format dialog, the value-entry
 * dialog, the password, network-address and clock dialogs, and the notice shown when monitoring
 * pauses. Each test opens a ScopedPrompter so the message-box texts it raises can be compared. A
 * refused entry is recognised by result() staying 0 after accept(), with the dialog still open.
 * Items come from MakeItem, whose raw word is always 20, so scaled values can be worked out by
 * hand.
 */
#include "online/ui/compile_window_online.h"
#include "online/ui/controller_dialogs.h"
#include "tests/support/scripted_prompter.h"

#include <QApplication>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// The three format values fill DisplayFormat, FactorA and FactorB in that order, as the factor
// checks below read them back. Every type gets the same caption and raw word 20.
std::unique_ptr<TCplVar> MakeItem(TZkDataType type, std::uint8_t format, double a = 0, double b = 0) {
    auto v = std::make_unique<TCplVar>();
    v->Caption = QStringLiteral("TEMPERATURA");
    v->Value.DataType = type;
    v->Value.Word = 20;
    v->Format = {format, a, b};
    return v;
}

} // namespace

// For a real item, the exponent format is available while hex and characters are not. The factor
// edits stay disabled until the factors format is chosen.
TEST(SmallDialogs, FormatDialogEnablesByTypeAndChecksTheFactors) {
    ScopedPrompter prompter;
    TFormCplEditPresent d;
    d.Prepare(*MakeItem(dtReal, dfDefault));
    EXPECT_TRUE(d.Button(dfExponent)->isEnabled());
    EXPECT_FALSE(d.Button(dfHex)->isEnabled());
    EXPECT_FALSE(d.Button(dfChars)->isEnabled());
    EXPECT_FALSE(d.edFatorA->isEnabled());

    TFormCplEditPresent w;
    w.Prepare(*MakeItem(dtWord, dfHex));
    EXPECT_TRUE(w.Button(dfHex)->isChecked());
    EXPECT_FALSE(w.Button(dfExponent)->isEnabled());
    w.Button(dfFactors)->click();
    EXPECT_TRUE(w.edFatorA->isEnabled());
    w.edFatorA->setText(QStringLiteral("0"));
    w.accept();
    EXPECT_EQ(w.result(), 0); // still open
    EXPECT_EQ(prompter->texts(), QStringList{"O fator de multiplação (Fator A) não deve ser zero."});
    // "$10" is read as hexadecimal and becomes 16, while "1.5" is read as a decimal.
    w.edFatorA->setText(QStringLiteral("$10"));
    w.edFatorB->setText(QStringLiteral("1.5"));
    w.accept();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Result().DisplayFormat, dfFactors);
    EXPECT_EQ(w.Result().FactorA, 16);
    EXPECT_EQ(w.Result().FactorB, 1.5);
}

// The entered value is mapped back through raw = (value − B) / A. With A = 2 and B = 10, entering
// 30 gives (30 − 10) / 2 = 10, stored as one word in low-byte-first order {10, 0}.
TEST(SmallDialogs, ValueDialogScalesBackThroughTheFactors) {
    ScopedPrompter prompter;
    TFormCplEditVar d;
    d.Prepare(*MakeItem(dtWord, dfFactors, 2, 10));
    EXPECT_EQ(d.pnFactor->text(), "= Valor * 2 + 10");
    EXPECT_EQ(d.edValor->text(), "50"); // 2 * 20 + 10
    EXPECT_EQ(d.pnValAbsoluto->text(), "20");
    d.edValor->setText(QStringLiteral("30"));
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(d.WordCount(), 1);
    EXPECT_EQ(d.Bytes()[0], 10);
    EXPECT_EQ(d.Bytes()[1], 0);

    TFormCplEditVar plain;
    plain.Prepare(*MakeItem(dtWord, dfDefault));
    // Without factors the factor panel is hidden, and text that does not parse for a word is
    // refused.
    EXPECT_FALSE(plain.pnFactor->isVisibleTo(&plain));
    plain.edValor->setText(QStringLiteral("x"));
    plain.accept();
    EXPECT_EQ(plain.result(), 0);
    EXPECT_EQ(prompter->texts(),
              QStringList{"O valor digitado não pode ser interpretado corretamente para esse tipo de variável"});
}

// "ab cdef" is refused. An empty entry is accepted and returns the default given to the
// constructor, and Remember follows the checkbox.
TEST(SmallDialogs, PasswordAddressAndClock) {
    ScopedPrompter prompter;
    TFormCplEditPrgPassword p(QStringLiteral("DEFAULT"));
    EXPECT_EQ(p.edSenha->echoMode(), QLineEdit::Password);
    p.edSenha->setText(QStringLiteral("ab cdef"));
    p.accept();
    EXPECT_EQ(p.result(), 0);
    p.edSenha->clear();
    p.chkSavePsw->setChecked(true);
    p.accept();
    EXPECT_EQ(p.result(), QDialog::Accepted);
    EXPECT_EQ(p.Password(), "DEFAULT");
    EXPECT_TRUE(p.Remember());

    // 65536 is refused and 0 is accepted. The last recorded text is the one raised by the refused
    // value.
    TFormCplEditZkNet n(7);
    EXPECT_EQ(n.edAddress->text(), "7");
    n.edAddress->setText(QStringLiteral("65536"));
    n.accept();
    EXPECT_EQ(n.result(), 0);
    n.edAddress->setText(QStringLiteral("0"));
    n.accept();
    EXPECT_EQ(n.result(), QDialog::Accepted);
    EXPECT_EQ(n.Address(), 0);
    EXPECT_EQ(prompter->texts().last(), "Endereço inválido.");

    // The dialog opens in synchronise mode with the pickers disabled, and Result() is empty.
    // Clicking chkSinc enables the pickers, and Result() then returns the chosen date and time
    // combined.
    TFormCplSetZLKClock c;
    EXPECT_FALSE(c.calPickDate->isEnabled());
    c.accept();
    EXPECT_FALSE(c.Result().has_value()); // synchronise: the moment of sending
    c.chkSinc->click();
    EXPECT_TRUE(c.calPickDate->isEnabled());
    c.calPickDate->setSelectedDate(QDate(2000, 1, 2));
    c.tmPickTime->setTime(QTime(13, 45, 30));
    c.accept();
    ASSERT_TRUE(c.Result().has_value());
    EXPECT_EQ(*c.Result(), QDateTime(QDate(2000, 1, 2), QTime(13, 45, 30)));
}

// Finds the visible top-level notice by its object name, or returns null when no notice is shown.
static TFormWarnAutoStopMonitor* OpenNotice() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FormWarnAutoStopMonitor" && w->isVisible())
            return qobject_cast<TFormWarnAutoStopMonitor*>(w);
    return nullptr;
}

// No session or link is given, so only the monitor's pause notice is exercised. Ticking "no more"
// and accepting calls OnHideAutoStopWarning once and sets HideAutoStopWarning. The next pause then
// opens nothing.
TEST(SmallDialogs, PauseNoticeDoesNotBlockAndRemembersTheBox) {
    TCplZlkElementList nodes, vars;
    TCplOnline online(nullptr, nullptr, &nodes, &vars);
    int hidden = 0;
    online.OnHideAutoStopWarning = [&] { ++hidden; };
    online.Monitor().PauseMonitoring(); // returns at once; the notice opens with the event loop
    QCoreApplication::processEvents();
    TFormWarnAutoStopMonitor* notice = OpenNotice();
    ASSERT_NE(notice, nullptr);
    notice->chkNoMore->setChecked(true);
    notice->accept();
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(online.Monitor().HideAutoStopWarning);
    online.Monitor().ResumeMonitoring(false);
    online.Monitor().PauseMonitoring(); // no second notice
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenNotice(), nullptr);
    online.Monitor().ResumeMonitoring(false);
}
