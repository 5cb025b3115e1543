/*
 * Finds members in packed folder archives and delivers them as a memory block or as a stdio
 * stream. A look-up derives the archive from the member's folder, reads and checks its index on
 * first use, and keeps the result in a registry shared by all callers, failures of the checks
 * included. The openers then go back to the archive file with the entry they were given, undo the
 * scrambling and unpack where needed. Stream users undo the scrambling themselves, through
 * DescrambleArchiveData. ForgetArchives makes the next look-up read the index afresh.
 */
#include "core/ArchiveReader.h"

#include "core/CPath.h"
#include "core/Lzss.h"
#include "core/Md5.h"
#include "core/NativePath.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "platform/PlatformFile.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

// A nonzero damagedCode comes with an empty entry map; it lets later look-ups give the same
// failure without reading the file again.
struct CArchive {
    int damagedCode = kArchiveOk;
    std::map<std::string, CArchiveEntry> entries; // by Md5Hex of the digest
};

// Guards the map alone. Registered archives are const and held by shared_ptr, so a look-up goes on
// using its archive after the lock is released, even if the registry is cleared meanwhile.
std::mutex g_registryMutex;
std::map<std::string, std::shared_ptr<const CArchive>> g_registry; // by lower-cased full path

// The most a packed member can unpack to from `stored` bytes: one flag byte
// and eight 2-byte matches of 18 bytes give 144 bytes per 17.
uint64_t MaxUnpackedSize(uint64_t stored) { return (stored / 17 + 1) * 144; }

// Reads an index into `entries`; the code of the first failure, or 0.
int ReadIndex(const std::string& archiveFullPath, std::vector<CArchiveEntry>& entries) {
    std::string native;
    if (!GetNativePath(CPath(archiveFullPath), PathAccess::kRead, native)) return kArchiveCannotOpen;
    auto file = CNativeFile::Open(native, CNativeFile::Mode::kRead);
    if (!file) return kArchiveCannotOpen;
    uint64_t fileSize = 0;
    if (!file->GetSize(fileSize)) return kArchiveNoMagic;

    uint8_t header[kArchiveHeaderSize];
    // The header is read field by field so that the code names the first part missing: a file of
    // 10 bytes with the right magic gives kArchiveNoVersion.
    if (fileSize < 8 || !file->ReadExact(header, 8)) return kArchiveNoMagic;
    if (std::memcmp(header, kArchiveMagic, 8) != 0) return kArchiveBadMagic;
    if (fileSize < 12 || !file->ReadExact(header + 8, 4)) return kArchiveNoVersion;
    if (ReadLe32(header + 8) != kArchiveVersion) return kArchiveBadVersion;
    if (fileSize < 16 || !file->ReadExact(header + 12, 4)) return kArchiveNoNameLength;

    uint64_t position = kArchiveHeaderSize;
    const uint32_t nameLength = ReadLe32(header + 12);
    // At least 16 bytes are known to be there, so the subtraction cannot wrap, and the length is
    // checked before a string of that size is made.
    if (nameLength > fileSize - position) return kArchiveNoName;
    std::string name(nameLength, '\0');
    if (!file->ReadExact(name.data(), nameLength)) return kArchiveNoName;
    position += nameLength;
    ScrambleArchiveName(reinterpret_cast<uint8_t*>(name.data()), name.size());
    // An archive renamed on disk is refused; a difference in case alone passes.
    if (SjisToLowerCopy(name) != SjisToLowerCopy(GetFileNamePart(archiveFullPath))) {
        return kArchiveNameMismatch;
    }

    uint8_t countBytes[4];
    if (fileSize - position < 4 || !file->ReadExact(countBytes, 4)) return kArchiveNoCount;
    position += 4;
    const uint32_t count = ReadLe32(countBytes);
    // The count is bounded by the bytes actually there before anything is
    // allocated for it.
    if (static_cast<uint64_t>(count) * kArchiveEntrySize > fileSize - position) return kArchiveNoEntry;
    std::vector<uint8_t> table(static_cast<size_t>(count) * kArchiveEntrySize);
    // An archive with no entries is valid and leaves nothing to read here.
    if (!table.empty() && !file->ReadExact(table.data(), table.size())) return kArchiveNoEntry;
    const uint64_t dataStart = position + table.size();

    entries.clear();
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* raw = table.data() + static_cast<size_t>(i) * kArchiveEntrySize;
        ScrambleArchiveEntry(raw);
        const CArchiveEntry entry = DecodeArchiveEntry(raw);
        // Added in 64 bits: offset 0xFFFFFFF0 with 0x20 stored bytes would wrap to 0x10 in 32 bits
        // and pass the check against the file size.
        const uint64_t end = static_cast<uint64_t>(entry.offset) + entry.storedSize;
        if (entry.offset < dataStart || end > fileSize) return kArchiveBadEntry;
        // This bounds the block OpenArchiveMember later allocates: 100 stored bytes may claim at
        // most 864 unpacked. Unpacked members need no such test, as their size already fits in the
        // file.
        if (entry.IsPacked() &&
            (entry.storedSize == 0 || entry.unpackedSize > MaxUnpackedSize(entry.storedSize))) {
            return kArchiveBadEntry;
        }
        entries.push_back(entry);
    }
    return kArchiveOk;
}

