#include "game/adventure/player/CAdvInstruction.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_ADV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QM_ADV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QM_ADV_POISON(p, n) ((void)(p), (void)(n))
#define QM_ADV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
// Executors are carved from large chunks in sizes of 16 bytes. A story of
// 200,000 lines makes and drops hundreds of thousands of them, and a replay
// clones one per instruction: from the heap each was a search on the way in
// and a merge with its neighbours on the way out.
constexpr size_t kGrain = 16;
constexpr size_t kLargestPooled = 512;
constexpr size_t kSizeClasses = kLargestPooled / kGrain;
constexpr size_t kChunkBytes = 64 * 1024;

struct CFreeBlock {
    CFreeBlock* next;
};

// Each thread takes and returns blocks without a lock; a block freed on
// another thread than the one that carved it joins that thread's lists.
// Chunks are therefore never returned: they are listed here for the life
// of the process (and stay reachable, so they are no leak).
struct CThreadCache {
    CFreeBlock* free[kSizeClasses] = {};
    std::byte* next = nullptr;
    size_t room = 0;
};
thread_local CThreadCache t_cache;

std::mutex g_chunkLock;
std::vector<std::unique_ptr<std::byte[]>>* g_chunks = new std::vector<std::unique_ptr<std::byte[]>>();

std::byte* NewChunk() {
    auto chunk = std::make_unique<std::byte[]>(kChunkBytes);
    std::byte* start = chunk.get();
    QM_ADV_POISON(start, kChunkBytes);
    std::lock_guard<std::mutex> lock(g_chunkLock);
    g_chunks->push_back(std::move(chunk));
    return start;
}

size_t RoundUp(size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }
} // namespace

void* CAdvInstruction::operator new(std::size_t size) {
    if (size > kLargestPooled) return ::operator new(size);
    const size_t rounded = RoundUp(size);
    CThreadCache& cache = t_cache;
    CFreeBlock*& head = cache.free[rounded / kGrain - 1];
    if (head) {
        CFreeBlock* block = head;
        QM_ADV_UNPOISON(block, rounded);
        head = block->next;
        return block;
    }
    if (cache.room < rounded) {
        // The rest of the old chunk (less than one executor) stays unused.
        cache.next = NewChunk();
        cache.room = kChunkBytes;
    }
    std::byte* block = cache.next;
    cache.next += rounded;
    cache.room -= rounded;
    QM_ADV_UNPOISON(block, rounded);
    return block;
}

void CAdvInstruction::operator delete(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > kLargestPooled) {
        ::operator delete(block);
        return;
    }
    const size_t rounded = RoundUp(size);
    auto* free = static_cast<CFreeBlock*>(block);
    CFreeBlock*& head = t_cache.free[rounded / kGrain - 1];
    free->next = head;
    head = free;
    QM_ADV_POISON(reinterpret_cast<std::byte*>(block) + sizeof(CFreeBlock), rounded - sizeof(CFreeBlock));
}
