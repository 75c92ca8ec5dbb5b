#pragma once

// "Estatísticas de comunicação": the link's counters per status code, refreshed every 3 s.
#include "link/net_comm.h"
#include "platform/clock.h"

#include <QWidget>

class QTreeWidget;

class TFormCplErrorStats : public QWidget {
    Q_OBJECT
public:
    static constexpr int kUpdateMs = 3000;
    explicit TFormCplErrorStats(TZkNetComm* link, QWidget* parent = nullptr);

    void Fill();
    void Reset();
    QTreeWidget* ValuesList() const { return m_list; }
    ClockTimer& TimerUpdate() { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TZkNetComm* m_link;
    QTreeWidget* m_list;
    ClockTimer m_timer;
};
