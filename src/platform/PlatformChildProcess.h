#pragma once
#include <functional>

// Runs work in a child process, for tests that must see what an abrupt end
// leaves behind (a save killed between two steps, say).

enum class ChildOutcome { kExited, kKilled, kNotStarted };

// Forks; the child runs `body` and exits with status 0 (or is killed inside
// it). Waits for the child and returns how it ended.
ChildOutcome RunInChildProcess(const std::function<void()>& body);

// Ends the calling process at once, as a power cut or a kill would: no
// destructors, no flushing of C streams.
[[noreturn]] void KillCurrentProcess();
