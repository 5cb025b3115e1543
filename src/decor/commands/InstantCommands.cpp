/*
 * Carries out commands that act on a decor at once, without a tween. Each ExecuteOnDecor applies
 * the stored arguments through the decor's own methods and returns false, whether or not anything
 * changed. Requests that do not fit the decor, such as a setting it lacks or a sibling that is not
 * there, are mostly skipped silently. Origin arguments pass through two stages: the Read functions
 * reject bad values as syntax errors, and AnchorValue turns accepted ones into coordinates when
 * the command runs.
 */
#include "decor/commands/InstantCommands.h"

#include "core/Rect.h"
#include "decor/CDecor.h"
#include "decor/DecorSettings.h"
#include "script/runtime/DecorPaths.h"
#include "decor/commands/CommandCompiling.h"

namespace {
// Has the callback shape EvaluateDecorTargets takes. Destruction goes through the parent, so a
// decor without one is left alone.
bool DeleteDecor(CDecor* decor, void* data) {
    (void)data;
    if (CDecor* parent = decor->GetParent()) parent->DestroyChild(decor);
    return true;
}

// One axis of an origin: the words in the order before, centre, after,
// even centre.
struct CAnchorWords {
    const char* before;
    const char* centre;
    const char* after;
    const char* evenCentre;
};
constexpr CAnchorWords kHorizontalAnchors = {"Left", "Center", "Right", "EvenCenter"};
constexpr CAnchorWords kVerticalAnchors = {"Top", "Middle", "Bottom", "EvenMiddle"};

// The new origin along one axis of the reference span [low, high).
double AnchorValue(const CVariant& value, const CAnchorWords& words, int32_t low, int32_t high, int32_t adjust,
                   double current, int wordLine, int typeLine) {
    const int32_t span = high - low;
    switch (value.GetCode()) {
    case kTypeInt: return value.GetInt();
    case kTypeFloat: return value.GetFloat();
    // A share of the span alone: 25 percent of a span of 200 gives 50.
    case kTypePercent: return span * value.GetFloat() * 0.01;
    case kTypeString: {
        const std::string& word = value.GetString();
        if (word == words.before) return low;
        // Centre keeps the half while even centre uses integer division: from 0, a span of 101
        // gives 50.5 and 50.
        if (word == words.centre) return low + span * 0.5;
        // An empty span stays at low; otherwise adjust = -1 would put the origin in front of it.
        // With a width of 100, "Right" is 99 for old decors and 100 for newer ones.
        if (word == words.after) return high == low ? low : high + adjust;
        if (word == words.evenCentre) return low + span / 2;
        if (word == kWordIntact) return current;
        CommandInternalError(kSourceSetOrigin, wordLine);
    }
    default: CommandInternalError(kSourceSetOrigin, typeLine);
    }
}

// Accepts the same types and words as AnchorValue and must be kept in step with it, or a value
// accepted here ends in an internal error there. Numbers are not range-checked.
void CheckAnchor(const CVariant& value, const CAnchorWords& words, int wordLine, int typeLine) {
    switch (value.GetCode()) {
    case kTypeInt:
    case kTypeFloat:
    case kTypePercent: return;
    case kTypeString: {
        const std::string& word = value.GetString();
        if (word == words.before || word == words.centre || word == words.after || word == words.evenCentre ||
            word == kWordIntact) {
            return;
        }
        CommandSyntaxError(kSourceSetOrigin, wordLine);
    }
    default: CommandSyntaxError(kSourceSetOrigin, typeLine);
    }
}
} // namespace

void ReadHorizontalAnchor(const CVariant& value) { CheckAnchor(value, kHorizontalAnchors, 269, 273); }
void ReadVerticalAnchor(const CVariant& value) { CheckAnchor(value, kVerticalAnchors, 296, 300); }

// A string target is a path starting at this decor, and an empty path means the decor itself. It
// may be gone after either call, so nothing here touches it afterwards.
bool CDeleteCommand::ExecuteOnDecor(CDecor& decor) const {
    if (m_target.GetCode() == kTypeString) {
        const std::string& path = m_target.GetString();
        if (path.empty()) {
            DeleteDecor(&decor, nullptr);
        } else {
            decor.DestroyByPath(path);
        }
        return false;
    }
    if (!IsDecorTargetType(m_target.GetType())) CommandInternalError(kSourceDeleteCommand, 77);
    EvaluateDecorTargets(DeleteDecor, m_target, nullptr);
    return false;
}

