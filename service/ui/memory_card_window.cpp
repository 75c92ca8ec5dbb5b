/*
 * Shows the memory card's status in six panels and reads card blocks into the text box or a file,
 * through a TCplMMCReader that the dialog owns. While the dialog is open, scoped hooks route the
 * link's controller-info, link-state, reply, status and data events to the dialog and its reader.
 * The dialog calls the caller's pause hook on opening and the resume hook on closing.
 * UpdateButtons recomputes the enabled states from the link state, the reader and the last card
 * status after these events. Closing passes once through done, which cancels the reader, stops its
 * status timer and drops the hooks before monitoring resumes.
 */
#include "service/ui/memory_card_window.h"

#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "service/ui/link_state_display.h"
#include "service/ui/service_command_bar.h"
#include "service/ui/text_box_file.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The save dialog of the box and of the card reads.
FileRequest SaveRequest() {
    FileRequest request;
    request.caption = QStringLiteral("Salvar");
    request.filter = DialogFilter(FileFilter::MemoryCardData);
    request.defaultSuffix = QStringLiteral("csv");
    return request;
}

} // namespace

TFormCplMMC::TFormCplMMC(TZkNetComm* link, MonitoringHooks hooks, QWidget* parent)
    : QDialog(parent), m_link(link), m_hooks(std::move(hooks)), m_reader(std::make_unique<TCplMMCReader>(link, this)) {
    setWindowTitle(QStringLiteral("Cartão de Memória - MMC"));
    auto* top = new QVBoxLayout(this);
    CommandBar = new TServiceCommandBar(link, {}, this);
    top->addWidget(CommandBar);
    States = new TLinkStateDisplay(link, this);
    top->addWidget(States);

    auto* status = new QGroupBox(QStringLiteral("Status do cartão"), this);
    auto* form = new QFormLayout(status);
    const char* const names[6] = {"Espaço restante (bytes)", "Espaço restante (blocos)", "Dados gravados",
                                  "Bloco atual de escrita",  "Bloco de reinserção",      "Bloco atual de leitura"};
    const char* const objectNames[6] = {"pnEspacoRestanteBytes", "pnEspacoRestanteBlocos", "pnDadosGravados",
                                        "pnBlocoAtualEscrita",   "pnBlocoReinsercao",      "pnBlocoAtualLeitura"};
    for (int i = 0; i < 6; ++i) {
        // Each panel shows "?" until the reader reports a card status through OnCardStatus.
        m_panels[i] = new QLabel(QStringLiteral("?"), status);
        m_panels[i]->setObjectName(QString::fromLatin1(objectNames[i]));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        form->addRow(QString::fromUtf8(names[i]), m_panels[i]);
    }
    top->addWidget(status);

    auto* reads = new QHBoxLayout;
    m_first = new QLineEdit(QStringLiteral("0"), this);
    m_first->setObjectName(QStringLiteral("edFirstBlock"));
    m_count = new QLineEdit(QStringLiteral("10"), this);
    m_count->setObjectName(QStringLiteral("edNumBlocks"));
    m_status = new QPushButton(QStringLiteral("Atualizar status"), this);
    m_readBox = new QPushButton(QStringLiteral("Ler p/ caixa"), this);
    m_readFile = new QPushButton(QStringLiteral("Ler p/ arquivo"), this);
    m_readAll = new QPushButton(QStringLiteral("Ler tudo p/ arquivo"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancela"), this);
    reads->addWidget(new QLabel(QStringLiteral("Bloco inicial"), this));
    reads->addWidget(m_first);
    reads->addWidget(new QLabel(QStringLiteral("Blocos"), this));
    reads->addWidget(m_count);
    for (QPushButton* b : {m_status, m_readBox, m_readFile, m_readAll, m_cancel}) reads->addWidget(b);
    top->addLayout(reads);

    m_gauge = new QProgressBar(this);
    m_gauge->hide();
    top->addWidget(m_gauge);
    m_box = new QPlainTextEdit(this);
    m_box->setReadOnly(true);
    top->addWidget(m_box, 1);
    auto* boxButtons = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Limpar caixa de dados"), this);
    auto* copy = new QPushButton(QStringLiteral("Copiar p/ área transf."), this);
    m_save = new QPushButton(QStringLiteral("Salvar para arquivo"), this);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    boxButtons->addWidget(clear);
    boxButtons->addWidget(copy);
    boxButtons->addWidget(m_save);
    boxButtons->addStretch(1);
    boxButtons->addWidget(close);
    top->addLayout(boxButtons);
    resize(640, 520);

    connect(m_status, &QPushButton::clicked, this, &TFormCplMMC::UpdateStatus);
    connect(m_readBox, &QPushButton::clicked, this, &TFormCplMMC::ReadToBox);
    connect(m_readFile, &QPushButton::clicked, this, &TFormCplMMC::ReadToFile);
    connect(m_readAll, &QPushButton::clicked, this, &TFormCplMMC::ReadAll);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_reader->Cancel(); });
    connect(clear, &QPushButton::clicked, m_box, &QPlainTextEdit::clear);
    connect(copy, &QPushButton::clicked, this, &TFormCplMMC::CopyBox);
    connect(m_save, &QPushButton::clicked, this, &TFormCplMMC::SaveBox);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_reader->OnBoxText = [this](const QString& t) { m_box->setPlainText(t); };
    // The reader drives the progress bar through this callback. The buttons are recomputed each
    // time, since a read starting or ending changes what may be clicked.
    m_reader->OnGauge = [this](bool visible, int maximum, int position) {
        m_gauge->setVisible(visible);
        m_gauge->setMaximum(maximum);
        m_gauge->setValue(position);
        UpdateButtons();
    };
    m_reader->RefreshSystemNodes = m_hooks.RefreshSystemNodes;
    // The texts arrive in the same order as the panel names above, so index i in both arrays is
    // the same field.
    m_reader->OnCardStatus = [this](const TCplMMCStatusTexts& t) {
        const QString texts[6] = {t.RemainingBytes, t.RemainingBlocks,  t.DataWritten,
                                  t.WriteBlock,     t.ReinsertionBlock, t.ReadBlock};
        for (int i = 0; i < 6; ++i) m_panels[i]->setText(texts[i]);
    };

    m_infoHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(m_link->OnControllerInfo,
                                                                      [this](TZkNetComm*) { ShowControllerState(); });
    // The reader is told of the state change first; then the state display and the buttons are
    // redrawn.
    m_stateHook = std::make_unique<ScopedEventHook<void(TZkNetComm*)>>(m_link->OnLinkStateChange, [this](TZkNetComm*) {
        m_reader->LinkStateChanged();
        ShowLinkState();
    });
    m_replyHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetRequest&)>>(
        m_link->OnReply, [this](TZkNetComm*, TZkNetRequest& r) { m_reader->TakeReply(r); });
    m_statusHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, TZkNetStatus)>>(
        m_link->OnStatus, [this](TZkNetComm*, TZkNetStatus) { UpdateButtons(); });
    m_dataHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, int)>>(m_link->OnDataRead,
                                                                           [this](TZkNetComm*, int) { UpdateButtons(); });
    // Monitoring is paused only after every hook is in place; done resumes it.
    if (m_hooks.PauseMonitoring) m_hooks.PauseMonitoring();
    ShowLinkState();
    ShowControllerState();
}

