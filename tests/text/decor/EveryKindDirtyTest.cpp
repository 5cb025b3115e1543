// The dirty passes over scenes of every kind that draws in its own way:
// after each frame the picture built from dirty regions, and the window that
// saw only the presented rectangles, equal a full redraw of the same tree.
#include "decor/DecorTestSupport.h"
#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorCopy.h"
#include "decor/kinds/CDecorMask.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorSnapshot.h"
#include "decor/kinds/CDecorWindow.h"
#include "script/value/CCommand.h"
#include "support/DirtySceneCheck.h"
#include "text/decor/TextDecorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
enum class EKind { kPicture, kBuffer, kMask, kCopy, kWindow, kOutline, kSnapshot, kText, kColor, kCount };

// Every decor of the scene of one of the classes asked for.
std::vector<CDecor*> DecorsOf(CDecor& root, std::initializer_list<int32_t> classes) {
    std::vector<CDecor*> found;
    std::function<void(CDecor&)> walk = [&](CDecor& decor) {
        for (const auto& entry : decor.GetChildren()) {
            for (int32_t id : classes) {
                if (entry.second->GetClassId() == id) found.push_back(entry.second);
            }
            walk(*entry.second);
        }
    };
    walk(root);
    return found;
}

int32_t Coordinate(std::mt19937& random, int32_t range) { return static_cast<int32_t>(random() % range) - 40; }

CDecor* MakeKind(EKind kind, std::mt19937& random, CSceneTestHost& host, CDecor& parent) {
    const int32_t x = Coordinate(random, 300), y = Coordinate(random, 220);
    const auto depth = static_cast<int32_t>(random() % 3);
    const int32_t w = 16 + static_cast<int32_t>(random() % 140), h = 16 + static_cast<int32_t>(random() % 110);
    switch (kind) {
    case EKind::kBuffer: {
        // Normal buffers with an opaque, a translucent or no background;
        // Over and Layer buffers show only their children.
        const int32_t mode = 1 + static_cast<int32_t>(random() % 3);
        const uint32_t backgrounds[] = {0xFF506070u, 0x80A03020u, 0};
        return new CDecorBuffer(x, y, depth, w, h, mode, backgrounds[random() % 3], 1, random() % 2 == 0);
    }
    case EKind::kMask: {
        std::vector<CDecor*> sources = DecorsOf(host.Root(), {kClassImage, kClassBuffer});
        if (sources.empty()) break;
        CDecor* source = sources[random() % sources.size()];
        return new CDecorMask(x, y, depth, CPath(), CDecorRef(source), CDecorMask::kMaskAuto, 1, false);
    }
    case EKind::kCopy: {
        // At the root only, so that no Copy lies inside what it shows.
        if (&parent != &host.Root()) break;
        std::vector<CDecor*> targets = DecorsOf(host.Root(), {kClassImage, kClassBuffer, kClassMask, kClassWindow,
                                                              kClassOutline, kClassText, kClassCopy});
        if (targets.empty()) break;
        auto* copy = new CDecorCopy(depth, targets[random() % targets.size()]->GetFullName());
        copy->SetPosition(x, y);
        return copy;
    }
    case EKind::kWindow: return new CDecorWindow(x, y, depth, w, h);
    case EKind::kOutline:
        return new CDecorOutline(x, y, depth, w, h, random() % 2 ? 0xC0FF4080u : 0xFF40FF80u,
                                 1 + static_cast<int32_t>(random() % 5),
                                 ParseOutlineStyle(random() % 2 ? "Round" : "Fade"), 1, false, false, 15,
                                 random() % 2 == 0);
    case EKind::kSnapshot: return new CDecorSnapshot(x, y, depth, 1, random() % 2 == 0);
    case EKind::kColor: {
        const uint32_t colours[] = {0xFF8040C0u, 0x8040C080u, 0x20FFFFFFu};
        return new CDecorColor(x, y, depth, w, h, colours[random() % 3], 1 + static_cast<int32_t>(random() % 2));
    }
    case EKind::kText: {
        const char* texts[] = {"abc", "Quen<BR>march", "漢字(かんじ)の行"};
        std::unique_ptr<CDecorText> text = MakeText(texts[random() % 3]);
        text->SetPosition(x, y);
        return text.release();
    }
    default: break;
    }
    if (random() % 5 == 0) return nullptr;
    const bool opaque = random() % 3 == 0;
    auto* picture = NoisePicture(random, x, y, depth, w, h, !opaque, opaque ? 1 : 1 + static_cast<int32_t>(random() % 2));
    picture->GetSamplingSetting()->Set(random() % 2 == 0);
    return picture;
}

