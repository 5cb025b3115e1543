#pragma once
#include "core/ArchiveFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CPath;

// Reading packed folder archives. A file C:\game\Data\pic.png belongs to the
// archive C:\game\Data.dat and is found there by the MD5 digest of its
// lower-cased file name. Each archive's index is read once per run and kept.
// Nothing here shows a box or throws: every failure is a code.

// Index codes (LoadArchiveIndex).
enum ArchiveIndexCode : int {
    kArchiveOk = 0,
    kArchiveCannotOpen = 1,
    kArchiveNoMagic = 2,
    kArchiveBadMagic = 3,
    kArchiveNoVersion = 4,
    kArchiveBadVersion = 5,
    kArchiveNoNameLength = 6,
    kArchiveNoName = 7,
    kArchiveNameMismatch = 8,
    kArchiveNoCount = 9,
    kArchiveNoEntry = 10,       // an entry cannot be read (count beyond the file included)
    kArchiveBadEntry = 11,      // an entry's data lie outside the file or its sizes disagree
};

// Member codes (OpenArchiveMember and its stdio form): 0 read; 100 + an index
// code; 2 archive not registered; 3 member not in the archive; 4 the archive
// file cannot be opened; 5 seeking, allocating or reading failed; 6 the
// packed data do not unpack to the recorded size.
enum ArchiveMemberCode : int {
    kMemberOk = 0,
    kMemberNotRegistered = 2,
    kMemberMissing = 3,
    kMemberCannotOpen = 4,
    kMemberReadFailed = 5,
    kMemberDamaged = 6,
    kMemberIndexBase = 100,
};

// The archive a path belongs to: its full text's folder followed by ".dat".
std::string GetArchivePath(const CPath& path);

// MD5 of the lower-cased file name (no folder), as 32 hexadecimal digits.
std::string MemberKey(const CPath& path);

// Reads and registers the index of an archive (a full engine path). An
// archive that cannot be opened is not registered (tried again next time);
// one that is damaged is registered as damaged, with no entries, and every
// later lookup answers its code.
[[nodiscard]] int LoadArchiveIndex(const std::string& archiveFullPath);

// 0 found; 256 + index code; 512 not registered; 768 member missing.
[[nodiscard]] int FindArchiveEntry(const CPath& path, CArchiveEntry* entry = nullptr);
bool ExistsInArchive(const CPath& path);

// The whole member, unpacked, followed by one 0 byte; size is the unpacked
// size. On failure image is null.
[[nodiscard]] int OpenArchiveMember(const CPath& path, std::unique_ptr<uint8_t[]>& image, uint32_t& size);

// A stream positioned at the member's data: offset is that position, size
// the unpacked size. Stored members are read in place and must be
// unscrambled as they are read (scrambled true, see DescrambleArchiveData);
// packed members are unpacked into a temporary stream (offset 0, scrambled
// false). On failure stream is null.
[[nodiscard]] int OpenArchiveMemberStdio(const CPath& path, std::FILE*& stream, uint32_t& offset,
                           uint32_t& size, bool& scrambled);

// Unscrambling state of one member read through a stream.
struct CDescrambleState {
    bool built = false;
    CMemberTable table{};
};
// Unscrambles `count` bytes read at `position` of the member's data.
void DescrambleArchiveData(const CPath& path, uint64_t position, uint8_t* data, size_t count,
                           CDescrambleState& state);

// The entries of an archive in stored order (for listing tools).
[[nodiscard]] int ReadArchiveEntries(const std::string& archiveFullPath, std::vector<CArchiveEntry>& entries);

// Forgets every registered archive (tests, and tools that rewrite archives).
void ForgetArchives();
