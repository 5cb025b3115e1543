/*
 * Decides whether the voices of a text line are heard and at what volume, and starts them together
 * in one sound group. Characters and files arrive as parallel lists, where index i of one belongs
 * to index i of the other. StartVoicePlayback applies the reading mode first, then looks for an
 * audible voice, and only then stops the old sounds and starts the new ones. ComputeVoiceVolume
 * supplies the volume both for that look ahead and for the playback itself, so the two agree on
 * what counts as silent.
 */
#include "game/scenes/VoicePlayback.h"

#include "core/CSystemConfig.h"
#include "core/ErrorBox.h"
#include "game/api/GameFamilies.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/CGameConfig.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "sound/CSoundVoice.h"
#include "sound/script/CScriptSound.h"
#include "sound/script/CSoundGroup.h"
#include "sound/script/CSoundManager.h"

#include <algorithm>
#include <limits>

namespace {
[[noreturn]] void VoiceFault(int line) {
    ThrowFatalError(kGameSceneFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

bool HasFile(const std::string& file) { return !file.empty() && file != "None"; }

void RequirePairs(const std::vector<std::string>& characters, const std::vector<std::string>& files, int line) {
    if (characters.size() != files.size()) VoiceFault(line);
}

const CVoiceSetting& GroupSetting(const CGameConfig& config, int32_t group) {
    switch (group) {
    case voice_group::kMale: return config.maleGroup;
    case voice_group::kFemale: return config.femaleGroup;
    case voice_group::kOther: return config.otherGroup;
    default: VoiceFault(2488);
    }
}

double CharacterVolume(CFilePathRegistry& story, const CGameConfig& config, const std::string& character, bool apply) {
    return ComputeVoiceVolume(story, config, story.FindCharacterVoice(character), apply);
}
} // namespace

// Without `apply` the function returns before the group is looked up, so a group outside the three
// known ones faults only when settings are applied. With it the three volumes multiply: own 0.5,
// definition 0.8 and group 0.5 give 0.2.
double ComputeVoiceVolume(CFilePathRegistry& story, const CGameConfig& config, const std::string& unit, bool apply) {
    const CVoiceUnitDefinition& definition = story.voices.FindUnit(unit);
    if (!apply) return definition.volume;
    const CVoiceSetting& group = GroupSetting(config, definition.group);
    CVoiceSetting own;
    if (!group.play || !config.FindVoiceSetting(unit, own) || !own.play) return 0.0;
    return own.volume * definition.volume * group.volume;
}

bool HasPlayableVoice(const std::vector<std::string>& characters, const std::vector<std::string>& files) {
    // A line spoken without a voice keeps its speaker and no file: it has
    // nothing to replay, and the backlog asks this of every line the
    // pointer passes.
    if (files.empty()) return false;
    // The length check comes before the sound check, so mismatched lists fault even where no sound
    // can be played.
    RequirePairs(characters, files, 2313);
    return IsSoundAvailable() && std::any_of(files.begin(), files.end(), HasFile);
}

int32_t StartVoicePlayback(CSoundManager* sounds, const CAdvControl* control, const std::vector<std::string>& characters,
                           const std::vector<std::string>& files) {
    if (!IsSoundAvailable() || files.empty()) return 0;
    RequirePairs(characters, files, 2341);
    CSoundGroup* voice = sounds ? sounds->GetVoiceGroup() : nullptr;
    CSoundGroup* group = voice ? voice->FindChildGroup("System") : nullptr;
    if (!group) VoiceFault(2351);
    CFilePathRegistry& story = Story();
    const CGameConfig& config = UserData().config;
    if (control) {
        // Skipping stops what is still playing, unlike a line without an audible voice, which
        // leaves it alone.
        if (control->IsSkip()) {
            group->Clear();
            return 0;
        }
        switch (config.VoicePlay) {
        case 1: group->Clear(); return 0;
        case 2:
            // Mode 2 silences auto reading only at a speed other than 1.0; at normal speed or in
            // manual reading it acts like mode 3.
            if (control->IsAuto() && control->GetAutoSpeed() != 1.0) {
                group->Clear();
                return 0;
            }
            break;
        case 3: break;
        default: VoiceFault(2385);
        }
        // A line none of whose voices would be heard leaves the voice still
        // playing from the line before.
        bool audible = false;
        for (size_t i = 0; i < files.size() && !audible; ++i) {
            audible = HasFile(files[i]) && CharacterVolume(story, config, characters[i], true) != 0.0;
        }
        if (!audible) return 0;
    }
    // Clearing comes before the volume test, so a line read with the voice volume at 0 still ends
    // the previous voice.
    group->Clear();
    if (GetSystemConfig().settings.VoiceVolume == 0) return 0;
    const bool apply = control ? true : config.IsDetailLogVoice;
    uint32_t longest = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!HasFile(files[i])) continue;
        const double volume = CharacterVolume(story, config, characters[i], apply);
        if (volume == 0.0) continue;
        // The list index is the sound's handle, so voices of one line do not replace each other.
        // Skipped entries leave gaps: "None" followed by a real file loads only handle 1.
        const int handle = static_cast<int>(std::min<size_t>(i, std::numeric_limits<int>::max()));
        group->LoadSound(handle, CPath(files[i]));
        // The voices start together, so the line lasts as long as its longest one: 1200 and 3400
        // ms give 3400.
        if (CScriptSound* sound = group->GetSound(handle)) longest = std::max(longest, sound->GetVoice().GetLength());
        group->PlaySound(handle, false, volume, 0.0, 1.0);
    }
    return static_cast<int32_t>(std::min<uint32_t>(longest, std::numeric_limits<int32_t>::max()));
}
