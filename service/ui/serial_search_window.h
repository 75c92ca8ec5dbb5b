#pragma once

// "Procurar Zlk via Porta Serial": the serial search over ticked ports, speeds, parities and
// stop bits (TZlkRSSearch), with the link and controller states. Closing puts the RS-232
// settings and the options back, or keeps the combination found when the user said Yes.
#include "service/serial_search.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class TLinkStateDisplay;

class TFormZlkRSSearch : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The compile window's address change (it exists), and its resume of monitoring.
        std::function<void(std::uint16_t)> SetCompileWindowAddress;
        std::function<void()> ResumeMonitoring;
    };
    // settings: the configuration's link settings; options: its 24-byte option block. Both are
    // written back when the window closes.
    TFormZlkRSSearch(TZkNetComm* link, TZkLinkSettings* settings, QByteArray* options, Hooks hooks,
                     QWidget* parent = nullptr);
    ~TFormZlkRSSearch() override;

    // "Procurar": runs the search over the ticked items.
    TZlkRSSearch::Result Search();
    TZlkRSSearch& Core() { return *m_search; }
    bool Searching() const { return m_search->Searching(); }

    QListWidget* chkLstPortas = nullptr;
    QListWidget* cklLstSpeed = nullptr;
    QListWidget* cklLstParity = nullptr;
    QListWidget* cklLstStopB = nullptr;
    QPushButton* btProcurar = nullptr;
    QPushButton* btCancela = nullptr;
    QLabel* pnInfo = nullptr;
    TLinkStateDisplay* States = nullptr;

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetDefaults();
    void SetSearching(bool on);

    TZkNetComm* m_link;
    std::unique_ptr<TZlkRSSearch> m_search;
    bool m_closed = false;
};
