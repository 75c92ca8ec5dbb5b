#include "compiler/diagram_walk.h"

#include "model/block.h"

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
bool ZkIsLabel(const TZkSourceObject* item) { return Is(item, "TZkLabel"); }
std::int32_t ZkLabelNumber(const TZkSourceObject*) { return 0; }
bool ZkIsWiring(const TZkSourceObject* item) { return Is(item, "TZkConduit") || Is(item, "TZkHook") || ZkIsLabel(item); }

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
