#pragma once
// A game scene over a temporary folder whose "ZELSysMain/Script" holds a
// System script of traced `Action_` functions and the stories the tests
// play; the layer is made the way a scene's event start makes it.
#include "core/TempFolder.h"
#include "engine/CStageManager.h"
#include "game/adventure/control/AdvModes.h"
#include "game/adventure/control/CAdvLayer.h"
#include "game/api/GameDataStore.h"
#include "game/scenes/CGameScene.h"
#include "script/compiler/ScriptCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using AdvLines = std::vector<std::string>;

class CAdvTraceLines : public CDiagnosticSink, public CAdvControlTrace {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    void Line(const std::string& text) override {
        if (keepControl) lines.push_back(text);
    }
    AdvLines Take() {
        AdvLines taken;
        taken.swap(lines);
        return taken;
    }
    // Only the lines that start with `prefix`.
    AdvLines TakeWith(const std::string& prefix);
    AdvLines lines;
    bool keepControl = false;
};

// A scene that keeps the requests it receives.
class CAdvHostScene : public CGameScene {
public:
    using CGameScene::CGameScene;
    void ExecuteSystemOrder(const CCommand& order) override {
        requests.push_back(order.GetName());
        CGameScene::ExecuteSystemOrder(order);
    }
    bool CanQuickSave() const override { return quickSave; }
    AdvLines requests;
    bool quickSave = true;
};

class AdvControlTest : public CTempFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the System script and `stories` ("Name.txt" → text) into
    // "ZELSysMain/Script", packs them and starts the host scene.
    // `system`: another System script than MakeAdvSystemScript()'s.
    void StartScene(const std::vector<std::pair<std::string, std::string>>& stories, const std::string& system = "");
    // A layer of the system player on "ZELSysMain\Script\<story>", attached
    // as the scene's event layer.
    CAdvLayer& StartLayer(const std::string& story, bool eventLayer, bool finishAtOnce = false);
    void Frames(int count, uint32_t milliseconds = 16);
    void Request(const std::string& name);

    // The system scenes the owners asked for (their mode numbers): none is
    // made unless `makeSystemScenes`, then a plain game scene stands in.
    static CStage* RecordSystemScene(EAdvMode mode, CGameScene& caller);
    static AdvLines systemScenes;
    static bool makeSystemScenes;

    CAdvTraceLines trace;
    CGameDataStore data;
    CStageManager manager;
    CAdvHostScene* scene = nullptr;
    CAdvLayer* layer = nullptr;
};

// The System script of the tests: every transition and action, under its
// "Action_" name and its short one, traces "@", the short name and its
// arguments. `enterTakes`: the milliseconds the "Enter" transition lasts.
std::string MakeAdvSystemScript(int enterTakes = 0);
