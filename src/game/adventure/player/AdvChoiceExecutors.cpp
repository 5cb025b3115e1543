/*
 * Carries out the choice, sound and backlog commands of an adventure script. A select filters its
 * choices by condition, then either follows the only one left or puts a control on the node for
 * each and starts the support script's selection; the share data remembers what was offered and
 * picked. Sound commands work on a channel of a sound group and can cross-fade. While a saved game
 * is replayed up to its position (load skip), the backlog commands do nothing and sounds start
 * without a fade. Share data and backlog may be absent, and are then passed over.
 */
#include "game/adventure/player/AdvChoiceExecutors.h"

#include "core/Easing.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/AdvErrors.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/CAdvPlayer.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CShareData.h"
#include "game/scenes/VoicePlayback.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "sound/script/SoundCommands.h"
#include "widget/CControl.h"

namespace {

constexpr int kSelectSource = 40165;
// Where a sound that fades out makes room for its successor on a channel.
constexpr int32_t kFadingChannelOffset = 10000;

// A choice without a condition is visible. Otherwise the result must be a bool and true: a
// condition giving the int 1 hides its choice.
bool IsVisible(CAdvScriptNode& node, const CAdvSelectChoice& choice) {
    if (choice.condition.IsEmpty()) return true;
    CVariant value;
    node.GetScriptHost().Evaluate(value, choice.condition);
    return value.GetCode() == kTypeBool && value.GetBool();
}

} // namespace

// With one visible choice nothing is shown: it is recorded, the running frame moves on by its
// branch offset and the player is told its path. With several, the items are created first and
// "SelectStart" is called last, so the script finds them in place.
void CAdvSelect::Execute(CAdvScriptNode& node) {
    std::vector<const CAdvSelectChoice*> visible;
    for (const CAdvSelectChoice& choice : m_choices) {
        if (IsVisible(node, choice)) visible.push_back(&choice);
    }
    if (visible.empty()) AdvFault(kSelectSource, 104, "no choice of the select is visible");
    // Records key on the script the node plays, so that every copy of a
    // page shares its marks.
    const CPath& script = node.GetStoryPath();
    CShareData* share = FindAdvShare();
    if (visible.size() == 1) {
        const CAdvSelectChoice& only = *visible.front();
        if (share) share->MarkSelectChoice(script, m_number, only.number);
        node.AdvanceRunningFrame(only.branchOffset);
        if (CAdvPlayer* player = node.GetOwner().GetPlayer()) player->OnChoice(only.path);
        return;
    }
    const CSelectRecord* record = share ? share->FindSelectRecord(script, m_number) : nullptr;
    // Copied: marking the shown items below changes the record.
    const CSelectRecord before = record ? *record : CSelectRecord();
    // An item counts as new only if something was picked here before. With 1 picked and 1 and 2
    // offered earlier, a choice 3 appearing now is new and 1 is selected; on a first visit none is
    // new.
    const bool known = record && !before.picked.empty();
    const int32_t total = static_cast<int32_t>(visible.size());
    for (int32_t i = 0; i < total; ++i) {
        const CAdvSelectChoice& choice = *visible[static_cast<size_t>(i)];
        CCommand command(choice.item);
        // The position among the visible choices, not the choice's own number: if only choices 1
        // and 3 are visible they get 0 and 1, with a total of 2. The records keep using
        // choice.number.
        command.AddIntParam("number", i);
        command.AddIntParam("total", total);
        command.AddBoolParam("selected", before.picked.count(choice.number) != 0);
        command.AddBoolParam("new", known && before.offered.count(choice.number) == 0);
        auto control = std::make_unique<CControl>(0, 0, 200, AdvSupportPath(), command);
        // Clears away whatever an earlier run left under this path before the new control takes
        // it.
        node.DestroyByPath(choice.path);
        node.AddChild(choice.path, control.get());
        // Given up only after AddChild has returned, so an exception in it still frees the
        // control.
        CControl* attached = control.release();
        attached->Activate();
        attached->Show();
        if (share) share->MarkSelectChoice(script, m_number, choice.number);
    }
    CCommand start("SelectStart");
    start.AddIntParam("item_num", total);
    node.CallScriptFunction(AdvSupportPath(), start);
}

