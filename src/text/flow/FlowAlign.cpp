// Alignment of flowed lines in their box, and the placement of ruby readings.
#include "text/flow/CFlowEngine.h"

#include <algorithm>

namespace {
// Works on finalBox and the marks' laid positions, so AlignFlowLines must have filled them first.
// A negative amount moves the line back.
void ShiftLine(IFlowSource& source, const CFlowLine& line, bool alongX, int32_t amount) {
    if (amount == 0) return;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        if (source.Kind(i) == EFlowKind::Item) {
            CIntRect& box = source.Item(i)->finalBox;
            (alongX ? box.left : box.top) += amount;
            (alongX ? box.right : box.bottom) += amount;
        } else if (source.Kind(i) == EFlowKind::Mark) {
            if (CFlowMark* mark = source.Mark(i)) (alongX ? mark->laidX : mark->laidY) += amount;
        }
    }
}

// Spreads the items of a line over its free space: the gaps between
// neighbours grow by equal float shares, positions truncated.
void SpreadLine(IFlowSource& source, const CFlowLine& line, bool alongX, int32_t free, int32_t charSpace) {
    // One item has no gap to widen, so it is centred instead; this also avoids dividing by zero
    // below.
    if (line.items == 1) {
        ShiftLine(source, line, alongX, free / 2);
        return;
    }
    if (line.items < 2 || free < 1) return;
    const float share = static_cast<float>(free) / static_cast<float>(line.items - 1);
    // Positions are built anew from the line start, not shifted. Three items of 20 with 5 free and
    // no spacing get a share of 2.5 and start at 0, 22 and 45; the last ends at 65, so the
    // truncation does not add up.
    float p = static_cast<float>(alongX ? line.startX : line.startY);
    bool first = true;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        switch (source.Kind(i)) {
        case EFlowKind::Item: {
            CFlowItem& item = *source.Item(i);
            CIntRect& box = item.finalBox;
            if (!first) {
                p = p + static_cast<float>(charSpace);
                p = p + share;
            }
            first = false;
            (alongX ? box.left : box.top) = static_cast<int32_t>(p);
            p = p + static_cast<float>(alongX ? item.width : item.height);
            (alongX ? box.right : box.bottom) = static_cast<int32_t>(p);
            break;
        }
        case EFlowKind::Space: p = p + static_cast<float>(source.SpaceSize(i)); break;
        case EFlowKind::Mark:
            // A mark takes the running position, which is the end of the item before it, without
            // the gap that follows.
            if (CFlowMark* mark = source.Mark(i)) (alongX ? mark->laidX : mark->laidY) = static_cast<int32_t>(p);
            break;
        default: break;
        }
    }
}

// The shift of line `n` of `count` by a code that places lines in the box.
int32_t LinesShift(int32_t code, int32_t free, int32_t n, int32_t count, int32_t startCode, int32_t endCode) {
    // Callers pass -1 for a side that needs no shift; no alignment code has that value, so such a
    // code falls through to 0.
    if (code == startCode) return free;
    if (code == kLineAlignCenter) return free / 2;
    if (code == endCode) return free;
    if (code == kLineAlignJustFit) {
        // A single line, or text that leaves no room, is centred; this also keeps the divisor
        // below above 0.
        if (count == 1 || free < 1) return free / 2;
        // With 60 free and 4 lines the shifts are 0, 20, 40 and 60. The product is formed in 64
        // bits so that it cannot overflow.
        return static_cast<int32_t>(static_cast<int64_t>(n) * free / (count - 1));
    }
    return 0;
}

// Along one line: the free space and what the code does with it.
void AlignAlong(IFlowSource& source, const CFlowLine& line, bool alongX, int32_t code, int32_t free,
                int32_t charSpace) {
    // Default and Start need no move, since the flow already placed the line at its start.
    switch (code) {
    case kLineAlignCenter: ShiftLine(source, line, alongX, free / 2); break;
    case kLineAlignEnd: ShiftLine(source, line, alongX, free); break;
    case kLineAlignJustFit: SpreadLine(source, line, alongX, free, charSpace); break;
    default: break;
    }
}
} // namespace

