/*
 * Bounds nesting depth and item counts while stored values are read.
 */
#include "script/value/StoredForm.h"

#include "core/CBinaryStream.h"

namespace {
// One program thread; the counter returns to 0 as guards unwind.
thread_local int g_nesting = 0;
} // namespace

CStoredNestingGuard::CStoredNestingGuard(const CBinaryStream& stream) {
    if (stream.IsWriting()) return;
    // Tested before counting: a constructor that throws gets no destructor call to undo the
    // increment.
    if (g_nesting >= kMaxStoredNesting) stream.ThrowReadError();
    ++g_nesting;
    m_counted = true;
}

CStoredNestingGuard::~CStoredNestingGuard() {
    if (m_counted) --g_nesting;
}

int32_t TransferCount(CBinaryStream& stream, int32_t count, int minItemBytes) {
    stream.Transfer(count);
    if (stream.IsWriting()) return count;
    if (count <= 0) return 0;
    // The 64-bit product cannot wrap for large counts.
    if (static_cast<uint64_t>(count) * static_cast<uint64_t>(minItemBytes) > stream.GetRemaining()) {
        stream.ThrowReadError();
    }
    return count;
}
