#pragma once

// The calibration procedure without widgets: window states and phase steps travel as posted
// messages to this object; the window shows what the hooks report and forwards its clicks.

#include "calibration/calibration_record.h"
#include "link/net_comm_vexa.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

// The signal switcher on the RTS line: stepped by pulses of 700 ms (reset to phase 0, item 0,
// signal off), 500 ms (next phase), 300 ms (next item) and 900 ms (signal on/off), each
// followed by a 200 ms wait.
class TCalibSwitcher {
public:
    static constexpr int kResetMs = 700;
    static constexpr int kPhaseMs = 500;
    static constexpr int kItemMs = 300;
    static constexpr int kSignalMs = 900;
    static constexpr int kSettleMs = 200;

    // Sends one pulse of the given length; false when it could not.
    std::function<bool(int ms)> Pulse;
    // Runs after each pulse (the window repaints).
    std::function<void()> OnPulsed;
    bool InUse = false;

    bool Lost() const { return m_phase < 0; }
    int Phase() const { return m_phase; }
    int Item() const { return m_item; }
    bool Signal() const { return m_signal; }
    void SetLost() { m_phase = m_item = -1, m_signal = false; }

    bool Reset();
    bool NextPhase();
    bool NextItem();
    bool ToggleSignal();
    // Moves to the position: without the switcher in use it is only recorded.
    bool MoveTo(int phase, int item, bool signal);

private:
    bool Step(int ms);

    int m_phase = -1;
    int m_item = -1;
    bool m_signal = false;
};

class TCalibProcedure : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint32_t WM_CALIB_STATE = 0x0400 + 1;
    static constexpr std::uint32_t WM_CALIB_STEP = 0x0400 + 2;
    static constexpr std::uint32_t WM_CALIB_TEMPERATURE = 0x0400 + 3;

    enum : int { stIdle = 0, stStarting, stConnecting, stCalibrating, stCancelled, stError, stLoaded };
    enum : int { spWaiting = 0, spPrepare, spSendProgram, spPrompt, spItemChosen, spItemCondition, spReading };

    // Installs its link handlers (calling the previous ones) until destroyed. `folder` holds the
    // .cal files and the calibration program's files.
    TCalibProcedure(TZkNetCommVexa* link, const QString& folder, QObject* parent = nullptr);
    ~TCalibProcedure() override;
    TCalibProcedure(const TCalibProcedure&) = delete;
    TCalibProcedure& operator=(const TCalibProcedure&) = delete;

    // The device descriptions given to the compiler (empty: the compiler's default).
    QString DeviceFileName;
    TCalibSwitcher Switcher;
    // Options of the "Iniciar" click.
    bool AutoInputsOption = false;
    bool AutoPhasesOption = false;

    // Hooks of the window; each runs only when set.
    std::function<void(const QString&)> OnLog;
    std::function<void()> OnChanged; // state, step, model or serial changed
    std::function<void(int cell)> OnCellChanged;
    std::function<void(int phase)> OnEnableCells; // -1: none
    std::function<void(int cell)> OnFocusCell;    // the window focuses it (entering selects it)
    std::function<bool(int phase)> OnPhasePrompt; // the modal phase prompt: true on OK
    std::function<void()> OnClosePrompt;
    std::function<void()> OnBeep;
    std::function<void()> OnLinkStatus;

    // Model index 0 ("200") or 1 ("201") and the serial field.
    void SetModelAndSerial(int modelIndex, const QString& serialText);
    int Model() const { return m_model; }
    std::uint32_t Serial() const { return m_serial; }
    QString SerialText() const { return m_serialText; }
    QString Password() const { return m_password; }
    QString FileName() const { return m_fileName; }
    QString Folder() const { return m_folder; }

    int State() const { return m_state; }
    int Step() const { return m_step; }
    int Phase() const { return m_phase; }
    int Selected() const { return m_selected; }
    bool AutoInputs() const { return m_autoInputs; }
    bool AutoPhases() const { return m_autoPhases; }
    bool Averaging() const { return m_averaging; }
    bool TemperatureRead() const { return m_tempRead; }
    bool FileWithoutPhaseValues() const { return m_fileLoaded && !m_fileHadPhaseValues; }
    const TCalibCells& Cells() const { return m_cells; }
    const TCalibRecord& Record() const { return m_record; }
    TZkNetCommVexa* Link() const { return m_link; }

    // Buttons. Start validates the serial (false: refused, with the message shown).
    bool Start();
    void CancelClick();
    void StopAutomatic() { m_autoInputs = m_autoPhases = false; }
    void PreparePhaseClick(int phase, bool automatic);
    // Entering a cell while calibrating selects it.
    void CellEntered(int cell);
    // An output cell's text after it lost the focus.
    void CellTyped(int cell, const QString& text);
    bool Gravar();
    bool LoadFile(const QString& fileName);
    bool SendCleanProgram();
    bool StartMonitor();
    void TemperatureAverageClick();
    void TemperatureReadClick();
    bool SwitcherForceCurrent() { return MoveSwitcher(m_phase, m_item, Switcher.Signal()); }

    // Which controls are enabled in the current state.
    bool PhaseButtonEnabled(int phase) const;
    bool StartEnabled() const;
    bool SetupEnabled() const; // model, serial, "Config." and "Monit."

    // Posts a state (with a text logged first) or a step.
    void PostState(int state, const QString& text = QString());
    void PostStep(int step, std::intptr_t l = 0);

