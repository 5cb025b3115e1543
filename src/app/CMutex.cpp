#include "app/CMutex.h"

#include "platform/PlatformNamedMutex.h"
#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"

CMutex::CMutex() = default;

CMutex::~CMutex() { Release(); }

void CMutex::Release() { m_handle.reset(); }

std::string MakeSingleInstanceMutexName(const std::string& path) {
    // The whole path counts: cutting a long one short would let two
    // programs whose paths share a long beginning block each other.
    std::string name = path;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0) {
            name.resize(i);
            break;
        }
        if (IsSjisLeadByte(c)) {
            ++i; // the trail byte passes unchanged
        } else if (c == '\\' || c == '/') {
            name[i] = '+';
        }
    }
    return name;
}

bool RaiseRunningInstanceWindow(const std::string& mutexName, const std::string& programPath,
                                const std::string& windowClassName) {
    const std::string title = programPath.empty() ? std::string() : FileTitleOf(programPath);
    return AskNamedMutexOwnerToRaise(mutexName, title, windowClassName) == RaiseAnswer::kRaised;
}

void CreateSingleInstanceMutex(CMutex& mutex, const std::string& nameText, const std::string& programPath,
                               const std::string& windowClassName) {
    mutex.m_created = false;
    mutex.m_found = false;
    const std::string name = MakeSingleInstanceMutexName(nameText);
    mutex.Release();
    auto handle = std::make_unique<CPlatformNamedMutex>();
    switch (handle->Create(name)) {
    case CPlatformNamedMutex::CreateResult::kAlreadyExists:
        mutex.m_found = RaiseRunningInstanceWindow(name, programPath, windowClassName);
        return;
    case CPlatformNamedMutex::CreateResult::kCreated:
        // Later copies ask us to come forward instead of starting.
        (void)handle->AnswerRaiseRequests();
        mutex.m_handle = std::move(handle);
        mutex.m_created = true;
        return;
    case CPlatformNamedMutex::CreateResult::kFailed:
        // A guard that cannot be made does not stop the program.
        mutex.m_created = true;
        return;
    }
}
