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
    // The blocks that may still be carved or dropped: a fresh chunk counts
    // every block it could ever hand out, plus one while it is its thread's
    // chunk to carve from, so carving touches no shared count; the thread
    // gives back the blocks it never carved when it moves on. Executors may
    // be dropped on another thread than the one that carved them.
    std::atomic<int64_t> live{0};
};
constexpr size_t kFirstBlock = sizeof(CChunk);
constexpr int64_t kCapacity = static_cast<int64_t>((kChunkBytes - kFirstBlock) / kGrain);

void Release(CChunk* chunk, int64_t count) {
    if (count == 0 || chunk->live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    chunk->~CChunk();
    QM_ADV_UNPOISON(chunk, kChunkBytes);
    std::free(chunk);
}

// A thread's own side of the pool: the chunk it carves from, and the drops
// it has not yet taken off a chunk's count. Drops come in runs from one
// chunk (a story is dropped in the order it was made), so a run is taken
// off in one step when a drop lands in another chunk or the thread ends;
// until then the chunk's count stays above the truth and it cannot go early.
struct CThreadPool {
    CChunk* chunk = nullptr;
    std::byte* next = nullptr;
    size_t room = 0;
    int64_t carved = 0;
    CChunk* dropping = nullptr;
    int64_t dropped = 0;
    // Set when the thread's objects are torn down: an executor dropped by a
    // static object after that takes its count off at once.
    bool ended = false;

    void LeaveChunk() {
        if (chunk) Release(chunk, kCapacity - carved + 1);
        chunk = nullptr;
    }
    void SettleDrops() {
        if (dropping) Release(dropping, dropped);
        dropping = nullptr;
        dropped = 0;
    }
    ~CThreadPool() {
        SettleDrops();
        LeaveChunk();
        ended = true;
    }
};
thread_local CThreadPool t_pool;

size_t RoundUp(size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }
} // namespace

void* CAdvInstruction::operator new(std::size_t size) {
    if (size > kLargestPooled) return ::operator new(size);
    const size_t rounded = RoundUp(size);
    CThreadPool& pool = t_pool;
    if (pool.room < rounded) {
        void* memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
        if (!memory) throw std::bad_alloc();
        QM_ADV_POISON(static_cast<std::byte*>(memory) + kFirstBlock, kChunkBytes - kFirstBlock);
        pool.LeaveChunk();
        pool.chunk = new (memory) CChunk();
        pool.chunk->live.store(kCapacity + 1, std::memory_order_relaxed);
        pool.next = static_cast<std::byte*>(memory) + kFirstBlock;
        pool.room = kChunkBytes - kFirstBlock;
        pool.carved = 0;
    }
    std::byte* block = pool.next;
    pool.next += rounded;
    pool.room -= rounded;
    ++pool.carved;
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
    CChunk* chunk = reinterpret_cast<CChunk*>(address & ~static_cast<uintptr_t>(kChunkBytes - 1));
    CThreadPool& pool = t_pool;
    if (pool.ended) [[unlikely]] {
        Release(chunk, 1);
        return;
    }
    if (chunk != pool.dropping) {
        pool.SettleDrops();
        pool.dropping = chunk;
    }
    ++pool.dropped;
}
