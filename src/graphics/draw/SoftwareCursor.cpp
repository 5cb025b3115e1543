/*
 * Paints a fixed arrow pointer straight into an image, overwriting pixels without blending.
 * SoftwareCursorRect gives the area for a tip position, and DrawSoftwareCursor cuts that area to
 * the image and copies the arrow's rows into it. The covered pixels are not saved, so a caller who
 * wants them back must keep them itself.
 */
#include "graphics/draw/SoftwareCursor.h"

#include "graphics/image/CImage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace {

// The arrow, tip at the top left: '#' rim, 'o' body, ' ' untouched.
constexpr std::string_view kArrow[] = {
    "#",
    "##",
    "#o#",
    "#oo#",
    "#ooo#",
    "#oooo#",
    "#ooooo#",
    "#oooooo#",
    "#ooooooo#",
    "#oooooooo#",
    "#ooooo#####",
    "#oo#oo#",
    "#o# #oo#",
    "##  #oo#",
    "#    #oo#",
    "     #oo#",
    "      ##",
};
constexpr int32_t kArrowHeight = static_cast<int32_t>(std::size(kArrow));
// The longest row sets the width, here 11 from the row with five rim pixels at its end.
constexpr int32_t kArrowWidth = [] {
    size_t width = 0;
    for (std::string_view row : kArrow) width = std::max(width, row.size());
    return static_cast<int32_t>(width);
}();

constexpr uint32_t kRim = 0xFF000000u;
constexpr uint32_t kBody = 0xFFFFFFFFu;

} // namespace

CIntRect SoftwareCursorRect(CIntPoint tip) {
    // Saturating: a pointer at the far end of the int range still gives an
    // ordered rectangle.
    const auto far = [](int32_t from, int32_t size) {
        // Comparing with INT32_MAX - size avoids the overflow that testing the sum would cause.
        return from > INT32_MAX - size ? INT32_MAX : from + size;
    };
    return {tip.x, tip.y, far(tip.x, kArrowWidth), far(tip.y, kArrowHeight)};
}

void DrawSoftwareCursor(CImage& target, CIntPoint tip) {
    const int32_t width = target.GetWidth(), height = target.GetHeight();
    if (!target.GetPixels()) return;
    const CIntRect rect = SoftwareCursorRect(tip);
    // Starting no higher than the tip keeps y - tip.y inside kArrow; a tip at y = -3 begins with
    // row 3.
    const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height);
    const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, width);
    for (int32_t y = top; y < bottom; ++y) {
        const std::string_view row = kArrow[y - tip.y];
        uint32_t* pixels = target.GetRow(y);
        for (int32_t x = left; x < right; ++x) {
            const size_t column = static_cast<size_t>(x - tip.x);
            // Rows are stored without trailing blanks, so the rest of the line stays untouched.
            if (column >= row.size()) break;
            if (row[column] == '#') pixels[x] = kRim;
            else if (row[column] == 'o') pixels[x] = kBody;
        }
    }
}
