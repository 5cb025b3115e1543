// Any table text is read into rows or ends in its error boxes; nothing else
// may happen, every row read is keyed by its first value, a string, and the
// quick scan gives what the literal reader gives: the same rows, the same
// boxes.
#include "core/CException.h"
#include "game/api/TableFiles.h"
#include "platform/PlatformMessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
std::string g_boxes; // the texts of the boxes shown, one after another

// The boxes of one reading, or "read" when it ended without one.
std::string Read(const uint8_t* data, size_t size, CTable& table, CTableScan scan) {
    g_boxes.clear();
    try {
        ReadTableText(reinterpret_cast<const char*>(data), size, "Table\\", table, scan);
    } catch (const CException_Abort&) {
        return g_boxes;
    }
    return "read";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest& request) {
            g_boxes += request.text + "\n";
            return static_cast<int>(kAnswerNo);
        });
        return true;
    }();
    (void)ready;
    CTable quick;
    CTable literal;
    if (Read(data, size, quick, CTableScan::kQuick) != Read(data, size, literal, CTableScan::kLiteralReader)) {
        std::abort();
    }
    if (quick.size() != literal.size()) std::abort();
    for (size_t i = 0; i < quick.size(); ++i) {
        const CTable::CRow row = quick.RowAt(i);
        if (row.empty() || row.front().GetCode() != kTypeString) std::abort();
        const CTable::CRow other = literal.Find(row.front().GetString());
        if (other.size() != row.size() || other.data() == nullptr) std::abort();
        for (size_t column = 0; column < row.size(); ++column) {
            if (!row[column].Equals(other[column])) std::abort();
        }
        if (quick.Find(row.front().GetString()).data() != row.data()) std::abort();
        // Asked again, from the rows the table remembers.
        if (quick.Find(row.front().GetString()).data() != row.data()) std::abort();
        const std::string longer = row.front().GetString() + "\x01";
        if (quick.Find(longer).empty() != literal.Find(longer).empty()) std::abort();
    }
    return 0;
}
