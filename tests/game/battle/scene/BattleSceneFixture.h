#pragma once
// A battle scene over the small world of the model's tests: a battle script
// whose formulas answer what the effect's option asks for, a play of the
// player's country, and the scene's trace.
#include "game/battle/BattleFixture.h"
#include "game/scenes/SceneFixture.h"

#include "game/battle/scene/CBattleScene.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

// The model's acting piece, set directly.
class CBattleTestAccess {
public:
    static void SetActing(CBattle& battle, const std::string& id);
};

using Placement = std::tuple<std::string, int32_t, int32_t, bool>; // unit, column, row, temporary

class BattleSceneTest : public GameSceneTest {
public: // the cases' lambdas reach the helpers too
    void SetUp() override;
    void TearDown() override;

    // The scene started over `formation`; `prepare` fills the block first.
    CBattleScene& StartBattle(const std::vector<Placement>& formation,
                              const std::function<void(BattleSetup&)>& prepare = {});
    CBattle& Battle() { return m_scene->GetBattle(); }
    // A state of that trait kind, added to the piece in block 0.
    void GiveTrait(const std::string& pieceId, const std::string& trait);
    void DefineState(const std::string& id, const CCommand& effect) { AddState(data.definitions, id, effect); }
    void GiveStatus(const std::string& pieceId, const std::string& kind, int32_t add, float ratePercent = 100.0F);
    // The trace lines since the last call: the scene's sends and requests
    // and the script's Trace lines, in order.
    Lines TakeTrace();
    void AddMedal(const std::string& id, const std::string& series, int32_t condition);

    static const char* const kScript;
    CActiveWindow m_window;
    CBattleScene* m_scene = nullptr;
};
