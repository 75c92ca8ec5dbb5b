/*
 * Runs a controller calibration over a serial or TCP link: it moves an external switcher with RTS
 * pulses, sends a small program for each phase, reads inputs or takes typed outputs into cells,
 * averages a core supply voltage reading, and finally writes the calibration words and a file.
 * TCalibProcedure hooks the link's callbacks, calling the previous handler first and then its own,
 * and restores them when destroyed. States and steps are not entered directly: PostState and
 * PostStep post window messages that customEvent later turns into EnterState and RunStep, so a
 * change never runs inside the caller or a link event. The usual order is Start, then stStarting,
 * stConnecting once a status is asked for, stCalibrating on the first status with a firmware
 * version, then per phase spPrepare, spSendProgram, spPrompt, spItemChosen, spItemCondition and
 * spReading, and finally Gravar.
 */
#include "calibration/calibration_procedure.h"

#include "calibration/logging.h"
#include "compiler/cpl_compiler.h"
#include "compiler/precompiler.h"
#include "compiler/zlq_file.h"
#include "link/net_commands.h"
#include "model/base/byte_io.h"
#include "model/base/calibration_password.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "model/base/rounding.h"
#include "model/diagram/primitive.h"
#include "model/files/page_source.h"
#include "online/hardware_config_state.h"
#include "online/program_image_adapter.h"
#include "online/program_session.h"
#include "platform/clock.h"
#include "platform/file_saver.h"
#include "platform/win_message.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Hardware preset of each phase (0..7) of the hardware dialog's calibration kinds.
constexpr std::array<int, 8> kPhasePreset = {0, 1, 2, 0, 1, 2, 3, 4};
// With 16 elements QueueMonitoring asks for min((2 * 15 + 1 + 1) / 2, 1600) = 16 words, which is
// 16 / 16 + 1 = 2 blocks of 16 words.
constexpr int kElementCount = 16;
// TemperatureTick counts one attempt per tick, about every 50 ms, so averaging gives up after
// roughly 200 ticks, at least 10 seconds.
constexpr int kTemperatureAttempts = 200;
// The RAM words that hold the core supply voltage (the temperature reading).
constexpr std::uint8_t kCoreSupplyWords = 8;
// Reply accepts a RAM read only when both the word count and this address match, so other RAM
// reads on the link are ignored.
constexpr std::uint16_t kCoreSupplyAddress = 0x0156;

// These texts are shared by several paths: the state machine, SendCleanProgram, StartMonitor and
// Gravar.
const QString kPortFailed = QStringLiteral("Falha de abertura da porta serial.");
const QString kPasswordFailed = QStringLiteral("Erro ao enviar senha para Zlk.");
const QString kClearFailed = QStringLiteral("Falha ao limpar setores de calibração.");
const QString kTemperatureFailed = QStringLiteral("Falha ao enviar ajuste de temperatura.");
const QString kOutsideLimits =
    QStringLiteral("ATENÇÃO!\r\nOs valores finais de calibração podem estar fora dos limites considerados normais.");

// Gives the phase after a finished one for automatic phases. After 2 a mdl201 goes on to 3 and any
// other model skips to 6, so a mdl200 runs 0, 1, 2, 6, 7. 7 or above returns -1, which ends the
// run.
int NextPhase(int phase, int model) {
    if (phase == 2) return model == mdl201 ? 3 : 6;
    if (phase >= 7) return -1;
    return phase + 1;
}

} // namespace

// ---- switcher ----

bool TCalibSwitcher::Step(int ms) {
    // An empty Pulse counts as a failed step. OnPulsed and the settle wait run even on failure,
    // and any failure marks the switcher lost, which makes the next MoveTo start from a reset.
    const bool ok = Pulse && Pulse(ms);
    if (OnPulsed) OnPulsed();
    ClockWaitFor(kSettleMs);
    if (!ok) SetLost();
    return ok;
}

// The tracked position goes back to phase 0, item 0, signal off only when the reset pulse
// succeeded.
bool TCalibSwitcher::Reset() {
    if (!Step(kResetMs)) return false;
    m_phase = m_item = 0;
    m_signal = false;
    return true;
}

// A new phase starts at item 0 with the signal off. While the switcher is lost the pulse is still
// sent, but the tracked phase is not moved.
bool TCalibSwitcher::NextPhase() {
    if (!Step(kPhaseMs)) return false;
    if (!Lost()) {
        ++m_phase;
        m_item = 0;
        m_signal = false;
    }
    return true;
}

// Like NextPhase, the item counter moves only while the switcher is not lost.
bool TCalibSwitcher::NextItem() {
    if (!Step(kItemMs)) return false;
    if (!Lost()) ++m_item;
    return true;
}

// The signal flag flips whenever the pulse succeeded, lost or not.
bool TCalibSwitcher::ToggleSignal() {
    if (!Step(kSignalMs)) return false;
    m_signal = !m_signal;
    return true;
}

// When the switcher is not in use only the target is recorded. Going backwards or being lost costs
// a reset and a pulse for every phase from 0; going forwards pulses only the difference. Example:
// from (2, 3) to (4, 1) the phase is larger, so two phase pulses, which reset the item to 0, then
// one item pulse. From (2, 3) to (2, 1) it is a reset, two phase pulses and one item pulse.
bool TCalibSwitcher::MoveTo(int phase, int item, bool signal) {
    if (!InUse) {
        m_phase = phase;
        m_item = item;
        m_signal = signal;
        return true;
    }
    const bool backwards = Lost() || phase < m_phase || (phase == m_phase && item < m_item);
    if (backwards) {
        if (!Reset()) return false;
        for (int i = 0; i < phase; ++i)
            if (!NextPhase()) return false;
    } else {
        for (int i = m_phase; i < phase; ++i)
            if (!NextPhase()) return false;
    }
    for (int i = m_item; i < item; ++i)
        if (!NextItem()) return false;
    // The signal is pulsed only when it differs, and a phase pulse has already cleared it.
    if (m_signal != signal && !ToggleSignal()) return false;
    return true;
}

