/*
 * Builds the RS-232 buffer dialog and reads the controller's 256-byte receive buffer as a chain of
 * read-RAM requests, one 32-byte block per request. UpdateContents zeroes the buffer and schedules
 * RequestBlock(0). Each matching Reply copies its block into m_buffer and schedules the next
 * block, and after the last block the whole buffer is appended to the memo as a dump. The
 * constructor hooks the link's reply, status, controller-info and link-state events and pauses
 * monitoring. done drops those hooks and resumes monitoring, once only, guarded by m_closed.
 */
#include "service/ui/rs232_buffer_window.h"

#include "link/net_commands.h"
#include "model/base/data_types.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "platform/clock.h"
#include "service/memory_reads.h"
#include "service/ui/link_state_display.h"
#include "service/ui/service_command_bar.h"
#include "service/ui/text_box_file.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormCplBuffRS232::TFormCplBuffRS232(TZkNetComm* link, MonitoringHooks hooks, QWidget* parent)
    : QDialog(parent), m_link(link), m_hooks(std::move(hooks)) {
    setWindowTitle(QStringLiteral("Buffer RS-232"));
    auto* top = new QVBoxLayout(this);
    CommandBar = new TServiceCommandBar(link, {}, this);
    top->addWidget(CommandBar);
    States = new TLinkStateDisplay(link, this);
    top->addWidget(States);
    pnDevice = new QLabel(ZkModelName(TZkModel(link->Model()), false), this);
    pnDevice->setObjectName(QStringLiteral("pnDevice"));
    pnDevice->setFrameShape(QFrame::Panel);
    pnDevice->setFrameShadow(QFrame::Sunken);
    top->addWidget(pnDevice);
    // The group "Buffer RS-232": the memo under its caption, and its buttons.
    auto* group = new QGroupBox(QStringLiteral("Buffer RS-232"), this);
    group->setObjectName(QStringLiteral("gbBuffer"));
    auto* inGroup = new QVBoxLayout(group);
    mmMemRead = new QPlainTextEdit(group);
    mmMemRead->setObjectName(QStringLiteral("mmMemRead"));
    mmMemRead->setReadOnly(true);
    mmMemRead->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lbMemRead = new QLabel(QStringLiteral("Conteúdo do buffer RS-232"), group);
    lbMemRead->setBuddy(mmMemRead);
    inGroup->addWidget(lbMemRead);
    inGroup->addWidget(mmMemRead, 1);
    auto* row = new QHBoxLayout;
    auto* update = btUpdate = new QPushButton(QStringLiteral("Atualizar conteúdo"), group);
    auto* clear = new QPushButton(QStringLiteral("Limpar caixa de dados"), group);
    auto* copy = new QPushButton(QStringLiteral("Copiar p/ área transf."), group);
    btSave = new QPushButton(QStringLiteral("Salvar para arquivo"), group);
    chkAutoClear = new QCheckBox(QStringLiteral("Limpar automaticamente a cada nova leitura"), group);
    row->addWidget(update);
    row->addWidget(clear);
    row->addWidget(copy);
    row->addWidget(btSave);
    row->addWidget(chkAutoClear);
    row->addStretch(1);
    inGroup->addLayout(row);
    top->addWidget(group, 1);
    auto* bottom = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    bottom->addStretch(1);
    bottom->addWidget(close);
    top->addLayout(bottom);
    resize(420, 560);
    connect(update, &QPushButton::clicked, this, &TFormCplBuffRS232::UpdateContents);
    connect(clear, &QPushButton::clicked, mmMemRead, &QPlainTextEdit::clear);
    connect(copy, &QPushButton::clicked, this, &TFormCplBuffRS232::CopyMemo);
    connect(btSave, &QPushButton::clicked, this, &TFormCplBuffRS232::SaveMemo);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Every reply on the link reaches Reply, which picks out only its own RS-232 buffer blocks.
    m_replyHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>>(
        m_link->OnReply, [this](TZkNetComm*, TZkNetRequest& r) { Reply(r); });
    m_statusHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>>(m_link->OnStatus, nullptr);
    m_infoHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(
        m_link->OnControllerInfo, [this](TZkNetComm*) { States->ShowControllerState(); });
    m_stateHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(m_link->OnLinkStateChange,
                                                                       [this](TZkNetComm*) { ShowLinkState(); });
    // Sets the buttons for the link's current state, since the state hook only fires on later
    // changes.
    ShowLinkState();
    // Paired with ResumeMonitoring in done, so monitoring stays paused exactly while this window
    // is open.
    if (m_hooks.PauseMonitoring) m_hooks.PauseMonitoring();
}

