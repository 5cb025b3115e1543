#include "game/adventure/player/CAdvGamePlayer.h"

#include "balloon/decor/CDecorBalloon.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/commands/SubStageActions.h"
#include "game/adventure/player/AdvGameData.h"
#include "game/adventure/player/AdvTextExecutors.h"
#include "game/adventure/player/AdvTyping.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/CPlayRecord.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr const char* kSystemScript = "ZELSysMain\\Script\\Adventure.txt";
constexpr uint32_t kReplayStep = 17;
// The wait node id of a choice wait.
constexpr int32_t kChoiceWaitId = 30017;

int32_t BacklogLength() {
    const CBackLog* backlog = FindAdvBackLog();
    return backlog ? static_cast<int32_t>(std::min<size_t>(backlog->entries.size(), INT32_MAX)) : 0;
}

// The four sound groups of the owner's stage, muted while a replay runs.
std::array<CSoundGroup*, 4> StageGroups(CAdvControl& owner) {
    CGameScene* scene = owner.GetOwnerStage();
    CSoundManager* sounds = scene ? scene->GetSoundManager() : nullptr;
    if (!sounds) return {};
    return {sounds->GetSEGroup(), sounds->GetBGMGroup(), sounds->GetVoiceGroup(), sounds->GetSystemGroup()};
}

// Puts back what a replay changed, also when it ends by an exception.
class CReplayGuard {
public:
    CReplayGuard(CAdvControl& owner, bool& replaying, bool& active)
        : m_owner(owner), m_groups(StageGroups(owner)), m_replaying(replaying), m_active(active), m_defer(DeferResourceLoading) {
        DeferResourceLoading = true;
        for (size_t i = 0; i < m_groups.size(); ++i) {
            if (!m_groups[i]) continue;
            m_muted[i] = m_groups[i]->IsMuted();
            m_groups[i]->SetMuteRestart(true);
        }
    }
    ~CReplayGuard() {
        // Sets left recorded by a replay that ended in an error are not
        // built over whatever the story does next.
        if (auto* node = dynamic_cast<CAdvScriptNode*>(m_owner.GetGameStage())) node->ForgetDeferredSets();
        // Restarting the muted sounds brings the music the replay reached
        // back from its beginning.
        for (size_t i = 0; i < m_groups.size(); ++i) {
            if (m_groups[i]) m_groups[i]->SetMuteRestart(m_muted[i]);
        }
        DeferResourceLoading = m_defer;
        m_replaying = false;
        m_active = false;
    }
    void UpdateSounds(uint32_t milliseconds) {
        for (CSoundGroup* group : m_groups) {
            if (group) group->Update(milliseconds);
        }
    }
    CReplayGuard(const CReplayGuard&) = delete;
    CReplayGuard& operator=(const CReplayGuard&) = delete;

private:
    CAdvControl& m_owner;
    std::array<CSoundGroup*, 4> m_groups;
    std::array<bool, 4> m_muted{};
    bool& m_replaying;
    bool& m_active;
    bool m_defer;
};


} // namespace

// ---- Both players ----------------------------------------------------------------

void CAdvPlayerBase::Build(const CPath& script, const CCommand& call) {
    CDecor* root = m_owner.GetRootDecor();
    if (!root) return;
    auto* system = new CSubStage(0, 0, 200, 1280, 720, CPath(kSystemScript), CCommand("Main"));
    root->DestroyByPath("System");
    root->AddChild("System", system);
    system->Activate();
    system->Show();
    BuildGame(script, call);
    // The support stage appears: at once transparent, then faded in.
    system->ApplyCommand(CSubStageValueFade(0.0, 0));
    system->ApplyCommand(CSubStageValueFade(1.0, 300));
}

void CAdvPlayerBase::Replay(const CAdvData& data, bool wholeTree) {
    CSubStage* game = m_owner.GetGameStage();
    if (!game) return;
    m_replaying = true;
    m_replayActive = true;
    if (&data != &m_data) m_data = data;
    m_index = 0;
    CReplayGuard guard(m_owner, m_replaying, m_replayActive);
    CDecor* root = m_owner.GetRootDecor();
    int64_t elapsed = 0;
    while (m_replayActive) {
        if (elapsed >= kReplayLimitMilliseconds) {
            StopReplay();
            break;
        }
        game = m_owner.GetGameStage();
        if (!game) break;
        if (m_owner.IsWaitingForReader()) game->GetScriptHost().EndWait(CVariant());
        if (game->GetScriptHost().IsStoppedConst()) break;
        if (wholeTree && root) {
            root->Update(kReplayStep);
        } else {
            game->Update(kReplayStep);
        }
        guard.UpdateSounds(kReplayStep);
        elapsed += kReplayStep;
    }
    ApplyDeferredSets();
    m_data.position = -1;
}

void CAdvPlayerBase::ApplyDeferredSets() {
    auto* node = dynamic_cast<CAdvScriptNode*>(m_owner.GetGameStage());
    if (!node) return;
    // The line the replay reached is built, or laid out when it was set,
    // while the replay still runs, as it would have been when it was set.
    if (!node->HasDeferredLine()) LayOutReplayedMessage(*node);
    node->ApplyDeferredSets();
}

void CAdvPlayerBase::StopReplay() {
    // The Game stage's waits test their conditions again with its next
    // step, which the replay loop or the frame takes at once.
    m_replayActive = false;
    // What the fast-forward only recorded is built before the story goes
    // on from here.
    ApplyDeferredSets();
}

void CAdvPlayerBase::OnPosition(int32_t segment) {
    if (!m_replaying || m_data.position < 0) return;
    if (static_cast<size_t>(m_index) >= m_data.entries.size() && segment >= m_data.position) StopReplay();
}