// ---- procedure ----

TCalibProcedure::TCalibProcedure(TZkNetCommVexa* link, const QString& folder, QObject* parent)
    : QObject(parent), m_link(link), m_folder(folder) {
    // Pulse reads m_link on each call, so it fails rather than dereferencing when there is no
    // link.
    m_record.Clear();
    Switcher.Pulse = [this](int ms) { return m_link && m_link->PulseRTS(ms); };
    // Each handler is saved and then wrapped so that the earlier owner still receives its events
    // first. The destructor puts the saved ones back.
    if (link) {
        m_savedModel = link->Model();
        m_prevStatus = link->OnStatus;
        m_prevLinkState = link->OnLinkStateChange;
        m_prevInfo = link->OnControllerInfo;
        m_prevBlockRead = link->OnBlockRead;
        m_prevReply = link->OnReply;
        link->OnReply = [this](TZkNetComm* sender, TZkNetRequest& r) {
            if (m_prevReply) m_prevReply(sender, r);
            Reply(r);
        };
        link->OnStatus = [this](TZkNetComm* sender, TZkNetStatus status) {
            if (m_prevStatus) m_prevStatus(sender, status);
            if (OnLinkStatus) OnLinkStatus();
        };
        link->OnLinkStateChange = [this](TZkNetComm* sender) {
            if (m_prevLinkState) m_prevLinkState(sender);
            if (OnLinkStatus) OnLinkStatus();
            // A link error is posted only once: while the procedure is already in stError, further
            // error changes of the link post nothing.
            if (sender->LinkState() == lsError && m_state != stError)
                PostState(stError, QStringLiteral("Falha de comunicação com Zlk."));
        };
        link->OnControllerInfo = [this](TZkNetComm* sender) {
            if (m_prevInfo) m_prevInfo(sender);
            ControllerInfo();
        };
        link->OnBlockRead = [this](TZkNetComm* sender) {
            if (m_prevBlockRead) m_prevBlockRead(sender);
            BlockRead();
        };
    }
    // The idle state is posted, so it is entered from the event loop after construction rather
    // than inside the constructor.
    PostState(stIdle);
}

// Closes the link, restores the model it had on construction, stops monitoring and hands the
// callbacks back, so the link stays usable after the procedure is gone.
TCalibProcedure::~TCalibProcedure() {
    if (!m_link) return;
    m_link->SetActive(false);
    m_link->SetModel(m_savedModel);
    m_link->SetMonitoring(false);
    m_link->OnStatus = m_prevStatus;
    m_link->OnLinkStateChange = m_prevLinkState;
    m_link->OnControllerInfo = m_prevInfo;
    m_link->OnBlockRead = m_prevBlockRead;
    m_link->OnReply = m_prevReply;
}

void TCalibProcedure::Log(const QString& text) {
    if (OnLog) OnLog(text);
}

void TCalibProcedure::Changed() {
    if (OnChanged) OnChanged();
}

// Index 0 selects mdl200 and any other index selects mdl201. A serial that is not a number, or is
// zero, clears the file name and the password, and Start then rejects it. Any change takes the
// procedure out of an error state.
void TCalibProcedure::SetModelAndSerial(int modelIndex, const QString& serialText) {
    m_model = modelIndex == 0 ? mdl200 : mdl201;
    m_serialText = serialText;
    bool ok = false;
    const uint n = serialText.trimmed().toUInt(&ok);
    m_serial = ok ? n : 0;
    if (m_serial != 0) {
        m_fileName = QDir(m_folder).filePath(CalibFileName(m_serial, m_model));
        m_password = MakeCalibrationPassword(m_model, m_serial);
    } else {
        m_fileName.clear();
        m_password.clear();
    }
    if (m_state == stError) PostState(stIdle);
    Changed();
}

void TCalibProcedure::PostState(int state, const QString& text) { PostWinMessage(this, WM_CALIB_STATE, state, text); }

// For spItemChosen the parameter carries item * 65536 + point.
void TCalibProcedure::PostStep(int step, std::intptr_t l) { PostWinMessage(this, WM_CALIB_STEP, step, l); }

void TCalibProcedure::customEvent(QEvent* event) {
    if (event->type() != WinMessage::eventType()) return;
    auto* m = static_cast<WinMessage*>(event);
    switch (m->msg) {
    case WM_CALIB_STATE: {
        // any_cast to a pointer gives null when lParam holds no QString, so a state posted without
        // text is entered with an empty one.
        const QString* text = std::any_cast<QString>(&m->lParam);
        EnterState(int(m->wParam), text ? *text : QString());
        break;
    }
    case WM_CALIB_STEP: RunStep(int(m->wParam), std::any_cast<std::intptr_t>(m->lParam)); break;
    case WM_CALIB_TEMPERATURE: TemperatureTick(); break;
    default: break;
    }
}

// A link that is not open is activated and waited for up to 5000 ms. m_link is read again after
// the wait before RTS is cleared and before the result is given.
bool TCalibProcedure::OpenLink() {
    if (!m_link) return false;
    if (!m_link->IsOpen()) {
        m_link->SetActive(true);
        // A TCP connection opens a moment later; a port opens at once or not at all.
        ClockWaitUntil([this] { return !m_link || m_link->IsOpen(); }, 5000);
        if (m_link && m_link->IsOpen()) m_link->ClearRTS(); // opening the port raises RTS
    }
    return m_link && m_link->IsOpen();
}