void CAdvSelectItem::Execute(CAdvScriptNode& node) {
    (void)node;
    if (CShareData* share = FindAdvShare()) share->MarkSelectItem(m_script, m_select, m_item);
}

// Plays a sound on its group's channel, replacing the one there. With a fade time the old sound
// moves to a second channel and fades out while the new one fades in.
void CAdvSoundPlay::Execute(CAdvScriptNode& node) {
    // Heard for the music gallery even with the sound off.
    if (m_group == 3 && !m_id.empty()) MarkMusicIdHeard(m_id);
    if (!IsSoundAvailable()) return;
    CSoundManager* sounds = node.GetScriptHost().GetSoundManager();
    CSoundGroup* group = sounds ? sounds->GetGroup(m_group) : nullptr;
    if (!group) return;
    if (m_group == 3) {
        CScriptSound* playing = group->GetSound(m_channel);
        // The same file already playing in group 3 runs on without a restart; this command's
        // volume, pan and fade are then not applied.
        if (playing && playing->IsPlayingFlag() && playing->GetSound().GetPath().Equals(m_path)) return;
    }
    const bool loop = m_loop != 0;
    // Added in 64 bits, so a channel near INT32_MAX cannot overflow; if the sum does not fit, the
    // sound is played without a fade. Channel 2 fades out on 10002.
    const int64_t fadingChannel = int64_t{m_channel} + kFadingChannelOffset;
    if (m_fadeTime > 0 && !node.GetOwner().IsLoadSkip() && fadingChannel <= INT32_MAX) {
        const int32_t fading = static_cast<int32_t>(fadingChannel);
        // A sound still fading from the last change goes first, so fades
        // never pile up; the one leaving now stops when its fade ends.
        group->DeleteSound(fading);
        if (group->GetSound(m_channel)) {
            // Swapping frees the channel for the new sound without stopping the old one.
            group->SwapSounds(m_channel, fading);
            if (CScriptSound* leaving = group->GetSound(fading)) {
                leaving->ApplyCommand(
                    CSoundStopCommand(static_cast<uint32_t>(m_fadeTime), FindEasingByName("DecSin")));
            }
        }
        group->LoadSound(m_channel, m_path);
        // Starts silent, as the fade command below brings it up to m_volume over the same time the
        // old sound takes to leave.
        group->PlaySound(m_channel, loop, 0.0, m_pan, m_frequency);
        if (CScriptSound* sound = group->GetSound(m_channel)) {
            sound->ApplyCommand(
                CSoundFadeCommand(m_volume, false, static_cast<uint32_t>(m_fadeTime), FindEasingByName("AccSin")));
        }
        return;
    }
    group->LoadSound(m_channel, m_path);
    group->PlaySound(m_channel, loop, m_volume, m_pan, m_frequency);
}

void CAdvLogBorder::Execute(CAdvScriptNode& node) {
    if (node.GetOwner().IsLoadSkip()) return;
    if (CBackLog* backlog = FindAdvBackLog()) backlog->AddBorder(GetAdvBackLogMeasure());
}

void CAdvLogText::Execute(CAdvScriptNode& node) {
    if (node.GetOwner().IsLoadSkip()) return;
    CBackLog* backlog = FindAdvBackLog();
    if (!backlog) return;
    // A line without a speaker is logged as bare text, one with a speaker as an entry under that
    // id.
    if (m_speakerId.empty()) {
        backlog->AddText(GetAdvBackLogMeasure(), m_text);
    } else {
        backlog->AddEntry(GetAdvBackLogMeasure(), {m_speakerId}, "Default", m_text, nullptr);
    }
}

// A replayed title or clear is in the loaded backlog already: done again,
// it would stand twice or wipe the lines logged after it.
void CAdvLogTitle::Execute(CAdvScriptNode& node) {
    if (node.GetOwner().IsLoadSkip()) return;
    if (CBackLog* backlog = FindAdvBackLog()) backlog->AddTitle(GetAdvBackLogMeasure(), m_episode);
}

void CAdvLogClear::Execute(CAdvScriptNode& node) {
    if (node.GetOwner().IsLoadSkip()) return;
    if (CBackLog* backlog = FindAdvBackLog()) backlog->Clear();
}
