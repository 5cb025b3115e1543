#pragma once
#include <cstdint>

class CBinaryStream;

// Helpers shared by the readers of stored script values. Stored values come
// from save slots and the share file, so every count is checked against the
// bytes that remain and nesting is capped before it can exhaust the stack.

// Deepest nesting of values and type descriptors a reader accepts.
constexpr int kMaxStoredNesting = 128;

// Counts one level of nesting while a reader descends; throws CException_IO
// when the limit is passed. Writing streams are not counted.
class CStoredNestingGuard {
public:
    explicit CStoredNestingGuard(const CBinaryStream& stream);
    ~CStoredNestingGuard();
    CStoredNestingGuard(const CStoredNestingGuard&) = delete;
    CStoredNestingGuard& operator=(const CStoredNestingGuard&) = delete;

private:
    bool m_counted = false;
};

// Transfers a 32-bit count. Reading: a negative count reads as 0; a count
// whose items could not fit the remaining bytes, at `minItemBytes` each,
// throws CException_IO.
int32_t TransferCount(CBinaryStream& stream, int32_t count, int minItemBytes);
