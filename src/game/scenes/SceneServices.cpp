/*
 * Picks and carries out what a scene asks for: due events, system voices, system music, save
 * thumbnails and the way back to the title. The choosers filter a list of definitions and feed the
 * survivors to a CWeightedChoice, which keeps the positions of the best priority and draws one at
 * the end. PlaySystemVoice and PlaySystemBgm turn a request's word into a situation code, call
 * their chooser and hand the result to a sound group. Rolls and final picks share ProcessRand, so
 * the order of the filters also decides how many draws are used.
 */
#include "game/scenes/SceneServices.h"

#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/ProcessRand.h"
#include "core/Rect.h"
#include "decor/CDecor.h"
#include "decor/DecorTypes.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/CTitleScene.h"
#include "game/scenes/SceneAccess.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/VoicePlayback.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "graphics/pixel/BlitLoops.h"
#include "script/value/CCommand.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundManager.h"

#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kFullWidth = 1280;
constexpr int32_t kFullHeight = 720;

} // namespace

void ScalePictureSmooth(const CImage& source, CImage& dest) {
    const DoubleRect box{0, 0, static_cast<double>(dest.GetWidth()), static_cast<double>(dest.GetHeight())};
    BlitScaledSmooth(PixelSurface(dest), &box, PixelSurface(source), nullptr, nullptr);
}

// The draw runs from 0 to 999. A probability of 0.5 passes for draws 0 to 500, and one of 0 still
// passes for draw 0, because only a strictly greater product fails.
bool CWeightedChoice::PassesRoll(double probability) {
    const int32_t draw = ProcessRand() % 1000;
    return !(draw * 0.001 > probability);
}

// Relies on the caller having dropped lower priorities through IsBelowBest: an equal or lower one
// is appended without a test. With priorities 1, 3, 3 at indexes 0, 1, 2 the list ends as 1, 2.
void CWeightedChoice::Accept(int32_t priority, size_t index) {
    if (priority > m_best) Restart(priority);
    m_list.push_back(index);
}

void CWeightedChoice::Restart(int32_t priority) {
    m_best = priority;
    m_list.clear();
}

int64_t CWeightedChoice::Pick() const {
    if (m_list.empty()) return -1;
    return static_cast<int64_t>(m_list[static_cast<size_t>(ProcessRand()) % m_list.size()]);
}

const CEventDefinition* FindDueEvent(const CDefinitionTable<CEventDefinition>& events, const CEventChoiceRules& rules,
                                     const std::string& key, int32_t timing, bool exactKey, bool criticalOnly) {
    CWeightedChoice choice;
    // Holds every accepted event, even those a later Restart drops from the choice, so the stored
    // indexes keep pointing at the right entries.
    std::vector<const CEventDefinition*> scanned;
    bool critical = criticalOnly;
    for (const auto& [id, pointer] : events) {
        const CEventDefinition& event = *pointer;
        if (event.timing != timing) continue;
        if (!event.repeat && rules.isCleared(id)) continue;
        if (critical && !event.critical) continue;
        if (choice.IsBelowBest(event.priority)) continue;
        if ((exactKey || !event.key.empty()) && event.key != key) continue;
        // The condition is evaluated before the roll, so an event whose condition fails uses no
        // draw.
        if (!rules.conditionHolds(event.condition)) continue;
        if (!CWeightedChoice::PassesRoll(event.rate)) continue;
        // Accept alone clears the list only for a higher priority. Restart also drops ordinary
        // events of the same priority, so after an ordinary 5 a critical 5 stands alone.
        if (event.critical && !critical) {
            critical = true;
            choice.Restart(event.priority);
        }
        choice.Accept(event.priority, scanned.size());
        scanned.push_back(&event);
    }
    const int64_t picked = choice.Pick();
    return picked < 0 ? nullptr : scanned[static_cast<size_t>(picked)];
}

bool ConditionHolds(CGameScene& scene, const CExpression& condition) {
    if (condition.IsEmpty()) return true;
    const CVariant value = scene.EvaluateInScene(condition);
    // The type is checked before GetBool, so a number such as 1 does not count as true.
    return value.GetCode() == kTypeBool && value.GetBool();
}

