// Layout of the Text decor: lines, alignment, ruby children, typing times
// and the text image.
#include "text/decor/CDecorText.h"

#include "core/CException.h"
#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "script/runtime/CScriptHost.h"
#include "graphics/text/CFont.h"
#include "text/decor/TextTiming.h"
#include "text/flow/LineBreakRules.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr const char* kInternalCaption = "Internal Error";
constexpr const char* kInternalMessage = "内部で不正な処理を行いました";

// Does not return, so code after a failed check can rely on what was checked: once past its test,
// CreateChild knows that rubySize is at least 1.
[[noreturn]] void InternalError(int sourceFile, int line) {
    ThrowFatalError(sourceFile, line, 0, kInternalCaption, kInternalMessage);
}

// Moves both edges by the same amount, so the box keeps its size.
void ShiftBox(CIntRect& box, bool alongX, int32_t amount) {
    if (alongX) {
        box.left += amount;
        box.right += amount;
    } else {
        box.top += amount;
        box.bottom += amount;
    }
}
} // namespace

// ---- Line layout ------------------------------------------------------------------

// One run of the line layout over the decor's tokens.
class CTextLayouter {
public:
    explicit CTextLayouter(CDecorText& decor)
        : m_decor(decor), m_font(decor.GetVersion(), true), m_standardBreaks(decor.forbidHead.empty()) {}

    void Run();

private:
    // Everything a ruby group that moves to the next line must return to.
    struct CCursor {
        // The token to visit next. Restoring an older cursor is what sends Run back to lay tokens
        // out again.
        size_t index = 0;
        int32_t penX = 0;
        int32_t penY = 0;
        CTextLine line;
        int32_t hangCount = 0;
        // Stays set from line to line, because StartLine does not clear it. It changes when
        // another indentAuto character opens a line or when an older cursor is restored.
        int32_t autoIndent = 0;
        CIntRect total;
        // Kept in the cursor so that going back past a Style token also brings back the style that
        // held before it.
        CTextStyle style;
        // Filled in for saved cursors: the number of finished lines at that moment. Going back
        // cuts m_lines to this length, which drops the lines finished since.
        size_t lineCount = 0;
        // The line's last character (null after a picture or at its start).
        const std::string* last = nullptr;
    };

    // Answers a reference to the coordinate that runs in the writing direction, so callers can
    // advance the pen or set a length without testing the direction themselves.
    int32_t& Along(int32_t& x, int32_t& y) const { return m_decor.horizontal ? x : y; }
    int32_t PenAlong() const { return m_decor.horizontal ? m_cur.penX : m_cur.penY; }
    int32_t LineStartAlong() const { return m_decor.horizontal ? m_cur.line.startX : m_cur.line.startY; }
    // Places an item of advance (w, h); false when a ruby group moved to a
    // new line instead (the visit goes on from the group's start).
    bool PlaceItem(CTextItemToken& item, const std::string* character, int32_t w, int32_t h);
    // Answers true when the ruby group moved.
    bool NewLine(bool wrap);
    void StartLine();
    void FinishLine();
    void AlignAcross(CTextLine& line);

    CDecorText& m_decor;
    CFont m_font;
    CCursor m_cur;
    // Ruby group state.
    bool m_inGroup = false;
    // Set once a line ends inside the group with base items already placed. Later items of the
    // group are then no longer counted, so its reading spans just the items before the break.
    bool m_broken = false;
    CCursor m_saved;
    CRubyBeginToken* m_groupToken = nullptr;
    int32_t m_groupStart = 0; // pen along where the group starts
    int32_t m_groupItems = 0;
    // A decor that names no forbidden heads is set by the standard rules:
    // an item that may not begin a line takes the line's last legal break
    // point (the cursor before the item it was found at) with it.
    const bool m_standardBreaks;
    bool m_hasBreakPoint = false;
    CCursor m_breakPoint;
};

// Takes the pen as the line's origin, so the pen must already stand at the new line's start,
// indent included. Dropping the break point here keeps an overflow from returning to a position in
// an earlier line.
void CTextLayouter::StartLine() {
    m_cur.line = CTextLine();
    m_cur.line.startX = m_cur.penX;
    m_cur.line.startY = m_cur.penY;
    m_cur.line.firstToken = m_cur.line.endToken = static_cast<int32_t>(m_cur.index);
    m_cur.hangCount = 0;
    m_cur.last = nullptr;
    m_hasBreakPoint = false;
}

