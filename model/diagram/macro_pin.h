#pragma once

// Macro pins: the inputs (TZkMacConnIN) and outputs (TZkMacConnOUT) of a macro page. Each
// becomes one pin of the macro block built from the page; its single pin faces the circuit
// inside the macro (an input's on its right side, an output's on its left).

#include "model/diagram/block.h"

#include <cstdint>

class TZkMacConnector : public TZkBlock {
public:
    enum : std::uint8_t { KindIn = 0, KindOut = 1 };

    // 0 for an input, 1 for an output: given by the class, not stored.
    std::uint8_t ConnKind() const { return m_kind; }
    // The position among the macro block's pins; 0 orders by name.
    std::int32_t Order = 0;
    // A TZkDataType; 0 is untyped.
    TZkDataType DataType = 0;

    TZkConnection* Pin() const { return Pins.GetConnection(0); }

    // Store and repaint; the data type also goes to the socket of every pin.
    void SetOrder(std::int32_t value);
    void SetDataType(TZkDataType value);

    // Record: the block record, then Order (int32; versions 0 and >= 258) and DataType (byte;
    // versions 0 and >= 260). A field the version lacks reads as 0. After loading the data
    // type is given to the pins' sockets.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // The block, then an arrow face with the name, the order number and the data type.
    void Paint() override;

protected:
    // Bounds (0, 0, 8, 4) and one pin of direction 2 at (8, 2) for an input, (0, 2) for an
    // output.
    TZkMacConnector(TZkSourceObject* owner, std::uint8_t kind);

private:
    std::uint8_t m_kind;
};

class TZkMacConnIN : public TZkMacConnector {
public:
    ZK_SOURCE_CLASS("TZkMacConnIN")
    explicit TZkMacConnIN(TZkSourceObject* owner = nullptr) : TZkMacConnector(owner, KindIn) {}
};

class TZkMacConnOUT : public TZkMacConnector {
public:
    ZK_SOURCE_CLASS("TZkMacConnOUT")
    explicit TZkMacConnOUT(TZkSourceObject* owner = nullptr) : TZkMacConnector(owner, KindOut) {}
};
