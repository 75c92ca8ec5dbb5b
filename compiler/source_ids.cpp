/*
 * Keeps two mirrored hashes, object to number and number to object, so that a handed-out nonzero
 * number resolves both ways until Clear empties them.
 */
#include "compiler/source_ids.h"

#include <QRandomGenerator>

TZkSimIdRegistry::TZkSimIdRegistry() : m_next(QRandomGenerator::global()->bounded(1u, 0x7FFFFFFFu)) {}

std::uint32_t TZkSimIdRegistry::IdOf(const void* object) {
    if (!object) return 0;
    if (const std::uint32_t known = m_ids.value(object, 0)) return known; // ids are never 0
    while (m_next == 0 || m_objects.contains(m_next)) ++m_next;
    const std::uint32_t id = m_next++;
    m_ids.insert(object, id);
    m_objects.insert(id, object);
    return id;
}

const void* TZkSimIdRegistry::Find(std::uint32_t id) const { return m_objects.value(id, nullptr); }

void TZkSimIdRegistry::Clear() {
    m_ids.clear();
    m_objects.clear();
}
