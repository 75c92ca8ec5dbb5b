#pragma once

#include <functional>

// Waits while processing window messages: returns true as soon as `done` holds, false when
// `timeoutMs` passed first (a negative time-out waits for ever). Other windows keep working
// meanwhile, so callers guard against re-entry where that matters.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);

// Processes window messages for `ms` milliseconds.
void PumpFor(int ms);
