// Lays a text entry out through the shared line flow, with the log's own
// policy: items are measured by their cells when placed, each entry wraps at
// its own extents, and lines align in the entry's box.
#include "text/static/StaticLayout.h"

#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/text/CFont.h"
#include "text/flow/CFlowEngine.h"
#include "text/flow/LineBreakRules.h"
#include "text/static/CDecorStaticText.h"

#include <algorithm>

namespace {
[[noreturn]] void InternalError(int line) {
    ThrowFatalError(kSourceStaticLayout, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

CFlowSettings MakeSettings(CDecorStaticText& decor, const CStaticTextEntry& entry) {
    CFlowSettings s;
    s.horizontal = decor.horizontal;
    s.boxWidth = entry.wrapWidth;
    s.boxHeight = entry.wrapHeight;
    // An extent of 0 sets no limit: nothing wraps there.
    s.wrap = decor.fixedExtent && (decor.horizontal ? entry.wrapWidth : entry.wrapHeight) > 0;
    s.lineSpace = decor.lineSpace;
    s.lineMin = decor.lineMin;
    s.charSpace = decor.charSpace;
    s.indentHead = decor.indentHead;
    s.indentNext = decor.indentNext;
    s.indentAll = decor.indentAll;
    s.indentAuto = CFlowCharClass{&decor.indentAuto, decor.sharedIndentAuto, 1};
    s.forbidHead = CFlowCharClass{&decor.forbidHead, decor.sharedForbidHead, decor.forbidHeadMax};
    s.forbidTail = CFlowCharClass{&decor.forbidTail, decor.sharedForbidTail, decor.forbidTailMax};
    s.forbidHang = CFlowCharClass{&decor.forbidHang, decor.sharedForbidHang, decor.forbidHangMax};
    s.forbidHeadMode = decor.forbidHeadMode;
    ApplyStandardLineBreaks(s);
    s.breakSearch = decor.breakSearch;
    s.rubyBreak = decor.rubyBreak;
    s.version = decor.GetVersion();
    s.lineAlignH = decor.lineAlignH;
    s.lineAlignV = decor.lineAlignV;
    s.charAlignH = decor.charAlignH;
    s.charAlignV = decor.charAlignV;
    // Lines align in the entry's own box, also when it is 0 (centred on the
    // entry's position then).
    s.alignToBox = true;
    s.policy.strictCharAlign = false;
    s.policy.recordBoxHasLineRect = false;
    s.policy.breakIndentExtra = decor.indentNextExtra;
    s.policy.headMode = CFlowFault{kSourceStaticLayout, 376};
    s.policy.nestedRuby = CFlowFault{kSourceStaticLayout, 858};
    s.policy.unopenedRubyEnd = CFlowFault{kSourceStaticLayout, 858};
    return s;
}

// The elements of one text entry as the flow sees them. Characters are
// measured when placed, in the style in force at them.
class CStaticFlowSource final : public IFlowSource {
public:
    CStaticFlowSource(CDecorStaticText& decor, CStaticTextEntry& entry)
        : m_decor(decor), m_entry(entry), m_font(decor.GetVersion(), true) {
        m_style = Start(51);
    }

    int32_t Count() const override { return static_cast<int32_t>(m_entry.elements.size()); }
    EFlowKind Kind(int32_t index) const override {
        switch (At(index).Kind()) {
        case EStaticElement::Character:
        case EStaticElement::Picture: return EFlowKind::Item;
        case EStaticElement::LineBreak: return EFlowKind::LineBreak;
        case EStaticElement::Style: return EFlowKind::Style;
        case EStaticElement::RubyBegin: return EFlowKind::RubyBegin;
        case EStaticElement::RubyEnd: return EFlowKind::RubyEnd;
        }
        return EFlowKind::Other;
    }
    CFlowItem* Item(int32_t index) override {
        return IsStaticItem(At(index)) ? &static_cast<CStaticItemElement&>(At(index)).flow : nullptr;
    }
    const std::string* Character(int32_t index) const override {
        const CStaticElement& e = At(index);
        return e.Kind() == EStaticElement::Character ? &static_cast<const CStaticCharElement&>(e).character : nullptr;
    }
    int32_t* RubyBaseCount(int32_t index) override {
        CStaticElement& e = At(index);
        return e.Kind() == EStaticElement::RubyBegin ? &static_cast<CStaticRubyBeginElement&>(e).baseCount : nullptr;
    }
    void BeforePlace(int32_t index, int32_t penX, int32_t penY) override;
    void ApplyStyle(int32_t index) override {
        if (At(index).Kind() == EStaticElement::Style) m_style = &static_cast<CStaticStyleElement&>(At(index)).style;
    }
    // The style in force at `index`: the nearest style element before it.
    void RestoreStyleAt(int32_t index) override {
        for (int32_t i = std::min(index, Count()) - 1; i >= 0; --i) {
            if (At(i).Kind() == EStaticElement::Style) {
                ApplyStyle(i);
                return;
            }
        }
        m_style = Start(402);
    }

private:
    CStaticElement& At(int32_t index) const { return *m_entry.elements[static_cast<size_t>(index)]; }
    const CFontStyle* Start(int line) const {
        const auto it = m_decor.styles.find(m_entry.styleKey);
        if (it == m_decor.styles.end()) InternalError(line);
        return &it->second;
    }

    CDecorStaticText& m_decor;
    CStaticTextEntry& m_entry;
    CFont m_font;
    const CFontStyle* m_style = nullptr;
};

void CStaticFlowSource::BeforePlace(int32_t index, int32_t penX, int32_t penY) {
    (void)penX, (void)penY;
    CStaticElement& element = At(index);
    CFlowItem& item = static_cast<CStaticItemElement&>(element).flow;
    if (element.Kind() == EStaticElement::Character) {
        // Placed by its cell: the glyph with its rim and shadow.
        CTextStyle style;
        style.Font() = *m_style;
        CGlyphMetrics metrics;
        m_font.GetGlyphMetrics(style, static_cast<CStaticCharElement&>(element).character, m_decor.horizontal, metrics);
        item.width = metrics.cellWidth;
        item.height = metrics.cellHeight;
        item.ascent = metrics.ascent;
        item.descent = metrics.descent;
        return;
    }
    // A picture that cannot be loaded takes no room and draws nothing.
    CImage* picture = static_cast<CStaticPictureElement&>(element).Acquire();
    int32_t w = 0, h = 0;
    if (picture && picture->HasPixels()) picture->GetSize(w, h);
    item.width = w;
    item.height = h;
    item.ascent = h;
    item.descent = 0;
}
} // namespace

CIntRect LayoutStaticEntry(CDecorStaticText& decor, CStaticTextEntry& entry) {
    CStaticFlowSource source(decor, entry);
    const CFlowSettings settings = MakeSettings(decor, entry);
    entry.lines.clear();
    CFlowState state;
    const int32_t start = decor.indentHead + decor.indentAll + decor.indentHeadExtra;
    CFlowEngine::Restart(state, decor.horizontal ? start : 0, decor.horizontal ? 0 : start);
    CFlowEngine engine(settings, source, state, entry.lines);
    engine.Flow(0, source.Count());
    return state.total;
}

void AlignStaticEntry(CDecorStaticText& decor, CStaticTextEntry& entry, const CIntRect& flowRect) {
    CStaticFlowSource source(decor, entry);
    const CFlowSettings settings = MakeSettings(decor, entry);
    // The union of the line boxes starts at the first line's start, so its
    // right and bottom edges are the extents the lines align against.
    AlignFlowLines(settings, source, entry.lines, 0, flowRect.right, flowRect.bottom);
    for (const auto& element : entry.elements) {
        if (IsStaticItem(*element)) {
            auto& item = static_cast<CStaticItemElement&>(*element);
            item.box = item.flow.finalBox;
        }
    }
}
