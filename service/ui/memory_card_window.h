#pragma once

// "Cartão de Memória - MMC": the card's status as the controller reports it, and reads of card
// blocks into the text box or a file. Borrows the link's events while open and pauses the
// compile window's monitoring.
#include "link/event_hook.h"
#include "service/card_reader.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TLinkStateDisplay;
class TServiceCommandBar;

class TFormCplMMC : public QDialog {
    Q_OBJECT
public:
    // Monitoring of the compile window: paused while the window is open.
    struct MonitoringHooks {
        std::function<void()> PauseMonitoring;
        std::function<void()> ResumeMonitoring;
        std::function<void()> RefreshSystemNodes;
    };
    TFormCplMMC(TZkNetComm* link, MonitoringHooks hooks, QWidget* parent = nullptr);
    ~TFormCplMMC() override;

    TCplMMCReader& Reader() { return *m_reader; }
    QString BoxText() const;
    QString PanelText(int index) const; // the six status panels in order
    void ReadToBox();
    void ReadToFile();
    void ReadAll();
    void UpdateStatus();
    // "Copiar p/ área transf." and "Salvar para arquivo" of the text box.
    void CopyBox();
    bool SaveBox();
    TLinkStateDisplay* States = nullptr;
    // The link and the compile window's commands (given by the caller: TServiceCommandBar::SetCommands).
    TServiceCommandBar* CommandBar = nullptr;

protected:
    void done(int result) override;

private:
    void ShowLinkState();
    void ShowControllerState();
    void UpdateButtons();
    void ReadTo(const QString& fileName);

    TZkNetComm* m_link;
    MonitoringHooks m_hooks;
    std::unique_ptr<TCplMMCReader> m_reader;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*)>> m_infoHook, m_stateHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>> m_replyHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>> m_statusHook;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, int)>> m_dataHook;
    QLabel* m_panels[6] = {};
    QLineEdit* m_first = nullptr;
    QLineEdit* m_count = nullptr;
    QPlainTextEdit* m_box = nullptr;
    QProgressBar* m_gauge = nullptr;
    QPushButton* m_readBox = nullptr;
    QPushButton* m_readFile = nullptr;
    QPushButton* m_readAll = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_status = nullptr;
    QPushButton* m_save = nullptr;
    bool m_readable = false;
    bool m_closed = false;
    bool m_waitingStatus = false; // "Ler tudo p/ arquivo" waits for the card status
};
