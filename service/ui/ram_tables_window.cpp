/*
 * Lists the RAM tables that the compiler enumerates and reads the chosen one from the controller
 * into a one-column grid. A read is a chain of requests. ReadTable sets the start position, and
 * RequestNext sends one request for at most a request's worth of items. Reply adds the rows it
 * carries and schedules the next request until all rows are counted. Any link status event during
 * a read ends it with an error. The hooks are dropped when the dialog closes, so later replies no
 * longer reach it. m_reading stops a second read from starting while one runs.
 */
#include "service/ui/ram_tables_window.h"

#include "compiler/cpl_compiler.h"
#include "link/net_commands.h"
#include "model/base/message_boxes.h"
#include "platform/clock.h"
#include "service/ui/sunken_panel.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TFormCplLeTabelaRAM::TFormCplLeTabelaRAM(TZkNetComm* link, const TCplAeeCompiler* compiler, const QString& modelName,
                                         QWidget* parent)
    : QDialog(parent), m_link(link), m_compiler(compiler) {
    setWindowTitle(QStringLiteral("Tabela em RAM"));
    auto* top = new QHBoxLayout(this);
    auto* listGroup = new QGroupBox(QStringLiteral("Lista de tabelas"), this);
    auto* listLayout = new QVBoxLayout(listGroup);
    pnDevice = SunkenPanel(listGroup, "pnDevice");
    pnDevice->setText(modelName);
    lstlistaTabelas = new QListWidget(listGroup);
    lstlistaTabelas->setObjectName(QStringLiteral("lstlistaTabelas"));
    btLerTabela = new QPushButton(QStringLiteral("Ler tabela"), listGroup);
    listLayout->addWidget(pnDevice);
    listLayout->addWidget(lstlistaTabelas, 1);
    listLayout->addWidget(btLerTabela);
    top->addWidget(listGroup);

    auto* right = new QVBoxLayout;
    auto* dataGroup = new QGroupBox(QStringLiteral("Conteúdo da tabela"), this);
    auto* dataLayout = new QVBoxLayout(dataGroup);
    auto* form = new QFormLayout;
    pnNome = SunkenPanel(dataGroup, "pnNome");
    pnColunas = SunkenPanel(dataGroup, "pnColunas");
    pnLinhas = SunkenPanel(dataGroup, "pnLinhas");
    pnTipo = SunkenPanel(dataGroup, "pnTipo");
    form->addRow(QStringLiteral("Nome da tabela"), pnNome);
    form->addRow(QStringLiteral("Colunas"), pnColunas);
    form->addRow(QStringLiteral("Linhas"), pnLinhas);
    form->addRow(QStringLiteral("Tipo de item"), pnTipo);
    dataLayout->addLayout(form);
    GridTabData = new QTableWidget(1, 1, dataGroup);
    GridTabData->setObjectName(QStringLiteral("GridTabData"));
    GridTabData->setHorizontalHeaderLabels({QStringLiteral("Dados")});
    GridTabData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dataLayout->addWidget(GridTabData, 1);
    right->addWidget(dataGroup, 1);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    right->addWidget(close, 0, Qt::AlignRight);
    top->addLayout(right, 1);
    resize(560, 420);

    connect(btLerTabela, &QPushButton::clicked, this, &TFormCplLeTabelaRAM::ReadTable);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The button stays disabled until FillList has found at least one table.
    btLerTabela->setEnabled(false);
    m_replyHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>>(
        m_link->OnReply, [this](TZkNetComm*, TZkNetRequest& r) { Reply(r); });
    m_statusHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>>(
        m_link->OnStatus, [this](TZkNetComm*, TZkNetStatus s) { Status(s); });
    // The list is filled on the next event loop turn, after the constructor returns, so FillList
    // can show its message and reject the dialog.
    ClockSingleShot(0, this, [this] { FillList(); });
}

TFormCplLeTabelaRAM::~TFormCplLeTabelaRAM() {
    m_statusHook.reset();
    m_replyHook.reset();
}

void TFormCplLeTabelaRAM::done(int result) {
    if (!m_closed) {
        m_closed = true;
        // Clearing m_reading keeps any RequestNext already scheduled from sending.
        m_reading = false;
        m_statusHook.reset();
        m_replyHook.reset();
    }
    QDialog::done(result);
}

void TFormCplLeTabelaRAM::ClearTable() {
    pnNome->clear();
    pnColunas->clear();
    pnLinhas->clear();
    pnTipo->clear();
    GridTabData->setRowCount(1);
    GridTabData->setColumnCount(1);
    GridTabData->clearContents();
}

