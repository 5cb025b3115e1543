/*
 * Carries out file and folder operations through POSIX calls and keeps the errno of a failure per
 * thread, so callers get a plain false or null and can ask for the reason afterwards. Paths whose
 * letter case may differ from the disk are resolved one component at a time, with folder listings
 * cached under one mutex and checked against the folder's inode and modification time. Files,
 * folders and renames completed here drop the listing of the folder they changed. Copies go to a
 * temporary name, are flushed, and only then renamed into place.
 */
#include "platform/PlatformFile.h"
#include "platform/PlatformFolderList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

namespace {

// A success does not reset this, so the value means something only right after a call has reported
// failure.
thread_local int t_lastError = 0;

// Must run before any further system call, a cleanup close included, since that could overwrite
// errno. The constant false lets callers write `call == 0 || Fail()`.
bool Fail() {
    t_lastError = errno;
    return false;
}

// A folder's entries by their ASCII-lower-cased names. The first name in
// sorted order wins when several differ only in case, so the choice is
// stable from run to run.
struct CFolderListing {
    // Together with the inode this tells whether the cached names still hold: the time changes
    // when entries come or go, the inode when another folder has taken the same path.
    struct timespec modified {};
    ino_t inode = 0;
    std::map<std::string, std::string> byLowerName;
};

// Guards g_listings. It is not recursive, so code holding it must not call
// ForgetNativeFolderListing, which locks it too.
std::mutex g_listingMutex;
std::map<std::string, CFolderListing> g_listings;

// Bytes outside A..Z stay as they are, so UTF-8 sequences pass through unharmed and the result
// does not depend on the locale.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Touches only the listing it is given, so it needs no lock of its own; FindCaseless calls it with
// the mutex held, ListNativeFolder without.
bool ReadListing(const std::string& folder, CFolderListing& listing) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return Fail();
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order. Sorting by bytes puts capitals first, and emplace below keeps the
    // first name for a key: of "Readme" and "readme" the entry "readme" leads to "Readme".
    std::sort(names.begin(), names.end());
    listing.byLowerName.clear();
    for (const std::string& name : names) listing.byLowerName.emplace(LowerAscii(name), name);
    return true;
}

// The on-disk spelling of `name` inside `folder`, found case-insensitively.
bool FindCaseless(const std::string& folder, const std::string& name, std::string& actual) {
    struct stat st {};
    // The folder's state is taken before its names are read. A change during the reading then
    // shows as a newer time at the next lookup and causes another read; taken afterwards, it would
    // hide that change.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail();
    std::lock_guard<std::mutex> lock(g_listingMutex);
    auto it = g_listings.find(folder);
    if (it == g_listings.end() || it->second.inode != st.st_ino ||
        !SameTime(it->second.modified, st.st_mtim)) {
        CFolderListing listing;
        if (!ReadListing(folder, listing)) return false;
        listing.inode = st.st_ino;
        listing.modified = st.st_mtim;
        // Stored only after a complete read, so a failed one never replaces what the cache holds.
        it = g_listings.insert_or_assign(folder, std::move(listing)).first;
    }
    auto found = it->second.byLowerName.find(LowerAscii(name));
    if (found == it->second.byLowerName.end()) {
        // No system call failed here, so the error is set by hand.
        t_lastError = ENOENT;
        return false;
    }
    // Copied while the lock is held, as another thread may erase the listing once it is released.
    actual = found->second;
    return true;
}

std::string JoinNative(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Works on the text alone: "a/b" gives "a", "/a" gives "/", and "a" gives ".". Both "/" and "."
// are their own parents, which is where CreateNativeFolders stops climbing.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

int GetLastNativeError() { return t_lastError; }

namespace {
// Any failure, not just an absent name, leaves the kind at kMissing; the kept error tells the
// cases apart.
CNativeEntryInfo DescribeEntry(const std::string& path, bool follow) {
    CNativeEntryInfo info;
    struct stat st {};
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) {
        Fail();
        return info;
    }
    info.kind = S_ISREG(st.st_mode)   ? NativeEntryKind::kFile
                : S_ISDIR(st.st_mode) ? NativeEntryKind::kFolder
                                      : NativeEntryKind::kOther;
    info.size = static_cast<uint64_t>(st.st_size);
    return info;
}
} // namespace

