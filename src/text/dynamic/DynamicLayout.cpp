// Layout of the DynamicText decor: measuring, the flow over its tokens,
// alignment, cell and frame boxes, ruby children and the local rectangle.
#include "text/dynamic/CDecorDynamicText.h"

#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "graphics/text/CFont.h"
#include "text/flow/LineBreakRules.h"

#include <algorithm>
#include <cstdio>

using namespace DynamicTokens;

namespace {
// The factory sits in a function-local static, so it exists as soon as anyone asks for it, even
// from another static object's constructor. The reference lets SetDynamicTextObjectFactory assign
// to it.
CDynamicObjectFactory& ObjectFactory() {
    static CDynamicObjectFactory factory;
    return factory;
}

// The line is a fixed number handed in by the caller, not a position in this file, so moving code
// around does not change what is reported. Callers rely on this not returning and go on without a
// check.
[[noreturn]] void LayoutFault(int source, int line) {
    ThrowFatalError(source, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Turns the two frame settings of a style into the item's frames. A frame counts as present when
// its colour has some alpha and its thickness is above zero: 0x00FFFFFF with thickness 3 is
// absent, 0xFF000000 with thickness 2 is present. An absent frame gets thickness 0.
void SetFrames(CDynamicTextItem& item, const CTextStyle& style) {
    const uint32_t colors[2] = {style.frame_color, style.frame2_color};
    const int32_t thicks[2] = {style.frame_thick, style.frame2_thick};
    const int32_t blends[2] = {style.frame_blend, style.frame2_blend};
    const int32_t modes[2] = {style.frame_mode, style.frame2_mode};
    for (int k = 0; k < 2; ++k) {
        CGlyphFrame& frame = item.frames[k];
        frame.present = (colors[k] >> 24) != 0 && thicks[k] > 0;
        frame.thick = frame.present ? thicks[k] : 0;
        frame.blend = blends[k];
        frame.mode = modes[k];
        frame.color = colors[k];
    }
}
} // namespace

// Takes effect for objects whose child has not been made yet; LoadItems asks the factory once per
// OBJECT token and skips the call when the factory is empty.
void SetDynamicTextObjectFactory(CDynamicObjectFactory factory) { ObjectFactory() = std::move(factory); }

// The decor's tokens as the line flow sees them.
class CDynamicFlowSource : public IFlowSource {
public:
    // Holds only a reference, so a source must not outlive its decor; FlowTokens and AlignFrom
    // build one on the stack for each pass.
    explicit CDynamicFlowSource(CDecorDynamicText& decor) : m_decor(decor) {}
    int32_t Count() const override { return static_cast<int32_t>(m_decor.m_tokens.size()); }
    // Kinds the flow has no use for, such as Style and Wait, fall to Other. A new token kind that
    // takes up room must be added here as an Item and must also satisfy IsDynamicItem, or Item()
    // gives the flow nothing to place.
    EFlowKind Kind(int32_t i) const override {
        switch (m_decor.m_tokens[i]->Kind()) {
        case EDynamicToken::Char:
        case EDynamicToken::Image:
        case EDynamicToken::Object: return EFlowKind::Item;
        case EDynamicToken::LineBreak: return EFlowKind::LineBreak;
        case EDynamicToken::Space: return EFlowKind::Space;
        case EDynamicToken::RubyBegin: return EFlowKind::RubyBegin;
        case EDynamicToken::RubyEnd: return EFlowKind::RubyEnd;
        case EDynamicToken::AppendEnd: return EFlowKind::Mark;
        default: return EFlowKind::Other;
        }
    }
    // The pointer leads into the token itself, so the boxes the flow and alignment work out land
    // where AlignFrom and PlaceRubyChildren read them.
    CFlowItem* Item(int32_t i) override {
        if (!IsDynamicItem(m_decor.m_tokens[i]->Kind())) return nullptr;
        return &static_cast<CDynamicTextItem&>(*m_decor.m_tokens[i]).flow;
    }
    const std::string* Character(int32_t i) const override {
        if (m_decor.m_tokens[i]->Kind() != EDynamicToken::Char) return nullptr;
        return &static_cast<const CharToken&>(*m_decor.m_tokens[i]).character;
    }
    int32_t SpaceSize(int32_t i) const override {
        return m_decor.m_tokens[i]->Kind() == EDynamicToken::Space
                   ? static_cast<const SpaceToken&>(*m_decor.m_tokens[i]).size
                   : 0;
    }
    // The result is writable: the base count stored through it decides when PlaceRubyChildren
    // considers a group complete. A negative index is answered with null here, unlike in the other
    // accessors, which index straight into the list.
    int32_t* RubyBaseCount(int32_t i) override {
        if (i < 0 || m_decor.m_tokens[i]->Kind() != EDynamicToken::RubyBegin) return nullptr;
        return &static_cast<RubyBeginToken&>(*m_decor.m_tokens[i]).baseCount;
    }
    CFlowMark* Mark(int32_t i) override {
        if (m_decor.m_tokens[i]->Kind() != EDynamicToken::AppendEnd) return nullptr;
        return &static_cast<AppendEndToken&>(*m_decor.m_tokens[i]).mark;
    }
    // Puts the child at the pen position before its token is placed. This is provisional;
    // AlignFrom moves the child to its aligned cell afterwards.
    void BeforePlace(int32_t i, int32_t penX, int32_t penY) override {
        if (m_decor.m_tokens[i]->Kind() != EDynamicToken::Object) return;
        const auto& object = static_cast<const ObjectToken&>(*m_decor.m_tokens[i]);
        if (object.childName.empty()) return;
        if (CDecor* child = m_decor.FindChild(object.childName)) child->SetPosition(penX, penY);
    }

private:
    CDecorDynamicText& m_decor;
};

// Gathered afresh for each flow and each alignment, so a changed property counts from the next
// pass. Both passes must see the same values, otherwise lines would be aligned by other rules than
// they were broken by.
CFlowSettings CDecorDynamicText::MakeFlowSettings() const {
    CFlowSettings s;
    s.horizontal = horizontal;
    s.wrap = wrap;
    s.boxWidth = width;
    s.boxHeight = height;
    s.lineSpace = lineSpace;
    s.lineMin = lineMin;
    s.charSpace = charSpace;
    s.indentHead = indentHead;
    s.indentNext = indentNext;
    s.indentAll = indentAll;
    // The character classes are given the addresses of the decor's own members, so the settings
    // are for use while the decor lives.
    s.indentAuto = CFlowCharClass{&indentAuto, nullptr, 1};
    s.forbidHead = CFlowCharClass{&forbidHead, nullptr, forbidHeadMax};
    s.forbidTail = CFlowCharClass{&forbidTail, nullptr, forbidTailMax};
    s.forbidHang = CFlowCharClass{&forbidHang, nullptr, forbidHangMax};
    s.forbidHeadMode = forbidHeadMode;
    // Runs once the forbid lists and their mode are in s. Whatever is assigned below comes later
    // and wins over anything set here.
    ApplyStandardLineBreaks(s);
    s.breakSearch = breakSearch;
    s.rubyBreak = rubyBreak;
    s.version = GetVersion();
    s.lineAlignH = lineAlignH;
    s.lineAlignV = lineAlignV;
    s.charAlignH = charAlignH;
    s.charAlignV = charAlignV;
    s.alignToBox = alignToBox;
    return s;
}

// Puts the pen at the start of the first line. The indents apply along the direction of writing:
// with indentHead 10, indentAll 4 and origin (2, 3), horizontal text starts at (16, 3) and
// vertical text at (2, 17).
void CDecorDynamicText::RestartFlow() {
    const int32_t start = indentHead + indentAll;
    CFlowEngine::Restart(m_flow, originX + (horizontal ? start : 0), originY + (horizontal ? 0 : start));
}

// Measures the items in [first, end) and stores their sizes, which must be there before FlowTokens
// runs over the same range. Both ends are clipped to the token list. Loading images and creating
// object children also happen here, once per token.
void CDecorDynamicText::LoadItems(int32_t first, int32_t end) {
    const CFont font(GetVersion(), true);
    const CTextStyle* style = &baseStyle;
    // The range may begin in the middle of a styled run, so the nearest Style token before it is
    // looked up; without one the base style applies.
    for (int32_t i = std::min<int32_t>(first, static_cast<int32_t>(m_tokens.size())) - 1; i >= 0; --i) {
        if (m_tokens[i]->Kind() == EDynamicToken::Style) {
            style = &static_cast<const StyleToken&>(*m_tokens[i]).style;
            break;
        }
    }
    end = std::min<int32_t>(end, static_cast<int32_t>(m_tokens.size()));
    for (int32_t i = std::max(0, first); i < end; ++i) {
        CDynamicTextToken& token = *m_tokens[i];
        switch (token.Kind()) {
        case EDynamicToken::Style: style = &static_cast<const StyleToken&>(token).style; break;
        case EDynamicToken::Char: {
            auto& item = static_cast<CharToken&>(token);
            font.GetGlyphMetrics(*style, item.character, horizontal, item.metrics);
            // The flow works with the glyph's own size, while the cell size stays in metrics.
            // AlignFrom brings the two together through originX and originY.
            item.flow.width = item.metrics.glyphWidth;
            item.flow.height = item.metrics.glyphHeight;
            item.flow.ascent = item.metrics.ascent;
            item.flow.descent = item.metrics.descent;
            SetFrames(item, *style);
            break;
        }
        case EDynamicToken::Image: {
            auto& item = static_cast<ImageToken&>(token);
            // Layout can run over the same token again, so the flag keeps the file from being read
            // twice. An image that cannot be loaded is a fatal error, not an empty box.
            if (!item.loaded) {
                if (CImage::Load(item.src, item.source) != 0) LayoutFault(kSourceDynamicFlow, 95);
                item.loaded = true;
            }
            int32_t w = 0, h = 0;
            item.source.GetSize(w, h);
            // Scales the image so that its height matches the text size, with the fraction cut
            // off. A 100x48 image at size 24 gives x = 0.5 and so 50x24. The factor is taken
            // before h is overwritten, and a height of 0 is left out because it would be the
            // divisor.
            if (item.fontSize && h != 0) {
                const double x = static_cast<double>(style->size) / h;
                h = static_cast<int32_t>(h * x);
                w = static_cast<int32_t>(x * w);
            }
            CGlyphMetrics& m = item.metrics;
            m = CGlyphMetrics();
            m.glyphWidth = m.cellWidth = w;
            m.glyphHeight = m.cellHeight = h;
            // Shadow and rims enlarge the cell but not the room taken in the line. With w 50,
            // shadow_x 3 and a rim of 2 the cell is 50 + 3 + 4 = 57 wide and originX is 2, while
            // flow.width below stays 50.
            if (item.fontShape) {
                if ((style->shadow >> 24) != 0) {
                    m.cellWidth += style->shadow_x;
                    m.cellHeight += style->shadow_y;
                }
                if ((style->rim >> 24) != 0) {
                    m.originX += style->rim_thick;
                    m.originY += style->rim_thick;
                    m.cellWidth += 2 * style->rim_thick;
                    m.cellHeight += 2 * style->rim_thick;
                }
                if ((style->rim2 >> 24) != 0) {
                    m.originX += style->rim2_thick;
                    m.originY += style->rim2_thick;
                    m.cellWidth += 2 * style->rim2_thick;
                    m.cellHeight += 2 * style->rim2_thick;
                }
                SetFrames(item, *style);
            } else {
                item.frames[0].present = item.frames[1].present = false;
            }
            // An image stands on the baseline with its full height above it, hence the descent of
            // 0.
            m.ascent = h;
            item.flow.width = w;
            item.flow.height = h;
            item.flow.ascent = h;
            item.flow.descent = 0;
            break;
        }
        case EDynamicToken::Object: {
            auto& item = static_cast<ObjectToken&>(token);
            // An empty name means the child has not been made yet. The name is set before the
            // factory is asked, so an object the factory cannot supply is not requested again on
            // the next layout.
            if (item.childName.empty()) {
                char name[24];
                // The longest int adds eleven characters to the six of the prefix, which fits the
                // buffer with its terminator.
                std::snprintf(name, sizeof name, "OBJECT%03d", m_objectCount++);
                item.childName = name;
                CDecor* child = ObjectFactory() ? ObjectFactory()(m_scriptPath, item.src) : nullptr;
                if (child) {
                    AddChild(item.childName, child);
                    child->Activate();
                    // The bounds are taken once, after activation, and kept in childBox. Later
                    // layouts take the size from there and do not ask the child again.
                    CIntRect box;
                    child->UnionBounds(box);
                    item.childBox = box;
                }
            }
            const int32_t w = std::max(0, item.childBox.right - item.childBox.left);
            const int32_t h = std::max(0, item.childBox.bottom - item.childBox.top);
            item.metrics = CGlyphMetrics();
            item.metrics.glyphWidth = item.metrics.cellWidth = w;
            item.metrics.glyphHeight = item.metrics.cellHeight = item.metrics.ascent = h;
            item.flow.width = w;
            item.flow.height = h;
            item.flow.ascent = h;
            item.flow.descent = 0;
            break;
        }
        default: break;
        }
    }
}

// Continues from the pen and lines left by the previous call, so an append only flows its new
// tokens; RestartFlow puts the pen back to the start. The item sizes must have been loaded before.
void CDecorDynamicText::FlowTokens(int32_t first, int32_t end) {
    const CFlowSettings settings = MakeFlowSettings();
    CDynamicFlowSource source(*this);
    CFlowEngine engine(settings, source, m_flow, m_lines);
    // When Flow returns true, one line is taken back from the count of laid out lines. The clamp
    // below covers the case where none had been counted.
    if (engine.Flow(first, end)) --m_laidOutLines;
    m_laidOutLines = std::max(0, m_laidOutLines);
    // AlignFrom passes these extents on to the alignment, so it has to come after the flow.
    m_extentRight = m_flow.total.right;
    m_extentBottom = m_flow.total.bottom;
}

// Aligns the lines from firstLine on, then derives each item's cell and frame boxes from its final
// box. PlaceRubyChildren reads the final boxes and ComputeLocalRect the cell boxes, so both belong
// after this.
void CDecorDynamicText::AlignFrom(int32_t firstLine) {
    if (m_lines.empty()) return;
    firstLine = std::clamp<int32_t>(firstLine, 0, static_cast<int32_t>(m_lines.size()) - 1);
    const CFlowSettings settings = MakeFlowSettings();
    CDynamicFlowSource source(*this);
    AlignFlowLines(settings, source, m_lines, firstLine, m_extentRight, m_extentBottom);
    const int32_t end = std::min<int32_t>(m_lines.back().endToken, static_cast<int32_t>(m_tokens.size()));
    for (int32_t i = m_lines[firstLine].firstToken; i < end; ++i) {
        if (!IsDynamicItem(m_tokens[i]->Kind())) continue;
        auto& item = static_cast<CDynamicTextItem&>(*m_tokens[i]);
        const CIntRect& f = item.flow.finalBox;
        // The final box surrounds the glyph and the cell starts further out by the rim. With a
        // final left of 100, originX 2 and a cell width of 57, the cell runs from 98 to 155.
        const int32_t left = f.left - item.metrics.originX;
        const int32_t top = f.top - item.metrics.originY;
        item.cellBox = CIntRect{left, top, left + item.metrics.cellWidth, top + item.metrics.cellHeight};
        if (m_tokens[i]->Kind() == EDynamicToken::Object) {
            const auto& object = static_cast<const ObjectToken&>(item);
            CDecor* child = object.childName.empty() ? nullptr : FindChild(object.childName);
            // A child already in place is left alone, so aligning again causes no needless redraw.
            // Invalidate must come before SetPosition, while the child still stands where it was
            // last shown.
            if (child && (child->GetX() != left || child->GetY() != top)) {
                child->Invalidate(nullptr, false);
                child->SetPosition(left, top);
                child->OnChanged();
            }
        }
        // The frames lie around each other, so the growth adds up: thicknesses 2 and 3 put the
        // first box 2 pixels outside the cell and the second 5. RenderGlyphFrames sizes its
        // pictures by the same sum.
        int32_t grown = 0;
        for (CGlyphFrame& frame : item.frames) {
            if (!frame.present) continue;
            grown += frame.thick;
            frame.box = CIntRect{item.cellBox.left - grown, item.cellBox.top - grown, item.cellBox.right + grown,
                                 item.cellBox.bottom + grown};
        }
    }
}

// Walks the tokens from `from`, gathers the boxes and typing time of each group's base, and hands
// a complete group to UpdateRubyChild. AlignFrom must have set the final boxes first.
void CDecorDynamicText::PlaceRubyChildren(int32_t from) {
    // A group open at `from` began on the line before at the latest.
    const int32_t line = LineOfToken(from);
    const int32_t floor = line > 0 ? m_lines[line - 1].firstToken : 0;
    from = std::clamp<int32_t>(from, 0, static_cast<int32_t>(m_tokens.size()));
    // Meeting a RubyEnd first means no group is open at `from`. Meeting a RubyBegin moves the
    // start back to it, so that the base is counted from its first item.
    for (int32_t i = from - 1; i >= floor; --i) {
        if (m_tokens[i]->Kind() == EDynamicToken::RubyEnd) break;
        if (m_tokens[i]->Kind() == EDynamicToken::RubyBegin) {
            from = i;
            break;
        }
    }
    // Looked up only now because `from` may have moved back to a place where another style was in
    // force.
    const CTextStyle* style = &baseStyle;
    for (int32_t i = from - 1; i >= 0; --i) {
        if (m_tokens[i]->Kind() == EDynamicToken::Style) {
            style = &static_cast<const StyleToken&>(*m_tokens[i]).style;
            break;
        }
    }
    RubyBeginToken* ruby = nullptr;
    int32_t collected = 0;
    int64_t intervalSum = 0;
    CIntRect first, last, all;
    for (int32_t t = from; t < static_cast<int32_t>(m_tokens.size()); ++t) {
        const auto& token = m_tokens[t];
        switch (token->Kind()) {
        case EDynamicToken::Style: style = &static_cast<const StyleToken&>(*token).style; break;
        case EDynamicToken::RubyBegin:
            ruby = &static_cast<RubyBeginToken&>(*token);
            collected = 0;
            intervalSum = 0;
            all = CIntRect();
            // A group with no counted base items has nothing to stand over and is passed by.
            if (ruby->baseCount == 0) ruby = nullptr;
            break;
        case EDynamicToken::Wait:
            if (ruby) intervalSum += static_cast<const WaitToken&>(*token).time;
            break;
        case EDynamicToken::Char:
        case EDynamicToken::Image:
        case EDynamicToken::Object: {
            if (!ruby) break;
            const CIntRect& box = static_cast<const CDynamicTextItem&>(*token).flow.finalBox;
            if (collected == 0) first = box;
            last = box;
            all = UnionRect(all, box);
            // Typing time of the base: the intervals of its items plus any waits between them.
            // Three characters at 50 ms with a wait of 200 give 350. A negative interval adds
            // nothing.
            intervalSum += std::max(0, style->interval);
            // The count ends the group, not the RubyEnd token. If the tokens run out first, no
            // child is made or moved in this pass.
            if (++collected == ruby->baseCount) {
                UpdateRubyChild(*ruby, *style, first, last, all, intervalSum);
                ruby = nullptr;
            }
            break;
        }
        default: break;
        }
    }
}

void CDecorDynamicText::UpdateRubyChild(RubyBeginToken& token, const CTextStyle& style, const CIntRect& first,
                                        const CIntRect& last, const CIntRect& all, int64_t intervalSum) {
    // Places the reading of one group. An existing child is only resized and moved; otherwise a
    // new child decor is made, with its typing timed to fit the base.
    if (token.baseCount == 0 || token.text.empty()) return;
    const int32_t n = SjisCharCount(token.text);
    if (rubySize < 1) LayoutFault(kSourceDynamicRuby, 104);
    CTextStyle ruby;
    ruby.Font() = style.Font();
    // Set after the font part is copied from the base text, so that the decor's own ruby size and
    // face win.
    ruby.size = rubySize;
    ruby.face = rubyFace;
    const CFont font(GetVersion(), true);
    CRubyPlacement placement;
    placement.first = first;
    placement.last = last;
    placement.all = all;
    placement.characters = n;
    placement.baseCount = token.baseCount;
    // Measuring is done once per token and kept there; repeated layouts only redo the placement.
    // The extents of the first and last characters are taken along the direction of writing.
    if (!token.measured) {
        int32_t fw = 0, fh = 0, lw = 0, lh = 0;
        font.MeasureText(ruby, horizontal, true, token.text, token.readingWidth, token.readingHeight);
        font.MeasureText(ruby, horizontal, true, SjisCharAtIndex(token.text, 0), fw, fh);
        font.MeasureText(ruby, horizontal, true, SjisLastChar(token.text), lw, lh);
        token.firstExtent = horizontal ? fw : fh;
        token.lastExtent = horizontal ? lw : lh;
        token.measured = true;
    }
    placement.width = token.readingWidth;
    placement.height = token.readingHeight;
    placement.firstExtent = token.firstExtent;
    placement.lastExtent = token.lastExtent;
    const CIntRect box = PlaceRubyBox(placement, horizontal, GetVersion(), rubyOffset, rubySize);

    CDecor* existing = FindChild(token.childName);
    // Children are found by name alone, so the class is checked before the cast.
    if (existing && existing->GetClassId() == kClassDynamicText) {
        auto* child = static_cast<CDecorDynamicText*>(existing);
        child->width = box.right - box.left;
        child->height = box.bottom - box.top;
        // The text is not appended again, so the child's typing goes on undisturbed. Its lines are
        // realigned in the new box, and since that can move each of them the rectangle is computed
        // in full.
        child->AlignFrom(0);
        child->ComputeLocalRect(true);
        if (child->GetX() != box.left || child->GetY() != box.top) {
            child->Invalidate(nullptr, false);
            child->SetPosition(box.left, box.top);
            child->OnChanged();
        }
        return;
    }
    // How the reading types: along with its base (Sync) or after it.
    const int64_t s = intervalSum;
    const int32_t base = token.baseCount;
    int64_t interval = 0, wait = 0;
    if (rubyTiming == 1) {
        if (n >= 2) {
            // The last reading character starts together with the last base character. Three base
            // characters at 100 ms give s = 300; with five reading characters the interval is (300
            // - 100) / 4 = 50, so the fifth starts at 200, as the third base character does. A
            // single base character shares its time instead: s / n.
            interval = base >= 2 ? std::max<int64_t>(0, (s - std::max(0, style.interval)) / (n - 1)) : s / n;
        } else if (base >= 2) {
            wait = s / 2;
        }
    } else if (rubyTiming == 2) {
        // The reading waits until the last base character is due and then appears at once, as its
        // interval stays 0. With s = 300 and three base characters the wait is 100 * 2 = 200.
        wait = (s / base) * (base - 1);
    } else {
        LayoutFault(kSourceDynamicRuby, 278);
    }
    ruby.sound = CPath();
    ruby.interval = static_cast<int32_t>(std::min<int64_t>(interval, INT32_MAX));
    if (rubyTiming == 1 && rubyEffect) {
        ruby.effect = style.effect;
        ruby.speed = style.speed;
    } else {
        ruby.effect = 1;
        ruby.speed = 0;
        // The reading starts after the last base motion is over.
        if (style.effect != 1) wait += std::max(0, style.speed);
    }
    auto* child = new CDecorDynamicText(box.left, box.top, 0, box.right - box.left, box.bottom - box.top);
    child->SetVersion(GetVersion());
    child->notifyHost = false;
    // Without wrapping, the width of the ruby box cannot break the reading into lines. The fitting
    // below is set on the axis the text runs along.
    child->wrap = false;
    if (horizontal) {
        child->lineAlignH = kLineAlignJustFit;
    } else {
        child->lineAlignV = kLineAlignJustFit;
    }
    child->baseStyle = ruby;
    child->baseSize = ruby.size;
    child->m_blendMode = m_blendMode;
    child->m_smooth = m_smooth;
    child->horizontal = horizontal;
    child->intervalScale = intervalScale;
    child->initialWait = static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
    child->glyphQuality = glyphQuality;
    child->deferImages = deferImages;
    child->baseFolder = baseFolder;
    child->SetScriptPath(m_scriptPath);
    AddChild(token.childName, child);
    child->Activate();
    // The text goes in last, because style, direction and timing have to be set before it is read
    // and typed.
    child->AppendMarkup(token.text, std::string());
}

// Keeps the union of the finished lines between calls, so an append only costs the new lines. Pass
// full when earlier lines may have moved, otherwise their old boxes stay in the result.
void CDecorDynamicText::ComputeLocalRect(bool full) {
    if (full) {
        m_fixedCells = m_fixedInk = CIntRect();
        m_fixedLines = 0;
    }
    auto add = [&](int32_t from, int32_t to, CIntRect& cells, CIntRect& ink) {
        to = std::min<int32_t>(to, static_cast<int32_t>(m_tokens.size()));
        for (int32_t i = std::max(0, from); i < to; ++i) {
            if (!IsDynamicItem(m_tokens[i]->Kind())) continue;
            const auto& item = static_cast<const CDynamicTextItem&>(*m_tokens[i]);
            cells = UnionRect(cells, item.cellBox);
            // An object takes up room in the cells but is drawn by its own child decor, so it adds
            // no ink here.
            if (m_tokens[i]->Kind() == EDynamicToken::Object) continue;
            ink = UnionRect(ink, item.cellBox);
            for (const CGlyphFrame& frame : item.frames) {
                if (frame.present) ink = UnionRect(ink, frame.box);
            }
        }
    };
    // Every line but the last keeps its place from now on.
    const int32_t lastLine = static_cast<int32_t>(m_lines.size()) - 1;
    for (; m_fixedLines < lastLine; ++m_fixedLines)
        add(m_lines[m_fixedLines].firstToken, m_lines[m_fixedLines].endToken, m_fixedCells, m_fixedInk);
    // Worked on as copies: the last line can still change and must not enter the kept unions.
    CIntRect cells = m_fixedCells, ink = m_fixedInk;
    if (lastLine >= 0) add(m_lines[lastLine].firstToken, static_cast<int32_t>(m_tokens.size()), cells, ink);
    m_inkBounds = ink;
    switch (sizeMode) {
    case kSizeBox: m_localRect = CIntRect{0, 0, width, height}; break;
    case kSizeCells: m_localRect = cells; break;
    default:
        // The cells are widened to take in the given box. Cells from 5 to 180 with width 200 give
        // 0 to 200; with width 0 they stay 5 to 180. Height works alike.
        m_localRect = cells;
        if (width != 0) {
            m_localRect.left = std::min(m_localRect.left, 0);
            m_localRect.right = std::max(m_localRect.right, width);
        }
        if (height != 0) {
            m_localRect.top = std::min(m_localRect.top, 0);
            m_localRect.bottom = std::max(m_localRect.bottom, height);
        }
        break;
    }
}
