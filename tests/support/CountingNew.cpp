/*
 * Keeps running totals per thread of allocation calls, bytes held and the highest bytes held,
 * which CAllocationCount and CHeapPeak read as differences from the values at their opening. Under
 * an address or thread sanitizer the totals are fed by its allocator hooks, otherwise by
 * replacements of the global operator new and delete. Both ways report a taken block through Took,
 * while a free only lowers t_bytes.
 */
#include "support/CountingNew.h"

#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {
thread_local int64_t t_calls = 0;
// Can go below zero on a thread that frees blocks taken by another; only differences matter.
thread_local int64_t t_bytes = 0;
thread_local int64_t t_peak = 0;

void Took(int64_t bytes) {
    ++t_calls;
    t_bytes += bytes;
    if (t_bytes > t_peak) t_peak = t_bytes;
}
} // namespace

CAllocationCount::CAllocationCount() : m_start(t_calls) {}
CAllocationCount::~CAllocationCount() = default;
int64_t CAllocationCount::Count() const { return t_calls - m_start; }

// Restarts the peak at the present level and remembers the outer one. With 100 bytes held and an
// old peak of 500, growing to 180 makes PeakBytes 80, and closing brings 500 back. Nested watches
// must therefore close in reverse order.
CHeapPeak::CHeapPeak() : m_start(t_bytes), m_outerPeak(t_peak) { t_peak = t_bytes; }
CHeapPeak::~CHeapPeak() {
    // The higher peak wins, so an enclosing watch also sees what was reached inside this one.
    if (m_outerPeak > t_peak) t_peak = m_outerPeak;
}
int64_t CHeapPeak::PeakBytes() const { return t_peak - m_start; }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// Under a sanitizer every block (operator new, malloc, calloc, realloc)
// passes the sanitizer's allocator, which calls a hook for each: pictures
// made with calloc are counted as well as containers.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                          void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);

namespace {
void OnMalloc(const volatile void*, size_t size) { Took(static_cast<int64_t>(size)); }
// The hook runs before the block is given back, so its size is still known.
void OnFree(const volatile void* block) { t_bytes -= static_cast<int64_t>(__sanitizer_get_allocated_size(block)); }
// Installed during static initialization, so blocks taken before that are not counted.
[[maybe_unused]] const int g_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace

#else

namespace {

// Size 0 becomes 1 because operator new must return a non-null pointer even then. Over-aligned
// sizes are rounded up to a multiple of the alignment: 100 at 64 takes 128. A failed attempt
// counts as a call of 0 bytes.
void* Take(std::size_t size, std::size_t alignment) {
    if (size == 0) size = 1;
    void* block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size);
    Took(block ? static_cast<int64_t>(malloc_usable_size(block)) : 0);
    return block;
}

void Give(void* block) {
    // The usable size is what Take added, so both sides balance; it must be read before the block
    // is freed.
    if (block) t_bytes -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

void* TakeOrThrow(std::size_t size, std::size_t alignment) {
    void* block = Take(size, alignment);
    if (!block) throw std::bad_alloc();
    return block;
}

} // namespace

// Alignment 0 selects the plain malloc branch in Take.
void* operator new(std::size_t size) { return TakeOrThrow(size, 0); }
void* operator new[](std::size_t size) { return TakeOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return TakeOrThrow(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return TakeOrThrow(size, std::size_t(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Take(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Take(size, std::size_t(a));
}
// Every form of delete can share Give, since free accepts blocks from both malloc and
// aligned_alloc; the size and alignment arguments are not needed.
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Give(p); }

#endif
