#include "tests/support/allocation/failing_allocation.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VEXA_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VEXA_LEAK_CHECK 1
#endif

// The test program's own operator new and delete (over malloc and free), so that one
// allocation can be made to fail. Aligned allocations keep the library's own pair.

namespace {

// Allocations still to go before the failing one (0: none fails), and whether it came.
thread_local long t_allocationsLeft = 0;
thread_local bool t_failed = false;

// Nullptr when the allocation fails (on purpose or for want of memory).
void* TryAllocate(std::size_t size) noexcept {
    if (t_allocationsLeft > 0 && --t_allocationsLeft == 0) {
        t_failed = true;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void* Allocate(std::size_t size) {
    if (void* p = TryAllocate(size)) return p;
    throw std::bad_alloc();
}

} // namespace

// A failure thrown through the toolkit's own code can leave its caches half made, never freed;
// under the leak checker what this thread allocates meanwhile is not counted as leaked.
FailingAllocation::FailingAllocation(long n) {
#ifdef VEXA_LEAK_CHECK
    __lsan_disable();
#endif
    t_failed = false;
    t_allocationsLeft = n;
}

FailingAllocation::~FailingAllocation() {
    t_allocationsLeft = 0;
#ifdef VEXA_LEAK_CHECK
    __lsan_enable();
#endif
}

bool FailingAllocation::Failed() const { return t_failed; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
