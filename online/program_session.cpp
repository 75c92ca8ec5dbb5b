/*
 * Drives a controller program through open, compile, close and the download of a program or of
 * firmware, and reports everything through the optional hooks. Compile makes the compiler on first
 * use and resets the program and CRC states, and ProgramChanged then recomputes them from the
 * status, program and hardware texts. Both sends run inside RunTransferSteps, which keeps m_busy
 * set for their whole length so that RefuseWhileBusy turns away compile, close, another send and
 * hardware edits. A send stops monitoring, waits for a fresh status, runs its model checks and
 * sends through the link with progress on the gauge. The link is a QPointer and is read again
 * after each step that runs the event loop, since it may be gone afterwards.
 */
#include "online/program_session.h"

#include "link/event_hook.h"
#include "link/net_commands.h"
#include "model/base/errors.h"
#include "model/base/message_boxes.h"
#include "online/logging.h"
#include "online/program_image_adapter.h"
#include "platform/clock.h"

namespace {

// Longest wait, in milliseconds, for the status WaitForStatus asks for; the wait ends earlier once
// the link is idle or gone.
constexpr int kStatusWaitMs = 15000;
constexpr int kMaxImageBlocks = 159; // blocks of 256 words the controller's flash holds

const QString kNotOpen = QStringLiteral("O comunicador não está aberto.");

// Runs a function when the scope ends, however it ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : m_f(std::move(f)) {}
    ~ScopeExit() { m_f(); }
    // Neither copyable nor movable, so the function runs once, from the one object.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F m_f;
};

// Major and two-digit minor: 361 gives "3.61", 509 gives "5.09".
QString VersionText(int version) {
    return QString::number(version / 100) + QLatin1Char('.') + QString::asprintf("%02d", version % 100);
}

} // namespace

int CplFirmwareVersion(const TZkControllerStatus& s) {
    // A character counts only when it is a digit, otherwise as 0: "3","6","1" give 361,
    // "3","x","1" give 301.
    auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
    return digit(s[csFirmware1]) * 100 + digit(s[csFirmware2]) * 10 + digit(s[csFirmware3]);
}

TCplProgramSession::TCplProgramSession(TZkNetCommVexa* link) : m_link(link) {
    // A null link, or one reporting model 0, leaves the session on mdl201.
    m_deviceModel = link && link->Model() != 0 ? TZkModel(link->Model()) : TZkModel(mdl201);
}

TCplProgramSession::~TCplProgramSession() = default;

bool TCplProgramSession::HaveStatus() const { return m_link && m_link->IsOpen() && m_link->StatusTime().isValid(); }

TCplStatusTexts TCplProgramSession::StatusTexts(std::uint32_t cycleInterval) const {
    // Without a status held, the texts are built from a default status with the first argument
    // false.
    const TZkNetCommVexa* link = HaveStatus() ? m_link.data() : nullptr;
    return CplStatusTexts(link != nullptr, link ? link->ControllerStatus() : TZkControllerStatus{}, m_deviceModel,
                          link && link->DisplayExpansion(), cycleInterval);
}

TCplProgramTexts TCplProgramSession::ProgramTexts() const {
    TZkCompileStats stats;
    if (m_compiler) m_compiler->GetStatistics(stats);
    // The program counts as valid only with a compiler and a valid program state; without a
    // compiler the CRC is 0.
    return CplProgramTexts(m_compiler && CplProgramValid(m_programState), m_compiler ? m_compiler->GetProgramCRC() : 0,
                           stats);
}

TCplHardwareTexts TCplProgramSession::HardwareTexts() const {
    TZkHardwareConfig hw;
    if (m_compiler) m_compiler->GetHwConfig(hw);
    return CplHardwareTexts(m_compiler && CplProgramValid(m_programState), hw);
}

bool TCplProgramSession::RefreshCrcState() {
    const TCplStatusTexts status = StatusTexts();
    // Compares the controller's CRC from the status texts with the local one. The address mismatch
    // is recomputed on every call, even when the CRC state stays the same.
    const TCplCrcState state = CplCrcState(status.remoteCrc, ProgramTexts().localCrc);
    m_netAddressMismatch = CplNetAddressMismatch(m_programState, status.netAddress, HardwareTexts().netAddress);
    if (state == m_crcState) return false;
    m_crcState = state;
    // Only with a status held does a changed CRC state mark the element lists for rebuilding.
    if (HaveStatus()) m_rebuildPending = true;
    return true;
}

