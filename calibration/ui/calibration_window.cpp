/*
 * Builds the calibration window and ties its widgets to a TCalibProcedure, which supplies the
 * cells, the serial link and the run. Each of the 73 cells gets a TCalibEdit whose focus events
 * report back to the procedure. The procedure in turn calls the window through its On... handlers
 * to redraw or enable cells, move the focus, log, beep or show a TFormZkCalibFase prompt before a
 * phase. After each change, Refresh reads the procedure's state again to enable buttons and to
 * show the file name, the masked password and the link status. The procedure must exist before the
 * widgets are built, and its handlers must be set before the model and serial are first passed to
 * it.
 */
#include "calibration/ui/calibration_window.h"

#include "model/base/file_filters.h"
#include "model/base/message_boxes.h"
#include "model/base/prompter.h"
#include "service/ui/link_state_display.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// setMaximumBlockCount drops the oldest lines once the log holds more than this many.
constexpr int kMaxLogLines = 200;

// A disabled cell masks each colour channel with 170, so its colour darkens. For example, invalid
// (255, 142, 142) becomes (170, 138, 138) and not measured (208, 208, 208) becomes (128, 128,
// 128).
QColor StateColor(int state, bool enabled) {
    QColor c = state == csValid ? QColor(100, 255, 100) : state == csInvalid ? QColor(255, 142, 142) : QColor(208, 208, 208);
    if (!enabled) c = QColor(c.red() & 170, c.green() & 170, c.blue() & 170);
    return c;
}

} // namespace

// ---- cell ----

TCalibEdit::TCalibEdit(int index, const TCalibCell& cell, QWidget* parent)
    : QLineEdit(parent), m_index(index), m_output(CalibIsOutputPhase(cell.Phase)) {
    // Only output cells take typed values; input and temperature cells just show what was
    // measured.
    setReadOnly(!m_output);
    // Every cell starts disabled until the procedure's OnEnableCells or OnFocusCell enables it.
    setEnabled(false);
    // The temperature cell is only sized, because a layout places it. The other cells sit at fixed
    // spots inside their phase's group, in rows 24 px apart. For example, output item 2's lower
    // point lands at (88, 116) and input item 2 at (24, 132).
    if (cell.Phase == kCalibTemperaturePhase) {
        setFixedSize(57, 21);
    } else if (m_output) {
        setGeometry(cell.Point == 0 ? 24 : 88, 68 + 24 * cell.Item, 53, 21);
    } else {
        setGeometry(24, 84 + 24 * cell.Item, 57, 21);
    }
    ShowCell(cell);
}

// A focused output cell keeps its text, so a redraw never overwrites what is being typed.
// Otherwise a cell that was never measured and holds 0 shows its default text, and any other cell
// shows its formatted value.
void TCalibEdit::ShowCell(const TCalibCell& cell) {
    if (!hasFocus() || !m_output)
        setText(cell.State == csNotMeasured && cell.Value == 0 ? cell.DefaultText : CalibCellText(cell));
    QPalette p = palette();
    // The focused cell is cyan and bold; the others take their state colour, dimmed when disabled.
    p.setColor(QPalette::Base, hasFocus() ? QColor(23, 255, 255) : StateColor(cell.State, isEnabled()));
    setPalette(p);
    QFont f = font();
    f.setBold(hasFocus());
    setFont(f);
}

// The zero-delay timer moves the cursor to the end only after QLineEdit has finished its own focus
// handling. The procedure is then told which cell became current.
void TCalibEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    QTimer::singleShot(0, this, [this] { end(false); });
    if (OnEntered) OnEntered(m_index);
}

// Only output cells hand their text to the procedure, and only when they lose the focus.
void TCalibEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (m_output && OnLeft) OnLeft(m_index, text());
}

// ---- phase prompt ----

