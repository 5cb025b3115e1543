#include "core/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

// The pool against the C heap on the pattern it was made for: many small
// blocks (8..60 bytes) alive at once, freed and allocated in random order,
// as strings and container nodes are.
namespace {

// The pool with the C heap behind it for what it does not serve.
struct CPoolAllocator {
    static void* Alloc(size_t size) {
        void* block = PoolAlloc(size);
        return block ? block : std::malloc(size);
    }
    static void Free(void* p) {
        if (!PoolFree(p)) std::free(p);
    }
};

struct CHeapAllocator {
    static void* Alloc(size_t size) { return std::malloc(size); }
    static void Free(void* p) { std::free(p); }
};

template <class Allocator>
void BM_SmallBlockChurn(benchmark::State& state) {
    const size_t live = static_cast<size_t>(state.range(0));
    std::mt19937 random(42 + state.thread_index());
    std::vector<void*> blocks(live);
    for (void*& block : blocks) block = Allocator::Alloc(8 + random() % 53);
    for (auto _ : state) {
        const size_t i = random() % live;
        Allocator::Free(blocks[i]);
        blocks[i] = Allocator::Alloc(8 + random() % 53);
        benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* block : blocks) Allocator::Free(block);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_TEMPLATE(BM_SmallBlockChurn, CPoolAllocator)->Arg(1000)->Arg(100000)->Threads(1)->Threads(2);
BENCHMARK_TEMPLATE(BM_SmallBlockChurn, CHeapAllocator)->Arg(1000)->Arg(100000)->Threads(1)->Threads(2);

BENCHMARK_MAIN();
