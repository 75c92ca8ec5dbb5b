/*
 * Finds a message's object by comparing each child's address with the stored key; the first match
 * is returned only if it is a TZkControl.
 */
#include "compiler/ui/compile_messages.h"

#include "model/diagram/control.h"
#include "model/files/page_source.h"

TZkControl* FindMessageObject(const TZkPageSource& page, const TCompileMessageRef& ref) {
    if (!ref.HasObject()) return nullptr;
    for (int i = 0; i < page.Count(); ++i) {
        TZkSourceObject* child = page.GetChild(i);
        // Only compared: the key itself is never dereferenced.
        if (reinterpret_cast<std::uintptr_t>(child) == ref.Key) return dynamic_cast<TZkControl*>(child);
    }
    return nullptr;
}