// Closing through done from the destructor too means the reader is cancelled, the hooks released
// and monitoring resumed even when the dialog is destroyed without being closed.
TFormCplMMC::~TFormCplMMC() { done(QDialog::Rejected); }

void TFormCplMMC::done(int result) {
    // m_closed makes the cleanup run once, whether done is reached from a button, from the
    // destructor or from both. So ResumeMonitoring is called at most once per dialog.
    if (!m_closed) {
        m_closed = true;
        m_reader->Cancel();
        m_reader->StatusTimer().stop();
        // Dropping the hooks stops link events from reaching the dialog and its reader while the
        // dialog shuts down.
        m_dataHook.reset();
        m_statusHook.reset();
        m_replyHook.reset();
        m_stateHook.reset();
        m_infoHook.reset();
        if (m_hooks.ResumeMonitoring) m_hooks.ResumeMonitoring();
    }
    QDialog::done(result);
}

QString TFormCplMMC::BoxText() const { return m_box->toPlainText(); }
QString TFormCplMMC::PanelText(int index) const { return m_panels[index]->text(); }

void TFormCplMMC::ShowLinkState() {
    States->ShowLinkState();
    UpdateButtons();
}

void TFormCplMMC::ShowControllerState() {
    const TZkControllerStatus& s = m_link->ControllerStatus();
    // Whether the card can be read gates the three read buttons in UpdateButtons.
    m_readable = MMCCardReadable(s);
    // "MMC Ausente" in red appears only once a status time is valid, so an absent card is not
    // reported before the controller has given any status.
    if (!MMCCardPresent(s) && m_link->StatusTime().isValid()) {
        States->ShowControllerText(QStringLiteral("MMC Ausente"), Qt::red);
    } else {
        States->ShowControllerState();
    }
    const TZkNetStatus st = m_link->Status();
    // While a request is executing, timing out or retrying, no status is requested and the status
    // timer is left as it is.
    if (st != nsExecuting && st != nsTimeout && st != nsRetrying) {
        if (m_reader->StatusWanted() && m_link->IsOpen() && !m_reader->Reading())
            ClockSingleShot(0, this, [this] { m_reader->RequestStatus(); });
        if (!m_reader->Reading()) m_reader->StatusTimer().start();
    }
    UpdateButtons();
}

