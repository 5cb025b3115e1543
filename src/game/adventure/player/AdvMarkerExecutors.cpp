/*
 * Runs a story's markers and hooks against the script node. Page starts and ends pass the owner
 * the same four values, first to check the text read and later to mark it, while labels go to the
 * owner's player. The hooks run nothing themselves but hand the node a support-script function to
 * call.
 */
#include "game/adventure/player/AdvMarkerExecutors.h"

#include "core/BaseFolder.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/CAdvPlayer.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/campaign/CGameConfig.h"
#include "game/scenes/VoicePlayback.h"

// `text` is not compared: once built, the path changes only with the base folder, so each `kept`
// must serve a single text.
const CPath& AdvKeptPath(CAdvKeptPath& kept, const char* text) {
    const std::string& base = GetBaseFolder();
    if (kept.path.GetText().empty() || kept.base != base) {
        kept.base = base;
        kept.path = CPath(text);
    }
    return kept.path;
}

const CPath& AdvSupportPath() {
    // One copy per thread, so rebuilding it needs no lock.
    thread_local CAdvKeptPath t_kept;
    return AdvKeptPath(t_kept, kAdvSupportScript);
}

void CAdvPageStart::Run(CAdvScriptNode& node) const {
    CAdvControl& owner = node.GetOwner();
    owner.CheckTextRead(m_script.GetText(), m_version, m_page, m_segment);
    // Stored before the owner hears the position: its handlers read it.
    node.SetPosition(m_segment);
    owner.SetAdvPosition(m_segment);
}

void CAdvPageEnd::Run(CAdvScriptNode& node) const {
    node.GetOwner().MarkTextRead(m_script.GetText(), m_version, m_page, m_segment);
}

void CAdvLabel::Run(CAdvScriptNode& node) const {
    if (node.PassesLabelAgain(m_number)) return;
    if (CAdvPlayer* player = node.GetOwner().GetPlayer()) player->OnLabel(m_number);
}

void CAdvCallHook::Execute(CAdvScriptNode& node) { node.CallScriptFunction(m_script, m_call); }

void CAdvClearHook::Execute(CAdvScriptNode& node) {
    node.CallScriptFunction(AdvSupportPath(), CCommand("Clear"));
}

void CAdvActionBegin::Execute(CAdvScriptNode& node) {
    node.CallScriptFunction(AdvSupportPath(), CCommand("ActionBegin"));
}

void CAdvFlipBegin::Run(CAdvScriptNode& node) const {
    if (node.GetOwner().IsSkip()) return;
    const CGameConfig* config = FindAdvConfig();
    // With no configuration installed the effects count as on.
    if (config && !config->IsADVEffect) return;
    node.CallScriptFunction(AdvSupportPath(), CCommand("FlipBegin"));
}