std::string RegistryKey(const std::string& archiveFullPath) { return SjisToLowerCopy(archiveFullPath); }

std::shared_ptr<const CArchive> FindRegistered(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = g_registry.find(key);
    return it == g_registry.end() ? nullptr : it->second;
}

// The member's entry: 0, or 256 + index code, 512, 768 as FindArchiveEntry.
int LookUp(const CPath& path, CArchiveEntry& entry, std::string& archivePath) {
    archivePath = GetArchivePath(path);
    const std::string key = RegistryKey(archivePath);
    std::shared_ptr<const CArchive> archive = FindRegistered(key);
    if (!archive) {
        // The lock is not held while the file is read, so two threads may read the same index; the
        // later one replaces the earlier registration.
        const int code = LoadArchiveIndex(archivePath);
        if (code != kArchiveOk) return 256 + code;
        archive = FindRegistered(key);
        // Reached when the registry was cleared between the load and this second search.
        if (!archive) return 512;
    }
    if (archive->damagedCode != kArchiveOk) return 256 + archive->damagedCode;
    auto found = archive->entries.find(MemberKey(path));
    if (found == archive->entries.end()) return 768;
    entry = found->second;
    return 0;
}

// FindArchiveEntry codes as the member readers give them.
int MemberCode(int lookUp) {
    // Index codes keep their distance from the base, so the caller can still tell which check
    // failed. A look-up result of 0 must not come here, as it would turn into kMemberMissing.
    if (lookUp >= 256 && lookUp < 512) return kMemberIndexBase + (lookUp - 256);
    if (lookUp == 512) return kMemberNotRegistered;
    return kMemberMissing;
}

} // namespace

// The member System\BalloonPadding.def, for example, is looked for in System.dat beside the
// folder.
std::string GetArchivePath(const CPath& path) {
    return GetDirectoryPart(path.GetFullString()) + ".dat";
}

// The folder is left out, since it already chose the archive. The hex form matches the keys
// LoadArchiveIndex makes from the stored digests.
std::string MemberKey(const CPath& path) {
    return Md5Hex(CMd5::Of(SjisToLowerCopy(path.GetFileName())));
}

int LoadArchiveIndex(const std::string& archiveFullPath) {
    std::vector<CArchiveEntry> entries;
    const int code = ReadIndex(archiveFullPath, entries);
    // Nothing is registered for a file that cannot be opened, so a later look-up tries again, and
    // an earlier registration stays.
    if (code == kArchiveCannotOpen) return code;
    auto archive = std::make_shared<CArchive>();
    archive->damagedCode = code;
    if (code == kArchiveOk) {
        // A later entry with the same key replaces an earlier one.
        for (const CArchiveEntry& entry : entries) archive->entries[Md5Hex(entry.digest)] = entry;
    }
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry[RegistryKey(archiveFullPath)] = std::move(archive);
    return code;
}

int FindArchiveEntry(const CPath& path, CArchiveEntry* entry) {
    CArchiveEntry found;
    std::string archivePath;
    const int code = LookUp(path, found, archivePath);
    // The caller's entry is written on success only, and may be null when just the code matters.
    if (code == 0 && entry) *entry = found;
    return code;
}

// A damaged archive or one that cannot be opened counts as not holding the member, without telling
// the caller why.
bool ExistsInArchive(const CPath& path) { return FindArchiveEntry(path) == 0; }

