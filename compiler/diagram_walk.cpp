#include "compiler/diagram_walk.h"

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/files/container.h"
#include "model/files/macro.h"
#include "model/files/page_source.h"

#include <QString>

bool ZkIsContainer(const TZkSourceObject* item) { return dynamic_cast<const TZkSrcContainer*>(item) != nullptr; }

bool ZkIsMacro(const TZkSourceObject* item) { return dynamic_cast<const TZkMacro*>(item) != nullptr; }

int ZkChildCount(const TZkSourceObject* container) {
    const auto* c = dynamic_cast<const TZkSrcContainer*>(container);
    return c ? c->Count() : 0;
}

TZkSourceObject* ZkChildAt(const TZkSourceObject* container, int index) {
    const auto* c = dynamic_cast<const TZkSrcContainer*>(container);
    return c ? c->GetChild(index) : nullptr;
}

bool ZkIsLabel(const TZkSourceObject* item) { return dynamic_cast<const TZkLabel*>(item) != nullptr; }

std::int32_t ZkLabelNumber(const TZkSourceObject* label) {
    const auto* l = dynamic_cast<const TZkLabel*>(label);
    return l ? l->Number : 0;
}

bool ZkIsWiring(const TZkSourceObject* item) {
    return dynamic_cast<const TZkConduit*>(item) || dynamic_cast<const TZkHook*>(item) || ZkIsLabel(item);
}

bool ZkLoadPageFile(const QString& fileName, std::unique_ptr<TZkPageSource>& page) {
    page = std::make_unique<TZkPageSource>();
    return page->LoadFromFile(fileName);
}
