/*
 * Property-editor frames for diagram objects: text boxes, block parameters and pins, labels, macro
 * connectors, and the single-choice settings (skills) of blocks. Each frame follows the same
 * cycle. Load copies the edited object's values into widgets and member copies. Validate checks
 * the widgets, stores the new values and sets Modified by comparing them with the loaded ones.
 * Apply writes the stored values back to the object. Validate therefore has to run before Apply.
 * Errors are reported either by throwing EPropertyCheck with the offending widget, or by showing a
 * message and returning false.
 */
#include "editor/ui/prop_frames.h"

#include "editor/ui/property_check.h"
#include "editor/ui/props_grid.h"
#include "model/base/message_boxes.h"
#include "model/diagram/label.h"
#include "model/diagram/macro_pin.h"
#include "model/diagram/primitive.h"
#include "model/diagram/socket.h"
#include "model/diagram/text_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

// Resolves the block a frame edits. A skill yields its owner if that owner is a block, a block
// yields itself, and anything else yields null.
TZkBlock* FrameBlock(TZkSourceObject* object) {
    if (auto* skill = dynamic_cast<TZkSkill*>(object)) return dynamic_cast<TZkBlock*>(skill->Owner());
    return dynamic_cast<TZkBlock*>(object);
}

// Invalidates the block and then each of its parameters, so that both the block and every value it
// shows are redrawn. A null block is ignored.
void InvalidateBlockAndValues(TZkBlock* block) {
    if (!block) return;
    block->Invalidate();
    for (int i = 0; i < block->Parameters.Count(); ++i) block->Parameters.Get(i)->Invalidate();
}

// --- TFrameCmpPropTextBox -------------------------------------------------------------------

TFrameCmpPropTextBox::TFrameCmpPropTextBox(QWidget* parent) : TFrameCmpPropBase(parent) {
    // The size and alignment combos carry the stored numeric value as item data, so Load selects
    // entries with findData rather than by position.
    auto* layout = new QFormLayout(this);
    mmTxtBoxText = new QPlainTextEdit(this);
    cboTxtBoxFontName = new QComboBox(this);
    cboTxtBoxFontSize = new QComboBox(this);
    chkTxtBoxFontBold = new QCheckBox(QStringLiteral("Negrito"), this);
    cboAlinhamento = new QComboBox(this);
    cboTxtBoxFontSize->addItem(QStringLiteral("Pequeno"), int(TZkTextBox::SizeSmall));
    cboTxtBoxFontSize->addItem(QStringLiteral("Médio"), int(TZkTextBox::SizeMedium));
    cboTxtBoxFontSize->addItem(QStringLiteral("Grande"), int(TZkTextBox::SizeLarge));
    cboAlinhamento->addItem(QStringLiteral("Esquerda"), 0);
    cboAlinhamento->addItem(QStringLiteral("Centro"), 1);
    cboAlinhamento->addItem(QStringLiteral("Direita"), 2);
    layout->addRow(QStringLiteral("Texto"), mmTxtBoxText);
    layout->addRow(QStringLiteral("Fonte"), cboTxtBoxFontName);
    layout->addRow(QStringLiteral("Tamanho"), cboTxtBoxFontSize);
    layout->addRow(QString(), chkTxtBoxFontBold);
    layout->addRow(QStringLiteral("Alinhamento"), cboAlinhamento);
}

