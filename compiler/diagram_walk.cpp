/*
 * Answers the type questions a walk over a page needs, using dynamic_cast on the diagram classes:
 * whether an element is a container, a macro, a label or wiring, how many children a container has
 * and which one sits at an index, and a label's number. Each helper gives 0, nullptr or false when
 * the element is not of the class asked for. TZkElementKinds::Learn tests one element against
 * every kind at once and stores the bit set under its class's type_info, so later lookups in Of
 * need no cast.
 */
#include "compiler/diagram_walk.h"

#include "model/diagram/conduit.h"
#include "model/diagram/hook.h"
#include "model/diagram/label.h"
#include "model/diagram/primitive.h"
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

// A label counts as wiring as well as a label, so Learn gives a label both ekLabel and ekWiring.
bool ZkIsWiring(const TZkSourceObject* item) {
    return dynamic_cast<const TZkConduit*>(item) || dynamic_cast<const TZkHook*>(item) || ZkIsLabel(item);
}

bool ZkLoadPageFile(const QString& fileName, std::unique_ptr<TZkPageSource>& page) {
    page = std::make_unique<TZkPageSource>();
    return page->LoadFromFile(fileName);
}

std::uint16_t TZkElementKinds::Learn(const TZkSourceObject* item, const std::type_info* type) {
    std::uint16_t kind = 0;
    if (dynamic_cast<const TZkBlock*>(item)) kind |= ekBlock;
    if (ZkIsLabel(item)) kind |= ekLabel;
    if (ZkIsWiring(item)) kind |= ekWiring;
    if (dynamic_cast<const TZkConnection*>(item)) kind |= ekConnection;
    if (dynamic_cast<const TZkSocketControl*>(item)) kind |= ekSocketControl;
    if (ZkIsContainer(item)) kind |= ekContainer;
    if (ZkIsMacro(item)) kind |= ekMacro;
    if (dynamic_cast<const TZkControl*>(item)) kind |= ekControl;
    if (dynamic_cast<const TZkPrimitive*>(item)) kind |= ekPrimitive;
    // Learn is only reached for a class not yet in m_kinds, so each type_info is stored once. The
    // bits are not exclusive: a label gets ekLabel | ekWiring = 6.
    m_kinds.emplace_back(type, kind);
    return kind;
}