// Places each item across the line. It needs maxAscent and the line's thickness, which FinishLine
// works out first, and it changes no sizes.
void CTextLayouter::AlignAcross(CTextLine& line) {
    const CTextTokenList& tokens = m_decor.m_tokens;
    const int32_t thickness = m_decor.horizontal ? line.lengthY : line.lengthX;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        if (!IsTextItem(*tokens[i])) continue;
        auto& item = static_cast<CTextItemToken&>(*tokens[i]);
        CIntRect& b = item.box;
        if (m_decor.horizontal) {
            const int32_t h = b.bottom - b.top;
            switch (m_decor.charAlignV) {
            case CDecorText::kCharStart: b.top = line.startY; break;
            case CDecorText::kCharCenter: b.top = line.startY + (thickness - h) / 2; break;
            case CDecorText::kCharEnd: b.top = line.startY + thickness - h; break;
            // Items share a baseline. With a maxAscent of 20, an item of ascent 12 starts 8 pixels
            // below the line's top, and the item with the largest ascent starts at the top itself.
            default: b.top = line.startY + line.maxAscent - item.ascent; break;
            }
            b.bottom = b.top + h;
            if (m_decor.GetVersion() < 600 && b.bottom >= line.startY + thickness) {
                b.top -= b.bottom - (line.startY + thickness);
                b.bottom = line.startY + thickness;
            }
        } else {
            const int32_t w = b.right - b.left;
            switch (m_decor.charAlignH) {
            // Columns are laid out from left to right here and mirrored later by AlignTextLines.
            // The right edge chosen for Start therefore becomes the left edge of the finished
            // column.
            case CDecorText::kCharStart: b.left = line.startX + thickness - w; break;
            case CDecorText::kCharCenter: b.left = line.startX + (thickness - w) / 2; break;
            default: b.left = line.startX; break;
            }
            b.right = b.left + w;
        }
    }
}

// Closes the line before the token at m_cur.index. The order matters: ascents and thickness first,
// then AlignAcross, which uses them, and the glyph box last, because it must enclose the boxes in
// their aligned places.
void CTextLayouter::FinishLine() {
    CTextLine& line = m_cur.line;
    line.endToken = static_cast<int32_t>(m_cur.index);
    const CTextTokenList& tokens = m_decor.m_tokens;
    int32_t across = 0;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        if (!IsTextItem(*tokens[i])) continue;
        const auto& item = static_cast<const CTextItemToken&>(*tokens[i]);
        line.maxAscent = std::max(line.maxAscent, item.ascent);
        line.maxDescent = std::max(line.maxDescent, item.descent);
        across = std::max(across, m_decor.horizontal ? item.box.bottom - item.box.top : item.box.right - item.box.left);
    }
    // From version 600 on, lineMin also thickens the line itself and so affects the alignment
    // across it. In older versions it counts just for the distance to the next line, in NewLine.
    if (m_decor.GetVersion() >= 600) across = std::max(across, m_decor.lineMin);
    (m_decor.horizontal ? line.lengthY : line.lengthX) = across;
    AlignAcross(line);
    line.glyphBox = CIntRect();
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        if (IsTextItem(*tokens[i])) line.glyphBox = UnionRect(line.glyphBox, static_cast<const CTextItemToken&>(*tokens[i]).box);
    }
    CIntRect extent{line.startX, line.startY, line.startX + line.lengthX, line.startY + line.lengthY};
    CIntRect area = line.glyphBox;
    // The total covers the line's nominal extent as well as its glyphs, so a thickness raised by
    // lineMin or a space at the line's end counts in the extents used for alignment.
    if (!extent.IsEmpty()) area = UnionRect(area, extent);
    m_cur.total = UnionRect(m_cur.total, area);
    m_decor.m_lines.push_back(line);
}

// Ends the current line and sets the pen to the next one. `wrap` is true for an overflow and false
// for a LineBreak token. On true the cursor has gone back to the group's first token, so the
// caller must not place its item or advance the index.
bool CTextLayouter::NewLine(bool wrap) {
    bool moved = false;
    // A group that already starts its line stays there: moving it would give it no more room and
    // would repeat without end. It is split instead.
    if (m_inGroup && !m_broken && m_groupItems > 0 && !m_decor.rubyBreak && m_groupStart != LineStartAlong()) {
        // The group may not be split: the line ends before it and the
        // group is laid out again from the start of the next line.
        m_cur = m_saved;
        m_decor.m_lines.resize(m_cur.lineCount);
        moved = true;
    }
    FinishLine();
    const CTextLine& done = m_decor.m_lines.back();
    // A wrapped line takes indentNext, a line after a LineBreak takes indentHead. With indentHead
    // 24, indentNext 0, indentAll 10 and an autoIndent of 24, the first kind starts at 34 and the
    // second at 58.
    const int32_t indent = (wrap ? m_decor.indentNext : m_decor.indentHead) + m_decor.indentAll + m_cur.autoIndent;
    if (m_decor.horizontal) {
        const int32_t extent = done.glyphBox.IsEmpty() ? 0 : done.glyphBox.bottom - done.startY;
        m_cur.penX = indent;
        // The advance is measured from the line's start, not from the top of its glyphs. With
        // lineMin 20, glyphs reaching 24 and lineSpace 4 the pen moves by 28; a line without
        // glyphs moves it by 24.
        m_cur.penY += std::max(m_decor.lineMin, extent) + m_decor.lineSpace;
    } else {
        const int32_t extent = done.glyphBox.IsEmpty() ? 0 : done.glyphBox.right - done.startX;
        m_cur.penX += std::max(m_decor.lineMin, extent) + m_decor.lineSpace;
        m_cur.penY = indent;
    }
    StartLine();
    if (moved) {
        m_cur.lineCount = m_decor.m_lines.size();
        // The saved cursor now stands at the start of the new line, as does m_groupStart. If the
        // group overflows again, the test above fails and the group is split rather than moved a
        // second time.
        m_saved = m_cur;
        m_groupStart = PenAlong();
        m_groupItems = 0;
        return true;
    }
    if (m_inGroup && !m_broken) {
        if (m_groupItems > 0) {
            // The group is split here: m_groupItems stays at the number of items before the break,
            // and the reading is fitted to those.
            m_broken = true;
        } else {
            // No item of the group was placed yet, so it simply begins on the new line.
            m_groupStart = PenAlong();
        }
    }
    return false;
}

