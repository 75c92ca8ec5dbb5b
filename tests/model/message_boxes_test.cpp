/*
 * These tests show message boxes through a scripted prompter that records each box and answers
 * from a list. They check the caption, icon, buttons and default each helper asks for, and how the
 * answers turn into the helpers' results. They also check that a box's help context is active only
 * while it is shown. The rest covers command-line switch lookup, weekday names both ways, and a
 * calibration password whose character table can come from the program's configuration key.
 */
#include "model/base/calibration_password.h"
#include "model/base/command_line.h"
#include "model/base/message_boxes.h"
#include "model/base/weekdays.h"
#include "platform/settings_store.h"
#include "tests/support/fake_help.h"
#include "tests/support/scripted_prompter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The third argument of Ask and AskCancel picks a warning over a question, and the fourth makes
// Yes the default. For AskWarning the third argument leaves only OK. Every box is system modal,
// and none carries a help flag while the context is 0.
TEST(MessageBoxes, CaptionsIconsButtonsAndDefaults) {
    ScopedPrompter p;
    ShowError("e");
    ShowInfo("i");
    AskWarning("w1", 0, true);
    AskWarning("w2");
    Ask("a1", 0, true, true);
    Ask("a2", 0, false, false);
    AskCancel("c1", 0, true, false);
    AskCancel("c2", 0, false, true);

    struct Expect {
        const char16_t* caption;
        unsigned icon;
        QList<int> buttons;
        int def;
    };
    const std::vector<Expect> expected = {
        {u"Erro !", MB_ICONERROR, {IDOK}, IDOK},
        {u"Informação", MB_ICONINFORMATION, {IDOK}, IDOK},
        {u"Atenção !", MB_ICONWARNING, {IDOK}, IDOK},
        {u"Atenção !", MB_ICONWARNING, {IDYES, IDNO}, IDNO},
        {u"Atenção !", MB_ICONWARNING, {IDYES, IDNO}, IDYES},
        {u"Confirme", MB_ICONQUESTION, {IDYES, IDNO}, IDNO},
        {u"Atenção !", MB_ICONWARNING, {IDYES, IDNO, IDCANCEL}, IDNO},
        {u"Confirme", MB_ICONQUESTION, {IDYES, IDNO, IDCANCEL}, IDYES},
    };
    ASSERT_EQ(p->boxes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const BoxRequest& box = p->boxes[i].box;
        EXPECT_EQ(box.caption, QString::fromUtf16(expected[i].caption)) << i;
        EXPECT_EQ(box.style & MB_ICONMASK, expected[i].icon) << i;
        EXPECT_EQ(box.buttons(), expected[i].buttons) << i;
        EXPECT_EQ(box.defaultButton(), expected[i].def) << i;
        EXPECT_TRUE(box.style & MB_SYSTEMMODAL) << i;
        EXPECT_FALSE(box.style & MB_HELP) << i;
    }
}

TEST(MessageBoxes, Answers) {
    ScopedPrompter p;
    // The answers are used in order. AskCancel maps Yes to 1, No to -1 and Cancel to 0.
    p->answers = {IDYES, IDOK, IDYES, IDNO, IDYES, IDNO, IDCANCEL};
    EXPECT_TRUE(AskWarning("x"));
    EXPECT_FALSE(AskWarning("x", 0, true)); // OK only: always false
    EXPECT_TRUE(Ask("x"));
    EXPECT_FALSE(Ask("x"));
    EXPECT_EQ(AskCancel("x"), 1);
    EXPECT_EQ(AskCancel("x"), -1);
    EXPECT_EQ(AskCancel("x"), 0);
}

TEST(MessageBoxes, HelpContextFollowsTheBox) {
    SetAppHelpContext(820);
    struct Spy final : Prompter {
        int seen = -1;
        // The spy records the help context that is current while the box is shown.
        int showBox(const BoxRequest&) override {
            seen = AppHelpContext();
            return IDOK;
        }
        QString openFileName(const FileRequest&) override { return {}; }
        QStringList openFileNames(const FileRequest&) override { return {}; }
        QString saveFileName(const FileRequest&) override { return {}; }
        QString folderName(const QString&, const QString&) override { return {}; }
    };
    auto spy = std::make_unique<Spy>();
    Spy* raw = spy.get();
    // InstallPrompter hands back the prompter it replaces, so it can be put back afterwards.
    auto previous = InstallPrompter(std::move(spy));
    ShowError("x", 25020);
    EXPECT_EQ(raw->seen, 25020);
    // The context 25020 holds only during the box. Afterwards the earlier 820 is back.
    EXPECT_EQ(AppHelpContext(), 820);
    InstallPrompter(std::move(previous));

    ScopedPrompter p;
    ShowError("x", 25020);
    EXPECT_TRUE(p->boxes.back().box.style & MB_HELP);
    EXPECT_EQ(p->boxes.back().box.help, 25020);

    ScopedFakeHelp help;
    // A context of 0 opens no help topic. 25010 opens that topic.
    BoxHelpCallback(0);
    BoxHelpCallback(25010);
    EXPECT_EQ(help.topics(), std::vector<int>{25010});
}

