#pragma once

// "Comunicação Manual": a request built by hand, its frame byte by byte, and the link's trace.
#include "link/event_hook.h"
#include "service/protocol_console_texts.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFormZkManualProtocol : public QWidget {
    Q_OBJECT
public:
    explicit TFormZkManualProtocol(TZkNetComm* link, QWidget* parent = nullptr);
    ~TFormZkManualProtocol() override;

    QLineEdit* edComando = nullptr;
    QLineEdit* edParams = nullptr;
    QLineEdit* edQtResposta = nullptr;
    QPushButton* btEnvia = nullptr;
    QPlainTextEdit* mmLog = nullptr;
    QPushButton* btCopy = nullptr; // the whole log to the clipboard
    QPushButton* btSave = nullptr; // the log to a text file
    QCheckBox* chkLog = nullptr;
    QRadioButton* rbHex = nullptr;
    QRadioButton* rbDec = nullptr;
    const TZkManualRequest& Built() const { return m_built; }
    QString FrameText() const; // the panels' texts in frame order, blank-separated
    void Send();
    // "Salvar...": the log to a file the user names (asking before replacing one). False when
    // cancelled or when the write failed (the box says why).
    bool SaveLog();

private:
    void Rebuild();
    void Redraw();

    TZkNetComm* m_link;
    TZkManualRequest m_built;
    QStringList m_log;
    std::unique_ptr<ScopedEventHook<void(TZkNetComm*, const QString&)>> m_traceHook;
    QLabel* m_panels[9] = {};
};