// The short waits come between deactivating, stopping monitoring and the close prompt.
void TCalibProcedure::StopLink() {
    if (m_link) m_link->SetActive(false);
    ClockWaitFor(50);
    if (m_link) m_link->SetMonitoring(false);
    ClockWaitFor(30);
    if (OnClosePrompt) OnClosePrompt();
}

void TCalibProcedure::SetStep(int step) {
    m_step = step;
    Changed();
}

// The state is stored and announced before its work runs, so handlers called during that work
// already see the new state. Each failure posts stError and returns at once.
void TCalibProcedure::EnterState(int state, const QString& text) {
    if (!text.isEmpty()) Log(text);
    m_state = state;
    Changed();
    switch (state) {
    case stStarting: {
        m_averaging = false;
        m_tempCount = 0;
        if (m_link) m_link->SetModel(m_model);
        if (!OpenLink()) {
            PostState(stError, kPortFailed);
            return;
        }
        m_link->SetMonitoring(false);
        // A switcher in use is reset before the password is sent, so the tracked position starts
        // at phase 0.
        if (Switcher.InUse && !Switcher.Reset()) {
            PostState(stError, QStringLiteral("Erro ao resetar comutador."));
            return;
        }
        if (!m_link->SendPassword(0xAC)) {
            PostState(stError, kPasswordFailed);
            return;
        }
        PostState(stConnecting, QStringLiteral("Iniciando comunicação com Zlk."));
        // stConnecting is left in ControllerInfo when the status reply comes.
        RequestStatus();
        return;
    }
    case stCalibrating: {
        Log(QStringLiteral("Limpando setores da flash e configuração prévia..."));
        // The secondary password must have exactly 7 characters before the controller's
        // calibration is cleared.
        if (m_password.size() != 7) {
            PostState(stError, QStringLiteral("Senha secundária incorreta."));
            return;
        }
        if (!m_link || !m_link->SetControllerPassword(m_password)) {
            PostState(stError, kClearFailed);
            return;
        }
        m_record.Clear();
        // An emptied record is written first: 48 words for mdl200 and 64 for mdl201. A mdl200 also
        // gets its temperature word, one word at address 4208.
        if (!m_link->WriteCalibrationWords(m_record.Words, m_model == mdl200 ? 48 : 64)) {
            PostState(stError, QStringLiteral("Falha ao enviar calibração."));
            return;
        }
        if (m_model == mdl200) {
            Log(QStringLiteral("Limpando ajuste de temperatura (Zlk 200)..."));
            const std::uint16_t word = m_record.Temperature();
            if (!m_link->WriteWordsAt(std::span(&word, 1), 1, 4208)) {
                PostState(stError, kTemperatureFailed);
                return;
            }
        }
        Log(QStringLiteral("Calibrando..."));
        // With automatic phases the run begins at phase 0.
        if (m_autoPhases) PostStep(spPrepare, 0);
        return;
    }
    // A cancel resets the step before stopping the link. An error stops the link first and then
    // beeps.
    case stCancelled:
        SetStep(spWaiting);
        Log(QStringLiteral("CANCELADO!"));
        StopLink();
        return;
    case stError:
        StopLink();
        SetStep(spWaiting);
        Log(QStringLiteral("ERRO!"));
        if (OnBeep) OnBeep();
        return;
    case stLoaded: Log(QStringLiteral("Arquivo carregado")); return;
    default: return;
    }
}

// The old status is cleared first, so ControllerInfo judges only the reply to this request.
void TCalibProcedure::RequestStatus() {
    if (!m_link) return;
    m_link->ClearControllerStatus();
    m_link->SendRequest(StatusRequest(), 0);
}

void TCalibProcedure::ControllerInfo() {
    TZkNetCommVexa* link = m_link;
    if (!link) return;
    const TZkControllerStatus& status = link->ControllerStatus();
    // Error code 8 ends the run with a hint about the model, but not while idle or already in
    // error.
    if (status[csErrorCode] == 8 && m_state != stError && m_state != stIdle) {
        PostState(stError, QStringLiteral("Erro no Zlk - VERIFIQUE INDICAÇÃO DE MODELO DO Zlk.\r\nSe necessário, acione a "
                                          "função \"Prog.\" na caixa \"Zlk\", para enviar um programa limpo."));
        return;
    }
    if (m_state == stConnecting && CplFirmwareVersion(status) != 0) {
        // The state is set at once and not only posted, so a second status that arrives before the
        // posted message cannot post stCalibrating again.
        m_state = stCalibrating; // only the first status moves on
        PostState(stCalibrating);
    }
}

// Returns every cell to the empty layout, sets the phase, item, point and selected indexes to -1
// and notifies each cell.
void TCalibProcedure::ClearAll() {
    m_cells = CalibCellLayout();
    m_record.Clear();
    m_phase = m_item = m_point = -1;
    m_selected = -1;
    m_fileLoaded = m_fileHadPhaseValues = false;
    m_tempRead = false;
    for (int i = 0; i < kCalibCellCount; ++i)
        if (OnCellChanged) OnCellChanged(i);
}

