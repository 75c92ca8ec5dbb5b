/*
 * Presents a compiled image to the link's download. Every image call passes straight through to
 * the referenced compiler image, except the hardware record, which is narrowed to the password
 * text, network address and scan list the download takes.
 */
#pragma once

// The compiler's image as the link's download takes it.

#include "compiler/cpl_compiler.h"
#include "link/program_image.h"

class TCplImageAdapter final : public IProgramImage {
public:
    explicit TCplImageAdapter(ICompiledImage& image) : m_image(image) {}

    int GetImageWordCount() const override { return m_image.GetImageWordCount(); }
    std::uint16_t GetImageWord(int index) const override { return m_image.GetImageWord(index); }
    void PadImage() override { m_image.PadImage(); }
    std::uint16_t GetCodeStartAddress() const override { return m_image.GetCodeStartAddress(); }
    TZkImageHwConfig GetImageHwConfig() const override {
        TZkHardwareConfig hw;
        m_image.GetHwConfig(hw);
        TZkImageHwConfig out;
        out.AccessPassword = hw.PasswordText();
        out.NetAddress = hw.NetworkAddress;
        out.ScanList = hw.ScanList;
        return out;
    }

private:
    // Held by reference, so the compiled image must outlive the adapter.
    ICompiledImage& m_image;
};