// Going through done releases the hooks and resumes monitoring even when the window is destroyed
// without being closed; m_closed keeps that from running twice.
TFormCplBuffRS232::~TFormCplBuffRS232() { done(QDialog::Rejected); }

void TFormCplBuffRS232::done(int result) {
    if (!m_closed) {
        m_closed = true;
        // The hooks are dropped before monitoring resumes, so this window takes no part in the
        // link's events after closing.
        m_stateHook.reset();
        m_infoHook.reset();
        m_statusHook.reset();
        m_replyHook.reset();
        if (m_hooks.ResumeMonitoring) m_hooks.ResumeMonitoring();
    }
    QDialog::done(result);
}

void TFormCplBuffRS232::UpdateContents() {
    if (!m_link->IsOpen()) {
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return;
    }
    // Clears bytes left over from the previous read before the new blocks are copied in.
    m_buffer.fill(0);
    if (chkAutoClear->isChecked())
        mmMemRead->clear();
    else
        mmMemRead->appendPlainText(QStringLiteral("---------------------"));
    m_reading = true;
    ClockSingleShot(0, this, [this] { RequestBlock(0); });
}

void TFormCplBuffRS232::RequestBlock(int block) {
    if (!m_link->IsOpen()) {
        m_reading = false;
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return;
    }
    // A failed send ends the read at this block: m_reading drops to false, and no error is shown
    // here.
    if (!m_link->SendRequest(RS232BufferRequest(m_link->Model(), block), 0)) m_reading = false;
}

void TFormCplBuffRS232::Reply(TZkNetRequest& r) {
    // The link is shared, so only successful read-RAM replies tagged for the RS-232 buffer are
    // taken; any other reply is ignored.
    if (r.Command != kCmdReadRam || r.Status != 0 || r.Tag != tagRs232Buffer) return;
    const int block = r.SubTag;
    const int blocks = RS232BufferBlocks(m_link->Model());
    // The reply's SubTag is the block number; an out-of-range block or a reply shorter than 32
    // bytes is dropped, and no further block is requested.
    if (block >= blocks || r.ReplyCount < 32) return;
    // Block n fills bytes 32n to 32n+31; for example, block 3 fills bytes 96 to 127.
    std::copy_n(r.Reply.begin(), 32, m_buffer.begin() + 32 * block);
    if (block + 1 < blocks) {
        // The next request goes through a zero-delay timer, so it is sent after this reply handler
        // has returned.
        ClockSingleShot(0, this, [this, block] { RequestBlock(block + 1); });
        return;
    }
    m_reading = false;
    // Only after the last block does the memo get the full buffer, formatted by RS232BufferDump
    // for the link's model.
    mmMemRead->appendPlainText(RS232BufferDump(m_buffer, m_link->Model()).join(QLatin1Char('\n')));
}

void TFormCplBuffRS232::ShowLinkState() {
    States->ShowLinkState();
    // No update or save while the link connects or is busy.
    const bool busy = LinkStateBusy(m_link->LinkState());
    CommandBar->UpdateActions();
    btUpdate->setEnabled(!busy);
    btSave->setEnabled(!busy);
}

void TFormCplBuffRS232::CopyMemo() { CopyAllText(mmMemRead); }

bool TFormCplBuffRS232::SaveMemo() {
    FileRequest request;
    request.filter = DialogFilter(FileFilter::Rs232Buffer);
    request.defaultSuffix = QStringLiteral("txt");
    // False when the user cancels the file dialog or the write fails.
    return SaveTextAs(request, mmMemRead->toPlainText());
}