void TFormCplMMC::UpdateButtons() {
    CommandBar->UpdateActions();
    const TZkLinkState ls = m_link->LinkState();
    // Other controls are allowed when the link is not connecting, busy or in a long operation, or
    // while the reader's status timer is active. The read buttons also need a readable card and no
    // read in progress.
    const bool b = (ls != lsConnecting && ls != lsBusy && ls != lsLongOperation) || m_reader->StatusTimer().isActive();
    for (QPushButton* r : {m_readBox, m_readFile, m_readAll}) r->setEnabled(b && m_readable && !m_reader->Reading());
    m_first->setEnabled(b);
    m_count->setEnabled(b);
    m_save->setEnabled(b);
    m_status->setEnabled(m_link->IsOpen());
    // Cancel is usable during a read and during ReadAll's wait for the card status.
    m_cancel->setEnabled(m_reader->Reading() || m_waitingStatus);
}

void TFormCplMMC::ReadTo(const QString& fileName) {
    // The block fields go to the reader as text. An empty file name sends the blocks to the text
    // box.
    m_reader->ReadBlocks(m_first->text(), m_count->text(), fileName);
    UpdateButtons();
}

void TFormCplMMC::ReadToBox() { ReadTo(QString()); }

void TFormCplMMC::ReadToFile() {
    const QString name = AskFileToWrite(SaveRequest());
    if (!name.isEmpty()) ReadTo(name);
}

void TFormCplMMC::UpdateStatus() { m_reader->RequestStatus(); }

void TFormCplMMC::ReadAll() {
    // Clearing the cancel flag and forgetting the write block first means the wait below ends only
    // on a fresh status, a close or a new cancel.
    m_reader->ClearCancel();
    m_reader->ForgetWriteBlock();
    m_reader->RequestStatus();
    // "Cancela" ends the wait for the card status.
    m_waitingStatus = true;
    UpdateButtons();
    // ClockWaitUntil is given 5000 as its limit. Besides a known write block or a cancel, a close
    // of the dialog also ends the wait.
    ClockWaitUntil([this] { return m_reader->WriteBlock() >= 0 || m_closed || m_reader->CancelAsked(); }, 5000);
    m_waitingStatus = false;
    // After a close during the wait, done has already released the hooks and resumed monitoring,
    // so the action stops here.
    if (m_closed) return;
    UpdateButtons();
    if (m_reader->CancelAsked()) return;
    // A write block of 0 means nothing to read, and one still below 0 means no status arrived
    // before the wait ended; both show the same message.
    if (m_reader->WriteBlock() <= 0) {
        ShowInfo(QStringLiteral("Não há informações de status do MMC ou não há dados disponíveis.") +
                 QStringLiteral("\r\n") + QStringLiteral("Atualiza o statu do MMC."));
        return;
    }
    const QString name = AskFileToWrite(SaveRequest());
    if (name.isEmpty()) return;
    // Reads from block 0 a count equal to the write block number; for example, a write block of
    // 120 reads 120 blocks starting at block 0 into the chosen file.
    m_reader->ReadBlocks(QStringLiteral("0"), QString::number(m_reader->WriteBlock()), name);
    UpdateButtons();
}

void TFormCplMMC::CopyBox() { CopyAllText(m_box); }

// Returns whatever SaveTextAs reports for the box's text.
bool TFormCplMMC::SaveBox() { return SaveTextAs(SaveRequest(), m_box->toPlainText()); }
