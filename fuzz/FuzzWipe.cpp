// Any pattern over any rectangles, clip, placement and progress draws in
// bounded time and memory (the fuzzer's -timeout and -malloc_limit_mb watch
// both) and never reads or writes outside the pictures.
#include "core/MathTables.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/wipe/WipeFramework.h"
#include "graphics/wipe/WipeTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {
// Reads the input front to back; past its end every value is 0.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    template <class T> T Take() {
        T value{};
        const size_t n = std::min(sizeof value, m_size - m_at);
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

CIntRect TakeRect(CInput& in) {
    CIntRect r;
    r.left = in.Take<int32_t>();
    r.top = in.Take<int32_t>();
    r.right = in.Take<int32_t>();
    r.bottom = in.Take<int32_t>();
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        InitSineTable();
        return true;
    }();
    (void)ready;
    CInput in(data, size);
    const int pattern = in.Take<uint8_t>() % WipePatternCount();
    const uint8_t flags = in.Take<uint8_t>();
    // Small pictures: the rectangles, not the pictures, are what is hostile.
    CImage source, dest;
    if (source.Create(1 + in.Take<uint8_t>() % 48, 1 + in.Take<uint8_t>() % 48) != 0) return 0;
    if (dest.Create(1 + in.Take<uint8_t>() % 64, 1 + in.Take<uint8_t>() % 64) != 0) return 0;
    for (size_t i = 0; i < source.GetPixelCount(); ++i) source.GetPixels()[i] = uint32_t(i * 2654435761u);
    WipeParams params;
    params.destination = &dest;
    params.source = flags & 1 ? nullptr : &source;
    if (flags & 2 || !params.source) params.sourceRect = TakeRect(in);
    if (flags & 4) params.clip = TakeRect(in);
    params.mode = 1 + in.Take<uint8_t>() % 29;
    params.kind = 1 + in.Take<uint8_t>() % 4;
    params.smooth = flags & 8;
    params.colour = in.Take<uint32_t>();
    params.tintMode = 1 + in.Take<uint8_t>() % 3;
    CTransformBlock block(in.Take<float>(), in.Take<float>(), 1.0, flags & 16 ? in.Take<float>() : 1.0,
                          flags & 16 ? in.Take<float>() : 1.0, flags & 32 ? in.Take<float>() : 0.0);
    params.state = block.GetDrawState();
    params.state.opacity = (in.Take<uint8_t>() + 1) / 256.0;
    params.progress = in.Take<uint16_t>() / 65535.0;
    WipeContext context(in.Take<int32_t>());
    WipeFromName(WipePatternName(pattern))(context, params);
    return 0;
}