namespace {
// Opens a regular file for reading without ever waiting: the open itself
// does not block (a FIFO without a writer, a device), and anything but a
// regular file (FIFO, device, socket, folder) is refused before a byte is
// read. `size` takes the file's size. -1 on failure, with the error kept.
int OpenRegularNonBlocking(const std::string& path, uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Fail();
        return -1;
    }
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer belongs to the very file that
    // will be read even if the name is replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        Fail();
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        // fstat succeeded, so errno says nothing useful and the reason is chosen here.
        t_lastError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

// The same, the descriptor then made blocking again, which for a regular
// file changes nothing (a C stream is given it).
int OpenRegularForReading(const std::string& path) {
    uint64_t size = 0;
    const int fd = OpenRegularNonBlocking(path, size);
    if (fd < 0) return -1;
    const int flags = fcntl(fd, F_GETFL);
    // Clears just the one flag and writes the others back unchanged.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        Fail();
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

CNativeEntryInfo StatNative(const std::string& path) { return DescribeEntry(path, true); }

CNativeEntryInfo StatNativeNoFollow(const std::string& path) { return DescribeEntry(path, false); }

bool ReadNativeWriteTime(const std::string& path, int64_t& nanoseconds) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        Fail();
        return false;
    }
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0;
    close(fd);
    if (!ok) return false;
    // Widened to 64 bits before multiplying: 2 seconds and 5 nanoseconds give 2000000005.
    nanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool ResolveNativeCaseless(const std::string& root, const std::vector<std::string>& components,
                           bool lastMayBeMissing, std::string& native) {
    if (components.empty()) {
        // Only the root itself may be missing, and only when it is to be made.
        if (!lastMayBeMissing && StatNative(root).kind != NativeEntryKind::kFolder) return false;
        native = root;
        return true;
    }
    std::string current = root;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& name = components[i];
        const bool last = i + 1 == components.size();
        std::string candidate = JoinNative(current, name);
        struct stat st {};
        // The exact name is tried first, which avoids the listing and the lock and lets it win
        // over a sibling that differs only in case. lstat also accepts a link whose target is
        // gone.
        if (lstat(candidate.c_str(), &st) == 0) {
            current = std::move(candidate);
            continue;
        }
        std::string actual;
        // With "Maps" on disk, a request for "maps" continues below "Maps", so later components
        // are looked up in the real folder.
        if (FindCaseless(current, name, actual)) {
            current = JoinNative(current, actual);
        } else if (last && lastMayBeMissing && StatNative(current).kind == NativeEntryKind::kFolder) {
            current = std::move(candidate);
        } else {
            return false;
        }
    }
    // Assigned only on success; a false return leaves the caller's string as it was.
    native = std::move(current);
    return true;
}

// Reads the disk each time and bypasses the cache. The names come in the order of their
// lower-cased forms, and `names` is empty after a failure.
bool ListNativeFolder(const std::string& folder, std::vector<std::string>& names) {
    CFolderListing listing;
    names.clear();
    if (!ReadListing(folder, listing)) return false;
    for (const auto& entry : listing.byLowerName) names.push_back(entry.second);
    return true;
}

// Needed besides the time check because two changes close together can carry the same timestamp,
// which would leave an outdated listing looking current. Erasing a folder that is not cached does
// nothing.
void ForgetNativeFolderListing(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_listingMutex);
    g_listings.erase(folder);
}

namespace {
// These are upper limits: the umask can only take bits away when the entry is created.
mode_t FileMode(NativeAccess access) { return access == NativeAccess::kPrivate ? 0600 : 0666; }
mode_t FolderMode(NativeAccess access) { return access == NativeAccess::kPrivate ? 0700 : 0777; }
} // namespace

