#pragma once

// The docking framework on Qt's dock areas and dock widgets. The main window's four edges are
// the dock panels; a tool window is a dock widget (TDockableForm); a tabbed group of tool
// windows in one panel is a page-control host (Qt's tabified dock widgets). One TDockHandler
// keeps the arrangement as a model (which window sits in which panel or host, in which order,
// how large), applies it to the main window, follows what the user does with the mouse, and
// writes and reads it as the layout text of controls/dock_layout_text.h.

#include "controls/dock_layout_text.h"

#include <QDockWidget>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QMainWindow;
class QTimer;
class SettingsKey;
class TDockHandler;
class TDockPanel;
class TPageControlHost;

// A tool window that can float, dock into a panel or be a tab of a host. It registers with
// the handler in use when it is made and leaves it when it is destroyed.
class TDockableForm : public QDockWidget {
    Q_OBJECT
public:
    explicit TDockableForm(QWidget* parent = nullptr);
    ~TDockableForm() override;

    // False hides the form; true shows it and every window around it (its tab, its panel).
    void ShowDockable(bool visible);
    // Where the form sat when last shown, hidden or dropped: "TDockPanel", "TPageControlHost",
    // or empty for floating.
    QString LastSiteClass;
    // 1 or 2: the form is never taken as a tab.
    int Tag = 0;

    // The caption strip (the dock widget's title bar); shown only while docked in a panel.
    void SetCaptionStripVisible(bool visible);
    bool CaptionStripVisible() const { return m_captionStrip; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class TDockHandler;
    QPointer<TDockHandler> m_handler;
    QWidget* m_emptyTitle = nullptr;
    bool m_captionStrip = true;
};

// The common look of the program's tool windows.
class TVexaDockableForm : public TDockableForm {
    Q_OBJECT
public:
    explicit TVexaDockableForm(QWidget* parent = nullptr);
};

// One edge of the main window.
class TDockPanel : public QObject {
    Q_OBJECT
public:
    TDockPanel(TDockHandler& handler, const QString& name, Qt::DockWidgetArea area);
    ~TDockPanel() override;

    Qt::DockWidgetArea Area() const { return m_area; }
    // Left and right panels are sized by their width, top and bottom ones by their height.
    bool Vertical() const { return m_area == Qt::LeftDockWidgetArea || m_area == Qt::RightDockWidgetArea; }
    int AxisSize() const { return Vertical() ? Width : Height; }
    void SetAxisSize(int size);

    // The clients in dock order: tool windows and hosts.
    const QList<QPointer<QObject>>& Clients() const { return m_clients; }
    bool HasVisibleClients() const;

    int MinSize = 50;
    int iWidth = 200;
    int Width = 0; // 0 x 0 while the panel has no visible client
    int Height = 0;
    int TabPosition = 1; // 0 top, 1 bottom, 2 left, 3 right

private:
    friend class TDockHandler;
    QPointer<TDockHandler> m_handler;
    Qt::DockWidgetArea m_area;
    QList<QPointer<QObject>> m_clients;
    QHash<QString, int> m_extents; // client name -> size along the panel's length
};

// A tabbed group of tool windows: in a panel, in the parking site, or floating.
class TPageControlHost : public QObject {
    Q_OBJECT
public:
    TPageControlHost(TDockHandler& handler, const QString& name);
    ~TPageControlHost() override;

    const QList<QPointer<TDockableForm>>& Forms() const { return m_forms; }
    TDockableForm* ActiveForm() const;
    void SetActiveForm(TDockableForm* form);
    // The active tab's caption.
    QString Caption() const;
    int VisibleClientCount() const;

    int TabPos = 1;
    bool Floating = false;
    bool Visible = true;
    QRect Bounds{0, 0, 200, 200};

private:
    friend class TDockHandler;
    QPointer<TDockHandler> m_handler;
    QList<QPointer<TDockableForm>> m_forms;
    int m_active = 0;
    QTimer* m_dissolveTimer = nullptr;
};

class TDockHandler : public QObject {
    Q_OBJECT
public:
    // The handler of Owner's dock areas; tool windows made from now on register with it.
    explicit TDockHandler(QMainWindow& owner);
    ~TDockHandler() override;

    // The handler in use (the last one made that still lives), nullptr when none.
    static TDockHandler* Current();

