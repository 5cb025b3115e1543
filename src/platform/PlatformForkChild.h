#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// Runs work in a child process, for tests that must see what an abrupt end
// leaves behind (a save killed between two steps, say).

enum class ChildOutcome { kExited, kKilled, kNotStarted };

// A forked child holds only the thread that forked, but every lock another
// thread held at that moment stays held in the child for good (the
// sanitizers' allocator does not guard its own locks across a fork), so a
// child that allocates could wait forever. Whoever starts threads registers
// how to end them before a fork and what to do after it; the forks below
// run those, then fork only when the calling thread is the process's last,
// and otherwise refuse (kNotStarted, naming the threads on stderr). The
// child is left with no threads of its own: `child` must not start any.
struct ForkHandlers {
    void (*stop)(void* context) = nullptr;   // before: end the threads
    void (*parent)(void* context) = nullptr; // after, in the parent: start them again
    void (*child)(void* context) = nullptr;  // after, in the child
    void* context = nullptr;
};
void AddForkHandlers(const ForkHandlers& handlers);
// Removes the handlers registered with `context`.
void RemoveForkHandlers(void* context);

// Forks (as above); the child runs `body` and exits with status 0 (or is
// killed inside it). Waits for the child and returns how it ended.
ChildOutcome RunInChildProcess(const std::function<void()>& body);

// What a body run by MeasureInChildProcess cost: its result (the child's
// exit status, 0..255), the growth of the child's resident memory at its
// peak over what it held before the body, and the processor time the child
// spent in all. `outcome` is kExited only when all of it was measured.
struct ChildCost {
    ChildOutcome outcome = ChildOutcome::kNotStarted;
    int result = -1;
    size_t peakGrowthBytes = 0;
    double cpuSeconds = 0;
};

// Forks (as above); the child runs `body` and exits with its result. Used
// by tests to show that hostile input is refused cheaply, without a timed
// assertion in the test's own process.
ChildCost MeasureInChildProcess(const std::function<int()>& body);

// Ends the calling process at once, as a power cut or a kill would: no
// destructors, no flushing of C streams.
[[noreturn]] void KillCurrentProcess();
// Kills the calling process so `ms` milliseconds of wall time from now,
// from a thread of its own, wherever the process then is.
void KillCurrentProcessLater(uint32_t ms);
