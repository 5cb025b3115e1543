/*
 * Reads files from disk or from packed archives, and writes, replaces, copies and deletes them on
 * disk, asking the user before another try. Readers look on disk first when told to and then in
 * the archive, whose failure codes come back raised by 1000. A safe save writes a complete
 * temporary file, syncs it, renames it over the old one and then syncs the folder, and that order
 * is what protects the old contents. Engine paths are turned into native names by GetNativePath
 * before the system is touched. The folder helpers at the end work on the engine's text form of a
 * path, where a backslash byte may be half of a double-byte character.
 */
#include "core/CFile.h"

#include "core/CBinaryStream.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessageBox.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int kFileSourceNumber = 10159;

// Null unless SetSaveStepHook was called; ReportStep then does nothing.
void (*g_saveStepHook)(SaveStep) = nullptr;

void ReportStep(SaveStep step) {
    if (g_saveStepHook) g_saveStepHook(step);
}

constexpr const char* kChecks =
    "・ドライブの空き容量が充分にあるか\n・ファイルが読み取り専用になっていないか\n"
    "・ファイルの保存先の書き込み権限があるか\n"
    "・CD,DVDなどの書き込み不可能なメディアからプログラムを実行していないか\n"
    "・アンチウイルスソフトが競合を引き起こしていないか？\n"
    "　（アンチウイルスソフトを停止させるか、このexeを拒否リストに入れてみてください）";

// Runs `operation` until it succeeds or the user declines another try. A
// box that cannot be shown at all counts as declining, so the loop never
// spins without asking. Quiet after "Yes" in a "Save Error" box.
template <class Operation>
bool RetryWithBox(Operation operation, const char* caption, const std::string& text) {
    for (;;) {
        // Tried before the quiet test, so even in quiet mode the operation gets its one attempt.
        if (operation()) return true;
        if (IsSaveErrorQuiet) return false;
        const int answer = ShowPlatformMessageBox(caption, text, MessageBoxStyle::kYesNoError);
        if (answer != kAnswerYes) return false;
    }
}

std::string OneFileText(const char* what, const char* retry, const CPath& path) {
    return std::string(what) + "\n" + ShownPath(path.GetFullString()) +
           "\n\nお手数ですが次の点をご確認ください。\n" + kChecks + "\n\n" + retry;
}

std::string TwoFileText(const char* what, const char* retry, const CPath& from, const CPath& to) {
    return std::string(what) + "\n元:" + ShownPath(from.GetFullString()) + "\n先:" + ShownPath(to.GetFullString()) +
           "\n\nお手数ですが次の点をご確認ください。\n" + kChecks + "\n\n" + retry;
}

} // namespace

void SetSaveStepHook(void (*hook)(SaveStep step)) { g_saveStepHook = hook; }

// Only records the cause; the caller still has to return its own failure code.
void NoteFileTooLarge(const CPath& path, uint64_t size, uint64_t maxBytes) {
    SetErrorCause(path.GetFullString() + " holds " + std::to_string(size) + " bytes, more than a file of its kind may (" +
                  std::to_string(maxBytes) + ")");
}

// --- CFile -------------------------------------------------------------------

CFile::~CFile() { Close(); }

// Returns the object to its unopened state apart from m_path. Both open methods call it first, so
// nothing of an earlier file (image, offset, scrambling state) can leak into the next one.
void CFile::Close() {
    m_descramble.reset();
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    m_image.reset();
    m_size = 0;
    m_readOffset = 0;
    m_dataOffset = 0;
    m_scrambled = false;
    m_source = Source::kDisk;
}

int CFile::OpenRead(const CPath& path, bool tryDiskFirst) {
    Close();
    m_path = path;
    // Any disk failure, not just a missing file, leads on to the archive.
    if (tryDiskFirst && LoadDiskFileToMemory(path, m_image, m_size) == 0) {
        m_source = Source::kDisk;
        return 0;
    }
    const int code = OpenArchiveMember(path, m_image, m_size);
    if (code != 0) {
        m_size = 0;
        // Raised by 1000 to keep archive codes apart from the small disk codes: 1003 is a member
        // missing from its archive, 1101 an archive whose index could not be opened (1000 + 100 +
        // 1).
        return code + 1000;
    }
    m_source = Source::kArchive;
    return 0;
}

