// The frame drawn by the frame's threads: every count of threads paints
// what one thread paints, pixel for pixel, over random changing scenes.
#include "decor/CFrameWorkers.h"
#include "decor/DecorTestSupport.h"
#include "support/CSceneTestHost.h"
#include "platform/PlatformForkChild.h"
#include "support/DirtySceneCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
TEST(FrameWorkers, EveryPartRunsOnceAndAnErrorComesBack) {
    CFrameWorkers workers(4);
    for (int32_t limit = 1; limit <= 5; ++limit) {
        workers.SetLimit(limit);
        EXPECT_EQ(workers.GetThreads(), std::min(limit, 4));
        for (int32_t parts : {0, 1, 3, 257}) {
            std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(parts));
            workers.Run(parts, [&](int32_t i) {
                runs[static_cast<size_t>(i)].fetch_add(1);
                // A job started from inside a part runs where it is.
                int32_t inner = 0;
                workers.Run(3, [&](int32_t) { ++inner; });
                EXPECT_EQ(inner, 3);
            });
            for (const auto& count : runs) EXPECT_EQ(count.load(), 1) << "limit " << limit << " parts " << parts;
        }
        EXPECT_THROW(workers.Run(64,
                                 [](int32_t i) {
                                     if (i == 37) throw std::runtime_error("part 37");
                                 }),
                     std::runtime_error);
        // The threads go on with the next job.
        std::atomic<int32_t> total{0};
        workers.Run(100, [&](int32_t i) { total += i; });
        EXPECT_EQ(total.load(), 4950);
    }
}

// A fork ends the frame's threads and starts them again: the child (which a
// lock held by one of them could have stalled for good) draws its jobs on its
// one thread, the parent goes on with all of them.
TEST(FrameWorkers, AForkEndsTheThreadsAndStartsThemAgain) {
    CFrameWorkers workers(4);
    // The most threads that took the parts of one of up to `jobs` jobs whose
    // parts take a while (a loaded machine may wake a thread late).
    const auto threadsTaking = [&workers](int jobs) {
        int most = 0;
        for (int job = 0; job < jobs && most < 2; ++job) {
            std::mutex lock;
            std::set<std::thread::id> seen;
            workers.Run(64, [&](int32_t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::lock_guard<std::mutex> hold(lock);
                seen.insert(std::this_thread::get_id());
            });
            most = std::max(most, static_cast<int>(seen.size()));
        }
        return most;
    };
    EXPECT_GT(threadsTaking(20), 1);
    for (int fork = 0; fork < 3; ++fork) {
        const ChildCost child = MeasureInChildProcess([&] { return threadsTaking(3); });
        ASSERT_EQ(child.outcome, ChildOutcome::kExited);
        EXPECT_EQ(child.result, 1);
        EXPECT_GT(threadsTaking(20), 1);
    }
}

// Pictures of the four common blend modes, opaque and translucent, smooth
// or not, most drawn by the threads and some on the frame's own thread (so
// runs of threaded draws alternate with single ones); the scene's changes
// move, scale and turn them.
TEST(ThreadedFrame, EveryThreadCountPaintsWhatOneThreadDoes) {
    const DirtySceneMaker pictures = [](std::mt19937& random, CSceneTestHost&, CDecor&) -> CDecor* {
        if (random() % 6 == 0) return nullptr;
        const bool opaque = random() % 3 == 0;
        const int32_t w = 8 + static_cast<int32_t>(random() % 300);
        const int32_t h = 8 + static_cast<int32_t>(random() % 260);
        const int32_t modes[4] = {1, 2, 4, 5};
        auto* picture = NoisePicture(random, static_cast<int32_t>(random() % 600) - 60,
                                     static_cast<int32_t>(random() % 440) - 60, static_cast<int32_t>(random() % 3), w,
                                     h, !opaque, opaque ? 1 : modes[random() % 4]);
        picture->GetSamplingSetting()->Set(random() % 2 == 0);
        picture->SetDrawsInParallel(random() % 4 != 0);
        return picture;
    };
    CDirtySceneSettings settings;
    settings.width = 640;
    settings.height = 480;
    settings.decors = 24;
    settings.frames = 20;
    CFrameWorkers& workers = CFrameWorkers::Get();
    const int32_t threads = workers.GetThreads();
    for (int32_t limit = 1; limit <= threads; ++limit) {
        SCOPED_TRACE("threads " + std::to_string(limit));
        workers.SetLimit(limit);
        for (uint32_t seed = 1; seed <= 3; ++seed) CheckDirtyFramesEqualFullRedraws(seed, pictures, {}, settings);
    }
    workers.SetLimit(threads);
}
} // namespace
