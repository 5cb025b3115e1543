#pragma once
// What the map tests share: a small world (an unaffiliated country first,
// the player's, a hostile one with an attacking and a defending team, a
// friendly one and a fallen one; cities on spots joined by routes), a map
// script whose functions are named by the test, and a recorder of the
// scene's trace.
#include "game/scenes/SceneFixture.h"

#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/map/CMapScene.h"

#include <random>
#include <string>

inline const char* const kMapPlayer = "ジパング_奥州";
inline const char* const kMapNobody = "無所属";
inline const char* const kMapEnemy = "敵国";
inline const char* const kMapFriend = "友国";
inline const char* const kMapFallen = "滅国";

// Countries, cities ("本城", "前線", "仙台" the player's; "敵城", "敵砦" the
// enemy's; "友城" the friend's; "廃城" the fallen one's), spots, routes
// (前線-敵城, 仙台-敵城, 本城-敵砦, 本城-前線, 友城-本城), units and the
// teams "攻撃隊" (攻撃 with `attack`'s parameters, territory "*") and
// "防衛隊" (防衛) of the enemy.
void BuildMapWorld(CDefinitionDatabase& database, const CCommand& attack);
// A new record `id` in its table.
template <class T>
T& AddMapRecord(CDefinitionTable<T>& table, const std::string& id) {
    auto& slot = table[id];
    slot = std::make_unique<T>();
    slot->id = id;
    return *slot;
}
// Adds a mission of a spot whose condition is `condition`, compiled later.
void AddMapMission(CDefinitionDatabase& database, const std::string& id, const std::string& spot);
// Adds an event; `script` empty: it ends at once.
CEventDefinition& AddMapEvent(CDefinitionDatabase& database, const std::string& id, int32_t timing,
                              const std::string& key = std::string(), const std::string& script = std::string());

// The generator the map's draws must match: MT19937 whose state is filled
// by two congruential (69069) steps a word, as the engine seeds it, loaded
// into the standard engine before its first regeneration.
std::mt19937 LoadedGenerator(uint32_t seed);

class MapSceneTest : public GameSceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The map script: "Main" plus the functions given; written when the
    // first map starts.
    void WriteMapScript(const std::string& functions = std::string());
    // Conditions of the missions, compiled against the scene's built-ins.
    void SetCondition(CExpression& expression, const std::string& text);
    // A map scene started on the current play (resume point as it is).
    CMapScene* StartMap();
    // Packs the map script without starting a map (a test that starts one
    // itself).
    void StartMapScriptOnly();
    void Frames(int count, uint32_t ms = 16);
    // Sends a decor event as the script's buttons do and runs a frame.
    void Send(const CCommand& order);
    void Send(const char* name) { Send(CCommand(name)); }
    // The recorded mode changes, "from -> to function".
    Lines Modes() const;
    bool Traced(const std::string& line) const;
    // The commands sent to the decor path, as text ("@AddItem(id=...)").
    Lines Sent(const std::string& path) const;
    void ClearTrace();

    CPlayData& Play() { return data.user.current.play; }
    CMapScene* m_map = nullptr;
    CActiveWindow window;
    CCommand m_attack{"攻撃"};
    std::string m_functions;
    bool m_packed = false;
    bool m_started = false;
};
