/*
 * Tunes glibc's malloc thresholds once per process and pre-faults the whole pages of a block about
 * to be written; each does nothing where the platform lacks the feature.
 */
#include "platform/memory_tuning.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr int kMapAbove = 32 * 1024 * 1024;
        constexpr int kKeepFreed = 256 * 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, kMapAbove);
        mallopt(M_TRIM_THRESHOLD, kKeepFreed);
    });
#endif
}

void PrefaultForWrite(void* block, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    // Whole pages inside the block only: the bytes around it may belong to others.
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, a block at 0x1010 of 0x3000 bytes rounds to 0x2000 through 0x4000, two
    // whole pages; a block holding no whole page gives to <= from and makes no call.
    const auto from = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}