size_t CFile::ReadMemory(void* destination, size_t count) {
    if (!m_image || m_readOffset >= m_size) return 0;
    // Cut to what is left: with size 10 and offset 8, a request for 5 copies 2 bytes, and the next
    // call returns 0.
    const size_t n = std::min(count, static_cast<size_t>(m_size) - m_readOffset);
    std::memcpy(destination, m_image.get() + m_readOffset, n);
    m_readOffset += n;
    return n;
}

int CFile::OpenStdio(const CPath& path, const char* mode, bool tryDiskFirst) {
    Close();
    m_path = path;
    const std::string modeText = mode ? mode : "rb";
    // Only a mode with "w" or "a" opens for writing, and then neither the archive nor the disk
    // reader is consulted. Any other text just means reading, since the disk reader opens with
    // "rb" whatever was passed. On a stream opened for writing m_size stays 0, so ReadStdio
    // returns 0 and SeekStdio accepts offset 0 alone.
    if (modeText.find('w') != std::string::npos || modeText.find('a') != std::string::npos) {
        std::string native;
        if (!GetNativePath(path, PathAccess::kCreate, native)) return 1;
        m_stream = OpenNativeStdio(native, modeText.c_str(), NativeAccess::kPrivate);
        if (!m_stream) return 1;
        return 0;
    }
    if (tryDiskFirst && OpenDiskFileStdio(path, m_stream, m_dataOffset, m_size) == 0) {
        m_source = Source::kDisk;
        return 0;
    }
    bool scrambled = false;
    const int code = OpenArchiveMemberStdio(path, m_stream, m_dataOffset, m_size, scrambled);
    if (code != 0) {
        // The failed call may have filled these in, and without a stream they must not describe
        // data.
        m_size = 0;
        m_dataOffset = 0;
        return code + 1000;
    }
    m_source = Source::kArchive;
    m_scrambled = scrambled;
    // Kept for as long as the member is open, so that successive reads share one unscrambling
    // state.
    if (scrambled) m_descramble = std::make_unique<CDescrambleState>();
    return 0;
}

size_t CFile::ReadStdio(void* destination, size_t count) {
    if (!m_stream) return 0;
    // Taken before fread moves the stream, because unscrambling needs the position at which these
    // bytes begin.
    const int64_t position = Tell();
    if (position < 0 || position >= static_cast<int64_t>(m_size)) return 0;
    // In an archive other bytes may follow the member, so the end of the file cannot be relied on
    // to stop the read. For a member of 50 bytes at position 40, a request for 20 is cut to 10.
    count = std::min(count, static_cast<size_t>(m_size - static_cast<uint64_t>(position)));
    // Read as one item of `count` bytes, which makes it all or nothing: a short read returns 0,
    // not a partial count.
    if (count == 0 || std::fread(destination, count, 1, m_stream) != 1) return 0;
    if (m_scrambled && m_descramble) {
        DescrambleArchiveData(m_path, static_cast<uint64_t>(position),
                              static_cast<uint8_t*>(destination), count, *m_descramble);
    }
    return count;
}

int64_t CFile::Tell() const {
    if (!m_stream) return 0;
    const long position = std::ftell(m_stream);
    // Positions are counted from the start of the data, so in a member stored at 1000 the stream
    // position 1040 is 40. ReadStdio takes a negative result as nothing to read.
    return position < 0 ? -1 : static_cast<int64_t>(position) - m_dataOffset;
}

bool CFile::SeekStdio(int64_t offset) {
    // An offset equal to the size is allowed; it stands at the end, where the next read returns 0.
    if (!m_stream || offset < 0 || offset > static_cast<int64_t>(m_size)) return false;
    return std::fseek(m_stream, static_cast<long>(offset + m_dataOffset), SEEK_SET) == 0;
}

int CFile::WriteText(const std::string& text) {
    if (!m_stream) return 100;
    // fputs stops at the first 0 byte, so text after one is not written. Success means that stdio
    // accepted the text, which may still be in its buffer.
    return std::fputs(text.c_str(), m_stream) < 0 ? 2 : 0;
}

// --- disk readers -------------------------------------------------------------