void TFormCplLeTabelaRAM::FillList() {
    if (m_closed) return;
    btLerTabela->setEnabled(false);
    lstlistaTabelas->clear();
    m_tables.clear();
    ClearTable();
    if (m_compiler)
        m_compiler->EnumRamTables([this](const QString& name, int address, int rows, char itemType) {
            TRamTabItem item;
            item.Name = name;
            item.Address = std::uint16_t(address);
            item.Rows = rows;
            // The item type arrives as a digit character and becomes that number of the enum; for
            // example, '3' gives type 3. The address is cut to 16 bits just above.
            item.ItemType = TZkDataType(itemType - '0');
            m_tables.push_back(item);
            lstlistaTabelas->addItem(name);
        });
    // With no RAM tables the dialog says so and rejects itself.
    if (m_tables.empty()) {
        ShowInfo(QStringLiteral("Não existem tabelas RAM no Zlk."));
        reject();
        return;
    }
    lstlistaTabelas->setCurrentRow(0);
    btLerTabela->setEnabled(true);
}

void TFormCplLeTabelaRAM::ReadTable() {
    const int row = lstlistaTabelas->currentRow();
    // Nothing happens without a selection or while a read is running.
    if (row < 0 || row >= int(m_tables.size()) || m_reading) return;
    if (!m_link->IsOpen()) {
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return;
    }
    m_table = m_tables[std::size_t(row)];
    // The item size sets both the byte offset of each item within a reply and how far the RAM
    // address advances.
    m_itemSize = RamTableItemSize(m_table.ItemType);
    if (m_table.Rows <= 0) {
        ShowInfo(QStringLiteral("Tabela vazia."));
        return;
    }
    m_rowsRead = 0;
    m_next = m_table.Address;
    ClearTable();
    // Reply appends the rows, so the grid starts with no rows instead of the single placeholder
    // row.
    GridTabData->setRowCount(0);
    pnNome->setText(m_table.Name);
    pnColunas->setText(QStringLiteral("1"));
    pnLinhas->setText(QString::number(m_table.Rows));
    pnTipo->setText(ZkDataTypeName(m_table.ItemType));
    btLerTabela->setEnabled(false);
    m_reading = true;
    ClockSingleShot(0, this, [this] { RequestNext(); });
}

void TFormCplLeTabelaRAM::RequestNext() {
    if (!m_reading || m_closed) return;
    if (!m_link->IsOpen()) {
        m_reading = false;
        btLerTabela->setEnabled(true);
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return;
    }
    // Each request asks for the per-request maximum or the rows left, whichever is smaller. For
    // example, a maximum of 16 with 40 rows gives requests of 16, 16 and 8.
    const int n = std::min(RamTableItemsPerRequest(m_table.ItemType), m_table.Rows - m_rowsRead);
    // A refused send ends the read without a message and re-enables the button.
    if (!m_link->SendRequest(RamTableRequest(m_table.ItemType, n, m_next), 0)) {
        m_reading = false;
        btLerTabela->setEnabled(true);
    }
}

void TFormCplLeTabelaRAM::Reply(const TZkNetRequest& r) {
    // Replies for other commands, with a nonzero status or with another tag are ignored, as is any
    // reply outside a read.
    if (!m_reading || r.Command != kCmdReadRam || r.Status != 0 || r.Tag != tagRamTables) return;
    // SubTag is taken as the number of items in the reply, capped at the rows still missing.
    const int n = std::min<int>(r.SubTag, m_table.Rows - m_rowsRead);
    for (int i = 0; i < n; ++i) {
        const int offset = m_itemSize * i;
        // Only what the reply holds is shown.
        if (offset + m_itemSize > int(r.ReplyCount)) break;
        const int row = GridTabData->rowCount();
        GridTabData->insertRow(row);
        const std::span<const std::uint8_t> bytes(r.Reply.data() + offset, std::size_t(m_itemSize));
        GridTabData->setItem(row, 0, new QTableWidgetItem(RamTableItemText(m_table.ItemType, bytes)));
    }
    // m_rowsRead grows by n even when a short reply cut the loop early, so the read still ends
    // after the expected number of rows.
    m_rowsRead += n;
    // The next address moves past the reply's SubTag items and wraps at 16 bits.
    m_next = std::uint16_t(m_next + r.SubTag * m_itemSize);
    if (m_rowsRead < m_table.Rows) {
        // The next request is sent on the next event loop turn, outside this reply handler.
        ClockSingleShot(0, this, [this] { RequestNext(); });
        return;
    }
    m_reading = false;
    btLerTabela->setEnabled(true);
}

void TFormCplLeTabelaRAM::Status(TZkNetStatus) {
    // Status events outside a read are ignored. During a read, any status event, whatever its
    // value, ends the read with an error.
    if (!m_reading) return;
    m_reading = false;
    btLerTabela->setEnabled(true);
    ShowError(QStringLiteral("Falha de comunicação."));
}