int OpenArchiveMember(const CPath& path, std::unique_ptr<uint8_t[]>& image, uint32_t& size) {
    image.reset();
    CArchiveEntry entry;
    std::string archivePath;
    if (const int code = LookUp(path, entry, archivePath); code != 0) return MemberCode(code);
    size = entry.unpackedSize;
    const CMemberTable table = MakeMemberTable(SjisToLowerCopy(path.GetFileName()));

    std::string native;
    if (!GetNativePath(CPath(archivePath), PathAccess::kRead, native)) return kMemberCannotOpen;
    auto file = CNativeFile::Open(native, CNativeFile::Mode::kRead);
    if (!file) return kMemberCannotOpen;
    if (!file->Seek(entry.offset)) return kMemberReadFailed;

    // One byte more than `size` is allocated and set to zero, so text can be read as a terminated
    // string. A failed allocation becomes a return code instead of an exception.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1]);
    if (!block) return kMemberReadFailed;
    block[size] = 0;
    if (!entry.IsPacked()) {
        if (!file->ReadExact(block.get(), size)) return kMemberReadFailed;
        ScrambleMemberData(table, 0, block.get(), size);
    } else {
        std::vector<uint8_t> stored;
        try {
            stored.resize(entry.storedSize);
        } catch (const std::bad_alloc&) {
            return kMemberReadFailed;
        }
        if (!file->ReadExact(stored.data(), stored.size())) return kMemberReadFailed;
        // Scrambling was applied to the stored bytes, so it has to be undone before unpacking.
        ScrambleMemberData(table, 0, stored.data(), stored.size());
        const LzssResult result = LzssDecode(block.get(), size, stored.data(), stored.size());
        if (result == LzssResult::kTruncated) return kMemberDamaged;
    }
    if (!file->Close()) return kMemberReadFailed;
    // Handed over last, so `image` stays empty on every failure, although `size` may already be
    // set.
    image = std::move(block);
    return kMemberOk;
}

// On success the caller owns the stream and has to close it. The member's bytes run from `offset`
// for `size` bytes; in an archive other data may follow, so the reader has to stop there itself.
// With `scrambled` set, what is read has to go through DescrambleArchiveData.
int OpenArchiveMemberStdio(const CPath& path, std::FILE*& stream, uint32_t& offset,
                           uint32_t& size, bool& scrambled) {
    stream = nullptr;
    CArchiveEntry entry;
    std::string archivePath;
    if (const int code = LookUp(path, entry, archivePath); code != 0) return MemberCode(code);

    if (entry.IsPacked()) {
        // A stream cannot unpack as it goes: serve the unpacked bytes from a
        // temporary stream instead.
        std::unique_ptr<uint8_t[]> image;
        uint32_t unpacked = 0;
        if (const int code = OpenArchiveMember(path, image, unpacked); code != 0) return code;
        std::FILE* temporary = std::tmpfile();
        if (!temporary) return kMemberReadFailed;
        // fwrite returns 0 for an empty block, which would look like a failure, so nothing is
        // written then. The rewind lets the reader start at the first byte.
        if ((unpacked > 0 && std::fwrite(image.get(), unpacked, 1, temporary) != 1) ||
            std::fseek(temporary, 0, SEEK_SET) != 0) {
            std::fclose(temporary);
            return kMemberReadFailed;
        }
        stream = temporary;
        offset = 0;
        size = unpacked;
        scrambled = false;
        return kMemberOk;
    }

    std::string native;
    if (!GetNativePath(CPath(archivePath), PathAccess::kRead, native)) return kMemberCannotOpen;
    std::FILE* file = OpenNativeStdio(native, "rb");
    if (!file) return kMemberCannotOpen;
    if (std::fseek(file, static_cast<long>(entry.offset), SEEK_SET) != 0) {
        std::fclose(file);
        return kMemberReadFailed;
    }
    stream = file;
    offset = entry.offset;
    size = entry.unpackedSize;
    scrambled = true;
    return kMemberOk;
}

// `position` counts from the member's start, not the archive's. The table is built at the first
// call that needs it and then kept, so a state belongs to one member; with another path it would
// go on using the first name's table.
void DescrambleArchiveData(const CPath& path, uint64_t position, uint8_t* data, size_t count,
                           CDescrambleState& state) {
    if (position >= kScrambledPrefix) return;
    if (!state.built) {
        state.table = MakeMemberTable(SjisToLowerCopy(path.GetFileName()));
        state.built = true;
    }
    ScrambleMemberData(state.table, position, data, count);
}

// Goes past the registry in both directions. `entries` is meaningful only with kArchiveOk: a bad
// entry leaves those before it in the list.
int ReadArchiveEntries(const std::string& archiveFullPath, std::vector<CArchiveEntry>& entries) {
    return ReadIndex(archiveFullPath, entries);
}

void ForgetArchives() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry.clear();
}
