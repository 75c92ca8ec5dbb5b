#pragma once

// TZkHook: a junction of conduits. Its Bounds is a point; its single pin (direction 2) takes
// up to four conduit ends.

#include "model/diagram/block.h"

class TZkHook : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TZkHook")
    // Bounds (0, 0, 0, 0) and one pin of direction 2 at the junction.
    explicit TZkHook(TZkSourceObject* owner = nullptr);

    // Conduit ends one hook joins at the most.
    static constexpr int MaxLinks = 4;

    TZkConnection* Pin() const { return Pins.GetConnection(0); }

    int ChildSortKey() const override { return -1; }

    // A circle of the canvas's hook radius around the junction.
    void Paint() override;
    void Invalidate() override;
    bool PointInside(int x, int y) const override;
    void HitTest(TMouseButton button, TShiftState shift, TZkControl*& found, int y, int x, int flag) override;
    void GetScreenRect(TRect& rect) const override;
    // The hook offers its pin while the pin has fewer than four links.
    bool IsPinFree(TZkConnection* pin) const override;
    void HoverConnection(TMouseButton button, TShiftState shift, bool& over, TZkControl* exceptBlock, int y, int x) override;
    bool ConnectionAt(TMouseButton button, TShiftState shift, TZkControl*& pin, int y, int x) override;

private:
    int Radius() const;
    // The pin is there and can take one more conduit end.
    bool Accepts() const;
};
