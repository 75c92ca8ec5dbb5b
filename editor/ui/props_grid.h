#pragma once

// The grid of the property frames (TPropsStrGrid) and the up-down box that shows "XX" for
// "any" (TSpUpDown).
//
// The grid keeps the string-grid addressing of the frames: Cells(col, row) counts the fixed
// row 0 and the fixed columns; data rows are 1 .. DataRows. Each row carries an object
// (RowObjects, kept one longer than the row count).

#include <QSpinBox>
#include <QTableWidget>

#include <functional>

class TPropsStrGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TPropsStrGrid(QWidget* parent = nullptr);

    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int count);
    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    int RowCount() const { return rowCount(); }

    int DataRows() const { return m_dataRows; }
    // n > 0: n data rows and editing on; 0: one empty row, editing off.
    void SetDataRows(int n);
    bool EditingEnabled() const { return m_editing; }

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    // Raises "Índice incorreto." when Row is beyond the row count.
    void SetRowObject(int row, void* object);
    void* GetRowObject(int row) const;

    // Ends an edit in progress, writing its text into its cell.
    void CommitEdit();

    // Whether columns are drawn bold (data rows only), and the alignment of a cell.
    std::function<bool(int col, int row)> CellBold;
    std::function<Qt::Alignment(int col, int row)> CellAlignment;
    // A committed cell edit: may throw EPropertyCheck to refuse the text.
    std::function<void(int col, int row, const QString& text)> OnCellCommitted;
    std::function<void(int row)> OnRowInserted;
    std::function<void(int row)> OnRowDeleted;

    // Ctrl+Ins and Ctrl+Del on the current row.
    bool InsertRowAt(int row);
    bool DeleteRowAt(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StyleCell(int col, int row);
    void OnItemChanged(QTableWidgetItem* item);

    int m_fixedCols = 1;
    int m_dataRows = 0;
    bool m_editing = false;
    bool m_styling = false;
    QList<void*> m_rowObjects;
};

// -1 shows "XX" (any value).
class TSpUpDown : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpUpDown(QWidget* parent = nullptr);

protected:
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};
