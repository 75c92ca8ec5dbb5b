/*
 * Runs the controller's long link operations over the base communicator: the program download, the
 * password and parameter writes, and the firmware send. SendProgram clears the cancel flag, then
 * RunDownload chains programming mode, sector erase, image chunks, the header word and the
 * hardware configuration. Each step is a helper that returns false on failure or cancel. Every
 * request is built in link/net_commands and sent through RunStep; on any result but Done the step
 * calls FailStep and returns false. CancelOperation only sets a flag that the loops test between
 * requests, so a cancel takes effect at the next check, not in the middle of a request.
 */
#include "link/net_comm_vexa.h"

#include "link/access_password.h"
#include "link/logging.h"
#include "link/net_commands.h"
#include "model/base/message_boxes.h"

#include <algorithm>
#include <array>

// Example: model 1 puts the image at byte 0x1200, model 3 at 0x3000, and every other model value
// at 0x3100.
std::uint16_t TZkNetCommVexa::ProgramFlashStart(int model) { return model == 1 ? 0x1200 : model == 3 ? 0x3000 : 0x3100; }

void TZkNetCommVexa::CancelOperation() {
    // A second cancel returns here, so the warning is shown at most once until ResetCancel clears
    // the flag.
    if (m_cancel) return;
    if (LinkState() == lsLongOperation)
        AskWarning(QStringLiteral("A comunicação será cancelada.\r\nO Zlk poderá ficar instável."), 0, true);
    m_cancel = true;
}

bool TZkNetCommVexa::SendProgram(IProgramImage& image) {
    // Cleared first, so a cancel left over from an earlier operation does not stop this download
    // at its first check.
    ResetCancel();
    // Refused while another long operation runs; `programming` stays false, so the caller shows no
    // warning.
    if (LinkState() == lsLongOperation) return false;
    if (!RequireOpen()) return false;
    bool programming = false;
    const bool sent = RunDownload(image, programming);
    // A download that stopped after the controller entered programming mode leaves it stopped
    // there, with its program partly erased: the user must know.
    if (!sent && programming)
        AskWarning(QStringLiteral("O envio do programa não foi concluído.\r\n"
                                  "O Zlk pode ter ficado parado em modo de programação."),
                   0, true);
    return sent;
}

// `programming` becomes true right after the controller accepts programming mode, so the caller
// can tell a failure before that point from one after it.
bool TZkNetCommVexa::RunDownload(IProgramImage& image, bool& programming) {
    PumpMessages();
    Stop();
    ClockWaitFor(101);
    if (m_cancel) return false;
    LongOperationScope longOperation(*this);
    for (int i = 0; i < 17; ++i) PumpMessages();
    if (m_cancel) return false;

    const int model = Model();
    const int words = image.GetImageWordCount();
    const int lastSector = LastProgramSector(model, words);
    // One chunk is 8 words and the write loop runs k = 0..lastChunk, so 20 words give lastChunk 3
    // and four chunks reading words 0..31. The word count is taken before PadImage, so sectors and
    // chunks follow the unpadded size.
    const int lastChunk = words / 8 + 1;
    image.PadImage();
    // The progress total is sized from the sector and chunk counts plus 30 fixed steps.
    StartProgress(lastChunk + lastSector + 30);

    ClockWaitFor(300);
    PumpMessages();
    StepProgress(5);
    if (m_cancel) return false;

    if (!EnterProgrammingMode()) return false;
    programming = true;
    PumpMessages();
    StepProgress(5);
    if (m_cancel) return false;

    // Each step returns false on failure or cancel, and that ends the download with `programming`
    // still true. The flash is erased before any chunk is written, and the configuration goes
    // last.
    if (!EraseProgramFlash(lastSector)) return false;
    if (!WriteProgramImage(image, ProgramFlashStart(model), lastChunk)) return false;
    if (!WriteHardwareConfig(image.GetImageHwConfig())) return false;

    // The long-operation state ends before the soft reset request is sent.
    EndLongOperation();
    if (const TStepResult s = RunStep(ControlRequest(kCtlSoftReset), 2000, 1, false); s != TStepResult::Done) {
        FailStep(s, nsTimeout);
        return false;
    }
    PumpMessages();
    return true;
}

