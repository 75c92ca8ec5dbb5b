#pragma once

#include <functional>
#include <utility>

// Hooks one event slot of the link for the life of a window: installs a handler that runs the
// window's own code and then the handler that was installed before, and puts that previous
// handler back when the guard goes.
template <typename Signature>
class ScopedEventHook;

template <typename... Args>
class ScopedEventHook<void(Args...)> {
public:
    using Slot = std::function<void(Args...)>;

    ScopedEventHook(Slot& slot, Slot handler) : m_slot(slot), m_saved(slot) {
        Slot previous = m_saved;
        m_slot = [handler = std::move(handler), previous = std::move(previous)](Args... args) {
            if (handler) handler(args...);
            if (previous) previous(args...);
        };
    }
    ~ScopedEventHook() { m_slot = m_saved; }
    ScopedEventHook(const ScopedEventHook&) = delete;
    ScopedEventHook& operator=(const ScopedEventHook&) = delete;

private:
    Slot& m_slot;
    Slot m_saved;
};