// Changes only some kinds have: a new capture, typing again.
void ChangeKind(std::mt19937& random, CSceneTestHost& host, CDecor& decor) {
    (void)random, (void)host;
    if (decor.GetClassId() == kClassSnapshot) decor.Command(CCommand("Snapshot"));
    else if (decor.GetClassId() == kClassText) decor.Command(CCommand("Typing"));
}

// How many random scenes each decor kind gets: a fixed few in every test run;
// QM_DIRTY_SEEDS=N runs N (the long run, outside CI: `make test-dirty`), from
// seed QM_DIRTY_FROM (1 unless given), so several processes can share a run;
// QM_DIRTY_KIND=K keeps it to kind K.
uint32_t SeedCount() {
    const char* value = std::getenv("QM_DIRTY_SEEDS");
    const long count = value ? std::strtol(value, nullptr, 10) : 0;
    return count > 0 ? static_cast<uint32_t>(count) : 8;
}

// Kind k's decors half the time, pictures and groups the other half; all
// kinds alike for k = kCount.
DirtySceneMaker SceneOfKind(int k) {
    const bool all = k == static_cast<int>(EKind::kCount);
    return [all, k](std::mt19937& random, CSceneTestHost& host, CDecor& parent) {
        const EKind kind = all ? static_cast<EKind>(random() % static_cast<uint32_t>(EKind::kCount))
                               : (random() % 2 ? static_cast<EKind>(k) : EKind::kPicture);
        return MakeKind(kind, random, host, parent);
    };
}

// The one kind QM_DIRTY_KIND names, or 0 for all.
int OnlyKind() {
    const char* value = std::getenv("QM_DIRTY_KIND");
    return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
}

uint32_t FirstSeed() {
    const char* value = std::getenv("QM_DIRTY_FROM");
    const long first = value ? std::strtol(value, nullptr, 10) : 0;
    return first > 0 ? static_cast<uint32_t>(first) : 1;
}

// QM_DIRTY_SEED=S[:K] runs only seed S (of kind K alone when given), to look
// into what a long run found.
bool OnlySeed(uint32_t& seed, int& kind) {
    const char* value = std::getenv("QM_DIRTY_SEED");
    if (!value) return false;
    char* end = nullptr;
    seed = static_cast<uint32_t>(std::strtoul(value, &end, 10));
    kind = end && *end == ':' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
    return seed > 0;
}