// Wraps first if the item does not fit, then gives it its box and advances the pen. The box gets
// its final position across the line later, in AlignAcross.
bool CTextLayouter::PlaceItem(CTextItemToken& item, const std::string* character, int32_t w, int32_t h) {
    bool legal = true;
    if (m_standardBreaks && m_cur.line.items > 0) {
        // Asked before charSpace is added, so a break point saved here holds the pen exactly at
        // the end of the previous item. The first item of a line is not tested, since a break
        // before it would leave an empty line.
        legal = StandardBreakAllowed(m_cur.last, character);
        // Within a ruby group the group's own rule decides where it breaks.
        if (legal && !m_inGroup) {
            m_breakPoint = m_cur;
            m_breakPoint.lineCount = m_decor.m_lines.size();
            m_hasBreakPoint = true;
        }
    }
    // Spacing goes before an item, not after it. The line's length is taken from the item's far
    // edge, so the last item of a line adds no trailing spacing.
    if (m_cur.line.items > 0) Along(m_cur.penX, m_cur.penY) += m_decor.charSpace;
    if (m_decor.fixedWrap) {
        // An item that ends exactly at the edge still fits: with a width of 100 and the pen at 80,
        // an item 20 wide stays and one 21 wide overflows.
        const bool overflow = m_decor.horizontal ? m_decor.width < m_cur.penX + w : m_decor.height < m_cur.penY + h;
        // Going back is tried just when fewer than kStandardBreakReach items were placed since the
        // break point. Otherwise the line is broken before this item, although the rules forbid
        // it.
        if (overflow && !legal && m_hasBreakPoint &&
            m_cur.line.items - m_breakPoint.line.items < kStandardBreakReach) {
            // The line ends at its last legal break; what followed it is
            // laid out again from the next line's start.
            m_cur = m_breakPoint;
            m_decor.m_lines.resize(m_cur.lineCount);
            // Break points are saved outside groups, so the restored cursor is outside one too. If
            // the flag stayed set, visiting the group's RubyBegin again would end in the nesting
            // error.
            m_inGroup = false;
            NewLine(true);
            return false;
        }
        if (overflow) {
            bool hang = false;
            // A forbidden head may hang over the edge, up to forbidHeadMax times per line. With a
            // maximum of 1, the first such character that overflows stays and the second wraps.
            if (character && m_decor.forbidHead.count(*character)) hang = ++m_cur.hangCount <= m_decor.forbidHeadMax;
            // When the line broke without a group moving, the item is placed at the new pen with
            // no second overflow test. An item larger than the box thus sticks out instead of
            // wrapping for ever.
            if (!hang && NewLine(true)) return false;
        }
    }
    m_cur.last = character;
    if (m_inGroup && !m_broken) {
        ++m_groupItems;
        m_groupToken->baseCount = m_groupItems;
    }
    item.box = CIntRect{m_cur.penX, m_cur.penY, m_cur.penX + w, m_cur.penY + h};
    ++m_cur.line.items;
    if (m_decor.horizontal) {
        // Measured from the line's start, so the indent is not part of the length; alignment adds
        // startX back.
        m_cur.line.lengthX = item.box.right - m_cur.line.startX;
        m_cur.penX += w;
    } else {
        m_cur.line.lengthY = item.box.bottom - m_cur.line.startY;
        m_cur.penY += h;
    }
    return true;
}

