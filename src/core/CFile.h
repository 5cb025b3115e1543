#pragma once
#include "core/ArchiveReader.h"
#include "core/CPath.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBinaryStream;
class CNativeFile;

// A file opened for reading, either whole into memory or as a C stream, taken
// from its folder's packed archive or, when the caller asks, from the disk
// first. Writing always goes to the disk (user-data folders only).
//
// Read codes: the disk reader answers 1..5; archive codes come back plus
// 1000 (a file neither on disk nor packed gives 1101 when its folder has no
// archive, 1003 when the archive lacks it).
class CFile {
public:
    enum class Source { kDisk = 0, kArchive = 5 };

    CFile() = default;
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Reads the whole file into memory (followed by one 0 byte).
    [[nodiscard]] int OpenRead(const CPath& path, bool tryDiskFirst);
    // Copies at most `count` bytes from the memory image; 0 at its end.
    size_t ReadMemory(void* destination, size_t count);

    // Opens a C stream. Modes containing "w" or "a" write to the disk (1 when
    // the file cannot be created); others read like OpenRead.
    [[nodiscard]] int OpenStdio(const CPath& path, const char* mode, bool tryDiskFirst);
    // Reads at most `count` bytes, cut at the file's end; 0 when the bytes
    // cannot be read whole or at the end.
    size_t ReadStdio(void* destination, size_t count);
    // Position in the file's data (stream position − data offset).
    int64_t Tell() const;
    // Moves the stream to `offset` within the file's data (0 .. size). False
    // without a stream or for an offset outside the data.
    bool SeekStdio(int64_t offset);
    // 100 without a stream, 2 when printing fails, else 0.
    [[nodiscard]] int WriteText(const std::string& text);

    void Close();

    const CPath& GetPath() const { return m_path; }
    uint32_t GetSize() const { return m_size; }
    Source GetSource() const { return m_source; }
    const uint8_t* GetImage() const { return m_image.get(); }

private:
    CPath m_path;
    uint32_t m_size = 0;
    Source m_source = Source::kDisk;
    std::unique_ptr<uint8_t[]> m_image;
    size_t m_readOffset = 0;
    std::FILE* m_stream = nullptr;
    uint32_t m_dataOffset = 0;
    bool m_scrambled = false;
    std::unique_ptr<CDescrambleState> m_descramble;
};

// A disk file read by plain system calls, for readers that know what they
// want of it: opening costs one open and one fstat (which tells the size),
// each read one call, closing one. Disk files only: a file not found on the
// disk is the caller's to look for in the archives (CFile does), and only
// a regular file opens (never a FIFO, a device or a folder).
class CDiskFile {
public:
    CDiskFile();
    ~CDiskFile();
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    // False when no regular file by that name can be opened on the disk.
    [[nodiscard]] bool Open(const CPath& path);
    uint64_t GetSize() const { return m_size; }
    // Exactly `count` bytes on from the last read; false on an error or an
    // early end.
    [[nodiscard]] bool Read(void* destination, size_t count);
    // False when closing reported an error.
    bool Close();

private:
    std::unique_ptr<CNativeFile> m_file;
    uint64_t m_size = 0;
};

// Disk readers. Codes: 1 cannot be opened (or refused); 2 size unknown or
// beyond 32 bits; 3 allocation failed; 4 reading failed; 5 closing failed.
[[nodiscard]] int LoadDiskFileToMemory(const CPath& path, std::unique_ptr<uint8_t[]>& image,
                                       uint32_t& size);
[[nodiscard]] int OpenDiskFileStdio(const CPath& path, std::FILE*& stream, uint32_t& offset,
                                    uint32_t& size);
