#include "platform/PlatformNamedMutex.h"

#include "platform/PlatformProcess.h"
#include "platform/PlatformText.h"
#include "platform/PlatformWindow.h"
#include "platform/PlatformWindowInternal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxFileName = 255;
constexpr const char* kLockSuffix = ".lock";
constexpr size_t kMaxRequest = 2048;
constexpr int kServeTimeoutMs = 1000; // a requester that stalls is dropped
constexpr int kAskTimeoutMs = 5000;   // an owner busy longer than this does not answer

// 128-bit digest as 32 hex digits: two 64-bit FNV-1a passes with different
// offsets. It only has to tell names apart, not resist an attacker (the
// folder is the user's own).
std::string Digest(const std::string& text) {
    uint64_t a = 0xCBF29CE484222325ull;
    uint64_t b = 0x84222325CBF29CE4ull;
    for (unsigned char c : text) {
        a = (a ^ c) * 0x100000001B3ull;
        b = (b ^ static_cast<unsigned char>(c + 0x5A)) * 0x100000001B3ull;
    }
    char hex[33];
    std::snprintf(hex, sizeof(hex), "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return hex;
}

bool IsUsableFolder(const std::string& folder, bool mustBePrivate) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (!mustBePrivate) return true;
    return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string SocketPathFor(const std::string& folder, const std::string& name) {
    return folder + "/quenmarch-" + Digest(name) + ".sock";
}

bool FillSocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Reads until `lines` line breaks arrived, the peer closed, the limit was
// reached or the time ran out.
std::string ReadLines(int fd, int lines, int timeoutMs) {
    std::string text;
    char buffer[256];
    while (text.size() < kMaxRequest &&
           std::count(text.begin(), text.end(), '\n') < lines) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// Splits "program title\nclass name\n".
bool ParseRequest(const std::string& text, std::string& title, std::string& className) {
    const size_t first = text.find('\n');
    if (first == std::string::npos) return false;
    const size_t second = text.find('\n', first + 1);
    if (second == std::string::npos) return false;
    title = text.substr(0, first);
    className = text.substr(first + 1, second - first - 1);
    return true;
}

// One request of a later copy: raise our window when the copy asked for
// this program and this window class.
void ServeRaiseRequest(int listenFd, void*) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string title, className;
    char answer = '0';
    if (ParseRequest(ReadLines(fd, 2, kServeTimeoutMs), title, className)) {
        const bool sameProgram = title.empty() || title == FileTitleOf(GetExecutablePath());
        CPlatformWindow* window = className.empty() ? nullptr : FindPlatformWindow(className);
        if (sameProgram && window && window->IsVisible()) {
            window->ShowNormal();
            window->BringToFront();
            answer = '1';
        }
    }
    (void)send(fd, &answer, 1, MSG_NOSIGNAL);
    close(fd);
}

} // namespace

std::string GetRuntimeFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && IsUsableFolder(xdg, false)) return xdg;
    const std::string folder = "/tmp/quenmarch-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    // Our own folder left open by a wider umask or an old tool is closed again.
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 077) != 0) {
        chmod(folder.c_str(), 0700);
    }
    // Someone else's folder, a link or a folder others may write into would
    // let them plant or steal the lock.
    return IsUsableFolder(folder, true) ? folder : std::string();
}

std::string NamedMutexFileName(const std::string& name) {
    std::string file = Cp932ToUtf8(name);
    for (char& c : file) {
        if (c == '\\' || c == '/') c = '+';
    }
    const bool unusable = file.empty() || file == "." || file == ".." ||
                          file.find('\0') != std::string::npos ||
                          file.size() + std::strlen(kLockSuffix) > kMaxFileName;
    if (unusable) file = "quenmarch-" + Digest(name);
    return file + kLockSuffix;
}

CPlatformNamedMutex::CreateResult CPlatformNamedMutex::Create(const std::string& name) {
    Close();
    const std::string folder = GetRuntimeFolder();
    if (folder.empty()) return CreateResult::kFailed;
    const std::string path = folder + "/" + NamedMutexFileName(name);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return CreateResult::kFailed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? CreateResult::kAlreadyExists : CreateResult::kFailed;
    }
    m_lockFd = fd;
    m_name = name;
    // The owner's process id, for a person looking into the folder.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) (void)!write(fd, pid.data(), pid.size());
    return CreateResult::kCreated;
}

bool CPlatformNamedMutex::AnswerRaiseRequests() {
    if (m_lockFd < 0) return false;
    if (m_listenFd >= 0) return true;
    const std::string folder = GetRuntimeFolder();
    sockaddr_un address;
    const std::string path = SocketPathFor(folder, m_name);
    if (folder.empty() || !FillSocketAddress(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // We own the lock, so a socket file left there is a dead owner's.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    AddPumpSource(fd, ServeRaiseRequest, nullptr);
    return true;
}

void CPlatformNamedMutex::Close() {
    if (m_listenFd >= 0) {
        RemovePumpSource(m_listenFd);
        close(m_listenFd);
        unlink(m_socketPath.c_str());
        m_listenFd = -1;
        m_socketPath.clear();
    }
    if (m_lockFd >= 0) {
        close(m_lockFd); // closing the last descriptor gives the lock back
        m_lockFd = -1;
    }
    m_name.clear();
}

RaiseAnswer AskNamedMutexOwnerToRaise(const std::string& name, const std::string& programTitle,
                                      const std::string& className) {
    const std::string folder = GetRuntimeFolder();
    sockaddr_un address;
    if (folder.empty() || !FillSocketAddress(SocketPathFor(folder, name), address)) {
        return RaiseAnswer::kNoAnswer;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return RaiseAnswer::kNoAnswer;
    RaiseAnswer result = RaiseAnswer::kNoAnswer;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        // Line breaks end the fields; texts holding one cannot be asked for.
        const std::string request = programTitle + "\n" + className + "\n";
        const bool clean = programTitle.find('\n') == std::string::npos &&
                           className.find('\n') == std::string::npos;
        if (clean && send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(request.size())) {
            pollfd p{fd, POLLIN, 0};
            char answer = 0;
            if (poll(&p, 1, kAskTimeoutMs) > 0 && recv(fd, &answer, 1, 0) == 1) {
                result = answer == '1' ? RaiseAnswer::kRaised : RaiseAnswer::kRefused;
            }
        }
    }
    close(fd);
    return result;
}
