#pragma once

// The docking framework's layout text ("dockData"): every level a list of Name=Value entries
// written as comma text (controls/comma_text.h). This is the headless half: the records and
// their reading and writing; controls/ui/dock_framework.h applies them to windows.

#include <QByteArray>
#include <QList>
#include <QString>

// A tool window: its bounds in screen coordinates, whether it shows, and whether it floats.
struct TDockFormState {
    int Left = 0;
    int Top = 0;
    int Width = 200;
    int Height = 200;
    bool Visible = true;
    bool Floating = true;

    QString ToText() const;
    static TDockFormState FromText(const QString& text);
    bool operator==(const TDockFormState&) const = default;
};

struct TNamedFormState {
    QString Name;
    TDockFormState State;
    bool operator==(const TNamedFormState&) const = default;
};

// A tabbed group of tool windows.
struct TDockHostState {
    QList<TNamedFormState> DockedControls;
    QString ActivePage; // caption of the active tab
    int Left = 0;
    int Top = 0;
    int Width = 200;
    int Height = 200;
    int TabPos = 0; // 0 top, 1 bottom, 2 left, 3 right
    bool Visible = true;
    bool Floating = true;

    QString ToText() const;
    static TDockHostState FromText(const QString& text);
    bool operator==(const TDockHostState&) const = default;
};

// One edge of the main window.
struct TDockPanelState {
    QList<TNamedFormState> DockClients;
    int Width = 200;
    int Height = 200;
    int iWidth = 200;
    QByteArray DockingData; // written as hexadecimal text, two upper-case digits per byte

    QString ToText() const;
    static TDockPanelState FromText(const QString& text);
    bool operator==(const TDockPanelState&) const = default;
};

struct TNamedHostState {
    QString Name;
    TDockHostState State;
    bool operator==(const TNamedHostState&) const = default;
};

struct TNamedPanelState {
    QString Name;
    TDockPanelState State;
    bool operator==(const TNamedPanelState&) const = default;
};

// The whole arrangement as the current format writes it.
struct TDockLayoutText {
    QList<TNamedFormState> FloatingDockForms;
    QList<TNamedHostState> PageControlHosts;
    QList<TNamedPanelState> DockPanels;
    QString OtherHosts;
    QString Version = QStringLiteral("1");

    QString ToText() const;
    static TDockLayoutText FromText(const QString& text);
    // True when the text is in the current format ("Version" "1" after upper-casing).
    static bool IsCurrentFormat(const QString& text);
    bool operator==(const TDockLayoutText&) const = default;
};

// The older format: floating forms with an entry "MainForm", and one record per side.
struct TOldDockSide {
    int EntryCount = 0; // every entry of the record, the three sizes included
    int Width = 200;
    int Height = 200;
    int TabIndex = -1;
    QList<TNamedFormState> Forms;
};

struct TOldDockLayoutText {
    QList<TNamedFormState> Floating; // without "MainForm"
    QString MainForm;                // the "MainForm" entry's value
    TOldDockSide Sides[4];           // Left, Top, Right, Bottom

    static TOldDockLayoutText FromText(const QString& text);
};

// The side names of the older format, in reading order.
extern const char* const kOldDockSides[4];

// Form states of a comma text of Name=state entries.
QList<TNamedFormState> ReadFormStates(const QString& commaText);
QString WriteFormStates(const QList<TNamedFormState>& forms);
