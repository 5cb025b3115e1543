#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

class CDefinitionDatabase;
class CPath;
class CPlayData;
class CScriptEnvironment;

// A mission valid in a turn's strategy phase: whether it came up this turn,
// and whether the player's units can start it with the team the search
// proposes (its record's needs).
struct CMissionMark {
    std::string id;
    bool fresh = false;
    bool runnable = false;
    std::list<std::string> team;
};

// A spot's offer in a strategy phase: how many of its missions are valid
// and new (shops and mixes not counted), and every valid one in its order.
struct CSpotOffer {
    std::string spot;
    int32_t valid = 0;
    int32_t fresh = 0;
    std::vector<std::string> missions;
};

// The most turns one "turn" entry may play: a file cannot make the tool run
// on for hours.
constexpr int32_t kMostTurnsPerEntry = 1000;

// What an entry leaves for the trace and the page: for a team search
// ("runnable") its needs as text; for a turn the valid missions of its (last)
// strategy phase in id order and the spots that offer any.
struct CEntryReport {
    std::string detail;
    std::vector<CMissionMark> marks;
    std::vector<CSpotOffer> offers;
};

// Plays a turn file (definition-file grammar, every entry with at least one
// key) on `play`: "turn count = n" plays n turns (the player's turn start,
// the missions that came up entered, every other country's turn start, then
// the count), at most kMostTurnsPerEntry, a larger n being refused with the
// file and line; every other entry calls one rule. Mission conditions run in
// `context`. `after` runs after each entry with its name and report. Every
// fault is a fatal box.
void PlayTurnFile(CDefinitionDatabase& database, CPlayData& play, CScriptEnvironment& context, const CPath& path,
                  const std::function<void(const std::string& entry, const CEntryReport& report)>& after);