// Each kind in a scene of its own with pictures and groups around it (so
// that its faults are not hidden by others'), then all kinds together.
TEST(EveryKindDirty, DirtyFramesEqualFullRedraws) {
    for (int k = 1; k <= static_cast<int>(EKind::kCount); ++k) {
        const bool all = k == static_cast<int>(EKind::kCount);
        const DirtySceneMaker make = SceneOfKind(k);
        CDirtySceneSettings settings;
        settings.decors = 18;
        settings.frames = 40;
        // Beside the first few, scenes the long run found faults in, kept
        // for every run: a picture at a fractional position cut by a dirty
        // rectangle's top, a turned buffer cut at its side, a smooth layer
        // turned by 209 degrees whose content's corner a dirty rectangle's
        // edge passes through, a smooth scaled buffer whose child changed
        // beside a column it blends, an outline's corner squeezed to less
        // than a pixel's height, a turned layer whose content shrank, and an
        // opaque buffer moved under a hidden picture; for masks, an opaque
        // picture inside a mask that shows only part of it; for Copies and
        // colours, an opaque picture just short of half a pixel off, which
        // hid a line below it it does not paint (and for all kinds at once,
        // an opaque buffer the same); for Copies, a Copy of a Copy whose
        // last child left, which made the inner one bare and the outer one
        // walk it through the chain, a step off by rounding; for masks, a
        // child come into a mask drawn at half a pixel, whose edge half way
        // into a picture pixel showed one screen column beyond its own mark;
        // for buffers, an opaque buffer in a scaled picture whose right edge
        // fell on half a pixel, where its mapped rect rounded up a column the
        // scaled copy rounds down, so it covered a column it never paints
        // (and, for buffers and Copies, two more scaled edges on half a
        // pixel, which rounded the other way);
        // smooth layers whose content grew, so that the screen showed their
        // old edge blended with picture pixels beside it no child marked;
        // for texts, a text turned by 270 degrees in a parent turned by 90,
        // whose glyphs' edges, composed one by one, fell a rounding step
        // short of half a pixel where the whole text's fell just past it,
        // and for outlines, a side turned by 90 degrees whose edge mapped a
        // rounding step short of half a pixel: the rect the draw was cut
        // to, rounded to the nearest pixel, left out a column it paints;
        // for all kinds at once, an outline's corner in a mask lying outside
        // the mask it is in, shown by a Copy made after the corner came and
        // then destroyed: where it stood was never recorded, so its place in
        // the Copy was not repainted; for windows, a child destroyed in a
        // window whose edge fell on half a unit of a scaled parent, whose
        // region was cut a screen column inside the column the window
        // showed it in.
        std::vector<uint32_t> seeds;
        uint32_t only = 0;
        int onlyKind = 0;
        if (OnlySeed(only, onlyKind)) {
            if (onlyKind == 0 || onlyKind == k) seeds.push_back(only);
        } else if (OnlyKind() == 0 || OnlyKind() == k) {
            for (uint32_t seed = FirstSeed(); seed < FirstSeed() + SeedCount(); ++seed) seeds.push_back(seed);
        }
        std::vector<uint32_t> found;
        if (k == static_cast<int>(EKind::kBuffer)) found = {6u, 35u, 37u, 92u, 249u, 311u, 5101u, 8744u, 42768u, 70521u, 105834u};
        if (k == static_cast<int>(EKind::kMask)) found = {632u, 20415u};
        if (k == static_cast<int>(EKind::kCopy))
            found = {429u, 12652u, 60064u, 60526u, 61165u, 62063u, 62453u, 62585u, 62794u, 62925u, 63134u, 63232u};
        if (k == static_cast<int>(EKind::kWindow)) found = {148359u};
        if (k == static_cast<int>(EKind::kText)) found = {34382u};
        if (k == static_cast<int>(EKind::kOutline)) found = {85972u};
        if (k == static_cast<int>(EKind::kColor)) found = {326u};
        if (all) found = {88u, 314u, 89682u};
        for (const uint32_t seed : found) {
            if (only == 0 && (OnlyKind() == 0 || OnlyKind() == k) &&
                (seed < FirstSeed() || seed >= FirstSeed() + SeedCount()))
                seeds.push_back(seed);
        }
        for (const uint32_t seed : seeds) {
            SCOPED_TRACE("kind " + std::to_string(k));
            CheckDirtyFramesEqualFullRedraws(seed * 100 + static_cast<uint32_t>(k), make, ChangeKind, settings);
            if (HasFatalFailure()) return;
        }
    }
}

// Deep scenes that rest for several frames between single changes, so that
// most subtrees are skipped by the frame and one change deep inside wakes
// them: each kind beside pictures and groups, then all kinds together.
TEST(EveryKindDirty, ChangesAfterRestsEqualFullRedraws) {
    for (int k = 1; k <= static_cast<int>(EKind::kCount); ++k) {
        const DirtySceneMaker make = SceneOfKind(k);
        CDirtySceneSettings settings;
        settings.decors = 30;
        settings.frames = 64;
        settings.restFrames = 3;
        settings.deep = true;
        for (uint32_t seed = 1; seed <= std::max(SeedCount() / 2, 1u); ++seed) {
            SCOPED_TRACE("kind " + std::to_string(k));
            CheckDirtyFramesEqualFullRedraws(seed * 100 + 50 + static_cast<uint32_t>(k), make, ChangeKind, settings);
            if (HasFatalFailure()) return;
        }
    }
}
} // namespace
