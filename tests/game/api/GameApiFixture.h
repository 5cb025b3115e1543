#pragma once
#include "core/CException.h"
#include "game/api/GameDataContext.h"
#include "game/api/GameModule.h"
#include "game/api/GameSceneLink.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/value/CCommand.h"
#include "script/value/CFunctionRef.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// What the game built-in `name` gives, called from `host` with `arguments`.
inline CVariant CallGameBuiltin(CScriptHost& host, const std::string& name, std::vector<CVariant> arguments = {}) {
    CVariant result;
    CFunctionRef call;
    call.name = name;
    call.arguments = std::move(arguments);
    GetGameBuiltins().Call(result, host, nullptr, call);
    return result;
}

// A game scene's stand-in: the game module before the engine's, the scene
// kind a test chooses.
class CGameTestHost : public CScriptHostBase, public CGameSceneLink {
public:
    const CModuleMap* GetModuleMap() const override { return &GetGameBuiltins(); }
    int32_t GetSceneKind() const override { return kind; }
    const CVariant& GetSystemResult() const override { return systemResult; }
    const std::set<std::string>& GetNameSet(int set) const override { return names[set]; }
    void HandToScript(const CCommand& command) override {
        const CCommandParam* id = command.FindParam("id");
        handed.push_back(command.GetName() + " " + (id ? id->GetValue()->GetString() : std::string()));
    }

    int32_t kind = 0;
    CVariant systemResult;
    std::set<std::string> names[4];
    std::vector<std::string> handed; // commands handed to the scene's script
};

// One row of a family table: a script expression and what it gives, a
// value as CGameApiTest::Eval describes it ("3", "true", "\"名前\"",
// "path Image\\a.png", "@Command", "void") or "box " and the codes of the
// boxes it ended in ("box 40218-242").
struct CExpressionRow {
    const char* expression;
    const char* want;
};

// The sample definitions of the data folder, the record of what was met and
// a new play on them, installed as the game data of the built-ins. Every
// test starts from the same new play.
class CGameApiTest : public ::testing::Test, public CGameDataContext {
protected:
    void SetUp() override;
    void TearDown() override;

    CPlayData& GetPlay() override { return m_play; }
    CShareCollection& GetCollection() override { return m_share; }
    CDefinitionDatabase& GetDefinitions() override { return *s_database; }
    CUserData* FindUserData() override { return &m_user; }
    CFilePathRegistry* FindStory() override { return &m_story; }

    // Compiles `text` as one expression of the host's scripts (the real
    // compiler, so the signatures are checked) and evaluates it.
    std::string Eval(const std::string& text);
    // The codes of the boxes `text` ended in, or "no box: " and its value.
    std::string Box(const std::string& text);
    // Checks every row; a failure shows the texts in UTF-8.
    void Run(const std::vector<CExpressionRow>& rows);

    CGameTestHost m_host;
    CShareCollection m_share;
    CPlayData m_play;
    CUserData m_user;       // the configuration, share data and play record
    CFilePathRegistry m_story; // voices and gallery tracking, as a test fills them
    static CDefinitionDatabase* s_database;
};
