/*
 * One routine both writes and reads an integer set, depending on the stream's direction.
 */
#include "game/campaign/UserFileForms.h"

void TransferIntSet(CBinaryStream& stream, std::set<int32_t>& set) {
    const int32_t count = TransferCount(stream, static_cast<int32_t>(set.size()), 4);
    if (stream.IsWriting()) {
        for (int32_t value : set) stream.Transfer(value);
        return;
    }
    set.clear();
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        stream.Transfer(value);
        // Repeated values merge, so the set may end smaller than `count`.
        set.insert(value);
    }
}
