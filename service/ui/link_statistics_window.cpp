/*
 * Lists the link's error statistics as name and value rows in a two-column list. Fill rebuilds the
 * list on each timer tick, on "Forçar atualização" and after a confirmed reset. The window deletes
 * itself when closed, and its timer starts only once the window is shown.
 */
#include "service/ui/link_statistics_window.h"

#include "model/base/message_boxes.h"
#include "service/protocol_console_texts.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormCplErrorStats::TFormCplErrorStats(TZkNetComm* link, QWidget* parent)
    : QWidget(parent), m_link(link), m_timer(this, [this] { Fill(); }) {
    setWindowTitle(QStringLiteral("Estatísticas de comunicação"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Estatísticas"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_list = new QTreeWidget(group);
    m_list->setColumnCount(2);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderHidden(true);
    groupLayout->addWidget(m_list);
    top->addWidget(group, 1);
    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton(QStringLiteral("Forçar atualização"), this);
    auto* reset = new QPushButton(QStringLiteral("Zerar estatísticas"), this);
    buttons->addWidget(update);
    buttons->addWidget(reset);
    top->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, &TFormCplErrorStats::Fill);
    connect(reset, &QPushButton::clicked, this, &TFormCplErrorStats::Reset);
    m_timer.setInterval(kUpdateMs);
    resize(420, 520);
}

void TFormCplErrorStats::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Filling before starting the timer puts values on screen at once, instead of after the first
    // 3000 ms interval.
    Fill();
    m_timer.start();
}

void TFormCplErrorStats::Fill() {
    const auto rows = ErrorStatisticsList(*m_link);
    // The list is cleared and refilled, so rows that drop out of the statistics also drop out
    // here.
    m_list->clear();
    for (const auto& [name, value] : rows) m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{name, value}));
    m_list->resizeColumnToContents(0);
}

void TFormCplErrorStats::Reset() {
    if (!Ask(QStringLiteral("Confirma reset dos contadores de estatísticas de comunicação?"))) return;
    // Refilling right after the reset shows the zeroed counters without waiting for the next tick.
    m_link->ResetErrorStatistics();
    Fill();
}
