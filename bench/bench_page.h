#pragma once

// The 10,000-element page the page and editor benchmarks share: 2,000 groups of a block, a hook,
// a label and two conduits (block to hook, hook to label), every end wired both ways.

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/files/page_source.h"

namespace bench {

constexpr int kGroups = 2000; // five elements each

inline void FillPage(TZkPageSource& page) {
    for (int g = 0; g < kGroups; ++g) {
        const int x = (g % 50) * 30;
        const int y = (g / 50) * 12;
        auto* block = page.AddNewChild<TZkBlock>();
        block->Name = QStringLiteral("B%1").arg(g);
        block->Bounds = {x, y, x + 6, y + 4};
        TZkConnection* out = block->AddPin();
        out->Bounds = {6, 2, 6, 2};
        out->Socket().Name = QStringLiteral("S");
        out->Socket().Direction = 1;
        out->Socket().Side = TZkSocket::SideRight;

        auto* hook = page.AddNewChild<TZkHook>();
        hook->Bounds = {x + 10, y + 2, x + 10, y + 2};
        auto* label = page.AddNewChild<TZkLabel>();
        label->Number = g;
        label->MoveTo({x + 14, y + 1});

        auto* toHook = page.AddNewChild<TZkConduit>();
        toHook->AddSegment({x + 6, y + 2}, {x + 10, y + 2});
        toHook->MoveTo({x + 6, y + 2});
        ZkLinkPins(out, toHook->StartPin());
        ZkLinkPins(toHook->EndPin(), hook->Pin());

        auto* toLabel = page.AddNewChild<TZkConduit>();
        toLabel->AddSegment({x + 10, y + 2}, {x + 14, y + 2});
        toLabel->MoveTo({x + 10, y + 2});
        ZkLinkPins(hook->Pin(), toLabel->StartPin());
        ZkLinkPins(toLabel->EndPin(), label->Pins.GetConnection(0));
    }
}

} // namespace bench
