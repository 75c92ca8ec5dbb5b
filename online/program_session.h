#pragma once

// The program side of the compile and interface window: the program and CRC states, open,
// compile, close, the checks before a download and the download of a program or of firmware
// through the link. The window (online/ui) shows what this reports through its hooks; the
// session itself has no widgets, so the whole flow runs in tests against the simulated
// controller.

#include "compiler/cpl_compiler.h"
#include "link/net_comm_vexa.h"
#include "online/compile_window_texts.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The source of a compiler message: page and block identities, never a pointer.
struct TCplMessageRef {
    std::uint32_t PageId = 0;
    std::uint32_t BlockId = 0;
    bool IsSet() const { return PageId != 0 || BlockId != 0; }
};

class TCplProgramSession {
public:
    // The link may be null (no controller actions then).
    explicit TCplProgramSession(TZkNetCommVexa* link);
    ~TCplProgramSession();
    TCplProgramSession(const TCplProgramSession&) = delete;
    TCplProgramSession& operator=(const TCplProgramSession&) = delete;

    // Options of the user configuration: confirm before a download, tell when it succeeded.
    bool WarnBeforeSend = true;
    bool ShowSendSuccess = true;
    // The device description file given to a compiler this session makes (empty: default).
    QString DeviceFileName;

    // Hooks of the window; each runs only when set.
    std::function<void(const QString& text)> OnBusyShow;
    std::function<void()> OnBusyClose;
    std::function<void()> OnClearMessages;
    std::function<void(const QString& text, const TCplMessageRef& ref, int kind)> OnCompilerMessage;
    // After a compile: true brings the Status page to the front, false the messages.
    std::function<void(bool ok)> OnCompiled;
    // Program state, Programa page and hardware summary changed.
    std::function<void()> OnProgramChanged;
    // The transfer gauge: visible, maximum, position.
    std::function<void(bool visible, int maximum, int position)> OnGauge;
    // The window's own monitoring must stop (a download is about to run).
    std::function<void()> OnStopMonitoring;
    // The caption's file part changed.
    std::function<void()> OnFileChanged;

    void OpenProgram(const QString& fileName);
    bool Compile();
    void CloseProgram();
    bool SendProgram();
    bool SendFirmware();
    void CancelSend();
    void SetDeviceModel(TZkModel model);
    // Edits the program's hardware record with `edit` (the dialog; false = cancelled), then puts it
    // into the compiler, saves the .zlq beside the program and compiles again.
    bool ConfigHardware(bool showMessage, const std::function<bool(TZkHardwareConfig&)>& edit);

    TCplProgramState ProgramState() const { return m_programState; }
    TCplCrcState CrcState() const { return m_crcState; }
    bool NetAddressMismatch() const { return m_netAddressMismatch; }
    const QString& ProgramFileName() const { return m_fileName; }
    bool Busy() const { return m_busy; }
    bool RebuildPending() const { return m_rebuildPending; }
    void SetRebuildPending(bool on) { m_rebuildPending = on; }
    TZkModel DeviceModel() const { return m_deviceModel; }
    TCplAeeCompiler* Compiler() const { return m_compiler.get(); }
    TZkNetCommVexa* Link() const { return m_link; }
    // An open link holding a controller status.
    bool HaveStatus() const;

    // The page texts as they stand.
    TCplStatusTexts StatusTexts(std::uint32_t cycleInterval = 0) const;
    TCplProgramTexts ProgramTexts() const;
    TCplHardwareTexts HardwareTexts() const;
    // Recomputes the CRC state and the address mismatch from the page texts; true when the CRC
    // state changed (with a status held, the element lists are then to be rebuilt).
    bool RefreshCrcState();

private:
    // The steps both transfers share. The link, or null with the error shown; read again after
    // each step that runs the event loop, in which the link may go.
    TZkNetCommVexa* TransferLink();
    // With an open link, asks `question` followed by the controller's network address (when the
    // option asks for it); the address as text when the send may go ahead.
    std::optional<QString> ConfirmTransfer(const QString& question);
    // Runs a transfer's steps with the session busy, hides the gauge at the end and shows an
    // exception as an error.
    bool RunTransferSteps(const std::function<bool()>& steps);
    // Stops the window's monitoring and waits for a fresh controller status; none (the error
    // shown) when it does not come.
    std::optional<TZkControllerStatus> StatusBeforeTransfer();
    // Runs the link's send with its progress on the gauge.
    bool SendWithGauge(TZkNetCommVexa& link, const std::function<bool()>& send);
    // A send that failed: the error, and the program state it had before.
    bool TransferFailed(const QString& text, TCplProgramState previous);
    // A send that succeeded, after its own message and state: the pages, a status request when
    // monitoring does not ask for one, and the element lists rebuilt.
    void TransferDone();
    bool CheckFirmwareSend(const TZkControllerStatus& status, TZkModel connected, const QString& address);
    bool PrepareProgramSend(TZkModel connected, TZkModel noted);
    // True (and logged) while a transfer runs: nothing else may start meanwhile.
    bool RefuseWhileBusy(const char* what) const;
    bool WaitForStatus();
    void Gauge(bool visible, int maximum, int position);
    void ProgramChanged();
    void CompilerMessage(const QString& text, const TCplMessageRef& ref, int kind);

    QPointer<TZkNetCommVexa> m_link;
    std::unique_ptr<TCplAeeCompiler> m_compiler;
    TCplProgramState m_programState = psNoProgram;
    TCplCrcState m_crcState = crcNone;
    bool m_netAddressMismatch = false;
    QString m_fileName;
    bool m_busy = false;
    bool m_rebuildPending = false;
    TZkModel m_deviceModel = mdl201;
};

// Firmware versions: the number formed by the status's three version characters (3.61 is 361).
int CplFirmwareVersion(const TZkControllerStatus& status);
