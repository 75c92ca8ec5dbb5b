#pragma once

#include <QHash>

#include <cstdint>

// Identities written into the intermediate text ("SIM-SR:" and "SIM-BK:" + 8 hex digits) so that
// a compiler message can lead back to its page and block. They are numbers handed out by this
// registry for one pre-compile run, never memory addresses: a number read back from a file of an
// earlier run or session is simply unknown, or at worst names an object that the caller must
// still find among the live objects it holds (Find answers a key to compare, never to follow).
class TZkSimIdRegistry {
public:
    // Numbers start at a random point so that numbers from another session seldom match.
    TZkSimIdRegistry();

    // The object's number, handed out on first request; 0 for nullptr.
    std::uint32_t IdOf(const void* object);
    // The object registered under Id, as an identity key only; nullptr when unknown or 0.
    const void* Find(std::uint32_t id) const;
    // Forgets every number; the next ones continue from where the last ones stopped.
    void Clear();
    // The next number to hand out (tests fix it); 0 is skipped.
    void SetNextId(std::uint32_t id) { m_next = id ? id : 1; }
    int Count() const { return int(m_ids.size()); }

private:
    QHash<const void*, std::uint32_t> m_ids;
    QHash<std::uint32_t, const void*> m_objects;
    std::uint32_t m_next = 1;
};
