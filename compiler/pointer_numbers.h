#pragma once

// Numbers for pointers, handed out 0, 1, 2... in the order the pointers are first met: a table
// with open addressing (no allocation per pointer), so that the pre-compiler can keep what it
// learns of each element in plain arrays indexed by these numbers.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class TPointerNumbers {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Forgets every pointer; the table keeps its room.
    void Clear() {
        if (m_count) std::fill(m_slots.begin(), m_slots.end(), Slot{});
        m_count = 0;
    }
    // How many pointers were met.
    std::uint32_t Count() const { return m_count; }
    // Room for Count pointers in all, so that numbering them does not grow the table.
    void Reserve(std::uint32_t count) {
        while (Full(count)) Grow();
    }
    // Asks the processor for the slot where the pointer's search starts: numbering or finding
    // many pointers in a row can fetch a few slots ahead instead of waiting for each.
    void Prefetch(const void* key) const {
        if (!m_slots.empty()) __builtin_prefetch(&m_slots[Hash(key) & (m_slots.size() - 1)]);
    }

    // The pointer's number (the next one when it was not met before) and whether it is new.
    std::pair<std::uint32_t, bool> Number(const void* key) { return Number(key, m_count); }
    // The same, with the number a new pointer gets chosen by the caller.
    std::pair<std::uint32_t, bool> Number(const void* key, std::uint32_t numberIfNew) {
        if (Full(m_count + 1)) Grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.Value == kNone) {
                slot = {key, numberIfNew};
                ++m_count;
                return {numberIfNew, true};
            }
            if (slot.Key == key) return {slot.Value, false};
        }
    }

    // The pointer's number; kNone when it was never met.
    std::uint32_t Find(const void* key) const {
        if (m_slots.empty()) return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.Value == kNone) return kNone;
            if (slot.Key == key) return slot.Value;
        }
    }

private:
    struct Slot {
        const void* Key = nullptr;
        std::uint32_t Value = kNone;
    };

    // The table is kept at most three quarters full: linear probing stays short, and the table
    // stays small enough for the processor's nearer caches longer.
    bool Full(std::size_t count) const { return 4 * count > 3 * m_slots.size(); }

    static std::size_t Hash(const void* key) {
        // Fibonacci hashing: the high bits of the product mix every bit of the address.
        const auto bits = std::uint64_t(reinterpret_cast<std::uintptr_t>(key));
        return std::size_t((bits * 0x9E3779B97F4A7C15ull) >> 32);
    }

    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.Value == kNone) continue;
            std::size_t at = Hash(slot.Key) & mask;
            while (m_slots[at].Value != kNone) at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::uint32_t m_count = 0;
};
