/*
 * Codes the scrambled parts of an archive and the plain 32-byte form of its index entries. The key
 * streams depend on position or file name and not on the data, which is why the same call undoes
 * itself. A writer encodes an entry and then scrambles it; a reader goes the other way round.
 */
#include "core/ArchiveFormat.h"

#include "core/Md5.h"

#include <algorithm>
#include <cstring>

namespace {
// Knuth's multiplicative LCG: full period, cheap, and only obscures the data.
uint32_t NextKey(uint32_t key) { return key * 1664525u + 1013904223u; }
} // namespace

void ScrambleArchiveName(uint8_t* data, size_t size) {
    uint32_t key = 0x5A17C3E9u;
    for (size_t i = 0; i < size; ++i) {
        key = NextKey(key);
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles, the lowest byte after 256 steps.
        data[i] ^= static_cast<uint8_t>(key >> 24);
    }
}

void ScrambleArchiveEntry(uint8_t* data) {
    uint32_t key = 0x9E3779B9u;
    for (size_t word = 0; word < kArchiveEntrySize / 4; ++word) {
        WriteLe32(data + word * 4, ReadLe32(data + word * 4) ^ key);
        // The word's index goes into the key, not its content, or a second pass would not restore
        // the entry.
        key = NextKey(key ^ static_cast<uint32_t>(word));
    }
}

void EncodeArchiveEntry(const CArchiveEntry& entry, uint8_t* data) {
    std::memcpy(data, entry.digest.data(), 16);
    WriteLe32(data + 16, entry.offset);
    WriteLe32(data + 20, entry.storedSize);
    WriteLe32(data + 24, entry.unpackedSize);
    WriteLe32(data + 28, entry.reserved);
}

CArchiveEntry DecodeArchiveEntry(const uint8_t* data) {
    CArchiveEntry entry;
    std::memcpy(entry.digest.data(), data, 16);
    entry.offset = ReadLe32(data + 16);
    entry.storedSize = ReadLe32(data + 20);
    entry.unpackedSize = ReadLe32(data + 24);
    entry.reserved = ReadLe32(data + 28);
    return entry;
}

CMemberTable MakeMemberTable(const std::string& lowerFileName) {
    // Digest of (name, block number) for each 16-byte block of the table.
    CMemberTable table{};
    for (size_t block = 0; block < table.size() / 16; ++block) {
        CMd5 md5;
        md5.Update(lowerFileName.data(), lowerFileName.size());
        // Without the block number the 64 digests would be identical.
        const uint8_t number[2] = {static_cast<uint8_t>(block), static_cast<uint8_t>(block >> 8)};
        md5.Update(number, sizeof(number));
        const CMd5::Digest digest = md5.Final();
        std::copy(digest.begin(), digest.end(), table.begin() + block * 16);
    }
    return table;
}

void ScrambleMemberData(const CMemberTable& table, uint64_t position, uint8_t* data, size_t count) {
    // With position 1000 and count 100, 24 bytes change and the other 76 stay as they are.
    for (size_t i = 0; i < count && position + i < kScrambledPrefix; ++i) {
        data[i] ^= table[static_cast<size_t>(position + i)];
    }
}
