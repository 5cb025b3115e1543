#include "PlayRun.h"

#include "core/CDateTime.h"
#include "core/Md5.h"
#include "core/ProcessRand.h"
#include "game/battle/scene/CBattleScene.h"
#include "game/campaign/CPlayRecord.h"
#include "game/scenes/BattleEntry.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/text/CGlyphCache.h"
#include "platform/PlatformGlyphs.h"
#include "platform/PlatformText.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

uint32_t g_seed = 0;
bool g_seeded = false;
FILE* g_marks = nullptr;
int g_frame = 0;
uint32_t g_clock = 0;
FILE* g_profile = nullptr;
std::clock_t g_cpuStart = 0;

// A "Vm..." line of the process's status, in KiB; 0 where there is none.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word.size() == std::char_traits<char>::length(key) + 1 && word.compare(0, word.size() - 1, key) == 0) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return 0;
}

void Profile(const std::string& name) {
    if (!g_profile) return;
    const long cpuMs = static_cast<long>((std::clock() - g_cpuStart) * 1000.0 / CLOCKS_PER_SEC);
    // The resident memory alone cannot tell a leak from a play that shows
    // something new: pages of the program and its files are mapped in the
    // first time they are used, and the heap's high water follows the largest
    // screen so far. So the line also carries the file-backed pages, the bytes
    // the heap holds now and what the picture cache and the two glyph caches
    // (the text layer's coloured glyphs, the fonts' rendered outlines) keep of
    // it, each bounded by its budget; a leak shows as the heap's bytes outside
    // the caches growing on screens seen before.
    const struct mallinfo2 heap = mallinfo2();
    const long heapKiB = static_cast<long>((heap.uordblks + heap.hblkhd) >> 10);
    const long cachedKiB = static_cast<long>(GetImageCache().GetTotalBytes() >> 10);
    const long glyphsKiB =
        static_cast<long>((CGlyphCache::Get().GetBytes() + CPlatformFont::GetCachedGlyphBytes()) >> 10);
    std::fprintf(g_profile, "%s %d %u %ld %ld %ld %ld %ld %ld %ld\n", name.c_str(), g_frame, g_clock, cpuMs,
                 StatusKiB("VmRSS"), StatusKiB("VmHWM"), StatusKiB("RssFile"), heapKiB, cachedKiB, glyphsKiB);
    std::fflush(g_profile);
}

uint32_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

// A battle draws from what it is (its set, field and foe, the turn, its
// number in the play and the play's own seed, all of which a save keeps)
// mixed with the run's number: never from the rest of the play's state, so
// that tuning one battle or any stored value elsewhere leaves every other
// battle's draws as they were, and a loaded play meets the same battles.
uint32_t BattleSeed(uint32_t drawnSeed) { return Mix((static_cast<uint64_t>(g_seed) << 32) ^ drawnSeed); }

// The process generator at a checkpoint starts again from the run's number
// and the checkpoint's name alone, as a play loaded before it does.
uint32_t CheckpointSeed(const std::string& name) {
    uint64_t z = 0xCBF29CE484222325ull;
    for (const char c : name) z = (z ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    return Mix((static_cast<uint64_t>(g_seed) << 32) ^ (z ^ (z >> 32)));
}

// The saves' date and time: 1 January 2026, 00:00, plus the time played on
// the run's clock (within a day), so that the slots' summaries repeat.
void RunLocalTime(CDateTime& time) {
    const uint32_t seconds = g_clock / 1000 % 86400;
    time = CDateTime();
    time.year = 126;
    time.month = 0;
    time.dayOfMonth = 1;
    time.dayOfWeek = 4;
    time.hour = static_cast<int32_t>(seconds / 3600);
    time.minute = static_cast<int32_t>(seconds / 60 % 60);
    time.second = static_cast<int32_t>(seconds % 60);
}

// The program's battle scenes, each seeded as the run says.
class CSeededBattles : public CBattleSceneFactory {
public:
    std::unique_ptr<CBattleEntry> CreateBattleScene() override {
        std::unique_ptr<CBattleEntry> entry = m_builder.CreateBattleScene();
        if (auto* scene = dynamic_cast<CBattleScene*>(entry.get())) {
            scene->GetBattle().SetSeedSource(&BattleSeed);
        }
        return entry;
    }

private:
    CBattleSceneBuilder m_builder;
};
CSeededBattles g_battles;

} // namespace

bool InstallPlayRun(const CPlayRunOptions& options) {
    g_seeded = options.seeded;
    g_seed = options.seed;
    if (g_seeded) {
        SeedProcessRand(g_seed);
        SetLocalTimeHook(&RunLocalTime);
        // Only over the program's own battles: a run whose battles are the
        // stand-in's keeps the stand-in.
        if (dynamic_cast<CBattleSceneBuilder*>(GetBattleSceneFactory())) SetBattleSceneFactory(&g_battles);
    }
    if (!options.profileFile.empty()) {
        g_profile = std::fopen(options.profileFile.c_str(), "wb");
        if (!g_profile) {
            std::fprintf(stderr, "cannot write the profile file %s\n", options.profileFile.c_str());
            return false;
        }
        g_cpuStart = std::clock();
    }
    if (!options.marksFile.empty()) {
        g_marks = std::fopen(options.marksFile.c_str(), "wb");
        if (!g_marks) {
            std::fprintf(stderr, "cannot write the marks file %s\n", options.marksFile.c_str());
            return false;
        }
    }
    return true;
}

void EndPlayRun() {
    if (g_seeded) SetLocalTimeHook(nullptr);
    if (GetBattleSceneFactory() == &g_battles) SetBattleSceneFactory(nullptr);
    if (g_marks) std::fclose(g_marks);
    g_marks = nullptr;
    Profile("end");
    if (g_profile) std::fclose(g_profile);
    g_profile = nullptr;
    g_seeded = false;
}

void SetPlayRunFrame(int frame, uint32_t clockMs) {
    g_frame = frame;
    g_clock = clockMs;
}

void MarkPlayTrace(const std::string& line) {
    if (!g_marks) return;
    std::fprintf(g_marks, "%d %u %s\n", g_frame, g_clock, Cp932ToUtf8(line).c_str());
    std::fflush(g_marks);
}

std::string FrameChecksum(const CImage& picture) {
    CMd5 md5;
    for (int y = 0; y < picture.GetHeight(); ++y) md5.Update(picture.GetRow(y), picture.GetWidth() * 4u);
    return Md5Hex(md5.Final());
}

void PrintCheckpoint(const std::string& name, const CImage& picture) {
    const std::string line = "checkpoint " + name + " " + FrameChecksum(picture);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    MarkPlayTrace(Utf8ToCp932(line));
    Profile(name);
    if (g_seeded) SeedProcessRand(CheckpointSeed(name));
}