QStringList TFormZkCalibFase::Instructions(int phase) {
    // The first line, the switcher's "no signal" check, is always shown. Phases 0 to 7 then add a
    // jumper line and a source or multimeter line, with phases 3 and 4 sharing theirs. Any other
    // phase, such as the temperature phase, gets only the first line.
    const QString voltageIn = QStringLiteral("Posicione os jumpers para calibração de TENSÃO nas entradas.");
    const QString currentIn = QStringLiteral("Posicione os jumpers para calibração de CORRENTE nas entradas.");
    QStringList lines = {QStringLiteral("Verifique se comutador está na condição \"Sem Sinal\".")};
    switch (phase) {
    case 0: lines << voltageIn << QStringLiteral("Verifique se a fonte de sinal está no modo \"Tensão 2,5 V\"."); break;
    case 1: lines << voltageIn << QStringLiteral("Verifique se a fonte de sinal está no modo \"Tensão 10 V\"."); break;
    case 2: lines << currentIn << QStringLiteral("Verifique se a fonte de sinal está no modo \"Corrente 20 mA\"."); break;
    case 3:
    case 4: lines << voltageIn << QStringLiteral("Verifique se a fonte de sinal está no modo \"Tensão 0 (zero) V\"."); break;
    case 5:
        lines << currentIn << QStringLiteral("Verifique se a fonte de sinal está no modo \"Corrente 0 (zero) mA\".");
        break;
    case 6:
        lines << QStringLiteral("Posicione os jumpers para calibração de TENSÃO nas saídas.")
              << QStringLiteral("Ajuste o multímetro para leitura de voltagem.");
        break;
    case 7:
        lines << QStringLiteral("Posicione os jumpers para calibração de CORRENTE nas saídas.")
              << QStringLiteral("Ajuste o multímetro para leitura de corrente.");
        break;
    default: break;
    }
    return lines;
}