void TCplProgramSession::ProgramChanged() {
    // The CRC state is recomputed before the hook runs, so the window reads the new state.
    RefreshCrcState();
    if (OnProgramChanged) OnProgramChanged();
}

void TCplProgramSession::Gauge(bool visible, int maximum, int position) {
    if (OnGauge) OnGauge(visible, maximum, position);
}

void TCplProgramSession::CompilerMessage(const QString& text, const TCplMessageRef& ref, int kind) {
    if (OnCompilerMessage) OnCompilerMessage(text, ref, kind);
}

void TCplProgramSession::OpenProgram(const QString& fileName) {
    m_fileName = fileName;
    if (OnFileChanged) OnFileChanged();
    Compile();
}

bool TCplProgramSession::Compile() {
    // A transfer waits inside this session while messages run; the program it sends must not
    // change under it.
    if (RefuseWhileBusy("compile")) return false;
    if (OnBusyShow) OnBusyShow(QStringLiteral("Compilando."));
    // The busy window closes on every way out, the early ones included.
    ScopeExit closeBusy([this] {
        if (OnBusyClose) OnBusyClose();
    });
    // Made once per session, on the first compile, and kept for later ones; its messages carry
    // page and block ids, passed on as a TCplMessageRef.
    if (!m_compiler) {
        m_compiler = std::make_unique<TCplAeeCompiler>();
        if (!DeviceFileName.isEmpty()) m_compiler->SetDeviceFileName(DeviceFileName);
        m_compiler->SetOnMessage(
            [this](const QString& text, std::uint32_t blockId, std::uint32_t pageId, int, int severity) {
                CompilerMessage(text, TCplMessageRef{pageId, blockId}, severity);
            });
    }
    // No file: the compiler now exists, nothing is compiled, and the busy window still closes.
    if (m_fileName.isEmpty()) return false;
    // A program of another model is compiled for the connected model; the warning only informs.
    if (m_programState == psOtherModel) {
        AskWarning(QStringLiteral("Para gerar um programa compatível com o dispositivo conectado, o compilador será "
                                  "automaticamente configurado para (") +
                       ZkModelName(m_deviceModel, false) +
                       QStringLiteral(").\r\nEssa alteração é transitória e independente da definição de dispositivo "
                                      "alvo no editor, que não será modificada."),
                   0, true);
    }
    m_compiler->SetFileName(m_fileName);
    m_compiler->SetDeviceModel(m_deviceModel);
    if (m_link) m_link->SetModel(m_deviceModel);
    // Reset before compiling, so a compile that throws ends as psCompileErrors with no CRC state
    // or mismatch left from before.
    m_programState = psNoProgram;
    m_crcState = crcNone;
    m_netAddressMismatch = false;
    if (OnClearMessages) OnClearMessages();
    bool result = true;
    bool ok = false;
    // The return value tells whether compiling ran without an exception; whether the program
    // compiled goes to OnCompiled and the program state.
    try {
        ok = m_compiler->Compile();
    } catch (const EZkError& e) {
        qCWarning(lcOnline) << "compile failed:" << e.message();
        ShowError(e.message());
        result = false;
    } catch (const std::exception& e) {
        qCWarning(lcOnline) << "compile failed:" << e.what();
        ShowError(QString::fromUtf8(e.what()));
        result = false;
    }
    m_programState = ok ? psCompiled : psCompileErrors;
    if (OnCompiled) OnCompiled(ok);
    ProgramChanged();
    return result;
}

void TCplProgramSession::CloseProgram() {
    // Without a compiler no program was ever opened. The compiler itself is kept on close.
    if (!m_compiler || RefuseWhileBusy("close")) return;
    m_programState = psNoProgram;
    m_fileName.clear();
    m_netAddressMismatch = false;
    if (OnFileChanged) OnFileChanged();
    ProgramChanged();
}

void TCplProgramSession::SetDeviceModel(TZkModel model) {
    // Only an open program can be of another model.
    if (m_compiler && !m_fileName.isEmpty() && m_compiler->DeviceModel() != model) {
        // The next compile warns and builds for the new model.
        m_programState = psOtherModel;
        ProgramChanged();
    }
    // Set after the check above, which compares against the compiler's old model.
    m_deviceModel = model;
    if (m_compiler) m_compiler->SetDeviceModel(model);
    if (m_link) m_link->SetModel(model);
}

void TCplProgramSession::CancelSend() {
    // Only a running transfer is cancelled; otherwise nothing happens.
    if (m_link && m_busy) m_link->CancelOperation();
}