bool TCalibProcedure::Start() {
    const QString serial = m_serialText.trimmed();
    // The serial must be one to five characters, and the check below allows only the digits 0 to
    // 9.
    if (serial.isEmpty() || serial.size() > 5) {
        ShowError(QStringLiteral("Número de série deve ter de um a cinco dígitos."));
        return false;
    }
    if (!std::all_of(serial.begin(), serial.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        ShowError(QStringLiteral("Número de série deve conter apenas dígitos (0 a 9)."));
        return false;
    }
    // Keeping earlier data is offered only after an error or a loaded file. Any other start, or a
    // "no", clears all cells.
    const bool keep =
        (m_state == stError || m_state == stLoaded) &&
        Ask(QStringLiteral("Deseja iniciar a calibração com dados limpos ou continuar?\r\nPressione \"Sim\" para "
                           "continuar sem limpeza."));
    if (!keep) ClearAll();
    // m_state still holds the old state here because stStarting is only posted: after an error the
    // automatic inputs and phases stay off even when their options are set.
    m_autoInputs = m_state != stError && AutoInputsOption;
    m_autoPhases = m_state != stError && AutoPhasesOption;
    m_cancel = false;
    PostState(stStarting);
    return true;
}

// Only a run in progress can be cancelled. m_cancel is what BuildAndSendProgram, BlockRead and
// TemperatureTick check, and the link's current operation is cancelled too.
void TCalibProcedure::CancelClick() {
    if (m_state == stStarting || m_state == stConnecting || m_state == stCalibrating || m_state == stLoaded) {
        m_cancel = true;
        if (m_link) m_link->CancelOperation();
        PostState(stCancelled);
    }
}

void TCalibProcedure::PreparePhaseClick(int phase, bool automatic) {
    m_autoInputs = automatic;
    if (m_state == stCalibrating) PostStep(spPrepare, phase);
}

bool TCalibProcedure::PhaseButtonEnabled(int phase) const {
    if (m_state != stCalibrating || (m_step != spWaiting && m_step != spPrompt && m_step != spReading)) return false;
    // Phases 3 to 5 exist only on mdl201. Every button is off outside stCalibrating or while a
    // step other than waiting, prompt or reading is running.
    return !(phase >= 3 && phase <= 5) || m_model == mdl201;
}

bool TCalibProcedure::StartEnabled() const {
    // A loaded file can be restarted only when it carried phase values.
    if (m_state == stLoaded) return m_fileHadPhaseValues;
    return m_state == stIdle || m_state == stCancelled || m_state == stError;
}

bool TCalibProcedure::SetupEnabled() const { return m_state == stIdle || m_state == stCancelled || m_state == stError; }

bool TCalibProcedure::MoveSwitcher(int phase, int item, bool signal) { return Switcher.MoveTo(phase, item, signal); }

// Steps posted after the run left stCalibrating are dropped. The step is recorded before it runs,
// which CellEntered and the delayed reading check rely on.
void TCalibProcedure::RunStep(int step, std::intptr_t l) {
    if (m_state != stCalibrating) return;
    SetStep(step);
    switch (step) {
    case spPrepare: {
        if (OnEnableCells) OnEnableCells(-1);
        const int phase = int(l);
        // With automatic phases, phases 6 and 7 need the core voltage first. The phase is parked
        // in m_tempWaitingPhase and TemperatureTick posts spPrepare again once the average is
        // taken.
        if ((phase == 6 || phase == 7) && m_autoPhases && !m_tempRead && !m_averaging) {
            m_tempWaitingPhase = phase;
            Log(QStringLiteral("Iniciando leitura da tensão de alimentação do core."));
            TemperatureAverageClick();
            return;
        }
        // The switcher's signal is switched off before the phase changes.
        if (Switcher.InUse && Switcher.Signal() && !Switcher.ToggleSignal()) {
            PostState(stError, QStringLiteral("Erro ao desligar sinal no comutador."));
            return;
        }
        m_phase = phase;
        m_item = 0;
        m_point = 0;
        PostStep(spSendProgram);
        return;
    }
    case spSendProgram: {
        Log(QStringLiteral("Preparando e enviando configuração de hardware para: ") + CalibPhaseName(m_phase));
        if (m_link) m_link->SetMonitoring(false); // the previous phase's reads end before the download
        // The hardware preset comes from kPhasePreset, for example phase 4 gives preset 1 and
        // phase 7 gives 4. A phase outside 0..7 gives -1, which BuildAndSendProgram refuses.
        const QString error =
            BuildAndSendProgram(m_phase, m_phase >= 0 && m_phase < 8 ? kPhasePreset[std::size_t(m_phase)] : -1);
        if (!error.isEmpty()) {
            PostState(stError, error);
            return;
        }
        if (!MoveSwitcher(m_phase, 0, false)) {
            PostState(stError, QStringLiteral("Erro ao posicionar o comutador."));
            return;
        }
        QueueMonitoring();
        PostStep(spPrompt);
        return;
    }
    case spPrompt: {
        // The guard returns if the procedure was destroyed, or left stCalibrating, while
        // OnPhasePrompt ran. A refused prompt cancels. With no prompt handler the phase goes on as
        // if accepted.
        const QPointer<TCalibProcedure> alive(this);
        const bool ok = !OnPhasePrompt || OnPhasePrompt(m_phase);
        if (!alive || m_state != stCalibrating) return;
        if (!ok) {
            PostState(stCancelled);
            return;
        }
        if (OnEnableCells) OnEnableCells(m_phase);
        const int first = CalibFirstCell(m_phase);
        if (OnFocusCell)
            OnFocusCell(first);
        else
            CellEntered(first);
        return;
    }
    case spItemChosen:
        // The packed parameter is split back: 131073 = 2 * 65536 + 1 gives item 2, point 1. The
        // switcher then moves to that item with the signal on.
        m_item = int(l / 65536);
        m_point = int(l % 65536);
        if (!MoveSwitcher(m_phase, m_item, true)) {
            PostState(stError, QStringLiteral("Falha ao posicionar comutador"));
            return;
        }
        PostStep(spItemCondition);
        return;
    case spItemCondition:
        if (m_phase == 6 || m_phase == 7) {
            // Output phases write V(item + 8): point 0 writes 4095, and otherwise phase 6 writes 0
            // and phase 7 writes 819.
            const std::uint16_t value = m_point == 0 ? 4095 : m_phase == 6 ? 0 : 819;
            WriteOutput(m_item + 8, value);
            SetStep(spWaiting); // the operator types the multimeter's value
        } else if (m_phase >= 0 && m_phase <= 5) {
            // The input settles before it is read; the wait does not hold up the link.
            ClockSingleShot(200, this, [this] {
                if (m_state == stCalibrating && m_step == spItemCondition) PostStep(spReading);
            });
        } else {
            PostState(stError, QStringLiteral("Falha ao definir condições específicas do item de calibração."));
        }
        return;
    case spReading:
        if (m_selected < 0) {
            PostState(stError, QStringLiteral("Erro interno - Item de calibração não selecionado."));
            return;
        }
        // Reading only resets the counters; BlockRead takes the samples as monitoring cycles
        // arrive.
        m_sampleCount = m_warmUp = m_confirmed = 0;
        return;
    default: return;
    }
}

bool TCalibProcedure::WriteOutput(int variable, std::uint16_t value) {
    if (!m_link) return false;
    // The output variable "V<n>" is data word n of the calibration program.
    const std::uint8_t bytes[] = {std::uint8_t(value & 0xFF), std::uint8_t(value >> 8)};
    const bool ok = m_link->SendRequest(WriteValueRequest(std::uint16_t(variable), QByteArrayView(bytes, 2)), 0);
    if (!ok) qCWarning(lcCalibration) << "calibration: writing output variable" << variable << "failed";
    return ok;
}

void TCalibProcedure::CellEntered(int cell) {
    // Only the cells before the temperature cell are chosen this way, and only during calibration.
    if (m_state != stCalibrating || cell < 0 || cell >= kCalibTemperatureCell) return;
    if (m_step != spWaiting && m_step != spPrompt) {
        AskWarning(QStringLiteral("Mudanças rápidas entre itens de uma fase podem causar erro no sincronismo dos dados "
                                  "lidos.\r\nPara selecionar um item específico, use o mouse."),
                   0, true);
        return;
    }
    // The cell is selected even when its phase differs. In that case the phase is prepared first
    // and the prompt focuses the phase's first cell.
    m_selected = cell;
    const TCalibCell& c = m_cells[std::size_t(cell)];
    if (c.Phase == m_phase)
        PostStep(spItemChosen, c.Point + 65536 * c.Item);
    else
        PostStep(spPrepare, c.Phase);
}

void TCalibProcedure::CellTyped(int cell, const QString& text) {
    // Only cells of output phases take typed values. Text that does not parse leaves the cell at 0
    // and invalid.
    if (cell < 0 || cell >= kCalibCellCount || !CalibIsOutputPhase(m_cells[std::size_t(cell)].Phase)) return;
    TCalibCell& c = m_cells[std::size_t(cell)];
    if (const auto v = CalibParseTyped(text)) {
        CalibSetValue(c, *v);
    } else {
        c.Value = 0;
        c.State = csInvalid;
    }
    if (OnCellChanged) OnCellChanged(cell);
}

void TCalibProcedure::QueueMonitoring() {
    if (!m_link) return;
    m_link->ClearMonitorList();
    m_link->AddMonitorRequest(StatusRequest(tagCycleStatus));
    const int words = std::min((2 * (kElementCount - 1) + 1 + 1) / 2, 1600);
    const int blocks = words / 16 + 1;
    for (int block = 0; block < blocks; ++block) {
        // The first block carries the first mark and the last block the last mark, and a single
        // block would carry both. BlockRead depends on the last mark ending a cycle.
        std::uint8_t marks = block == 0 ? subTagBlockFirst : 0;
        if (block == blocks - 1) marks = std::uint8_t(marks | subTagBlockLast);
        m_link->AddMonitorRequest(ReadBlockRequest(16, std::uint16_t(16 * block), tagDataBlock, marks));
    }
    m_link->SetMonitoring(true);
}

// The inputs are read from the block area the monitoring's reads fill (the element's byte
// address in it), each time the last block of the cycle arrived.
void TCalibProcedure::BlockRead() {
    // Readings count only while reading a selected cell that has an element, and not after a
    // cancel.
    if (m_state != stCalibrating || m_step != spReading || m_selected < 0 || m_cancel || !m_link) return;
    TCalibCell& cell = m_cells[std::size_t(m_selected)];
    if (cell.Element < 0) return;
    // The element's word sits at byte 2 * Element of the block area and is read as a signed
    // little-endian 16-bit value.
    const int value = std::int16_t(GetU16LE(m_link->BlockArea().data() + 2 * cell.Element));
    const int selected = m_selected;
    auto show = [&](int v) {
        cell.Value = v;
        if (OnCellChanged) OnCellChanged(selected);
    };
    // The first readings are only shown. No pause here: waiting inside the link's event
    // would hold back the link's own receiving.
    if (m_warmUp < 10) {
        // Ten warm-up readings are only shown. Then ten are stored, then their mean is taken, then
        // four more must each lie within 3 of the mean.
        ++m_warmUp;
        show(value);
        return;
    }
    const bool inputs = cell.Phase <= 2;
    // Phases 0 to 2 expect 3800..4090 and the others 0..20. An out-of-range sample marks the cell
    // invalid but sampling goes on.
    const bool outside = inputs ? value < 3800 || value > 4090 : value < 0 || value > 20;
    if (outside) cell.State = csInvalid;
    if (m_sampleCount < 10) {
        m_samples[std::size_t(m_sampleCount++)] = value;
        show(value);
        return;
    }
    if (m_confirmed == 0 && m_sampleCount == 10) {
        const int sum = std::accumulate(m_samples.begin(), m_samples.end(), 0);
        // Input means are rounded half to even, so a sum of 40125 gives 4012.5 and then 4012.
        // Other phases use integer division.
        m_mean = inputs ? int(RoundHalfEven(sum / 10.0)) : sum / 10;
        // m_sampleCount becomes 11, so later readings pass both the storing and the mean branches
        // and go straight to the delta check.
        ++m_sampleCount; // the mean is taken
        show(m_mean);
        return;
    }
    // One reading more than 3 away from the mean ends the run with an error.
    if (std::abs(value - m_mean) > 3) {
        cell.State = csInvalid;
        if (OnCellChanged) OnCellChanged(selected);
        PostState(stError,
                  QStringLiteral("Valor de entrada fora do limite (delta) - Valor lido: ") + QString::number(value));
        SetStep(spWaiting);
        return;
    }
    if (++m_confirmed < 4) return;
    CalibSetValue(cell, m_mean);
    if (OnCellChanged) OnCellChanged(selected);
    SetStep(spWaiting);
    // After four confirmations the mean becomes the cell's value and the step returns to waiting.
    PostStep(spWaiting);
    // The next cell is chosen after the link's event has returned.
    QMetaObject::invokeMethod(
        this, [this, selected] { NextAfterCell(selected); }, Qt::QueuedConnection);
}

// Runs only with automatic inputs. It moves to cell + 1 while the phase has items left, relying on
// a phase's cells being consecutive. After a phase's last item, automatic phases prepare the phase
// NextPhase gives.
void TCalibProcedure::NextAfterCell(int cell) {
    if (!m_autoInputs) return;
    const TCalibCell& c = m_cells[std::size_t(cell)];
    if (c.Item + 1 < CalibPhaseCellCount(c.Phase)) {
        if (OnFocusCell)
            OnFocusCell(cell + 1);
        else
            CellEntered(cell + 1);
        return;
    }
    if (m_autoPhases) {
        const int next = NextPhase(c.Phase, m_model);
        if (next >= 0) PostStep(spPrepare, next);
    }
}

// ---- temperature ----

bool TCalibProcedure::RequestTemperature() {
    // Nothing is sent when the link is closed. The reply is handled in Reply.
    if (!m_link || !m_link->IsOpen()) return false;
    return m_link->SendRequest(ReadRamRequest(kCoreSupplyWords, kCoreSupplyAddress), 0);
}

// The reply of the core supply voltage request: the value in reply bytes 2 and 3.
void TCalibProcedure::Reply(const TZkNetRequest& r) {
    // Only the reply to the core supply request is taken, and only with at least four reply bytes.
    if (r.Command != kCmdReadRam || r.P(1) != kCoreSupplyWords || r.Address() != kCoreSupplyAddress || r.ReplyCount < 4)
        return;
    // Bytes 2 and 3 form the value little-endian. Each reply is shown, but it is kept as a sample
    // only while averaging, up to ten.
    const int value = r.Reply[2] | (r.Reply[3] << 8);
    m_cells[kCalibTemperatureCell].Value = value;
    if (OnCellChanged) OnCellChanged(kCalibTemperatureCell);
    if (m_averaging && m_tempCount < 10) m_tempSamples[std::size_t(m_tempCount++)] = value;
}

void TCalibProcedure::TemperatureAverageClick() {
    TZkNetCommVexa* link = m_link;
    // A second click while averaging does nothing, and so does a click with the link closed.
    if (m_averaging || !link || !link->IsOpen()) return;
    if (OnFocusCell) OnFocusCell(kCalibTemperatureCell);
    m_averaging = true;
    m_tempCount = 0;
    m_tempAttempts = 0;
    // Outside an input reading the monitoring rests while the ten readings are taken.
    m_tempPausedMonitoring = link->Monitoring() && m_step != spReading;
    if (m_tempPausedMonitoring) link->SetMonitoring(false);
    Changed();
    // The loop runs through posted WM_CALIB_TEMPERATURE messages, each handled by TemperatureTick.
    PostWinMessage(this, WM_CALIB_TEMPERATURE);
}

void TCalibProcedure::TemperatureReadClick() {
    if (m_averaging) return;
    RequestTemperature();
}

void TCalibProcedure::TemperatureTick() {
    if (!m_averaging) return;
    TZkNetCommVexa* link = m_link;
    // A cancel, an error, a lost link or more than 200 ticks ends averaging without a value.
    if (!link || m_cancel || m_state == stError || m_state == stCancelled || ++m_tempAttempts > kTemperatureAttempts) {
        qCWarning(lcCalibration) << "calibration: the core supply voltage could not be read";
        m_averaging = false;
        Changed();
        return;
    }
    if (m_tempCount < 10) {
        // While fewer than ten samples are in, a request goes out only when the link is idle, and
        // the next tick is posted 50 ms later.
        if (!link->IsBusy()) RequestTemperature();
        ClockSingleShot(50, this, [this] { PostWinMessage(this, WM_CALIB_TEMPERATURE); });
        return;
    }
    const int sum = std::accumulate(m_tempSamples.begin(), m_tempSamples.end(), 0);
    // The ten samples are rounded half to even: a sum of 12345 gives 1234.5 and then 1234.
    const auto word = std::uint16_t(RoundHalfEven(sum / 10.0));
    m_record.SetTemperature(word);
    CalibSetValue(m_cells[kCalibTemperatureCell], word);
    if (OnCellChanged) OnCellChanged(kCalibTemperatureCell);
    m_averaging = false;
    // Monitoring is resumed only if this averaging paused it.
    if (m_tempPausedMonitoring && m_link) m_link->SetMonitoring(true);
    m_tempPausedMonitoring = false;
    // The first average resumes any phase that spPrepare parked waiting for it.
    if (!m_tempRead) {
        m_tempRead = true;
        if (m_tempWaitingPhase >= 0) {
            PostStep(spPrepare, m_tempWaitingPhase);
            m_tempWaitingPhase = -1;
        }
    }
    Changed();
}

// ---- the calibration program ----

QString TCalibProcedure::BuildAndSendProgram(int phase, int kind) {
    // Saves a hardware configuration for the preset, pre-compiles a one-block page into
    // $CALIBRACAO.zlp, compiles that file and sends the image. An empty result means success.
    // m_cancel is checked after each stage, so a cancel between stages stops before the next one.
    const QString failed = QStringLiteral("ERRO ao enviar programa com configuração de hardware.");
    if (!m_link) return failed;
    TZLQFile zlq;
    const QString zlp = QDir(m_folder).filePath(QStringLiteral("$CALIBRACAO.zlp"));
    QDir().mkpath(m_folder);
    zlq.SetFileName(zlp);
    zlq.SetDefaults();
    // A negative kind fails here: this is where an out-of-range phase from spSendProgram ends.
    if (kind < 0 || !CplHwPresetForCalibration(kind, zlq.Config()))
        return QStringLiteral("ERRO ao gerar configuração de hardware específica para a fase.");
    if (!zlq.SaveToFile()) return QStringLiteral("ERRO ao salvar arquivo ZLQ ") + zlq.FileName();
    if (m_cancel) return QStringLiteral("CANCELADO!");

    TZkPageSource page;
    // The page holds a single primitive with one output pin S on its right side.
    auto primitive = std::make_unique<TZkPrimitive>(&page);
    primitive->Name = QStringLiteral("CALIBRA");
    primitive->Bounds = {0, 0, 6, 4};
    primitive->PrimitiveCode = 130;
    primitive->PrimitiveText = QStringLiteral("TIPO Byte $01");
    TZkConnection* pin = primitive->AddPin();
    pin->Bounds = {6, 2, 6, 2};
    pin->Socket().Name = QStringLiteral("S");
    pin->Socket().Direction = TZkDirection(1);
    pin->Socket().Side = TZkSocket::SideRight;
    page.Children.Add(std::move(primitive));
    TPreCompiler pre;
    pre.AddSource(&page, QDir(m_folder).filePath(QStringLiteral("$CALIBRACAO.zkg")));
    pre.OutputFileName = zlp;
    pre.Execute();
    if (pre.ErrorCount() > 0) {
        for (int i = 0; i < pre.ErrorCount(); ++i)
            qCWarning(lcCalibration) << "calibration program:" << pre.GetError(i)->Text;
        return QStringLiteral("ERRO ao pré-compilar programa para envio.");
    }
    ClockWaitFor(0);
    if (m_cancel) return QStringLiteral("CANCELADO!");

    TCplAeeCompiler compiler;
    if (!DeviceFileName.isEmpty()) compiler.SetDeviceFileName(DeviceFileName);
    QString compilerText;
    // Only the compiler's first message is kept. A thrown error replaces it with the exception's
    // text.
    compiler.SetOnMessage([&compilerText](const QString& text, std::uint32_t, std::uint32_t, int, int) {
        if (compilerText.isEmpty()) compilerText = text;
    });
    compiler.SetFileName(zlp);
    compiler.SetDeviceModel(TZkModel(m_model));
    bool compiled = false;
    try {
        compiled = compiler.Compile();
    } catch (const EZkError& e) {
        qCWarning(lcCalibration) << "calibration program:" << e.message();
        compilerText = e.message();
    } catch (const std::exception& e) {
        qCWarning(lcCalibration) << "calibration program:" << e.what();
        compilerText = QString::fromUtf8(e.what());
    }
    if (!compiled) return QStringLiteral("ERRO ao compilar projeto para a fase: ") + compilerText;
    ClockWaitFor(0);
    if (m_cancel) return QStringLiteral("CANCELADO!");
    (void)phase;
    TCplImageAdapter image(compiler);
    if (!m_link->SendProgram(image)) return failed;
    return QString();
}

bool TCalibProcedure::SendCleanProgram() {
    if (m_link) m_link->SetModel(m_model);
    if (!OpenLink()) {
        ShowError(kPortFailed);
        return false;
    }
    Log(QStringLiteral("Enviando programa e configuração de hardware para limpeza..."));
    // Phase -1 with kind 0 sends the preset-0 configuration outside any calibration run.
    const QString error = BuildAndSendProgram(-1, 0);
    if (!error.isEmpty()) Log(error);
    Log(error.isEmpty() ? QStringLiteral("Programa enviado com sucesso.")
                        : QStringLiteral("Falha ao enviar programa e calibração."));
    return error.isEmpty();
}

// Starts monitoring outside the state machine: model, link, password, then the same monitor list
// as a phase.
bool TCalibProcedure::StartMonitor() {
    if (m_link) m_link->SetModel(m_model);
    if (!OpenLink()) {
        Log(kPortFailed);
        return false;
    }
    if (!m_link->SendPassword(0xAC)) {
        Log(kPasswordFailed);
        return false;
    }
    QueueMonitoring();
    return true;
}

// ---- recording ----

bool TCalibProcedure::Gravar() {
    if (!OpenLink()) {
        PostState(stError, kPortFailed);
        return false;
    }
    TCalibGeneration generation;
    // With measured data, every cell of the model's phases and the temperature cell must be
    // measured before the record is generated. A file that had only raw bytes is sent as loaded
    // once the user agrees.
    if (!FileWithoutPhaseValues()) {
        QList<int> phases = {0, 1, 2};
        if (m_model == mdl201) phases << 3 << 4 << 5;
        phases << 6 << 7;
        for (const int phase : phases) {
            const int first = CalibFirstCell(phase);
            for (int i = 0; i < CalibPhaseCellCount(phase); ++i) {
                if (m_cells[std::size_t(first + i)].State == csNotMeasured) {
                    ShowError(QStringLiteral("Calibração ") + CalibPhaseName(phase) +
                              QStringLiteral(" não está concluída corretamente."));
                    return false;
                }
            }
        }
        if (m_cells[kCalibTemperatureCell].State == csNotMeasured) {
            ShowError(
                QStringLiteral("Leitura da tensão de alimentação do core, para ajuste de temperatura, não foi concluída."));
            return false;
        }
        if (Switcher.InUse) Switcher.Reset();
        generation = CalibGenerate(m_cells, m_model, m_record);
        if (!generation.Ok) {
            ShowError(
                QStringLiteral("Erro ao gerar calibração.\r\nVerifique valores de cada fase ou reinicie a calibração."));
            return false;
        }
        if (generation.TemperatureOutside)
            Log(QStringLiteral("Valor de temperatura do core está fora dos limites aceitáveis"));
        m_link->SetMonitoring(false);
    } else {
        if (!Ask(QStringLiteral("Apenas os valores brutos de calibração (lista de bytes) está disponível para envio.\r\n"
                                "Não será feito recálculo dos bytes de calibração.\r\nEnvia apenas os bytes de calibração "
                                "sem recálculo?")))
            return false;
        generation.OutsideLimits = CalibOutsideLimits(m_record, m_model);
        m_link->SetMonitoring(false);
    }
    // The guard and link check after each wait return if the procedure or the link went away
    // during it.
    const QPointer<TCalibProcedure> alive(this);
    ClockWaitFor(100);
    if (!alive || !m_link) return false;
    m_link->SendPassword(0xAC);
    ClockWaitFor(100);
    if (!alive || !m_link) return false;
    // The controller is stopped and its calibration cleared with the secondary password before the
    // new words and the serial are written.
    m_link->ExecuteRequest(ControlRequest(kCtlStop), 0);
    Log(QStringLiteral("Limpando setor de calibração..."));
    if (!m_link->SetControllerPassword(m_password)) {
        PostState(stError, kClearFailed);
        return false;
    }
    m_record.SetSerial(m_serial);
    Log(QStringLiteral("Enviando nova calibração..."));
    if (!m_link->WriteCalibrationWords(m_record.Words, m_model == mdl200 ? 48 : 64)) {
        PostState(stError, QStringLiteral("Falha ao enviar nova calibração."));
        return false;
    }
    if (m_model == mdl200) {
        Log(QStringLiteral("Enviando ajuste de temperatura (Zlk 200)..."));
        const std::uint16_t word = m_record.Temperature();
        if (!m_link->WriteWordsAt(std::span(&word, 1), 1, 4208)) {
            PostState(stError, kTemperatureFailed);
            return false;
        }
    }
    // The file: an existing one is replaced only when the user agrees.
    bool written = true;
    if (QFileInfo::exists(m_fileName) && !Ask(QStringLiteral("O arquivo de calibração já existe.\r\nDeseja substituí-lo?")))
        written = false;
    if (written) {
        TCalibFileHeader header;
        header.SerialText = m_serialText;
        // The secondary password clears the controller's calibration: it is not written out.
        header.Password = QString(m_password.size(), QLatin1Char('*'));
        header.FileName = QFileInfo(m_fileName).fileName();
        header.Now = SystemClockInUse().now();
        QDir().mkpath(QFileInfo(m_fileName).absolutePath());
        QString reason;
        if (!SaveFileBytes(m_fileName, CalibFileText(header, m_model, m_record, m_cells), &reason)) {
            qCWarning(lcCalibration) << "calibration file" << m_fileName << "not written:" << reason;
            PostState(stError, WithReason(QStringLiteral("Falha ao gravar arquivo de calibração."), reason));
            return false;
        }
        Log(QStringLiteral("Arquivo gravado: ") + m_fileName);
    }
    // Values outside the normal limits still finish the run as idle, with the warning logged and
    // shown.
    if (generation.OutsideLimits) {
        PostState(stIdle, QStringLiteral("Calibração concluída com sucesso.\r\n\r\n") + kOutsideLimits);
        AskWarning(kOutsideLimits, 0, true);
    } else {
        PostState(stIdle, QStringLiteral("Calibração concluída com sucesso."));
    }
    return true;
}

// The model and serial come from the file name and are applied before ClearAll. Files over 1 MiB
// are refused, and a parse failure reports the line reached. The loaded file leaves the procedure
// in stLoaded, from which Start may continue with it.
bool TCalibProcedure::LoadFile(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        ShowError(QStringLiteral("Arquivo não encontrado.\r\n") + fileName);
        return false;
    }
    int model = 0;
    std::uint32_t serial = 0;
    if (!CalibParseFileName(QFileInfo(fileName).fileName(), model, serial)) {
        ShowError(QStringLiteral("Nome de arquivo de calibração incorreto.\r\nNão pode ser decomposto.\r\n") + fileName);
        return false;
    }
    SetModelAndSerial(model == mdl200 ? 0 : 1, QString::number(serial));
    ClearAll();
    QFile file(fileName);
    constexpr qint64 kMaxSize = 1 << 20;
    TCalibFileContents contents;
    contents.Serial = serial;
    int line = 0;
    bool ok = file.open(QIODevice::ReadOnly) && file.size() <= kMaxSize;
    if (ok) ok = CalibParseFileText(file.read(kMaxSize), model, contents, line);
    if (!ok) {
        qCWarning(lcCalibration) << "calibration file" << fileName << "not read at line" << line;
        ShowError(QStringLiteral("Erro ao abrir ou ler arquivo de calibração.\r\n") + fileName +
                  QStringLiteral("\r\nLinha: ") + QString::number(line));
        return false;
    }
    m_cells = contents.Cells;
    m_record = contents.Record;
    m_fileLoaded = true;
    m_fileHadPhaseValues = contents.HadPhaseValues;
    for (int i = 0; i < kCalibCellCount; ++i)
        if (OnCellChanged) OnCellChanged(i);
    PostState(stLoaded);
    return true;
}