protected:
    void customEvent(QEvent* event) override;

private:
    void Log(const QString& text);
    void Changed();
    void EnterState(int state, const QString& text);
    void RunStep(int step, std::intptr_t l);
    void StopLink();
    bool OpenLink();
    void ClearAll();
    void SetStep(int step);
    bool MoveSwitcher(int phase, int item, bool signal);
    // The calibration program for a phase (kind 0: the clean program); empty on success, else
    // the message.
    QString BuildAndSendProgram(int phase, int kind);
    void QueueMonitoring();
    void RequestStatus();
    void BlockRead();
    void ControllerInfo();
    void TemperatureTick();
    bool RequestTemperature();
    void Reply(const TZkNetRequest& r);
    bool WriteOutput(int variable, std::uint16_t value);
    void NextAfterCell(int cell);

    QPointer<TZkNetCommVexa> m_link;
    QString m_folder;
    int m_savedModel = 2;
    decltype(TZkNetComm::OnStatus) m_prevStatus;
    decltype(TZkNetComm::OnLinkStateChange) m_prevLinkState;
    decltype(TZkNetComm::OnControllerInfo) m_prevInfo;
    decltype(TZkNetComm::OnBlockRead) m_prevBlockRead;
    decltype(TZkNetComm::OnReply) m_prevReply;

    int m_model = 1;
    std::uint32_t m_serial = 0;
    QString m_serialText;
    QString m_password;
    QString m_fileName;

    TCalibCells m_cells = CalibCellLayout();
    TCalibRecord m_record;
    int m_state = stIdle;
    int m_step = spWaiting;
    int m_phase = -1;
    int m_item = -1;
    int m_point = -1;
    int m_selected = -1;
    bool m_autoInputs = false;
    bool m_autoPhases = false;
    bool m_cancel = false;
    bool m_tempRead = false;
    int m_tempWaitingPhase = -1;
    bool m_averaging = false;
    std::array<int, 10> m_tempSamples{};
    int m_tempCount = 0;
    int m_tempAttempts = 0;
    bool m_tempPausedMonitoring = false;
    std::array<int, 10> m_samples{};
    int m_sampleCount = 0;
    int m_warmUp = 0;
    int m_mean = 0;
    int m_confirmed = 0;
    bool m_fileLoaded = false;
    bool m_fileHadPhaseValues = false;
};
