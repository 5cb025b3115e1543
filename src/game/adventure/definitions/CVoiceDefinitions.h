#pragma once
#include "core/CPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CExprNode.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The voices of the story: the speakers whose lines have voice (each in the
// group Male, Female or Other, with a default volume, a name plate, a sample
// and a rule for the configuration screen) and the samples per voice type
// and group. Read once at start-up from the file of the "Voice" row.

namespace voice_group {
constexpr int32_t kMale = 1, kFemale = 2, kOther = 3;
} // namespace voice_group
constexpr int32_t kBackgroundVoiceType = 2;
constexpr int kVoiceDefinitionsFile = 40064;

// One speaker whose lines have voice.
struct CVoiceUnitDefinition {
    std::string id;
    int32_t group = voice_group::kOther;
    double volume = 1.0; // 0 to 1
    std::string name;
    CPath namePlate;
    CPath sample;
    bool visible = true;
    std::string condition; // when not visible: a bool expression deciding it
    // The condition compiled at its first use, kept for the later ones.
    CExpression compiledCondition;
};

// The group code of "Male", "Female" or "Other"; 0 for any other word.
int32_t VoiceGroupCode(const std::string& word);

// The voice units are also the table the definition files' voice sets name
// their units from.
class CVoiceDefinitions : public CVoiceUnitTable {
public:
    bool HasVoiceUnit(const std::string& id) const override { return units.count(id) != 0; }
    // Reads one voice file into the tables (they are not emptied first);
    // every fault is a box of source 40064.
    void Load(const CPath& path);
    void Clear();

    // The sample of a voice type or group by its word; a word outside the
    // known ones is a "Sintax Error", a known one left undefined an
    // "Internal Error".
    const CPath& FindType(const std::string& word) const;
    const CPath& FindGroup(const std::string& word) const;
    // A unit that is not defined is an "Internal Error".
    CVoiceUnitDefinition& FindUnit(const std::string& id);
    const CVoiceUnitDefinition& FindUnit(const std::string& id) const;
    // Stores a unit under its id and appends it to the lists (an id already
    // stored is left as it is).
    void AddUnit(CVoiceUnitDefinition unit);

    std::map<int32_t, CPath> types;  // by type code
    std::map<int32_t, CPath> groups; // by group code
    std::map<std::string, CVoiceUnitDefinition> units;
    std::vector<std::string> allUnits; // file order: the settings page's detail list
    std::array<std::vector<std::string>, 3> groupUnits; // file order, Male, Female, Other
};
