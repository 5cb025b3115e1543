#include "core/CBinaryStream.h"

#include <benchmark/benchmark.h>

// Writing then reading back a record of many small fields, the shape of a
// save file.
static void BM_StreamRoundTrip(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CBinaryStream out(true);
        for (int i = 0; i < count; ++i) {
            int32_t v = i;
            out.Transfer(v);
        }
        CBinaryStream in(false, &out.Buffer());
        int64_t sum = 0;
        for (int i = 0; i < count; ++i) {
            int32_t v = 0;
            in.Transfer(v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * count * 4 * 2);
}
BENCHMARK(BM_StreamRoundTrip)->Arg(1 << 16);

BENCHMARK_MAIN();
