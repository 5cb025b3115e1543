/*
 * Serves small requests from one arena of equal blocks chained in a free list, under a single
 * mutex. An allocation builds the arena when none is active and takes the block at the head; a
 * free puts it back at the head and drops the arena with the last block. The general allocation
 * call uses only the C heap, while its counterpart asks the pool first. Under the address
 * sanitizer, free blocks are poisoned past their link, so a stray access there is reported.
 */
#include "core/MemoryPool.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QM_POISON(p, n) ((void)(p), (void)(n))
#define QM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// A free block holds the address of the next free block in its first bytes.
struct CFreeBlock {
    CFreeBlock* next;
};

std::mutex g_poolMutex;
// Set once memory has been measured, so rebuilding the arena does not measure again.
bool g_checked = false;
// Once false it stays false until ResetPoolForTesting.
bool g_allowed = true;
bool g_active = false;
unsigned char* g_arena = nullptr;
CFreeBlock* g_head = nullptr;
int32_t g_live = 0;
uint64_t (*g_probe)() = nullptr;

// "MemTotal:  16318412 kB" from the kernel's memory table.
uint64_t ReadTotalMemoryMb() {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        std::istringstream fields(line.substr(9));
        uint64_t kilobytes = 0;
        // An unreadable number leaves 0, which PoolAlloc takes as too little memory.
        fields >> kilobytes;
        return kilobytes / 1024;
    }
    return 0;
}

// Links the blocks in address order; the last one links to null.
void BuildArena() {
    for (size_t i = 0; i < kPoolBlockCount; ++i) {
        auto* block = reinterpret_cast<CFreeBlock*>(g_arena + i * kPoolBlockSize);
        block->next = i + 1 < kPoolBlockCount
                          ? reinterpret_cast<CFreeBlock*>(g_arena + (i + 1) * kPoolBlockSize)
                          : nullptr;
        // The link itself stays accessible, since the pool follows it while the block is free.
        QM_POISON(reinterpret_cast<unsigned char*>(block) + sizeof(CFreeBlock),
                  kPoolBlockSize - sizeof(CFreeBlock));
    }
    g_head = reinterpret_cast<CFreeBlock*>(g_arena);
}

// The caller holds g_poolMutex; locking it again here would deadlock.
void ReleaseArenaLocked() {
    if (g_arena) {
        // The poison must go before the memory returns to the C heap, which may use it for
        // something else.
        QM_UNPOISON(g_arena, kPoolArenaSize);
        std::free(g_arena);
    }
    g_arena = nullptr;
    g_head = nullptr;
    g_active = false;
    g_live = 0;
}

// Needs the lock held. It accepts an address anywhere in the arena, not just the start of a block.
bool Owns(const void* pointer) {
    // Compared as integers: pointers into different objects have no order.
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    const auto base = reinterpret_cast<uintptr_t>(g_arena);
    return g_active && address >= base && address < base + kPoolArenaSize;
}

} // namespace

void* PoolAlloc(size_t size) {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    if (!g_active) {
        if (!g_allowed) return nullptr;
        if (!g_checked) {
            g_checked = true;
            g_allowed = (g_probe ? g_probe() : ReadTotalMemoryMb()) >= 128;
            if (!g_allowed) return nullptr;
        }
        g_arena = static_cast<unsigned char*>(std::malloc(kPoolArenaSize));
        if (!g_arena) {
            // No arena to be had: the pool stays off for the run.
            g_allowed = false;
            return nullptr;
        }
        BuildArena();
        g_active = true;
    }
    if (size > kPoolMaxRequest) return nullptr;
    // The last block of the list is never handed out.
    if (!g_head || !g_head->next) return nullptr;
    // The link is read before the block goes out, because the caller's data will overwrite it.
    CFreeBlock* block = g_head;
    g_head = block->next;
    ++g_live;
    QM_UNPOISON(block, kPoolBlockSize);
    return block;
}

bool PoolFree(void* pointer) {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    // Tested before the link is written, so a foreign block is left untouched.
    if (!Owns(pointer)) return false;
    auto* block = static_cast<CFreeBlock*>(pointer);
    block->next = g_head;
    g_head = block;
    QM_POISON(reinterpret_cast<unsigned char*>(block) + sizeof(CFreeBlock),
              kPoolBlockSize - sizeof(CFreeBlock));
    // With a single block in use, each free drops the arena and the next allocation builds all
    // 262144 links again.
    if (--g_live == 0) ReleaseArenaLocked();
    return true;
}

void PoolReleaseArena() {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    // Owns rejects blocks still out after this, so MemFree would pass them to the C heap; they
    // must not be freed any more.
    ReleaseArenaLocked();
}

// malloc(0) may return null, so asking for one byte keeps null as the sign of failure alone.
void* MemAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void MemFree(void* pointer) {
    if (!pointer) return;
    if (!PoolFree(pointer)) std::free(pointer);
}

int32_t PoolLiveCount() {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    return g_live;
}

bool IsPoolActive() {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    return g_active;
}

void SetPoolMemoryProbe(uint64_t (*probe)()) {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    // Has an effect only until memory has been measured; afterwards the stored answer stands until
    // a reset.
    g_probe = probe;
}

void ResetPoolForTesting() {
    std::lock_guard<std::mutex> lock(g_poolMutex);
    // The probe is kept, so it also answers the measurement after the reset.
    ReleaseArenaLocked();
    g_checked = false;
    g_allowed = true;
    g_live = 0;
}
