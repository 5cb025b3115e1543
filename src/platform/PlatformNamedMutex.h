#pragma once
#include <string>

// A named mutex shared by every process of the user: an advisory lock on a
// file in the user's runtime folder. The lock goes with its process, so a
// copy that was killed never leaves it behind.
//
// The owner also answers the requests of later copies to show and raise its
// window, over a local socket named from the same text; the message pump
// serves them.

class CPlatformNamedMutex {
public:
    enum class CreateResult {
        kCreated,       // this process owns the mutex now
        kAlreadyExists, // another process owns it
        kFailed,        // no lock could be made (folder or file unusable)
    };

    CPlatformNamedMutex() = default;
    ~CPlatformNamedMutex() { Close(); }
    CPlatformNamedMutex(const CPlatformNamedMutex&) = delete;
    CPlatformNamedMutex& operator=(const CPlatformNamedMutex&) = delete;

    // Takes the mutex of that name (CP932). A mutex already held by this
    // object is given back first.
    CreateResult Create(const std::string& name);

    // Starts answering raise requests for this mutex's name; only the owner
    // may. False when the socket could not be set up (later copies then
    // find nobody answering).
    bool AnswerRaiseRequests();

    // Gives the mutex back and stops answering. Nothing to do when none is held.
    void Close();

    bool IsOwned() const { return m_lockFd >= 0; }

private:
    std::string m_name;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
};

enum class RaiseAnswer {
    kRaised,   // the owner showed and raised its window
    kRefused,  // the owner runs another program, or has no visible window of that class
    kNoAnswer, // nobody answered (no socket, or no answer in time)
};

// Asks the owner of the mutex `name` to show and raise its visible window of
// class `className`, provided it runs the program whose file title is
// `programTitle` (empty: any program).
RaiseAnswer AskNamedMutexOwnerToRaise(const std::string& name, const std::string& programTitle,
                                      const std::string& className);

// The folder the lock files live in (native): $XDG_RUNTIME_DIR, else a
// folder of this user under /tmp created with mode 0700. Empty when neither
// is usable.
std::string GetRuntimeFolder();

// The lock file's name for a mutex name: UTF-8, every "\" and "/" turned
// into "+", a digest instead when the name would be too long or unusable.
std::string NamedMutexFileName(const std::string& name);