bool TCplProgramSession::WaitForStatus() {
    // Asks for a status and runs the event loop until the link is idle, gone, or 15 seconds pass.
    // With a closed link nothing is sent, and the result rests only on the link's status time.
    if (!m_link) return false;
    if (m_link->IsOpen()) {
        m_link->SendRequest(StatusRequest(), 0);
        ClockWaitUntil(
            [this] {
                // Read again on each poll, because the event loop may delete the link.
                const TZkNetCommVexa* link = m_link;
                return !link || !link->IsBusy();
            },
            kStatusWaitMs);
    }
    const TZkNetCommVexa* link = m_link;
    return link && link->StatusTime().isValid();
}

bool TCplProgramSession::RefuseWhileBusy(const char* what) const {
    if (!m_busy) return false;
    qCWarning(lcOnline) << "refused while a transfer runs:" << what;
    return true;
}

// The checks and questions before a firmware send; false when it must not go ahead.
bool TCplProgramSession::CheckFirmwareSend(const TZkControllerStatus& status, TZkModel connected, const QString& address) {
    Gauge(true, 0, 0);
    if (!m_link->IsOpen()) {
        ShowError(kNotOpen);
        return false;
    }
    // carried is the version that would be sent and floor the highest version refused. On model
    // 201, 360 and below are refused, 361 to 386 go on, and 387 or above asks first.
    const int version = CplFirmwareVersion(status);
    int carried = 0, floor = 0;
    QString name;
    if (connected == mdl201) {
        carried = 387, floor = 360, name = QStringLiteral("Zlk201");
    } else if (connected == mdl300) {
        carried = 511, floor = 509, name = QStringLiteral("Zlk300");
    }
    // Any other model has no firmware to send.
    if (carried == 0) {
        ShowError(
            QStringLiteral("A atualização de firmware está disponível\r\napenas para controladores Zlk201 "
                           "ou Zlk300.\r\n"));
        return false;
    }
    if (version <= floor) {
        ShowError(QStringLiteral("A atualização de firmware está disponível para\r\ncontroladores ") + name +
                  (connected == mdl201 ? QStringLiteral(" versão 3.61 ou superior.\r\n")
                                       : QStringLiteral(" versão 5.10 ou superior.\r\n")));
        return false;
    }
    // The controller already has the sent version or a newer one: 387 or 390 on model 201 asks,
    // 386 does not.
    if (version > carried - 1 &&
        !Ask(QStringLiteral("O controlador ") + name +
                 QStringLiteral(" conectado ao Vexa possui\r\nversão igual "
                                "ou superior à usada no Vexa (v") +
                 VersionText(carried) +
                 QStringLiteral(").\r\nDeseja prosseguir mesmo assim com transmissão\r\nde firmware? "),
             0, true, false))
        return false;
    // The final confirmation, with both versions and the address, shows only when WarnBeforeSend
    // is set.
    if (WarnBeforeSend &&
        !Ask(QStringLiteral("Transmissão de firmware versão ") + VersionText(carried) + QStringLiteral("\r\npara ") + name +
                 QStringLiteral(" com firmware versão ") + VersionText(version) + QStringLiteral("\r\nno endereço ZKNET: ") +
                 address + QStringLiteral(". Confirma?"),
             0, true, false))
        return false;
    return true;
}

