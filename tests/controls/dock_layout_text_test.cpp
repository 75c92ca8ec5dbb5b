// The layout text of the docking framework: comma text quoting at every level, the readers'
// defaults, and the older format.
#include "controls/comma_text.h"
#include "controls/dock_layout_text.h"

#include <gtest/gtest.h>

// An entry is quoted when it is empty or holds a blank, comma or quote, with inner quotes doubled;
// '=' alone needs no quoting. Empty text reads as an empty list, not as one empty entry.
TEST(CommaText, QuotesEntriesWithBlanksCommasQuotesOrNothing) {
    struct Case {
        QStringList entries;
        QString text;
    };
    const Case cases[] = {
        {{"a", "b"}, "a,b"},   {{"a b", "c"}, "\"a b\",c"},    {{"x,y"}, "\"x,y\""}, {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"", "z"}, "\"\",z"}, {{"Name=Value"}, "Name=Value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToCommaText(c.entries), c.text);
        EXPECT_EQ(FromCommaText(c.text), c.entries) << c.text.toStdString();
    }
    EXPECT_TRUE(FromCommaText(QString()).isEmpty());
}

// Each level's text is stored as a value one level up, so the inner caption's quotes are doubled
// again at every level. Reading level by level undoes each layer.
TEST(CommaText, ThreeNestedLevelsRoundTrip) {
    TNameValueList inner;
    inner.Add("Caption", "a \"quoted\", text");
    inner.AddInteger("Width", 12);
    TNameValueList middle;
    middle.Add("Form A", inner.ToText());
    TNameValueList outer;
    outer.Add("Level", middle.ToText());
    outer.Add("Version", "1");

    const TNameValueList readOuter = TNameValueList::FromText(outer.ToText());
    const TNameValueList readMiddle = TNameValueList::FromText(readOuter.Value("Level"));
    const TNameValueList readInner = TNameValueList::FromText(readMiddle.Value("Form A"));
    EXPECT_EQ(readInner.Value("Caption"), "a \"quoted\", text");
    EXPECT_EQ(readInner.Integer("Width", 0), 12);
    EXPECT_EQ(readOuter.Value("Version"), "1");
}

// Boolean is false only for exactly "FALSE": "false", an empty value and a missing key all read
// true. Integer needs the whole value to be a number, so "abc" and "12x" give the default and "-7"
// is read.
TEST(CommaText, BooleansAreFalseOnlyForExactFalseAndBadIntegersTakeDefaults) {
    const TNameValueList list = TNameValueList::FromText("A=FALSE,B=false,C=TRUE,D=,W=abc,H=12x,L=-7");
    EXPECT_FALSE(list.Boolean("A"));
    EXPECT_TRUE(list.Boolean("B"));
    EXPECT_TRUE(list.Boolean("C"));
    EXPECT_TRUE(list.Boolean("D"));
    EXPECT_TRUE(list.Boolean("Missing"));
    EXPECT_EQ(list.Integer("W", 200), 200);
    EXPECT_EQ(list.Integer("H", 200), 200);
    EXPECT_EQ(list.Integer("L", 0), -7);
    EXPECT_EQ(list.Integer("Missing", 5), 5);

    // Unread or bad fields take the defaults: Left and Top 0, Width and Height 200, Visible true.
    const TDockFormState state = TDockFormState::FromText("Left=x,Visible=false,Floating=FALSE");
    EXPECT_EQ(state.Left, 0);
    EXPECT_EQ(state.Top, 0);
    EXPECT_EQ(state.Width, 200);
    EXPECT_EQ(state.Height, 200);
    EXPECT_TRUE(state.Visible);
    EXPECT_FALSE(state.Floating);
}

// The text opens with a quoted FloatingDockForms entry, because its value holds commas. It ends
// with an empty OtherHosts and Version=1, and DockingData is written as hex. Reading gives equal
// records, and writing them again gives the same text.
TEST(DockLayoutText, WritesKeysInOrderAndReadsBackWhatItWrote) {
    TDockLayoutText layout;
    layout.FloatingDockForms.append({"FormLog", {10, 20, 300, 150, true, true}});
    TDockHostState host;
    host.DockedControls.append({"FormA", {0, 0, 100, 100, true, false}});
    host.DockedControls.append({"FormB", {0, 0, 100, 100, false, false}});
    host.ActivePage = "Mensagens de Compilação";
    host.TabPos = 1;
    host.Floating = false;
    layout.PageControlHosts.append({"PageControlHost1", host});
    TDockPanelState panel;
    panel.DockClients.append({"PageControlHost1", {5, 6, 100, 120, true, false}});
    panel.Width = 700;
    panel.Height = 120;
    panel.iWidth = 100;
    panel.DockingData = QByteArray("\x01\xAB", 2);
    layout.DockPanels.append({"DockPanelBottom", panel});
    layout.DockPanels.append({"DockPanelLeft", TDockPanelState{{}, 0, 0, 200, {}}});

    const QString text = layout.ToText();
    EXPECT_TRUE(text.startsWith("\"FloatingDockForms="));
    EXPECT_TRUE(text.endsWith(",OtherHosts=,Version=1"));
    EXPECT_TRUE(text.contains("01AB"));
    EXPECT_LT(text.indexOf("PageControlHosts="), text.indexOf("DockPanels="));

    const TDockLayoutText read = TDockLayoutText::FromText(text);
    EXPECT_EQ(read, layout);
    EXPECT_EQ(read.ToText(), text);
    EXPECT_TRUE(TDockLayoutText::IsCurrentFormat(text));
}

