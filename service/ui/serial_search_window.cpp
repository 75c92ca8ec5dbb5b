/*
 * Builds the serial-search dialog around a TZlkRSSearch it owns: four checkable lists of ports,
 * speeds, parities and stop bits, a link-state display, an info panel and the Procurar and Fechar
 * buttons. Search turns the ticked rows of each list into a Choice and runs the whole search
 * inside the call, with the controls locked. While a search is running, the Cancelar button,
 * closeEvent and done only ask it to stop. Once it is idle, done closes the search a single time,
 * guarded by m_closed. The caller's hooks are moved into the search, and the window's own
 * callbacks feed pnInfo and States.
 */
#include "service/ui/serial_search_window.h"

#include "service/ui/link_state_display.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every item is checkable and starts unchecked; each row's index is what Ticked returns and what
// the defaults refer to.
QListWidget* TickList(QWidget* parent, const char* name, const QStringList& items) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Returns the checked row indices in list order; with rows 0 and 2 ticked, the result is {0, 2}.
std::vector<int> Ticked(const QListWidget* list) {
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) rows.push_back(i);
    return rows;
}

} // namespace

TFormZlkRSSearch::TFormZlkRSSearch(TZkNetComm* link, TZkLinkSettings* settings, QByteArray* options, Hooks hooks,
                                   QWidget* parent)
    : QDialog(parent), m_link(link), m_search(std::make_unique<TZlkRSSearch>(link, settings, options)) {
    setWindowTitle(QStringLiteral("Procurar Zlk via Porta Serial"));
    auto* top = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    // Wraps each list in a captioned group box, placed side by side in the `lists` row.
    const auto group = [&](const char* caption, QListWidget* list) {
        auto* box = new QGroupBox(QString::fromUtf8(caption), this);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(list);
        lists->addWidget(box);
    };
    // Ports come from this search instance, while the other three lists use fixed static item
    // lists.
    chkLstPortas = TickList(this, "chkLstPortas", m_search->PortItems());
    cklLstSpeed = TickList(this, "cklLstSpeed", TZlkRSSearch::SpeedItems());
    cklLstParity = TickList(this, "cklLstParity", TZlkRSSearch::ParityItems());
    cklLstStopB = TickList(this, "cklLstStopB", TZlkRSSearch::StopBitItems());
    group("Portas", chkLstPortas);
    group("Velocidades", cklLstSpeed);
    group("Paridades", cklLstParity);
    group("Stop Bits", cklLstStopB);
    top->addLayout(lists, 1);

    States = new TLinkStateDisplay(link, this);
    top->addWidget(States);
    pnInfo = new QLabel(this);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    pnInfo->setFrameShape(QFrame::Panel);
    pnInfo->setFrameShadow(QFrame::Sunken);
    pnInfo->setMinimumHeight(24);
    top->addWidget(pnInfo);
    auto* buttons = new QHBoxLayout;
    btProcurar = new QPushButton(QStringLiteral("Procurar"), this);
    btProcurar->setObjectName(QStringLiteral("btProcurar"));
    btCancela = new QPushButton(QStringLiteral("Fechar"), this);
    btCancela->setObjectName(QStringLiteral("btCancela"));
    buttons->addStretch(1);
    buttons->addWidget(btProcurar);
    buttons->addWidget(btCancela);
    top->addLayout(buttons);
    resize(560, 380);

    // The hooks are moved into the search object, which calls them itself; the window keeps no
    // copy.
    m_search->SetCompileWindowAddress = std::move(hooks.SetCompileWindowAddress);
    m_search->ResumeMonitoring = std::move(hooks.ResumeMonitoring);
    m_search->OnInfo = [this](const QString& text) { pnInfo->setText(text); };
    // The search's own handlers of the link's events update the two state displays.
    m_search->OnControllerInfoChanged = [this] { States->ShowControllerState(); };
    m_search->OnLinkStateChanged = [this] { States->ShowLinkState(); };
    connect(btProcurar, &QPushButton::clicked, this, [this] { Search(); });
    // One button serves both purposes: it cancels a running search, and otherwise it closes the
    // window.
    connect(btCancela, &QPushButton::clicked, this, [this] {
        if (m_search->Searching())
            m_search->Cancel();
        else
            reject();
    });
    // Must follow the lists' creation, since the defaults are row indices into them.
    SetDefaults();
}

TFormZlkRSSearch::~TFormZlkRSSearch() {
    m_search->Cancel();
    // These two callbacks capture `this`; they are cleared so the search never calls back into the
    // destroyed window.
    m_search->OnControllerInfoChanged = nullptr;
    m_search->OnLinkStateChanged = nullptr;
    if (!m_search->Searching()) m_search->Close();
}

void TFormZlkRSSearch::SetDefaults() {
    const TZlkRSSearch::Choice d = TZlkRSSearch::Choice::Defaults();
    const std::pair<QListWidget*, const std::vector<int>*> lists[] = {
        {chkLstPortas, &d.Ports}, {cklLstSpeed, &d.Speeds}, {cklLstParity, &d.Parities}, {cklLstStopB, &d.StopBits}};
    for (const auto& [list, rows] : lists)
        for (int row : *rows) list->item(row)->setCheckState(Qt::Checked);
}

void TFormZlkRSSearch::SetSearching(bool on) {
    btProcurar->setEnabled(!on);
    // The lists are locked while searching, so the ticks cannot change during a search.
    for (QListWidget* list : {chkLstPortas, cklLstSpeed, cklLstParity, cklLstStopB}) list->setEnabled(!on);
    btCancela->setText(on ? QStringLiteral("Cancelar") : QStringLiteral("Fechar"));
}

TZlkRSSearch::Result TFormZlkRSSearch::Search() {
    // Refused while a search is already running or once the window has been closed.
    if (m_search->Searching() || m_closed) return TZlkRSSearch::Result::Refused;
    TZlkRSSearch::Choice choice;
    choice.Ports = Ticked(chkLstPortas);
    choice.Speeds = Ticked(cklLstSpeed);
    choice.Parities = Ticked(cklLstParity);
    choice.StopBits = Ticked(cklLstStopB);
    // The first empty list is the one the warning names; it gets the focus.
    for (QListWidget* list : {chkLstPortas, cklLstSpeed, cklLstParity, cklLstStopB}) {
        if (Ticked(list).empty()) {
            // The search gets the incomplete choice, so it can report the empty list itself; its
            // result is discarded and Refused is returned.
            m_search->Search(choice);
            list->setFocus();
            return TZlkRSSearch::Result::Refused;
        }
    }
    SetSearching(true);
    const TZlkRSSearch::Result result = m_search->Search(choice);
    // Runs once the search call returns, whatever the result, so the controls come back on every
    // outcome.
    SetSearching(false);
    // Yes kept the settings and closed the search: the window goes too.
    if (result == TZlkRSSearch::Result::Found && m_search->Adopted()) accept();
    return result;
}

void TFormZlkRSSearch::done(int result) {
    if (m_search->Searching()) {
        // Refused while searching: the search is asked to stop instead.
        m_search->Cancel();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        // Close restores the saved RS-232 settings and options, or keeps the found combination
        // when it was adopted.
        m_search->Close();
    }
    QDialog::done(result);
}

void TFormZlkRSSearch::closeEvent(QCloseEvent* event) {
    if (m_search->Searching()) {
        m_search->Cancel();
        // Closing from the title bar is ignored while searching; only the cancel request goes
        // through.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
