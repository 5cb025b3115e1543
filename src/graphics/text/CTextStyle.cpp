/*
 * Supplies the style constructors and converts between style fields and their key names through
 * one table indexed by EStyleField.
 */
#include "graphics/text/CTextStyle.h"

#include <iterator>

const std::string kDefaultFaceName = "M";

CFontStyle::CFontStyle() : face(kDefaultFaceName) {}

CFontStyle::CFontStyle(int32_t size_, const uint32_t& colour, const std::string& face_)
    : face(face_), size(size_), color(colour) {}

namespace {

// Must stay in EStyleField order; the assertion below catches a wrong count but not two swapped
// names.
constexpr const char* kFieldNames[] = {
    "face", "size", "color", "color2", "shadow", "shadow_x", "shadow_y", "rim", "rim_thick", "rim2",
    "rim2_thick", "frame_mode", "frame_color", "frame_thick", "frame_blend", "frame2_mode", "frame2_color",
    "frame2_thick", "frame2_blend", "bold", "italic", "strike", "under", "effect", "interval", "speed", "sound",
};
static_assert(std::size(kFieldNames) == kStyleFieldCount);

} // namespace

const char* StyleFieldName(EStyleField field) {
    return kFieldNames[static_cast<int>(field)];
}

int FindStyleField(const std::string& name) {
    // The match is exact and case-sensitive, and the index returned is the EStyleField value.
    for (int i = 0; i < kStyleFieldCount; ++i)
        if (name == kFieldNames[i]) return i;
    return -1;
}
