#pragma once

#include "shell/ui/main_actions.h"

#include <QObject>

#include <map>
#include <string>

class QAction;
class QComboBox;
class QMenu;
class QTimer;
class TFormMain;

// The main window's actions (the table of shell/ui/main_actions.h) as QActions, its menus and
// tool bars, the refresh of the actions' enabling, the zoom box, and the help menu's items.
// A QObject only as the context of its connections, which end with it.
class MainMenus final : public QObject {
public:
    explicit MainMenus(TFormMain& main);

    // Makes the actions, then the menus and tool bars that show them.
    void Create();

    QAction* Action(const char* name) const;
    ShellState CurrentState() const;
    void UpdateActions();
    // The actions are refreshed soon, once for any number of calls.
    void ActionStateChanged();

    // The zoom box: applies the typed zoom to the active page; shows the active page's zoom.
    void ApplyZoomText(const QString& text);
    void RefreshZoomBox();
    // A zoom chosen from the box's list, confirmed with Enter or taken from the "Zoom" menu:
    // applied, and the page has the keyboard again (Escape there ends a drawing or a float).
    void CommitZoomText(const QString& text);

    void OpenProductsDocument();
    void ShowAboutBox();

    QComboBox* cboSrdScale = nullptr;
    QMenu* mnZoom = nullptr;

protected:
    // Escape in the zoom box gives the keyboard back to the page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusActivePage();
    void CreateActions();
    void CreateZoomBox();
    void CreateMenus();
    // An item of the table that is no action ("@Zoom", "@Sair", ...); false for another name.
    bool AddMenuItem(QMenu& menu, std::string_view name);
    void CreateToolBars();

    TFormMain& m_main;
    QTimer* m_actionUpdate = nullptr;
    std::map<std::string, QAction*> m_actions;
};
