#include "compiler/diagram_walk.h"

#include "model/block.h"
#include "model/conduit.h"
#include "model/hook.h"
#include "model/label.h"

#include <QString>

#include <cstring>

// Placeholder until the container, conduit and label classes are on this branch.
namespace {
bool Is(const TZkSourceObject* item, const char* name) { return item && std::strcmp(item->ClassName(), name) == 0; }
} // namespace

bool ZkIsContainer(const TZkSourceObject*) { return false; }
bool ZkIsMacro(const TZkSourceObject* item) { return Is(item, "TZkMacro"); }
int ZkChildCount(const TZkSourceObject*) { return 0; }
TZkSourceObject* ZkChildAt(const TZkSourceObject*, int) { return nullptr; }
bool ZkIsLabel(const TZkSourceObject* item) { return dynamic_cast<const TZkLabel*>(item) != nullptr; }
std::int32_t ZkLabelNumber(const TZkSourceObject* label) {
    const auto* l = dynamic_cast<const TZkLabel*>(label);
    return l ? l->Number : 0;
}
bool ZkIsWiring(const TZkSourceObject* item) {
    return dynamic_cast<const TZkConduit*>(item) || dynamic_cast<const TZkHook*>(item) || ZkIsLabel(item);
}

void ZkSetAllNodeIndexes(TZkSourceObject* item, std::int32_t index) {
    auto* block = dynamic_cast<TZkBlock*>(item);
    if (!block) return;
    for (int i = 0; i < block->Parameters.Count(); ++i) block->Parameters.Get(i)->Socket().NodeIndex = index;
    for (int i = 0; i < block->Pins.Count(); ++i) block->Pins.Get(i)->Socket().NodeIndex = index;
    for (int i = 0; i < block->InnerPins.Count(); ++i) block->InnerPins.Get(i)->Socket().NodeIndex = index;
}

bool ZkLoadPageFile(const QString&, std::unique_ptr<TZkSourceObject>& owned, TZkBlock*& page) {
    owned.reset();
    page = nullptr;
    return false;
}