// `access` matters only when a file is created; reading ignores it, and truncating an existing
// file keeps its mode.
std::unique_ptr<CNativeFile> CNativeFile::Open(const std::string& path, Mode mode, NativeAccess access) {
    if (mode == Mode::kRead) {
        const int fd = OpenRegularForReading(path);
        return fd < 0 ? nullptr : std::unique_ptr<CNativeFile>(new CNativeFile(fd));
    }
    const int flags = mode == Mode::kWriteTruncate ? O_WRONLY | O_CREAT | O_TRUNC
                                                   : O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, FileMode(access));
    if (fd < 0) {
        Fail();
        return nullptr;
    }
    {
        // Only after the open succeeded, when a new name may have appeared in the folder.
        ForgetNativeFolderListing(ParentOf(path));
    }
    return std::unique_ptr<CNativeFile>(new CNativeFile(fd));
}

std::unique_ptr<CNativeFile> CNativeFile::OpenRegular(const std::string& path, uint64_t& size) {
    const int fd = OpenRegularNonBlocking(path, size);
    return fd < 0 ? nullptr : std::unique_ptr<CNativeFile>(new CNativeFile(fd));
}

// An error from this close is lost, so a writer that must know calls Close first.
CNativeFile::~CNativeFile() {
    if (m_fd >= 0) ::close(m_fd);
}

