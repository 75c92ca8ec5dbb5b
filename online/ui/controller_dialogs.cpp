/*
 * Builds the modal dialogs the online side of the compile window opens: a variable's display
 * format, a variable's new value, the programming password, the ZKNET network address, the
 * controller clock, and the notice that monitoring pauses on its own. The format, value, password
 * and address dialogs follow one pattern: their fields are filled from what they are given, and
 * their accept() override checks the input through a Cpl check function. On failure they show the
 * message, refocus the field and stay open; on success they store the result in a member, which
 * the caller reads after exec() returns Accepted. Prepare (through Execute) must run before exec
 * so the fields match the item.
 */
#include "online/ui/controller_dialogs.h"

#include "controls/ui/analog_clock.h"
#include "model/base/message_boxes.h"
#include "platform/clock.h"
#include "service/ui/sunken_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Ok and Cancela are wired to accept and reject. Because QDialog::accept is virtual, each dialog's
// own accept() override runs its checks. The object names let the buttons be found by name.
QDialogButtonBox* OkCancel(QDialog* d) {
    auto* box = new QDialogButtonBox(d);
    box->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOk"));
    box->addButton(QStringLiteral("Cancela"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// Puts focus back on the field that failed, with its text selected, so the user can retype it at
// once.
void Refocus(QLineEdit* e) {
    e->setFocus();
    e->selectAll();
}

} // namespace

// ---- display format ----

TFormCplEditPresent::TFormCplEditPresent(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Formato de exibição"));
    auto* v = new QVBoxLayout(this);
    pnNome = SunkenPanel(this, "pnNome");
    pnTipo = SunkenPanel(this, "pnTipo");
    v->addWidget(pnNome);
    v->addWidget(pnTipo);
    auto* group = new QGroupBox(this);
    auto* g = new QVBoxLayout(group);
    m_group = new QButtonGroup(this);
    const char* texts[] = {"&Padrão", "&Hexadecimal", "&Expoente (notação de engenharia)", "&Caractere",
                           "&Fatores (equação 1º grau)"};
    // Each button's group id is its index in texts, and accept() stores that id as the display
    // format. Prepare and RefreshFactors index m_buttons by dfHex, dfExponent, dfChars and
    // dfFactors, so this order must agree with those values.
    for (int i = 0; i < 5; ++i) {
        m_buttons[std::size_t(i)] = new QRadioButton(QString::fromUtf8(texts[i]), group);
        m_group->addButton(m_buttons[std::size_t(i)], i);
        g->addWidget(m_buttons[std::size_t(i)]);
    }
    auto* f = new QFormLayout;
    edFatorA = new QLineEdit(group);
    edFatorB = new QLineEdit(group);
    f->addRow(QStringLiteral("Fator A"), edFatorA);
    f->addRow(QStringLiteral("Fator B"), edFatorB);
    g->addLayout(f);
    g->addWidget(new QLabel(QStringLiteral("Valor Final = (Fator A *  Valor Inicial) + Fator B"), group));
    v->addWidget(group);
    v->addWidget(OkCancel(this));
    // Any click re-evaluates the factor fields, so they are editable only while the factors option
    // is checked.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { RefreshFactors(); });
}

void TFormCplEditPresent::Prepare(const TCplVar& item) {
    // m_result starts from the item's format; accept() hands it to CplCheckPresent along with the
    // chosen id and the factor texts.
    m_result = item.Format;
    // A nonzero Presentation overrides what the item is shown with; with Presentation 0 the item's
    // own DisplayFormat is checked.
    const std::uint8_t p = Presentation != 0 ? Presentation : item.Format.DisplayFormat;
    pnNome->setText(item.Caption);
    pnTipo->setText(ZkDataTypeName(item.Value.DataType));
    edFatorA->setText(CplFormatGeneral(item.Format.FactorA));
    edFatorB->setText(CplFormatGeneral(item.Format.FactorB));
    const TZkDataType t = item.Value.DataType;
    // The exponent option is open only to reals, and hex and characters are closed to reals, dates
    // and times.
    m_buttons[dfExponent]->setEnabled(t == dtReal);
    const bool plainOnly = t == dtReal || t == dtDate || t == dtTime;
    m_buttons[dfHex]->setEnabled(!plainOnly);
    m_buttons[dfChars]->setEnabled(!plainOnly);
    // A value of 5 or more checks no button here.
    if (p < 5) m_buttons[p]->setChecked(true);
    // Needed because setChecked does not emit idClicked, so the lambda above would not sync the
    // factor fields.
    RefreshFactors();
}

bool TFormCplEditPresent::Execute(const TCplVar* item) {
    if (!item) return false;
    Prepare(*item);
    return exec() == QDialog::Accepted;
}

void TFormCplEditPresent::RefreshFactors() {
    const bool on = m_buttons[dfFactors]->isChecked();
    edFatorA->setEnabled(on);
    edFatorB->setEnabled(on);
}

void TFormCplEditPresent::accept() {
    // checkedId is -1 when no button is checked; max turns that into 0, the first option,
    // "Padrão".
    const int id = std::max(m_group->checkedId(), 0);
    const TCplPresentResult r = CplCheckPresent(std::uint8_t(id), edFatorA->text(), edFatorB->text(), m_result);
    if (!r.Ok) {
        ShowError(r.Message);
        // Field 0 points to factor A, and any other value to factor B.
        Refocus(r.Field == 0 ? edFatorA : edFatorB);
        return;
    }
    m_result = r.Format;
    QDialog::accept();
}

// ---- new value ----

TFormCplEditVar::TFormCplEditVar(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Alterar valor de variável"));
    auto* v = new QVBoxLayout(this);
    pnNome = SunkenPanel(this, "pnNome");
    pnTipo = SunkenPanel(this, "pnTipo");
    v->addWidget(pnNome);
    v->addWidget(pnTipo);
    auto* row = new QHBoxLayout;
    edValor = new QLineEdit(this);
    m_mark = new QLabel(QString::fromUtf8("(\u0192)"), this);
    row->addWidget(m_mark);
    row->addWidget(edValor);
    v->addLayout(row);
    m_factorBox = new QWidget(this);
    auto* fb = new QHBoxLayout(m_factorBox);
    fb->setContentsMargins(0, 0, 0, 0);
    pnFactor = SunkenPanel(m_factorBox, "pnFactor");
    pnValAbsoluto = SunkenPanel(m_factorBox, "pnValAbsoluto");
    fb->addWidget(pnFactor);
    fb->addWidget(new QLabel(QStringLiteral("Zlk"), m_factorBox));
    fb->addWidget(pnValAbsoluto);
    v->addWidget(m_factorBox);
    v->addWidget(OkCancel(this));
}

void TFormCplEditVar::Prepare(const TCplVar& item) {
    m_type = item.Value.DataType;
    m_format = item.Format;
    // Cleared so a result from an earlier run of a reused dialog does not survive into this one.
    m_result = {};
    pnNome->setText(item.Caption);
    pnTipo->setText(ZkDataTypeName(m_type));
    // With the factors format, the edit shows the value as the format presents it, pnValAbsoluto
    // shows the plain edit text, pnFactor shows the formula, and the (ƒ) mark appears. Otherwise
    // only the plain edit text is shown.
    const bool factors = m_format.DisplayFormat == dfFactors;
    m_factorBox->setVisible(factors);
    m_mark->setVisible(factors);
    if (factors) {
        edValor->setText(CplVarValueText(item.Value, m_format, false));
        pnValAbsoluto->setText(CplVarEditText(item.Value));
        pnFactor->setText(CplFactorFormula(m_format));
    } else {
        edValor->setText(CplVarEditText(item.Value));
    }
}

bool TFormCplEditVar::Execute(const TCplVar* item) {
    // Cleared before the null check, so a call with nullptr also leaves no stale result behind.
    m_result = {};
    if (!item) return false;
    Prepare(*item);
    return exec() == QDialog::Accepted;
}

void TFormCplEditVar::accept() {
    // The text is judged against the type and format captured in Prepare, not against the item
    // itself, which may change while the dialog is open.
    const TCplEditVarResult r = CplCheckEditVar(edValor->text(), m_type, m_format);
    if (!r.Ok) {
        ShowError(r.Message);
        Refocus(edValor);
        return;
    }
    m_result = r;
    QDialog::accept();
}

// ---- programming password ----

TFormCplEditPrgPassword::TFormCplEditPrgPassword(const QString& defaultPassword, QWidget* parent)
    : QDialog(parent), m_default(defaultPassword) {
    setWindowTitle(QStringLiteral("Senha de programação"));
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Senha de programação"), this);
    edSenha = new QLineEdit(this);
    // At most 7 characters. The text under the field says a blank entry uses the default password,
    // which is why m_default goes to CplCheckPassword along with the text.
    edSenha->setMaxLength(7);
    edSenha->setEchoMode(QLineEdit::Password);
    label->setBuddy(edSenha);
    v->addWidget(label);
    v->addWidget(edSenha);
    v->addWidget(new QLabel(QStringLiteral("Para utilizar a senha padrão do Zlk, deixe em branco."), this));
    v->addWidget(new QLabel(QStringLiteral("Maiúsculas e minúsculas são consideradas pelo Zlk."), this));
    chkSavePsw = new QCheckBox(QStringLiteral("&Lembrar a nova senha"), this);
    v->addWidget(chkSavePsw);
    v->addWidget(OkCancel(this));
}

bool TFormCplEditPrgPassword::Remember() const { return chkSavePsw->isChecked(); }

void TFormCplEditPrgPassword::accept() {
    const TCplPasswordResult r = CplCheckPassword(edSenha->text(), m_default);
    if (!r.Ok) {
        ShowError(r.Message);
        Refocus(edSenha);
        return;
    }
    m_password = r.Password;
    QDialog::accept();
}

// ---- network address ----

TFormCplEditZkNet::TFormCplEditZkNet(std::uint16_t address, QWidget* parent) : QDialog(parent), m_address(address) {
    setWindowTitle(QStringLiteral("Endereço ZKNET"));
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Endereço ZKNET"), this);
    edAddress = new QLineEdit(QString::number(address), this);
    // Five characters are enough for any 16-bit value, e.g. 65535. If CplParseNetAddress returns
    // no value, the dialog stays open and m_address keeps the address it was built with.
    edAddress->setMaxLength(5);
    label->setBuddy(edAddress);
    v->addWidget(label);
    v->addWidget(edAddress);
    v->addWidget(new QLabel(QStringLiteral("Use zero para comunicar com o Zlk local (qualquer endereço)"), this));
    v->addWidget(OkCancel(this));
}

void TFormCplEditZkNet::accept() {
    const std::optional<std::uint16_t> a = CplParseNetAddress(edAddress->text());
    if (!a) {
        ShowError(QStringLiteral("Endereço inválido."));
        Refocus(edAddress);
        return;
    }
    m_address = *a;
    QDialog::accept();
}

// ---- clock ----

TFormCplSetZLKClock::TFormCplSetZLKClock(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ajuste do relógio do Zlk"));
    auto* v = new QVBoxLayout(this);
    chkSinc = new QCheckBox(QStringLiteral("&Sincronizar com data e hora atual"), this);
    // Sync starts ticked. SincChanged at the end of the constructor then fills the pickers with
    // the current moment and disables them.
    chkSinc->setChecked(true);
    v->addWidget(chkSinc);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* dl = new QLabel(QStringLiteral("&Data"), this);
    calPickDate = new QCalendarWidget(this);
    dl->setBuddy(calPickDate);
    auto* tl = new QLabel(QStringLiteral("&Hora"), this);
    tmPickTime = new QTimeEdit(this);
    tmPickTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    tl->setBuddy(tmPickTime);
    left->addWidget(dl);
    left->addWidget(calPickDate);
    left->addWidget(tl);
    left->addWidget(tmPickTime);
    row->addLayout(left);
    AnalogClock = new TClock(this);
    AnalogClock->setMinimumSize(120, 120);
    row->addWidget(AnalogClock);
    v->addLayout(row);
    v->addWidget(OkCancel(this));
    connect(chkSinc, &QCheckBox::clicked, this, [this] { SincChanged(); });
    // Only while sync is off does a time change redraw the analog clock, which is disabled and
    // shows the chosen date and time. Picking another date alone does not redraw it.
    connect(tmPickTime, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        if (chkSinc->isChecked()) return;
        AnalogClock->setEnabled(false);
        AnalogClock->SetClockTime(QDateTime(calPickDate->selectedDate(), t));
    });
    SincChanged();
}

void TFormCplSetZLKClock::SincChanged() {
    const bool sync = chkSinc->isChecked();
    calPickDate->setEnabled(!sync);
    tmPickTime->setEnabled(!sync);
    AnalogClock->setEnabled(sync);
    if (sync) {
        // The moment comes from SystemClockInUse(), not directly from QDateTime, so the clock in
        // use decides what "now" is.
        const QDateTime now = SystemClockInUse().now();
        calPickDate->setSelectedDate(now.date());
        // Suppresses timeChanged while the current time is loaded into the picker.
        const QSignalBlocker block(tmPickTime);
        tmPickTime->setTime(now.time());
        AnalogClock->SetClockTime(now);
    }
}

void TFormCplSetZLKClock::accept() {
    // An empty result stands for "the moment of sending", the nullopt form that
    // TCplOnline::SetControllerClock takes.
    if (chkSinc->isChecked())
        m_result.reset();
    else
        m_result = QDateTime(calPickDate->selectedDate(), tmPickTime->time());
    QDialog::accept();
}

// ---- auto-stop notice ----

TFormWarnAutoStopMonitor::TFormWarnAutoStopMonitor(std::function<void()> onHide, QWidget* parent)
    : QDialog(parent), m_onHide(std::move(onHide)) {
    setWindowTitle(QStringLiteral("Aviso"));
    // The notice deletes itself on close, which is why TCplOnline keeps it only through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Merely parented, a click in the window behind (a modal one above all) lifts that window
    // over the notice, which then stays open unseen.
    setWindowModality(Qt::WindowModal);
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    row->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Durante a execução de algumas tarefas, como o acesso às funções MMC, a "
                                           "monitoração será automaticamente interrompida."),
                            this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    v->addLayout(row);
    chkNoMore = new QCheckBox(QStringLiteral("Não mostrar este aviso novamente"), this);
    v->addWidget(chkNoMore);
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignHCenter);
    // Beeps once, when the notice is built.
    QApplication::beep();
}

void TFormWarnAutoStopMonitor::done(int result) {
    // done() runs whether the notice is closed by Ok or by closing the window, so the "Não mostrar
    // este aviso novamente" choice is reported either way, before the dialog closes.
    if (chkNoMore->isChecked() && m_onHide) m_onHide();
    QDialog::done(result);
}
