#pragma once

// Macros: a macro page turned into one block.
//
//   TZkMacro      a block that carries the elements of a macro page inside it: Pins are the
//                 external pins (one per macro connector), InnerPins the matching inner pins
//                 wired to the circuit inside, Skins the generated face. It paints and
//                 hit-tests as a plain block; its children stay hidden.
//   TZkMacroFile  the macro file (.dmb): a 6-byte header, then the object stream with the
//                 file as root and the macro as its only child.
//
// Record of a macro: the container record, Colour (4 bytes), then, when the stream version
// is 259 or more, Group as 21 bytes (zero-terminated, zero-padded). Streams of version 0
// (copies) carry no group.

#include "model/base/color.h"
#include "model/files/container.h"

#include <QString>

#include <cstdint>

class TZkMacro : public TZkSrcContainer {
public:
    ZK_SOURCE_CLASS("TZkMacro")
    using TZkSrcContainer::TZkSrcContainer;

    TColor Colour = 0;
    // The palette group, at most 20 characters.
    QString Group;

    using TZkSrcContainer::LoadFromStream;
    using TZkSrcContainer::SaveToStream;
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;

    // The inside of a macro is not reachable as children of a page.
    int IndexOfChild(const TZkSourceObject* child) const override;
    TZkBlock* FindBlock(const QString& name) const override;

    // A macro shows as one block.
    void Paint() override;
    void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) override;
    void MouseEvent() override;
    void HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y, int x) override;
    bool ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) override;

    friend class TZkMacroFile;
};

// The 6-byte header of a macro file.
struct TZkMacroFileHeader {
    std::uint32_t Magic = 0;
    std::uint16_t Version = 0;
    static constexpr int Size = 6;
};

// Where the pins of one side of a macro go: the first pin's y (Start), the distance between
// pins (Pitch); Height (grid units) grows where many pins need it.
struct TZkPinLayout {
    int Start = 0;
    int Pitch = 0;
};
TZkPinLayout PinLayout(int count, int& height);

// The pin order of a macro: inputs before outputs; within one kind, connectors with an order
// number before those with none (0), ascending; ties by NaturalCompare of the names.
struct TZkConnectorKey {
    int ConnKind = 0; // 0 input, 1 output
    std::int32_t Order = 0;
    QString Name;
};
bool ConnectorPrecedes(const TZkConnectorKey& a, const TZkConnectorKey& b);

class TZkMacroFile : public TZkSource {
public:
    ZK_SOURCE_CLASS("TZkMacroFile")
    static constexpr std::uint32_t kMagic = 0xDF22C406;
    static constexpr std::uint16_t kVersion = 0x0105;
    // Above this many inputs (or outputs) no macro is built.
    static constexpr int kMaxConnections = 32;

    explicit TZkMacroFile(TZkSourceObject* owner = nullptr);

    TZkMacroFileHeader Header;

    // The first child when it is a macro, else nullptr.
    TZkMacro* GetMacro() const;

    // Turns a macro page into the file's macro: the page's elements other than text boxes
    // and macro connectors go inside it (the same objects, which this file never frees: they
    // stay with the page), each connector gets an external pin and an inner pin wired to the
    // circuit inside, the pins are laid out by PinLayout and the face is generated. False
    // after an error box (more than 32 inputs or outputs, an internal failure).
    bool BuildFromPage(TZkSrcContainer* page);

    // The .dmb layout. A stream of 6 bytes or fewer, or another magic, shows the not-original
    // box; a version above 0x0105 the incompatible one. A file loaded this way owns its macro and
    // everything inside it.
    using TZkSource::LoadFromStream;
    using TZkSource::SaveToStream;
    bool LoadFromStream(QIODevice& device) override;
    bool SaveToStream(QIODevice& device) override;
};
