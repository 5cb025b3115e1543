#pragma once
#include "DefinitionTestSupport.h"

#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionPaths.h"
#include "game/defs/RecordSupport.h"
#include "script/runtime/CScriptEnvironment.h"
#include "support/ProgressFunctions.h"

#include <gtest/gtest.h>

// The basic records plus a small map and cast put straight into the tables:
// spots "野" (no city) and "町" (city "町"), units "甲" and "乙", battle set
// "戦", field "原", map group "G", route "町_野", mission kinds "探" (Quest)
// and "商" (Shop), trophy "T", succession "S". Conditions compile over the
// progress functions, battle conditions with one "Battle_" function first.
class CCampaignTest : public CDefinitionTest {
protected:
    void SetUp() override {
        CDefinitionTest::SetUp();
        WriteBasics();
        ASSERT_EQ(Codes([&] { LoadBasics(m_database); }), "ok");
        InsertRecord(m_database.spots, "野").name = "野原";
        CSpotDefinition& town = InsertRecord(m_database.spots, "町");
        town.name = "町";
        town.city = "町";
        InsertRecord(m_database.cities, "町").spot = "町";
        InsertRecord(m_database.units, "甲");
        InsertRecord(m_database.units, "乙");
        InsertRecord(m_database.battleSets, "戦");
        InsertRecord(m_database.battleFields, "原");
        InsertRecord(m_database.mapGroups, "G");
        InsertRecord(m_database.routes, "町_野");
        InsertRecord(m_database.missionKinds, "探").type = 1;
        InsertRecord(m_database.missionKinds, "商").type = 5;
        InsertRecord(m_database.trophies, "T");
        InsertRecord(m_database.successions, "S");
        m_context.database = &m_database;
        m_context.sceneFunctions = &m_progress;
        SetBattleFunctionSource(&m_battle);
    }
    void TearDown() override {
        SetBattleFunctionSource(nullptr);
        CDefinitionTest::TearDown();
    }

    // Writes and reads an episode file; the box codes, or "ok".
    std::string ReadEpisode(const std::vector<std::string>& lines) {
        WriteDefine("Episode.txt", lines);
        ClearDefinitionPathCache(); // the test writes files after the first listing
        return Codes([&] { ReadEpisodeFile(m_database, DefinePath("Episode.txt"), m_context); });
    }
    std::string ReadFile(const std::string& name, const std::vector<std::string>& lines,
                         DefinitionEntryHandler handler) {
        WriteDefine(name, lines);
        ClearDefinitionPathCache();
        return Codes([&] { ReadDefinitionFile(m_database, DefinePath(name), m_context, handler); });
    }
    // A condition's value over the progress functions (and the battle's).
    bool Holds(const CExpression& condition) {
        CChainedTestFunctions functions(&m_battle, &m_progress);
        CScriptEnvironment env(&functions, nullptr);
        CVariant value;
        condition.Evaluate(value, env);
        EXPECT_EQ(value.GetCode(), kTypeBool) << condition.ToText();
        return value.GetCode() == kTypeBool && value.GetBool();
    }
    bool Valid(const std::string& id) {
        if (m_database.events.count(id)) return Holds(m_database.GetEvent(id).condition);
        return Holds(m_database.GetMission(id).condition);
    }

    // Battle functions in front of the progress functions, for evaluation.
    class CChainedTestFunctions : public CTestFunctionsBase {
    public:
        CChainedTestFunctions(CFunctionProvider* front, CFunctionProvider* back) : m_front(front), m_back(back) {}
        bool HasFunction(const CQualifiedName& name) override {
            return m_front->HasFunction(name) || m_back->HasFunction(name);
        }
        void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                             const std::vector<CTypeInfo>& types) override {
            (m_front->HasFunction(name) ? m_front : m_back)->GetFunctionType(result, name, types);
        }
        void CallFunction(CVariant& result, const CFunctionRef& call) override {
            (m_front->HasFunction(QualifiedNameOf(call)) ? m_front : m_back)->CallFunction(result, call);
        }

    private:
        CFunctionProvider* m_front;
        CFunctionProvider* m_back;
    };

    CProgressFunctions m_progress;
    CBattleTestFunctions m_battle;
};