CDiskFile::CDiskFile() = default;

CDiskFile::~CDiskFile() = default;

bool CDiskFile::Open(const CPath& path) {
    m_file.reset();
    m_size = 0;
    // The name as spelt is tried first, which costs no look-up; a file
    // found only under another case (or not at all) is looked for as every
    // reader looks.
    std::string native;
    if (GetNativeNameAsSpelt(path, native)) m_file = CNativeFile::OpenRegular(native, m_size);
    if (!m_file && GetNativePath(path, PathAccess::kRead, native)) m_file = CNativeFile::OpenRegular(native, m_size);
    if (!m_file) m_size = 0;
    return m_file != nullptr;
}

bool CDiskFile::Read(void* destination, size_t count) {
    // A count of 0 succeeds without touching the destination, which may be null for an empty file;
    // an open file is still required.
    return m_file && (count == 0 || m_file->ReadExact(destination, count));
}

// Closing with nothing open counts as success. A real close failure is handed on, and ReadDiskFile
// turns it into code 5.
bool CDiskFile::Close() {
    m_size = 0;
    if (!m_file) return true;
    const bool closed = m_file->Close();
    m_file.reset();
    return closed;
}

namespace {

// Opens the disk file, asks `place(size)` for room for its bytes (null for
// bytes to read: the allocation failed) and reads them there;
// LoadDiskFileToMemory's codes.
template <class Place>
int ReadDiskFile(const CPath& path, Place place, uint64_t maxBytes = std::numeric_limits<uint32_t>::max() - 1) {
    CDiskFile file;
    if (!file.Open(path)) return 1;
    const uint64_t fileSize = file.GetSize();
    // The size is checked before anything is allocated for the bytes.
    if (fileSize > maxBytes) {
        NoteFileTooLarge(path, fileSize, maxBytes);
        return 2;
    }
    // A caller may pass a limit above 32 bits, yet LoadDiskFileToMemory returns the size as
    // uint32_t. This bound holds whatever maxBytes says, and it also leaves room for the extra
    // byte allocated there.
    if (fileSize >= std::numeric_limits<uint32_t>::max()) return 2;
    uint8_t* room = place(static_cast<size_t>(fileSize));
    // Null is a failure only when bytes are expected, since the data() of an empty vector may be
    // null.
    if (!room && fileSize != 0) return 3;
    if (!file.Read(room, static_cast<size_t>(fileSize))) return 4;
    if (!file.Close()) return 5;
    return 0;
}
} // namespace

int LoadDiskFileToMemory(const CPath& path, std::unique_ptr<uint8_t[]>& image, uint32_t& size) {
    image.reset();
    size = 0;
    std::unique_ptr<uint8_t[]> block;
    size_t blockSize = 0;
    const int code = ReadDiskFile(path, [&](size_t count) {
        // One byte more than the file, set to 0 and not counted in size: a 5-byte file takes 6
        // bytes and reports 5. The nothrow form turns a failed allocation into null, and so into
        // code 3.
        block.reset(new (std::nothrow) uint8_t[count + 1]);
        if (block) block[count] = 0;
        blockSize = count;
        return block.get();
    });
    // The block is handed over only after a complete read, so on failure image stays null and size
    // 0.
    if (code != 0) return code;
    image = std::move(block);
    size = static_cast<uint32_t>(blockSize);
    return 0;
}

// Answers 2 when the path does not resolve, is not a file or is too large, and 1 when opening
// fails. The offset and size are set only on success, which lets OpenStdio go on to the archive
// with both still 0.
int OpenDiskFileStdio(const CPath& path, std::FILE*& stream, uint32_t& offset, uint32_t& size) {
    stream = nullptr;
    std::string native;
    if (!GetNativePath(path, PathAccess::kRead, native)) return 2;
    const CNativeEntryInfo info = StatNative(native);
    if (info.kind != NativeEntryKind::kFile || info.size >= std::numeric_limits<uint32_t>::max()) {
        return 2;
    }
    stream = OpenNativeStdio(native, "rb");
    if (!stream) return 1;
    offset = 0;
    size = static_cast<uint32_t>(info.size);
    return 0;
}

