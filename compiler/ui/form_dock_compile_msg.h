#pragma once

// The dockable list of pre-compilation messages in the main window: one row per message with
// its icon; a double click shows the message's block in its page, through the host.

#include "compiler/ui/compile_messages.h"
#include "controls/ui/dock_framework.h"
#include "controls/ui/message_grid.h"

#include <functional>

class TFormDockCompileMsg : public TVexaDockableForm, public TCompileMessageSink {
    Q_OBJECT
public:
    // A message was chosen: its text and the diagram object it names (nullptr when gone).
    using MessageSelectEvent = std::function<void(TFormDockCompileMsg&, const QString&, TZkControl*)>;
    // The live control a message names, nullptr when it is gone (the host looks among its pages).
    using FindObjectEvent = std::function<TZkControl*(const TCompileMessageRef&)>;

    explicit TFormDockCompileMsg(QWidget* parent = nullptr);

    void Clear();
    void AddMessage(int imageIndex, const QString& text, const TCompileMessageRef& object) override;
    void ClearMessages() override { Clear(); }
    void GridDblClick();

    TSpecialGrid* Grid() const { return m_grid; }
    MessageSelectEvent OnMessageSelect;
    FindObjectEvent OnFindObject;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TSpecialGrid* m_grid;
};

// The message icons: 0 information, 1 file, 2 warning, 3 error (16 x 16, drawn here).
const TImageList& ImgLstMsgIcons();
