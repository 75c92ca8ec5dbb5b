#pragma once

#include <QString>

#include <array>
#include <cstdint>

// What the download sends of a program's hardware configuration.
struct TZkImageHwConfig {
    QString AccessPassword; // empty: the controller's default password
    std::uint16_t NetAddress = 1;
    std::array<std::uint16_t, 128> ScanList{}; // 0xFFFF = empty entry
};

// A compiled program as the download sees it; the compiler implements it.
class IProgramImage {
public:
    virtual ~IProgramImage() = default;
    // Number of image words, 0 when nothing is compiled.
    virtual int GetImageWordCount() const = 0;
    // Word i; 0 past the end of the image.
    virtual std::uint16_t GetImageWord(int index) const = 0;
    // Zeroes the words from the count up to and including the next multiple of 8 above it.
    virtual void PadImage() = 0;
    virtual std::uint16_t GetCodeStartAddress() const = 0;
    virtual TZkImageHwConfig GetImageHwConfig() const = 0;
};
