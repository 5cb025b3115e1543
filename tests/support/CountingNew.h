#pragma once
// Counts the heap blocks this thread takes while a count is open, and the
// most heap bytes it held at once while a CHeapPeak is open: under a
// sanitizer every block (operator new, malloc, calloc, realloc), otherwise
// the global operator new calls (every form). A test program gets the count
// by listing tests/support/CountingNew.cpp among its sources; elsewhere
// nothing is counted.

#include <cstdint>

class CAllocationCount {
public:
    CAllocationCount();
    ~CAllocationCount();
    CAllocationCount(const CAllocationCount&) = delete;
    CAllocationCount& operator=(const CAllocationCount&) = delete;
    // Calls since the count opened.
    int64_t Count() const;

private:
    int64_t m_start;
};

// The most bytes this thread held on the heap at once since the watch
// opened, above what it held then (blocks freed on another thread stay
// counted here).
class CHeapPeak {
public:
    CHeapPeak();
    ~CHeapPeak();
    CHeapPeak(const CHeapPeak&) = delete;
    CHeapPeak& operator=(const CHeapPeak&) = delete;
    int64_t PeakBytes() const;

private:
    int64_t m_start;
    int64_t m_outerPeak;
};

// The operator new calls f() makes.
template <class F>
int64_t CountAllocations(F&& f) {
    CAllocationCount count;
    f();
    return count.Count();
}
