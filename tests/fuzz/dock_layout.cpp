// The docking framework's layout text ("dockData" of the configuration key), both formats: the
// input is the value's text in UTF-8. What was read in the current format must write a text
// that reads back to the same records.

#include "tests/fuzz/fuzz_support.h"

#include "controls/comma_text.h"
#include "controls/dock_layout_text.h"

#include <cstdlib>

void WriteFuzzSeeds(FuzzSeeds& seeds) {
    TDockLayoutText layout;
    seeds.Add(QStringLiteral("empty.txt"), layout.ToText().toUtf8());
    layout.FloatingDockForms.append({QStringLiteral("FormLog"), {10, 20, 300, 150, true, true}});
    TDockHostState host;
    host.DockedControls.append({QStringLiteral("FormA"), {0, 0, 100, 100, true, false}});
    host.DockedControls.append({QStringLiteral("FormB"), {5, 6, 100, 100, false, false}});
    host.ActivePage = QStringLiteral("Mensagens de Compilação, \"1\"");
    host.TabPos = 1;
    host.Floating = false;
    layout.PageControlHosts.append({QStringLiteral("PageControlHost1"), host});
    TDockPanelState panel;
    panel.DockClients.append({QStringLiteral("PageControlHost1"), {5, 6, 100, 120, true, false}});
    panel.Width = 700;
    panel.Height = 120;
    panel.iWidth = 100;
    panel.DockingData = QByteArray("\x01\xAB\x00\xFF", 4);
    layout.DockPanels.append({QStringLiteral("DockPanelBottom"), panel});
    layout.DockPanels.append({QStringLiteral("DockPanelLeft"), TDockPanelState{{}, 0, 0, 200, {}}});
    seeds.Add(QStringLiteral("current.txt"), layout.ToText().toUtf8());

    // The older format: the floating forms with "MainForm" among them, and one record per side.
    QList<TNamedFormState> floating = layout.FloatingDockForms;
    floating.prepend({QStringLiteral("MainForm"), {0, 0, 1024, 768, true, false}});
    TNameValueList old;
    old.Add(QStringLiteral("Floating"), WriteFormStates(floating));
    for (int side = 0; side < 4; ++side) {
        TNameValueList record;
        record.AddInteger(QStringLiteral("Width"), 150 + side);
        record.AddInteger(QStringLiteral("Height"), 300 - side);
        record.AddInteger(QStringLiteral("TabIndex"), side - 1);
        if (side == 0)
            for (const TNamedFormState& form : host.DockedControls) record.Add(form.Name, form.State.ToText());
        old.Add(QStringLiteral("pc") + QLatin1String(kOldDockSides[side]), record.ToText());
    }
    old.AddInteger(QStringLiteral("Version"), 0);
    seeds.Add(QStringLiteral("older.txt"), old.ToText().toUtf8());
}

void FuzzOneInput(const QByteArray& data) {
    const QString text = QString::fromUtf8(data);
    (void)TDockLayoutText::IsCurrentFormat(text);
    const TDockLayoutText layout = TDockLayoutText::FromText(text);
    const QString written = layout.ToText();
    if (TDockLayoutText::FromText(written).ToText() != written) std::abort();
    (void)TOldDockLayoutText::FromText(text);
}