// The checks, questions and recompile before a program send; false when it must not go ahead.
bool TCplProgramSession::PrepareProgramSend(TZkModel connected, TZkModel noted) {
    // A model change since the compile, or a program already marked for another model, switches to
    // the connected model and recompiles only if the user agrees.
    if (connected != noted || m_programState == psOtherModel) {
        SetDeviceModel(connected);
        if (!Ask(QStringLiteral("Esse programa foi originalmente compilado para modelo de Zlk diferente do "
                                "atualmente conectado.\r\n\r\nO Vexa foi agora automaticamente configurado para "
                                "o Zlk alvo (") +
                     ZkModelName(connected, false) + QStringLiteral(").\r\nDeseja recompilar e reiniciar o envio?"),
                 0, true, true))
            return false;
        m_busy = false; // the recompile asked for belongs to this send
        // Compile refuses while busy, hence the lowered flag; it is raised again before a failed
        // recompile returns.
        const bool compiled = Compile();
        m_busy = true;
        if (!compiled) return false;
    }
    Gauge(true, 0, 0);
    // Checked after any recompile: a program with errors or an empty image is not sent.
    if (!CplProgramValid(m_programState) || !m_compiler || m_compiler->GetImageWordCount() == 0) {
        ShowError(QStringLiteral("Programa não compilado ou com erro."));
        return false;
    }
    if (!m_link->IsOpen()) {
        ShowError(kNotOpen);
        return false;
    }
    // The link's own cycle stops before the download.
    m_link->Stop();
    TZkHardwareConfig hw;
    m_compiler->GetHwConfig(hw);
    // With flag bit 0x10 set, the user is asked about the RS232/CTS setting before going on.
    if ((hw.IoFlags & 0x10) &&
        !Ask(QStringLiteral("A configuração de RS232/CTS do programa sendo enviado forçará o Zlk a responder "
                            "pela RS232 apenas se a linha de CTS estiver ativa.\r\nDeseja continuar?"),
             0, true, false))
        return false;
    // The record is read again after the bit is set, so the serial check sees the record as it
    // will be sent.
    m_compiler->SetHwConfigBit12();
    m_compiler->GetHwConfig(hw);
    const std::uint16_t serial = hw.SerialFormat;
    // The format counts as conventional only with both bits of 0x3000 set and its low four bits at
    // least 2; any other value asks first.
    if (((serial & 0x3000) != 0x3000 || (serial & 0x0F) < 2) &&
        !Ask(QStringLiteral("A configuração de RS232 (baudrate, etc) não está em formato convencional.\r\n"
                            "Deseja continuar?"),
             0, true, false))
        return false;
    // Whole 256-word blocks: 40960 words give 160 and are refused, 40704 give 159 and pass.
    if (m_compiler->GetImageWordCount() / 256 > kMaxImageBlocks) {
        ShowError(QStringLiteral("Não pode enviar. Tamanho total excede memória FLASH disponível."));
        return false;
    }
    return true;
}

bool TCplProgramSession::SendProgram() {
    if (RefuseWhileBusy("send")) return false;
    // Only whether the send may go ahead is used here; the address text matters for firmware.
    if (!ConfirmTransfer(QStringLiteral("Confirma envio do programa para o Zlk\r\nno endereço ZKNET: "))) return false;
    // The model the program was compiled for, taken before the steps; without a compiler, the
    // session's model.
    const TZkModel noted = m_compiler ? m_compiler->DeviceModel() : m_deviceModel;
    return RunTransferSteps([&] {
        const std::optional<TZkControllerStatus> status = StatusBeforeTransfer();
        if (!status) return false;
        // The connected model comes from the status's hardware code; PrepareProgramSend compares
        // it with the noted model.
        if (!PrepareProgramSend(ZkModelFromId((*status)[csHardwareCode]), noted)) return false;
        // Read again: the status wait and the questions ran the event loop.
        TZkNetCommVexa* link = TransferLink();
        if (!link) return false;
        Gauge(true, 0, 0);
        // Kept so that a failed send puts back the state the program had.
        const TCplProgramState previous = m_programState;
        // Refers to the compiler's image and lives only for this send.
        TCplImageAdapter image(*m_compiler);
        if (!SendWithGauge(*link, [&] { return link->SendProgram(image); }))
            return TransferFailed(QStringLiteral("Erro no envio do programa."), previous);
        if (ShowSendSuccess) ShowInfo(QStringLiteral("Programa enviado com sucesso."));
        m_programState = psSent;
        TransferDone();
        return true;
    });
}

bool TCplProgramSession::SendFirmware() {
    if (RefuseWhileBusy("firmware")) return false;
    const std::optional<QString> address = ConfirmTransfer(
        QStringLiteral("Atenção: Esta operação não pode ser interrompida!\r\nConfirma envio de firmware para o Zlk\r\n"
                       "no endereço ZKNET: "));
    if (!address) return false;
    return RunTransferSteps([&] {
        const std::optional<TZkControllerStatus> status = StatusBeforeTransfer();
        if (!status) return false;
        const TZkModel connected = ZkModelFromId((*status)[csHardwareCode]);
        if (!CheckFirmwareSend(*status, connected, *address)) return false;
        TZkNetCommVexa* link = TransferLink();
        if (!link) return false;
        // Firmware stops the link's cycle here, as PrepareProgramSend does for a program.
        link->Stop();
        Gauge(true, 0, 0);
        const TCplProgramState previous = m_programState;
        // Model 201 takes SendFirmwareA, model 300 SendFirmwareB; CheckFirmwareSend has already
        // turned away every other model.
        if (!SendWithGauge(*link, [&] { return connected == mdl201 ? link->SendFirmwareA() : link->SendFirmwareB(); }))
            return TransferFailed(QStringLiteral("Erro no envio de firmware."), previous);
        if (ShowSendSuccess) ShowInfo(QStringLiteral("Firmware enviado com sucesso."));
        // Firmware leaves the program state alone unless a program is held.
        if (CplProgramValid(m_programState)) m_programState = psSent;
        TransferDone();
        return true;
    });
}

