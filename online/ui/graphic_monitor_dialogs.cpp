/*
 * Builds and runs the dialog that creates a graphic monitor window or edits an existing one, with
 * tabs for the acquisition mode, the axes and grid, and the monitored variables. The chosen mode
 * decides which tabs show. It also decides whether entries come from the monitor source's
 * variables or from the cells in the first line of a CSV file; ChooseMode, the file pickers and
 * RefreshPages keep those parts in step. Entries are built in a local list and reach the window
 * only after accept has validated everything, written the axis settings, set the mode of a new
 * window and replaced the legend. TFormEditMonVarProps edits one entry's caption and colour in
 * place.
 */
#include "online/ui/graphic_monitor_dialogs.h"

#include "model/base/errors.h"
#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "online/logging.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Built once at static initialisation and shared by both file pickers.
const QString kCsvFilter = DialogFilter(FileFilter::RecordingData);

bool IsDateOrTime(const TCplVar& v) { return v.Value.DataType == dtDate || v.Value.DataType == dtTime; }

QIcon ColorIcon(std::uint32_t c) {
    QPixmap pm(16, 12);
    // The colour is read as 0xBBGGRR with red in the low byte, so 0x0000FF gives pure red and
    // 0xFF0000 gives pure blue.
    pm.fill(QColor::fromRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // Draws a black one-pixel frame on the outermost pixels of the 16 by 12 swatch.
    p.drawRect(0, 0, 15, 11);
    return QIcon(pm);
}

} // namespace