void CAdvPlayerBase::OnLabel(int32_t label) {
    CAdvData* record = FindAdvData();
    if (m_replaying && m_replayActive && m_data.position >= 0) {
        const CAdvDataEntry* entry = m_data.GetEntry(m_index);
        if (entry && entry->Kind() == 1 && static_cast<const CAdvDataLabelEntry*>(entry)->value == label) {
            if (record) record->AppendCopy(*entry);
            ++m_index;
            return;
        }
        // The story left the record: from here on it is played, not replayed.
        StopReplay();
    }
    if (record) record->AddLabelEntry(label, BacklogLength());
}

void CAdvPlayerBase::OnChoice(const std::string& itemPath) {
    CAdvData* record = FindAdvData();
    if (m_replaying && m_replayActive && m_data.position >= 0) {
        const CAdvDataEntry* entry = m_data.GetEntry(m_index);
        if (entry && entry->Kind() == 2 && static_cast<const CAdvDataTextEntry*>(entry)->text == itemPath) {
            if (record) record->AppendCopy(*entry);
            ++m_index;
            return;
        }
        // As for labels: from here on the choice is played, and recorded.
        StopReplay();
    }
    if (record) record->AddTextEntry(itemPath, BacklogLength(), true);
}

bool CAdvPlayerBase::CheckReplayStep() {
    if (!m_replaying || !m_replayActive) return false;
    CSubStage* game = m_owner.GetGameStage();
    if (!game || game->GetScriptHost().GetWaitNodeId() != kChoiceWaitId || !game->GetScriptHost().GetCurrentWait()) {
        return false;
    }
    const CAdvDataEntry* entry = m_data.GetEntry(m_index);
    if (entry && entry->Kind() == 2) {
        const std::string& text = static_cast<const CAdvDataTextEntry*>(entry)->text;
        if (game->FindByPath(text)) {
            if (CAdvData* record = FindAdvData()) record->AppendCopy(*entry);
            ++m_index;
            game->GetScriptHost().EndWait(MakeStringVariant(text));
            return true;
        }
    }
    StopReplay();
    return false;
}

double CAdvPlayerBase::GetSpeedFactor() {
    const CGameConfig* config = FindAdvConfig();
    return config ? config->ActionSpeed : 1.0;
}

int32_t CAdvPlayerBase::GetAutoWait() {
    const CGameConfig* config = FindAdvConfig();
    const double actionSpeed = config ? config->ActionSpeed : 1.0;
    const double autoWait = config ? config->AutoWait : 1.0;
    // Long texts and large settings saturate instead of wrapping.
    double text = (static_cast<double>(GetTypingValue()) * GetBaseCharacterMilliseconds() + GetBaseMilliseconds()) *
                  actionSpeed;
    if (!std::isfinite(text)) text = 0.0;
    text = std::clamp(text, 0.0, static_cast<double>(INT32_MAX));
    double result = std::trunc(text) * autoWait;
    if (WaitsOutVoice(text)) result -= text;
    if (std::isnan(result)) return 0;
    return static_cast<int32_t>(std::clamp(result, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// ---- The game player ---------------------------------------------------------------

CAdvScriptNode* CAdvGamePlayer::FindNode() const { return dynamic_cast<CAdvScriptNode*>(m_owner.GetGameStage()); }

void CAdvGamePlayer::BuildGame(const CPath& script, const CCommand& call) {
    CDecor* root = m_owner.GetRootDecor();
    if (!root) return;
    auto* node = new CAdvScriptNode(script, call, m_owner);
    if (const CAdvData* loaded = m_owner.GetLoadedAdvData()) node->SetStartLabel(loaded->name);
    root->DestroyByPath("Game");
    root->AddChild("Game", node);
    node->Activate();
    node->Show();
    // The node runs nothing of itself: the story starts once it is in place.
    node->Start(script, call);
}

void CAdvGamePlayer::ShowWaitIcon(bool show) {
    CSubStage* game = m_owner.GetGameStage();
    if (!game) return;
    const COpaqueCommand fade(100, nullptr, show ? 1.0 : 0.0, false);
    game->ApplyCommandByPath("System/Wait", fade);
}

std::unique_ptr<CImage> CAdvGamePlayer::MakeSnapshot() {
    // The Game stage's own window parts and the face go with the System stage.
    std::vector<std::string> hidden{"System"};
    if (CAdvScriptNode* node = FindNode()) hidden.push_back(node->GetFaceNodeName());
    return DrawAdvSnapshot(m_owner, hidden);
}

int32_t CAdvGamePlayer::GetTypingValue() {
    const CAdvScriptNode* node = FindNode();
    return node ? node->GetTypingValue() : 0;
}

bool CAdvGamePlayer::WaitsOutVoice(double& textMilliseconds) {
    (void)textMilliseconds;
    const CAdvScriptNode* node = FindNode();
    if (!node || !node->IsVoiceStarted() || !node->IsVoiceOutlastingTyping()) return false;
    return m_owner.WaitsForVoice(m_owner.GetAutoSpeed());
}

int32_t CAdvGamePlayer::CompleteTyping() {
    CSubStage* game = m_owner.GetGameStage();
    if (!game) return 0;
    bool messageTyping = false;
    const int32_t finished = FinishTypingTexts(*game, game->FindByPath("System/Message/Text"), messageTyping);
    const CAdvScriptNode* node = FindNode();
    if (messageTyping && node && !node->IsCinema()) {
        game->ApplyCommandByPath("System/Message/Window", COpaqueCommand(0, nullptr, 1.0, false));
    }
    m_owner.WakeScript();
    return finished;
}