TZkNetCommVexa* TCplProgramSession::TransferLink() {
    TZkNetCommVexa* link = m_link;
    if (!link) ShowError(kNotOpen);
    return link;
}

std::optional<QString> TCplProgramSession::ConfirmTransfer(const QString& question) {
    const TZkNetCommVexa* link = TransferLink();
    if (!link) return std::nullopt;
    // The same address text appears in the question and is returned for the firmware confirmation.
    const QString address = QString::number(link->NetAddress());
    // With WarnBeforeSend off, the send goes ahead without asking.
    if (WarnBeforeSend && !Ask(question + address + QStringLiteral("?"), 0, true, false)) return std::nullopt;
    return address;
}

bool TCplProgramSession::RunTransferSteps(const std::function<bool()>& steps) {
    // Busy from the start, so anything the steps trigger through the event loop is refused. The
    // scope exit hides the gauge and clears the flag on every way out, exceptions included.
    m_busy = true;
    ScopeExit done([this] {
        Gauge(false, 0, 0);
        m_busy = false;
    });
    try {
        return steps();
    } catch (const EZkError& e) {
        qCWarning(lcOnline) << "transfer failed:" << e.message();
        ShowError(e.message());
    } catch (const std::exception& e) {
        qCWarning(lcOnline) << "transfer failed:" << e.what();
        ShowError(QString::fromUtf8(e.what()));
    }
    // Reached only after an exception; the steps' own results return from inside the try.
    return false;
}

std::optional<TZkControllerStatus> TCplProgramSession::StatusBeforeTransfer() {
    // The window's monitoring stops first; the gauge shows 2 of 10 while the status is awaited.
    if (OnStopMonitoring) OnStopMonitoring();
    Gauge(true, 10, 2);
    const bool received = WaitForStatus();
    const TZkNetCommVexa* link = m_link; // the wait ran the event loop
    if (!received || !link) {
        ShowError(
            QStringLiteral("Não foi possível obter o status do Zlk.\r\nVerifique a comunicação e envie a "
                           "senha de programação, se necessário."));
        return std::nullopt;
    }
    return link->ControllerStatus();
}

bool TCplProgramSession::SendWithGauge(TZkNetCommVexa& link, const std::function<bool()>& send) {
    // The progress hook is held by a scoped object and spans only the send.
    ScopedEventHook<void(TZkNetComm*, int, int)> progress(
        link.OnProgress, [this](TZkNetComm*, int total, int position) { Gauge(true, total, position); });
    return send();
}

bool TCplProgramSession::TransferFailed(const QString& text, TCplProgramState previous) {
    ShowError(text);
    // Put back before ProgramChanged, so the pages show the program as it was before the send.
    m_programState = previous;
    ProgramChanged();
    return false;
}

void TCplProgramSession::TransferDone() {
    ProgramChanged();
    TZkNetCommVexa* link = m_link;
    // A monitoring link requests the status in its cycle; otherwise one request is sent here.
    if (link && link->IsOpen() && !link->Monitoring()) link->SendRequest(StatusRequest(), 0);
    m_rebuildPending = true;
}

bool TCplProgramSession::ConfigHardware(bool showMessage, const std::function<bool(TZkHardwareConfig&)>& edit) {
    if (RefuseWhileBusy("hardware")) return false;
    // An open program is required; showMessage only chooses whether the error is shown.
    if (!m_compiler || m_fileName.isEmpty()) {
        if (showMessage)
            ShowError(QStringLiteral("Para configurar o hardware é preciso que um programa esteja aberto no compilador."));
        return false;
    }
    TZkHardwareConfig hw;
    m_compiler->GetHwConfig(hw);
    // No edit function, or a cancelled edit, changes nothing.
    if (!edit || !edit(hw)) return false;
    // A failed save below returns before the compile, with the compiler already holding the new
    // record.
    m_compiler->SetHwConfig(hw);
    TZLQFile file;
    file.SetFileName(m_fileName);
    file.Config() = hw;
    if (!file.SaveToFile()) return false;
    // The compile's result is the edit's result.
    return Compile();
}