bool CRenameCommand::ExecuteOnDecor(CDecor& decor) const {
    decor.RenameByPath(m_old, m_new);
    return false;
}

bool CRejoinCommand::ExecuteOnDecor(CDecor& decor) const {
    decor.MoveToParent(m_old, m_new);
    return false;
}

bool CLockCommand::ExecuteOnDecor(CDecor& decor) const {
    decor.Lock();
    return false;
}

bool CUnlockCommand::ExecuteOnDecor(CDecor& decor) const {
    decor.Unlock();
    return false;
}

bool CSetHitModeCommand::ExecuteOnDecor(CDecor& decor) const {
    decor.SetHitMode(m_mode);
    return false;
}

// A relative depth is added to the depth the decor has when the command runs, so running it twice
// moves the decor twice.
bool CSetDepthCommand::ExecuteOnDecor(CDecor& decor) const {
    // The decor's SetDepth raises a decor given its own depth above its
    // equals and re-sorts it otherwise.
    decor.SetDepth(m_relative ? decor.GetDepth() + m_depth : m_depth);
    return false;
}

bool CSetBlendCommand::ExecuteOnDecor(CDecor& decor) const {
    if (CBlendSetting* blend = decor.GetBlendSetting()) blend->Set(m_mode);
    return false;
}

bool CSetSamplingCommand::ExecuteOnDecor(CDecor& decor) const {
    if (CSamplingSetting* sampling = decor.GetSamplingSetting()) sampling->Set(m_sampling != 0);
    return false;
}

bool CSetFlipCommand::ExecuteOnDecor(CDecor& decor) const {
    CFlipSetting* flip = decor.GetFlipSetting();
    if (!flip) return false;
    // Each axis has its own flag, so flipping one leaves the other as it was.
    if (m_setHorizontal) flip->SetFlipX(m_horizontal);
    if (m_setVertical) flip->SetFlipY(m_vertical);
    return false;
}

bool CSetOriginCommand::ExecuteOnDecor(CDecor& decor) const {
    CIntRect reference;
    // Decors below version 600 measure from (0, 0) over their size; later ones use their local
    // rectangle, whose left and top need not be 0.
    const bool old = decor.GetVersion() < 600;
    if (old) {
        int32_t width = 0, height = 0;
        decor.GetSize(width, height);
        reference = CIntRect{0, 0, width, height};
    } else {
        decor.GetLocalRect(reference);
    }
    // Older decors named the last pixel by "Right" and "Bottom".
    const int32_t adjust = old ? -1 : 0;
    // Read before SetOrigin replaces them: they serve the "intact" word and the position shift
    // below.
    const double currentX = -decor.GetOriginOffsetX();
    const double currentY = -decor.GetOriginOffsetY();
    const double ox =
        AnchorValue(m_ox, kHorizontalAnchors, reference.left, reference.right, adjust, currentX, 109, 115);
    const double oy =
        AnchorValue(m_oy, kVerticalAnchors, reference.top, reference.bottom, adjust, currentY, 142, 148);
    // Moves the position by as much as the origin moves, so an unscaled picture stays put: at x =
    // 100, an origin going from 0 to 50 gives x = 150.
    if (m_save) decor.SetPosition(decor.GetX() + ox - currentX, decor.GetY() + oy - currentY);
    decor.SetOrigin(ox, oy);
    return false;
}

bool CSetKeyControlCommand::ExecuteOnDecor(CDecor& decor) const {
    // Decors that cannot take keyboard control are passed over.
    auto* target = dynamic_cast<CKeyControlTarget*>(&decor);
    if (!target) return false;
    target->SetTabOrder(m_tabOrder, m_tabValid);
    target->SetKeyNeighbours(m_left, m_right, m_up, m_down);
    return false;
}

bool CUpdateCommand::ExecuteOnDecor(CDecor& decor) const {
    // A negative time counts as 0; cast directly, -1 would become 4294967295 ms.
    decor.Update(static_cast<uint32_t>(m_time < 0 ? 0 : m_time));
    return false;
}

bool CPlaceBeforeCommand::ExecuteOnDecor(CDecor& decor) const {
    CDecor* parent = decor.GetParent();
    if (!parent) return false;
    auto it = parent->GetChildren().find(m_sibling);
    // The name is looked up among the parent's children only. An unknown name, or the decor's own,
    // leaves the order unchanged.
    if (it == parent->GetChildren().end() || it->second == &decor) return false;
    CDecor::PlaceChildBefore(parent, &decor, it->second);
    return false;
}