void TFrameCmpPropTextBox::Load() {
    TFrameCmpPropBase::Load();
    auto* box = dynamic_cast<TZkTextBox*>(EditedObject);
    if (!box) return;
    m_text = box->Text;
    m_fontName = box->FontName;
    m_size = box->FontSize;
    m_style = box->FontStyle;
    m_alignment = box->Alignment;
    // The object keeps CRLF line breaks, but QPlainTextEdit works with LF. The text is converted
    // here on display and back to CRLF in Validate, so an untouched text compares equal to m_text.
    QString shown = m_text;
    mmTxtBoxText->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    QStringList fonts;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isScalable(family)) fonts << family;
    // The stored name stays selectable even when this desktop lacks the font.
    if (!m_fontName.isEmpty() && !fonts.contains(m_fontName, Qt::CaseInsensitive)) fonts << m_fontName;
    // With no stored name, Arial is the default choice and is added if the desktop lacks it. The
    // selection loop below therefore always finds a matching entry.
    if (m_fontName.isEmpty() && !fonts.contains(QStringLiteral("Arial"))) fonts << QStringLiteral("Arial");
    fonts.sort(Qt::CaseInsensitive);
    cboTxtBoxFontName->clear();
    cboTxtBoxFontName->addItems(fonts);
    int index = -1;
    // The comparison ignores case, so a stored name of "arial" selects an installed "Arial" entry.
    for (int i = 0; i < fonts.size() && index < 0; ++i)
        if (fonts[i].compare(m_fontName.isEmpty() ? QStringLiteral("Arial") : m_fontName, Qt::CaseInsensitive) == 0)
            index = i;
    cboTxtBoxFontName->setCurrentIndex(index);
    cboTxtBoxFontSize->setCurrentIndex(cboTxtBoxFontSize->findData(int(m_size)));
    // Only bit 0 of the style is shown, as bold. The other bits are kept untouched and merged back
    // in Validate.
    chkTxtBoxFontBold->setChecked(m_style & 1);
    cboAlinhamento->setCurrentIndex(cboAlinhamento->findData(int(m_alignment)));
}

bool TFrameCmpPropTextBox::Validate() {
    QString text = mmTxtBoxText->toPlainText();
    // Converts LF back to the CRLF form kept by the object before the text is checked, cut and
    // compared.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    CheckAnsiText(text, mmTxtBoxText);
    const QString name = cboTxtBoxFontName->currentText().trimmed();
    if (name.isEmpty()) throw EPropertyCheck(QStringLiteral("Indique o nome do fonte."), cboTxtBoxFontName);
    CheckAnsiText(name, cboTxtBoxFontName);
    if (cboTxtBoxFontSize->currentIndex() < 0)
        throw EPropertyCheck(QStringLiteral("Indique o tamanho do fonte."), cboTxtBoxFontSize);
    if (cboAlinhamento->currentIndex() < 0) throw EPropertyCheck(QStringLiteral("Indique o alinhamento."), cboAlinhamento);
    // Both strings are cut to the object's byte limits before the comparison. A text longer than
    // the limit therefore counts as modified only when its cut form differs from the stored one.
    const QString newText = CutAnsi(text, TZkTextBox::MaxText);
    const QString newName = CutAnsi(name, TZkTextBox::MaxFontName);
    const auto size = std::uint8_t(cboTxtBoxFontSize->currentData().toInt());
    // Bold replaces bit 0 only. For example, a stored style of 6 with bold checked gives (6 & ~1)
    // | 1 = 7.
    const auto style = std::uint8_t((m_style & ~1) | (chkTxtBoxFontBold->isChecked() ? 1 : 0));
    const auto alignment = std::uint8_t(cboAlinhamento->currentData().toInt());
    // The new values replace the member copies even when nothing changed. Apply writes those
    // copies, not the widgets.
    Modified = newText != m_text || newName != m_fontName || size != m_size || style != m_style || alignment != m_alignment;
    m_text = newText;
    m_fontName = newName;
    m_size = size;
    m_style = style;
    m_alignment = alignment;
    return true;
}

bool TFrameCmpPropTextBox::Apply() {
    auto* box = dynamic_cast<TZkTextBox*>(EditedObject);
    if (!box) return false;
    box->Text = m_text;
    box->FontName = m_fontName;
    box->FontSize = m_size;
    box->FontStyle = m_style;
    box->Alignment = m_alignment;
    // Invalidating after all five assignments lets the redraw use the complete new format.
    box->Invalidate();
    return true;
}

// --- TFrameCmpPropVariables -----------------------------------------------------------------

