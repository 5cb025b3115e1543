/*
 * Walks an element list with a pen and cuts it into lines, giving items a flow box as they are
 * placed and a line box when their line closes. Flow sends elements through Visit to PlaceItem,
 * where an overflow leads by way of CheckBreak to a hang, a plain break or a backtrack. A
 * backtrack trims the open line in the shared flow state, closes it at an earlier index and visits
 * the moved elements again. Lines are closed by FinishLine, which takes m_state.index as the
 * exclusive end, so that index must be set before any break.
 */
#include "text/flow/CFlowEngine.h"

#include "core/ErrorBox.h"

#include <algorithm>

namespace {
// Never returns, so the checks and switch branches that end here need no fallback value.
[[noreturn]] void LayoutFault(const CFlowFault& fault) {
    ThrowFatalError(fault.source, fault.line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The extent of a box beyond a start coordinate; an empty box has none.
int32_t ExtentFrom(const CIntRect& box, bool horizontal, int32_t start) {
    if (box.IsEmpty()) return 0;
    // A box that ends before `start` counts as 0: with start 40, a bottom of 64 gives 24 and a
    // bottom of 30 gives 0.
    return std::max(0, horizontal ? box.bottom - start : box.right - start);
}
} // namespace

// Settings, source, state and lines are held by reference and must outlive the engine.
CFlowEngine::CFlowEngine(const CFlowSettings& settings, IFlowSource& source, CFlowState& state,
                         std::vector<CFlowLine>& lines)
    : m_settings(settings), m_source(source), m_state(state), m_lines(lines) {}

// Resets only the state; line records of an earlier flow stay in the vector until its owner
// removes them.
void CFlowEngine::Restart(CFlowState& state, int32_t x, int32_t y) {
    state = CFlowState();
    state.penX = x;
    state.penY = y;
    state.line.startX = x;
    state.line.startY = y;
}

bool CFlowEngine::Flow(int32_t first, int32_t end) {
    bool reopened = false;
    // Start position and first element together identify the open line; m_state.line still holds
    // its advance and item count, so only the finished record has to go.
    if (!m_lines.empty() && m_lines.back().startX == m_state.line.startX &&
        m_lines.back().startY == m_state.line.startY && m_lines.back().firstToken == m_state.line.firstToken) {
        m_lines.pop_back();
        reopened = true;
    }
    // A group left open by the previous pass is forgotten here, so its end element would fault in
    // Visit.
    m_ruby = CFlowRuby();
    end = std::min(end, m_source.Count());
    for (m_state.index = first; m_state.index < end; ++m_state.index) Visit(m_state.index);
    // An empty range leaves the index at `first`, and FinishLine then closes the line there.
    m_state.index = std::max(first, end);
    FinishLine();
    return reopened;
}

// Handles one element at the current pen. BacktrackBreak runs it again for moved elements, so a
// second run must work too: ruby counts restart at the begin element and styles are applied anew.
void CFlowEngine::Visit(int32_t index) {
    switch (m_source.Kind(index)) {
    case EFlowKind::Item: {
        // Must precede any reading of the item's size, because a source may measure the item in
        // this call.
        m_source.BeforePlace(index, m_state.penX, m_state.penY);
        const std::string* character = m_source.Character(index);
        const CFlowItem* item = m_source.Item(index);
        const bool atStart = m_state.line.items == 0 && m_state.penX == m_state.line.startX &&
                             m_state.penY == m_state.line.startY;
        // A line opened by a character of the auto-indent class indents every
        // line after it by that character, until another such line.
        if (atStart && character && item && m_settings.indentAuto.Contains(*character)) {
            m_state.autoIndent = m_settings.horizontal ? item->width : item->height;
        }
        PlaceItem(index);
        break;
    }
    case EFlowKind::LineBreak: BreakLine(true); break;
    case EFlowKind::Space: {
        const int32_t size = m_source.SpaceSize(index);
        // A space never breaks the line itself; it moves the pen, and the next item then finds the
        // overflow.
        Along(m_state.penX, m_state.penY) += size;
        LineAdvance() = PenAlong() - (m_settings.horizontal ? m_state.line.startX : m_state.line.startY);
        break;
    }
    case EFlowKind::RubyBegin:
        if (m_ruby.open) LayoutFault(m_settings.policy.nestedRuby);
        m_ruby = CFlowRuby{true, false, index, m_state.penX, m_state.penY, 0};
        break;
    case EFlowKind::RubyEnd:
        if (!m_ruby.open) LayoutFault(m_settings.policy.unopenedRubyEnd);
        if (int32_t* count = m_source.RubyBaseCount(m_ruby.begin)) *count = m_ruby.count;
        m_ruby = CFlowRuby();
        break;
    case EFlowKind::Style: m_source.ApplyStyle(index); break;
    case EFlowKind::Mark:
    case EFlowKind::Other: break;
    }
}

void CFlowEngine::PlaceItem(int32_t index) {
    CFlowItem* item = m_source.Item(index);
    if (!item) return;
    // Spacing is added before the overflow check so that it counts towards the width. With 20 wide
    // items and spacing 2, the second item starts at 22 and the advance becomes 42. After a break
    // the pen is set anew, which drops the spacing.
    if (m_state.line.items > 0) Along(m_state.penX, m_state.penY) += m_settings.charSpace;
    if (m_settings.wrap) CheckBreak(index, *item);
    if (m_ruby.open && !m_ruby.broken) {
        ++m_ruby.count;
        // The source's count is kept current while the group is open, since FindBreakPoint reads
        // it from there.
        if (int32_t* count = m_source.RubyBaseCount(m_ruby.begin)) *count = m_ruby.count;
    }
    item->flowBox = CIntRect{m_state.penX, m_state.penY, m_state.penX + item->width, m_state.penY + item->height};
    ++m_state.line.items;
    const int32_t size = SizeAlong(*item);
    LineAdvance() = PenAlong() + size - (m_settings.horizontal ? m_state.line.startX : m_state.line.startY);
    Along(m_state.penX, m_state.penY) += size;
}

void CFlowEngine::CheckBreak(int32_t index, const CFlowItem& item) {
    // An item that ends exactly on the edge fits: box 100, pen 90 and width 10 do not overflow.
    const bool overflow = m_settings.horizontal ? m_settings.boxWidth < m_state.penX + item.width
                                                : m_settings.boxHeight < m_state.penY + item.height;
    // A line without items keeps the item however wide it is: breaking
    // would only leave an empty line behind.
    if (!overflow || m_state.line.items == 0) return;
    int32_t rule = CheckKinsoku(index, true);
    // Inside a group that may not split, a permitted break is turned into a backtrack so that the
    // group can move as a whole.
    if (m_ruby.open && !m_ruby.broken && !m_settings.rubyBreak && rule < 1) rule = 1;
    if (rule == -1) return;
    // When no earlier break point is found, the state is back as it was and the line breaks right
    // before this item.
    if (rule >= 1 && BacktrackBreak(index)) return;
    BreakLine(false);
}

// Tail rule first, then hanging, then the head rule. An answer of -1 also uses up one hang of the
// line, so a call with hangAllowed set is not a pure query.
int32_t CFlowEngine::CheckKinsoku(int32_t index, bool hangAllowed) {
    const CFlowSettings& s = m_settings;
    if (s.forbidTail.Active()) {
        // Looks back within the line for the nearest item that has a character; pictures and
        // elements that are not items are passed over.
        for (int32_t i = index - 1; i >= m_state.line.firstToken; --i) {
            if (m_source.Kind(i) != EFlowKind::Item) continue;
            const std::string* before = m_source.Character(i);
            if (!before) continue;
            if (s.forbidTail.Contains(*before)) return 1;
            break;
        }
    }
    const std::string* character = m_source.Character(index);
    if (!character) return 0;
    // Both hanging rules share one counter but test it against their own limits: after one hang, a
    // limit of 1 is used up while a limit of 2 still allows another.
    if (hangAllowed && s.forbidHang.Active() && m_state.hangCount < s.forbidHang.max &&
        s.forbidHang.Contains(*character)) {
        ++m_state.hangCount;
        return -1;
    }
    if (s.forbidHead.Active() && s.forbidHead.Contains(*character)) {
        switch (s.forbidHeadMode) {
        case kForbidHeadHang:
            if (hangAllowed && m_state.hangCount < s.forbidHead.max) {
                ++m_state.hangCount;
                return -1;
            }
            break;
        case kForbidHeadEvict: return 2;
        default: LayoutFault(s.policy.headMode);
        }
    }
    return 0;
}

// The base count lives in the source, outside the flow state, so it has to be saved separately.
CFlowEngine::CSaved CFlowEngine::Save() {
    CSaved saved{m_state, m_ruby, 0};
    if (m_ruby.open) {
        if (const int32_t* count = m_source.RubyBaseCount(m_ruby.begin)) saved.rubyBaseCount = *count;
    }
    return saved;
}

void CFlowEngine::Restore(const CSaved& saved) {
    m_state = saved.state;
    m_ruby = saved.ruby;
    if (m_ruby.open) {
        if (int32_t* count = m_source.RubyBaseCount(m_ruby.begin)) *count = saved.rubyBaseCount;
    }
}

// Breaks before an earlier element and lays the elements from there up to `index` again. On true,
// the pen is ready for the item at `index`, which PlaceItem then places without another overflow
// check.
bool CFlowEngine::BacktrackBreak(int32_t index) {
    const int32_t breakAt = FindBreakPoint(index);
    if (breakAt < 0) return false;
    m_state.index = breakAt;
    BreakLine(false);
    m_source.RestoreStyleAt(breakAt);
    for (int32_t i = breakAt; i < index; ++i) {
        m_state.index = i;
        Visit(i);
    }
    // Visiting may have moved the index, and the loop in Flow continues from it.
    m_state.index = index;
    // The item that overflowed is measured in the style in force at it.
    m_source.BeforePlace(index, m_state.penX, m_state.penY);
    // The break discarded the spacing PlaceItem had added, so it is added again behind the moved
    // items.
    if (m_state.line.items > 0) Along(m_state.penX, m_state.penY) += m_settings.charSpace;
    return true;
}

// Walks back from the overflowing item, taking each passed item off the open line's advance and
// item count, until a break is allowed. On success the trimmed line is left for BreakLine to
// close; failing in search mode 1 restores the last saved state.
int32_t CFlowEngine::FindBreakPoint(int32_t start) {
    const CFlowSettings& s = m_settings;
    const int32_t lineFirst = m_state.line.firstToken;
    // Saved before the ruby count below is changed, so that a failed search can undo that too.
    CSaved fallback = Save();
    const CFlowItem* startItem = m_source.Item(start);
    const int32_t workEnd = PenAlong() + (startItem ? SizeAlong(*startItem) : 0);
    const int32_t fitExtra = s.indentAll + s.indentNext + m_state.autoIndent;
    int32_t pending = 0, heads = 0, tails = 0;
    bool first = true, lock = false, lockPending = false, alternative = false, exceeded = false;
    bool basePassed = false;
    int32_t ruby = -1;  // the group the walk is in
    int32_t walked = 0; // its items the walk passed
    int32_t found = -1;
    bool giveUp = false;

    if (m_ruby.open && m_ruby.begin >= lineFirst) {
        ruby = m_ruby.begin;
        lock = lockPending = !s.rubyBreak;
        // Counts the overflowing item as well, because the walk starts on it: with 2 items placed
        // the count is 3, and `walked` reaches 3 at the group's first item.
        if (int32_t* count = m_source.RubyBaseCount(ruby)) *count = m_ruby.count + 1;
    }
    auto baseCount = [&](int32_t begin) {
        const int32_t* count = m_source.RubyBaseCount(begin);
        return count ? *count : 0;
    };
    // Counts one more item moved by a rule; false when the rule's limit is
    // passed and the search must give up.
    auto count = [&](int32_t rule) {
        int32_t& n = rule == 2 ? heads : tails;
        const int32_t limit = rule == 2 ? s.forbidHead.max : s.forbidTail.max;
        if (++n > limit) {
            exceeded = true;
            // Over the limit, the walk goes on only while the locked group it started in is
            // unfinished; a break found after that is dropped below.
            return lockPending;
        }
        return true;
    };

    int32_t t = start;
    for (; t >= lineFirst && found < 0 && !giveUp; --t) {
        switch (m_source.Kind(t)) {
        case EFlowKind::Item: {
            CFlowItem* item = m_source.Item(t);
            if (ruby >= 0) ++walked;
            // Hanging is off here, so the walk uses up none of the line's hangs.
            const int32_t e = CheckKinsoku(t, false);
            bool breakHere = false;
            if (e == 1 || e == 2) {
                pending = e;
                if (!first && !count(e)) {
                    giveUp = true;
                    break;
                }
            } else if (pending == 0) {
                if (!lock) {
                    // Nothing forbids a break after this item.
                    if (first) {
                        giveUp = true;
                    } else {
                        found = t + 1;
                    }
                    break;
                }
                if (ruby >= 0 && walked == baseCount(ruby)) basePassed = true;
            } else {
                if (!count(pending)) {
                    giveUp = true;
                    break;
                }
                // With all base items passed, the break belongs before the begin element, not
                // between it and its first item.
                if (ruby >= 0 && walked == baseCount(ruby)) {
                    basePassed = true;
                } else if (!lock) {
                    breakHere = true;
                }
            }
            // The line must keep at least one item, so its last remaining one is not moved.
            if (m_state.line.items < 2) {
                giveUp = true;
                break;
            }
            if (first) {
                first = false;
            } else {
                const int32_t left = s.horizontal ? item->flowBox.left : item->flowBox.top;
                // The moved text must fit the next line. With the overflow ending at 210, this
                // item starting at 170 and indents of 20, 60 is needed.
                if (BoxAlong() < workEnd - left + fitExtra) {
                    giveUp = true;
                    break;
                }
                // FinishLine does not recompute the advance, so it must be trimmed here; the
                // overflowing item was never added and is skipped.
                LineAdvance() -= s.charSpace + SizeAlong(*item);
                --m_state.line.items;
            }
            if (breakHere) found = t;
            break;
        }
        case EFlowKind::Space: LineAdvance() -= m_source.SpaceSize(t); break;
        case EFlowKind::RubyEnd: {
            // Going back, a whole ruby group begins here.
            int32_t begin = t - 1;
            while (begin >= lineFirst && m_source.Kind(begin) != EFlowKind::RubyBegin) --begin;
            ruby = begin >= lineFirst ? begin : -1;
            walked = 0;
            basePassed = false;
            if (!s.rubyBreak) lock = true;
            // Reopens the passed group, so that a break inside it is treated by BreakLine as
            // splitting it.
            if (ruby >= 0) m_ruby = CFlowRuby{true, false, ruby, m_state.penX, m_state.penY, baseCount(ruby)};
            break;
        }
        case EFlowKind::RubyBegin:
            m_ruby = CFlowRuby();
            lock = false;
            if (basePassed) {
                found = t;
                break;
            }
            ruby = -1;
            if (lockPending && exceeded) {
                giveUp = true;
                break;
            }
            // Breaking before the group is possible: kept in case the
            // search gives up further back.
            m_state.index = t;
            fallback = Save();
            lockPending = false;
            alternative = true;
            break;
        default: break;
        }
    }
    if (found >= 0 && exceeded) {
        found = -1;
        giveUp = true;
    }
    if (found < 0) {
        if (s.breakSearch == 2) {
            // The loop has already stepped past the element it stopped at, hence t + 1; the lower
            // bound keeps at least one element on the line.
            found = std::max(t + 1, lineFirst + 1);
        } else if (s.breakSearch != 1) {
            LayoutFault(s.policy.breakSearch);
        } else {
            Restore(fallback);
            return alternative ? m_state.index : -1;
        }
    }
    if (ruby >= 0 && s.rubyBreak && found > ruby) {
        // The break splits the group: its reading keeps the items before.
        int32_t* base = m_source.RubyBaseCount(ruby);
        // If all base items move, the group moves whole. Otherwise a finished group of 5 broken
        // before its fourth item has walked 2 and keeps 3.
        if (base && *base == walked) {
            found = ruby;
        } else if (base) {
            *base -= walked;
            if (m_ruby.open && m_ruby.begin == ruby) m_ruby.count -= walked;
        }
    }
    // A group that moves whole opens again on the next line.
    if (m_ruby.open && m_ruby.begin >= found) m_ruby = CFlowRuby();
    return found;
}

// Closes the line at m_state.index and opens the next one there. The indent is an absolute
// coordinate, not an offset from the start given to Restart.
void CFlowEngine::BreakLine(bool paragraph) {
    const CFlowLine done = FinishLine();
    const CFlowSettings& s = m_settings;
    const int32_t indent =
        (paragraph ? s.indentHead : s.indentNext) + s.indentAll + s.policy.breakIndentExtra + m_state.autoIndent;
    if (s.horizontal) {
        m_state.penX = indent;
        // The larger of the line's extent and lineMin counts: extent 30, lineMin 24 and lineSpace
        // 8 move the pen by 38.
        m_state.penY += std::max(ExtentFrom(done.box, true, done.startY), s.lineMin) + s.lineSpace;
    } else {
        m_state.penX += std::max(ExtentFrom(done.box, false, done.startX), s.lineMin) + s.lineSpace;
        m_state.penY = indent;
    }
    CFlowLine& line = m_state.line;
    line = CFlowLine();
    line.startX = m_state.penX;
    line.startY = m_state.penY;
    // After a LineBreak element this is that element itself; being neither item nor mark, it is
    // ignored when the range is walked.
    line.firstToken = line.endToken = m_state.index;
    m_state.hangCount = 0;
    if (m_ruby.open && !m_ruby.broken) {
        // A group with items already placed is split and stops counting; one still without items
        // simply starts on the new line.
        if (m_ruby.count > 0) {
            m_ruby.broken = true;
        } else {
            m_ruby.startX = m_state.penX;
            m_ruby.startY = m_state.penY;
        }
    }
}

// Computes the cross size and ascents from the items in range, but takes the advance as it stands.
// The returned reference points into the line vector and is valid only until that vector changes.
const CFlowLine& CFlowEngine::FinishLine() {
    CFlowLine& line = m_state.line;
    const bool horizontal = m_settings.horizontal;
    line.endToken = m_state.index;
    line.maxAscent = 0;
    line.maxDescent = 0;
    int32_t cross = 0;
    for (int32_t i = line.firstToken; i < line.endToken; ++i) {
        if (m_source.Kind(i) == EFlowKind::Item) {
            const CFlowItem* item = m_source.Item(i);
            line.maxAscent = std::max(line.maxAscent, item->ascent);
            line.maxDescent = std::max(line.maxDescent, item->descent);
            cross = std::max(cross, horizontal ? item->height : item->width);
        } else if (m_source.Kind(i) == EFlowKind::Mark) {
            CFlowMark* mark = m_source.Mark(i);
            if (mark) {
                mark->laidX = mark->x;
                mark->laidY = mark->y;
            }
        }
    }
    (horizontal ? line.height : line.width) = cross;
    m_lines.push_back(line);
    CFlowLine& record = m_lines.back();
    // Only the stored record is raised to lineMin; the open line keeps the bare item size.
    if (m_settings.version > 599) (horizontal ? record.height : record.width) = std::max(cross, m_settings.lineMin);
    AlignAcross(record);
    const CIntRect lineRect{line.startX, line.startY, line.startX + line.width, line.startY + line.height};
    if (m_settings.policy.recordBoxHasLineRect) {
        record.box = UnionRect(record.box, lineRect);
        m_state.total = UnionRect(m_state.total, record.box);
    } else {
        m_state.total = UnionRect(m_state.total, UnionRect(record.box, lineRect));
    }
    line.box = record.box;
    return record;
}

// Needs the record's cross size and ascents. It moves items across the line only and leaves
// flowBox as it was.
void CFlowEngine::AlignAcross(CFlowLine& record) {
    const CFlowSettings& s = m_settings;
    record.box = CIntRect();
    for (int32_t i = record.firstToken; i < record.endToken; ++i) {
        if (m_source.Kind(i) != EFlowKind::Item) continue;
        CFlowItem& item = *m_source.Item(i);
        CIntRect box = item.flowBox;
        if (s.horizontal) {
            const int32_t d = item.height;
            switch (s.charAlignV) {
            case kCharAlignStart: box.top = record.startY; break;
            case kCharAlignCenter: box.top = record.startY + (record.height - d) / 2; break;
            case kCharAlignEnd: box.top = record.startY + record.height - d; break;
            // Puts baselines level: with a maxAscent of 20, an item of ascent 15 is lowered by 5.
            case kCharAlignBaseLine: box.top = record.startY + record.maxAscent - item.ascent; break;
            default:
                if (s.policy.strictCharAlign) LayoutFault(s.policy.charAlignV);
                break;
            }
            box.bottom = box.top + d;
            const int32_t lineBottom = record.startY + record.height;
            // Older versions pull an item up to the line's bottom: in a line ending at 24, a box
            // from 8 to 28 becomes 4 to 24.
            if (s.version < 600 && box.bottom >= lineBottom) {
                box.top -= box.bottom - lineBottom;
                box.bottom = lineBottom;
            }
        } else {
            const int32_t d = item.width;
            switch (s.charAlignH) {
            // In vertical text the start side is the right edge of the column, the end side its
            // left.
            case kCharAlignStart: box.left = record.startX + record.width - d; break;
            case kCharAlignCenter: box.left = record.startX + (record.width - d) / 2; break;
            case kCharAlignEnd:
            case kCharAlignBaseLine: box.left = record.startX; break;
            default:
                if (s.policy.strictCharAlign) LayoutFault(s.policy.charAlignH);
                break;
            }
            box.right = box.left + d;
        }
        item.lineBox = box;
        record.box = UnionRect(record.box, box);
    }
}
