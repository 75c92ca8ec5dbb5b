#include "tests/editor/failing_allocation.h"

#include <cstdlib>
#include <new>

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

FailingAllocation::FailingAllocation(long n) {
    t_failed = false;
    t_allocationsLeft = n;
}

FailingAllocation::~FailingAllocation() { t_allocationsLeft = 0; }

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