TFormEditNewGraphicWin::TFormEditNewGraphicWin(TFormMonitorVarGr* window, bool isNew, QWidget* parent)
    : QDialog(parent), m_window(window), m_new(isNew), m_colorCounter(window->ColorCounter) {
    setObjectName(QStringLiteral("FormEditNewGraphicWin"));
    setWindowTitle(isNew ? QStringLiteral("Nova Janela de Monitoração Gráfica de Variáveis")
                         : QStringLiteral("Monitoração Gráfica de Variáveis - Propriedades"));
    PageControl = new QTabWidget;

    // Page "Modo de aquisição".
    auto* modePage = new QWidget;
    auto* modeGrid = new QGridLayout(modePage);
    rbLive = new QRadioButton(QStringLiteral("Para &visualização em tempo real (sem gravação)"));
    rbRecord = new QRadioButton(QStringLiteral("Para visualização em tempo real com &gravação simultânea"));
    rbReplay = new QRadioButton(QStringLiteral("Para leitura de um &arquivo de dados (csv)"));
    lbRecordFile = new QLabel;
    lbReplayFile = new QLabel;
    btSelRecord = new QPushButton(QStringLiteral("Selecionar"));
    btSelReplay = new QPushButton(QStringLiteral("Selecionar"));
    modeGrid->addWidget(rbLive, 0, 0, 1, 3);
    modeGrid->addWidget(rbRecord, 1, 0, 1, 3);
    modeGrid->addWidget(lbRecordFile, 2, 1);
    modeGrid->addWidget(btSelRecord, 2, 2);
    modeGrid->addWidget(rbReplay, 3, 0, 1, 3);
    modeGrid->addWidget(lbReplayFile, 4, 1);
    modeGrid->addWidget(btSelReplay, 4, 2);
    modeGrid->setColumnMinimumWidth(0, 16);
    modeGrid->setColumnStretch(1, 1);
    modeGrid->setRowStretch(5, 1);
    PageControl->addTab(modePage, QStringLiteral("Modo de aquisição"));

    // Page "Eixos e Grade".
    auto* axesPage = new QWidget;
    auto* axes = new QFormLayout(axesPage);
    cboIntervalo = new QComboBox;
    edMin = new QLineEdit(QStringLiteral("0"));
    edMax = new QLineEdit(QStringLiteral("4095"));
    ckHorizontal = new QCheckBox(QStringLiteral("Horizontal"));
    ckVertical = new QCheckBox(QStringLiteral("Vertical"));
    ckHorizontal->setChecked(true);
    ckVertical->setChecked(true);
    axes->addRow(QStringLiteral("Amostragem"), cboIntervalo);
    axes->addRow(QStringLiteral("Valor mínimo"), edMin);
    axes->addRow(QStringLiteral("Valor máximo"), edMax);
    auto* grid = new QHBoxLayout;
    grid->addWidget(ckHorizontal);
    grid->addWidget(ckVertical);
    axes->addRow(QStringLiteral("Grade"), grid);
    PageControl->addTab(axesPage, QStringLiteral("Eixos e Grade"));

    // Page "Variáveis".
    auto* varsPage = new QWidget;
    auto* vars = new QHBoxLayout(varsPage);
    auto* left = new QVBoxLayout;
    // An existing replay window lists the file's columns; every other case lists the source's
    // variables.
    auto* leftLabel = new QLabel(isNew || window->Mode() != TFormMonitorVarGr::gmReplay
                                     ? QStringLiteral("Variáveis disponíveis")
                                     : QStringLiteral("Colunas no arquivo (primeira linha)"));
    lbAvailable = new TCplZlkElementList;
    grColumns = new QTableWidget(0, 2);
    grColumns->setHorizontalHeaderLabels({QStringLiteral("Col"), QStringLiteral("Conteúdo")});
    grColumns->verticalHeader()->hide();
    grColumns->horizontalHeader()->setStretchLastSection(true);
    grColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    grColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    grColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(leftLabel);
    // Both left widgets are laid out here; RefreshPages shows only the one for the current mode.
    left->addWidget(lbAvailable, 1);
    left->addWidget(grColumns, 1);
    auto* buttons = new QVBoxLayout;
    btAdd = new QPushButton(QStringLiteral(">"));
    btRemove = new QPushButton(QStringLiteral("<"));
    btProps = new QPushButton(QStringLiteral("..."));
    buttons->addStretch(1);
    for (QPushButton* b : {btAdd, btRemove, btProps}) {
        b->setFixedWidth(32);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* right = new QVBoxLayout;
    lbMonitored = new TCplZlkElementList;
    right->addWidget(new QLabel(QStringLiteral("Variáveis monitoradas")));
    right->addWidget(lbMonitored, 1);
    vars->addLayout(left, 1);
    vars->addLayout(buttons);
    vars->addLayout(right, 1);
    PageControl->addTab(varsPage, QStringLiteral("Variáveis"));

    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &TFormEditNewGraphicWin::accept);
    connect(box, &QDialogButtonBox::rejected, this, &TFormEditNewGraphicWin::reject);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl, 1);
    main->addWidget(box);
    resize(620, 420);

    connect(rbLive, &QRadioButton::clicked, this, [this] { ChooseMode(TFormMonitorVarGr::gmLive); });
    connect(rbRecord, &QRadioButton::clicked, this, [this] { ChooseMode(TFormMonitorVarGr::gmRecord); });
    connect(rbReplay, &QRadioButton::clicked, this, [this] { ChooseMode(TFormMonitorVarGr::gmReplay); });
    connect(btSelRecord, &QPushButton::clicked, this, &TFormEditNewGraphicWin::SelectRecordFile);
    connect(btSelReplay, &QPushButton::clicked, this, &TFormEditNewGraphicWin::SelectReplayFile);
    connect(btAdd, &QPushButton::clicked, this, &TFormEditNewGraphicWin::AddSelected);
    connect(btRemove, &QPushButton::clicked, this, &TFormEditNewGraphicWin::RemoveSelected);
    connect(btProps, &QPushButton::clicked, this, &TFormEditNewGraphicWin::EditSelected);
    connect(lbAvailable, &QListView::doubleClicked, this, &TFormEditNewGraphicWin::AddSelected);
    connect(grColumns, &QTableWidget::cellDoubleClicked, this, &TFormEditNewGraphicWin::AddSelected);
    connect(lbMonitored, &QListView::doubleClicked, this, &TFormEditNewGraphicWin::EditSelected);

    // A new window may record or view live only when it has a monitor source; replay from a file
    // is always offered.
    if (isNew) {
        const bool live = window->Source() != nullptr;
        rbLive->setEnabled(live);
        rbRecord->setEnabled(live);
    } else {
        // When editing, the window's mode and file stay fixed, so the mode buttons and file
        // pickers are disabled.
        m_mode = window->Mode();
        for (QRadioButton* b : {rbLive, rbRecord, rbReplay}) b->setEnabled(false);
        btSelRecord->setEnabled(false);
        btSelReplay->setEnabled(false);
        if (m_mode == TFormMonitorVarGr::gmRecord) m_recordFile = window->FileName();
        if (m_mode == TFormMonitorVarGr::gmReplay) m_replayFile = window->FileName();
        rbLive->setChecked(m_mode == TFormMonitorVarGr::gmLive);
        rbRecord->setChecked(m_mode == TFormMonitorVarGr::gmRecord);
        rbReplay->setChecked(m_mode == TFormMonitorVarGr::gmReplay);
        edMin->setText(CplFormatGeneral(window->YMin));
        edMax->setText(CplFormatGeneral(window->YMax));
        ckHorizontal->setChecked(window->HorizontalGrid);
        ckVertical->setChecked(window->VerticalGrid);
        // Each current entry is cloned into the local list, which owns the clones; the window's
        // legend changes only when accept replaces it.
        for (int i = 0; i < window->EntryCount(); ++i)
            if (const TCplMonVar* e = window->Entry(i)) lbMonitored->AddElement(e->Clone());
    }
    lbRecordFile->setText(m_recordFile);
    lbReplayFile->setText(m_replayFile);
    // Shows or hides the tabs and fills the left list for the starting mode.
    RefreshPages();
}

