/*
 * Answers a support script's questions about the story's texts. Calls that need the story reach it
 * through NodeOf, which first builds any line still deferred. For a tail, TextTail or MessageTail
 * takes the text's end in its own coordinates, ToNode carries it up to the node and Rounded makes
 * it an integer. AddMessageBuiltins ties names to functions for whichever map it is given.
 */
#include "game/adventure/player/AdvMessageBuiltins.h"

#include "decor/CDecor.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "graphics/draw/CDrawState.h"
#include "script/runtime/BuiltinSignature.h"
#include "text/decor/CDecorText.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <cmath>

namespace {

using CheckFn = CTableFunction::CheckFn;
using CallFn = CTableFunction::CallFn;

CModuleMap& Map() {
    static CModuleMap map;
    return map;
}

// The node the calling script runs in: the module's root decor.
CAdvScriptNode& NodeOf(CDecor* rootDecor) {
    // The cast also gives null for a null root, so both cases fault here.
    auto* node = dynamic_cast<CAdvScriptNode*>(rootDecor);
    if (!node) AdvFault(kAdvBuiltinSource, 0, "a story built-in outside a story");
    // The built-ins read the message window: a line a fast-forward recorded
    // is built first.
    if (node->HasDeferredLine()) node->ApplyDeferredSets();
    return *node;
}

// A point of `decor` in the node's own coordinates.
void ToNode(CDecor* decor, CDecor* node, double& x, double& y) {
    // Each level applies the decor's own transform, then the one its parent gives that child; the
    // order matters once scaling is involved. The node's own transform is left out. With plain
    // shifts of 10 for the text and 100 for its layer, x = 5 becomes 115.
    for (CDecor* at = decor; at && at != node; at = at->GetParent()) {
        CDrawState local;
        at->GetLocalTransform(local);
        local.TransformPoint(x, y);
        if (CDecor* parent = at->GetParent()) {
            CDrawState layer;
            parent->ComposeChildLayer(*at, layer);
            layer.TransformPoint(x, y);
        }
    }
}

int32_t Rounded(double value) {
    // Written as a negation so that NaN, which fails every comparison, also ends here instead of
    // reaching lround. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (value >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(std::lround(value));
}

// The tail of the current text (a Text decor) or of the message window's
// text (a DynamicText decor), in the node's coordinates.
void TextTail(CAdvScriptNode& node, double& x, double& y, int line) {
    CDecor* text = node.GetCurrentText();
    // The class check is what makes the static_cast below valid. CallIsExistText makes the same
    // test, so a script can ask first and avoid the fault.
    if (!text || text->GetClassId() != kClassText) AdvFault(kAdvBuiltinSource, line, "no current text");
    int32_t tx = 0, ty = 0;
    static_cast<CDecorText*>(text)->TailPosition(tx, ty);
    x = tx, y = ty;
    ToNode(text, &node, x, y);
}

void MessageTail(CAdvScriptNode& node, double& x, double& y, int line) {
    CDecor* text = node.FindByPath("System/Message/Text");
    if (!text || text->GetClassId() != kClassDynamicText)
        AdvFault(kAdvBuiltinSource, line, "no message text \"System/Message/Text\"");
    static_cast<CDecorDynamicText*>(text)->GetEndPosition(x, y);
    ToNode(text, &node, x, y);
}

// Both coordinates are always computed, since a transform on the way up may mix them; `Vertical`
// picks the one returned. `Line` is only what a fault reports.
template <void (*Tail)(CAdvScriptNode&, double&, double&, int), bool Vertical, int Line>
void CallTail(CVariant& result, CScriptHost&, CDecor* rootDecor, const std::vector<CVariant>&) {
    double x = 0, y = 0;
    Tail(NodeOf(rootDecor), x, y, Line);
    result.SetInt(Rounded(Vertical ? y : x));
}

void CallIsExistText(CVariant& result, CScriptHost&, CDecor* rootDecor, const std::vector<CVariant>&) {
    CDecor* text = NodeOf(rootDecor).GetCurrentText();
    result.SetBool(text && text->GetClassId() == kClassText);
}

void CallClearText(CVariant& result, CScriptHost&, CDecor* rootDecor, const std::vector<CVariant>&) {
    NodeOf(rootDecor).ClearCurrentText();
    result.SetVoid();
}

void CallIsModeCinema(CVariant& result, CScriptHost&, CDecor* rootDecor, const std::vector<CVariant>&) {
    result.SetBool(NodeOf(rootDecor).IsCinema());
}

void CallGetMessageBack(CVariant& result, CScriptHost&, CDecor*, const std::vector<CVariant>& arguments) {
    // Needs no node, so it also answers outside a story. The argument is read without a test
    // because the registered signature demands one string.
    result.SetString(GetFilePathRegistry().adventure.FindMessageWindow(arguments[0].GetString()).file.GetText());
}

} // namespace

void AddMessageBuiltins(CModuleMap& map) {
    // In CheckCodes the first code is the result's type and the rest are the arguments'.
    auto add = [&map](const char* name, CheckFn check, CallFn call, bool changesState) {
        map.Register(name, std::make_unique<CTableFunction>(check, call, changesState));
    };
    add("IsExistText", CheckCodes<kTypeBool>, CallIsExistText, false);
    add("ClearText", CheckCodes<kTypeVoid>, CallClearText, true);
    add("GetTextTailX", CheckCodes<kTypeInt>, CallTail<TextTail, false, 118>, false);
    add("GetTextTailY", CheckCodes<kTypeInt>, CallTail<TextTail, true, 143>, false);
    add("GetMessageTailX", CheckCodes<kTypeInt>, CallTail<MessageTail, false, 168>, false);
    add("GetMessageTailY", CheckCodes<kTypeInt>, CallTail<MessageTail, true, 193>, false);
    add("IsModeCinema", CheckCodes<kTypeBool>, CallIsModeCinema, false);
    add("GetMessageBack", CheckCodes<kTypeString, kTypeString>, CallGetMessageBack, false);
}

const CModuleMap& RegisterMessageBuiltins() {
    // The map is a static, so the returned reference stays good between calls.
    Map().RegisterOnce(AddMessageBuiltins);
    return Map();
}