namespace {
// Byte limit for a parameter's reference or value text, applied by CutAnsi when comparing and
// storing.
constexpr int kValueBytes = 64;

// The digital input and output blocks (opcodes 128 and 129) hold their module (1 to 32) and
// their point in the module (1 to 8) in their first two parameters. A literal beyond those
// would reach the controller as the address of another point, so it is refused here.
bool OutOfRange(const TZkBlock* block, const TZkParameter* parameter, const QString& text) {
    const auto* primitive = dynamic_cast<const TZkPrimitive*>(block);
    if (!primitive || !parameter) return false;
    // Only the low byte of the primitive code selects the block kind.
    const int code = primitive->PrimitiveCode & 0xFF;
    if (code != 128 && code != 129) return false;
    int index = -1;
    // Finds the parameter's position in the block. Only positions 0 (module) and 1 (point) are
    // range-checked.
    for (int i = 0; i < primitive->Parameters.Count(); ++i)
        if (primitive->Parameters.GetParameter(i) == parameter) index = i;
    if (index != 0 && index != 1) return false;
    const QString value = text.trimmed();
    // Empty text and references are left to the socket's own check. Only constant literals are
    // compared with the hardware range.
    if (value.isEmpty() || ZkIsReference(value, dtWord, false)) return false;
    std::array<std::uint8_t, 130> words{};
    int count = 0;
    if (!ZkConstToWords(value, dtWord, words, false, count) || count < 1) return false;
    // The first two words form a little-endian number. For example, "33" at position 0 gives 33 >
    // 32 and is refused, while "8" at position 1 passes.
    const int number = words[0] | (words[1] << 8);
    return number < 1 || number > (index == 0 ? 32 : 8);
}
} // namespace

TFrameCmpPropVariables::TFrameCmpPropVariables(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    Grid = new TPropsStrGrid(this);
    layout->addWidget(Grid);
    Grid->SetColCount(3);
    // Name and type stay fixed. Only column 2, the reference or value, is meant to be edited.
    Grid->SetFixedCols(2);
    Grid->setColumnWidth(0, 110);
    Grid->setColumnWidth(1, 65);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->CellBold = [](int col, int) { return col == 0 || col == 2; };
    // Runs on each committed cell edit. Any commit in column 2 marks the frame modified. A
    // non-empty text that fails the socket check or the module/point range throws at once, so a
    // bad entry is reported as soon as it is typed.
    Grid->OnCellCommitted = [this](int col, int row, const QString& text) {
        if (col != 2) return;
        Modified = true;
        // Row objects are set in Load to the TZkParameter shown on that row, which makes this cast
        // match.
        auto* parameter = static_cast<TZkParameter*>(Grid->GetRowObject(row));
        if (parameter && !text.trimmed().isEmpty() &&
            (!parameter->Socket().CheckValue(text.trimmed(), true) || OutOfRange(FrameBlock(EditedObject), parameter, text)))
            throw EPropertyCheck(QStringLiteral("Valor inválido ou incorreto para este parâmetro."), Grid);
    };
}

void TFrameCmpPropVariables::Load() {
    TFrameCmpPropBase::Load();
    auto* block = FrameBlock(EditedObject);
    QList<TZkParameter*> rows;
    if (block)
        for (int i = 0; i < block->Parameters.Count(); ++i) {
            TZkParameter* parameter = block->Parameters.GetParameter(i);
            // Lists only variable-kind parameters whose socket flag bit 0 is clear. The grid rows
            // and this list share the same order.
            if (parameter && parameter->Socket().Kind == TZkSocket::KindVariable && !(parameter->Socket().Flags & 1))
                rows << parameter;
        }
    // Row 0 holds the headers. Data row r + 1 shows rows[r] and keeps that parameter as its row
    // object.
    Grid->SetDataRows(int(rows.size()));
    Grid->SetCells(0, 0, QStringLiteral("Nome"));
    Grid->SetCells(1, 0, QStringLiteral("Tipo"));
    Grid->SetCells(2, 0, QStringLiteral("Referência/Valor"));
    for (int r = 0; r < rows.size(); ++r) {
        const TZkSocket& socket = rows[r]->Socket();
        Grid->SetCells(0, r + 1, socket.Name);
        Grid->SetCells(1, r + 1, ZkDataTypeName(socket.DataType));
        Grid->SetCells(2, r + 1, socket.Value);
        Grid->SetRowObject(r + 1, rows[r]);
    }
}