// Returns an empty string for modes that need no file.
QString TFormEditNewGraphicWin::ChosenFile() const {
    if (m_mode == TFormMonitorVarGr::gmRecord) return m_recordFile;
    if (m_mode == TFormMonitorVarGr::gmReplay) return m_replayFile;
    return QString();
}

std::uint32_t TFormEditNewGraphicWin::NextColor() {
    const TColor c = kMonVarAutoColors[std::size_t(m_colorCounter)];
    // The counter cycles: after the last automatic colour it goes back to 0.
    m_colorCounter = (m_colorCounter + 1) % int(kMonVarAutoColors.size());
    return std::uint32_t(c);
}

void TFormEditNewGraphicWin::ChooseMode(int mode) {
    // A negative mode means none was chosen yet, so the first choice never clears the list.
    const bool fromFile = m_mode == TFormMonitorVarGr::gmReplay;
    const bool toFile = mode == TFormMonitorVarGr::gmReplay;
    // Entries of the live list and columns of a file do not mix.
    if (m_mode >= 0 && fromFile != toFile) lbMonitored->ClearElements();
    m_mode = mode;
    rbLive->setChecked(mode == TFormMonitorVarGr::gmLive);
    rbRecord->setChecked(mode == TFormMonitorVarGr::gmRecord);
    rbReplay->setChecked(mode == TFormMonitorVarGr::gmReplay);
    // Choosing record or replay opens the matching file picker at once.
    if (mode == TFormMonitorVarGr::gmRecord) SelectRecordFile();
    if (mode == TFormMonitorVarGr::gmReplay) SelectReplayFile();
    RefreshPages();
}

void TFormEditNewGraphicWin::SelectRecordFile() {
    FileRequest r;
    r.caption = QStringLiteral("Gravação de dados coletados");
    r.fileName = m_recordFile;
    r.filter = kCsvFilter;
    r.defaultSuffix = QStringLiteral("csv");
    const QString name = CurrentPrompter().saveFileName(r);
    // A cancelled picker returns an empty name, and the previous file is kept.
    if (!name.isEmpty()) m_recordFile = name;
    lbRecordFile->setText(m_recordFile);
    RefreshPages();
}

void TFormEditNewGraphicWin::SelectReplayFile() {
    FileRequest r;
    r.caption = QStringLiteral("Arquivo de dados compatível com Vexa");
    r.fileName = m_replayFile;
    r.filter = kCsvFilter;
    const QString name = CurrentPrompter().openFileName(r);
    // Cancelling keeps the previous file, columns and entries.
    if (name.isEmpty()) return;
    m_replayFile = name;
    lbReplayFile->setText(m_replayFile);
    // Entries built from the previous file hold its column indexes, so they are dropped and the
    // columns are reloaded.
    lbMonitored->ClearElements();
    FillColumns();
    RefreshPages();
}