TEST(CommandLine, Switches) {
    const QStringList args = {"vexa", "-NOCONFIG", "-ozkp", "-comp"};
    // The match ignores case, and args[0] is never taken as a switch.
    EXPECT_TRUE(HasSwitch("-noconfig", args));
    EXPECT_FALSE(HasSwitch("vexa", args)); // the program name is no parameter
    EXPECT_FALSE(HasSwitch("-newpack", args));

    QString value;
    // The value is whatever argument follows, even if it is itself a switch. A switch at the end
    // gives "<empty>", and a missing one leaves the value alone.
    GetSwitchValue("-ozkp", value, args);
    EXPECT_EQ(value, "-comp");
    GetSwitchValue("-comp", value, args);
    EXPECT_EQ(value, "<empty>");
    value = "unchanged";
    GetSwitchValue("-ozkg", value, args);
    EXPECT_EQ(value, "unchanged");
}

TEST(WeekDays, Names) {
    QString text = "keep";
    // Numbers outside the weekdays, here 0 and 8, leave the text unchanged.
    WeekDayName(0, true, text);
    EXPECT_EQ(text, "keep");
    WeekDayName(8, false, text);
    EXPECT_EQ(text, "keep");
    WeekDayName(2, true, text);
    EXPECT_EQ(text, QStringLiteral("Terça"));
    WeekDayName(6, false, text);
    EXPECT_EQ(text, QStringLiteral("Sáb"));

    // Surrounding spaces are ignored, and Sunday is 7. "Sab" without its accent and an empty name
    // both give -1.
    EXPECT_EQ(WeekDayFromName("  seg "), 1);
    EXPECT_EQ(WeekDayFromName("domingo"), 7);
    EXPECT_EQ(WeekDayFromName(QStringLiteral("sábado")), 6);
    EXPECT_EQ(WeekDayFromName("Sab"), -1);
    EXPECT_EQ(WeekDayFromName(""), -1);
}

TEST(CalibrationPassword, SevenPrintableCharactersStablePerSerial) {
    const QString a = MakeCalibrationPassword(1, 12345);
    EXPECT_EQ(a.size(), 7);
    // The password must be seven printable ASCII characters, the same for the same arguments and
    // different when either argument or the table changes.
    for (QChar c : a) EXPECT_TRUE(c.isPrint() && c.unicode() < 128) << a.toStdString();
    EXPECT_EQ(MakeCalibrationPassword(1, 12345), a);
    EXPECT_NE(MakeCalibrationPassword(1, 12346), a);
    EXPECT_NE(MakeCalibrationPassword(2, 12345), a);
    // The table is a setting: another table gives other passwords.
    QStringList other = DefaultCalibrationTable();
    for (QString& s : other) s = s.toLower();
    EXPECT_NE(MakeCalibrationPassword(1, 12345, other), a);
}

} // namespace

namespace {

// The table is read from the program's configuration key in the store the configuration uses.
TEST(CalibrationPassword, TableSettingComesFromTheConfigurationKey) {
    QTemporaryDir dir;
    // The store is a file in a temporary directory. The previous store is put back at the end.
    auto previous = InstallSettingsStore(std::make_unique<QSettingsStore>(dir.filePath("vexa.ini")));
    // Until the key holds a table, the default one is used.
    EXPECT_EQ(CalibrationTable(), DefaultCalibrationTable());
    QStringList table;
    for (int i = 0; i < 16; ++i) table << QStringLiteral("T%1").arg(i);
    SettingsKey values;
    values.values().insert(QStringLiteral("CalibrationTable"), table);
    ASSERT_TRUE(CurrentSettingsStore().writeKey(ProgramConfigKey(), values));
    EXPECT_EQ(CalibrationTable(), table);
    InstallSettingsStore(std::move(previous));
}

} // namespace