bool TFrameCmpPropVariables::Validate() {
    // Commits any cell still being edited, so its text is in Cells and is checked along with the
    // rest.
    Grid->CommitEdit();
    for (int row = 1; row <= Grid->DataRows(); ++row) {
        auto* parameter = static_cast<TZkParameter*>(Grid->GetRowObject(row));
        if (!parameter) continue;
        const QString text = Grid->Cells(2, row);
        CheckAnsiText(text, Grid);
        // Empty texts are accepted without checks. The first row that fails is selected, and the
        // frame reports one error for the whole grid.
        if (!text.trimmed().isEmpty() && (!parameter->Socket().CheckValue(text.trimmed(), true) ||
                                          OutOfRange(FrameBlock(EditedObject), parameter, text))) {
            Grid->setCurrentCell(row, 2);
            ShowError(QStringLiteral("Pelo menos um valor ou referência de variável está definida incorretamente."));
            return false;
        }
        // Compares the cut text, as Apply will store it. Modified is only ever raised here and
        // never reset, so an earlier commit in the same session keeps it set.
        if (CutAnsi(text, kValueBytes) != parameter->Socket().Value) Modified = true;
    }
    return true;
}

bool TFrameCmpPropVariables::Apply() {
    // Writes each row's cut text back to its parameter's socket. Rows without a parameter object
    // are skipped.
    for (int row = 1; row <= Grid->DataRows(); ++row)
        if (auto* parameter = static_cast<TZkParameter*>(Grid->GetRowObject(row)))
            parameter->Socket().Value = CutAnsi(Grid->Cells(2, row), kValueBytes);
    InvalidateBlockAndValues(FrameBlock(EditedObject));
    return true;
}

// --- TFrameCmpPropConnections ---------------------------------------------------------------

TFrameCmpPropConnections::TFrameCmpPropConnections(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    Grid = new TPropsStrGrid(this);
    layout->addWidget(Grid);
    Grid->SetColCount(3);
    // Read-only listing of the block's pins whose socket flag bit 1 is set.
    Grid->SetFixedCols(0);
    Grid->setColumnWidth(0, 50);
    Grid->setColumnWidth(1, 160);
    Grid->horizontalHeader()->setStretchLastSection(true);
}

void TFrameCmpPropConnections::Load() {
    TFrameCmpPropBase::Load();
    QList<const TZkSocket*> rows;
    if (TZkBlock* block = FrameBlock(EditedObject))
        for (int i = 0; i < block->Pins.Count(); ++i)
            if (TZkConnection* pin = block->Pins.GetConnection(i); pin && (pin->Socket().Flags & 2)) rows << &pin->Socket();
    Grid->SetDataRows(int(rows.size()));
    // Editing is turned off each time the frame loads, since this frame has no Validate or Apply
    // of its own here to store changes.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->SetCells(0, 0, QStringLiteral("E/S"));
    Grid->SetCells(1, 0, QStringLiteral("Nome"));
    Grid->SetCells(2, 0, QStringLiteral("Tipo"));
    for (int r = 0; r < rows.size(); ++r) {
        Grid->SetCells(0, r + 1, ZkDirectionName(rows[r]->Direction));
        Grid->SetCells(1, r + 1, rows[r]->Name);
        Grid->SetCells(2, r + 1, ZkDataTypeName(rows[r]->DataType));
    }
}

// --- TFrameCmpPropLabel ---------------------------------------------------------------------

TFrameCmpPropLabel::TFrameCmpPropLabel(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QFormLayout(this);
    edLabNumber = new QLineEdit(this);
    layout->addRow(QStringLiteral("Número do rótulo"), edLabNumber);
}