// Visits the tokens through m_cur.index instead of a plain loop variable, because PlaceItem and
// NewLine may set it back. When they answer so, `continue` skips the increment and the visit
// resumes at the restored token.
void CTextLayouter::Run() {
    CTextTokenList& tokens = m_decor.m_tokens;
    m_cur.style = m_decor.baseStyle;
    const int32_t start = m_decor.indentAll + m_decor.indentHead;
    Along(m_cur.penX, m_cur.penY) = start;
    StartLine();
    while (m_cur.index < tokens.size()) {
        CTextToken& token = *tokens[m_cur.index];
        switch (token.Kind()) {
        case ETextToken::Glyph: {
            auto& glyph = static_cast<CGlyphToken&>(token);
            CGlyphMetrics metrics;
            m_font.GetGlyphMetrics(m_cur.style, glyph.character, m_decor.horizontal, metrics);
            glyph.ascent = metrics.ascent;
            glyph.descent = metrics.descent;
            // A character from indentAuto at the start of a line indents the lines that follow by
            // its own size: one 24 pixels wide makes the next lines start 24 further in, under the
            // text after it.
            if (PenAlong() == LineStartAlong() && m_decor.indentAuto.count(glyph.character))
                m_cur.autoIndent = m_decor.horizontal ? metrics.cellWidth : metrics.cellHeight;
            if (!PlaceItem(glyph, &glyph.character, metrics.cellWidth, metrics.cellHeight)) continue;
            break;
        }
        case ETextToken::Style: m_cur.style = static_cast<CStyleToken&>(token).style; break;
        case ETextToken::LineBreak:
            if (NewLine(false)) continue;
            break;
        case ETextToken::Picture: {
            auto& picture = static_cast<CPictureToken&>(token);
            // A picture visited again after the cursor went back already has its pixels and is not
            // loaded twice. A failed load is fatal.
            if (!picture.picture.HasPixels() && CImage::Load(picture.path, picture.picture) != 0)
                InternalError(kSourceTextLayout, 165);
            int32_t w = 0, h = 0;
            if (picture.picture.HasPixels()) picture.picture.GetSize(w, h);
            // With its full height as ascent, a picture stands on the text's baseline.
            picture.ascent = h;
            picture.descent = 0;
            if (!PlaceItem(picture, nullptr, w, h)) continue;
            break;
        }
        case ETextToken::RubyBegin:
            if (m_inGroup) InternalError(kSourceTextLayout, 309);
            m_inGroup = true;
            m_broken = false;
            m_groupToken = &static_cast<CRubyBeginToken&>(token);
            m_groupToken->baseCount = 0;
            m_saved = m_cur;
            // Points behind the RubyBegin token. A moved group resumes inside itself with
            // m_inGroup still set, and meeting this token again would count as nesting.
            m_saved.index = m_cur.index + 1;
            m_saved.lineCount = m_decor.m_lines.size();
            m_groupStart = PenAlong();
            m_groupItems = 0;
            break;
        case ETextToken::RubyEnd:
            if (!m_inGroup) InternalError(kSourceTextLayout, 322);
            m_inGroup = false;
            m_groupToken->baseCount = m_groupItems;
            break;
        case ETextToken::Space:
            Along(m_cur.penX, m_cur.penY) += static_cast<CSpaceToken&>(token).size;
            // A space widens the line without being an item, so it counts for alignment but gets
            // neither a box nor a share in justified spacing.
            Along(m_cur.line.lengthX, m_cur.line.lengthY) = PenAlong() - LineStartAlong();
            break;
        default: break;
        }
        ++m_cur.index;
    }
    // Closes the last line, which no LineBreak token ended. Even a text without tokens gets one
    // line this way.
    FinishLine();
    m_decor.m_extentRight = m_cur.total.right;
    m_decor.m_extentBottom = m_cur.total.bottom;
}

// ---- Alignment -------------------------------------------------------------------

namespace {
// Shifts every item of the line (and its glyph box) along x or y.
void ShiftLine(CTextTokenList& tokens, CTextLine& line, bool alongX, int32_t amount) {
    if (amount == 0) return;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        if (IsTextItem(*tokens[i])) ShiftBox(static_cast<CTextItemToken&>(*tokens[i]).box, alongX, amount);
    }
    if (!line.glyphBox.IsEmpty()) ShiftBox(line.glyphBox, alongX, amount);
}

// Spreads the items of a line over `free` extra pixels: float positions, so
// rounding errors never pile up at the line's end.
void SpreadLine(CTextTokenList& tokens, CTextLine& line, bool alongX, int32_t free, int32_t charSpace) {
    // The caller must make sure of at least two items, since the gap is divided by one less than
    // their number. Example: three items 20 wide, 5 free pixels and no charSpace give a gap of
    // 2.5; they start at 0, 22 and 45, and the last ends at 65, which is 60 plus 5.
    float p = static_cast<float>(alongX ? line.startX : line.startY);
    const float gap = static_cast<float>(free) / static_cast<float>(line.items - 1);
    bool first = true;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        CTextToken& token = *tokens[i];
        if (token.Kind() == ETextToken::Space) {
            p += static_cast<float>(static_cast<CSpaceToken&>(token).size);
            continue;
        }
        if (!IsTextItem(token)) continue;
        CIntRect& b = static_cast<CTextItemToken&>(token).box;
        const int32_t size = alongX ? b.right - b.left : b.bottom - b.top;
        if (!first) p += static_cast<float>(charSpace) + gap;
        first = false;
        const auto lo = static_cast<int32_t>(p);
        const auto hi = static_cast<int32_t>(p + static_cast<float>(size));
        if (alongX) {
            b.left = lo;
            b.right = hi;
        } else {
            b.top = lo;
            b.bottom = hi;
        }
        p = p + static_cast<float>(size);
    }
}
} // namespace

