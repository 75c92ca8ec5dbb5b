/*
 * Property frame for a skill's list or table data, edited in a grid whose column 0 holds row
 * numbers and row 0 column numbers. Load parses the skill's key=value text into the kind combo,
 * the two count edits and the grid: the item kind, the row and column counts, and one C<col>R<row>
 * line per filled cell. Edits to the counts reshape the grid through UpdateGridShape, whose
 * EPropertyCheck points at the bad edit. Validate commits the grid, checks the shape and each
 * cell's text, and sets Modified by comparing the rebuilt text with the stored one. Apply stores
 * that text, and the buttons clear the grid or move its data to and from a ';'-separated text
 * file.
 */
#include "editor/ui/prop_frames.h"

#include "editor/logging.h"
#include "editor/ui/property_check.h"
#include "editor/ui/props_grid.h"
#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "model/base/text_codec.h"
#include "model/diagram/primitive.h"
#include "platform/file_saver.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Rows a table can hold: the row numbers of the skill text are 16-bit.
constexpr int kMaxRows = 32767;
constexpr int kMaxCols = 32767;

// The kind combo lists these types in this order. Each item carries the type value as data, so
// ZKKIND stores the type, not the combo index.
const TZkDataType kItemTypes[] = {dtByte, dtWord, dtInteger, dtString, dtLongInt, dtReal};

// One line of ";"-separated fields: blanks before a field are skipped, a field in double
// quotes is taken whole (a doubled quote inside stands for one).
QStringList SplitDelimited(const QString& line) {
    QStringList fields;
    int i = 0;
    const int n = int(line.size());
    while (true) {
        while (i < n && line[i] <= QLatin1Char(' ')) ++i;
        QString field;
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && line[i] != QLatin1Char(';')) field += line[i++];
        } else {
            while (i < n && line[i] != QLatin1Char(';')) field += line[i++];
        }
        fields << field;
        if (i >= n) break;
        ++i; // the separator
        // A separator at the very end yields a final empty field.
        if (i >= n) {
            fields << QString();
            break;
        }
    }
    return fields;
}

