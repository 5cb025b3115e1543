/*
 * Rewrites the alpha of a picture row in place, L::kPixels pixels at a time, and leaves the
 * remainder to the plain row. Get returns the row for a kind from a table in enum order.
 */
#pragma once
// The vector mask rows, written once over a lane type; MaskRowsSse2.cpp and
// MaskRowsAvx2.cpp instantiate them with their own flags. Every product is
// at most 256 x 255, so 16-bit multiplies inside 32-bit lanes are exact.
#include "decor/kinds/MaskRows.h"

#include <iterator>

template <class L>
struct CMaskRows {
    template <EMaskRow kKind>
    static void Row(uint32_t* picture, const uint32_t* mask, int32_t count) {
        const typename L::V low = L::Set(0x00FFFFFF);
        const typename L::V byte = L::Set(0xFF);
        const typename L::V one = L::Set(1);
        int32_t i = 0;
        for (; i + L::kPixels <= count; i += L::kPixels) {
            const typename L::V d = L::Load(picture + i);
            typename L::V alpha;
            if constexpr (kKind == EMaskRow::kOpaque) {
                // No mask is loaded here, yet the plain row reads mask[i] for this kind too, so
                // the mask must still hold count pixels.
                alpha = L::Set(static_cast<int32_t>(0xFF000000u));
            } else {
                const typename L::V m = L::Load(mask + i);
                const typename L::V a = L::Add32(L::Shr32(d, 24), one);
                typename L::V w;
                if constexpr (kKind == EMaskRow::kAlpha) {
                    w = L::Shr32(m, 24);
                } else if constexpr (kKind == EMaskRow::kBlue) {
                    w = L::And(m, byte);
                } else {
                    // Blue gets the added 1 as well, so blue 255 leaves the mask's alpha as it is:
                    // 256 x 200 >> 8 = 200.
                    w = L::Shr32(L::Mul16(L::Add32(L::And(m, byte), one), L::Shr32(m, 24)), 8);
                }
                // Shifting down by 8 and then up by 24 drops the fraction and leaves only the
                // alpha byte set: picture alpha 127 under weight 255 gives 128 x 255 = 32640, then
                // 127, then 0x7F000000.
                alpha = L::Shl32(L::Shr32(L::Mul16(a, w), 8), 24);
            }
            L::Store(picture + i, L::Or(L::And(d, low), alpha));
        }
        // Fewer than L::kPixels pixels are left; a full load or store would run past the row's
        // end.
        if (i < count) GetMaskRowPlain(kKind)(picture + i, mask + i, count - i);
    }

    static MaskRowFn Get(EMaskRow kind) {
        static constexpr MaskRowFn kRows[] = {Row<EMaskRow::kOpaque>, Row<EMaskRow::kAlpha>, Row<EMaskRow::kBlue>,
                                              Row<EMaskRow::kBlueAlpha>};
        static_assert(std::size(kRows) == 4);
        return kRows[static_cast<int32_t>(kind)];
    }
};
