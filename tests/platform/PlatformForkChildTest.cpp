// Forks for tests: a child never inherits a lock that another thread held at
// the fork, because the fork runs with the calling thread alone or not at
// all.
#include "platform/PlatformForkChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// A thread that holds a lock until it is let go.
struct CHolder {
    std::timed_mutex held;
    std::mutex gate;
    std::condition_variable wake;
    bool holding = false, release = false;
    std::thread thread;

    CHolder() {
        thread = std::thread([this] {
            std::lock_guard<std::timed_mutex> hold(held);
            std::unique_lock<std::mutex> lock(gate);
            holding = true;
            wake.notify_all();
            wake.wait(lock, [this] { return release; });
        });
        std::unique_lock<std::mutex> lock(gate);
        wake.wait(lock, [this] { return holding; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(gate);
            release = true;
        }
        wake.notify_all();
        thread.join();
    }
};
} // namespace

// A child forked beside a thread that holds a lock would wait for it for
// ever (as a child once did for the sanitizer allocator's lock, held by a
// thread of the parent): the fork is refused instead, and nothing waits.
TEST(PlatformForkChild, ForkBesideARunningThreadIsRefused) {
    CHolder holder;
    // The child gives up after two seconds, so that a fork that went ahead
    // shows as a killed child rather than a hang.
    const auto takeTheLock = [&holder] {
        if (!holder.held.try_lock_for(std::chrono::seconds(2))) KillCurrentProcess();
        holder.held.unlock();
    };
    EXPECT_EQ(RunInChildProcess(takeTheLock), ChildOutcome::kNotStarted);
    EXPECT_EQ(MeasureInChildProcess([&] {
                  takeTheLock();
                  return 0;
              }).outcome,
              ChildOutcome::kNotStarted);
    holder.Release();
    // Once it has ended, children start again.
    EXPECT_EQ(RunInChildProcess([] {}), ChildOutcome::kExited);
    const ChildCost cost = MeasureInChildProcess([] { return 7; });
    EXPECT_EQ(cost.outcome, ChildOutcome::kExited);
    EXPECT_EQ(cost.result, 7);
}

// Registered threads are ended before the fork and started again in the
// parent; the child is told it is one and starts none.
TEST(PlatformForkChild, HandlersEndThreadsBeforeAForkAndStartThemAfter) {
    struct CWorker {
        std::thread thread;
        std::atomic<bool> stop{false};
        int stops = 0, parents = 0, children = 0;
        void Start() {
            stop = false;
            thread = std::thread([this] {
                while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        }
        void End() {
            stop = true;
            thread.join();
        }
    } worker;
    worker.Start();
    ForkHandlers handlers;
    handlers.stop = [](void* self) {
        auto* w = static_cast<CWorker*>(self);
        ++w->stops;
        w->End();
    };
    handlers.parent = [](void* self) {
        auto* w = static_cast<CWorker*>(self);
        ++w->parents;
        w->Start();
    };
    handlers.child = [](void* self) { ++static_cast<CWorker*>(self)->children; };
    handlers.context = &worker;
    AddForkHandlers(handlers);
    const ChildCost cost = MeasureInChildProcess([&] {
        return worker.stops == 1 && worker.children == 1 && worker.parents == 0 && !worker.thread.joinable() ? 0 : 1;
    });
    EXPECT_EQ(cost.outcome, ChildOutcome::kExited);
    EXPECT_EQ(cost.result, 0);
    EXPECT_EQ(worker.stops, 1);
    EXPECT_EQ(worker.parents, 1);
    EXPECT_EQ(worker.children, 0);
    EXPECT_TRUE(worker.thread.joinable());
    // Removed, they are no longer called; the running thread then keeps a
    // fork from starting.
    RemoveForkHandlers(&worker);
    EXPECT_EQ(RunInChildProcess([] {}), ChildOutcome::kNotStarted);
    EXPECT_EQ(worker.stops, 1);
    worker.End();
}
