/*
 * Turns a play and the share collection into plain text, so that two states can be compared as
 * strings. A line starts with its kind, and with an id where the record has one, followed by "
 * name=value" parts that Field, Number and Join build. Both dump functions only read their
 * argument and keep nothing between calls. Lists come out in their container's order, so a mere
 * reordering shows as a difference. The play's dump is a selection: the selected mission and its
 * members, the mission clear counts and the continued action count are not in it, so a change
 * there goes unseen.
 */
#include "game/campaign/PlayDump.h"

#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"

#include <cstdio>
#include <list>
#include <set>
#include <vector>

namespace {
// Items are joined by commas inside brackets: "a" and "b" give "[a,b]", and an empty container
// gives "[]". Ids are written as they are, without escaping.
template <class Container>
std::string Join(const Container& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return "[" + text + "]";
}

// "%g" keeps six significant digits and drops trailing zeros, so 1.50 prints as "1.5" and 1.0 as
// "1". Rates that differ only beyond the sixth digit print alike.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The leading space lets fields be chained directly after the head of a record.
std::string Field(const char* name, const std::string& value) { return std::string(" ") + name + "=" + value; }
// Flags such as a unit's `used` land here too and print as 0 or 1.
std::string Field(const char* name, int64_t value) { return Field(name, std::to_string(value)); }
} // namespace

std::string DumpPlay(const CPlayData& play) {
    const CPlayerBlock& p = play.player;
    std::string text = "play" + Field("turn", play.turn) + Field("countryTurn", play.countryTurn) +
                       Field("country", p.country) + Field("money", p.money) + Field("ap", p.actionPointNow) + "/" +
                       std::to_string(p.actionPointMax) + Field("mode", p.playMode) +
                       Field("rates", Number(play.allPowerRate) + "," + Number(play.modeRate) + "," +
                                          Number(play.incomeRate)) +
                       Field("items", Join(p.items)) + Field("lineUp", Join(p.lineUpItems)) +
                       Field("lastClear", play.lastClearMission) + "\n";
    for (const auto& [id, country] : play.countries) {
        text += "country " + id + Field("rate", Number(country.powerRate)) + Field("main", country.mainCity) +
                Field("cities", Join(country.cities)) + Field("units", Join(country.units)) + "\n";
        // Teams are nested under their country, indented by two spaces, and have no lines
        // elsewhere.
        for (const auto& [teamId, team] : country.teams) {
            text += "  team " + teamId + Field("form", team.form) + Field("territories", Join(team.territories)) + "\n";
        }
    }
    for (const auto& [id, unit] : play.units) {
        std::vector<std::string> skills;
        // Each skill becomes "id:level" first, since Join takes strings only.
        for (const auto& [skill, level] : unit.skills) skills.push_back(skill + ":" + std::to_string(level));
        text += "unit " + id + Field("country", unit.country) + Field("power", unit.powerNow) + "/" +
                std::to_string(unit.powerMax) + Field("used", unit.used) + Field("down", unit.down) +
                Field("like", unit.likeNow) + Field("skills", Join(skills)) + Field("techs", Join(unit.techs)) +
                Field("equips", Join(unit.equips)) + "\n";
    }
    for (const auto& [id, city] : play.cities) {
        text += "city " + id + Field("country", city.country) + Field("money", city.productMoney) +
                Field("period", city.productElapse) + "/" + std::to_string(city.productNeed) +
                Field("wall", city.wallNow) + "/" + std::to_string(city.wallMax) + Field("had", city.hadTurn) + "\n";
    }
    for (const auto& [id, event] : play.events) text += "event " + id + Field("clear", event.clearTurn) + "\n";
    for (const auto& [id, mission] : play.missions) {
        text += "mission " + id + Field("entry", mission.entryTurn) + Field("clear", mission.clearTurn) + "\n";
    }
    for (const auto& [id, bonus] : play.bonuses) {
        text += "bonus " + id + Field("get", bonus.getTurn) + Field("effect", bonus.effect) + "\n";
    }
    return text;
}

std::string DumpCollection(const CShareCollection& share) {
    std::vector<std::string> likes;
    // Likes are a map, so they are flattened to "unit:like" like a unit's skills.
    for (const auto& [unit, like] : share.unitLikes) likes.push_back(unit + ":" + std::to_string(like));
    return "collection" + Field("units", Join(share.units)) + Field("items", Join(share.items)) +
           Field("missions", Join(share.missions)) + Field("events", Join(share.events)) +
           Field("bonuses", Join(share.bonuses)) + Field("mixed", Join(share.mixedItems)) +
           Field("lineUp", Join(share.lineUpItems)) + Field("trophies", Join(share.trophies)) +
           Field("destroyed", share.destroyCount) + Field("likes", Join(likes)) +
           Field("savedItems", Join(share.savedItems)) + Field("savedLineUp", Join(share.savedLineUpItems)) + "\n";
}