int LoadFileToBuffer(std::vector<uint8_t>& buffer, const CPath& path, bool tryDiskFirst, uint64_t maxBytes) {
    // A disk file is read straight into the vector (no second copy); the
    // buffer changes only when a read succeeded.
    if (tryDiskFirst) {
        std::vector<uint8_t> bytes;
        const int code = ReadDiskFile(
            path,
            [&](size_t count) -> uint8_t* {
                try {
                    bytes.resize(count);
                } catch (const std::bad_alloc&) {
                    // Becomes code 3 in ReadDiskFile, after which the archive is tried.
                    return nullptr;
                }
                return bytes.data();
            },
            maxBytes);
        if (code == 0) {
            buffer.swap(bytes);
            return 0;
        }
        // A file that is there but too large is not looked for elsewhere.
        if (code == 2) return code;
    }
    CFile file;
    // The disk has had its turn above or was not wanted, so only the archive is asked; its codes
    // start above 1000 and cannot be mistaken for the 2 of a file that is too large.
    if (const int code = file.OpenRead(path, false); code != 0) return code;
    // This is the unpacked size, known here only once the member is already in memory.
    if (file.GetSize() > maxBytes) {
        NoteFileTooLarge(path, file.GetSize(), maxBytes);
        return 2;
    }
    buffer.assign(file.GetImage(), file.GetImage() + file.GetSize());
    return 0;
}

// --- writing ------------------------------------------------------------------

namespace {

// Writes a whole file; `temporary` makes it a fresh file that no existing
// entry (a link above all) can redirect.
int WriteWholeFile(const CPath& path, const void* data, size_t size, bool temporary) {
    std::unique_ptr<CNativeFile> file;
    std::string native;
    const bool created = RetryWithBox(
        [&] {
            // Resolved anew on each try, so a change the user makes while the box is up can take
            // effect.
            if (!GetNativePath(path, PathAccess::kCreate, native)) return false;
            file = temporary ? CreateNativeTemporary(native, NativeAccess::kPrivate)
                             : CNativeFile::Open(native, CNativeFile::Mode::kWriteTruncate, NativeAccess::kPrivate);
            return file != nullptr;
        },
        "File Save Error",
        OneFileText("ファイルの書き込みオープンに失敗しました。",
                    "ファイルのオープンをもう一度試しますか？", path));
    if (!created) return 1;
    ReportStep(SaveStep::kTemporaryCreated);

    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Written in two parts so the hook can be called while the file is incomplete. The second part
    // takes the odd byte: 7 bytes go as 3 and 4.
    const size_t half = size / 2;
    bool written = file->WriteAll(bytes, half);
    if (written) ReportStep(SaveStep::kTemporaryHalfWritten);
    written = written && file->WriteAll(bytes + half, size - half);
    // Unlike opening, a failed write is not offered again; it is reported and ends the save.
    if (!written) {
        ShowSaveError(kFileSourceNumber, 148, static_cast<uint32_t>(GetLastNativeError()),
                      path.GetFullString());
        return 2;
    }
    // The data must be on the device before anything may replace an old file
    // by this one.
    const bool synced = file->Sync();
    // Closed even when the sync failed, and both results are tested afterwards.
    const bool closed = file->Close();
    if (!synced || !closed) {
        ShowSaveError(kFileSourceNumber, 160, static_cast<uint32_t>(GetLastNativeError()),
                      path.GetFullString());
        return 3;
    }
    ReportStep(SaveStep::kTemporaryWritten);
    return 0;
}

} // namespace

// Writes under the final name without a temporary file, so a failure after opening can cost the
// old contents. SaveFileSafely is the choice where those must survive.
int WriteFileWithRetry(const CPath& path, const void* data, size_t size) {
    return WriteWholeFile(path, data, size, false);
}

int DeleteFileWithRetry(const CPath& path) {
    // An empty path is refused with its own code before any box can appear.
    if (path.IsEmpty()) return 1;
    const bool done = RetryWithBox(
        [&] {
            std::string native;
            return GetNativePath(path, PathAccess::kCreate, native) && RemoveNativeFile(native);
        },
        "File Delete Error",
        OneFileText("ファイルの削除に失敗しました。", "ファイルの削除をもう一度試しますか？", path));
    return done ? 0 : 2;
}

