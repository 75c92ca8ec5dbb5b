#pragma once

#include <cstddef>

// How the program asks the C library and the kernel for memory. A page is tens of thousands of
// small objects, read and freed again for every undo step, copy and load.

// Fixes the C allocator's thresholds for the whole process: freed memory is kept for reuse (up
// to 256 MB) and every block under 32 MB comes from the heap. By default the allocator gives a
// freed tree's memory back to the system, so the next load faults every page of it in anew, and
// its thresholds move with what was freed before, so the same load is fast or several times
// slower depending on history. Every program that reads, edits or compiles pages calls this once
// at start-up, before it reads a page (the program, the test runners and those benchmarks);
// calling it again does nothing.
void KeepFreedMemoryForReuse();

// Asks the system for the memory pages of a block about to be written whole, in one call,
// instead of one page fault per page as each is first written (a fault per 4 KB costs far more
// than the bytes it brings, most of all in a virtual machine). Only whole pages inside the block
// are touched; no byte changes. Nothing when the system cannot.
void PrefaultForWrite(void* block, std::size_t bytes) noexcept;
