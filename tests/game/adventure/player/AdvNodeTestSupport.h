#pragma once
// A story node on a real stage under a recording owner: the support script
// written by the test (its hooks trace their arguments), pages built with
// CAdvPageBuilder, game data of the test's own, frames of 16 ms.
#include "core/TempFolder.h"
#include "engine/CStageManager.h"
#include "game/adventure/player/CAdvGamePlayer.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/api/GameDataContext.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/campaign/CPlayData.h"
#include "game/campaign/CShareCollection.h"
#include "game/campaign/UserData.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/scenes/VoicePlayback.h"
#include "script/compiler/ScriptCompiler.h"
#include "stage/CStage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

// The support script of the tests: every hook traces its name and
// arguments; "Main" traces "sub main".
extern const char* const kTestSupportScript;

class CAdvTraceSink : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    Lines Take() {
        Lines taken;
        taken.swap(lines);
        return taken;
    }
    Lines lines;
};

// The owner as the node and the executors see it; its notices go to the
// same trace as the support script's hooks.
class CRecordingOwner : public CAdvControl {
public:
    explicit CRecordingOwner(CAdvTraceSink& trace) : m_trace(trace) {}
    CDecor* GetRootDecor() override { return root; }
    CGameScene* GetOwnerStage() override { return scene; }
    CSubStage* GetGameStage() override;
    CSubStage* GetSystemStage() override;
    CAdvPlayer* GetPlayer() override { return player; }
    bool IsAuto() const override { return autoMode; }
    bool IsSkip() const override { return skip || loadSkip || (player && player->IsFastForwarding()); }
    bool IsLoadSkip() const override { return loadSkip || (player && player->IsReplaying()); }
    double GetAutoSpeed() const override { return autoSpeed; }
    bool IsWaitingForReader() const override { return waitingForReader; }
    const CAdvData* GetLoadedAdvData() override { return loaded; }
    bool WaitsForVoice(double speed) override {
        (void)speed;
        return waitsForVoice;
    }
    void MarkTextRead(const std::string& script, int32_t version, const std::string& page, int32_t segment) override;
    void CheckTextRead(const std::string& script, int32_t version, const std::string& page, int32_t segment) override;
    void SetAdvPosition(int32_t segment) override;
    void OnVoiceShown(const std::vector<std::string>& ids, const std::vector<std::string>& voices) override {
        (void)ids;
        shownVoices.insert(shownVoices.end(), voices.begin(), voices.end());
    }

    CDecor* root = nullptr;
    CGameScene* scene = nullptr;
    CAdvPlayer* player = nullptr;
    bool autoMode = false;
    bool skip = false;
    double autoSpeed = 1.0;
    bool waitingForReader = false;
    const CAdvData* loaded = nullptr;
    CUserData* user = nullptr;
    bool loadSkip = false;
    bool waitsForVoice = false;
    bool traceNotices = true;
    // Every voice a shown line announced.
    std::vector<std::string> shownVoices;

private:
    CAdvTraceSink& m_trace;
};

class CAdvNodeTest : public CTempFolderTest, public CGameDataContext {
protected:
    void SetUp() override;
    void TearDown() override;

    CPlayData& GetPlay() override { return m_play; }
    CShareCollection& GetCollection() override { return m_collection; }
    CDefinitionDatabase& GetDefinitions() override { return m_database; }
    CUserData* FindUserData() override { return &user; }
    CFilePathRegistry* FindStory() override { return &m_story; }

    // Writes the support script (and the System stage's script) and starts
    // a stage whose root holds the node "Game": a game scene when
    // `inGameScene` is set, which the owner then reports as its stage.
    void StartStage();
    // The node of a story whose program is `program` (entered in its table,
    // so nothing is compiled).
    CAdvScriptNode& MakeNode(const std::string& script, std::unique_ptr<CScriptProgram> program);
    void Frame(uint32_t milliseconds = 16);
    // Frames until the trace shows `line` (at most `limit` frames).
    bool RunUntil(const std::string& line, int limit = 200);

    CAdvTraceSink trace;
    CRecordingOwner owner{trace};
    CAdvGamePlayer player{owner};
    CUserData user;
    CStageManager manager;
    CStage* stage = nullptr;
    CAdvScriptNode* node = nullptr;
    bool inGameScene = false;
    // The sample's own support and System scripts are in the folder already.
    bool sampleScripts = false;
    // The support script StartStage writes (unless sampleScripts).
    std::string supportScript = kTestSupportScript;

private:
    CPlayData m_play;
    CShareCollection m_collection;
    CDefinitionDatabase m_database;
    CFilePathRegistry m_story;
};

// Story styles of the given ids (the default story style each), and the
// characters "主人公" and "旅人" whose plates read "主人公さん" and "旅人さん".
void AddStylesAndSpeakers(CAdvDefinitions& adventure, std::initializer_list<const char*> styles);

