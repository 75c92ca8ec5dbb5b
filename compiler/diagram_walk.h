#pragma once

// What the pre-compiler and the text writer need to tell apart among the elements of a page:
// containers (pages, macros) and their children, macros, labels, and the wiring (conduits, hooks
// and labels) that only carries a node from block to block.

#include "model/stream/source_object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class QString;
class TZkBlock;
class TZkPageSource;

bool ZkIsContainer(const TZkSourceObject* item);
bool ZkIsMacro(const TZkSourceObject* item);
int ZkChildCount(const TZkSourceObject* container);
TZkSourceObject* ZkChildAt(const TZkSourceObject* container, int index);

bool ZkIsLabel(const TZkSourceObject* item);
std::int32_t ZkLabelNumber(const TZkSourceObject* label);
// A conduit, a hook or a label.
bool ZkIsWiring(const TZkSourceObject* item);

// A new page read from its file; false when the load failed (the load showed its own box and
// the page holds whatever was read).
bool ZkLoadPageFile(const QString& fileName, std::unique_ptr<TZkPageSource>& page);

// Asks the processor for every memory line of the Bytes from Object on (a hint: nothing is read,
// and an address past the object's end is harmless). The pre-compiler's passes read the page's
// elements in a known order and ask for them a few elements ahead.
inline void ZkPrefetchLines(const void* object, std::size_t bytes) {
    const auto first = reinterpret_cast<std::uintptr_t>(object) & ~std::uintptr_t(63);
    const auto end = reinterpret_cast<std::uintptr_t>(object) + bytes;
    for (std::uintptr_t line = first; line < end; line += 64) __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// What an element is. It depends on its class alone, so it is worked out once per class (a
// failed dynamic_cast walks the whole class hierarchy) and kept.
enum : std::uint16_t {
    ekBlock = 1,
    ekLabel = 2,
    ekWiring = 4, // a conduit, a hook or a label
    ekConnection = 8,
    ekSocketControl = 16,
    ekContainer = 32,
    ekMacro = 64,
    ekControl = 128,
    ekPrimitive = 256,
};

class TZkElementKinds {
public:
    std::uint16_t Of(const TZkSourceObject* item) {
        const std::type_info* type = &typeid(*item);
        if (type == m_lastType) return m_lastKind; // elements of one class often come in a row
        std::uint16_t found = 0;
        bool known = false;
        for (const auto& [learnt, kind] : m_kinds)
            if (learnt == type) {
                found = kind;
                known = true;
                break;
            }
        if (!known) found = Learn(item, type);
        m_lastType = type;
        m_lastKind = found;
        return found;
    }

private:
    std::uint16_t Learn(const TZkSourceObject* item, const std::type_info* type);

    std::vector<std::pair<const std::type_info*, std::uint16_t>> m_kinds;
    const std::type_info* m_lastType = nullptr;
    std::uint16_t m_lastKind = 0;
};