int TZkNetCommVexa::LastProgramSector(int model, int words) {
    // tail is the byte count past the last whole 256-word block. Examples: 512 words give tail 0
    // and sector 2; 300 words (tail 88) give sector 2. 400 words (tail 288 > 255) give sector 3,
    // unless the model is 1, which gives sector 2.
    const int tail = 2 * (words % 256);
    if (tail == 0) return words / 256;
    if (model != 1) return tail > 255 ? words / 256 + 2 : words / 256 + 1;
    return words / 256 + 1;
}

bool TZkNetCommVexa::EnterProgrammingMode() {
    // With the password the user set for the link.
    if (const TStepResult s = RunStep(ProgrammingModeRequest(AccessPassword()), 1200, 1, false); s != TStepResult::Done) {
        FailStep(s, nsTimeout);
        return false;
    }
    return true;
}

bool TZkNetCommVexa::EraseProgramFlash(int lastSector) {
    // A stop request goes out before any sector is erased; if it fails, nothing is erased.
    if (const TStepResult s = RunStep(ControlRequest(kCtlStop), 1000, 1, false); s != TStepResult::Done) {
        FailStep(s, nsTimeout);
        return false;
    }
    PumpMessages();
    StepProgress(5);

    // Inclusive bound: lastSector 2 erases sectors 0, 1 and 2, each after a 150 wait and a cancel
    // check.
    for (int sector = 0; sector <= lastSector; ++sector) {
        ClockWaitFor(150);
        PumpMessages();
        if (m_cancel) return false;
        if (const TStepResult s = RunStep(EraseFlashSectorRequest(std::uint8_t(sector)), 1000, 4, true);
            s != TStepResult::Done) {
            FailStep(s, nsEraseFailed);
            return false;
        }
        PumpMessages();
        StepProgress(1);
    }

    ClockWaitFor(150);
    PumpMessages();
    StepProgress(5);
    // Returns false when a cancel arrived during the last wait, even though every sector was
    // erased.
    return !m_cancel;
}

bool TZkNetCommVexa::WriteProgramImage(IProgramImage& image, std::uint16_t start, int lastChunk) {
    // Chunk k carries image words 8k..8k+7 to byte start + 16k, since each word takes two bytes.
    // For example, chunk 2 of a model 3 image goes to 0x3020.
    for (int k = 0; k <= lastChunk; ++k) {
        PumpBetweenSteps();
        if (m_cancel) return false;
        std::array<std::uint16_t, 8> words;
        for (int i = 0; i < 8; ++i) words[std::size_t(i)] = image.GetImageWord(8 * k + i);
        const TZkNetRequest chunk = ProgramChunkRequest(std::uint16_t(start + 16 * k), words);
        if (const TStepResult s = RunStep(chunk, 1000, 3, false); s != TStepResult::Done) {
            FailStep(s, nsWriteFailed);
            return false;
        }
        StepProgress(1);
    }

    // Sent only after every chunk: the code start address, as one word at byte start + 28.
    const std::uint16_t codeStart = image.GetCodeStartAddress();
    const TZkNetRequest header = WriteFlashRequest(std::uint16_t(start + 28), std::span(&codeStart, 1));
    if (const TStepResult s = RunStep(header, 1000, 1, false); s != TStepResult::Done) {
        FailStep(s, nsHeaderFailed);
        return false;
    }
    ClockWaitFor(100);
    PumpMessages();
    StepProgress(5);
    return !m_cancel;
}

bool TZkNetCommVexa::WriteHardwareConfig(const TZkImageHwConfig& hw) {
    // A blank or whitespace-only password in the image falls back to DefaultAccessPassword.
    const QString hwPassword = hw.AccessPassword.trimmed();
    const QString configPassword = hwPassword.isEmpty() ? DefaultAccessPassword() : hwPassword;
    // The first eight scan-list words go in the configuration block; entries from index 8 on go in
    // the table requests below.
    const TZkNetRequest config = ConfigBlockRequest(hw.NetAddress, configPassword, std::span(hw.ScanList).first<8>());
    if (const TStepResult s = RunStep(config, 1000, 3, true); s != TStepResult::Done) {
        FailStep(s, nsEraseFailed);
        return false;
    }
    StepProgress(2);
    if (m_cancel) return false;

    // Scan-list words 8 on, up to the first empty entry, in groups of 8 padded with 0xFFFF.
    int end = 8;
    while (end < 128 && hw.ScanList[std::size_t(end)] != 0xFFFF) ++end;
    for (int first = 8; first < end; first += 8) {
        const auto words = std::span(hw.ScanList).subspan(std::size_t(first), std::size_t(std::min(8, end - first)));
        if (const TStepResult s = RunStep(ConfigTableRequest(std::uint16_t(2 * first), words), 1000, 4, true);
            s != TStepResult::Done) {
            FailStep(s, nsWriteFailed);
            return false;
        }
    }
    StepProgress(3);
    return !m_cancel;
}

