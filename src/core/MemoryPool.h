#pragma once
#include <cstddef>
#include <cstdint>

// A pool of equal 64-byte blocks for small allocations (at most 60 bytes),
// one 16 MB arena with one free list. The arena is built on the first request
// (when the machine has at least 128 MB) and released whenever the last of
// its blocks comes back. Every call takes the pool's lock, so the sound
// thread may allocate and free beside the main thread.

constexpr size_t kPoolBlockSize = 64;
constexpr size_t kPoolBlockCount = 262144;
constexpr size_t kPoolArenaSize = kPoolBlockSize * kPoolBlockCount; // 16,777,216
constexpr size_t kPoolMaxRequest = 60;

// A block, or null when the pool does not serve the request (too large, pool
// off, or only the last block left); null is not an error.
void* PoolAlloc(size_t size);
// True when the block was the pool's and has been taken back; false for any
// other pointer (the caller frees it on the C heap).
bool PoolFree(void* pointer);
// Frees the arena (even with blocks still out: only at the very end of a run).
void PoolReleaseArena();

// The program's small-object allocation. It is the C heap: measured on the
// churn of many live 8..60-byte blocks (bench/BenchMemoryPool.cpp), the
// locked pool is no faster than the system allocator with one thread and
// several times slower with two, so the pool above is kept only as the
// measured alternative. MemFree still hands pool blocks back to the pool, so blocks
// from either source may be given to it.
void* MemAlloc(size_t size);
// Null does nothing; pool blocks go back to the pool, others to the C heap.
void MemFree(void* pointer);

// Blocks handed out and not yet returned.
int32_t PoolLiveCount();
bool IsPoolActive();

// The machine's physical memory in whole megabytes, asked once on the first
// request. Tests replace it; null restores the reading of the system's table.
void SetPoolMemoryProbe(uint64_t (*probe)());
// Back to the start state (memory not measured, pool off, arena freed).
void ResetPoolForTesting();
