/*
 * Provides a table widget addressed as a string grid: row 0 and the fixed columns are headers, and
 * rows 1..DataRows hold data. Every change of shape restyles cells through StyleCell, which sets
 * flags, colour, font and alignment from the fixed counts, the editing state and the CellBold and
 * CellAlignment callbacks. Edits reach the owner through OnCellCommitted, while m_styling keeps
 * the grid's own writes from passing as user edits. Row objects shift with inserted and deleted
 * rows.
 */
#include "editor/ui/props_grid.h"

#include "editor/logging.h"
#include "editor/ui/property_check.h"
#include "model/base/errors.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

TPropsStrGrid::TPropsStrGrid(QWidget* parent) : QTableWidget(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(2);
    setRowCount(2);
    // Row objects are kept one longer than the two rows.
    m_rowObjects.resize(3);
    connect(this, &QTableWidget::itemChanged, this, &TPropsStrGrid::OnItemChanged);
    // A new current cell ends the edit of the previous one (its text is never lost).
    connect(this, &QTableWidget::currentCellChanged, this, [this] { CommitEdit(); });
}

void TPropsStrGrid::SetFixedCols(int count) {
    m_fixedCols = count;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) StyleCell(c, r);
}

void TPropsStrGrid::SetColCount(int count) {
    setColumnCount(count);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) StyleCell(c, r);
}

void TPropsStrGrid::SetDataRows(int n) {
    CommitEdit();
    // N data rows plus the fixed row 0; with none, row 1 stays as an empty, read-only placeholder
    // and its text is cleared.
    if (n > 0) {
        setRowCount(n + 1);
        m_editing = true;
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
    } else {
        setRowCount(2);
        m_editing = false;
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int c = 0; c < columnCount(); ++c) SetCells(c, 1, QString());
    }
    m_dataRows = std::max(n, 0);
    // Every cell is restyled because the editable flag of each data cell follows m_editing.
    m_rowObjects.resize(rowCount() + 1);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) StyleCell(c, r);
}

QString TPropsStrGrid::Cells(int col, int row) const {
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TPropsStrGrid::SetCells(int col, int row, const QString& text) {
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount()) return;
    // setText fires itemChanged; the flag makes OnItemChanged ignore it, so only user edits reach
    // OnCellCommitted.
    m_styling = true;
    QTableWidgetItem* cell = item(row, col);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, col, cell);
    }
    cell->setText(text);
    m_styling = false;
    StyleCell(col, row);
}

void TPropsStrGrid::StyleCell(int col, int row) {
    QTableWidgetItem* cell = item(row, col);
    if (!cell) {
        m_styling = true;
        cell = new QTableWidgetItem;
        setItem(row, col, cell);
        m_styling = false;
    }
    m_styling = true;
    const bool fixed = row == 0 || col < m_fixedCols;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!fixed && m_editing) flags |= Qt::ItemIsEditable;
    cell->setFlags(flags);
    // Fixed cells get the button colour, except the empty placeholder row shown while there are no
    // data rows.
    const bool windowColoured = !fixed || (row == 1 && m_dataRows == 0);
    cell->setBackground(palette().brush(windowColoured ? QPalette::Base : QPalette::Button));
    QFont font = this->font();
    // Row 0 is never bold, whatever CellBold answers.
    font.setBold(row > 0 && CellBold && CellBold(col, row));
    cell->setFont(font);
    cell->setTextAlignment(int((CellAlignment ? CellAlignment(col, row) : Qt::AlignLeft) | Qt::AlignVCenter));
    m_styling = false;
}

void TPropsStrGrid::SetRowObject(int row, void* object) {
    // Row may equal the row count, the extra slot kept at the end.
    if (row > rowCount() || row < 0) throw EZkError(QStringLiteral("Índice incorreto."));
    m_rowObjects[row] = object;
}

void* TPropsStrGrid::GetRowObject(int row) const {
    if (row > rowCount() || row < 0) return nullptr;
    return m_rowObjects.value(row);
}

void TPropsStrGrid::CommitEdit() {
    if (state() != QAbstractItemView::EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    // The open editor is found as the focused widget inside the viewport; when focus lies outside
    // it, nothing is committed.
    if (editor && viewport()->isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TPropsStrGrid::OnItemChanged(QTableWidgetItem* cell) {
    if (m_styling || !OnCellCommitted) return;
    const int row = cell->row();
    const int col = cell->column();
    // The header row and the fixed columns are never passed on.
    if (row < 1 || col < m_fixedCols) return;
    // The check runs inside a signal: its refusal is shown here, never thrown through Qt.
    try {
        OnCellCommitted(col, row, cell->text());
    } catch (const EPropertyCheck& check) {
        HandlePropertyCheck(check);
    }
}

bool TPropsStrGrid::InsertRowAt(int row) {
    // Inserts before Row, so a row can be added at any data position from 1 to DataRows, but not
    // after the last.
    if (row < 1 || row > m_dataRows) return false;
    CommitEdit();
    m_styling = true;
    insertRow(row);
    m_styling = false;
    m_rowObjects.insert(row, nullptr);
    ++m_dataRows;
    for (int c = 0; c < columnCount(); ++c) StyleCell(c, row);
    if (OnRowInserted) OnRowInserted(row);
    viewport()->update();
    return true;
}

bool TPropsStrGrid::DeleteRowAt(int row) {
    // Only rows 1 to DataRows-1 can go, so the last data row is never deleted and with one data
    // row nothing is.
    if (row < 1 || row >= m_dataRows) return false;
    CommitEdit();
    m_styling = true;
    removeRow(row);
    m_styling = false;
    m_rowObjects.removeAt(row);
    --m_dataRows;
    if (OnRowDeleted) OnRowDeleted(row);
    viewport()->update();
    return true;
}

void TPropsStrGrid::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Without a valid row the key falls through to the table's own handling.
        if (event->key() == Qt::Key_Insert && InsertRowAt(currentRow())) return;
        if (event->key() == Qt::Key_Delete && DeleteRowAt(currentRow())) return;
    }
    QTableWidget::keyPressEvent(event);
}

// --- TSpUpDown ------------------------------------------------------------------------------

TSpUpDown::TSpUpDown(QWidget* parent) : QSpinBox(parent) {
    // QSpinBox shows the special text at its minimum, so -1 appears as XX.
    setMinimum(-1);
    setSpecialValueText(QStringLiteral("XX"));
}

int TSpUpDown::valueFromText(const QString& text) const {
    const QString t = text.trimmed().toUpper();
    // Typing X or XX, in either case, gives -1; anything else is parsed as a number.
    if (t == QLatin1String("X") || t == QLatin1String("XX")) return -1;
    return QSpinBox::valueFromText(text);
}

QValidator::State TSpUpDown::validate(QString& text, int& pos) const {
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("X") || t == QLatin1String("XX")) return QValidator::Acceptable;
    return QSpinBox::validate(text, pos);
}
