/*
 * Stores docking layouts as nested comma text: each level is a name=value list whose values are
 * the comma text of the level below. Forms sit inside hosts and panels, and those sit inside the
 * whole layout. ToCommaText quotes any value holding commas or quotes and doubles inner quotes, so
 * each level reads back with FromText. Reading fills missing or bad numbers with defaults and
 * skips unnamed entries. It also accepts an older layout keyed by dock side, which is only ever
 * read.
 */
#include "controls/dock_layout_text.h"

#include "controls/comma_text.h"

#include <cctype>

// The index order here is the order of TOldDockLayoutText::Sides; each name, prefixed with "pc",
// is a key of the old text.
const char* const kOldDockSides[4] = {"Left", "Top", "Right", "Bottom"};

QList<TNamedFormState> ReadFormStates(const QString& commaText) {
    QList<TNamedFormState> forms;
    const TNameValueList list = TNameValueList::FromText(commaText);
    for (const TNameValueList::Entry& e : list.Entries()) {
        // Entries without a name are dropped, and their states are never read.
        if (e.Name.isEmpty()) continue;
        forms.append({e.Name, TDockFormState::FromText(e.Value)});
    }
    return forms;
}

QString WriteFormStates(const QList<TNamedFormState>& forms) {
    TNameValueList list;
    // Each form state becomes one quoted value, such as
    // Left=0,Top=0,Width=200,Height=200,Visible=TRUE,Floating=FALSE, inside the outer list.
    for (const TNamedFormState& f : forms) list.Add(f.Name, f.State.ToText());
    return list.ToText();
}

QString TDockFormState::ToText() const {
    TNameValueList list;
    list.AddInteger(QStringLiteral("Left"), Left);
    list.AddInteger(QStringLiteral("Top"), Top);
    list.AddInteger(QStringLiteral("Width"), Width);
    list.AddInteger(QStringLiteral("Height"), Height);
    list.AddBoolean(QStringLiteral("Visible"), Visible);
    list.AddBoolean(QStringLiteral("Floating"), Floating);
    return list.ToText();
}

TDockFormState TDockFormState::FromText(const QString& text) {
    const TNameValueList list = TNameValueList::FromText(text);
    TDockFormState s;
    s.Left = list.Integer(QStringLiteral("Left"), 0);
    s.Top = list.Integer(QStringLiteral("Top"), 0);
    // Missing sizes give 200 by 200 at the origin; missing Visible or Floating read as true, since
    // only "FALSE" is false.
    s.Width = list.Integer(QStringLiteral("Width"), 200);
    s.Height = list.Integer(QStringLiteral("Height"), 200);
    s.Visible = list.Boolean(QStringLiteral("Visible"));
    s.Floating = list.Boolean(QStringLiteral("Floating"));
    return s;
}

QString TDockHostState::ToText() const {
    TNameValueList list;
    list.Add(QStringLiteral("DockedControls"), WriteFormStates(DockedControls));
    list.Add(QStringLiteral("ActivePage"), ActivePage);
    list.AddInteger(QStringLiteral("Left"), Left);
    list.AddInteger(QStringLiteral("Top"), Top);
    list.AddInteger(QStringLiteral("Width"), Width);
    list.AddInteger(QStringLiteral("Height"), Height);
    list.AddInteger(QStringLiteral("TabPos"), TabPos);
    list.AddBoolean(QStringLiteral("Visible"), Visible);
    list.AddBoolean(QStringLiteral("Floating"), Floating);
    return list.ToText();
}

TDockHostState TDockHostState::FromText(const QString& text) {
    const TNameValueList list = TNameValueList::FromText(text);
    TDockHostState s;
    s.DockedControls = ReadFormStates(list.Value(QStringLiteral("DockedControls")));
    s.ActivePage = list.Value(QStringLiteral("ActivePage"));
    s.Left = list.Integer(QStringLiteral("Left"), 0);
    s.Top = list.Integer(QStringLiteral("Top"), 0);
    s.Width = list.Integer(QStringLiteral("Width"), 200);
    s.Height = list.Integer(QStringLiteral("Height"), 200);
    s.TabPos = list.Integer(QStringLiteral("TabPos"), 0);
    // A tab position outside 0..3, such as 5 or -1, falls back to 0, as does a missing one.
    if (s.TabPos < 0 || s.TabPos > 3) s.TabPos = 0;
    s.Visible = list.Boolean(QStringLiteral("Visible"));
    s.Floating = list.Boolean(QStringLiteral("Floating"));
    return s;
}

QString TDockPanelState::ToText() const {
    TNameValueList list;
    list.Add(QStringLiteral("DockClients"), WriteFormStates(DockClients));
    list.AddInteger(QStringLiteral("Width"), Width);
    list.AddInteger(QStringLiteral("Height"), Height);
    list.AddInteger(QStringLiteral("iWidth"), iWidth);
    // The tree is stored as uppercase hexadecimal so it travels as plain text; the bytes 0x0A 0xFF
    // become "0AFF".
    list.Add(QStringLiteral("DockingData"), QString::fromLatin1(DockingData.toHex().toUpper()));
    return list.ToText();
}

