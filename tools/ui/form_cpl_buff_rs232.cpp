/*
 * Reads the controller's RS-232 buffer over the network link block by block and appends a hex dump
 * to a text box. The constructor takes over the link's reply event and installs empty handlers for
 * its status, info and link-state events while monitoring is paused. done() releases those hooks
 * once and resumes monitoring. A click on "Atualizar conteúdo" starts a chain: RequestBlock sends
 * one block's request, and Reply copies 32 bytes into m_buffer and requests the next, until the
 * model's block count is reached and the dump is printed.
 */
#include "tools/ui/form_cpl_buff_rs232.h"

#include "model/base/message_boxes.h"
#include "platform/clock.h"
#include "tools/service_reads.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormCplBuffRS232::TFormCplBuffRS232(TZkNetComm* link, MonitoringHooks hooks, QWidget* parent)
    : QDialog(parent), m_link(link), m_hooks(std::move(hooks)) {
    setWindowTitle(QStringLiteral("Buffer RS-232"));
    auto* top = new QVBoxLayout(this);
    mmMemRead = new QPlainTextEdit(this);
    mmMemRead->setReadOnly(true);
    mmMemRead->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    top->addWidget(mmMemRead, 1);
    auto* row = new QHBoxLayout;
    auto* update = new QPushButton(QStringLiteral("Atualizar conteúdo"), this);
    auto* clear = new QPushButton(QStringLiteral("Limpar caixa de dados"), this);
    chkAutoClear = new QCheckBox(QStringLiteral("Limpar automaticamente a cada nova leitura"), this);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    row->addWidget(update);
    row->addWidget(clear);
    row->addWidget(chkAutoClear);
    row->addStretch(1);
    row->addWidget(close);
    top->addLayout(row);
    resize(420, 560);
    connect(update, &QPushButton::clicked, this, &TFormCplBuffRS232::UpdateContents);
    connect(clear, &QPushButton::clicked, mmMemRead, &QPlainTextEdit::clear);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_replyHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>>(
        m_link->OnReply, [this](TZkNetComm*, TZkNetRequest& r) { Reply(r); });
    m_statusHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>>(m_link->OnStatus, nullptr);
    m_infoHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(m_link->OnControllerInfo, nullptr);
    m_stateHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(m_link->OnLinkStateChange, nullptr);
    if (m_hooks.PauseMonitoring) m_hooks.PauseMonitoring();
}

// Releases the hooks and resumes monitoring even when the dialog is destroyed without being
// closed; m_closed makes a second call do nothing.
TFormCplBuffRS232::~TFormCplBuffRS232() { done(QDialog::Rejected); }

void TFormCplBuffRS232::done(int result) {
    if (!m_closed) {
        m_closed = true;
        // The hooks are released in the reverse order of their creation.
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
    // Zeroing the buffer means bytes from a previous read never show in this dump.
    m_buffer.fill(0);
    if (chkAutoClear->isChecked())
        mmMemRead->clear();
    else
        mmMemRead->appendPlainText(QStringLiteral("---------------------"));
    m_reading = true;
    // The first request is deferred to the event loop instead of being sent inside the click
    // handler.
    ClockSingleShot(0, this, [this] { RequestBlock(0); });
}

void TFormCplBuffRS232::RequestBlock(int block) {
    if (!m_link->IsOpen()) {
        m_reading = false;
        ShowError(QStringLiteral("O comunicador não está aberto."));
        return;
    }
    // A failed send ends the read, and m_reading is cleared.
    if (!m_link->SendRequest(RS232BufferRequest(m_link->Model(), block), 0)) m_reading = false;
}

void TFormCplBuffRS232::Reply(TZkNetRequest& r) {
    // Replies from other requests on the shared link are ignored; only command 6 with status 0 and
    // the RS-232 buffer tag are taken.
    if (r.Command != 6 || r.Status != 0 || r.Tag != tagRS232Buffer) return;
    const int block = r.SubTag;
    const int blocks = RS232BufferBlocks(m_link->Model());
    if (block >= blocks || r.ReplyCount < 32) return;
    // Block n fills bytes 32n to 32n+31; for example, block 2 fills bytes 64 to 95.
    std::copy_n(r.Reply.begin(), 32, m_buffer.begin() + 32 * block);
    if (block + 1 < blocks) {
        // The next request is sent after the reply handler has returned.
        ClockSingleShot(0, this, [this, block] { RequestBlock(block + 1); });
        return;
    }
    m_reading = false;
    mmMemRead->appendPlainText(RS232BufferDump(m_buffer, m_link->Model()).join(QLatin1Char('\n')));
}
