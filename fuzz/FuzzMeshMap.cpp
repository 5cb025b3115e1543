// Any map text is read or ends in one error box; nothing else may happen.
// The first byte sets the grid the map must have (0: any).
#include "core/CException.h"
#include "platform/PlatformMessageBox.h"
#include "stage/transitions/MeshMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    int32_t columns = data[0] & 0x0F, rows = data[0] >> 4;
    if (columns < 2 || rows < 2) columns = rows = 0;
    std::vector<CMeshOffset> offsets;
    try {
        ParseMeshMap(text, columns, rows, offsets);
        if (offsets.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows)) __builtin_trap();
    } catch (const CException_Abort&) {
    }
    return 0;
}
