// Every condition the sample definitions hold runs on a new play and gives a
// bool without a box: the countries' battle levels, the teams and their
// formation slots, missions, events, episodes, voices, music and bonuses.
#include "GameApiFixture.h"

#include "core/NativePath.h"
#include "game/defs/BonusDefinition.h"
#include "game/defs/ChainedFunctions.h"
#include "support/ProgressFunctions.h"
#include "script/runtime/CScriptEnvironment.h"

#include <functional>

namespace {
// The two battle built-ins the sample's battle conditions ask, answered as
// on the player's first turn, by either call form.
class CFirstTurnBattle : public CTestFunctionsBase {
public:
    bool HasFunction(const CQualifiedName& name) override { return name.qualifier.empty() && Known(name.name); }
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name, const std::vector<CTypeInfo>& types) override {
        GetBuiltinType(result, name.name, types);
    }
    void CallFunction(CVariant& result, const CFunctionRef& call) override { Answer(result, call.name); }
    bool HasBuiltin(const std::string& name) override { return Known(name); }
    void GetBuiltinType(CTypeInfo& result, const std::string& name, const std::vector<CTypeInfo>& types) override {
        result = !types.empty() ? CTypeInfo()
                 : name == "Battle_GetTurn" ? CTypeInfo(kTypeInt)
                                            : CTypeInfo(kTypeBool);
    }
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor*) override { Answer(result, call.name); }

private:
    static bool Known(const std::string& name) { return name == "Battle_GetTurn" || name == "Battle_IsTurnPlayer"; }
    static void Answer(CVariant& result, const std::string& name) {
        if (name == "Battle_GetTurn") result.SetInt(1);
        else result.SetBool(true);
    }
};

class CSampleConditionsTest : public CGameApiTest {
protected:
    // Calls `visit` with every condition of the sample and a name for it.
    void VisitConditions(const std::function<void(const std::string&, const CExpression&)>& visit) {
        const CDefinitionDatabase& d = *s_database;
        for (const auto& [id, country] : d.countries) {
            for (const auto& [level, condition] : country->levelConditions)
                visit("country " + id + " level " + std::to_string(level), condition);
        }
        for (const auto& [id, team] : d.teams) {
            visit("team " + id, team->condition);
            for (const auto& [form, formation] : team->formations) {
                for (const CFormationSlot& slot : formation->slots) visit("team " + id + " form " + form, slot.condition);
            }
        }
        for (const auto& [id, mission] : d.missions) visit("mission " + id, mission->condition);
        for (const auto& [id, event] : d.events) visit("event " + id, event->condition);
        for (const auto& [id, episode] : d.episodes) {
            visit("episode start " + id, episode->startCondition);
            visit("episode clear " + id, episode->clearCondition);
        }
        for (const auto& line : d.voiceLines) visit("voice " + line->voiceSet, line->condition);
        for (const auto& [scene, music] : d.sceneMusic) {
            for (const auto& entry : music) visit("music " + std::to_string(scene), entry->condition);
        }
        for (const auto& [id, bonus] : d.bonuses) {
            visit("bonus " + id, static_cast<const CBonusDefinition&>(*bonus).condition);
        }
    }
};

TEST_F(CSampleConditionsTest, EveryConditionGivesABool) {
    int evaluated = 0;
    VisitConditions([&](const std::string& name, const CExpression& condition) {
        if (condition.IsEmpty()) return;
        // The conditions chosen during battles ask the battle as well.
        CFirstTurnBattle battle;
        CChainedFunctions functions(&battle, &m_host);
        CScriptEnvironment environment(&functions, &m_host);
        CVariant value;
        CMessageBoxScript boxes;
        std::string escaped;
        try {
            condition.Evaluate(value, environment);
        } catch (const CException_Abort&) {
        } catch (const CException& failure) {
            failure.GetName(escaped);
            escaped += " " + failure.GetMessage();
        }
        EXPECT_EQ(escaped, "") << EngineTextToNative(name + ": " + condition.ToText());
        EXPECT_EQ(boxes.TakeCodes(), "ok") << EngineTextToNative(name + ": " + condition.ToText());
        EXPECT_EQ(value.GetCode(), kTypeBool) << EngineTextToNative(name + ": " + condition.ToText());
        ++evaluated;
    });
    // The sample gives every kind of condition at least once.
    EXPECT_GT(evaluated, 10);
    EXPECT_EQ(Eval("GetCountryBattleLevel(\"赤国\")"), "3");
}
} // namespace