// A read may return fewer bytes than asked, so it loops until `count` is used up. On failure the
// front of the buffer may already be overwritten; a count of zero succeeds without a read.
bool CNativeFile::ReadExact(void* data, size_t count) {
    char* out = static_cast<char*>(data);
    while (count > 0) {
        const ssize_t n = ::read(m_fd, out, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A descriptor still non-blocking (OpenRegular's) on a file
            // system that honours the flag: wait for the bytes as a read
            // should.
            if (errno == EAGAIN) {
                const int flags = fcntl(m_fd, F_GETFL);
                // Retries only if the flag was set and is now cleared, so a file that keeps
                // answering EAGAIN ends as a failure and not in an endless loop.
                if (flags >= 0 && (flags & O_NONBLOCK) != 0 && fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
            }
            return Fail();
        }
        if (n == 0) {
            // End of file is no error to read and sets no errno, so EIO stands for the missing
            // bytes.
            t_lastError = EIO;
            return false;
        }
        out += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool CNativeFile::WriteAll(const void* data, size_t count) {
    const char* in = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, in, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail();
        }
        in += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool CNativeFile::Seek(uint64_t position) {
    // off_t is signed, so a larger position would turn negative in the cast.
    if (position > static_cast<uint64_t>(INT64_MAX)) {
        t_lastError = EINVAL;
        return false;
    }
    return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) >= 0 || Fail();
}

bool CNativeFile::GetSize(uint64_t& size) const {
    struct stat st {};
    if (fstat(m_fd, &st) != 0) return Fail();
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool CNativeFile::Sync() { return ::fsync(m_fd) == 0 || Fail(); }

bool CNativeFile::Close() {
    const int fd = m_fd;
    // Cleared before closing, whatever close answers, so neither the destructor nor a second Close
    // can close a number the system may have given to another file. A repeated Close returns true.
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0 || Fail();
}

std::FILE* OpenNativeStdio(const std::string& path, const char* mode, NativeAccess access) {
    const std::string m = mode;
    const bool writes = m.find('w') != std::string::npos || m.find('a') != std::string::npos ||
                        m.find('+') != std::string::npos;
    if (!writes) {
        const int fd = OpenRegularForReading(path);
        if (fd < 0) return nullptr;
        // On success the stream owns the descriptor and fclose closes it; on failure it is still
        // ours to close.
        std::FILE* file = ::fdopen(fd, mode);
        if (!file) {
            Fail();
            ::close(fd);
        }
        return file;
    }
    // The flags fopen would choose, so that a new file gets the mode asked for.
    const bool both = m.find('+') != std::string::npos;
    // "wb" becomes O_WRONLY with O_CREAT and O_TRUNC, "a+" becomes O_RDWR with O_CREAT and
    // O_APPEND, and "r+b" stays plain O_RDWR, so it fails on a missing file.
    int flags = both ? O_RDWR : O_WRONLY;
    if (m[0] == 'w') flags |= O_CREAT | O_TRUNC;
    else if (m[0] == 'a') flags |= O_CREAT | O_APPEND;
    else if (!both) flags = O_RDONLY;
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, FileMode(access));
    if (fd < 0) {
        Fail();
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        Fail();
        ::close(fd);
        return nullptr;
    }
    ForgetNativeFolderListing(ParentOf(path));
    return file;
}

std::unique_ptr<CNativeFile> CreateNativeTemporary(const std::string& path, NativeAccess access) {
    // unlink removes a link itself, never what it points at.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        Fail();
        return nullptr;
    }
    // Exclusive creation fails with EEXIST if the name has come back since the unlink.
    return CNativeFile::Open(path, CNativeFile::Mode::kCreateNew, access);
}

bool RenameNative(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Fail();
    ForgetNativeFolderListing(ParentOf(from));
    ForgetNativeFolderListing(ParentOf(to));
    return true;
}

bool RemoveNativeFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return Fail();
    ForgetNativeFolderListing(ParentOf(path));
    return true;
}

bool CopyNativeFile(const std::string& from, const std::string& to, bool failIfExists, NativeAccess access) {
    auto source = CNativeFile::Open(from, CNativeFile::Mode::kRead);
    if (!source) return false;
    if (failIfExists && StatNative(to).kind != NativeEntryKind::kMissing) {
        t_lastError = EEXIST;
        return false;
    }
    // Written beside the destination and renamed over it, so that a failed
    // copy never leaves a half-written destination behind.
    const std::string temporary = to + ".tmp";
    auto target = CreateNativeTemporary(temporary, access);
    if (!target) return false;
    std::vector<char> buffer(1 << 16);
    uint64_t left = 0;
    // The size is taken once. Bytes appended later are not copied, and a source that shrinks makes
    // ReadExact fail and with it the copy.
    bool ok = source->GetSize(left);
    while (ok && left > 0) {
        // 150000 bytes go in chunks of 65536, 65536 and 18928; an empty source skips the loop and
        // gives an empty copy.
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        ok = source->ReadExact(buffer.data(), chunk) && target->WriteAll(buffer.data(), chunk);
        left -= chunk;
    }
    // Flushed before the rename; otherwise a crash could leave the final name on data that never
    // reached the disk.
    ok = ok && target->Sync();
    // Close stands first so that it runs even after an earlier failure.
    ok = target->Close() && ok;
    if (ok && RenameNative(temporary, to)) {
        (void)SyncNativeFolderOf(to); // the copy exists either way
        return true;
    }
    const int error = t_lastError;
    ::unlink(temporary.c_str());
    t_lastError = error;
    return false;
}

bool CreateNativeFolder(const std::string& path, NativeAccess access) {
    if (::mkdir(path.c_str(), FolderMode(access)) != 0) return Fail();
    ForgetNativeFolderListing(ParentOf(path));
    return true;
}

bool CreateNativeFolders(const std::string& path, NativeAccess access) {
    // kMissing also covers a path that could not be examined; the mkdir below then fails with the
    // actual reason.
    const CNativeEntryInfo info = StatNative(path);
    if (info.kind == NativeEntryKind::kFolder) return true;
    if (info.kind != NativeEntryKind::kMissing) {
        t_lastError = ENOTDIR;
        return false;
    }
    const std::string parent = ParentOf(path);
    if (parent != path && !CreateNativeFolders(parent, access)) return false;
    // Another process may make the folder between the check and mkdir. A trailing slash leads here
    // too: for "a/b/" the parent "a/b" is made first, and the mkdir of "a/b/" then reports EEXIST.
    return CreateNativeFolder(path, access) || t_lastError == EEXIST;
}

bool SyncNativeFolder(const std::string& folder) {
    // A folder can be opened only for reading, which is enough for fsync; O_DIRECTORY makes the
    // open fail on anything else.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail();
    const bool ok = ::fsync(fd) == 0 || Fail();
    ::close(fd);
    return ok;
}

bool SyncNativeFolderOf(const std::string& path) {
    return SyncNativeFolder(ParentOf(path)) || t_lastError == EINVAL;
}
