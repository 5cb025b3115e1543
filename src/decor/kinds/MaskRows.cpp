/*
 * Holds the scalar mask rows and picks the row function for the current vector level. The vector
 * rows also finish their leftover pixels here, so the arithmetic of both must stay identical.
 */
#include "decor/kinds/MaskRows.h"

#include "graphics/pixel/PixelPaths.h"

#include <iterator>

namespace {
inline uint32_t WithAlpha(uint32_t pixel, uint32_t alpha) { return (pixel & 0x00FFFFFFu) | (alpha << 24); }

template <EMaskRow kKind>
void MaskRow(uint32_t* picture, const uint32_t* mask, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // The added 1 makes full alpha a factor of 256, so the shift by 8 loses nothing: 255 under
        // mask alpha 128 gives 256 x 128 >> 8 = 128.
        const uint32_t a = (picture[i] >> 24) + 1;
        const uint32_t m = mask[i];
        uint32_t alpha;
        switch (kKind) {
        case EMaskRow::kOpaque: alpha = 255; break;
        case EMaskRow::kAlpha: alpha = (a * (m >> 24)) >> 8; break;
        case EMaskRow::kBlue: alpha = (a * (m & 0xFFu)) >> 8; break;
        default: alpha = ((((m & 0xFFu) + 1) * (m >> 24) >> 8) * a) >> 8; break;
        }
        picture[i] = WithAlpha(picture[i], alpha);
    }
}

// Indexed by the enum's value, so the order must follow EMaskRow.
constexpr MaskRowFn kPlainRows[] = {MaskRow<EMaskRow::kOpaque>, MaskRow<EMaskRow::kAlpha>, MaskRow<EMaskRow::kBlue>,
                                    MaskRow<EMaskRow::kBlueAlpha>};
static_assert(std::size(kPlainRows) == 4);
} // namespace

MaskRowFn GetMaskRowPlain(EMaskRow kind) { return kPlainRows[static_cast<int32_t>(kind)]; }

MaskRowFn GetMaskRow(EMaskRow kind) {
    switch (GetVectorLevel()) {
    // AVX-512 has no rows of its own and takes the AVX2 ones.
    case VectorLevel::Avx512:
    case VectorLevel::Avx2: return GetMaskRowAvx2(kind);
    case VectorLevel::Sse2: return GetMaskRowSse2(kind);
    default: return GetMaskRowPlain(kind);
    }
}
