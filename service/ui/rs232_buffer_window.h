#pragma once

// "Buffer RS-232": the controller's RS-232 receive buffer read block by block and dumped.
#include "link/event_hook.h"
#include "link/net_comm.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TLinkStateDisplay;
class TServiceCommandBar;

class TFormCplBuffRS232 : public QDialog {
    Q_OBJECT
public:
    struct MonitoringHooks {
        std::function<void()> PauseMonitoring;
        std::function<void()> ResumeMonitoring;
    };
    TFormCplBuffRS232(TZkNetComm* link, MonitoringHooks hooks, QWidget* parent = nullptr);
    ~TFormCplBuffRS232() override;

    void UpdateContents(); // "Atualizar conteúdo"
    // "Copiar p/ área transf." (the whole memo) and "Salvar para arquivo".
    void CopyMemo();
    bool SaveMemo();
    TLinkStateDisplay* States = nullptr;
    // The link and the compile window's commands (given by the caller: TServiceCommandBar::SetCommands).
    TServiceCommandBar* CommandBar = nullptr;
    QPushButton* btUpdate = nullptr;
    QPushButton* btSave = nullptr;
    QLabel* pnDevice = nullptr; // the model of the compile window (the link's)
    QPlainTextEdit* mmMemRead = nullptr;
    QLabel* lbMemRead = nullptr; // the memo's caption
    QCheckBox* chkAutoClear = nullptr;
    bool Reading() const { return m_reading; }

protected:
    void done(int result) override;

private:
    void RequestBlock(int block);
    void Reply(TZkNetRequest& r);
    void ShowLinkState();

    TZkNetComm* m_link;
    MonitoringHooks m_hooks;
    std::array<std::uint8_t, 256> m_buffer{};
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>> m_replyHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>> m_statusHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_infoHook, m_stateHook;
    bool m_reading = false;
    bool m_closed = false;
};
