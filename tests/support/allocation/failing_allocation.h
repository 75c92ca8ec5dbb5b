#pragma once

// Running out of memory on purpose: while a FailingAllocation lives, the Nth allocation
// (operator new) that this thread makes from its start throws std::bad_alloc, once; every
// other allocation is served as usual. Looping N from 1 until an N is never reached visits
// every allocation a piece of code makes, each failing in turn.

class FailingAllocation {
public:
    explicit FailingAllocation(long n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether the Nth allocation came (and failed) so far.
    bool Failed() const;
};