void TFrameCmpPropLabel::Load() {
    TFrameCmpPropBase::Load();
    // If the edited object is not a label, m_number keeps whatever value it held before.
    if (auto* label = dynamic_cast<TZkLabel*>(EditedObject)) m_number = label->Number;
    edLabNumber->setText(QString::number(m_number));
}

bool TFrameCmpPropLabel::Validate() {
    bool ok = false;
    const int number = edLabNumber->text().trimmed().toInt(&ok);
    // Accepts whole numbers from 0 to 999 only. Text that fails to parse, such as an empty field,
    // is refused as well.
    if (!ok || number < 0 || number > 999) throw EPropertyCheck(QStringLiteral("Número de rótulo inválido."), edLabNumber);
    Modified = number != m_number;
    m_number = number;
    return true;
}

bool TFrameCmpPropLabel::Apply() {
    auto* label = dynamic_cast<TZkLabel*>(EditedObject);
    if (!label) return false;
    label->Number = m_number;
    label->Invalidate();
    return true;
}

// --- TFrameCmpPropMacConn -------------------------------------------------------------------

namespace {
// Limit for the connector description. The edit limits characters to it, and CutAnsi in Validate
// limits bytes to it.
constexpr int kConnDescBytes = 8;
}

TFrameCmpPropMacConn::TFrameCmpPropMacConn(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QFormLayout(this);
    edConnDesc = new QLineEdit(this);
    edConnDesc->setMaxLength(kConnDescBytes);
    edConnOrdem = new QLineEdit(this);
    edSckTipo = new QComboBox(this);
    // Item data equals the position for types 0 to 10, so Validate can take currentIndex as the
    // type directly.
    for (int type = 0; type <= 10; ++type) edSckTipo->addItem(ZkDataTypeName(TZkDataType(type)), type);
    layout->addRow(QStringLiteral("Descrição"), edConnDesc);
    layout->addRow(QStringLiteral("Ordem"), edConnOrdem);
    layout->addRow(QStringLiteral("Tipo"), edSckTipo);
}

void TFrameCmpPropMacConn::Load() {
    TFrameCmpPropBase::Load();
    auto* connector = dynamic_cast<TZkMacConnector*>(EditedObject);
    if (!connector) return;
    m_desc = connector->Name;
    m_order = connector->Order;
    m_type = connector->DataType;
    edConnDesc->setText(m_desc);
    // An order of 0 is shown as an empty field. Validate turns an empty field back into 0, so this
    // round trip does not mark the frame modified.
    edConnOrdem->setText(m_order == 0 ? QString() : QString::number(m_order));
    const int index = edSckTipo->findData(int(m_type));
    // A stored type outside the listed range falls back to the first entry.
    edSckTipo->setCurrentIndex(index < 0 ? 0 : index);
}

bool TFrameCmpPropMacConn::Validate() {
    CheckAnsiText(edConnDesc->text(), edConnDesc);
    const QString desc = CutAnsi(edConnDesc->text(), kConnDescBytes);
    int order = 0;
    // An empty order means 0. A non-numeric order shows a warning, moves focus to the field and
    // fails validation without changing the stored copies.
    if (!edConnOrdem->text().trimmed().isEmpty()) {
        bool ok = false;
        order = edConnOrdem->text().trimmed().toInt(&ok);
        if (!ok) {
            AskWarning(QStringLiteral("Valor incorreto para ordem"), 0, true);
            edConnOrdem->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    const auto type = TZkDataType(std::max(edSckTipo->currentIndex(), 0));
    Modified = desc != m_desc || order != m_order || type != m_type;
    m_desc = desc;
    m_order = order;
    m_type = type;
    return true;
}

bool TFrameCmpPropMacConn::Apply() {
    auto* connector = dynamic_cast<TZkMacConnector*>(EditedObject);
    if (!connector) return false;
    connector->Name = m_desc;
    // Order and type go through the connector's setters, unlike the name, which is assigned
    // directly.
    connector->SetOrder(m_order);
    connector->SetDataType(m_type);
    return true;
}

// --- Radio-group frames ---------------------------------------------------------------------

TFrameRadioSkill::TFrameRadioSkill(const QString& title, QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    RdGrp = new QGroupBox(title, this);
    // Gives the group box its layout, which SetItems fills through RdGrp->layout().
    new QVBoxLayout(RdGrp);
    layout->addWidget(RdGrp);
    layout->addStretch(1);
    // The button group is exclusive by default, so at most one radio is checked. Button ids are
    // the item positions given in SetItems.
    Buttons = new QButtonGroup(this);
}

void TFrameRadioSkill::SetItems(const QStringList& items) {
    // Removes and deletes the previous buttons before adding the new ones, so a frame can switch
    // its list, as SetComparison and SetOutput do.
    for (QAbstractButton* button : Buttons->buttons()) {
        Buttons->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], RdGrp);
        RdGrp->layout()->addWidget(radio);
        Buttons->addButton(radio, i);
    }
}

