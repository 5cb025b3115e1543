#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The byte coding of the per-user and play files. The scrambling only keeps
// the files from being read as plain text; it protects nothing, so every
// reader treats the bytes as hostile.

// CRC-32 of the bytes (the reflected polynomial 0xEDB88320 with the usual
// inversions), continued from `crc` (0 to start). Long runs are folded with
// the processor's carry-less multiply in the registers of the vector level
// in use, where it has one.
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0);

// The three running-key scramblers: each byte is XORed with the low byte of a
// 32-bit state, which then takes in the plain byte. One for the play-file
// blocks, one for the share file, one for the read-text file.
enum class EScrambler { kPlay, kShare, kPass };
// Scrambles in place from `state`; returns the final state.
uint32_t ScrambleBytes(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count);
// Undoes ScrambleBytes started from the same state; returns the final state
// (the same as the scrambling's when the bytes are the ones it produced).
uint32_t DescrambleBytes(EScrambler kind, uint32_t state, uint8_t* bytes, size_t count);
// The fixed start state of the kind.
uint32_t ScrambleSeed(EScrambler kind);

// A sealed block: its first four bytes hold the CRC-32 of the rest, and the
// whole is scrambled twice, first from the start value (its final state is the key)
// and then from the key. `block` starts with four bytes of room for the
// check value; returns the key.
uint32_t SealBlock(EScrambler kind, std::vector<uint8_t>& block);
// SealBlock of `count` (at least 4) bytes where they lie.
uint32_t SealBlockAt(EScrambler kind, uint8_t* bytes, size_t count);
// Undoes SealBlock in place; true when the check value holds. A changed key
// or any changed byte makes it false.
[[nodiscard]] bool OpenBlock(EScrambler kind, uint32_t key, uint8_t* bytes, size_t count);
// OpenBlock on each of `n` blocks (block k at blocks[k], counts[k] bytes,
// sealed with keys[k]); opened[k] says whether its check value holds. The
// blocks' bytes come out as OpenBlock leaves them. Blocks are opened side by
// side: groups of three or more in the vectors of the level in use (AVX2 or
// wider), the rest in pairs.
void OpenBlocks(EScrambler kind, const uint32_t* keys, uint8_t* const* blocks, const size_t* counts, size_t n,
                bool* opened);
// Where one stretch of a block's plain bytes goes instead of in place: the
// `size` bytes from `at` (past the check value) are written at `to`, the
// block's own bytes there left as they were. Null `to`: none.
struct COpenedWindow {
    size_t at = 0;
    size_t size = 0;
    uint8_t* to = nullptr;
};
// OpenBlocks with one window for each block (or none: null `windows`),
// the check value reckoned over the bytes where they went: a reader takes
// a stretch it would copy out (a picture's pixels) straight from the
// opening. A window that does not lie inside its block is ignored.
void OpenBlocksInto(EScrambler kind, const uint32_t* keys, uint8_t* const* blocks, const size_t* counts, size_t n,
                    const COpenedWindow* windows, bool* opened);
