#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program started by this one and watched until it ends: used where the
// caller needs its exit code or must end it (tests of the program itself).
class CPlatformChildProcess {
public:
    CPlatformChildProcess() = default;
    // Kills a child still running and collects it.
    ~CPlatformChildProcess();
    CPlatformChildProcess(const CPlatformChildProcess&) = delete;
    CPlatformChildProcess& operator=(const CPlatformChildProcess&) = delete;

    // Starts the program at the native path with no arguments, this
    // process's environment plus `environment`, and standard error written
    // to the file `stderrPath` (native; empty keeps ours). False when it
    // could not be started.
    bool Start(const std::string& nativePath,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::string& stderrPath);

    // Waits up to `timeoutMs` for the child to end. Its exit code, or 128
    // plus the signal number when a signal ended it; nothing on timeout.
    std::optional<int> WaitForExit(int timeoutMs);

    // Asks the child to end (SIGTERM, or SIGINT as from the terminal), or
    // ends it at once (SIGKILL).
    void Terminate();
    void Interrupt();
    void Kill();

    bool IsRunning() const { return m_pid > 0; }

private:
    void Signal(int signalNumber);
    int m_pid = 0;
};
