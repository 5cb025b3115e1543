/*
 * Starts the transition of a flip and closes flips and action blocks. The work is mostly not done
 * here: the executors append calls of script functions to the node's work page and end it with a
 * return step. CAdvFlipStart launches the effect in a script thread, and the two skip executors
 * share AppendSkip, which looks at the count of running threads to decide whether skip hooks are
 * needed. Effects defined by directives are looked up in the node's tables before the built-in
 * names.
 */
#include "game/adventure/player/AdvFlipExecutors.h"

#include "game/adventure/player/AdvEffectCalls.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/AdvSteps.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/campaign/CGameConfig.h"
#include "game/scenes/VoicePlayback.h"
#include "script/runtime/CScriptProgram.h"

#include <cmath>

namespace {

// Source numbers for AdvFault; the two skip numbers are handed to AppendSkip so that a fault in
// the shared code still tells which executor raised it.
constexpr int kFlipStartSource = 40141;
constexpr int kFlipSkipSource = 40139;
constexpr int kActionSkipSource = 40107;

// The closing of a flip or an action block: the skip hooks while effects
// still run in threads (never while a loaded play is replayed), then the
// closing hook.
void AppendSkip(CAdvScriptNode& node, bool enabled, const CCommand& effect, const char* closing, int source) {
    const CPath& support = AdvSupportPath();
    const int32_t threads = node.GetRunningThreadCount();
    if (!enabled || node.GetOwner().IsLoadSkip() || threads <= 0) {
        // The closing hook alone runs as the work page would run it, right
        // after the executor, without a page of steps around it.
        node.CallScriptFunction(support, CCommand(closing));
        return;
    }
    CCodeBlock& page = node.GetWorkPage();
    page.AppendNode(MakeAdvFarCall(support, CCommand("SkipBegin")));
    const CAdvEffectTable& skips = node.GetSkipEffects();
    // The table is asked first, so a defined skip named "Fade" takes precedence over the built-in
    // one.
    if (auto found = skips.find(effect.GetName()); found != skips.end()) {
        CCommand base;
        // A default only: the effect is merged after `base`, so its own `skip` argument would
        // replace this one.
        base.AddStringParam("skip", "Space/SnapshotSkip");
        page.AppendNode(MakeAdvFarCall(found->second.script, MergeEffectArguments(found->second.call, base, effect)));
    } else if (effect.GetName() == "Fade") {
        page.AppendNode(MakeAdvFarCall(support, CCommand("SkipEffect")));
    } else {
        AdvFault(source, 95, "the skip effect \"" + effect.GetName() + "\" is neither Fade nor a defined skip");
    }
    page.AppendNode(MakeAdvFarCall(support, CCommand("SkipEnd")));
    page.AppendNode(MakeAdvFarCall(support, CCommand(closing)));
    CAdvScriptNode::AppendReturnStep(page);
}

// The factor acts as a switch, not a multiplier: a time of 500 becomes 0 with factor 0 and stays
// 500 with any other.
int32_t ScaledTime(int32_t time, int32_t factor) { return factor == 0 ? 0 : time; }

} // namespace

void CAdvFlipStart::Run(CAdvScriptNode& node) const {
    CAdvControl& owner = node.GetOwner();
    if (owner.IsSkip()) {
        // The next frame counts as the first after a stage change, so the
        // skipped flip costs no frame time.
        node.GetScriptHost().YieldFrame();
        return;
    }
    const CGameConfig* config = FindAdvConfig();
    // Without a config, effects count as on and the factor below is 1.
    const bool effects = !config || config->IsADVEffect;
    // Doubles near 10 lie 2^-49 apart, so this tolerance accepts exactly 10.0 and nothing else:
    // 10.0 gives factor 0 and an instant flip, 9.5 gives factor 1 and the full time.
    const int32_t factor = config && std::fabs(config->ActionSpeed - 10.0) < 0x1p-52 ? 0 : 1;
    const CPath& support = AdvSupportPath();
    const std::string step = GetEasingName(m_easing);
    const std::string& name = m_effect.GetName();
    // With effects off the named effect is ignored, so even an unknown name or a Universal flip
    // without a mask passes here without a fault.
    if (!effects) {
        CCodeBlock& page = node.GetWorkPage();
        CCommand low("FlipEffectLow");
        low.AddIntParam("time", ScaledTime(m_time, factor));
        page.AppendNode(MakeAdvThread("@Flip", support, low));
        CAdvScriptNode::AppendReturnStep(page);
        return;
    }
    const CAdvEffectTable& flips = node.GetFlipEffects();
    const auto user = flips.find(name);
    CCommand call;
    CPath script = support;
    if (user != flips.end()) {
        CCommand base;
        base.AddStringParam("old", "Space/SnapshotOld");
        base.AddStringParam("new", "Space/SnapshotNew");
        base.AddIntParam("time", m_time); // a user effect scales its own time
        base.AddStringParam("step", step);
        // The flip's own arguments come last and can override the snapshots, time and step set
        // above.
        call = MergeEffectArguments(user->second.call, base, m_effect);
        script = user->second.script;
    } else {
        // Both keep these defaults for every effect but Universal, and FlipEffect receives them
        // either way.
        int32_t fade = 0;
        std::string mask;
        if (name == "Universal") {
            if (const CCommandParam* param = m_effect.FindParam("fade")) fade = param->GetValue()->GetInt();
            if (const CCommandParam* param = m_effect.FindParam("mask")) mask = param->GetValue()->GetString();
            if (mask.empty()) AdvFault(kFlipStartSource, 131, "a Universal flip needs a mask");
            if (fade < 0) AdvFault(kFlipStartSource, 133, "a Universal flip's fade is negative");
        }
        call = CCommand("FlipEffect");
        call.AddIntParam("time", ScaledTime(m_time, factor));
        call.AddStringParam("effect", name);
        call.AddStringParam("universal_mask", mask);
        call.AddIntParam("universal_fade", fade);
        call.AddStringParam("step", step);
    }
    CCodeBlock& page = node.GetWorkPage();
    // The call of FlipStart is placed ahead of the thread step, so the hook comes before the
    // effect in the page.
    page.AppendNode(MakeAdvFarCall(support, CCommand("FlipStart")));
    page.AppendNode(MakeAdvThread("@Flip", script, call));
    CAdvScriptNode::AppendReturnStep(page);
}

void CAdvFlipSkip::Run(CAdvScriptNode& node) const {
    AppendSkip(node, m_skipEnabled != 0, m_skipEffect, "FlipEnd", kFlipSkipSource);
}

void CAdvActionSkip::Execute(CAdvScriptNode& node) {
    AppendSkip(node, m_skipEnabled != 0, m_skipEffect, "ActionEnd", kActionSkipSource);
}
