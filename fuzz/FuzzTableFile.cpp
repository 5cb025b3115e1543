// Any table text is read into rows or ends in its error boxes; nothing else
// may happen, and every row read is keyed by its first value, a string.
#include "core/CException.h"
#include "game/api/TableFiles.h"
#include "platform/PlatformMessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        return true;
    }();
    (void)ready;
    CTable table;
    try {
        ReadTableText(reinterpret_cast<const char*>(data), size, "Table\\", table);
    } catch (const CException_Abort&) {
        return 0;
    }
    for (const auto& [key, row] : table) {
        if (row.empty() || row.front().GetCode() != kTypeString || row.front().GetString() != key) std::abort();
    }
    return 0;
}
