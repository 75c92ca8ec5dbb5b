#pragma once

// The compile window's monitoring-layout actions: load a layout, make a new one or change the
// applied one in the editor, remove it; the indicator text. The applied layout is handed to the
// online side, which builds the element lists from it. The window holds at most one applied layout, owned here.

#include "online/monitoring_layout_file.h"
#include "online/program_session.h"
#include "online/ui/element_list_view.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class TCplOnline;

class TCplLayoutActions : public QObject {
    Q_OBJECT
public:
    // `online` may be null (no lists to rebuild, no monitoring to stop).
    TCplLayoutActions(TCplProgramSession& session, TCplOnline* online, QObject* parent = nullptr);
    ~TCplLayoutActions() override;

    // Opens the editor on `layout`; returns the edited layout on "Ok", nullptr on "Cancelar".
    // The modal editor by default; tests replace it.
    std::function<std::unique_ptr<TZLGFile>(std::unique_ptr<TZLGFile> layout)> RunEditor;

    // Runs when a layout is applied or removed, before the lists are rebuilt: the window hands
    // the layout (nullptr: none) to what builds its lists.
    std::function<void(const TZLGFile* layout)> OnApply;

    // The actions need a compiled program (state 2 or 3) whose CRC the controller holds.
    bool Enabled() const;
    bool LayoutLoad();
    bool LayoutNew() { return Edit(true); }
    bool LayoutModify() { return Edit(false); }
    void LayoutEmpty();

    TZLGFile* Layout() const { return m_layout.get(); }
    bool HasLayout() const { return m_layout != nullptr; }
    // The indicator's text: the description, or "(layout sem descrição)".
    QString IndicatorText() const;

signals:
    // The applied layout changed (the indicator shows HasLayout and IndicatorText).
    void LayoutChanged();

private:
    bool Edit(bool fresh);
    void Apply();
    std::unique_ptr<TZLGFile> FreshLayout() const;

    TCplProgramSession& m_session;
    QPointer<TCplOnline> m_online;
    std::unique_ptr<TZLGFile> m_layout;
};
