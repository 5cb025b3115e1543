// What a frame costs while a story waits for the reader, beside the same
// scene idle without a story: the script runner plays the sample prologue
// over the story backdrop headless on a fixed clock, every frame drawn,
// with no input, so that the story stops on its first line and waits; the
// idle row runs the backdrop alone. Each row is the process's CPU time per
// frame between a checkpoint once the scene has settled and one 30,000
// frames later (the runner's --profile), so the start (the data folder's
// copy and packing, compiling) is not in it. Aim: the waiting story costs no
// more than the idle scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace {
constexpr int kSettled = 600;
constexpr int kMeasured = 30000;

// A folder of the run's own under the temporary folder (the runner's data
// home, where it keeps its configuration), removed with everything in it when
// the run ends, so that runs side by side never share a configuration.
class CRunFolder {
public:
    CRunFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-reader-wait-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~CRunFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// CPU milliseconds at the two checkpoints of one run, or a reason it failed.
bool RunFrames(bool story, double& cpuMs, std::string& error) {
    const CRunFolder folder;
    if (folder.Path().empty()) {
        error = "no temporary folder could be made";
        return false;
    }
    const std::filesystem::path& work = folder.Path();
    const std::string input = (work / "input.txt").string();
    const std::string profile = (work / "profile.txt").string();
    {
        std::ofstream out(input, std::ios::binary);
        out << kSettled << " checkpoint settled\n" << kSettled + kMeasured << " checkpoint end\n";
    }
    std::string command = std::string("QM_HEADLESS=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME=") +
                          work.string() + " '" + QM_SCRIPT_TOOL + "' --stage --game";
    if (story) command += " --event ZELGame/Story/Prologue.txt";
    command += " --frames " + std::to_string(kSettled + kMeasured + 1) + " --frame-ms 16 --input '" + input +
               "' --profile '" + profile + "' '" + QM_SAMPLE_DATA + "' ZELSysMain/Script/Demo/Story.txt > /dev/null";
    if (std::system(command.c_str()) != 0) {
        error = "the runner failed: " + command;
        return false;
    }
    std::ifstream in(profile);
    std::string line;
    double settled = -1, end = -1;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        long frame = 0, clock = 0, cpu = 0;
        if (!(fields >> name >> frame >> clock >> cpu)) continue;
        if (name == "settled") settled = static_cast<double>(cpu);
        if (name == "end") end = static_cast<double>(cpu);
    }
    if (settled < 0 || end < 0) {
        error = "no checkpoints in " + profile;
        return false;
    }
    cpuMs = end - settled;
    return true;
}

void ReaderWait(benchmark::State& state, bool story) {
    for (auto _ : state) {
        double cpuMs = 0;
        std::string error;
        if (!RunFrames(story, cpuMs, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Per frame, as the row's time.
        state.SetIterationTime(cpuMs / 1000.0 / kMeasured);
    }
}

void BM_ReaderWaitStory(benchmark::State& state) { ReaderWait(state, true); }
void BM_ReaderWaitIdle(benchmark::State& state) { ReaderWait(state, false); }
} // namespace

BENCHMARK(BM_ReaderWaitStory)->Name("BM_ReaderWait/story_layer")->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderWaitIdle)->Name("BM_ReaderWait/idle_scene")->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