// Rebuilds the final positions from the line boxes, then shifts along and across the line. Line
// numbers and the count refer to the whole vector, so lines before `firstLine` keep the positions
// an earlier call gave them.
void AlignFlowLines(const CFlowSettings& s, IFlowSource& source, std::vector<CFlowLine>& lines, int32_t firstLine,
                    int32_t extentRight, int32_t extentBottom) {
    const int32_t count = static_cast<int32_t>(lines.size());
    firstLine = std::max(0, firstLine);
    for (int32_t n = firstLine; n < count; ++n) {
        const CFlowLine& line = lines[n];
        for (int32_t i = line.firstToken; i < line.endToken && i < source.Count(); ++i) {
            if (source.Kind(i) == EFlowKind::Item) {
                CFlowItem& item = *source.Item(i);
                // Starting again from lineBox makes the call repeatable; otherwise shifts would
                // add up and a second mirroring would undo the first.
                item.finalBox = item.lineBox;
            } else if (source.Kind(i) == EFlowKind::Mark) {
                if (CFlowMark* mark = source.Mark(i)) {
                    mark->laidX = mark->x;
                    mark->laidY = mark->y;
                }
            }
        }
    }
    for (int32_t n = firstLine; n < count; ++n) {
        const CFlowLine& line = lines[n];
        if (s.horizontal) {
            // Free space up to the text's right edge, widened to the box if wanted. A line of 120
            // from 0 in text 200 wide has 80 free; in a box of 300 it has 180, so centring moves
            // it by 90.
            int32_t along = extentRight - line.width - line.startX;
            if (s.alignToBox && extentRight < s.boxWidth) along += s.boxWidth - extentRight;
            AlignAlong(source, line, true, s.lineAlignH, along, s.charSpace);
            // Negative when the text is taller than the box: with 100 against 130, Bottom moves
            // the lines up by 30 and Middle by 15.
            const int32_t across = s.alignToBox ? s.boxHeight - extentBottom : 0;
            // Top keeps its place; only Middle, Bottom and JustFit move lines.
            ShiftLine(source, line, false, LinesShift(s.lineAlignV, across, n, count, -1, kLineAlignEnd));
        } else {
            const int32_t across = s.alignToBox ? s.boxWidth - extentRight : 0;
            // Columns are mirrored afterwards: Left moves them, Right keeps them.
            ShiftLine(source, line, true, LinesShift(s.lineAlignH, across, n, count, kLineAlignStart, -1));
            int32_t along = extentBottom - line.height - line.startY;
            if (s.alignToBox && extentBottom < s.boxHeight) along += s.boxHeight - extentBottom;
            AlignAlong(source, line, false, s.lineAlignV, along, s.charSpace);
            for (int32_t i = line.firstToken; i < line.endToken; ++i) {
                if (source.Kind(i) == EFlowKind::Item) {
                    CIntRect& box = source.Item(i)->finalBox;
                    // The old left edge is kept because box.left is overwritten before the right
                    // edge is derived from it.
                    const int32_t left = box.left;
                    box.left = s.boxWidth - box.right;
                    box.right = s.boxWidth - left;
                } else if (source.Kind(i) == EFlowKind::Mark) {
                    if (CFlowMark* mark = source.Mark(i)) mark->laidX = s.boxWidth - mark->laidX;
                }
            }
        }
    }
}

CIntRect PlaceRubyBox(const CRubyPlacement& r, bool horizontal, int32_t version, int32_t rubyOffset,
                      int32_t rubySize) {
    const CIntRect& f = r.first;
    const CIntRect& e = r.last;
    // From here both directions are computed on one axis, along the line; only the final
    // rectangles differ.
    const int32_t fStart = horizontal ? f.left : f.top;
    const int32_t fEnd = horizontal ? f.right : f.bottom;
    const int32_t eStart = horizontal ? e.left : e.top;
    const int32_t eEnd = horizontal ? e.right : e.bottom;
    const int32_t fSize = fEnd - fStart;
    const int32_t eSize = eEnd - eStart;
    const int32_t span = eEnd - fStart;
    const int32_t extent = horizontal ? r.width : r.height;
    int32_t offset = 0;
    int32_t length = 0;
    if (version >= 600) {
        const int32_t fw = r.firstExtent;
        const int32_t lw = r.lastExtent;
        if (r.characters >= r.baseCount) {
            // Centres the outer characters over the outer items. Two items of 24 and outer
            // characters of 12 give offset 6 and length 36, so the box runs from 6 to 42 with
            // outer centres at 12 and 36.
            offset = fSize / 2 - fw / 2;
            length = fw / 2 + lw / 2 + span - eSize / 2 - fSize / 2;
        } else {
            // With fewer characters than items, the outer characters are centred on the inner
            // edges. Three items of 24 and characters of 12 give 18 to 54, with centres at 24 and
            // 48.
            length = eStart - fEnd + fw / 2 + lw / 2;
            offset = fSize - fw / 2;
        }
        if (length < extent) {
            // A reading longer than this is centred over the base and may stick out: extent 36
            // over a span of 24 gives offset -6.
            offset = (span - extent) / 2;
            length = extent;
        }
    } else {
        // Uses the average item size, with 0 guarding an empty base. A span of 72 over 3 items, 4
        // characters and a rubySize of 12 give 72 - 24 + 12 = 60, starting at 6.
        const int32_t per = r.baseCount > 0 ? span / r.baseCount : 0;
        length = (r.characters >= r.baseCount ? span - per : span - 2 * per) + rubySize;
        length = std::max(length, extent);
        offset = (span - length) / 2;
    }
    if (horizontal) {
        // The offset raises the reading from version 600 on and lowers it before: base top 100,
        // offset 2 and size 10 give 88 or 92. Using the box of all items clears the tallest one.
        const int32_t top = version >= 600 ? r.all.top - rubyOffset - rubySize : r.all.top + rubyOffset - rubySize;
        return CIntRect{fStart + offset, top, fStart + offset + length, top + r.height};
    }
    const int32_t left = r.all.right + rubyOffset;
    return CIntRect{left, fStart + offset, left + r.width, fStart + offset + length};
}
