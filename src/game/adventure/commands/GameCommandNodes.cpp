// What the game's commands do when they run.
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "decor/CDecor.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/InstantCommands.h"
#include "game/adventure/commands/DecorBuilders.h"
#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/api/GameFamilies.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"
#include "script/value/CCommand.h"

namespace {

// Source numbers for DepthFault, one for each kind of Create command that checks its depth.
constexpr int kCharCreateFile = 40007;
constexpr int kFaceCreateFile = 40009;
constexpr int kSpriteCreateFile = 40011;

// Commands receive a general script host, but the builders and the sound commands need the scene
// itself. The cast fails with a box instead of returning null, so callers use the reference
// unchecked.
CGameScene& SceneOf(CScriptHost& host) {
    auto* scene = dynamic_cast<CGameScene*>(&host);
    if (!scene) {
        SetErrorCause("a game command (CreateChar, CreateFace, CreateSprite, CreateBack, a sound load or PlayVoice) runs "
                      "outside a game scene: only the scripts of game scenes and their stories may use them");
        ThrowFatalError(kGameCommandsFile, 40, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    return *scene;
}

// The new decor's depth: raised among its equals when it has it already,
// else set and re-sorted among its parent's children.
void PlaceDepth(CDecor& decor, CDecor& parent, int32_t depth) {
    // A new character with z "Intact" already has 1000 from its builder and is raised among its
    // equals; one with z 500 takes the other branch. A face was given its z by ResolveFaceLayout
    // and so is raised too.
    if (decor.GetDepth() == depth) {
        CDecor::RaiseWithinDepth(&parent, &decor);
    } else {
        CDecor::ChangeChildDepth(&decor, depth, &parent);
    }
}

// Attaches under the name (a decor there goes first), activates, then the
// origin and an instant move; registers the path in the scene's name set.
CDecor& AttachCreated(CGameScene& scene, CDecor& parent, const std::string& name, std::unique_ptr<CDecor> decor,
                      const CVariant& x, const CVariant& y, const CVariant& ox, const CVariant& oy, bool regist,
                      const char* request) {
    // From here the raw pointer is handed to the parent's tree. DestroyByPath removes the decor
    // that held the name, so callers must have read its position and depth beforehand and must not
    // touch their pointer to it afterwards.
    CDecor* raw = decor.release();
    parent.DestroyByPath(name);
    parent.AddChild(name, raw);
    raw->Activate();
    raw->Show();
    raw->ApplyCommand(CSetOriginCommand(ox, oy, false));
    raw->ApplyCommand(CMoveCommand(0, x, y, false, false, 1, false, nullptr));
    // The order carries the decor's path from the scene, which exists only once the decor has been
    // added to its parent.
    if (regist) {
        CCommand order(request);
        order.AddStringParam("name", raw->GetPathRelativeTo(&scene));
        scene.ExecuteSystemOrder(order);
    }
    return *raw;
}

// Does not return, so the GetInt calls after the checks see an integer.
[[noreturn]] void DepthFault(int sourceFile, int line) {
    SetErrorCause("z must be an integer when the decor is made");
    ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// A measure for entries added without the backlog scene's: the entry is
// kept, its layout left to when it is shown.
class CUnmeasured : public CBackLogMeasure {
public:
    // The measuring methods return a height of 0 and leave the layouts they are given untouched.
    int32_t MeasureMessage(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
                           const std::string&, bool, CBackLogLayout&, CBackLogLayout&) override {
        return 0;
    }
    int32_t MeasureTitle(const std::string&, CBackLogLayout&) override { return 0; }
    int32_t MeasureText(const std::string&, bool, CBackLogLayout&) override { return 0; }
    int32_t MeasureBorder(CBackLogLayout&) override { return 0; }
    std::string FindEpisodeLogLogo(const std::string&) override { return std::string(); }
};

bool IsWordIntact(const CVariant& value) { return value.GetCode() == kTypeString && value.GetString() == "Intact"; }

// One voice of a unit in the "System" group under "Voice", at the unit's
// volume with the configuration's settings; the voices playing stop first.
void StartUnitVoice(CSoundManager* sounds, const std::string& unit, const std::string& file) {
    // An empty file or "None" returns before the group is cleared, so a voice already playing goes
    // on.
    if (!IsSoundAvailable() || file.empty() || file == "None") return;
    CSoundGroup* voice = sounds ? sounds->GetVoiceGroup() : nullptr;
    CSoundGroup* group = voice ? voice->FindChildGroup("System") : nullptr;
    if (!group) return;
    // Cleared before the volume is known: a unit whose volume is 0 still silences the previous
    // voice, though nothing new is loaded.
    group->Clear();
    const double volume = ComputeVoiceVolume(Story(), UserData().config, unit, true);
    if (volume == 0.0) return;
    // Slot 0 is free because the group was just emptied, so at most one voice is held in it.
    group->LoadSound(0, CPath(file));
    group->PlaySound(0, false, volume, 0.0, 1.0);
}

} // namespace

void CCreateBackCommand::ExecuteOnScene(CScriptHost& host, CDecor& parent) const {
    CGameScene& scene = SceneOf(host);
    // The node is const and may run again, so the origins are resolved in copies and the stored
    // words stay as compiled.
    CVariant originX = ox, originY = oy;
    // No depth is handled here: the builder leaves the background at 0, and the depth command that
    // CompileCreateBack appends after this node sets the z.
    std::unique_ptr<CDecor> decor = CreateBackDecor(obj, scene, originX, originY);
    AttachCreated(scene, parent, name, std::move(decor), x, y, originX, originY, regist, "AddBack");
}

void CCreateCharCommand::ExecuteOnScene(CScriptHost& host, CDecor& parent) const {
    CGameScene& scene = SceneOf(host);
    // Working copies, since the builders write their results into them. The existing decor is
    // looked up before anything is attached, because both the builder and the "Intact" values
    // depend on it.
    CVariant px = x, py = y, depth = z, originX = ox, originY = oy;
    CDecor* existing = parent.FindChild(name);
    std::unique_ptr<CDecor> decor;
    const CResourceEntry* entry = nullptr;
    if (face) {
        // An empty obj asks for the character's "Default" face.
        decor = CreateFaceDecor(obj.empty() ? std::string("Default") : obj, entry, scene, id);
        // No face is a valid outcome, for example with "None". Nothing is attached then, and a
        // decor already under the name stays.
        if (!decor) return;
        ResolveFaceLayout(*decor, px, existing, py, depth, originX, originY, entry);
        // A face takes no depth from an existing decor, so its z must already be an integer here.
        if (depth.GetCode() != kTypeInt) DepthFault(kFaceCreateFile, 95);
    } else {
        decor = CreateCharDecor(obj, scene, existing, id, px, py, depth, originX, originY);
        // "Intact" on a name already in use keeps that decor's depth.
        if (depth.IsEmpty() && existing) depth = MakeIntVariant(existing->GetDepth());
        if (depth.GetCode() != kTypeInt) DepthFault(kCharCreateFile, 94);
    }
    // This must come before AttachCreated, which destroys the existing decor. For a new name the
    // builder has already replaced "Intact". Example: replacing a character at x 320 with x
    // "Intact" puts the new one at 320.
    if (existing) {
        if (IsWordIntact(px)) px = MakeFloatVariant(existing->GetX());
        if (IsWordIntact(py)) py = MakeFloatVariant(existing->GetY());
    }
    CDecor& attached = AttachCreated(scene, parent, name, std::move(decor), px, py, originX, originY, regist,
                                     face ? "AddFace" : "AddChar");
    PlaceDepth(attached, parent, depth.GetInt());
}

void CCreateSpriteCommand::ExecuteOnScene(CScriptHost& host, CDecor& parent) const {
    CGameScene& scene = SceneOf(host);
    CVariant px = x, py = y, depth = z, originX = ox, originY = oy;
    CDecor* existing = parent.FindChild(name);
    // Follows the same steps as the character branch above: build, take depth and position from
    // the decor being replaced, attach, then place the depth.
    std::unique_ptr<CDecor> decor = CreateSpriteDecor(obj, scene, existing, px, py, depth, originX, originY);
    // An empty depth comes from "Intact" on a name in use, so the old sprite's depth is carried
    // over, not the 1000 a new one gets.
    if (depth.IsEmpty() && existing) depth = MakeIntVariant(existing->GetDepth());
    if (depth.GetCode() != kTypeInt) DepthFault(kSpriteCreateFile, 90);
    if (existing) {
        if (IsWordIntact(px)) px = MakeFloatVariant(existing->GetX());
        if (IsWordIntact(py)) py = MakeFloatVariant(existing->GetY());
    }
    CDecor& attached = AttachCreated(scene, parent, name, std::move(decor), px, py, originX, originY, regist, "AddSprite");
    PlaceDepth(attached, parent, depth.GetInt());
}

void CSoundLoadCommand::ExecuteOnScene(CScriptHost& host, CDecor& parent) const {
    (void)parent;
    CGameScene& scene = SceneOf(host);
    // Heard for the music gallery even while sound is off.
    if (group == 3 && !sound.empty()) MarkMusicIdHeard(sound);
    if (!IsSoundAvailable()) return;
    CSoundManager* sounds = scene.GetSoundManager();
    CSoundGroup* target = sounds ? sounds->GetGroup(group) : nullptr;
    if (!target) return;
    // Only music is spared a reload; an effect on the same channel is deleted and loaded afresh.
    // The music must be the same file and still playing, so a stopped piece is loaded again.
    if (group == 3) {
        // The music already playing in the channel plays on.
        if (CScriptSound* playing = target->GetSound(ch)) {
            if (playing->GetSound().GetPath().GetKeyString() == file.GetKeyString() && playing->IsPlayingFlag()) return;
        }
    }
    // The channel is emptied before the new file goes in, and the result is looked up again
    // because loading may leave no sound there.
    target->DeleteSound(ch);
    target->LoadSound(ch, file);
    if (CScriptSound* loaded = target->GetSound(ch)) loaded->SetLoadVolume(1.0);
}

void CPlayVoiceCommand::ExecuteOnScene(CScriptHost& host, CDecor& parent) const {
    (void)parent;
    CGameScene& scene = SceneOf(host);
    // The id chooses the voice unit whose volume applies; the scene's sound manager may be null,
    // which StartUnitVoice handles.
    StartUnitVoice(scene.GetSoundManager(), id, voice.GetText());
}

void CLogCommand::ExecuteOnAdvHost(CAdvCommandHost& host) const {
    // While a load is skipping ahead, no entries are added to the backlog.
    if (host.IsLoadSkip()) return;
    CUnmeasured unmeasured;
    CBackLogMeasure* measure = host.GetBackLogMeasure();
    CBackLog& backlog = UserData().current.backlog;
    // 101 is a border and 102 a text, the values CompileLogBorder and CompileLogText store.
    // Another type would add nothing.
    if (type == 101) {
        (void)backlog.AddBorder(measure ? *measure : unmeasured);
    } else if (type == 102) {
        backlog.AddText(measure ? *measure : unmeasured, text);
    }
}

void CWaitVoiceCommand::ExecuteOnAdvHost(CAdvCommandHost& host) const {
    // Runs after the wait node that CompileWaitVoice puts before it. With the setting on, voices
    // are left to play; otherwise the whole voice group is cleared, not just "System".
    if (UserData().config.IsVoiceContinue) return;
    CGameScene* scene = host.GetOwningScene();
    CSoundManager* sounds = scene ? scene->GetSoundManager() : nullptr;
    if (CSoundGroup* voices = sounds ? sounds->GetVoiceGroup() : nullptr) voices->Clear();
}
