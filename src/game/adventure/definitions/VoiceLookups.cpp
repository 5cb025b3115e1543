// The voice tables' lookups; the file reader is in VoiceFileReader.cpp.
#include "core/ErrorBox.h"
#include "game/adventure/definitions/CVoiceDefinitions.h"

namespace {

[[noreturn]] void SyntaxFault(int line) {
    ThrowFatalError(kVoiceDefinitionsFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

[[noreturn]] void InternalFault(int line) {
    ThrowFatalError(kVoiceDefinitionsFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The callers have already checked the word, so a miss means that the loaded file gave no sample
// for a valid code. The reference stays good until that entry is removed, as Clear does.
const CPath& FindSample(const std::map<int32_t, CPath>& table, int32_t code, int missingLine) {
    const auto found = table.find(code);
    if (found == table.end()) InternalFault(missingLine);
    return found->second;
}

} // namespace

// The match is exact, so "male" gives 0, which the callers treat as an unknown group.
int32_t VoiceGroupCode(const std::string& word) {
    if (word == "Male") return voice_group::kMale;
    if (word == "Female") return voice_group::kFemale;
    if (word == "Other") return voice_group::kOther;
    return 0;
}

void CVoiceDefinitions::Clear() {
    types.clear();
    groups.clear();
    units.clear();
    allUnits.clear();
    for (auto& list : groupUnits) list.clear();
}

const CPath& CVoiceDefinitions::FindType(const std::string& word) const {
    if (word != "Background") SyntaxFault(413);
    return FindSample(types, kBackgroundVoiceType, 73);
}

const CPath& CVoiceDefinitions::FindGroup(const std::string& word) const {
    const int32_t code = VoiceGroupCode(word);
    if (code == 0) SyntaxFault(427);
    return FindSample(groups, code, 83);
}

CVoiceUnitDefinition& CVoiceDefinitions::FindUnit(const std::string& id) {
    const auto found = units.find(id);
    if (found == units.end()) InternalFault(92);
    return found->second;
}

const CVoiceUnitDefinition& CVoiceDefinitions::FindUnit(const std::string& id) const {
    // The cast is sound only while the other overload does nothing but look up.
    return const_cast<CVoiceDefinitions*>(this)->FindUnit(id);
}

void CVoiceDefinitions::AddUnit(CVoiceUnitDefinition unit) {
    // The id and group are taken out first, since the unit is moved away by the insertion and both
    // are needed after it.
    const std::string id = unit.id;
    const int32_t group = unit.group;
    // The first unit of an id wins; returning here also keeps the id from being listed twice.
    if (!units.emplace(id, std::move(unit)).second) return;
    allUnits.push_back(id);
    // The list index is the code minus one, so code 1 goes to groupUnits[0]. A unit with a code
    // outside the range is still found by id and through allUnits.
    if (group >= voice_group::kMale && group <= voice_group::kOther) groupUnits[group - 1].push_back(id);
}
