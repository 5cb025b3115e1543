/*
 * Measures what it costs to build, copy, change, compare and serialize script values, in time and,
 * except for comparing, in heap allocations. A replaced global operator new counts allocations,
 * and a benchmark reads the counter just before and after its loop, so building the source value
 * is left out. MakeVector and MakeMap supply that value as template arguments to shared benchmark
 * bodies, and ReportPerElement turns the difference into a figure per element.
 */
#include "core/CBinaryStream.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations so that each benchmark can report how many a
// copy makes per element.
namespace {
// Atomic because operator new may be called from any thread; relaxed order is enough for a plain
// total.
std::atomic<long> g_allocations{0};
} // namespace

// GCC cannot see that this operator new pairs with the delete below.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Array new ends up here too, as its default form calls this one. A size of 0 asks for 1 byte,
// since malloc(0) may return null and would look like a failure.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form must be replaced as well, so that memory from malloc goes back to free whichever
// form the compiler calls.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
constexpr int kElements = 10000;

CVariant MakeVector() {
    CScriptVector vector{CTypeInfo(kTypeInt)};
    // Room is reserved first, unlike in BM_PushBack, where growth is part of what is measured.
    vector.Reserve(kElements);
    for (int i = 0; i < kElements; ++i) vector.PushBack(MakeIntVariant(i));
    CVariant value;
    value.SetVector(vector, CTypeInfo());
    return value;
}

CVariant MakeMap() {
    CScriptMap map{CTypeInfo(kTypeInt), CTypeInfo(kTypeString)};
    // At is used here to create the entry for each new key, 0 to 9999.
    for (int i = 0; i < kElements; ++i) map.At(MakeIntVariant(i)) = MakeStringVariant("v");
    CVariant value;
    value.SetMap(map, CTypeInfo(), CTypeInfo());
    return value;
}

void ReportPerElement(benchmark::State& state, long allocations) {
    // With 5 iterations and 50,000 allocations this gives 50000 / 5 / 10000 = 1. A copy that
    // allocates once in all shows as 0.0001. Call it after the loop, when the iteration count is
    // final.
    state.counters["allocs/element"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / kElements;
    state.SetItemsProcessed(state.iterations() * kElements);
}

template <CVariant (*Make)()>
void BM_Copy(benchmark::State& state) {
    const CVariant source = Make();
    const long before = g_allocations.load();
    for (auto _ : state) {
        // The copy dies at the end of each iteration, so releasing it is timed too.
        CVariant copy = source;
        benchmark::DoNotOptimize(copy);
    }
    ReportPerElement(state, g_allocations.load() - before);
}

// A copy changed at once: the change pays the copy that sharing saved.
void BM_CopyThenChangeVector(benchmark::State& state) {
    const CVariant source = MakeVector();
    const long before = g_allocations.load();
    for (auto _ : state) {
        CVariant copy = source;
        // Changes element 0 from 0 to 1 in the copy; source serves every iteration and must keep
        // its 0.
        copy.EditVector()->GetAt(0)->SetInt(1);
        benchmark::DoNotOptimize(copy);
    }
    ReportPerElement(state, g_allocations.load() - before);
}

template <CVariant (*Make)()>
void BM_Compare(benchmark::State& state) {
    // Built separately but with equal contents, so no differing element can settle either
    // comparison early.
    const CVariant a = Make();
    const CVariant b = Make();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.Equals(b));
        benchmark::DoNotOptimize(CVariant::Less(a, b));
    }
    // Twice the elements, for the two comparisons in each iteration.
    state.SetItemsProcessed(state.iterations() * kElements * 2);
}

template <CVariant (*Make)()>
void BM_Serialize(benchmark::State& state) {
    // Not const, because the same Serialize both writes and reads, depending on the stream.
    CVariant source = Make();
    const long before = g_allocations.load();
    for (auto _ : state) {
        CBinaryStream out(true);
        source.Serialize(out);
        // Reads from the buffer of out, which is declared first and so outlives in.
        CBinaryStream in(false, &out.Buffer());
        CVariant back;
        back.Serialize(in);
        benchmark::DoNotOptimize(back);
    }
    ReportPerElement(state, g_allocations.load() - before);
}
// A vector<int> built one push_back at a time, as a script loop builds it;
// bytes/value is what every script value costs wherever it is held.
void BM_PushBack(benchmark::State& state) {
    const long before = g_allocations.load();
    for (auto _ : state) {
        CScriptVector vector{CTypeInfo(kTypeInt)};
        for (int i = 0; i < kElements; ++i) vector.PushBack(MakeIntVariant(i));
        benchmark::DoNotOptimize(vector.GetCount());
    }
    ReportPerElement(state, g_allocations.load() - before);
    state.counters["bytes/value"] = static_cast<double>(sizeof(CVariant));
}

// Copies of a string value, the way arguments and assignments copy them.
void BM_CopyString(benchmark::State& state) {
    // 40 characters exceed the inline buffer of the common std::string implementations, so
    // duplicating the text would show up as an allocation.
    const CVariant source = MakeStringVariant(std::string(40, 'x'));
    const long before = g_allocations.load();
    for (auto _ : state) {
        CVariant copy = source;
        benchmark::DoNotOptimize(copy);
    }
    // Divided by iterations only, as each one copies a single value.
    state.counters["allocs/copy"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}
} // namespace

BENCHMARK(BM_PushBack);
BENCHMARK(BM_CopyString);
// Name replaces the template spelling in the report.
BENCHMARK(BM_Copy<MakeVector>)->Name("BM_CopyVector");
BENCHMARK(BM_Copy<MakeMap>)->Name("BM_CopyMap");
BENCHMARK(BM_CopyThenChangeVector);
BENCHMARK(BM_Compare<MakeVector>)->Name("BM_CompareVector");
BENCHMARK(BM_Compare<MakeMap>)->Name("BM_CompareMap");
BENCHMARK(BM_Serialize<MakeVector>)->Name("BM_SerializeVector");
BENCHMARK(BM_Serialize<MakeMap>)->Name("BM_SerializeMap");

BENCHMARK_MAIN();
