#pragma once
#include <filesystem>
#include <string>
#include <vector>

class CDefinitionDatabase;

// What the loader cannot see in one entry: whether a mission can ever be
// taken by a play. Each finding is one line, "FILE line N: cause" (the file
// relative to the data folder, CP932 like the cause).
struct CMissionFindings {
    // A mission no play can take: its heroes never join the player, no team
    // of at most its number of units reaches its skills, or a shop or
    // workshop stands at a spot without a city.
    std::vector<std::string> faults;
    // A mission that can be taken but shows nothing: a quest, story or
    // event attack with no story at its run, or a spot the map never shows
    // (hidden, of no map group, and shown by no clear action);
    // and a mission whose team search had more units than the check could
    // weigh, which it neither takes nor refuses.
    std::vector<std::string> notes;
};

// `folder` is the data folder the definitions were read from; its
// definition files give the lines (a packed folder gives none).
CMissionFindings CheckMissions(const CDefinitionDatabase& database, const std::filesystem::path& folder);