// A field in the delimited form: quoted when it holds a blank, a control character, a quote
// or the separator.
QString QuoteField(const QString& field) {
    bool quote = false;
    for (QChar c : field)
        if (c <= QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char(';')) quote = true;
    if (!quote) return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

TFrameCmpPropTables::TFrameCmpPropTables(QWidget* parent) : TFrameCmpPropBase(parent) {
    auto* layout = new QVBoxLayout(this);
    grpProps = new QGroupBox(this);
    auto* row = new QHBoxLayout(grpProps);
    cboKind = new QComboBox(grpProps);
    for (TZkDataType type : kItemTypes) cboKind->addItem(ZkDataTypeName(type), int(type));
    edNumRows = new QLineEdit(QStringLiteral("1"), grpProps);
    edNumCols = new QLineEdit(QStringLiteral("1"), grpProps);
    row->addWidget(new QLabel(QStringLiteral("Tipo"), grpProps));
    row->addWidget(cboKind);
    row->addWidget(new QLabel(QStringLiteral("Linhas"), grpProps));
    row->addWidget(edNumRows);
    row->addWidget(new QLabel(QStringLiteral("Colunas"), grpProps));
    row->addWidget(edNumCols);
    layout->addWidget(grpProps);
    auto* buttons = new QHBoxLayout;
    btLimpar = new QPushButton(QStringLiteral("Limpar"), this);
    btImportar = new QPushButton(QStringLiteral("Importar..."), this);
    btExportar = new QPushButton(QStringLiteral("Exportar..."), this);
    buttons->addWidget(btLimpar);
    buttons->addWidget(btImportar);
    buttons->addWidget(btExportar);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    Grid = new TPropsStrGrid(this);
    Grid->SetFixedCols(1);
    layout->addWidget(Grid, 1);

    // A bad count leaves the grid unchanged and is reported through HandlePropertyCheck; Modified
    // is set only when the reshape succeeds.
    auto reshape = [this] {
        try {
            UpdateGridShape();
            Modified = true;
        } catch (const EPropertyCheck& check) {
            HandlePropertyCheck(check);
        }
    };
    connect(edNumRows, &QLineEdit::editingFinished, this, reshape);
    connect(edNumCols, &QLineEdit::editingFinished, this, reshape);
    Grid->OnCellCommitted = [this](int, int, const QString&) { Modified = true; };
    // After the grid inserts or deletes a row, the row count edit and m_rows follow it, and column
    // 0 is renumbered from 1.
    auto rowsChanged = [this](int) {
        Modified = true;
        edNumRows->setText(QString::number(Grid->DataRows()));
        m_rows = Grid->DataRows();
        for (int r = 1; r < Grid->RowCount(); ++r) Grid->SetCells(0, r, QString::number(r));
    };
    Grid->OnRowInserted = rowsChanged;
    Grid->OnRowDeleted = rowsChanged;
    connect(btLimpar, &QPushButton::clicked, this, [this] { Clear(true); });
    connect(btImportar, &QPushButton::clicked, this, [this] {
        FileRequest request;
        request.caption = QStringLiteral("Importar dados");
        request.filter = DialogFilter(FileFilter::TableData);
        const QString name = CurrentPrompter().openFileName(request);
        if (!name.isEmpty()) ImportFrom(name);
    });
    connect(btExportar, &QPushButton::clicked, this, [this] {
        FileRequest request;
        request.caption = QStringLiteral("Exportar dados");
        request.filter = DialogFilter(FileFilter::TableData);
        request.defaultSuffix = QStringLiteral("csv");
        const QString name = CurrentPrompter().saveFileName(request);
        if (!name.isEmpty()) ExportTo(name);
    });
}

bool TFrameCmpPropTables::IsList() const {
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    // SkillType 1 is a list, which has a single column and hides the column count edit.
    return skill && skill->SkillType == 1;
}

void TFrameCmpPropTables::Load() {
    TFrameCmpPropBase::Load();
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    if (!skill) return;
    const bool list = IsList();
    grpProps->setTitle(list ? QStringLiteral("&Propriedades da Lista") : QStringLiteral("&Propriedades da Tabela"));
    edNumCols->setVisible(!list);
    int kind = -1;
    int rows = 1;
    int cols = 1;
    struct Cell {
        int col, row;
        QString value;
    };
    QList<Cell> cells;
    // Lines are split on any line ending, and lines without '=' are ignored. Keys are trimmed and
    // upper-cased; values keep their spaces, except the three counts, which are trimmed.
    const QStringList lines = skill->SkillText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& raw : lines) {
        const int eq = int(raw.indexOf(QLatin1Char('=')));
        if (eq < 0) continue;
        const QString key = raw.left(eq).trimmed().toUpper();
        const QString value = raw.mid(eq + 1);
        if (key == QLatin1String("ZKKIND"))
            kind = value.trimmed().toInt();
        else if (key == QLatin1String("NUMROWS"))
            rows = value.trimmed().toInt();
        else if (key == QLatin1String("NUMCOLS"))
            cols = value.trimmed().toInt();
        else if (key.startsWith(QLatin1Char('C'))) {
            // A cell key has the form C<col>R<row>, so C2R5 gives column 2 and row 5. r > 1
            // requires at least one column digit, and keys whose two parts are not both numbers
            // are dropped.
            const int r = int(key.indexOf(QLatin1Char('R')));
            bool okCol = false;
            bool okRow = false;
            const int c = key.mid(1, r - 1).toInt(&okCol);
            const int rr = key.mid(r + 1).toInt(&okRow);
            if (r > 1 && okCol && okRow) cells << Cell{c, rr, value};
        }
    }
    // Counts in the text that are out of range abort the load with EZkError; zero rows are
    // allowed, zero columns are not. Missing keys keep the defaults of 1 row and 1 column.
    if (rows < 0 || rows > kMaxRows) throw EZkError(QStringLiteral("Quantidade incorreta de linhas."));
    if (cols < 1 || cols > kMaxCols) throw EZkError(QStringLiteral("Quantidade incorreta de colunas."));
    if (list) cols = 1;
    // A missing or unknown ZKKIND finds no item and leaves the combo without a selection, which
    // Validate then rejects.
    cboKind->setCurrentIndex(cboKind->findData(kind));
    edNumRows->setText(QString::number(rows));
    edNumCols->setText(QString::number(cols));
    UpdateGridShape();
    // Every data cell is emptied before the parsed cells are written, and cells outside the new
    // shape are dropped.
    for (int r = 0; r < Grid->RowCount(); ++r)
        for (int c = 1; c < Grid->ColCount(); ++c)
            if (r > 0) Grid->SetCells(c, r, QString());
    for (const Cell& cell : cells)
        if (cell.col >= 1 && cell.col <= m_cols && cell.row >= 1 && cell.row <= m_rows)
            Grid->SetCells(cell.col, cell.row, cell.value);
    // A freshly loaded frame counts as unmodified.
    Modified = false;
}

void TFrameCmpPropTables::UpdateGridShape() {
    bool ok = false;
    // For a list, the column edit is ignored and one column is used.
    int cols = IsList() ? 1 : edNumCols->text().trimmed().toInt(&ok);
    if (!IsList() && (!ok || cols <= 0 || cols > kMaxCols))
        throw EPropertyCheck(QStringLiteral("Quantidade incorreta de colunas."), edNumCols);
    const int rows = edNumRows->text().trimmed().toInt(&ok);
    if (!ok || rows < 0 || rows > kMaxRows)
        throw EPropertyCheck(QStringLiteral("Quantidade incorreta de linhas."), edNumRows);
    m_cols = cols;
    m_rows = rows;
    // One extra column holds the row numbers; column headers are blank when there is a single
    // column.
    Grid->SetColCount(cols + 1);
    Grid->SetDataRows(rows);
    for (int c = 1; c <= cols; ++c) Grid->SetCells(c, 0, cols > 1 ? QString::number(c) : QString());
    for (int r = 1; r <= rows; ++r) Grid->SetCells(0, r, QString::number(r));
    // Up to five columns share the viewport width left after the 35-pixel number column, a width
    // of at least 60 pixels: a 400-pixel viewport with 2 columns gives 365 / 2 = 182 each. Wider
    // tables use 60 per column and scroll.
    if (cols > 5) {
        Grid->setColumnWidth(0, 35);
        for (int c = 1; c <= cols; ++c) Grid->setColumnWidth(c, 60);
    } else {
        const int width = std::max(Grid->viewport()->width() - 35, 60);
        Grid->setColumnWidth(0, 35);
        for (int c = 1; c <= cols; ++c) Grid->setColumnWidth(c, width / cols);
    }
}