const CEventDefinition* FindDueEvent(const std::string& key, CGameScene& scene, int32_t timing, bool exactKey,
                                     bool criticalOnly) {
    CGameDataContext& data = GetGameData();
    CPlayData& play = data.GetPlay();
    const CEventChoiceRules rules{[&scene](const CExpression& condition) { return ConditionHolds(scene, condition); },
                                  [&play](const std::string& id) { return play.IsEventClear(id); }};
    return FindDueEvent(data.GetDefinitions().events, rules, key, timing, exactKey, criticalOnly);
}

const CVoiceLineDefinition* ChooseSystemVoice(const std::string& unit, int32_t situation, CGameScene& scene) {
    if (!IsSoundAvailable()) return nullptr;
    const CDefinitionDatabase& definitions = GetGameData().GetDefinitions();
    const std::vector<const CVoiceLineDefinition*>* lines = definitions.FindSituationVoices(situation);
    if (!lines || lines->empty()) return nullptr;
    std::string voiceSet;
    // An empty unit skips the voice set test in the loop, so lines of different sets compete. A
    // unit whose own set is empty ends here rather than matching lines that have none either.
    if (!unit.empty()) {
        voiceSet = definitions.GetUnit(unit).voiceSet;
        if (voiceSet.empty()) return nullptr;
    }
    CWeightedChoice choice;
    for (size_t i = 0; i < lines->size(); ++i) {
        const CVoiceLineDefinition& line = *(*lines)[i];
        if (!unit.empty() && line.voiceSet != voiceSet) continue;
        if (choice.IsBelowBest(line.priority)) continue;
        if (!ConditionHolds(scene, line.condition)) continue;
        if (!CWeightedChoice::PassesRoll(line.rate)) continue;
        choice.Accept(line.priority, i);
    }
    const int64_t picked = choice.Pick();
    return picked < 0 ? nullptr : (*lines)[static_cast<size_t>(picked)];
}

const CBgmDefinition* ChooseSystemBgm(int32_t situation, CGameScene& scene) {
    if (!IsSoundAvailable()) return nullptr;
    const auto* music = GetGameData().GetDefinitions().FindSceneMusic(situation);
    if (!music || music->empty()) return nullptr;
    CWeightedChoice choice;
    for (size_t i = 0; i < music->size(); ++i) {
        const CBgmDefinition& entry = *(*music)[i];
        if (choice.IsBelowBest(entry.priority)) continue;
        if (!ConditionHolds(scene, entry.condition)) continue;
        if (!CWeightedChoice::PassesRoll(entry.rate)) continue;
        choice.Accept(entry.priority, i);
    }
    const int64_t picked = choice.Pick();
    return picked < 0 ? nullptr : (*music)[static_cast<size_t>(picked)].get();
}

void PlaySystemVoice(CGameScene& scene, const CCommand& request) {
    std::string kind;
    std::string unit;
    int32_t channel = 0;
    bool keep = false;
    GetParams(request, {ParamString("kind", kind), ParamString("unit", unit), ParamInt("channel", channel),
                        ParamBool("continue", keep), ParamEnd()});
    const int32_t situation = VoiceSituationCode(kind);
    if (situation == 0) {
        // 0 is the code for an unknown word. The cause is set first because SceneFault does not
        // return.
        SetErrorCause("PlaySystemVoice: no voice situation is named \"" + kind + "\"");
        SceneFault(kGameSceneFile, 2741);
    }
    const CVoiceLineDefinition* line = ChooseSystemVoice(unit, situation, scene);
    if (!line) return;
    const std::string& voiceUnit = GetGameData().GetDefinitions().GetVoiceSet(line->voiceSet).config;
    // Stays at full volume when the voice set names no config, or when the story or the user's
    // records are absent.
    double volume = 1.0;
    if (!voiceUnit.empty()) {
        CGameDataContext& data = GetGameData();
        CFilePathRegistry* story = data.FindStory();
        CUserData* user = data.FindUserData();
        if (story && user) volume = ComputeVoiceVolume(*story, user->config, voiceUnit, true);
    }
    // Leaves before Clear, so a voice muted to 0 does not cut off the ones already in the group.
    if (volume == 0.0) return;
    CSoundGroup* voices = ::GetSoundManager().GetVoiceGroup();
    if (!voices) return;
    if (!keep) voices->Clear();
    TraceScene(TraceSceneName(scene) + " voice " + line->voice.GetText());
    voices->LoadSound(channel, line->voice);
    voices->PlaySound(channel, false, volume, 0.0, 1.0);
}