// The phase name, its instructions and the OK note are stacked above the buttons. Accepting or
// rejecting ends the dialog's exec with the matching result.
TFormZkCalibFase::TFormZkCalibFase(int phase, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Mudança de fase"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(CalibPhaseName(phase), this));
    layout->addWidget(new QLabel(Instructions(phase).join(QLatin1Char('\n')), this));
    layout->addWidget(new QLabel(QStringLiteral("Pressione OK após a preparação do Zlk em calibração."), this));
    auto* buttons = new QDialogButtonBox(this);
    // The signal of the switcher at its current phase and item, toggled while the operator prepares.
    auto* signal = buttons->addButton(QStringLiteral("Comutador Com/Sem Sinal"), QDialogButtonBox::ActionRole);
    signal->setObjectName(QStringLiteral("btComutadorSinal"));
    // The toggle does nothing while OnToggleSignal is unset.
    connect(signal, &QPushButton::clicked, this, [this] {
        if (OnToggleSignal) OnToggleSignal();
    });
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancela"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// ---- window ----

QString TFormZkCalibra::DefaultFolder() {
    // The fallback used when the window is given an empty folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Calibracao");
}

TFormZkCalibra::TFormZkCalibra(TZkNetCommVexa* link, const QString& folder, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Calibração"));
    // The procedure is created first, because the builders connect to it and the link display
    // takes its link.
    m_proc = std::make_unique<TCalibProcedure>(link, folder.isEmpty() ? DefaultFolder() : folder);

    auto* top = new QVBoxLayout(this);
    top->addLayout(BuildHeader());
    top->addLayout(BuildPhaseGroups());
    top->addLayout(BuildOptions());
    top->addLayout(BuildButtons());
    top->addWidget(BuildLog());
    // The handlers are set before SetModelAndSerial, so the callbacks it triggers already reach
    // the window.
    FollowProcedure();
    m_proc->SetModelAndSerial(0, QString());
    ShowStates();
    Refresh();
}

// Model, serial number, file, password and status.
QLayout* TFormZkCalibra::BuildHeader() {
    auto* head = new QHBoxLayout;
    m_model = new QComboBox(this);
    m_model->addItems({QStringLiteral("200"), QStringLiteral("201")});
    m_serial = new QLineEdit(this);
    m_file = new QLineEdit(this);
    m_file->setReadOnly(true);
    m_password = new QLabel(this);
    m_status = new QLabel(this);
    head->addWidget(m_model);
    head->addWidget(m_serial);
    head->addWidget(m_file, 1);
    head->addWidget(m_password);
    head->addWidget(m_status);
    // A change to either the combo or the serial text passes both values, with combo index 0
    // standing for "200" and 1 for "201".
    auto modelSerial = [this] { m_proc->SetModelAndSerial(m_model->currentIndex(), m_serial->text()); };
    connect(m_model, &QComboBox::currentIndexChanged, this, modelSerial);
    connect(m_serial, &QLineEdit::textChanged, this, modelSerial);
    return head;
}

// The phases' groups with their cells at their fixed places, and the temperature's buttons.
QLayout* TFormZkCalibra::BuildPhaseGroups() {
    auto* grid = new QGridLayout;
    const TCalibCells cells = CalibCellLayout();
    // Indexed by phase number, so slot 8 stays null and slot 9 holds the temperature group.
    std::array<QGroupBox*, 10> groups{};
    for (int phase : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
        auto* g =
            new QGroupBox(phase == kCalibTemperaturePhase ? QStringLiteral("Temperatura") : CalibPhaseName(phase), this);
        g->setMinimumSize(phase == 6 || phase == 7 ? 150 : 110, phase == kCalibTemperaturePhase ? 60 : 290);
        groups[std::size_t(phase)] = g;
        // Phases 0 to 7 get both buttons; the flag passed to PreparePhaseClick tells the automatic
        // run from the manual one.
        if (phase < 8) {
            m_prepare[std::size_t(phase)] = new QPushButton(QStringLiteral("Prepara Fase"), g);
            m_prepare[std::size_t(phase)]->setGeometry(4, 18, 70, 22);
            m_auto[std::size_t(phase)] = new QPushButton(QStringLiteral("Autom."), g);
            m_auto[std::size_t(phase)]->setGeometry(76, 18, 50, 22);
            connect(m_prepare[std::size_t(phase)], &QPushButton::clicked, this,
                    [this, phase] { m_proc->PreparePhaseClick(phase, false); });
            connect(m_auto[std::size_t(phase)], &QPushButton::clicked, this,
                    [this, phase] { m_proc->PreparePhaseClick(phase, true); });
        }
        // Phase groups take row 0 in the column of their phase, and the temperature group takes
        // row 1, column 0.
        grid->addWidget(g, phase == kCalibTemperaturePhase ? 1 : 0, phase == kCalibTemperaturePhase ? 0 : phase);
    }
    auto* tempLayout = new QHBoxLayout(groups[kCalibTemperaturePhase]);
    for (int i = 0; i < kCalibCellCount; ++i) {
        const TCalibCell& c = cells[std::size_t(i)];
        // Parenting each cell to its phase's group makes the fixed geometry set in TCalibEdit
        // relative to that group.
        auto* edit = new TCalibEdit(i, c, groups[std::size_t(c.Phase)]);
        if (c.Phase == kCalibTemperaturePhase) tempLayout->addWidget(edit);
        edit->OnEntered = [this](int index) { m_proc->CellEntered(index); };
        edit->OnLeft = [this](int index, const QString& text) { m_proc->CellTyped(index, text); };
        // m_cells is indexed like the procedure's cells, which OnCellChanged and OnEnableCells
        // rely on.
        m_cells[std::size_t(i)] = edit;
    }
    m_average = new QPushButton(QStringLiteral("Obter média"), groups[kCalibTemperaturePhase]);
    auto* readNow = new QPushButton(QStringLiteral("Ler valor atual"), groups[kCalibTemperaturePhase]);
    tempLayout->addWidget(m_average);
    tempLayout->addWidget(readNow);
    connect(m_average, &QPushButton::clicked, this, [this] { m_proc->TemperatureAverageClick(); });
    connect(readNow, &QPushButton::clicked, this, [this] { m_proc->TemperatureReadClick(); });
    return grid;
}

// The options of an automatic run.
QLayout* TFormZkCalibra::BuildOptions() {
    auto* options = new QHBoxLayout;
    m_useSwitcher = new QCheckBox(QStringLiteral("Usa comutador automático"), this);
    m_autoPhases = new QCheckBox(QStringLiteral("Avanço automático de fases"), this);
    m_autoInputs = new QCheckBox(QStringLiteral("Entradas automático"), this);
    options->addWidget(m_useSwitcher);
    options->addWidget(m_autoPhases);
    options->addWidget(m_autoInputs);
    auto* stopAuto = new QPushButton(QStringLiteral("Parar Automático"), this);
    options->addWidget(stopAuto);
    connect(stopAuto, &QPushButton::clicked, this, [this] { m_proc->StopAutomatic(); });
    // Only the switcher box updates the procedure as it is toggled; the other two boxes are read
    // when Iniciar is clicked.
    connect(m_useSwitcher, &QCheckBox::toggled, this, [this](bool on) { m_proc->Switcher.InUse = on; });
    return options;
}

// The run's buttons, the switcher's, the serial link's and the link's state.
QLayout* TFormZkCalibra::BuildButtons() {
    auto* buttons = new QHBoxLayout;
    m_load = new QPushButton(QStringLiteral("Carregar Arquivo"), this);
    m_start = new QPushButton(QStringLiteral("&Iniciar"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_gravar = new QPushButton(QStringLiteral("&Gravar"), this);
    for (QPushButton* b : {m_load, m_start, m_cancel, m_gravar}) buttons->addWidget(b);
    auto* switcher = new QGroupBox(QStringLiteral("Comutador"), this);
    auto* sw = new QHBoxLayout(switcher);
    auto* swReset = new QPushButton(QStringLiteral("Reset"), switcher);
    auto* swForce = new QPushButton(QStringLiteral("Força Item Atual"), switcher);
    auto* swPhase = new QPushButton(QStringLiteral("Avança Fase"), switcher);
    auto* swItem = new QPushButton(QStringLiteral("Avança Item"), switcher);
    auto* swSignal = new QPushButton(QStringLiteral("Comutador Com/Sem Sinal"), switcher);
    swSignal->setObjectName(QStringLiteral("btComuFaseVazia"));
    for (QPushButton* b : {swReset, swForce, swPhase, swItem, swSignal}) sw->addWidget(b);
    buttons->addWidget(switcher);
    auto* serialBox = new QGroupBox(QStringLiteral("Serial"), this);
    auto* sl = new QHBoxLayout(serialBox);
    auto* open = new QPushButton(QStringLiteral("Abre"), serialBox);
    auto* close = new QPushButton(QStringLiteral("Fecha"), serialBox);
    m_monit = new QPushButton(QStringLiteral("Monit."), serialBox);
    auto* prog = new QPushButton(QStringLiteral("Prog."), serialBox);
    m_config = new QPushButton(QStringLiteral("Config."), serialBox);
    m_config->setObjectName(QStringLiteral("btConfig"));
    for (QPushButton* b : {open, close, m_config, m_monit, prog}) sl->addWidget(b);
    buttons->addWidget(serialBox);
    // The link's and the controller's state (the controller's shape grey without a link).
    m_states = new TLinkStateDisplay(m_proc->Link(), this);
    m_states->setObjectName(QStringLiteral("gbComunicacaoZlk"));
    buttons->addWidget(m_states);
    connect(m_load, &QPushButton::clicked, this, &TFormZkCalibra::LoadClick);
    connect(m_start, &QPushButton::clicked, this, [this] {
        // All three options are copied again at start, so the run uses the boxes' current state.
        m_proc->Switcher.InUse = m_useSwitcher->isChecked();
        m_proc->AutoInputsOption = m_autoInputs->isChecked();
        m_proc->AutoPhasesOption = m_autoPhases->isChecked();
        // When Start refuses, the focus moves to the serial field.
        if (!m_proc->Start()) m_serial->setFocus();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_proc->CancelClick(); });
    connect(m_gravar, &QPushButton::clicked, this, [this] { m_proc->Gravar(); });
    connect(swReset, &QPushButton::clicked, this, [this] { m_proc->Switcher.Reset(); });
    connect(swForce, &QPushButton::clicked, this, [this] { m_proc->SwitcherForceCurrent(); });
    connect(swPhase, &QPushButton::clicked, this, [this] { m_proc->Switcher.NextPhase(); });
    connect(swItem, &QPushButton::clicked, this, [this] { m_proc->Switcher.NextItem(); });
    connect(swSignal, &QPushButton::clicked, this, [this] { m_proc->Switcher.ToggleSignal(); });
    connect(open, &QPushButton::clicked, this, [this] {
        if (TZkNetCommVexa* l = m_proc->Link()) {
            // The link takes the procedure's model before it opens.
            l->SetModel(m_proc->Model());
            l->SetActive(true);
        }
    });
    connect(close, &QPushButton::clicked, this, [this] {
        if (TZkNetCommVexa* l = m_proc->Link()) l->SetActive(false);
    });
    connect(m_config, &QPushButton::clicked, this, [this] {
        // The link is closed before its settings change; the caller's dialog stores them.
        if (TZkNetCommVexa* l = m_proc->Link()) l->SetActive(false);
        if (OnEditLinkSettings) OnEditLinkSettings();
    });
    // Monitoring and sending the program both go through the procedure.
    connect(m_monit, &QPushButton::clicked, this, [this] { m_proc->StartMonitor(); });
    connect(prog, &QPushButton::clicked, this, [this] { m_proc->SendCleanProgram(); });

    return buttons;
}

QWidget* TFormZkCalibra::BuildLog() {
    auto* logBox = new QGroupBox(QStringLiteral("Relatório de execução"), this);
    auto* ll = new QVBoxLayout(logBox);
    m_log = new QPlainTextEdit(logBox);
    m_log->setReadOnly(true);
    // The cap applies per line, which is why AppendLog splits multi-line text.
    m_log->setMaximumBlockCount(kMaxLogLines);
    auto* clear = new QPushButton(QStringLiteral("Limpar"), logBox);
    ll->addWidget(m_log);
    ll->addWidget(clear);
    connect(clear, &QPushButton::clicked, m_log, &QPlainTextEdit::clear);
    return logBox;
}

// The window follows the procedure: its log, its cells, its phase prompts and the link.
void TFormZkCalibra::FollowProcedure() {
    TCalibProcedure& p = *m_proc;
    p.OnLog = [this](const QString& text) { AppendLog(text); };
    p.OnChanged = [this] { Refresh(); };
    p.OnLinkStatus = [this] {
        ShowStates();
        Refresh();
    };
    p.OnCellChanged = [this](int index) { m_cells[std::size_t(index)]->ShowCell(m_proc->Cells()[std::size_t(index)]); };
    // The given phase's cells and the temperature cell are enabled and all others disabled. Every
    // cell is redrawn because its colour depends on whether it is enabled.
    p.OnEnableCells = [this](int phase) {
        for (TCalibEdit* e : m_cells) {
            const int cellPhase = m_proc->Cells()[std::size_t(e->Index())].Phase;
            e->setEnabled(cellPhase == phase || cellPhase == kCalibTemperaturePhase);
            e->ShowCell(m_proc->Cells()[std::size_t(e->Index())]);
        }
    };
    p.OnFocusCell = [this](int index) {
        TCalibEdit* e = m_cells[std::size_t(index)];
        e->setEnabled(true);
        // A cell that already has the focus gets no new focus-in event, so CellEntered is called
        // directly; otherwise setFocus leads to it through focusInEvent.
        if (e->hasFocus())
            m_proc->CellEntered(index);
        else
            e->setFocus(Qt::OtherFocusReason);
        // Without an active window the focus event never comes: select it directly.
        if (!e->hasFocus()) m_proc->CellEntered(index);
    };
    // exec blocks in a modal loop, and its result tells the procedure whether OK was pressed.
    // deleteLater defers the deletion until control is back in the event loop.
    p.OnPhasePrompt = [this](int phase) {
        auto* prompt = new TFormZkCalibFase(phase, this);
        m_prompt = prompt;
        prompt->OnToggleSignal = [this] { m_proc->Switcher.ToggleSignal(); };
        const bool ok = prompt->exec() == QDialog::Accepted;
        if (TFormZkCalibFase* shown = m_prompt) shown->deleteLater();
        return ok;
    };
    // Rejecting an open prompt ends its exec, so OnPhasePrompt returns false.
    p.OnClosePrompt = [this] {
        if (TFormZkCalibFase* prompt = m_prompt) prompt->reject();
    };
    p.OnBeep = [] { QApplication::beep(); };
}

TFormZkCalibra::~TFormZkCalibra() {
    // An open prompt is rejected so its modal loop ends with the window. The log, change,
    // link-status and cell handlers are then cleared.
    if (TFormZkCalibFase* prompt = m_prompt) prompt->reject();
    m_proc->OnLog = nullptr;
    m_proc->OnChanged = nullptr;
    m_proc->OnLinkStatus = nullptr;
    m_proc->OnCellChanged = nullptr;
}

void TFormZkCalibra::AppendLog(const QString& text) {
    // CR LF is turned into LF before the split, so each line becomes its own block; "a\r\nb" gives
    // two lines.
    for (const QString& line : QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')))
        m_log->appendPlainText(line);
}

void TFormZkCalibra::ShowStates() {
    // With no link, the controller shape is shown grey with no text.
    if (!m_proc->Link()) {
        m_states->ShowControllerText(QString(), Qt::gray);
        return;
    }
    m_states->ShowLinkState();
    m_states->ShowControllerState();
}

void TFormZkCalibra::Refresh() {
    const TCalibProcedure& p = *m_proc;
    // Model, serial, monitor and link settings can change only while the procedure allows setup.
    const bool setup = p.SetupEnabled();
    m_model->setEnabled(setup);
    m_serial->setEnabled(setup);
    m_monit->setEnabled(setup);
    m_config->setEnabled(setup);
    m_start->setEnabled(p.StartEnabled());
    // Loading is also allowed in the loaded state, so another file can replace the one just read.
    m_load->setEnabled(p.StartEnabled() || p.State() == TCalibProcedure::stLoaded);
    for (int phase = 0; phase < 8; ++phase) {
        // Both buttons of a phase share the same condition.
        m_prepare[std::size_t(phase)]->setEnabled(p.PhaseButtonEnabled(phase));
        m_auto[std::size_t(phase)]->setEnabled(p.PhaseButtonEnabled(phase));
    }
    m_average->setEnabled(!p.Averaging());
    m_file->setText(p.FileName());
    // The secondary password is used, never shown.
    m_password->setText(QString(p.Password().size(), QLatin1Char('*')));
    const TZkNetCommVexa* l = p.Link();
    m_status->setText(l ? l->GetLinkStateText().text : QString());
}

void TFormZkCalibra::LoadClick() {
    // The dialog opens in the procedure's folder with the calibration filter. If it is cancelled
    // or the load fails, the window stays as it was.
    FileRequest request;
    request.directory = m_proc->Folder();
    request.filter = DialogFilter(FileFilter::Calibration);
    const QString name = CurrentPrompter().openFileName(request);
    if (name.isEmpty()) return;
    if (!m_proc->LoadFile(name)) return;
    // The blockers stop the combo and serial updates from calling SetModelAndSerial again with the
    // loaded values.
    const QSignalBlocker b1(m_model);
    const QSignalBlocker b2(m_serial);
    // Model 1 (200) selects index 0, and any other model selects index 1.
    m_model->setCurrentIndex(m_proc->Model() == 1 ? 0 : 1);
    m_serial->setText(m_proc->SerialText());
    Refresh();
}