namespace {
// Moves the boxes to their final places. It needs all lines finished, because the free space of a
// line depends on the furthest extent of the whole text.
void AlignTextLines(CDecorText& decor, CTextTokenList& tokens, std::vector<CTextLine>& lines, int32_t extentRight,
                    int32_t extentBottom) {
    const bool h = decor.horizontal;
    const int32_t count = static_cast<int32_t>(lines.size());
    // Along the writing direction: against the widest line, or the box.
    auto alignAlong = [&](CTextLine& line, int32_t mode) {
        const int32_t extent = h ? extentRight : extentBottom;
        const int32_t box = h ? decor.width : decor.height;
        // Free space is what lies between the line's end and the furthest line's end, plus the
        // rest of the box with alignToBox. A line ending at 150 in a text reaching 200 has 50
        // free; in a box of 300 it has 150, so centring moves it by 75.
        int32_t free = extent - (h ? line.lengthX + line.startX : line.lengthY + line.startY);
        if (decor.alignToBox && box > extent) free += box - extent;
        switch (mode) {
        case CDecorText::kAlignCenter: ShiftLine(tokens, line, h, free / 2); break;
        case CDecorText::kAlignEnd: ShiftLine(tokens, line, h, free); break;
        case CDecorText::kAlignJustFit:
            // A single item has no gap to widen, so it is centred. Several items without free
            // space stay as they are.
            if (line.items == 1) {
                ShiftLine(tokens, line, h, free / 2);
            } else if (line.items >= 2 && free >= 1) {
                SpreadLine(tokens, line, h, free, decor.charSpace);
            }
            break;
        default: break;
        }
    };
    // Across: lines shift as a block, or spread with JustFit.
    auto alignAcross = [&](int32_t mode, int32_t free, bool startShifts) {
        for (int32_t i = 0; i < count; ++i) {
            CTextLine& line = lines[i];
            int32_t shift = 0;
            switch (mode) {
            case CDecorText::kAlignStart: shift = startShifts ? free : 0; break;
            case CDecorText::kAlignCenter: shift = free / 2; break;
            case CDecorText::kAlignEnd: shift = startShifts ? 0 : free; break;
            // The first line stays and the last moves by all the free space: three lines with 10
            // free pixels move by 0, 5 and 10. A single line, or a block larger than its box, is
            // centred, which also avoids dividing by zero.
            case CDecorText::kAlignJustFit: shift = (count == 1 || free < 1) ? free / 2 : i * free / (count - 1); break;
            default: break;
            }
            ShiftLine(tokens, line, !h, shift);
        }
    };
    if (h) {
        for (CTextLine& line : lines) alignAlong(line, decor.lineAlignH);
        alignAcross(decor.lineAlignV, decor.alignToBox ? decor.height - extentBottom : 0, false);
    } else {
        // Before mirroring the first column is at the left: "Left" moves the
        // block right by the free space, "Right" leaves it.
        alignAcross(decor.lineAlignH, decor.alignToBox ? decor.width - extentRight : 0, true);
        for (CTextLine& line : lines) alignAlong(line, decor.lineAlignV);
        // Mirroring comes last, because every step before it counts columns from the left. In a
        // box 100 wide, a column at 0 to 20 ends up at 80 to 100. Item boxes and glyph boxes are
        // mirrored; the lines' start values are not.
        for (const auto& token : tokens) {
            if (!IsTextItem(*token)) continue;
            CIntRect& b = static_cast<CTextItemToken&>(*token).box;
            const int32_t x0 = b.left;
            b.left = decor.width - b.right;
            b.right = decor.width - x0;
        }
        for (CTextLine& line : lines) {
            if (line.glyphBox.IsEmpty()) continue;
            const int32_t x0 = line.glyphBox.left;
            line.glyphBox.left = decor.width - line.glyphBox.right;
            line.glyphBox.right = decor.width - x0;
        }
    }
}

} // namespace

// ---- Ruby children -------------------------------------------------------------------

class CTextRubyBuilder {
public:
    explicit CTextRubyBuilder(CDecorText& decor) : m_decor(decor), m_font(decor.GetVersion(), true) {}
    void Run();

private:
    void CreateChild(const CTextStyle& style);

    CDecorText& m_decor;
    CFont m_font;
    // Numbers each group, also one that gets no child, so the names follow the order of groups in
    // the text: RUBY000, RUBY001 and so on.
    int32_t m_counter = 0;
    bool m_inGroup = false;
    CRubyBeginToken* m_token = nullptr;
    CIntRect m_first;
    CIntRect m_last;
    CIntRect m_group;
    int32_t m_items = 0;
    int32_t m_baseCount = 0;
    // Typing time in milliseconds from the group's start up to and including its last counted base
    // item, before any speed factor.
    int64_t m_accumulated = 0;
};

