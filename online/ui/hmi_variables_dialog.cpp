/*
 * Shows one list of copies of the online window's variables, filled once in the constructor, and
 * keeps the X and Y cursor choices as the source ids of those copies, 0 meaning none. The buttons
 * change the choices and then call Refresh, which rewrites both selection labels and enables each
 * value field and "Forçar valores" from them. ForceValues sends the chosen variables and the typed
 * values through the online object. When the online object is gone, the dialog closes itself as
 * soon as it is shown.
 */
#include "online/ui/hmi_variables_dialog.h"

#include "model/base/message_boxes.h"
#include "online/ui/compile_window_online.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A copy of a window variable that remembers its source by id.
class TCplIHMVarCopy : public TCplVar {
public:
    // Id of the window variable this copy was made from; the X and Y choices store this id, not a
    // pointer.
    std::uint64_t SourceId = 0;
};

} // namespace

TFormCplIHMDiplayVars::TFormCplIHMDiplayVars(TCplOnline* online, QWidget* parent) : QDialog(parent), m_online(online) {
    setObjectName(QStringLiteral("FormCplIHMDiplayVars"));
    setWindowTitle(QStringLiteral("Variáveis para IHM"));
    auto* root = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Cursor no display"));
    root->addWidget(tabs);
    auto* grid = new QGridLayout(page);
    lbVars = new TCplZlkElementList(page);
    lbVars->setObjectName(QStringLiteral("lbVars"));
    lbVars->setMinimumSize(380, 200);
    grid->addWidget(lbVars, 0, 0, 1, 4);
    auto* btX = new QPushButton(QStringLiteral("X"), page);
    auto* btY = new QPushButton(QStringLiteral("Y"), page);
    btX->setObjectName(QStringLiteral("btX"));
    btY->setObjectName(QStringLiteral("btY"));
    pnSelectedVarX = new QLabel(page);
    pnSelectedVarY = new QLabel(page);
    pnSelectedVarX->setObjectName(QStringLiteral("pnSelectedVarX"));
    pnSelectedVarY->setObjectName(QStringLiteral("pnSelectedVarY"));
    for (QLabel* l : {pnSelectedVarX, pnSelectedVarY}) l->setFrameShape(QFrame::StyledPanel);
    edX = new QLineEdit(page);
    edY = new QLineEdit(page);
    edX->setObjectName(QStringLiteral("edX"));
    edY->setObjectName(QStringLiteral("edY"));
    grid->addWidget(btX, 1, 0);
    grid->addWidget(pnSelectedVarX, 1, 1, 1, 2);
    grid->addWidget(edX, 1, 3);
    grid->addWidget(btY, 2, 0);
    grid->addWidget(pnSelectedVarY, 2, 1, 1, 2);
    grid->addWidget(edY, 2, 3);
    auto* btClear = new QPushButton(QStringLiteral("Limpar selecionadas"), page);
    btClear->setObjectName(QStringLiteral("btClear"));
    btForce = new QPushButton(QStringLiteral("Forçar valores"), page);
    btForce->setObjectName(QStringLiteral("btForce"));
    grid->addWidget(btClear, 3, 0, 1, 2);
    grid->addWidget(btForce, 3, 2, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(btX, &QPushButton::clicked, this, &TFormCplIHMDiplayVars::TakeX);
    connect(btY, &QPushButton::clicked, this, &TFormCplIHMDiplayVars::TakeY);
    connect(btClear, &QPushButton::clicked, this, &TFormCplIHMDiplayVars::ClearSelected);
    connect(btForce, &QPushButton::clicked, this, &TFormCplIHMDiplayVars::ForceValues);
    Fill();
    Refresh();
}

// Only the label, caption, data type and format are copied, not the value; with no online object
// the list stays empty.
void TFormCplIHMDiplayVars::Fill() {
    lbVars->ClearElements();
    if (!m_online) return;
    for (int i = 0; i < m_online->VariableCount(); ++i) {
        const TCplVar* v = m_online->VariableAt(i);
        auto copy = std::make_unique<TCplIHMVarCopy>();
        copy->ShortLabel = v->ShortLabel;
        copy->Caption = v->Caption;
        copy->Value.DataType = v->Value.DataType;
        copy->Format = v->Format;
        copy->SourceId = v->Id();
        lbVars->AddElement(std::move(copy));
    }
}

// The reject is queued with a zero timer so it runs after the show has finished; m_online is a
// QPointer, so it reads null once the online object is destroyed.
void TFormCplIHMDiplayVars::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without the compile window there is nothing to choose from.
    if (!m_online) QTimer::singleShot(0, this, &QDialog::reject);
}

