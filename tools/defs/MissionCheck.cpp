/*
 * Checks the loaded missions for ones the player could not staff, would find without a story or
 * could not reach on the map. CheckMissions first builds three lookups from the database and the
 * folder: the text lines that mention missions, the units that can join with their skills, and the
 * spots that actions show. It then walks the missions in their own order and tests each against
 * these lookups and the team search. What rules a mission out goes into the faults, what is only
 * doubtful or odd into the notes. The database is only read.
 */
#include "MissionCheck.h"
#include "TeamSearch.h"

#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/defs/CountryDefinitions.h"
#include "game/defs/UnitDefinitions.h"
#include "script/value/CVariant.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The lines of the definition files, to say where a mission is written.
// Ids are compared as the bytes the files hold (CP932 on both sides).
class CMissionLines {
public:
    explicit CMissionLines(const fs::path& folder) {
        const fs::path define = folder / "ZELGame" / "Define";
        std::error_code ec;
        // Without this folder no lines are collected, and Where falls back to the mission's id.
        if (!fs::is_directory(define, ec)) return;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(define, ec)) {
            if (entry.path().extension() == ".txt") files.push_back(entry.path());
        }
        // Directory order is unspecified; sorting keeps the lines in file name order, so the first
        // match in Where does not change from run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::string line;
            int number = 0;
            // Only the lines that open a mission entry are kept: a file of
            // millions of other lines is read through, not held.
            while (std::getline(in, line)) {
                // Skipped lines count too, so the number matches what an editor shows. It starts
                // again at 1 for each file.
                ++number;
                // A rough filter that may keep lines that open no mission; Where does the exact
                // match. Both words must stand on the same line.
                if (line.find("mission") != std::string::npos && line.find("id") != std::string::npos) {
                    m_lines.push_back({file.filename().string(), number, line});
                }
            }
        }
    }
    // "ZELGame/Define/FILE line N" of the mission entry, or the mission's
    // id alone when no file holds it (a packed folder).
    std::string Where(const CMissionDefinition& mission) const {
        // The closing quote is part of the pattern, so the id M1 does not match a line holding
        // M10.
        const std::string direct = "id = \"" + mission.id + "\"";
        std::string spotted;
        // Tests whether the id begins with the spot's id. With spot A1 and mission A1_2 the
        // pattern becomes id = "[Spot]_2".
        if (mission.id.rfind(mission.spot, 0) == 0) {
            spotted = "id = \"[Spot]" + mission.id.substr(mission.spot.size()) + "\"";
        }
        for (const CLine& line : m_lines) {
            // The [Spot] form can read the same at several spots, so such a line must also hold
            // this spot's id in quotes. The full id needs no second test.
            const bool found = line.text.find(direct) != std::string::npos ||
                               (!spotted.empty() && line.text.find(spotted) != std::string::npos &&
                                line.text.find("\"" + mission.spot + "\"") != std::string::npos);
            if (found) return "ZELGame/Define/" + line.file + " line " + std::to_string(line.number);
        }
        return "the mission " + mission.id;
    }

private:
    struct CLine {
        std::string file;
        int number;
        std::string text;
    };
    std::vector<CLine> m_lines;
};

using CLevels = CSkillLevels;

// The units a play can have: the player's country's from the start, those a
// succession brings and those a clear action hands over.
std::map<std::string, CLevels> UnitsThePlayerCanHave(const CDefinitionDatabase& database) {
    std::set<std::string> players;
    for (const auto& [id, country] : database.countries) {
        if (country->initialState.relation == 1) players.insert(id);
    }
    std::set<std::string> ids;
    for (const auto& [id, unit] : database.units) {
        if (players.count(unit->initialState.country.Get())) ids.insert(id);
    }
    for (const auto& [id, succession] : database.successions) {
        // A succession may name no unit; the empty id is kept out of the set.
        if (!succession->unit.empty()) ids.insert(succession->unit);
    }
    auto joiners = [&](const std::vector<CCommand>& actions) {
        for (const CCommand& action : actions) {
            const CCommandParam* unit = action.GetName() == "英雄獲得" ? action.FindParam("id") : nullptr;
            // The type is tested before the text is read; an id that is not a string adds no unit.
            if (unit && unit->GetValue()->GetType().GetCode() == kTypeString) ids.insert(unit->GetValue()->GetString());
        }
    };
    for (const auto& [id, mission] : database.missions) joiners(mission->action);
    for (const auto& [id, event] : database.events) joiners(event->action);
    std::map<std::string, CLevels> units;
    for (const std::string& id : ids) {
        const auto unit = database.units.find(id);
        // An id without a unit definition is dropped here, so a mission needing it is reported as
        // needing someone who never joins. The levels are those of the unit's initial state;
        // growth during play is not counted.
        if (unit != database.units.end()) units[id] = unit->second->initialState.skills.Get();
    }
    return units;
}

