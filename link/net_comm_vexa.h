#pragma once

#include "link/net_comm.h"
#include "link/program_image.h"

#include <QByteArray>

#include <span>

// Firmware for the controller: the 34-byte header and the 65536-byte image.
struct TZkFirmware {
    static constexpr int kHeaderSize = 34;
    static constexpr int kImageSize = 65536;
    QByteArray Header;
    QByteArray Image;
    bool IsValid() const { return Header.size() == kHeaderSize && Image.size() == kImageSize; }
};

// The link object of the program: the communicator plus the product's long operations, which
// a cancel flag can interrupt.
class TZkNetCommVexa : public TZkNetComm {
    Q_OBJECT
public:
    using TZkNetComm::TZkNetComm;

    // Downloads a compiled program into the controller's flash.
    bool SendProgram(IProgramImage& image);
    // Asks the running download to stop (warning the user while a long operation runs).
    void CancelOperation();
    bool Cancelled() const { return m_cancel; }

    bool SetControllerPassword(const QString& text);
    // Count / 8 groups of 8 words from the model's parameter base.
    bool WriteCalibrationWords(std::span<const std::uint16_t> words, int count);
    // Count words from the byte address, in groups of 8 (the last padded with zeros).
    bool WriteWordsAt(std::span<const std::uint16_t> words, int count, std::uint16_t address);

    // The firmware images (A for controllers with hardware code 201, B for the others). Without
    // valid images the firmware operations send nothing.
    void SetFirmware(const TZkFirmware& a, const TZkFirmware& b) {
        m_firmwareA = a;
        m_firmwareB = b;
    }
    bool SendFirmwareA() { return SendFirmware(m_firmwareA, 6000); }
    bool SendFirmwareB() { return SendFirmware(m_firmwareB, 12000); }

    // Flash start of the program image by model.
    static std::uint16_t ProgramFlashStart(int model);

protected:
    void ResetCancel() { m_cancel = false; }

private:
    // The program download, in its steps: each false ends it (failed or cancelled).
    bool RunDownload(IProgramImage& image, bool& programming);
    // The last flash sector the image reaches (the erase runs from 0 to it).
    static int LastProgramSector(int model, int words);
    bool EnterProgrammingMode();
    bool EraseProgramFlash(int lastSector);
    bool WriteProgramImage(IProgramImage& image, std::uint16_t start, int lastChunk);
    bool WriteHardwareConfig(const TZkImageHwConfig& hw);
    bool SendFirmware(const TZkFirmware& firmware, int headerReplyTime);
    bool WriteParameterGroups(std::span<const std::uint16_t> words, int count, std::uint16_t address);

    bool m_cancel = false;
    TZkFirmware m_firmwareA;
    TZkFirmware m_firmwareB;
};