// A linear scan over the copies; the cast relies on Fill adding only TCplIHMVarCopy elements.
bool TFormCplIHMDiplayVars::Listed(std::uint64_t sourceId) const {
    for (int i = 0; i < lbVars->Count(); ++i)
        if (static_cast<const TCplIHMVarCopy*>(lbVars->GetElement(i))->SourceId == sourceId) return true;
    return false;
}

// An id of 0 and an id no longer listed both give "(vazio)"; a match gives, for example, "Motor |
// M1" for caption "Motor" and short label "M1".
QString TFormCplIHMDiplayVars::SelectionText(std::uint64_t sourceId) const {
    for (int i = 0; i < lbVars->Count(); ++i) {
        const auto* c = static_cast<const TCplIHMVarCopy*>(lbVars->GetElement(i));
        if (c->SourceId == sourceId) return c->Caption + QStringLiteral(" | ") + c->ShortLabel;
    }
    return QStringLiteral("(vazio)");
}

// An id of 0, or one not in the list, becomes 0, so the read-outs never point at a variable the
// dialog cannot show.
void TFormCplIHMDiplayVars::Preset(std::uint64_t idX, std::uint64_t idY) {
    m_x = idX && Listed(idX) ? idX : 0;
    m_y = idY && Listed(idY) ? idY : 0;
    Refresh();
}

// Only the first selected copy counts; with no selection the result is 0.
std::uint64_t TFormCplIHMDiplayVars::SelectedSource() const {
    const auto* c = static_cast<const TCplIHMVarCopy*>(lbVars->FirstSelected());
    return c ? c->SourceId : 0;
}

void TFormCplIHMDiplayVars::TakeX() {
    // With nothing selected, the earlier choice is kept rather than cleared.
    if (const std::uint64_t id = SelectedSource()) m_x = id;
    Refresh();
}

void TFormCplIHMDiplayVars::TakeY() {
    if (const std::uint64_t id = SelectedSource()) m_y = id;
    Refresh();
}

void TFormCplIHMDiplayVars::ClearSelected() {
    m_x = m_y = 0;
    Refresh();
}

void TFormCplIHMDiplayVars::Refresh() {
    pnSelectedVarX->setText(SelectionText(m_x));
    pnSelectedVarY->setText(SelectionText(m_y));
    edX->setEnabled(m_x != 0);
    edY->setEnabled(m_y != 0);
    btForce->setEnabled(m_x != 0 || m_y != 0);
}

void TFormCplIHMDiplayVars::ForceValues() {
    if (!m_online) return;
    // The variable choice is posted before the values are checked, so it is sent even when a check
    // below stops the write.
    m_online->PostSetCursorVars(m_x, m_y);
    // Returns -1 for text that is not an integer after trimming, for example "" or "a1", so that
    // text fails the range checks; " 42 " gives 42.
    auto number = [](const QLineEdit* ed) {
        bool ok = false;
        const int v = ed->text().trimmed().toInt(&ok);
        return ok ? v : -1;
    };
    const int x = number(edX), y = number(edY);
    // Only a chosen axis is checked, X against 0..127 and Y against 0..63; a failure warns and
    // sends no cursor values.
    if (m_x && (x < 0 || x > 127)) {
        AskWarning(QStringLiteral("Valor de X deve estar entre 0 (zero) e 127."), 0, true);
        return;
    }
    if (m_y && (y < 0 || y > 63)) {
        AskWarning(QStringLiteral("Valor de Y deve estar entre 0 (zero) e 63."), 0, true);
        return;
    }
    // An axis with no chosen variable is sent as 0xFFFF instead of a typed value.
    m_online->PostWriteCursor(m_x ? x : 0xFFFF, m_y ? y : 0xFFFF);
}
