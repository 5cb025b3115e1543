#pragma once
#include "TurnFile.h"

#include <string>
#include <vector>

class CDefinitionDatabase;
class CPlayData;

// The campaign stop of the title's tour, as a script include (CP932, CR LF):
// the sample play before its first turn and after each turn. Per state: the money,
// each city's owner flag and wall, the power of each unit that served the
// player, the missions the turn offered (new ones marked, whether they can
// start and with which team); per turn: the team searches of the turn file
// with their answers and proposed teams. Per-state values are flat arrays indexed
// state * count + index.
class CTourPage {
public:
    explicit CTourPage(const CDefinitionDatabase& database);
    // Records the play as the first state, in place of the one before, until
    // a turn has been recorded.
    void SetStart(const CPlayData& play);
    // Records the play as one state, after a turn that offered `marks`.
    void AddState(const CPlayData& play, const std::vector<CMissionMark>& marks = {});
    // Records the answer of a team search just made (the selection holds it).
    void AddSearch(const std::string& needs, const CPlayData& play);
    std::string Text() const;

private:
    std::string Answer(bool runnable, const std::list<std::string>& team) const;

    const CDefinitionDatabase& m_database;
    std::vector<std::string> m_cityIds;
    std::vector<std::string> m_unitIds; // first seen with the player first
    struct CState {
        int32_t money = 0;
        int32_t turn = 0;
        std::vector<std::string> cityOwners;
        std::vector<int32_t> wallNow, wallMax;
        std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> powers; // player's units
        std::vector<std::string> searches; // made before this state
        std::vector<std::string> missions; // offered by the turn before it
    };
    std::vector<CState> m_states;
    std::vector<std::string> m_pendingSearches;
};