// Relies on buttons() listing the buttons in the order they were added, so the position in this
// list matches the button id and ItemIndex.
QStringList TFrameRadioSkill::Items() const {
    QStringList items;
    for (QAbstractButton* button : Buttons->buttons()) items << button->text();
    return items;
}

// Returns -1 when no button is checked.
int TFrameRadioSkill::ItemIndex() const { return Buttons->checkedId(); }

void TFrameRadioSkill::SetItemIndex(int index) {
    // An exclusive group cannot uncheck its button: switch exclusivity off for that.
    if (QAbstractButton* checked = Buttons->checkedButton()) {
        Buttons->setExclusive(false);
        checked->setChecked(false);
        Buttons->setExclusive(true);
    }
    // An index with no button, such as -1, leaves every button unchecked.
    if (QAbstractButton* button = Buttons->button(index)) button->setChecked(true);
}

// Null when the edited object is not a skill. Every radio frame's Apply then returns false.
TZkSkill* TFrameRadioSkill::Skill() const { return dynamic_cast<TZkSkill*>(EditedObject); }

// Input edge.
TFrameCmpPropInputEdge::TFrameCmpPropInputEdge(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Tipo de Entrada"), this);
    auto* inner = new QVBoxLayout(group);
    edInputEdge = new QRadioButton(QStringLiteral("&Borda"), group);
    edInputLevel = new QRadioButton(QStringLiteral("&Nível"), group);
    inner->addWidget(edInputEdge);
    inner->addWidget(edInputLevel);
    layout->addWidget(group);
    layout->addStretch(1);
}

void TFrameCmpPropInputEdge::Load() {
    TFrameCmpPropBase::Load();
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    // The skill text "1" means level input, and any other text, including an empty one, means edge
    // input.
    const bool level = skill && skill->SkillText == QLatin1String("1");
    edInputLevel->setChecked(level);
    edInputEdge->setChecked(!level);
}

bool TFrameCmpPropInputEdge::Validate() {
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    const bool wasLevel = skill && skill->SkillText == QLatin1String("1");
    Modified = edInputLevel->isChecked() != wasLevel;
    return true;
}

bool TFrameCmpPropInputEdge::Apply() {
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    if (!skill) return false;
    // Writes "1" or "0" whatever the stored text was, so an unrecognised value is normalised to
    // "0" if edge stays selected.
    skill->SkillText = edInputLevel->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return true;
}

// Assignment and comparison operators.
TFrameCmpPropOperArLg::TFrameCmpPropOperArLg(QWidget* parent) : TFrameRadioSkill(QStringLiteral("Operação"), parent) {
    SetComparison(false);
}

