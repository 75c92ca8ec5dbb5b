#pragma once

// TZkTextBox: a comment on a page, in a chosen font, resizable by its corner grips.
//
// Two records, chosen by the stream version (HasNewTextBoxLayout):
//   new (0 or >= 258): the control record, a 60-byte block (font name 33, size, style,
//       alignment, value int32, 16 reserved, text length int32), then, when the length is
//       above 0, the text and its NUL: at most 1023 bytes of text;
//   old (1 .. 257):    the control record, then 176 bytes: the text in 121 bytes, the font
//       name in 33 at 121, size at 154, style at 155, value (int32) at 156, 16 reserved at
//       160. Such a box reads centred.

#include "model/diagram/control.h"

#include <QString>

#include <array>
#include <cstdint>

class TZkTextBox : public TZkSizeBox {
public:
    ZK_SOURCE_CLASS("TZkTextBox")
    // Bounds (0, 0, 7, 3), "Arial", medium, plain, left-aligned, no text.
    explicit TZkTextBox(TZkSourceObject* owner = nullptr);

    enum : std::uint8_t { SizeSmall = 0, SizeMedium = 1, SizeLarge = 2 };
    enum : std::uint8_t { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    // Text bytes a record holds at the most (new layout).
    static constexpr int MaxText = 1023;
    // Font name bytes at the most.
    static constexpr int MaxFontName = 32;

    QString FontName = QStringLiteral("Arial");
    std::uint8_t FontSize = SizeMedium;
    std::uint8_t FontStyle = 0; // fsBold | fsItalic | fsUnderline | fsStrikeOut
    std::uint8_t Alignment = AlignLeft;
    // Carried through files; not used by the diagram.
    std::int32_t TextBoxValue = 0;
    std::array<std::uint8_t, 16> Reserved{};
    // The length of the text as last written.
    std::int32_t TextLength = 0;
    QString Text;

    int ChildSortKey() const override { return 2; }

    void SaveToStream(TZkSourceStream& stream) override;
    // A text length outside 0 .. 1023 (a damaged file) raises "Erro de leitura de fonte"
    // before any text is read.
    void LoadFromStream(TZkSourceStream& stream) override;

    void Paint() override;
    // The character height in pixels of FontSize at Zoom.
    static std::int32_t FontHeight(std::uint8_t fontSize, std::int32_t zoom);
};
