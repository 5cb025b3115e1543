#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// File-system calls on native paths (UTF-8, "/" separated). The engine never
// hands a name from its data straight to these: CPath checks and translates
// it first (see core/NativePath.h).

enum class NativeEntryKind { kMissing, kFile, kFolder, kOther };

struct CNativeEntryInfo {
    NativeEntryKind kind = NativeEntryKind::kMissing;
    uint64_t size = 0;
};

// What the system knows of a name (following symbolic links).
CNativeEntryInfo StatNative(const std::string& path);
// The same for the name itself: a symbolic link is kOther, whatever it
// points at.
CNativeEntryInfo StatNativeNoFollow(const std::string& path);

// Opens a file for reading and takes its last-write time (nanoseconds since
// 1970, UTC); false when it cannot be opened.
bool ReadNativeWriteTime(const std::string& path, int64_t& nanoseconds);

// Finds `components` one below the other under the folder `root`,
// each by its exact name or else case-insensitively (letters A..Z only, so
// names written for a case-insensitive file system are found). Folder
// listings are cached and read again when a folder changes. When
// `lastMayBeMissing`, the last component need not exist and keeps its own
// spelling when no entry matches it. Returns false when a component is
// missing (or, with `lastMayBeMissing`, a folder above the last one). With
// no components the answer is `root` itself, which must exist unless
// `lastMayBeMissing`.
bool ResolveNativeCaseless(const std::string& root, const std::vector<std::string>& components,
                           bool lastMayBeMissing, std::string& native);

// Drops the cached listing of a folder after the engine changed it.
void ForgetNativeFolderListing(const std::string& folder);

// Who may read what a call creates. The user's own data (saves, settings,
// logs, pictures) is private: new folders 0700 and new files 0600, as the
// base-directory rules ask, so other users of the machine read none of it.
// What the tools build for others (archives, pictures) is shared: 0777 and
// 0666, less the umask. Existing folders keep the mode they have.
enum class NativeAccess { kShared, kPrivate };

// An open file descriptor, closed by the destructor.
class CNativeFile {
public:
    enum class Mode {
        kRead,          // existing file, reading
        kWriteTruncate, // created or truncated, writing, never shared
        kCreateNew,     // a new file only: fails on any existing entry, links included
    };

    // Null when the file cannot be opened; GetLastNativeError tells why.
    static std::unique_ptr<CNativeFile> Open(const std::string& path, Mode mode,
                                             NativeAccess access = NativeAccess::kShared);
    // Open(kRead) in two system calls (open, fstat), telling the file's
    // size: the descriptor keeps the flag that let the open pass a FIFO,
    // which the system ignores for a regular file's reads; should a read
    // ever answer that it would wait, ReadExact clears the flag and reads on.
    static std::unique_ptr<CNativeFile> OpenRegular(const std::string& path, uint64_t& size);
    ~CNativeFile();
    CNativeFile(const CNativeFile&) = delete;
    CNativeFile& operator=(const CNativeFile&) = delete;

    // Reads exactly `count` bytes; false on an error or early end of file.
    bool ReadExact(void* data, size_t count);
    // Writes all bytes (retrying short writes); false on an error.
    bool WriteAll(const void* data, size_t count);
    bool Seek(uint64_t position);
    // Size of the open file; false when the system cannot tell it.
    bool GetSize(uint64_t& size) const;
    // Flushes the file's data and size to the storage device.
    bool Sync();
    // Closes now; false when closing reported an error (data may be lost).
    bool Close();

private:
    explicit CNativeFile(int fd) : m_fd(fd) {}
    int m_fd;
};

// Opens `path` as a fresh temporary file for writing: a stale entry of that
// name (a file or link left by an earlier run, or planted) is removed first,
// and the file is then created exclusively without following links, so the
// data can never land anywhere but in a new file under that name.
std::unique_ptr<CNativeFile> CreateNativeTemporary(const std::string& path,
                                                   NativeAccess access = NativeAccess::kShared);

// A standard C stream on a native path ("rb", "wb", "wt" ...), or null.
std::FILE* OpenNativeStdio(const std::string& path, const char* mode, NativeAccess access = NativeAccess::kShared);

// Replaces `to` by `from` in one step: `to` is never missing in between.
bool RenameNative(const std::string& from, const std::string& to);
bool RemoveNativeFile(const std::string& path);
// Copies a regular file (through a temporary name, renamed over `to`).
bool CopyNativeFile(const std::string& from, const std::string& to, bool failIfExists,
                    NativeAccess access = NativeAccess::kShared);
bool CreateNativeFolder(const std::string& path, NativeAccess access = NativeAccess::kShared);
// Creates a folder and every missing folder above it.
bool CreateNativeFolders(const std::string& path, NativeAccess access = NativeAccess::kShared);
// Makes a completed rename or creation inside `folder` durable.
bool SyncNativeFolder(const std::string& folder);
// Flushes the folder holding `path` (after a rename into it). A file system
// that refuses to flush folders, having nothing to flush, counts as success.
bool SyncNativeFolderOf(const std::string& path);

// errno of the last failing call above on this thread (0 when none).
int GetLastNativeError();