// Reads the boxes and base counts that layout and alignment left behind, so it must run after
// both.
void CTextRubyBuilder::Run() {
    const CTextStyle* style = &m_decor.baseStyle;
    for (const auto& token : m_decor.m_tokens) {
        switch (token->Kind()) {
        case ETextToken::Style: style = &static_cast<const CStyleToken&>(*token).style; break;
        case ETextToken::Wait:
            if (m_inGroup) m_accumulated += static_cast<const CWaitToken&>(*token).milliseconds;
            break;
        case ETextToken::RubyBegin: {
            m_token = &static_cast<CRubyBeginToken&>(*token);
            m_inGroup = true;
            m_items = 0;
            m_baseCount = m_token->baseCount;
            m_accumulated = 0;
            m_group = CIntRect();
            char name[16];
            std::snprintf(name, sizeof name, "RUBY%03d", m_counter++);
            m_token->childName = name;
            break;
        }
        case ETextToken::RubyEnd: m_inGroup = false; break;
        case ETextToken::Glyph:
        case ETextToken::Picture: {
            if (!m_inGroup) break;
            const CIntRect& box = static_cast<const CTextItemToken&>(*token).box;
            ++m_items;
            m_accumulated += std::max(0, style->interval);
            m_group = UnionRect(m_group, box);
            if (m_items == 1) m_first = box;
            // The child is made at the last counted item, not at RubyEnd, so items after a break
            // in the group affect neither its place nor its timing. A base count of 0 is not
            // reached, as m_items is at least 1 here.
            if (m_items == m_baseCount) {
                m_last = box;
                CreateChild(*style);
            }
            break;
        }
        default: break;
        }
    }
}

// Works out the reading's box along the base text, then its typing times, and sets up a child
// decor with both. A group without base items or reading gets no child, which also keeps the
// divisions by n below from failing.
void CTextRubyBuilder::CreateChild(const CTextStyle& style) {
    const std::string& reading = m_token->reading;
    const int32_t c = SjisCharCount(reading);
    const int32_t n = m_baseCount;
    if (n == 0 || c == 0) return;
    if (m_decor.rubySize < 1) InternalError(kSourceTextRuby, 110);
    CTextStyle ruby = style;
    ruby.face = m_decor.rubyFace;
    ruby.size = m_decor.rubySize;
    const bool h = m_decor.horizontal;
    int32_t rw = 0, rh = 0;
    m_font.MeasureText(ruby, h, true, reading, rw, rh);
    // Along the writing direction: from the first base item to the last.
    const int32_t firstStart = h ? m_first.left : m_first.top;
    const int32_t span = h ? m_last.right - m_first.left : m_last.bottom - m_first.top;
    const int32_t readingSize = h ? rw : rh;
    int32_t offset = 0, size = 0;
    if (m_decor.GetVersion() < 600) {
        // A reading shorter than its base is drawn in by one more average base item. For a span of
        // 96 over 4 items and rubySize 10, two characters get 96 - 48 + 10 = 58 pixels at offset
        // 19, and four get 82 at offset 7.
        const int32_t k = c < n ? 2 : 1;
        size = std::max(readingSize, span - k * (span / n) + m_decor.rubySize);
        offset = (span - size) / 2;
    } else {
        int32_t fw = 0, fh = 0, lw = 0, lh = 0;
        m_font.MeasureText(ruby, h, true, SjisCharAtIndex(reading, 0), fw, fh);
        m_font.MeasureText(ruby, h, true, SjisLastChar(reading), lw, lh);
        const int32_t f = h ? fw : fh;
        const int32_t l = h ? lw : lh;
        const int32_t firstSize = h ? m_first.right - m_first.left : m_first.bottom - m_first.top;
        const int32_t lastSize = h ? m_last.right - m_last.left : m_last.bottom - m_last.top;
        if (c < n) {
            // The first reading character is centred on the end of the first base item and the
            // last one on the start of the last item. With four items of 24 and reading characters
            // of 10, the offset is 19 and the size 58, giving centres at 24 and 72.
            offset = firstSize - f / 2;
            size = span - firstSize - lastSize + f / 2 + l / 2;
        } else {
            // With at least as many reading characters as items, the outer characters are centred
            // on the outer items. For two items of 24 and characters of 10, the offset is 7 and
            // the size 34, giving centres at 12 and 36.
            offset = firstSize / 2 - f / 2;
            size = span - lastSize / 2 + l / 2 - offset;
        }
        // A reading that needs more room keeps its measured size and is centred. One 40 long over
        // a span of 24 gets offset -8 and sticks out on both sides.
        if (size < readingSize) {
            offset = (span - readingSize) / 2;
            size = readingSize;
        }
    }
    int32_t x, y, w, hgt;
    if (h) {
        x = firstStart + offset;
        // The sign of rubyOffset depends on the version. With the base at 50, rubySize 10 and
        // offset 2, the reading starts at 42 before version 600 and at 38 from then on.
        y = m_decor.GetVersion() < 600 ? m_group.top + m_decor.rubyOffset - m_decor.rubySize
                                        : m_group.top - m_decor.rubyOffset - m_decor.rubySize;
        w = size;
        hgt = rh;
    } else {
        y = firstStart + offset;
        x = m_group.right + m_decor.rubyOffset;
        w = rw;
        hgt = size;
    }
    // Typing: the reading types along with its base, or after it.
    int64_t wait = 0, interval = 0;
    const int64_t acc = m_accumulated;
    if (m_decor.rubyTiming == 1) {
        if (c <= 1) {
            // A single reading character appears halfway through the base's typing time, or at
            // once over a single base item.
            wait = n >= 2 ? acc / 2 : 0;
        } else {
            // The last reading character starts together with the last base item. Three items at
            // 100 ms give 300; five characters then get (300 - 100) / 4 = 50 ms each, and the
            // fifth starts at 200 like the third item. A single item's time is shared out evenly
            // instead.
            interval = n <= 1 ? acc / c : std::max<int64_t>(0, (acc - std::max(0, style.interval)) / (c - 1));
        }
    } else if (m_decor.rubyTiming == 2) {
        // The reading waits until the last base item starts, taking the average time per item: 300
        // ms over three items gives 200. The interval stays 0, so it then appears all at once.
        wait = (acc / n) * (n - 1);
    } else {
        InternalError(kSourceTextRuby, 279);
    }
    ruby.interval = static_cast<int32_t>(std::min<int64_t>(interval, INT32_MAX));
    // The style was copied from the base text; without this the reading would take over its typing
    // sound.
    ruby.sound = CPath();
    if (!(m_decor.rubyTiming == 1 && m_decor.rubyEffect)) {
        // The reading does not share the base's effect here, so the effect's speed is added to the
        // wait and the reading comes that much later.
        if (style.effect != 1) wait += std::max(0, style.speed);
        ruby.effect = 1;
        ruby.speed = 0;
    }
    auto* child = new CDecorText(x, y, 0, w, hgt, reading);
    child->SetVersion(m_decor.GetVersion());
    child->notifyHost = false;
    // Without wrapping, PlaceItem makes no overflow test and a reading is not broken for want of
    // room.
    child->fixedWrap = false;
    if (h) {
        // Lets the child's own layout spread the reading over the free space worked out above.
        child->lineAlignH = CDecorText::kAlignJustFit;
    } else {
        child->lineAlignV = CDecorText::kAlignJustFit;
    }
    child->baseStyle = ruby;
    child->SetBlendMode(m_decor.GetBlendMode());
    child->SetSmooth(m_decor.IsSmooth());
    child->horizontal = h;
    // The times above are unscaled. The child applies this same scale in its own layout, so it
    // must not be multiplied in here.
    child->intervalScale = m_decor.intervalScale;
    child->initialWait = static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
    child->glyphQuality = m_decor.glyphQuality;
    child->baseFolder = m_decor.baseFolder;
    child->SetScriptPath(m_decor.GetScriptPath());
    m_decor.AddChild(m_token->childName, child);
    child->Activate();
}

