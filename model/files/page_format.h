#pragma once

#include <QByteArray>

#include <cstdint>

class ByteReader;
class ByteWriter;

// The 40-byte paper format of page headers and of the editor preferences.
struct TZkPageFormat {
    std::uint8_t PaperKind = 0;   // 0 A4, 1 Letter, 2 Legal, 3 A5, 4 custom
    std::uint8_t Orientation = 0; // 0 portrait, 1 landscape
    QByteArray Reserved = QByteArray(6, '\0');
    double PaperLength = 0; // mm, the long side
    double PaperWidth = 0;  // mm, the short side
    std::int32_t PageWidth = 0;
    std::int32_t PageHeight = 0;
    double Scale = 0; // page units per millimetre

    static constexpr int Size = 40;
    void write(ByteWriter& out) const;
    void read(ByteReader& in);
    bool operator==(const TZkPageFormat&) const = default;
};

// Paper sizes from the kind (custom keeps its own and forces landscape), clamped to
// 148..420 x 148..594 mm, scale 8.
void UpdatePageFormat(TZkPageFormat& format);
