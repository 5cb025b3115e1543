// The adventure tables' lookups; the readers are in AdvRowReaders.cpp.
#include "game/adventure/definitions/CAdvDefinitions.h"
#include "game/adventure/definitions/StoryFaults.h"

namespace {

// Answers id lookups over the six adventure tables and empties them. The six Find methods all go
// through one template, so an id that is not in its table ends in the internal fault box instead
// of a null or default result. Callers that can do without an entry ask the matching Has method
// first.
template <class T>
const T& FindIn(const std::map<std::string, std::unique_ptr<T>>& table, const std::string& id, int line) {
    const auto found = table.find(id);
    // While a file is read (a style's base) the box names its place.
    if (found == table.end()) StoryInternalFault(kAdvDefinitionsFile, line, "\"" + id + "\" is not defined");
    // Reached only for a found id, because the dereference relies on the fault call above not
    // returning.
    return *found->second;
}

} // namespace

CAdvDefinitions::CAdvDefinitions() = default;
CAdvDefinitions::~CAdvDefinitions() = default;

// Empties the six tables but leaves `voices` set, so the files can be read again. References
// handed out by the Find methods are dangling afterwards.
void CAdvDefinitions::Clear() {
    se.clear();
    bgm.clear();
    styles.clear();
    characters.clear();
    windows.clear();
    episodes.clear();
}

const CNamedPath& CAdvDefinitions::FindSE(const std::string& id) const { return FindIn(se, id, 95); }
const CNamedPath& CAdvDefinitions::FindBGM(const std::string& id) const { return FindIn(bgm, id, 104); }
const CStyleDefinition& CAdvDefinitions::FindStyle(const std::string& id) const { return FindIn(styles, id, 113); }
const CCharacterDefinition& CAdvDefinitions::FindCharacter(const std::string& id) const {
    return FindIn(characters, id, 122);
}
const CNamedPath& CAdvDefinitions::FindMessageWindow(const std::string& id) const { return FindIn(windows, id, 131); }
const CAdvEpisodeDefinition& CAdvDefinitions::FindEpisode(const std::string& id) const {
    return FindIn(episodes, id, 140);
}