QStringList TFrameCmpPropTables::SkillLines() const {
    QStringList lines;
    lines << QStringLiteral("ZKKIND=") + QString::number(cboKind->currentData().toInt());
    lines << QStringLiteral("NUMROWS=") + QString::number(m_rows);
    lines << QStringLiteral("NUMCOLS=") + QString::number(m_cols);
    // Only non-empty cells are written, row by row; a value x in row 3, column 2 gives the line
    // C2R3=x.
    for (int r = 1; r <= m_rows; ++r)
        for (int c = 1; c <= m_cols; ++c) {
            const QString value = Grid->Cells(c, r);
            if (!value.isEmpty()) lines << QStringLiteral("C%1R%2=").arg(c).arg(r) + value;
        }
    return lines;
}

bool TFrameCmpPropTables::Validate() {
    // The open cell editor is committed first, so its text is checked and saved.
    Grid->CommitEdit();
    if (cboKind->currentIndex() < 0) throw EPropertyCheck(QStringLiteral("Determine o tipo de item."), cboKind);
    // Re-reads both count edits and may throw EPropertyCheck for either one.
    UpdateGridShape();
    for (int r = 1; r <= m_rows; ++r)
        for (int c = 1; c <= m_cols; ++c) CheckAnsiText(Grid->Cells(c, r), Grid);
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    // The text is rebuilt exactly as Apply would store it; any difference, including a changed
    // kind or count, marks the frame modified.
    if (skill && SkillLines().join(QStringLiteral("\r\n")) != skill->SkillText) Modified = true;
    return true;
}

bool TFrameCmpPropTables::Apply() {
    auto* skill = dynamic_cast<TZkSkill*>(EditedObject);
    if (!skill) return false;
    skill->SkillText = SkillLines().join(QStringLiteral("\r\n"));
    return true;
}

void TFrameCmpPropTables::Clear(bool ask) {
    // Clearing empties the data cells only; the row and column counts and the numbering stay.
    if (ask && !Ask(QStringLiteral("Tem certeza que deseja apagar todos os dados desta lista ou tabela ?"))) return;
    for (int r = 1; r <= Grid->DataRows(); ++r)
        for (int c = 1; c < Grid->ColCount(); ++c) Grid->SetCells(c, r, QString());
    Modified = true;
}

bool TFrameCmpPropTables::ImportFrom(const QString& fileName) {
    // The grid is cleared before the file is opened, so a file that cannot be opened still leaves
    // the grid empty.
    Clear(false);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcEditor) << "table import: cannot open" << fileName << file.errorString();
        ShowError(
            QStringLiteral("Falha de leitura.\r\nO arquivo indicado pode não ser compatível com o formato "
                           "esperado para importação."));
        return false;
    }
    int row = 1;
    // Line i of the file fills grid row i, with its first field in column 1 after the row numbers.
    // Lines beyond the grid's rows and fields beyond its columns are ignored.
    while (row <= Grid->DataRows() && !file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        const QStringList fields = SplitDelimited(FromAnsi(line));
        for (int c = 0; c < fields.size() && c + 1 < Grid->ColCount(); ++c) Grid->SetCells(c + 1, row, fields[c]);
        ++row;
    }
    Modified = true;
    return true;
}

bool TFrameCmpPropTables::ExportTo(const QString& fileName) {
    Grid->CommitEdit();
    FileSaver file(fileName);
    bool ok = file.open();
    // Each row becomes one ';'-joined line ending in CRLF. The loop stops at the first failed
    // write, and commit runs only when every write succeeded.
    for (int r = 1; ok && r <= Grid->DataRows(); ++r) {
        QStringList fields;
        for (int c = 1; c < Grid->ColCount(); ++c) fields << QuoteField(Grid->Cells(c, r));
        ok = file.write(ToAnsi(fields.join(QLatin1Char(';'))) + "\r\n");
    }
    if (ok) ok = file.commit();
    // Any failure in opening, writing or committing is logged and shown with the saver's error
    // text.
    if (!ok) {
        qCWarning(lcEditor) << "table export failed:" << fileName << file.errorString();
        ShowError(WithReason(QStringLiteral("Erro ao criar ou gravar dados no arquivo de exportação."), file.errorString()));
    }
    return ok;
}