// ---- The whole layout ----------------------------------------------------------------

void CDecorText::Layout() {
    // Starts at -1 because token indices start at 0, and the first token must count as not yet
    // rendered.
    m_renderedUpTo = -1;
    m_lastTriggered = -1;
    m_rendered = false;
    m_imageWidth = m_imageHeight = 0;
    m_state = EState::Erased;
    m_stateTime = 0;
    m_lastSettled = -1;
    m_glyphCount = 0;
    m_layoutRect = CIntRect();
    ClearParsed();
    try {
        Parse();
    } catch (const CException_Abort&) {
        // The markup's own box was shown: one box per fault.
        throw;
    } catch (const CException&) {
        InternalError(kSourceTextDecor, 141);
    }
    CScriptHost* host = GetHost();
    // Must be set before ComputeTotalTime, which scales every interval and wait by it. Without a
    // host the factor is intervalScale alone.
    m_timeFactor = static_cast<float>((host ? host->GetTextSpeedFactor() : 1.0) * intervalScale);
    m_totalTime = ComputeTotalTime();
    // The stored 4 is replaced by the choice, so later layouts keep it even if the setting
    // changes. It happens before the ruby children are made, and they copy the settled value.
    if (glyphQuality == 4) glyphQuality = GetSystemConfig().settings.IsAntiText ? 3 : 1;
    CTextLayouter layouter(*this);
    layouter.Run();
    AlignTextLines(*this, m_tokens, m_lines, m_extentRight, m_extentBottom);
    for (const auto& token : m_tokens) {
        if (!IsTextItem(*token)) continue;
        const CIntRect& box = static_cast<const CTextItemToken&>(*token).box;
        if (box.IsEmpty()) continue;
        m_layoutRect = UnionRect(m_layoutRect, box);
    }
    // The image is just as large as the item boxes need. Boxes from 10 to 110 give a width of 100
    // and an m_imageLeft of 10, which RenderItem subtracts again.
    m_imageWidth = m_layoutRect.right - m_layoutRect.left;
    m_imageHeight = m_layoutRect.bottom - m_layoutRect.top;
    m_imageLeft = m_layoutRect.left;
    m_imageTop = m_layoutRect.top;
    CTextRubyBuilder ruby(*this);
    ruby.Run();
    m_textImage.Free();
    // A text without visible items gets no image; RenderItem then returns at once.
    if (m_imageWidth > 0 && m_imageHeight > 0) {
        if (m_textImage.CreateFilled(m_imageWidth, m_imageHeight, 0) != 0) InternalError(kSourceTextLayout, 165);
        m_textImage.SetAlphaSignificant(true);
    }
}

// ---- Typing times -------------------------------------------------------------------------

