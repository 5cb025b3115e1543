#pragma once
#include "core/CPath.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CExprNode.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CShareData;

// What the game built-ins read of the story data: the voice units with
// their groups and samples, and what the galleries track. The story's own
// reader fills them at start-up; until it does (and in tests) they are
// plain tables, empty or filled by the caller.

// Voice group codes as the voice files write them.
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

// The voice units are also the table the definition files' voice sets name
// their units from.
class CStoryVoiceDefinitions : public CVoiceUnitTable {
public:
    bool HasVoiceUnit(const std::string& id) const override { return units.count(id) != 0; }
    // The sample of a voice type or group by its word; a word outside the
    // known ones is a "Sintax Error", a known one left undefined an
    // "Internal Error" (both of the voice definitions).
    const CPath& FindType(const std::string& word) const;
    const CPath& FindGroup(const std::string& word) const;
    // A unit that is not defined is an "Internal Error".
    CVoiceUnitDefinition& FindUnit(const std::string& id);
    // Stores a unit under its id and appends it to the lists.
    void AddUnit(CVoiceUnitDefinition unit);

    std::map<int32_t, CPath> types;  // by type code
    std::map<int32_t, CPath> groups; // by group code
    std::map<std::string, CVoiceUnitDefinition> units;
    std::vector<std::string> allUnits; // definition order: the settings page's detail list
    std::array<std::vector<std::string>, 3> groupUnits;
};

// The group code of "Male", "Female" or "Other"; 0 for any other word.
int32_t VoiceGroupCode(const std::string& word);

// The pictures and music the galleries track, by id and by file (the
// files by their path key), and whether the gallery is collecting them
// (only while its entry conditions run once at load).
struct CGalleryTracking {
    bool collecting = false;
    std::set<std::string> graphicsIds;
    std::set<std::string> musicIds;
    std::set<std::string> graphicsFiles;
    std::set<std::string> musicFiles;
};

constexpr int kAdvDefinitionsFile = 40045;

struct CStoryRegistry {
    CStoryVoiceDefinitions voices;
    CGalleryTracking gallery;
    // The voice unit each character of the adventures speaks with.
    std::map<std::string, std::string> characterVoices;
    // A character without a definition is the adventure definitions'
    // "Internal Error".
    const std::string& FindCharacterVoice(const std::string& character) const;
};

// Marks in the share data what a gallery tracks, and only that: an id when
// the tracked ids hold it, a file when the tracked files hold its key.
void MarkGraphicsIdUsed(CShareData& share, const CGalleryTracking& gallery, const std::string& id);
void MarkMusicIdUsed(CShareData& share, const CGalleryTracking& gallery, const std::string& id);
void MarkGraphicsFileUsed(CShareData& share, const CGalleryTracking& gallery, const CPath& path);
void MarkMusicFileUsed(CShareData& share, const CGalleryTracking& gallery, const CPath& path);
