// The ruby readings of a built text entry, as Text decor children.
#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "graphics/text/CFont.h"
#include "text/decor/CDecorText.h"
#include "text/flow/CFlowEngine.h"
#include "text/static/CDecorStaticText.h"
#include "text/static/StaticLayout.h"

namespace {
// Does not return, so callers may use the value they have just checked without another branch.
[[noreturn]] void InternalError(int line) {
    ThrowFatalError(kSourceStaticRuby, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Measures the reading in the ruby font, lets PlaceRubyBox turn that and the base boxes into a
// rectangle, then makes the child there. The reading must not be empty, since its first and last
// characters are measured singly.
void MakeChild(CDecorStaticText& decor, const CStaticRubyBeginElement& ruby, const CFontStyle& style,
               const CRubyPlacement& base) {
    if (decor.rubySize < 1) InternalError(103);
    CTextStyle rubyStyle;
    // The base text's font is copied first, then face and size are replaced; the other way round
    // the copy would overwrite both.
    rubyStyle.Font() = style;
    rubyStyle.face = decor.rubyFace;
    rubyStyle.size = decor.rubySize;
    const bool h = decor.horizontal;
    const CFont font(decor.GetVersion(), true);
    CRubyPlacement placement = base;
    font.MeasureText(rubyStyle, h, true, ruby.reading, placement.width, placement.height);
    placement.characters = SjisCharCount(ruby.reading);
    int32_t w = 0, hh = 0;
    font.MeasureText(rubyStyle, h, true, SjisCharAtIndex(ruby.reading, 0), w, hh);
    // The extent runs along the line: a first character 12 wide and 20 high gives 12 in horizontal
    // text and 20 in vertical.
    placement.firstExtent = h ? w : hh;
    font.MeasureText(rubyStyle, h, true, SjisLastChar(ruby.reading), w, hh);
    placement.lastExtent = h ? w : hh;
    const CIntRect box = PlaceRubyBox(placement, h, decor.GetVersion(), decor.rubyOffset, decor.rubySize);

    auto* child = new CDecorText(box.left, box.top, 0, box.right - box.left, box.bottom - box.top, ruby.reading);
    child->SetVersion(decor.GetVersion());
    child->notifyHost = false;
    child->fixedWrap = false;
    child->horizontal = h;
    if (h) {
        child->lineAlignH = CDecorText::kAlignJustFit;
    } else {
        child->lineAlignV = CDecorText::kAlignJustFit;
    }
    CTextStyle childStyle;
    childStyle.Font() = rubyStyle.Font();
    childStyle.effect = 1;
    childStyle.interval = 0;
    childStyle.speed = 0;
    childStyle.sound = CPath();
    child->baseStyle = childStyle;
    child->SetBlendMode(decor.GetBlendMode());
    child->SetSmooth(decor.IsSmooth());
    child->SetScriptPath(decor.scriptPath);
    decor.AddChild(ruby.childName, child);
    child->Activate();
    child->Show();
}
} // namespace

// Needs the item boxes from the layout. One pass tracks the current style and the open group,
// where a null `ruby` means none is open. The child is made at the group's last base item, with
// the style in force there.
void MakeRubyChildren(CDecorStaticText& decor, CStaticTextEntry& entry) {
    const auto start = decor.styles.find(entry.styleKey);
    if (start == decor.styles.end()) InternalError(26);
    const CFontStyle* style = &start->second;
    const CStaticRubyBeginElement* ruby = nullptr;
    CRubyPlacement base;
    int32_t collected = 0;
    for (const auto& element : entry.elements) {
        switch (element->Kind()) {
        case EStaticElement::Style: style = &static_cast<const CStaticStyleElement&>(*element).style; break;
        case EStaticElement::RubyBegin:
            ruby = &static_cast<const CStaticRubyBeginElement&>(*element);
            // Every group starts from a fresh placement, so no box or count carries over from the
            // one before.
            base = CRubyPlacement();
            base.baseCount = ruby->baseCount;
            collected = 0;
            break;
        case EStaticElement::Character:
        case EStaticElement::Picture: {
            // Items outside a group are passed over, and a group with a base count of 0 never
            // takes one.
            if (!ruby || collected >= base.baseCount) break;
            // Boxes relative to the decor: the entry's position added.
            CIntRect box = static_cast<const CStaticItemElement&>(*element).box;
            box = CIntRect{box.left + entry.positionX, box.top + entry.positionY, box.right + entry.positionX,
                           box.bottom + entry.positionY};
            // With a base count of 1 the same box becomes both first and last.
            if (collected == 0) base.first = box;
            base.all = UnionRect(base.all, box);
            ++collected;
            if (collected == base.baseCount) {
                base.last = box;
                // An empty reading still closes its group but gets no child.
                if (SjisCharCount(ruby->reading) > 0) MakeChild(decor, *ruby, *style, base);
                ruby = nullptr;
            }
            break;
        }
        // Line breaks and ruby ends change nothing here: a group closes by its count, so its base
        // may run across lines.
        default: break;
        }
    }
}