// The spots a clear action shows (スポット表示 by the spot's id, 都市表示 by
// its city's): a hidden spot of no map group is shown by nothing else.
std::set<std::string> SpotsShownByActions(const CDefinitionDatabase& database) {
    std::set<std::string> spots;
    auto shown = [&](const std::vector<CCommand>& actions) {
        for (const CCommand& action : actions) {
            const bool spot = action.GetName() == "スポット表示";
            if (!spot && action.GetName() != "都市表示") continue;
            const CCommandParam* id = action.FindParam("id");
            if (!id || id->GetValue()->GetType().GetCode() != kTypeString) continue;
            const std::string& name = id->GetValue()->GetString();
            if (spot) {
                spots.insert(name);
            } else if (const auto city = database.cities.find(name); city != database.cities.end()) {
                // City ids are turned into spot ids, so the set can be searched with a mission's
                // spot whichever action showed it. An unknown city adds nothing.
                spots.insert(city->second->spot);
            }
        }
    };
    for (const auto& [id, mission] : database.missions) shown(mission->action);
    for (const auto& [id, event] : database.events) shown(event->action);
    return spots;
}

// The skills in the order the skill file defines them, as a mission lists them.
std::string SkillText(const CMissionDefinition& mission) {
    std::string text;
    for (const std::string& skill : mission.needSkillKinds) {
        // The kinds give the order and the map the levels. at() throws for a kind missing from the
        // map, so both must hold the same skills. Two skills read like "bow:2, sword:4".
        text += (text.empty() ? "" : ", ") + skill + ":" + std::to_string(mission.needSkills.at(skill));
    }
    return text;
}

bool HasStory(const CDefinitionDatabase& database, const CMissionDefinition& mission) {
    return std::any_of(database.events.begin(), database.events.end(), [&](const auto& pair) {
        const CEventDefinition& event = *pair.second;
        // An event with an empty script does not count as a story, even when its key and timing
        // fit.
        return event.key == mission.id && event.timing == EventTiming::kMissionMain && !event.script.IsEmpty();
    });
}

} // namespace

CMissionFindings CheckMissions(const CDefinitionDatabase& database, const fs::path& folder) {
    CMissionFindings findings;
    const CMissionLines lines(folder);
    const std::map<std::string, CLevels> units = UnitsThePlayerCanHave(database);
    const std::set<std::string> shownSpots = SpotsShownByActions(database);
    std::vector<const CMissionDefinition*> missions;
    for (const auto& [id, mission] : database.missions) missions.push_back(mission.get());
    std::sort(missions.begin(), missions.end(),
              [](const CMissionDefinition* a, const CMissionDefinition* b) { return a->order < b->order; });
    for (const CMissionDefinition* mission : missions) {
        const std::string where = lines.Where(*mission) + ": the mission " + mission->id;
        const auto spot = database.spots.find(mission->spot);
        // These point into the units map, which stays unchanged while the missions are checked.
        std::vector<const CLevels*> required;
        bool heroesJoin = true;
        for (const std::string& unit : mission->needUnits) {
            const auto found = units.find(unit);
            if (found == units.end()) {
                findings.faults.push_back(where + " needs the unit " + unit + ", who never joins the player");
                // Each missing unit gets its own fault, and the team search is then skipped, since
                // the required team cannot be formed anyway.
                heroesJoin = false;
            } else {
                required.push_back(&found->second);
            }
        }
        if (heroesJoin && (!mission->needSkills.empty() || !required.empty())) {
            std::vector<const CLevels*> others;
            for (const auto& [id, levels] : units) {
                // Required units are passed separately, so they are left out here and none is
                // offered twice. With units A, B and C and a mission needing B, required holds B
                // and others holds A and C.
                if (!mission->needUnits.count(id)) others.push_back(&levels);
            }
            const std::string asks =
                where + " asks " + SkillText(*mission) + " of at most " + std::to_string(mission->unitLimit) + " units";
            switch (SearchTeam(mission->needSkills, required, others, mission->unitLimit)) {
            case ETeamSearch::kReached:
                break;
            case ETeamSearch::kOutOfReach:
                findings.faults.push_back(asks + ", which no team of the units the player can have reaches");
                break;
            case ETeamSearch::kUndecided:
                // An undecided search proves nothing either way, so it is a note and not a fault.
                findings.notes.push_back(asks + ": too many units for the check to decide whether a team reaches it");
                break;
            }
        }
        // Missions of other types get no note when they lack a story.
        const bool runsStory = mission->type == MissionType::kQuest || mission->type == MissionType::kEvent ||
                               mission->type == MissionType::kEventInvade;
        if (runsStory && !HasStory(database, *mission)) {
            findings.notes.push_back(where + " has no story at its run (no MissionMain event with a script): it ends "
                                             "as soon as it starts");
        }
        // The test against end() must come first, because the next ones read through the iterator.
        // The note needs all of it: the spot starts hidden, belongs to no group and is shown by no
        // action.
        if (spot != database.spots.end() && !spot->second->initialState.visible && spot->second->group.empty() &&
            !shownSpots.count(mission->spot)) {
            findings.notes.push_back(where + " is at the spot " + mission->spot + ", which the map never shows");
        }
    }
    return findings;
}