// The skill text is the token in parentheses of each label. For example, "Soma (+)" stores "+",
// and "Histerese (HIST)" stores "HIST". Switching lists replaces the buttons, so the caller should
// choose the list before Load.
void TFrameCmpPropOperArLg::SetComparison(bool comparison) {
    static const QStringList assignment{QStringLiteral("Soma (+)"),
                                        QStringLiteral("Subtração (-)"),
                                        QStringLiteral("Multiplicação (x)"),
                                        QStringLiteral("Divisão (÷)"),
                                        QStringLiteral("Rotação aritmética à direita (SRA)"),
                                        QStringLiteral("Rotação aritmética à esquerda (SLA)"),
                                        QStringLiteral("Rotação via carry à direita (SRC)"),
                                        QStringLiteral("Rotação via carry à esquerda (SLC)"),
                                        QStringLiteral("OR (OR)"),
                                        QStringLiteral("AND (AND)"),
                                        QStringLiteral("XOR (XOR)"),
                                        QStringLiteral("Força bit para 1 (SET)"),
                                        QStringLiteral("Força bit para 0 (RST)")};
    static const QStringList comparisonItems{QStringLiteral("Igual (=)"),
                                             QStringLiteral("Diferente (<>)"),
                                             QStringLiteral("Maior (>)"),
                                             QStringLiteral("Maior ou igual (>=)"),
                                             QStringLiteral("Menor (<)"),
                                             QStringLiteral("Menor ou igual (<=)"),
                                             QStringLiteral("Se bit igual a 0 (BZ)"),
                                             QStringLiteral("Se bit igual a 1 (BNZ)"),
                                             QStringLiteral("Histerese (HIST)")};
    SetItems(comparison ? comparisonItems : assignment);
}

void TFrameCmpPropOperArLg::Load() {
    TFrameCmpPropBase::Load();
    SetItemIndex(-1);
    if (TZkSkill* skill = Skill()) {
        // Matches the first label that contains "(" + text + ")". For example, "OR" finds "OR
        // (OR)" but not "XOR (XOR)", since that label contains "(XOR)". An empty text looks for
        // "()", which no label has, so nothing is checked.
        const QString key = QLatin1Char('(') + skill->SkillText + QLatin1Char(')');
        const QStringList items = Items();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].contains(key)) {
                SetItemIndex(i);
                break;
            }
    }
}

bool TFrameCmpPropOperArLg::Validate() {
    if (ItemIndex() < 0) {
        AskWarning(QStringLiteral("Defina a opção de operação."), 0, true);
        return false;
    }
    const QString item = Items().at(ItemIndex());
    const int open = item.indexOf(QLatin1Char('('));
    // Takes the text between the first '(' and the next ')'. For example, "Divisão (÷)" gives "÷".
    const int close = item.indexOf(QLatin1Char(')'), open + 1);
    m_newText = item.mid(open + 1, close - open - 1);
    Modified = Skill() && m_newText != Skill()->SkillText;
    return true;
}

bool TFrameCmpPropOperArLg::Apply() {
    if (!Skill()) return false;
    Skill()->SkillText = m_newText;
    return true;
}

// Time scale.
TFrameCmpPropTimeScale::TFrameCmpPropTimeScale(QWidget* parent)
    : TFrameRadioSkill(QStringLiteral("&Escalas de Tempo"), parent) {
    SetItems({QStringLiteral("x 1 ms"), QStringLiteral("x 10 ms"), QStringLiteral("x 100 ms"), QStringLiteral("x 1 s")});
}

void TFrameCmpPropTimeScale::Load() {
    TFrameCmpPropBase::Load();
    // The skill text is the label itself, such as "x 10 ms". A text that matches no label leaves
    // every option unchecked, and Validate then asks for a choice.
    SetItemIndex(Skill() ? int(Items().indexOf(Skill()->SkillText)) : -1);
}

bool TFrameCmpPropTimeScale::Validate() {
    if (ItemIndex() < 0) {
        AskWarning(QStringLiteral("Defina a opção de escala de tempo."), 0, true);
        return false;
    }
    m_newText = Items().at(ItemIndex());
    Modified = Skill() && m_newText != Skill()->SkillText;
    return true;
}

bool TFrameCmpPropTimeScale::Apply() {
    if (!Skill()) return false;
    Skill()->SkillText = m_newText;
    return true;
}

// Display write operation.
TFrameCmpPropIHMWriteOper::TFrameCmpPropIHMWriteOper(QWidget* parent)
    : TFrameRadioSkill(QStringLiteral("&Operação de Escrita"), parent) {
    SetItems({QStringLiteral("MOVE"), QStringLiteral("OR"), QStringLiteral("XOR"), QStringLiteral("AND")});
}