int RenameFileWithRetry(const CPath& from, const CPath& to) {
    const bool done = RetryWithBox(
        [&] {
            // Both names are resolved for creation, because the target need not exist yet.
            std::string nativeFrom, nativeTo;
            return GetNativePath(from, PathAccess::kCreate, nativeFrom) &&
                   GetNativePath(to, PathAccess::kCreate, nativeTo) &&
                   RenameNative(nativeFrom, nativeTo);
        },
        "File Rename Error",
        TwoFileText("ファイルのリネームに失敗しました。", "ファイルのリネームをもう一度試しますか？",
                    from, to));
    return done ? 0 : 1;
}

int CopyFileWithRetry(const CPath& from, const CPath& to, bool failIfExists) {
    const bool done = RetryWithBox(
        [&] {
            std::string nativeFrom, nativeTo;
            // The source is resolved for reading and the target for creation, as only the source
            // has to exist.
            return GetNativePath(from, PathAccess::kRead, nativeFrom) &&
                   GetNativePath(to, PathAccess::kCreate, nativeTo) &&
                   CopyNativeFile(nativeFrom, nativeTo, failIfExists, NativeAccess::kPrivate);
        },
        "File Copy Error",
        TwoFileText("ファイルの複製に失敗しました。", "ファイルの複製をもう一度試しますか？", from,
                    to));
    return done ? 0 : 1;
}

// Codes 1 to 3 come from writing the temporary file, 4 from the rename, 5 from syncing the folder
// and 6 from the size limit. With 5 the new file is already in place under the name; with the
// others the rename has not succeeded. After 4 the finished ".tmp" file is not removed.
int SaveFileSafely(const CPath& path, CBinaryStream& stream, uint64_t maxBytes, const std::function<int()>& between) {
    stream.SetPath(path);
    const CPath temporary(path.GetFullString() + ".tmp");
    // The whole vector is saved, wherever the stream's read cursor stands.
    const std::vector<uint8_t>& bytes = stream.Buffer();
    if (bytes.size() > maxBytes) {
        SetErrorCause(path.GetFullString() + " would hold " + std::to_string(bytes.size()) +
                      " bytes, more than a file of its kind may (" + std::to_string(maxBytes) +
                      "): the file stays as it was");
        return 6;
    }
    if (const int code = WriteWholeFile(temporary, bytes.data(), bytes.size(), true); code != 0) {
        return code;
    }
    if (between) {
        // Runs when the new data are complete on the device but the old file is still in place,
        // the last moment to cancel. A code other than 0 removes the temporary file and is
        // returned unchanged, so it should differ from this function's own codes if the caller
        // must tell them apart.
        if (const int code = between(); code != 0) {
            std::string native;
            if (GetNativePath(temporary, PathAccess::kCreate, native)) (void)RemoveNativeFile(native);
            return code;
        }
    }
    // Renaming over the old file replaces it in one step: at no moment is
    // there neither the old nor the new file under the name.
    if (RenameFileWithRetry(temporary, path) != 0) return 4;
    ReportStep(SaveStep::kRenamed);
    std::string native;
    // The rename changes the folder, not the file's data, so the folder needs its own sync before
    // the new name can be counted on after a power loss.
    if (!GetNativePath(path, PathAccess::kRead, native) || !SyncNativeFolderOf(native)) {
        ShowSaveError(kFileSourceNumber, 190, static_cast<uint32_t>(GetLastNativeError()),
                      path.GetFullString());
        return 5;
    }
    ReportStep(SaveStep::kDone);
    return 0;
}

// --- folders ------------------------------------------------------------------

bool PathExists(const CPath& path) {
    std::string native;
    // Relies on a path resolving for reading only if something is there; a file and a folder both
    // count.
    return !path.IsEmpty() && GetNativePath(path, PathAccess::kRead, native);
}

bool IsDirectory(const CPath& path) {
    std::string native;
    return !path.IsEmpty() && GetNativePath(path, PathAccess::kRead, native) &&
           StatNative(native).kind == NativeEntryKind::kFolder;
}

bool IsPlainFile(const CPath& path) {
    std::string native;
    // Looks at the entry itself and not at what a link leads to, so a link to a file is not a
    // plain file.
    return !path.IsEmpty() && GetNativePath(path, PathAccess::kRead, native) &&
           StatNativeNoFollow(native).kind == NativeEntryKind::kFile;
}