// Largest whole-file reads of files whose kind holds little: a settings
// file the program writes holds a few kilobytes, a share file ("Share.dat"
// and the game's "ZELShare.dat") the share variables and the marks of every
// play, a few hundred kilobytes in a large game. The writers refuse to
// write more, so every file the program wrote reads back.
constexpr uint64_t kMaxSettingsFileBytes = uint64_t{1} << 20;
constexpr uint64_t kMaxShareFileBytes = uint64_t{32} << 20;
// Keeps "PATH holds SIZE bytes, more than a file of its kind may (MAX)" as
// the cause of the box that follows a refused read.
void NoteFileTooLarge(const CPath& path, uint64_t size, uint64_t maxBytes);
// The whole file into `buffer`; OpenRead's codes, and 2 for a file larger
// than `maxBytes` (refused before anything is read, the file and its size
// kept as the cause of the box that follows).
[[nodiscard]] int LoadFileToBuffer(std::vector<uint8_t>& buffer, const CPath& path, bool tryDiskFirst,
                                   uint64_t maxBytes = UINT32_MAX - 1);

// Safe saving: the stream's bytes go to "name.tmp", which is flushed to the
// device and renamed over the old file (never deleted first); the folder is
// then flushed too. An interruption at any point leaves the old file or the
// new one whole. Codes: 0 saved; 1 the temporary file cannot be created; 2
// writing failed; 3 flushing or closing failed; 4 the rename failed (the new
// data stay in "name.tmp"); 5 the folder could not be flushed (the new file
// is in place but may not survive a power cut); 6 the bytes are more than
// `maxBytes` (nothing is written: the reader of the kind would refuse the
// file; the name and both sizes are kept as the cause of the box that
// follows). `between`, when given, runs once the new file is whole in
// "name.tmp" and before it replaces the old one (a rotation of older files
// makes room there, so the name never stands empty); its non-zero answer
// stops the save, removes the temporary file and is returned.
[[nodiscard]] int SaveFileSafely(const CPath& path, CBinaryStream& stream, uint64_t maxBytes = UINT32_MAX - 1,
                                 const std::function<int()>& between = {});
// Whether a SaveFileSafely code still needs the caller's "Save Error" box:
// a failed write, flush, rename or folder flush has shown its own box with
// the system's error number (a second would show the code as if it were
// that number); a file that could not be created and one refused for its
// size have not.
[[nodiscard]] constexpr bool IsSafeSaveFailureUntold(int code) { return code == 1 || code == 6; }

// Writes a whole file (created or truncated), flushed to the device. 0; 1
// cannot be created and the user gave up (or the save box is quiet); 2 write
// failed; 3 flushing or closing failed.
[[nodiscard]] int WriteFileWithRetry(const CPath& path, const void* data, size_t size);
// 0 deleted; 1 empty path; 2 failed and the user gave up.
[[nodiscard]] int DeleteFileWithRetry(const CPath& path);
// 0 renamed (replacing `to`); 1 failed and the user gave up.
[[nodiscard]] int RenameFileWithRetry(const CPath& from, const CPath& to);
// 0 copied; 1 failed and the user gave up.
[[nodiscard]] int CopyFileWithRetry(const CPath& from, const CPath& to, bool failIfExists);

// Folder helpers.
bool PathExists(const CPath& path);
bool IsDirectory(const CPath& path);
// A regular file under the name itself: a folder, a device or a symbolic
// link (wherever it points) is not one.
bool IsPlainFile(const CPath& path);
bool FolderExists(const CPath& path);
// 0 the folder exists or was created; 1 creating failed.
[[nodiscard]] int CreateDirectoryIfMissing(const CPath& path);
// Cuts a folder text to its parent (see the codes in CFile.cpp).
[[nodiscard]] int RemoveLastComponent(std::string& text);
// Creates a folder and its missing parents. 0 exists or made; 1 a file is in
// the way or making failed; 2 no parent; 3 the parent cannot be cut from the
// text; 4 making a parent failed; 5 the path is a drive or share root.
[[nodiscard]] int CreateFolder(const CPath& path);

// Steps of a save, reported to the test hook (so a test can stop a child
// process between them).
enum class SaveStep { kTemporaryCreated, kTemporaryHalfWritten, kTemporaryWritten, kRenamed, kDone };
void SetSaveStepHook(void (*hook)(SaveStep step));
