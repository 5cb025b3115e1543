#include "core/BaseFolder.h"
#include "core/CPath.h"
#include "core/Lzss.h"
#include "core/NativePath.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Name resolution at the file-system boundary: a name in its on-disk case is
// one stat per component; a name in another case is served from the cached
// folder listing, so it costs a stat of the folder and a map lookup, not a
// folder read.
namespace {

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        const auto path = std::filesystem::temp_directory_path() / "qm-bench-files";
        std::filesystem::create_directories(path / "Data");
        for (int i = 0; i < 1000; ++i) {
            std::ofstream(path / "Data" / ("File" + std::to_string(i) + ".TXT")) << i;
        }
        SetBaseFolder(NativeTextToEngine(path.string()));
        return path;
    }();
    return folder;
}

void Resolve(benchmark::State& state, const char* name) {
    Folder();
    std::string native;
    for (auto _ : state) {
        const CPath path(name);
        benchmark::DoNotOptimize(GetNativePath(path, PathAccess::kRead, native));
    }
}

void BM_ResolveOnDiskCase(benchmark::State& state) { Resolve(state, "Data\\File500.TXT"); }
void BM_ResolveOtherCase(benchmark::State& state) { Resolve(state, "data\\file500.txt"); }

void BM_LzssDecode(benchmark::State& state) {
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>("script text "[i % 12] + i / 4096 % 3);
    const std::vector<uint8_t> packed = LzssEncode(data.data(), data.size());
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LzssDecode(out.data(), out.size(), packed.data(), packed.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

} // namespace

BENCHMARK(BM_ResolveOnDiskCase);
BENCHMARK(BM_ResolveOtherCase);
BENCHMARK(BM_LzssDecode);

BENCHMARK_MAIN();
