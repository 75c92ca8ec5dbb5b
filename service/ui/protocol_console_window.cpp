/*
 * Builds a request from the command, parameter and reply-count fields and shows its frame byte by
 * byte in nine panels, in hex or decimal. Any edit rebuilds the request through BuildManualRequest
 * and redraws the panels; switching the number base only redraws them. The link's trace lines are
 * collected in m_log, and the whole text box is reset from it on each new line. The "Log" box
 * switches the link's trace on and off, and Send refuses a request that cannot be sent.
 */
#include "service/ui/protocol_console_window.h"

#include "model/base/file_filters.h"
#include "service/ui/text_box_file.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kLightRed = QStringLiteral("background: rgb(255, 111, 111)");
const QString kLightYellow = QStringLiteral("background: rgb(255, 255, 149)");
} // namespace

TFormZkManualProtocol::TFormZkManualProtocol(TZkNetComm* link, QWidget* parent) : QWidget(parent), m_link(link) {
    setWindowTitle(QStringLiteral("Comunicação Manual"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* edits = new QFormLayout;
    edComando = new QLineEdit(this);
    edParams = new QLineEdit(this);
    edQtResposta = new QLineEdit(this);
    edits->addRow(QStringLiteral("Comando"), edComando);
    edits->addRow(QStringLiteral("Parâmetros"), edParams);
    edits->addRow(QStringLiteral("Qt Resposta"), edQtResposta);
    top->addLayout(edits);

    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    const char* const heads[9] = {"STX", "Seq", "Tam", "E.Lo", "E.Hi", "Cmd", "Parâmetro(s)", "CRC", "CRC"};
    for (int i = 0; i < 9; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(heads[i]), frame), 0, i);
        m_panels[i] = new QLabel(frame);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setAutoFillBackground(true);
        grid->addWidget(m_panels[i], 1, i);
    }
    // Column 6 holds the parameters, the only field of varying width, so it takes the spare room.
    grid->setColumnStretch(6, 1);
    top->addWidget(frame);

    auto* row = new QHBoxLayout;
    rbHex = new QRadioButton(QStringLiteral("Hex"), this);
    rbDec = new QRadioButton(QStringLiteral("Dec"), this);
    rbHex->setChecked(true);
    btEnvia = new QPushButton(QStringLiteral("Envia"), this);
    row->addWidget(rbHex);
    row->addWidget(rbDec);
    row->addStretch(1);
    row->addWidget(btEnvia);
    top->addLayout(row);

    mmLog = new QPlainTextEdit(this);
    mmLog->setReadOnly(true);
    top->addWidget(mmLog, 1);
    auto* logRow = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Limpar"), this);
    btCopy = new QPushButton(QStringLiteral("Copiar"), this);
    btSave = new QPushButton(QStringLiteral("Salvar..."), this);
    chkLog = new QCheckBox(QStringLiteral("Log"), this);
    chkLog->setChecked(true);
    logRow->addWidget(clear);
    logRow->addWidget(btCopy);
    logRow->addWidget(btSave);
    logRow->addStretch(1);
    logRow->addWidget(chkLog);
    top->addLayout(logRow);
    resize(680, 420);

    for (QLineEdit* e : {edComando, edParams, edQtResposta})
        connect(e, &QLineEdit::textChanged, this, &TFormZkManualProtocol::Rebuild);
    // Only rbHex is connected. The two buttons share a parent and are auto-exclusive, so choosing
    // either one toggles rbHex.
    connect(rbHex, &QRadioButton::toggled, this, &TFormZkManualProtocol::Redraw);
    connect(btEnvia, &QPushButton::clicked, this, &TFormZkManualProtocol::Send);
    // m_log is cleared along with the box because the box is rebuilt from m_log on the next trace
    // line, which would otherwise bring the old text back.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_log.clear();
        mmLog->clear();
    });
    connect(btCopy, &QPushButton::clicked, this, [this] { CopyAllText(mmLog); });
    connect(btSave, &QPushButton::clicked, this, &TFormZkManualProtocol::SaveLog);
    connect(chkLog, &QCheckBox::toggled, this, [this](bool on) { m_link->SetTrace(on); });

    // The link masks password bytes in what it traces.
    m_traceHook = std::make_unique<ScopedEventHook<void(TZkNetComm*, const QString&)>>(
        m_link->OnTrace, [this](TZkNetComm*, const QString& line) {
            AppendManualLog(m_log, line);
            mmLog->setPlainText(m_log.join(QLatin1Char('\n')));
        });
    // The link's trace follows the checkbox's initial state, and Rebuild fills the panels for the
    // empty fields.
    m_link->SetTrace(chkLog->isChecked());
    Rebuild();
}

TFormZkManualProtocol::~TFormZkManualProtocol() = default;

void TFormZkManualProtocol::Rebuild() {
    m_built = BuildManualRequest(edComando->text(), edParams->text(), edQtResposta->text());
    // The reply-count field is plain when empty, light yellow when valid and light red when
    // invalid.
    switch (m_built.Reply) {
    case TZkManualRequest::ReplyEmpty: edQtResposta->setStyleSheet(QString()); break;
    case TZkManualRequest::ReplyValid: edQtResposta->setStyleSheet(kLightYellow); break;
    case TZkManualRequest::ReplyInvalid: edQtResposta->setStyleSheet(kLightRed); break;
    }
    Redraw();
}

void TFormZkManualProtocol::Redraw() {
    // The address bytes come from the link's current network address, so the E.Lo and E.Hi panels
    // follow whatever address the link has.
    const TZkManualFrameTexts t = ManualFrameTexts(m_built, m_link->NetAddress(), rbHex->isChecked());
    const QString texts[9] = {t.Stx, t.Seq, t.Tam, t.AddrLo, t.AddrHi, t.Cmd, t.Params, t.CrcLo, t.CrcHi};
    for (int i = 0; i < 9; ++i) m_panels[i]->setText(texts[i]);
    // Panels 5 and 6 are the command and the parameters; each turns red when BuildManualRequest
    // found it invalid. Envia is enabled only when the request can be sent.
    m_panels[5]->setStyleSheet(m_built.CommandValid ? QString() : kLightRed);
    m_panels[6]->setStyleSheet(m_built.ParamsValid ? QString() : kLightRed);
    btEnvia->setEnabled(m_built.CanSend());
}

QString TFormZkManualProtocol::FrameText() const {
    QStringList parts;
    // Empty panels are skipped, so the joined text has no empty items between blanks.
    for (QLabel* p : m_panels)
        if (!p->text().isEmpty()) parts << p->text();
    return parts.join(QLatin1Char(' '));
}

void TFormZkManualProtocol::Send() {
    if (!m_built.CanSend()) return;
    // While logging is on, a line of 52 dashes goes into the log ahead of the trace lines this
    // send produces, marking where each send starts.
    if (chkLog->isChecked()) {
        AppendManualLog(m_log, QString(52, QLatin1Char('-')));
        mmLog->setPlainText(m_log.join(QLatin1Char('\n')));
    }
    m_link->SendRequest(m_built.Request, 0);
}

bool TFormZkManualProtocol::SaveLog() {
    FileRequest request;
    // No caption is set; the dialog offers console-log files, with "txt" as the default suffix.
    request.filter = DialogFilter(FileFilter::ConsoleLog);
    request.defaultSuffix = QStringLiteral("txt");
    return SaveTextAs(request, mmLog->toPlainText());
}
