/*
 * Resolves the story's voice words, unit ids and character names through lookup tables, and
 * records which gallery items have been used. A failed voice lookup ends in a fatal error rather
 * than a null result, so callers get a usable reference. Type and group words become integer codes
 * first, and the codes then select the sample path. The marking functions all pass through one
 * filter against the tracked sets.
 */
#include "game/api/StoryRegistry.h"

#include "core/ErrorBox.h"
#include "game/campaign/CShareData.h"

namespace {

[[noreturn]] void SyntaxFault(int line) {
    ThrowFatalError(kVoiceDefinitionsFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

[[noreturn]] void InternalFault(int line) {
    ThrowFatalError(kVoiceDefinitionsFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// Returns a reference into the table itself, valid only while that entry exists; missingLine is
// the line number the error reports.
const CPath& FindSample(const std::map<int32_t, CPath>& table, int32_t code, int missingLine) {
    const auto found = table.find(code);
    if (found == table.end()) InternalFault(missingLine);
    return found->second;
}

void MarkTracked(std::set<std::string>& marks, const std::set<std::string>& tracked, const std::string& key) {
    if (tracked.count(key)) marks.insert(key);
}

} // namespace

int32_t VoiceGroupCode(const std::string& word) {
    if (word == "Male") return voice_group::kMale;
    if (word == "Female") return voice_group::kFemale;
    if (word == "Other") return voice_group::kOther;
    return 0;
}

const CPath& CStoryVoiceDefinitions::FindType(const std::string& word) const {
    if (word != "Background") SyntaxFault(413);
    return FindSample(types, kBackgroundVoiceType, 73);
}

const CPath& CStoryVoiceDefinitions::FindGroup(const std::string& word) const {
    const int32_t code = VoiceGroupCode(word);
    // Stops an unknown word here, so code 0 is never looked up in groups.
    if (code == 0) SyntaxFault(427);
    return FindSample(groups, code, 83);
}

CVoiceUnitDefinition& CStoryVoiceDefinitions::FindUnit(const std::string& id) {
    const auto found = units.find(id);
    if (found == units.end()) InternalFault(92);
    return found->second;
}

void CStoryVoiceDefinitions::AddUnit(CVoiceUnitDefinition unit) {
    // Copied before the unit is moved from, since both are still needed for the lists.
    const std::string id = unit.id;
    const int32_t group = unit.group;
    // With a duplicate id the first definition stays and the lists gain no second entry.
    if (!units.emplace(id, std::move(unit)).second) return;
    allUnits.push_back(id);
    // Codes 1 to 3 map to indexes 0 to 2, so kFemale (2) goes to groupUnits[1]; a unit with
    // another code is listed only in allUnits.
    if (group >= voice_group::kMale && group <= voice_group::kOther) groupUnits[group - 1].push_back(id);
}

const std::string& CStoryRegistry::FindCharacterVoice(const std::string& character) const {
    const auto found = characterVoices.find(character);
    if (found == characterVoices.end()) {
        ThrowFatalError(kAdvDefinitionsFile, 120, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    return found->second;
}

void MarkGraphicsIdUsed(CShareData& share, const CGalleryTracking& gallery, const std::string& id) {
    MarkTracked(share.graphicsIds, gallery.graphicsIds, id);
}

void MarkMusicIdUsed(CShareData& share, const CGalleryTracking& gallery, const std::string& id) {
    MarkTracked(share.musicIds, gallery.musicIds, id);
}

void MarkGraphicsFileUsed(CShareData& share, const CGalleryTracking& gallery, const CPath& path) {
    MarkTracked(share.graphicsFiles, gallery.graphicsFiles, path.GetKeyString());
}

void MarkMusicFileUsed(CShareData& share, const CGalleryTracking& gallery, const CPath& path) {
    MarkTracked(share.musicFiles, gallery.musicFiles, path.GetKeyString());
}