void PlaySystemBgm(CGameScene& scene, const CCommand& request) {
    std::string kind;
    float volume = 100.0f;
    GetParams(request, {ParamString("kind", kind), ParamPercent("volume", volume), ParamEnd()});
    const int32_t situation = BgmSceneCode(kind);
    if (situation == 0) {
        SetErrorCause("PlaySystemBGM: no music situation is named \"" + kind + "\"");
        SceneFault(kGameSceneFile, 2864);
    }
    const CBgmDefinition* music = ChooseSystemBgm(situation, scene);
    if (!music) return;
    CSoundGroup* bgm = ::GetSoundManager().GetBGMGroup();
    if (!bgm) return;
    CScriptSound* sound = bgm->HasSound(0) ? bgm->GetSound(0) : nullptr;
    // A matching path whose sound is not playing skips the load and goes straight to PlaySound
    // with the requested volume. When the same music is already playing, the request ends below
    // and its volume is not applied.
    if (!sound || !sound->GetSound().GetPath().Equals(music->music)) {
        bgm->LoadSound(0, music->music);
        sound = bgm->GetSound(0);
    } else if (sound->IsPlayingFlag()) {
        return; // the same music goes on
    }
    TraceScene(TraceSceneName(scene) + " music " + music->music.GetText());
    bgm->PlaySound(0, true, volume / 100.0, 0.0, 1.0);
}

void ReduceThumbnail(const CImage& full, CImage& thumbnail, int32_t width, int32_t height) {
    CImage half;
    CImage quarter;
    if (half.CreateForOverwrite(kFullWidth / 2, kFullHeight / 2) != 0 ||
        quarter.CreateForOverwrite(kFullWidth / 4, kFullHeight / 4) != 0 ||
        thumbnail.CreateForOverwrite(width, height) != 0)
        return;
    // Bilinear filtering blends only the nearest source pixels, so a big reduction in one step
    // would skip many. 1280 × 720 goes to 640 × 360, then 320 × 180, and the last step covers what
    // is left.
    ScalePictureSmooth(full, half);
    ScalePictureSmooth(half, quarter);
    ScalePictureSmooth(quarter, thumbnail);
}

void MakeThumbnail(CDecor& decor, CImage& thumbnail, int32_t width, int32_t height) {
    CImage full;
    if (full.CreateFilled(kFullWidth, kFullHeight, 0xFFFFFFFFu) != 0) return;
    const CDrawState identity;
    const CIntRect clip{0, 0, kFullWidth, kFullHeight};
    decor.DrawTree(full, identity, &clip, kComposeNormal);
    ReduceThumbnail(full, thumbnail, width, height);
}

void MakeThumbnailWithout(CDecor& root, std::initializer_list<const char*> hidden, CImage& thumbnail, int32_t width,
                          int32_t height) {
    std::vector<std::pair<CDecor*, double>> cleared;
    for (const char* name : hidden) {
        CDecor* decor = root.FindByPath(name);
        if (!decor) continue;
        cleared.emplace_back(decor, decor->GetOpacity());
        decor->SetOpacity(0.0);
    }
    MakeThumbnail(root, thumbnail, width, height);
    // Restored in reverse so that a decor named twice ends right: its records are, say, 0.8 and
    // then 0.0, and going backwards puts 0.8 back last.
    for (auto it = cleared.rbegin(); it != cleared.rend(); ++it) it->first->SetOpacity(it->second);
}

void GoTitle(CGameScene& scene) {
    CStageManager* manager = scene.GetManager();
    if (!manager) return;
    // Suspended stages mean this scene was called from another, so it returns a value to its
    // caller and creates no title.
    if (manager->GetSuspendedCount() != 0) {
        TraceScene(TraceSceneName(scene) + " returns GoTitle");
        (void)manager->PopStage("GoTitle");
        return;
    }
    // Made before anything is saved or replaced, so when the allocation fails the scene simply
    // goes on.
    auto* title = new (std::nothrow) CTitleScene(true);
    if (!title) return;
    TraceScene("replace " + TraceSceneName(scene) + " -> Title");
    // The play ends here (its ending, or the way back from a menu): what it
    // opened since its last save (the ending's pictures and trophy) is
    // written now, not only when the program ends, so a run killed at the
    // title keeps it.
    if (HasGameData()) {
        if (CUserData* user = GetGameData().FindUserData()) (void)SaveUserData(*user);
    }
    (void)scene.ReplaceKeepingCarriedDecors(title);
}
