// Any padding file is read or ends in its error boxes; nothing else may
// happen, and every entry read names a shape of the table.
#include "balloon/shape/BalloonShapes.h"
#include "core/CException.h"
#include "platform/PlatformMessageBox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        SetHeadless(true);
        SetMessageBoxResponder([](const CMessageBoxRequest&) { return static_cast<int>(kAnswerNo); });
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        LoadBalloonPaddingText(text);
    } catch (const CException_Abort&) {
        return 0;
    }
    if (FindBalloonPadding(0) || FindBalloonPadding(kBalloonShapeCount + 1)) std::abort();
    return 0;
}
