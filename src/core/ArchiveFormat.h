#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The layout of a packed folder archive ("<folder>.dat" beside the folder),
// shared by the reader and the packing tool. All integers are 32-bit
// little-endian:
//   0      8      magic "TuvoPack"
//   8      4      version 5
//   12     4      n, length of the stored archive file name
//   16     n      the archive's own file name and extension, scrambled
//   16+n   4      m, number of index entries
//   20+n   32*m   index entries, each scrambled
//   ...           member data at the offsets the entries give
// A member's first 1024 stored bytes are scrambled with a table derived from
// its lower-cased file name. Every scrambling here is an exclusive or with a
// key stream, so one function both scrambles and unscrambles.

constexpr char kArchiveMagic[8] = {'T', 'u', 'v', 'o', 'P', 'a', 'c', 'k'};
constexpr uint32_t kArchiveVersion = 5;
constexpr size_t kArchiveHeaderSize = 16;
constexpr size_t kArchiveEntrySize = 32;
constexpr size_t kScrambledPrefix = 1024;

// One index entry after unscrambling.
struct CArchiveEntry {
    std::array<uint8_t, 16> digest{}; // MD5 of the lower-cased member file name
    uint32_t offset = 0;              // from the start of the archive file
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t reserved = 0;

    bool IsPacked() const { return storedSize != unpackedSize; }
};

// The stored archive name: a fixed key stream over the whole block.
void ScrambleArchiveName(uint8_t* data, size_t size);

// An index entry as eight 32-bit words with a running key that starts afresh
// for every entry. In place on the 32 stored bytes.
void ScrambleArchiveEntry(uint8_t* data);

void EncodeArchiveEntry(const CArchiveEntry& entry, uint8_t* data); // plain 32 bytes
CArchiveEntry DecodeArchiveEntry(const uint8_t* data);

// The 1024-byte table of a member, from its lower-cased file name.
using CMemberTable = std::array<uint8_t, kScrambledPrefix>;
CMemberTable MakeMemberTable(const std::string& lowerFileName);

// XORs the bytes of a member's stored data that lie below position 1024;
// `position` is the offset of `data` within the member's stored data.
void ScrambleMemberData(const CMemberTable& table, uint64_t position, uint8_t* data, size_t count);

inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
