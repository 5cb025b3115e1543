/*
 * Keeps the standard line-break sets as strings of one character each and hands flow settings
 * pointers to them, not copies.
 */
#include "text/flow/LineBreakRules.h"

#include "core/SjisString.h"

namespace {
std::set<std::string> Split(const char* characters) {
    std::set<std::string> set;
    SjisSplitChars(characters, set);
    return set;
}
} // namespace

const std::set<std::string>& StandardNoLineHead() {
    // Built on the first call and kept until the program ends, so the pointers stored in
    // CFlowCharClass stay valid.
    static const std::set<std::string> set =
        Split("、。，．・：；？！゛゜ヽヾゝゞ々ー―‐〜…‥）〕］｝〉》」』】’”"
              "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
              "％‰℃°′″"
              ",.:;?!)]}%");
    return set;
}

const std::set<std::string>& StandardNoLineEnd() {
    static const std::set<std::string> set = Split("（〔［｛〈《「『【‘“([{");
    return set;
}

bool StandardBreakAllowed(const std::string* before, const std::string* after) {
    if (after && StandardNoLineHead().count(*after)) return false;
    return !(before && StandardNoLineEnd().count(*before));
}

void ApplyStandardLineBreaks(CFlowSettings& s) {
    // A single class of the decor's own, even just a hang class, keeps the standard rules out
    // altogether.
    if (s.forbidHead.HasMembers() || s.forbidTail.HasMembers() || s.forbidHang.HasMembers()) return;
    s.forbidHead = CFlowCharClass{&StandardNoLineHead(), nullptr, kStandardBreakReach};
    s.forbidTail = CFlowCharClass{&StandardNoLineEnd(), nullptr, kStandardBreakReach};
    s.forbidHeadMode = kForbidHeadEvict;
}
