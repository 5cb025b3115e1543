/*
 * Builds a random decor tree from a seed, changes it over many frames and compares three pictures
 * after each: the one repainted from dirty areas, the window that got only the presented
 * rectangles, and a full redraw. Decors are tracked by path in a list of names that can go stale
 * within a frame, so each use looks the path up again, and the list is rebuilt before drawing. The
 * marks logged by the grid are also checked against the presented rectangles by region arithmetic.
 */
#include "support/DirtySceneCheck.h"

#include "decor/CDecor.h"
#include "decor/CDecorNode.h"
#include "decor/DecorTypes.h"
#include "script/runtime/DecorPaths.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <vector>
#include <cstdio>
#include <cstdlib>

namespace {
// Returns the number of differing pixels and stores the position of the first in row order; firstX
// and firstY stay untouched when the images agree. The size of `a` sets the bounds, so `b` must be
// at least as large.
int64_t CountDifferences(const CImage& a, const CImage& b, int& firstX, int& firstY) {
    int64_t count = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.GetRow(y)[x] != b.GetRow(y)[x] && count++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    return count;
}

} // namespace

::testing::AssertionResult MatchesFullRedraw(CSceneTestHost& host) {
    CImage full;
    host.RenderFull(full);
    int x = -1, y = -1;
    if (CountDifferences(host.Picture(), full, x, y) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs from a full redraw";
}

namespace {
// A Copy moved with its subtree could land inside what it shows and draw
// itself without end; the scene leaves such subtrees in place.
bool HoldsCopy(const CDecor& decor) {
    if (decor.GetClassId() == kClassCopy) return true;
    for (const auto& entry : decor.GetChildren()) {
        if (HoldsCopy(*entry.second)) return true;
    }
    return false;
}

// Every region marked and not covered by an opaque decor was presented.
bool PresentedCoversMarks(const std::vector<CIntRect>& marks, const std::vector<CIntRect>& covers,
                          const std::vector<CIntRect>& presentedRects, int32_t width, int32_t height) {
    // Computes marked minus covered minus presented and expects nothing to remain. A mark spanning
    // x 0 to 10 with a cover over 0 to 4 passes if 4 to 10 was presented over the same rows.
    pixman_region32_t marked, covered, presented;
    pixman_region32_init(&marked);
    pixman_region32_init(&covered);
    pixman_region32_init(&presented);
    for (const CIntRect& r : marks)
        pixman_region32_union_rect(&marked, &marked, r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (const CIntRect& r : covers)
        pixman_region32_union_rect(&covered, &covered, r.left, r.top, r.right - r.left, r.bottom - r.top);
    for (const CIntRect& r : presentedRects)
        pixman_region32_union_rect(&presented, &presented, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Marks may reach beyond the picture, where nothing can be presented, so that part is cut off
    // first.
    pixman_region32_intersect_rect(&marked, &marked, 0, 0, width, height);
    pixman_region32_subtract(&marked, &marked, &covered);
    pixman_region32_subtract(&marked, &marked, &presented);
    const bool allPresented = !pixman_region32_not_empty(&marked);
    pixman_region32_fini(&marked);
    pixman_region32_fini(&covered);
    pixman_region32_fini(&presented);
    return allPresented;
}
} // namespace

void CheckDirtyFramesEqualFullRedraws(uint32_t seed, const DirtySceneMaker& make, const DirtySceneChange& change,
                                      const CDirtySceneSettings& settings) {
    // The one source of chance for the whole run, also passed to `make` and `change`; they must
    // draw from nothing else if a reported seed is to reproduce its scene.
    std::mt19937 random(seed);
    CSceneTestHost host(settings.width, settings.height, settings.background);
    std::vector<std::string> names;
    // Needs a non-empty list, as the modulo would otherwise divide by zero.
    auto pick = [&]() -> std::string { return names[random() % names.size()]; };
    auto spawn = [&](int serial) {
        // Under the root or under an existing decor.
        std::string parent;
        if (!names.empty() && (settings.deep ? random() % 5 != 0 : random() % 3 == 0)) parent = pick();
        // A picked name may belong to a decor destroyed or moved earlier in this frame; the new
        // one then goes under the root.
        if (!host.Root().FindByPath(parent)) parent.clear();
        CDecor& parentDecor = parent.empty() ? host.Root() : *host.Root().FindByPath(parent);
        const std::string name = JoinPath(parent, "d" + std::to_string(serial));
        CDecor* decor = make(random, host, parentDecor);
        if (!decor) {
            decor = new CDecorNode(static_cast<int32_t>(random() % 200), static_cast<int32_t>(random() % 150),
                                   static_cast<int32_t>(random() % 3));
        }
        // The serial number grows with each spawn or move, so leaf names never collide among
        // siblings.
        parentDecor.AddChild("d" + std::to_string(serial), decor);
        decor->Activate();
        decor->Show();
        names.push_back(name);
    };
    int serial = 0;
    for (int i = 0; i < settings.decors; ++i) spawn(serial++);
    // Without a `change` the draw stays within 0 to 9, so the default case never calls an empty
    // function.
    const int kinds = change ? 11 : 10;
    CImage full;
    for (int frame = 0; frame < settings.frames; ++frame) {
        // With restFrames 3, frames 0, 4 and 8 make changes and the three after each of them rest.
        const bool resting = settings.restFrames > 0 && frame % (settings.restFrames + 1) != 0;
        const int changes = resting ? 0 : settings.deep ? 1 : 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < changes; ++k) {
            if (names.empty()) break;
            const std::string name = pick();
            CDecor* decor = host.Root().FindByPath(name);
            if (!decor) {
                // An earlier change in this frame may have destroyed the decor or moved it along
                // with a parent, so the old path is dropped.
                std::erase(names, name);
                continue;
            }
            switch (random() % kinds) {
            case 0:
            case 1:
                // Moves by -20 to 20 across and -15 to 15 down, plus a fraction of up to 0.75 or
                // 0.9, so that positions between pixels are covered too.
                decor->SetPosition(decor->GetX() + static_cast<int>(random() % 41) - 20 + (random() % 4) * 0.25,
                                   decor->GetY() + static_cast<int>(random() % 31) - 15 + (random() % 4) * 0.3);
                break;
            case 2: decor->SetEntered(!decor->IsEntered(), false); break;
            case 3: decor->SetDepth(static_cast<int32_t>(random() % 3)); break;
            case 4: decor->SetOpacity(random() % 2 ? 1.0 : 0.3 + (random() % 70) / 100.0); break;
            case 5: {
                // Re-parent under the root or another decor.
                const std::string target = random() % 2 ? std::string() : pick();
                CDecor* parent = host.Root().FindByPath(target);
                // A decor cannot go under itself or its own descendant, as that would make the
                // tree a cycle.
                if (!parent || parent == decor || decor->Contains(parent) || HoldsCopy(*decor)) break;
                const std::string leaf = "m" + std::to_string(serial++);
                host.Root().MoveToParent(name, JoinPath(target, leaf));
                // The old paths of the decor and its descendants are gone: moving "a" drops "a"
                // and "a/b" but keeps "ab". The new paths are only picked from the next frame on.
                std::erase_if(names, [&](const std::string& n) { return n == name || n.rfind(name + "/", 0) == 0; });
                break;
            }
            case 6:
                host.Root().DestroyByPath(name);
                // A replacement keeps the scene from running empty; names below the destroyed
                // decor may linger until a lookup fails or the list is rebuilt.
                spawn(serial++);
                break;
            case 7: decor->SetScale(random() % 2 ? 1.0 : 1.7, random() % 2 ? 1.0 : 0.45); break;
            // Quarter turns only, with 0 in five cases of eight; the next case takes any whole
            // degree.
            case 8: decor->SetAngle(random() % 2 ? 0.0 : 90.0 * static_cast<double>(random() % 4)); break;
            case 9: decor->SetAngle(static_cast<double>(random() % 360)); break;
            default: change(random, host, *decor); break;
            }
        }
        // The names of moved decors changed: collect them afresh.
        names.clear();
        // A std::function rather than a plain lambda, because it has to call itself by name.
        std::function<void(CDecor*)> gather = [&](CDecor* d) {
            for (const auto& entry : d->GetChildren()) {
                names.push_back(entry.second->GetFullName());
                gather(entry.second);
            }
        };
        gather(&host.Root());

        std::vector<CIntRect> marks, covers;
        // The grid gets pointers to vectors local to this frame, so the log is detached right
        // after drawing.
        host.Grid().SetMarkLog(&marks, &covers);
        host.RunFrameSlices({16});
        host.Grid().SetMarkLog(nullptr, nullptr);

        host.RenderFull(full);
        int fx = -1, fy = -1;
        // Tests the repainting itself, while the count of stale pixels below tests whether the
        // presented rectangles carried it to the window.
        const int64_t differences = CountDifferences(host.Picture(), full, fx, fy);
        // What reached the window through the presented rectangles only.
        const std::vector<uint32_t>& window = host.Window().GetWindowPixels();
        const auto w = static_cast<size_t>(settings.width);
        // The flat index used below relies on rows without padding, which this size confirms.
        ASSERT_EQ(window.size(), w * static_cast<size_t>(settings.height));
        int64_t stale = 0;
        for (int y = 0; y < settings.height; ++y) {
            for (int x = 0; x < settings.width; ++x) stale += window[size_t(y) * w + size_t(x)] != full.GetRow(y)[x];
        }
        // Extra output for a failing frame only; fx and fy hold a real position just because a
        // difference was found.
        if (differences && std::getenv("QM_DIRTY_DEBUG")) {
            fprintf(stderr, "diff count %lld dirty %08x full %08x\n", (long long)differences, host.Picture().GetRow(fy)[fx], full.GetRow(fy)[fx]);
            for (auto& r : marks) fprintf(stderr, "mark %d %d %d %d\n", r.left, r.top, r.right, r.bottom);
            for (auto& r : covers) fprintf(stderr, "cover %d %d %d %d\n", r.left, r.top, r.right, r.bottom);
            std::function<void(CDecor*, int)> dump = [&](CDecor* d, int depth) {
                for (const auto& entry : d->GetChildren()) {
                    CDecor* c = entry.second;
                    CIntRect r; c->GetDrawRect(r);
                    fprintf(stderr, "%*s%s class %d pos %.2f %.2f depth %d ang %.1f scale %.2f %.2f op %.2f entered %d rect %d %d %d %d\n", depth*2, "", c->GetFullName().c_str(), c->GetClassId(), c->GetX(), c->GetY(), c->GetDepth(), c->GetAngle(), c->GetScaleX(), c->GetScaleY(), c->GetOpacity(), c->IsEntered(), r.left, r.top, r.right, r.bottom);
                    dump(c, depth+1);
                }
            };
            dump(&host.Root(), 0);
            CImage listed; host.RenderFull(listed);
            const CDrawState identity;
            // Takes each decor out in turn and prints the first differing pixel of a full redraw,
            // which shows the decors that contribute to it. Every visited decor is left entered
            // whatever it was before; the failing ASSERT_EQ below ends the run, so no later frame
            // uses the altered tree.
            std::function<void(CDecor*)> each = [&](CDecor* d) {
                for (const auto& entry : d->GetChildren()) {
                    CDecor* c = entry.second;
                    c->SetEntered(false, false);
                    host.RenderFull(listed);
                    fprintf(stderr, "full without %s: %08x\n", c->GetFullName().c_str(), listed.GetRow(fy)[fx]);
                    c->SetEntered(true, false);
                    each(c);
                }
            };
            each(&host.Root());
            for (int y = 0; y < settings.height; ++y) for (int x = 0; x < settings.width; ++x)
                if (host.Picture().GetRow(y)[x] != full.GetRow(y)[x]) fprintf(stderr, "px %d %d %08x %08x\n", x, y, host.Picture().GetRow(y)[x], full.GetRow(y)[x]);
        }
        // Not fatal, so that the next check can report as well. That one stops the run, since a
        // wrong area could stay wrong in the following frames.
        EXPECT_EQ(stale, 0) << "seed " << seed << " frame " << frame;
        ASSERT_EQ(differences, 0) << "seed " << seed << " frame " << frame << " first at " << fx << "," << fy;
        EXPECT_TRUE(PresentedCoversMarks(marks, covers, host.GetPresented(), settings.width, settings.height))
            << "seed " << seed << " frame " << frame;
    }
}
