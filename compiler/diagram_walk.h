#pragma once

// What the pre-compiler and the text writer need to tell apart among the elements of a page:
// containers (pages, macros) and their children, macros, labels, and the wiring (conduits, hooks
// and labels) that only carries a node from block to block.

#include <cstdint>
#include <memory>

class QString;
class TZkBlock;
class TZkPageSource;
class TZkSourceObject;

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
