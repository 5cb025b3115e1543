#pragma once
// A dialog's static text: the label wrapped to its rectangle and shown by
// the Text decor, clipped to the rectangle.
#include "core/Rect.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDecor;
class CDecorText;

namespace DialogWidgets {

// Pixels one character (one or two bytes) advances the pen.
using GlyphAdvance = std::function<int32_t(const std::string& character)>;

// The lines a label shows at `width` pixels. Line ends (CR LF, LF, a lone
// CR) are kept. A line wraps between any two characters except inside a
// run of printable ASCII (a Latin word), which moves to the next line
// whole; a word wider than a whole line is cut where the line is full.
// Blanks where a line wraps are dropped. At most `maxLines` lines are
// made: the work stays bounded by what can be seen, whatever the text.
std::vector<std::string> WrapLabel(const std::string& text, int32_t width, int32_t maxLines,
                                   const GlyphAdvance& advance);

// The advance of a character in the dialog face, as the Text decor lays it out.
int32_t DialogGlyphAdvance(const std::string& character);

// Distance between the tops of a label's lines.
int32_t LabelLinePitch();

// The label `text` (plain text: markup characters show as themselves) in
// `colour`, wrapped to `rect`'s width, shown at once, drawn only inside
// `rect`: a clipping node `name` under `parent` holding the Text decor,
// which is answered.
CDecorText* AttachLabel(CDecor& parent, const std::string& name, const CIntRect& rect, const std::string& text,
                        uint32_t colour);

} // namespace DialogWidgets
