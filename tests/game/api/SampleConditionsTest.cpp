// Every condition the sample definitions hold runs on a new play and gives a
// bool without a box: the countries' battle levels, the teams and their
// formation slots, missions, events, episodes, voices, music and bonuses.
#include "GameApiFixture.h"

#include "core/NativePath.h"
#include "game/defs/BonusDefinition.h"
#include "script/runtime/CScriptEnvironment.h"

#include <functional>

namespace {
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
        CScriptEnvironment environment(&m_host, &m_host);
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