void TFormEditNewGraphicWin::FillColumns() {
    grColumns->setRowCount(0);
    if (m_replayFile.isEmpty()) return;
    QFile probe(m_replayFile);
    char first = 0;
    // A file that cannot be opened or has no first byte counts as unreadable and gets the access
    // error below.
    const bool readable = probe.open(QIODevice::ReadOnly) && probe.getChar(&first);
    probe.close();
    // A first byte of zero or 0xFF is reported as an empty file, and the file choice is cleared.
    if (readable && (first == '\0' || first == char(0xFF))) {
        ShowError(QStringLiteral("O arquivo de dados indicado está vazio."));
        m_replayFile.clear();
        lbReplayFile->clear();
        return;
    }
    QString line;
    bool ok = readable;
    if (ok) {
        try {
            // Only the first line is read; each of its cells becomes one table row.
            TTextBiDirFile file(m_replayFile, false, TTextBiDirFile::modeRead);
            ok = file.ReadNext(false, line);
        } catch (const EZkError& e) {
            qCWarning(lcOnline) << "graphic monitor: cannot read the first line of" << m_replayFile << e.message();
            ok = false;
        }
    }
    // Any failure clears the file choice, so accept will ask for a file again.
    if (!ok) {
        ShowError(QStringLiteral("Erro de acesso ao arquivo CSV indicado."));
        m_replayFile.clear();
        lbReplayFile->clear();
        return;
    }
    const QStringList cells = MonVarSplitLine(line);
    grColumns->setRowCount(int(cells.size()));
    for (int i = 0; i < cells.size(); ++i) {
        // Column numbers are 1-based and padded to two digits, so a line with three cells gives
        // rows 01, 02 and 03.
        grColumns->setItem(i, 0, new QTableWidgetItem(QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))));
        grColumns->setItem(i, 1, new QTableWidgetItem(cells[i]));
    }
}

void TFormEditNewGraphicWin::FillAvailable() {
    lbAvailable->ClearElements();
    // Without a monitor source the list stays empty.
    if (!m_window->Source()) return;
    // Two entries for the PC's own date and time come first; Column -1 and the cross mark set them
    // apart from the source's variables.
    for (int type : {int(dtDate), int(dtTime)}) {
        auto pc = std::make_unique<TCplMonVar>();
        pc->ShortLabel = QStringLiteral("PC");
        pc->Caption = type == dtDate ? QStringLiteral("Data") : QStringLiteral("Hora");
        pc->Value.DataType = TZkDataType(type);
        pc->Column = -1;
        pc->SetMarkColor(TCplVar::kCrossMark);
        lbAvailable->AddElement(std::move(pc));
    }
    TCplMonitorSource* source = m_window->Source();
    for (int i = 0; i < source->VariableCount(); ++i)
        if (const TCplVar* v = source->VariableAt(i)) lbAvailable->AddElement(TCplMonVar::FromVariable(*v));
}

void TFormEditNewGraphicWin::RefreshPages() {
    const bool replay = m_mode == TFormMonitorVarGr::gmReplay;
    const bool live = m_mode == TFormMonitorVarGr::gmLive || m_mode == TFormMonitorVarGr::gmRecord;
    // gmLive and gmStopped count as ready at once, while record and replay first need a file; only
    // a ready mode shows the axes and variables tabs.
    const bool ready = m_mode == TFormMonitorVarGr::gmLive || m_mode == TFormMonitorVarGr::gmStopped ||
                       (m_mode == TFormMonitorVarGr::gmRecord && !m_recordFile.isEmpty()) ||
                       (replay && !m_replayFile.isEmpty());
    PageControl->setTabVisible(1, ready);
    PageControl->setTabVisible(2, ready);
    // The current choice survives the clear below; when the combo is empty (index -1), the
    // window's stored index is used instead.
    const int interval = cboIntervalo->currentIndex() >= 0 ? cboIntervalo->currentIndex() : m_window->IntervalIndex;
    cboIntervalo->clear();
    if (live) {
        cboIntervalo->addItems({QStringLiteral("(cada atualização com Zlk)"), QStringLiteral("cada 1 segundo"),
                                QStringLiteral("cada 5 segundos"), QStringLiteral("cada 10 segundos"),
                                QStringLiteral("cada 1 minuto"), QStringLiteral("cada 10 minutos"),
                                QStringLiteral("cada 30 minutos"), QStringLiteral("cada 1 hora")});
        // There are eight options, so the index is clamped to 0..7.
        cboIntervalo->setCurrentIndex(std::clamp(interval, 0, 7));
    }
    // In replay the combo stays empty and disabled.
    cboIntervalo->setEnabled(live);
    lbAvailable->setVisible(!replay);
    grColumns->setVisible(replay);
    // The lists are filled lazily, only when empty; a new window gets its columns from
    // SelectReplayFile instead of here.
    if (!replay && lbAvailable->Count() == 0) FillAvailable();
    if (replay && grColumns->rowCount() == 0 && !m_new) FillColumns();
}