TDockPanelState TDockPanelState::FromText(const QString& text) {
    const TNameValueList list = TNameValueList::FromText(text);
    TDockPanelState s;
    s.DockClients = ReadFormStates(list.Value(QStringLiteral("DockClients")));
    s.Width = list.Integer(QStringLiteral("Width"), 200);
    s.Height = list.Integer(QStringLiteral("Height"), 200);
    s.iWidth = list.Integer(QStringLiteral("iWidth"), 200);
    // Damaged hexadecimal text gives no tree rather than a partial one.
    const QByteArray hex = list.Value(QStringLiteral("DockingData")).toLatin1();
    // "0A1" is rejected for its odd length; empty text counts as valid and gives an empty tree.
    bool valid = hex.size() % 2 == 0;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) valid = false;
    if (valid) s.DockingData = QByteArray::fromHex(hex);
    return s;
}

QString TDockLayoutText::ToText() const {
    TNameValueList floating;
    // Each of the three groups is written as its own name=value list and nested as one value under
    // its key.
    for (const TNamedFormState& f : FloatingDockForms) floating.Add(f.Name, f.State.ToText());
    TNameValueList hosts;
    for (const TNamedHostState& h : PageControlHosts) hosts.Add(h.Name, h.State.ToText());
    TNameValueList panels;
    for (const TNamedPanelState& p : DockPanels) panels.Add(p.Name, p.State.ToText());
    TNameValueList top;
    top.Add(QStringLiteral("FloatingDockForms"), floating.ToText());
    top.Add(QStringLiteral("PageControlHosts"), hosts.ToText());
    top.Add(QStringLiteral("DockPanels"), panels.ToText());
    top.Add(QStringLiteral("OtherHosts"), OtherHosts);
    // Version is written as stored; only the text "1" makes IsCurrentFormat accept the result.
    top.Add(QStringLiteral("Version"), Version);
    return top.ToText();
}

TDockLayoutText TDockLayoutText::FromText(const QString& text) {
    const TNameValueList top = TNameValueList::FromText(text);
    TDockLayoutText layout;
    layout.FloatingDockForms = ReadFormStates(top.Value(QStringLiteral("FloatingDockForms")));
    const TNameValueList hosts = TNameValueList::FromText(top.Value(QStringLiteral("PageControlHosts")));
    // Hosts and panels without a name are skipped, as forms are.
    for (const TNameValueList::Entry& e : hosts.Entries())
        if (!e.Name.isEmpty()) layout.PageControlHosts.append({e.Name, TDockHostState::FromText(e.Value)});
    const TNameValueList panels = TNameValueList::FromText(top.Value(QStringLiteral("DockPanels")));
    for (const TNameValueList::Entry& e : panels.Entries())
        if (!e.Name.isEmpty()) layout.DockPanels.append({e.Name, TDockPanelState::FromText(e.Value)});
    layout.OtherHosts = top.Value(QStringLiteral("OtherHosts"));
    layout.Version = top.Value(QStringLiteral("Version"));
    return layout;
}

bool TDockLayoutText::IsCurrentFormat(const QString& text) {
    // A missing Version reads as empty and is not current.
    return TNameValueList::FromText(text).Value(QStringLiteral("Version")).toUpper() == QStringLiteral("1");
}

TOldDockLayoutText TOldDockLayoutText::FromText(const QString& text) {
    const TNameValueList top = TNameValueList::FromText(text);
    TOldDockLayoutText layout;
    const TNameValueList floating = TNameValueList::FromText(top.Value(QStringLiteral("Floating")));
    for (const TNameValueList::Entry& e : floating.Entries()) {
        // The MainForm entry is kept as raw text instead of being read as a form state.
        if (e.Name == QStringLiteral("MainForm"))
            layout.MainForm = e.Value;
        else if (!e.Name.isEmpty())
            layout.Floating.append({e.Name, TDockFormState::FromText(e.Value)});
    }
    for (int side = 0; side < 4; ++side) {
        const TNameValueList record =
            TNameValueList::FromText(top.Value(QStringLiteral("pc") + QLatin1String(kOldDockSides[side])));
        TOldDockSide& s = layout.Sides[side];
        // EntryCount counts every entry of the side record, including the three sizes before the
        // forms.
        s.EntryCount = record.Count();
        const auto& entries = record.Entries();
        // The first three entries are the sizes, whatever their names.
        auto number = [&](int index, int defaultValue) {
            if (index >= entries.size()) return defaultValue;
            bool ok = false;
            const int value = entries[index].Value.trimmed().toInt(&ok, 10);
            return ok ? value : defaultValue;
        };
        s.Width = number(0, 200);
        s.Height = number(1, 200);
        // When an entry is missing or not a number, each size defaults to 200 and the tab index to
        // -1; a record with only two entries thus keeps both sizes and gets -1.
        s.TabIndex = number(2, -1);
        // Forms start at the fourth entry, and unnamed ones are skipped.
        for (qsizetype i = 3; i < entries.size(); ++i)
            if (!entries[i].Name.isEmpty()) s.Forms.append({entries[i].Name, TDockFormState::FromText(entries[i].Value)});
    }
    return layout;
}
