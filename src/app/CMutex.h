#pragma once
#include <memory>
#include <string>

class CPlatformNamedMutex;

// The single-instance guard: one named mutex held for the life of the
// process. Filled by CreateSingleInstanceMutex; the destructor gives it back.
class CMutex {
public:
    CMutex();
    virtual ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // This copy may run: the mutex was new (or could not be made at all).
    bool IsCreated() const { return m_created; }
    // Another copy's window was found and brought to the front.
    bool IsFound() const { return m_found; }
    bool HasHandle() const { return m_handle != nullptr; }

    // Gives the mutex back when held; afterwards there is no handle.
    void Release();

private:
    friend void CreateSingleInstanceMutex(CMutex& mutex, const std::string& nameText,
                                          const std::string& programPath,
                                          const std::string& windowClassName);
    std::unique_ptr<CPlatformNamedMutex> m_handle; // null when none
    bool m_created = false;
    bool m_found = false;
};

// The mutex name of a path (CP932): every single-byte "\" (and "/") becomes
// "+"; double-byte characters pass whole, also when their trail byte is 0x5C.
std::string MakeSingleInstanceMutexName(const std::string& path);

// Creates the guard under the name made from `nameText`. When another copy
// holds it, asks that copy to show and raise its window of the class; the
// found flag tells whether it did.
void CreateSingleInstanceMutex(CMutex& mutex, const std::string& nameText, const std::string& programPath,
                               const std::string& windowClassName);

// Asks the copy holding the mutex `mutexName` to show and raise its visible
// window of that class, when it runs the same program. True when it did.
bool RaiseRunningInstanceWindow(const std::string& mutexName, const std::string& programPath,
                                const std::string& windowClassName);
