#pragma once

// TZkLabel: a numbered jump label. Every node a label touches takes the label's number, so
// labels of the same number join nodes across pages.

#include "model/diagram/block.h"

#include <cstdint>

class TZkLabel : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TZkLabel")
    // Bounds (0, 0, 4, 2); four pins of direction 2 in the middle of the left, right, top and
    // bottom sides, in that order.
    explicit TZkLabel(TZkSourceObject* owner = nullptr);

    std::int32_t Number = 0;

    // Record: the block record, then Number (int32).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // The block, then a rounded face with the number in bold.
    void Paint() override;
};
