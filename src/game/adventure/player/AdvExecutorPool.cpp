#include "game/adventure/player/CAdvInstruction.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_ADV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QM_ADV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QM_ADV_POISON(p, n) ((void)(p), (void)(n))
#define QM_ADV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
// Executors are carved one after the other from chunks aligned to their
// size, and a chunk goes back to the heap when the last executor carved
// from it is dropped. A story of 200,000 lines makes and drops hundreds of
// thousands of them together, and a replay clones one for every instruction
// it passes and drops it soon after: from the heap each was a search on the
// way in and a merge with its neighbours on the way out, and a list of
// freed blocks would be read back in scattered order. Here the way in is a
// step along the chunk and the way out a count.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kGrain = 16;
constexpr size_t kLargestPooled = 1024;

struct alignas(kGrain) CChunk {
    // The executors carved from it and not yet dropped, plus one while it is
    // its thread's chunk to carve from. Executors may be dropped on another
    // thread than the one that carved them.
    std::atomic<int64_t> live{1};
};
constexpr size_t kFirstBlock = sizeof(CChunk);

void Release(CChunk* chunk) {
    if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    chunk->~CChunk();
    QM_ADV_UNPOISON(chunk, kChunkBytes);
    std::free(chunk);
}

// The chunk a thread carves from; its own count goes when the thread ends.
struct CThreadChunk {
    CChunk* chunk = nullptr;
    std::byte* next = nullptr;
    size_t room = 0;
    ~CThreadChunk() {
        if (chunk) Release(chunk);
    }
};
thread_local CThreadChunk t_carving;

size_t RoundUp(size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }
} // namespace

void* CAdvInstruction::operator new(std::size_t size) {
    if (size > kLargestPooled) return ::operator new(size);
    const size_t rounded = RoundUp(size);
    CThreadChunk& carving = t_carving;
    if (carving.room < rounded) {
        void* memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
        if (!memory) throw std::bad_alloc();
        QM_ADV_POISON(static_cast<std::byte*>(memory) + kFirstBlock, kChunkBytes - kFirstBlock);
        if (carving.chunk) Release(carving.chunk);
        carving.chunk = new (memory) CChunk();
        carving.next = static_cast<std::byte*>(memory) + kFirstBlock;
        carving.room = kChunkBytes - kFirstBlock;
    }
    std::byte* block = carving.next;
    carving.next += rounded;
    carving.room -= rounded;
    carving.chunk->live.fetch_add(1, std::memory_order_relaxed);
    QM_ADV_UNPOISON(block, rounded);
    return block;
}

void CAdvInstruction::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    QM_ADV_POISON(block, RoundUp(size));
    const auto address = reinterpret_cast<uintptr_t>(block);
    Release(reinterpret_cast<CChunk*>(address & ~static_cast<uintptr_t>(kChunkBytes - 1)));
}