void TFormEditNewGraphicWin::AddSelected() {
    // This is the same as Count() >= kMaxEntries, so an entry that would go past the limit is
    // refused.
    if (lbMonitored->Count() > TFormMonitorVarGr::kMaxEntries - 1) {
        ShowError(QStringLiteral("Não é possível suportar mais variáveis no gráfico."));
        return;
    }
    if (m_mode == TFormMonitorVarGr::gmReplay) {
        // The current row is the 0-based column index, and the label and caption use it plus one:
        // row 2 gives "C 03" and "Coluna 3".
        const int row = grColumns->currentRow();
        if (row < 0 || row >= grColumns->rowCount()) return;
        const int n = row + 1;
        auto e = std::make_unique<TCplMonVar>();
        e->ShortLabel = QStringLiteral("C ") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        e->Caption = QStringLiteral("Coluna ") + QString::number(n);
        e->Value.DataType = MonVarCellType(grColumns->item(row, 1) ? grColumns->item(row, 1)->text() : QString());
        e->Column = row;
        // Date and time columns take the cross mark; every other entry takes the next automatic
        // colour, so only those entries advance the counter.
        e->SetMarkColor(IsDateOrTime(*e) ? TCplVar::kCrossMark : NextColor());
        const bool known = e->Value.DataType != dtUndefined;
        lbMonitored->AddElement(std::move(e));
        // A column whose first-line cell has no recognised type is still added, and the notice is
        // shown afterwards.
        if (!known) ShowError(QStringLiteral("A coluna incluída não contém dados conhecidos nessa linha."));
        return;
    }
    const auto* selected = dynamic_cast<const TCplMonVar*>(lbAvailable->FirstSelected());
    if (!selected) return;
    auto e = selected->Clone();
    // Every entry taken from the live list gets Column 0.
    e->Column = 0;
    e->SetMarkColor(IsDateOrTime(*e) ? TCplVar::kCrossMark : NextColor());
    lbMonitored->AddElement(std::move(e));
}

void TFormEditNewGraphicWin::RemoveSelected() {
    TCustomCplZlkInside* selected = lbMonitored->FirstSelected();
    if (!selected) return;
    // Only an existing window in record mode forbids removal; a new window may drop entries
    // freely.
    if (!m_new && m_window->Mode() == TFormMonitorVarGr::gmRecord) {
        ShowError(QStringLiteral("Não é permitido retirar variáveis da lista monitorada quando em modo de gravação."));
        return;
    }
    // The returned element is not kept, so it is destroyed here.
    lbMonitored->RemoveElement(selected);
}

void TFormEditNewGraphicWin::EditSelected() {
    auto* selected = dynamic_cast<TCplMonVar*>(lbMonitored->FirstSelected());
    if (!selected) return;
    TFormEditMonVarProps props(this);
    // The properties dialog changes the entry in place, and on Ok the list repaints it.
    if (props.Execute(selected)) lbMonitored->Refresh();
}