int32_t CDecorText::ComputeTotalTime() const {
    // `running` is how far the longest motion still reaches beyond the current typing point. Two
    // glyphs with an interval of 100 and a motion of 250 give a sum of 200 with 150 left over, so
    // 350 in total: the second starts at 100 and moves until 350.
    int64_t sum = 0;
    int64_t running = 0;
    const CTextStyle* style = &baseStyle;
    for (const auto& token : m_tokens) {
        switch (token->Kind()) {
        case ETextToken::Style: style = &static_cast<const CStyleToken&>(*token).style; break;
        case ETextToken::Glyph:
        case ETextToken::Picture: {
            running = std::max<int64_t>(running, MotionTime(*style, m_timeFactor));
            const int64_t cost = ScaledTime(m_timeFactor, style->interval);
            sum += cost;
            running -= cost;
            break;
        }
        case ETextToken::Wait: {
            const int64_t cost = ScaledTime(m_timeFactor, static_cast<const CWaitToken&>(*token).milliseconds);
            sum += cost;
            running -= cost;
            break;
        }
        default: break;
        }
    }
    // A negative rest means that every motion ended before typing did, so it adds nothing. Summing
    // in 64 bits and clamping keeps long texts from overflowing.
    return static_cast<int32_t>(std::min<int64_t>(sum + std::max<int64_t>(running, 0), INT32_MAX));
}

// ---- Rendering -------------------------------------------------------------------------------

void CDecorText::RenderItem(const CTextToken& token, const CTextStyle& style) {
    if (!m_textImage.HasPixels()) return;
    if (token.Kind() == ETextToken::Glyph) {
        const auto& glyph = static_cast<const CGlyphToken&>(token);
        // Works on a copy, since the token's box must stay in layout coordinates while the image
        // starts at its own origin.
        CIntRect cell = glyph.box;
        cell.left -= m_imageLeft;
        cell.right -= m_imageLeft;
        cell.top -= m_imageTop;
        cell.bottom -= m_imageTop;
        const CFont font(GetVersion(), true);
        switch (glyphQuality) {
        case 2: font.DrawGlyph2x(m_textImage, glyph.character, cell, style, horizontal); break;
        case 3: font.DrawGlyph4x(m_textImage, glyph.character, cell, style, horizontal); break;
        default: font.DrawGlyphPlain(m_textImage, glyph.character, cell, style, horizontal); break;
        }
        return;
    }
    const auto& item = static_cast<const CPictureToken&>(token);
    if (!item.picture.HasPixels()) return;
    // Copied, not blended: the picture's own alpha stays, and a picture
    // without significant alpha becomes opaque.
    const int32_t dx = item.box.left - m_imageLeft;
    const int32_t dy = item.box.top - m_imageTop;
    int32_t pw = 0, ph = 0;
    item.picture.GetSize(pw, ph);
    const bool opaque = !item.picture.IsAlphaSignificant();
    for (int32_t y = 0; y < ph; ++y) {
        const int32_t ty = dy + y;
        // Rows and columns outside the image are skipped, so a picture larger than expected cannot
        // write past the pixels.
        if (ty < 0 || ty >= m_imageHeight) continue;
        const uint32_t* src = item.picture.GetRow(y);
        uint32_t* dst = m_textImage.GetRow(ty);
        for (int32_t x = 0; x < pw; ++x) {
            const int32_t tx = dx + x;
            if (tx < 0 || tx >= m_imageWidth) continue;
            dst[tx] = opaque ? (src[x] | 0xFF000000u) : src[x];
        }
    }
}

// Draws what RenderReached has not drawn yet. Styles are followed from the first token even
// through the part already drawn, or the remaining items would get the wrong style.
void CDecorText::RenderAll() {
    if (m_tokens.empty() || m_rendered) return;
    const CTextStyle* style = &baseStyle;
    for (size_t i = 0; i < m_tokens.size(); ++i) {
        const CTextToken& token = *m_tokens[i];
        if (token.Kind() == ETextToken::Style) style = &static_cast<const CStyleToken&>(token).style;
        if (static_cast<int32_t>(i) > m_renderedUpTo && IsTextItem(token)) RenderItem(token, *style);
    }
    m_renderedUpTo = static_cast<int32_t>(m_tokens.size());
    m_rendered = true;
}

// Draws the items typing has reached by m_stateTime. The image keeps earlier pixels, so
// m_renderedUpTo lets each call add just the new ones.
void CDecorText::RenderReached() {
    if (m_rendered) return;
    const bool passed = WalkTyping(m_stateTime, [&](size_t i, const CTextToken& token, const CTextStyle& style, int64_t) {
        const auto index = static_cast<int32_t>(i);
        if (index <= m_renderedUpTo) return;
        if (IsTextItem(token)) {
            RenderItem(token, style);
            m_renderedUpTo = index;
        } else if (token.Kind() == ETextToken::RubyEnd) {
            m_renderedUpTo = index;
        }
    });
    // Once the walk reports the end, later calls of this method and of RenderAll return at once,
    // until Layout resets the flag.
    if (passed) m_rendered = true;
}