bool TZkNetCommVexa::SetControllerPassword(const QString& text) {
    // Exactly seven characters (QString size), otherwise false without touching the link.
    if (text.size() != 7) return false;
    if (!RequireOpen()) return false;
    if (const TStepResult s = RunStep(SetAccessPasswordRequest(text), 1000, 1, false); s != TStepResult::Done) {
        FailStep(s, nsTimeout);
        return false;
    }
    return true;
}

bool TZkNetCommVexa::WriteCalibrationWords(std::span<const std::uint16_t> words, int count) {
    // Rejects a negative count or one larger than the span, so the groups never read past its end.
    if (count < 0 || words.size() < std::size_t(count)) return false;
    // Fewer than 8 words send nothing yet report success. Otherwise the count is cut to whole
    // groups: 20 gives 16 words in two groups, at the base and at base + 16.
    if (count < 8) return true;
    return WriteParameterGroups(words, count / 8 * 8, Model() == 3 ? 0x1800 : 0x1000);
}

bool TZkNetCommVexa::WriteWordsAt(std::span<const std::uint16_t> words, int count, std::uint16_t address) {
    if (count < 0 || words.size() < std::size_t(count)) return false;
    return WriteParameterGroups(words, count, address);
}

bool TZkNetCommVexa::WriteParameterGroups(std::span<const std::uint16_t> words, int count, std::uint16_t address) {
    if (!RequireOpen()) return false;
    // Each group of up to 8 words moves the byte address on by 16. A count of 0 sends nothing and
    // returns true once the link is open.
    for (int first = 0; first < count; first += 8) {
        const auto group = words.subspan(std::size_t(first), std::size_t(std::min(8, count - first)));
        if (const TStepResult s = RunStep(WriteParametersRequest(address, group), 1000, 1, false); s != TStepResult::Done) {
            FailStep(s, nsTimeout);
            return false;
        }
        address = std::uint16_t(address + 16);
    }
    return true;
}

bool TZkNetCommVexa::SendFirmware(const TZkFirmware& firmware, int headerReplyTime) {
    // The send ends early only on a failed header, a refused frame or too many restarts.
    if (LinkState() == lsLongOperation) return false;
    if (!firmware.IsValid()) {
        qCWarning(lcLink) << "no firmware image to send";
        return false;
    }
    if (!RequireOpen()) return false;
    PumpMessages();
    Stop();
    ClockWaitFor(101);
    LongOperationScope longOperation(*this);
    for (int i = 0; i < 17; ++i) PumpMessages();
    const TZkNetRequest header = FirmwareHeaderRequest(firmware.Header);
    // A data frame carries no address: after its reply is lost the controller may hold it
    // already, so the image starts again from its header instead of sending the frame again.
    for (int restart = 0;; ++restart) {
        // Progress starts over on each attempt: 1024 steps for the 65536 / 64 data frames.
        StartProgress(1024);
        StepProgress(5);
        if (const TStepResult s = RunStep(header, headerReplyTime, 1, false); s != TStepResult::Done) {
            FailStep(s, nsTimeout);
            return false;
        }
        TStepResult s = TStepResult::Done;
        for (int frame = 0; frame < TZkFirmware::kImageSize / 64; ++frame) {
            s = RunStep(FirmwareDataRequest(QByteArrayView(firmware.Image).sliced(64 * frame, 64)), 2000, 1, false);
            if (s != TStepResult::Done) break;
            PumpMessages();
            StepProgress(1);
        }
        if (s == TStepResult::Done) break;
        // A refused frame ends the send at once. Any other failure restarts from the header until
        // restart reaches kMaxRestarts, so at most kMaxRestarts + 1 attempts are made.
        if (s == TStepResult::Refused || restart >= kMaxRestarts) {
            FailStep(s, nsTimeout);
            return false;
        }
        qCWarning(lcLink).noquote() << "a firmware frame got no sound reply (" + StatusText(Status(), true) +
                                           "): the image is sent again from its header";
    }
    return true;
}