    QMainWindow& Owner() const { return m_owner; }

    // 0, 1 or 2: the tab look the hosts ask for (kept; the tabs are the window system's own).
    virtual void SetOption(int option);
    int Option() const { return m_option; }

    virtual void UpdateLayout();
    virtual void SaveLayout(QString& text);
    // False, with nothing changed, for a text that is neither layout format.
    virtual bool LoadLayout(const QString& text);

    virtual void AddDockPanel(TDockPanel* panel);
    virtual void RemoveDockPanel(TDockPanel* panel);
    virtual void RemoveHost(TPageControlHost* host);
    virtual void AddHost(TPageControlHost* host);
    virtual void AddDockableForm(TDockableForm* form);
    virtual void RemoveDockableForm(TDockableForm* form);

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

    // The key's "dockData" value; Loaded tells whether the key held a usable one.
    void SaveToKey(SettingsKey& key);
    bool LoadFromKey(const SettingsKey& key);
    bool Loaded = false;

    // Docking operations (what a drop does).
    void DockForm(TDockableForm* form, TDockPanel* panel, int index = -1);
    // Makes a tabbed group of Target and Dragged (Target's host when it has one); nullptr when
    // refused.
    TPageControlHost* DockAsTab(TDockableForm* target, TDockableForm* dragged);
    void FloatForm(TDockableForm* form, const QRect& screenRect);
    // Docked but out of sight.
    void ParkForm(TDockableForm* form);

    // Where a form is.
    TDockPanel* PanelOf(const TDockableForm* form) const;
    TPageControlHost* HostOf(const TDockableForm* form) const;

    const QList<QPointer<TDockPanel>>& Panels() const { return m_panels; }
    const QList<QPointer<TPageControlHost>>& Hosts() const { return m_hosts; }
    const QList<QPointer<TDockableForm>>& Forms() const { return m_forms; }
    TDockPanel* FindPanel(const QString& name) const;
    TPageControlHost* FindHost(const QString& name) const;
    TDockableForm* FindForm(const QString& name) const;

    // Fired at the end of every UpdateLayout.
    std::function<void()> OnLayoutChanged;
    // Hooks for hosts outside the framework.
    std::function<void(TDockHandler&, const QString&)> OnLoadOtherHosts;
    std::function<void(TDockHandler&, QString&)> OnSaveOtherHosts;

    // Puts the model on the windows (normally done by the operations above).
    void Apply();

private:
    friend class TDockableForm;
    friend class TDockPanel;
    friend class TPageControlHost;

    void FormShown(TDockableForm* form);
    void FormHidden(TDockableForm* form);
    void FormMovedByUser(TDockableForm* form);
    void Detach(TDockableForm* form);
    // The panels' sizes as the user left them (a splitter dragged), read from the docked windows
    // before the model is applied again; `except` is left out (it is being placed).
    void TakeWindowSizes(const TDockableForm* except = nullptr);
    void CheckDissolve(TPageControlHost* host);
    void Dissolve(TPageControlHost* host);
    void AfterClientLeft(TDockPanel* panel, int sizeBefore);
    void ReplaceClient(QObject* oldClient, QObject* newClient);
    TDockPanel* PanelOfClient(const QObject* client) const;
    TDockableForm* LeadForm(QObject* client) const;
    // The client's window on screen: the form, or the host's shown tab; nullptr when hidden.
    TDockableForm* VisibleForm(QObject* client) const;
    bool ClientVisible(const QObject* client) const;
    QRect ScreenRect(const QWidget* widget) const;
    QString NewHostName() const;
    void ResizeDocks(const QList<QDockWidget*>& docks, const QList<int>& sizes, Qt::Orientation orientation);
    void LoadCurrent(const TDockLayoutText& layout);
    void LoadOld(const TOldDockLayoutText& layout);
    void SetFormState(TDockableForm* form, const TDockFormState& state);

    QMainWindow& m_owner;
    QPointer<TDockHandler> m_previous;
    QList<QPointer<TDockPanel>> m_panels;
    QList<QPointer<TPageControlHost>> m_hosts;
    QList<QPointer<TDockableForm>> m_forms;
    QHash<const TDockableForm*, QRect> m_floatRects;
    int m_option = 0;
    int m_updateCount = 0;
    bool m_loading = false;
    int m_applying = 0;
};