// A non-hex digit empties DockingData while the other keys still read. Empty text, Version=2 and
// (below) Version=0 are all refused as current.
TEST(DockLayoutText, DamagedHexGivesNoTreeAndEmptyTextIsNoCurrentFormat) {
    const TDockPanelState state = TDockPanelState::FromText("Width=5,DockingData=0G1");
    EXPECT_TRUE(state.DockingData.isEmpty());
    EXPECT_EQ(state.Width, 5);
    EXPECT_FALSE(TDockLayoutText::IsCurrentFormat(QString()));
    EXPECT_FALSE(TDockLayoutText::IsCurrentFormat("Version=2"));
}

// In the older format, "Floating" holds the main form's raw text and the floating forms, and
// pcLeft, pcTop and pcBottom fill Sides 0 to 2. EntryCount counts every entry of a side: pcLeft
// has 5, three settings plus two forms. "bad" reads as 0 entries, and the fourth side, absent from
// the text, keeps Width 200.
TEST(DockLayoutText, OlderFormatSidesAndMainForm) {
    const QString text =
        "Floating=\"MainForm=\"\"Left=1\"\",FormLog=\"\"Left=40,Top=50\"\"\","
        "pcLeft=\"Width=210,Height=400,TabIndex=1,FormA=\"\"Floating=FALSE\"\",FormB=\"\"Floating=FALSE\"\"\","
        "pcTop=\"Width=1,Height=2,TabIndex=0\",pcBottom=bad,Version=0";
    EXPECT_FALSE(TDockLayoutText::IsCurrentFormat(text));
    const TOldDockLayoutText old = TOldDockLayoutText::FromText(text);
    EXPECT_EQ(old.MainForm, "Left=1");
    ASSERT_EQ(old.Floating.size(), 1);
    EXPECT_EQ(old.Floating[0].Name, "FormLog");
    EXPECT_EQ(old.Floating[0].State.Top, 50);
    EXPECT_EQ(old.Sides[0].EntryCount, 5);
    EXPECT_EQ(old.Sides[0].Width, 210);
    EXPECT_EQ(old.Sides[0].TabIndex, 1);
    ASSERT_EQ(old.Sides[0].Forms.size(), 2);
    EXPECT_EQ(old.Sides[0].Forms[1].Name, "FormB");
    EXPECT_EQ(old.Sides[1].EntryCount, 3);
    EXPECT_TRUE(old.Sides[1].Forms.isEmpty());
    EXPECT_EQ(old.Sides[2].EntryCount, 0);
    EXPECT_EQ(old.Sides[3].Width, 200);
}

// Damaged texts, made by cutting and overwriting a valid one: reading never fails, and what
// was read writes a text that reads back to the same records.
TEST(DockLayoutText, DamagedTextsReadIntoRecordsThatRoundTrip) {
    TDockLayoutText layout;
    layout.FloatingDockForms.append({"FormLog", {10, 20, 300, 150, true, true}});
    TDockHostState host;
    host.DockedControls.append({"FormA", {1, 2, 3, 4, true, false}});
    host.DockedControls.append({"FormB", {5, 6, 7, 8, false, false}});
    host.ActivePage = "Página \"A\", 1";
    layout.PageControlHosts.append({"Host 1", host});
    layout.DockPanels.append({"DockPanelLeft", {{{"Host 1", {}}}, 200, 400, 180, QByteArray("xy")}});
    const QString valid = layout.ToText();

    const QChar noise[] = {u'"', u',', u'=', u' ', u'x', u'9'};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 3000; ++i) {
        QString text = valid;
        // Every third text is also cut at a random length.
        if (i % 3 == 0) text.truncate(int(next() % std::uint32_t(text.size())));
        // One to four characters are overwritten with quotes, commas, '=' or plain characters.
        for (int k = 0; k < 1 + i % 4; ++k) text[int(next() % std::uint32_t(text.size()))] = noise[next() % 6];
        const TDockLayoutText read = TDockLayoutText::FromText(text);
        const TDockLayoutText again = TDockLayoutText::FromText(read.ToText());
        // Only a fixed point after one read is required: the damaged text need not read like the
        // valid one.
        ASSERT_EQ(again.ToText(), read.ToText()) << text.toStdString();
        (void)TOldDockLayoutText::FromText(text);
    }
}