void TFrameCmpPropIHMWriteOper::Load() {
    TFrameCmpPropBase::Load();
    // Matching ignores the stored case. A stored "move" selects MOVE, and because Validate
    // compares the upper-case choice with the raw text, saving rewrites it as "MOVE" and counts as
    // a change.
    SetItemIndex(Skill() ? int(Items().indexOf(Skill()->SkillText.toUpper())) : -1);
}

bool TFrameCmpPropIHMWriteOper::Validate() {
    if (ItemIndex() < 0) {
        AskWarning(QStringLiteral("Defina a opção de escrita."), 0, true);
        return false;
    }
    m_newText = Items().at(ItemIndex()).toUpper();
    Modified = Skill() && m_newText != Skill()->SkillText;
    return true;
}

bool TFrameCmpPropIHMWriteOper::Apply() {
    if (!Skill()) return false;
    Skill()->SkillText = m_newText;
    return true;
}

// Module.
TFrameCmpPropSelectModule::TFrameCmpPropSelectModule(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QFormLayout(this);
    cboModulo = new QComboBox(this);
    // Entry i shows module i + 1, so the index and the module number differ by one throughout this
    // frame.
    for (int m = 1; m <= 32; ++m) cboModulo->addItem(QStringLiteral("M ") + QString::number(m));
    layout->addRow(QStringLiteral("Módulo"), cboModulo);
}

void TFrameCmpPropSelectModule::Load() {
    TFrameCmpPropBase::Load();
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    // The text that fails to parse gives 0, and with no skill the value is 1. Both end up in the
    // range 1 to 32, so a stored "40" shows M 32 and "abc" shows M 1.
    m_loaded = std::clamp(skill ? skill->SkillText.trimmed().toInt() : 1, 1, 32);
    cboModulo->setCurrentIndex(m_loaded - 1);
}

bool TFrameCmpPropSelectModule::Validate() {
    Modified = cboModulo->currentIndex() + 1 != m_loaded;
    return true;
}

bool TFrameCmpPropSelectModule::Apply() {
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    if (!skill) return false;
    // Stores the module number as plain decimal text, one more than the combo index.
    skill->SkillText = QString::number(cboModulo->currentIndex() + 1);
    return true;
}

// Input or output.
TFrameCmpPropSelectInOut::TFrameCmpPropSelectInOut(QWidget* parent) : TFrameRadioSkill(QString(), parent) {
    SetOutput(false);
}

void TFrameCmpPropSelectInOut::SetOutput(bool output) {
    // The title and labels carry '&' so that each radio gets a keyboard mnemonic, for example
    // Alt+3 for the third.
    RdGrp->setTitle(output ? QStringLiteral("&Saída") : QStringLiteral("&Entrada"));
    QStringList items;
    for (int i = 1; i <= 8; ++i)
        items << (output ? QStringLiteral("Saída &") : QStringLiteral("Entrada &")) + QString::number(i);
    SetItems(items);
}

void TFrameCmpPropSelectInOut::Load() {
    TFrameCmpPropBase::Load();
    // As with the module frame, the text is clamped to 1 to 8. Because a matching button always
    // exists, Load always leaves one option checked.
    m_loaded = std::clamp(Skill() ? Skill()->SkillText.trimmed().toInt() : 1, 1, 8);
    SetItemIndex(m_loaded - 1);
}

bool TFrameCmpPropSelectInOut::Validate() {
    // Counts as a change only when an option is checked and its number, which is its position plus
    // one, differs from the loaded one.
    Modified = ItemIndex() >= 0 && ItemIndex() + 1 != m_loaded;
    return true;
}

bool TFrameCmpPropSelectInOut::Apply() {
    if (!Skill()) return false;
    // Stores the checked option's number, which is its position plus one, as decimal text.
    Skill()->SkillText = QString::number(ItemIndex() + 1);
    return true;
}