void TFormEditNewGraphicWin::accept() {
    const bool needsFile = m_mode == TFormMonitorVarGr::gmReplay || m_mode == TFormMonitorVarGr::gmRecord;
    // The checks run in order and stop at the first failure, leaving the dialog open: a mode with
    // its file, at least one entry, both Y limits parseable, min below max, and a sampling choice
    // for live modes.
    if (m_mode < 0 || (needsFile && ChosenFile().isEmpty())) {
        // Switches to the mode tab, where the missing choice is made.
        PageControl->setCurrentIndex(0);
        ShowError(QStringLiteral("O modo de aquisição escolhido exige a indicação de um arquivo CSV."));
        return;
    }
    if (lbMonitored->Count() == 0) {
        ShowError(QStringLiteral("Inclua ao menos uma variável na lista de monitoração."));
        return;
    }
    const auto yMin = MonVarParseReal(edMin->text().trimmed());
    if (!yMin) {
        ShowError(QStringLiteral("Valor mínimo incorreto para eixo Y."));
        return;
    }
    const auto yMax = MonVarParseReal(edMax->text().trimmed());
    if (!yMax) {
        ShowError(QStringLiteral("Valor máxmo incorreto para eixo Y."));
        return;
    }
    // Equal limits are checked before the order, so each case gets its own message.
    if (*yMin == *yMax) {
        ShowError(QStringLiteral("Valores mínimo e máximo não podem ser iguais."));
        return;
    }
    if (*yMax < *yMin) {
        ShowError(QStringLiteral("Valores máximo não pode ser menor que o mínimo."));
        return;
    }
    const bool live = m_mode == TFormMonitorVarGr::gmLive || m_mode == TFormMonitorVarGr::gmRecord;
    if (live && cboIntervalo->currentIndex() < 0) {
        ShowError(QStringLiteral("Opção inválida para tempo de amostragem."));
        return;
    }
    if (live) m_window->IntervalIndex = cboIntervalo->currentIndex();
    m_window->HorizontalGrid = ckHorizontal->isChecked();
    m_window->VerticalGrid = ckVertical->isChecked();
    m_window->YMin = *yMin;
    m_window->YMax = *yMax;
    // Only a new window gets its mode and file set; an exception from SetMode is logged and shown,
    // and the dialog stays open.
    if (m_new) {
        try {
            m_window->SetMode(std::uint8_t(m_mode), ChosenFile());
        } catch (const EZkError& e) {
            qCWarning(lcOnline) << "graphic monitor:" << e.message();
            ShowError(e.message());
            return;
        }
    }
    // These pointers refer to entries still owned by lbMonitored, and they stay valid for the
    // ReplaceLegend call.
    std::vector<const TCplMonVar*> entries;
    for (int i = 0; i < lbMonitored->Count(); ++i)
        if (const auto* e = dynamic_cast<const TCplMonVar*>(lbMonitored->GetElement(i))) entries.push_back(e);
    m_window->ReplaceLegend(entries);
    // The counter is stored last, so only an accepted dialog advances the window's colour
    // sequence.
    m_window->ColorCounter = m_colorCounter;
    QDialog::accept();
}

// ---- entry properties ----

TFormEditMonVarProps::TFormEditMonVarProps(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormEditMonVarProps"));
    setWindowTitle(QStringLiteral("Propriedades da variável"));
    edDesc = new QLineEdit;
    cbCor = new QComboBox;
    // Each automatic colour becomes an item whose data is its value, so findData and currentData
    // map items back to colours.
    for (TColor c : kMonVarAutoColors) cbCor->addItem(ColorIcon(std::uint32_t(c)), QString(), QVariant(std::uint32_t(c)));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Descrição"), edDesc);
    form->addRow(QStringLiteral("Cor"), cbCor);
    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(box);
}

void TFormEditMonVarProps::Prepare(const TCplMonVar& entry) {
    edDesc->setText(entry.Caption);
    int index = cbCor->findData(QVariant(entry.MarkColor));
    // A colour outside the automatic set is appended as its own item, so the entry keeps that
    // colour when Ok is pressed without a change.
    if (index < 0) {
        cbCor->addItem(ColorIcon(entry.MarkColor), QString(), QVariant(entry.MarkColor));
        index = cbCor->count() - 1;
    }
    cbCor->setCurrentIndex(index);
}

void TFormEditMonVarProps::Store(TCplMonVar& entry) const {
    entry.Caption = edDesc->text();
    entry.SetMarkColor(cbCor->currentData().toUInt());
}

bool TFormEditMonVarProps::Execute(TCplMonVar* entry) {
    if (!entry) return false;
    // Date and time entries are refused with a notice and left as they are.
    if (IsDateOrTime(*entry)) {
        ShowInfo(QStringLiteral("Esse tipo de variável não pode ser modificada na sua apresentação"));
        return false;
    }
    Prepare(*entry);
    // The entry is changed only when the dialog ends with Ok.
    if (exec() != QDialog::Accepted) return false;
    Store(*entry);
    return true;
}

bool EditGraphicWindow(TFormMonitorVarGr* window, bool isNew) {
    if (!window) return false;
    // The window is both the object being edited and the dialog's parent; true means Ok was
    // pressed and the window has been updated.
    TFormEditNewGraphicWin dialog(window, isNew, window);
    return dialog.exec() == QDialog::Accepted;
}
