/*
 * Runs a function in a forked child and tells from its wait status whether a signal ended it.
 */
#include "platform/PlatformChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

ChildOutcome RunInChildProcess(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return ChildOutcome::kNotStarted;
    if (pid == 0) {
        body();
        // Skips exit handlers and stream buffers copied from the parent, which would otherwise run
        // or be written twice.
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal handled by the parent only interrupts the wait, so it is repeated.
        if (errno != EINTR) return ChildOutcome::kNotStarted;
    }
    return WIFSIGNALED(status) ? ChildOutcome::kKilled : ChildOutcome::kExited;
}

void KillCurrentProcess() {
    kill(getpid(), SIGKILL);
    _exit(137); // not reached
}