bool FolderExists(const CPath& path) {
    if (path.IsEmpty()) return false;
    std::string full = path.GetFullString();
    int depth = 0;
    const bool root = CountPathDepth(full, depth) == 0 && depth == 0;
    // "C:\game\" is looked up as "C:\game", while a root such as "C:\" keeps its separator.
    // SjisLastChar is needed because the last byte may be the second half of a double-byte
    // character, and cutting that would spoil the name.
    if (!root && full.size() > 1 && full.back() == '\\' && SjisLastChar(full) == "\\") full.pop_back();
    return IsDirectory(CPath(full));
}

int CreateDirectoryIfMissing(const CPath& path) {
    std::string native;
    // Any entry of this name gives 0, even a file; CreateFolder rules that case out before it
    // calls.
    if (GetNativePath(path, PathAccess::kRead, native)) return 0;
    if (!GetNativePath(path, PathAccess::kCreate, native)) return 1;
    // EEXIST counts as success because someone else may have created the folder since the test
    // above.
    return CreateNativeFolder(native, NativeAccess::kPrivate) || GetLastNativeError() == EEXIST ? 0 : 1;
}

// Cuts the text back to its parent and keeps the separator: "C:\game\Data" and "C:\game\Data\"
// both become "C:\game\". It answers 1 for an empty text, 2 for a bare server name, 3 or 4 for a
// text ending in half a character, and 5 when there is nothing above.
int RemoveLastComponent(std::string& text) {
    if (text.empty()) return 1;
    auto isSeparator = [&](size_t i) { return text[i] == '\\' || text[i] == '/'; };
    // Steps over double-byte characters whole, so a second byte equal to "\" is never taken for a
    // separator.
    auto charLength = [&](size_t i) { return IsSjisLeadByte(text[i]) ? 2u : 1u; };
    size_t start = 0;
    if (text.size() >= 2 && isSeparator(0) && isSeparator(1)) {
        // Skip the server name of a network path.
        size_t i = 2;
        while (i < text.size() && !isSeparator(i)) i += charLength(i);
        if (i > text.size()) return 3;
        if (i == text.size()) return 2;
        start = i;
    }
    std::vector<size_t> separators;
    size_t i = start;
    while (i < text.size()) {
        if (isSeparator(i)) separators.push_back(i);
        i += charLength(i);
    }
    // The walk passes the end only if the last byte is a lead byte without its partner.
    if (i > text.size()) return 4;
    const bool endsWithSeparator = !separators.empty() && separators.back() == text.size() - 1;
    // The only separator is the last character, as in "C:\" or "\\server\", so this is already a
    // root.
    if (endsWithSeparator && separators.size() == 1) return 5;
    if (separators.empty()) {
        // Without any separator nothing is cut: "C:" becomes "C:\" and counts as success.
        text += '\\';
        return 0;
    }
    const size_t cut = endsWithSeparator ? separators[separators.size() - 2] : separators.back();
    text.resize(cut + 1);
    return 0;
}

// Creates missing parents first by calling itself. For "C:\a\b" with only the drive present, the
// parent "C:\a\" is handled first, its own parent "C:\" is a root and ends the descent, and then
// "a" and "b" are made in that order. A root itself is answered with 5.
int CreateFolder(const CPath& path) {
    std::string full = path.GetFullString();
    int depth = 0;
    if (CountPathDepth(full, depth) == 0 && depth == 0) return 5;
    if (!full.empty() && SjisLastChar(full) == "\\") full.pop_back();
    const CPath folder(full);
    if (IsDirectory(folder)) return 0;
    // The name is taken by something that is not a folder.
    if (!full.empty() && PathExists(folder)) return 1;
    std::string parent = full;
    if (const int code = RemoveLastComponent(parent); code != 0) return code == 5 ? 2 : 3;
    const CPath parentPath(parent);
    // Whatever stopped a parent from being made is reported as 4; parents already created stay.
    if (!IsRoot(parentPath) && CreateFolder(parentPath) != 0) return 4;
    return CreateDirectoryIfMissing(folder);
}
