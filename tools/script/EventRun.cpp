#include "EventRun.h"

#include "core/CPath.h"
#include "core/NativePath.h"
#include "engine/CStageManager.h"
#include "game/adventure/compiler/AdvCompilerInstall.h"
#include "game/adventure/control/CAdvLayer.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CAdvData.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/EventLayer.h"
#include "game/scenes/MapSceneEntry.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/map/CMapScene.h"

#include <cctype>
#include <cstdio>

namespace {

CEventRunOptions g_options;
bool g_started = false;
bool g_resume = false;
CGameScene* g_scene = nullptr;

class CPrintControl : public CAdvControlTrace {
public:
    void Line(const std::string& text) override { TraceScene("adv " + text); }
};
CPrintControl g_print;

CPath Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return CPath(path);
}

// The scene an event plays on takes quick saves, as the strategy map does,
// so a run can save on a line and load back to it.
class CEventRunScene : public CGameScene {
public:
    using CGameScene::CGameScene;
    bool CanQuickSave() const override { return true; }
};

// The map's script runs in the map scene, as in the game: only there are
// its built-ins (the shop's, the workshop's, the missions') known, and a
// new play begins on it. Any other game script runs in a game scene.
bool IsMapScript(const std::string& script) {
    const auto fold = [](std::string text) {
        for (char& c : text) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    return fold(script) == fold(kMapScript);
}

CGameScene* NewRunScene(const CPath& script, const CCommand& call) {
    if (IsMapScript(script.GetText())) return new CMapScene();
    if (g_options.story.empty()) return new CGameScene(script, call);
    return new CEventRunScene(script, call);
}

// A quick load's way back: the same scene anew, the event resumed from
// the loaded play once it runs.
class CEventMapFactory : public CMapSceneFactory {
public:
    CStage* CreateMapScene(CStage&) override {
        TraceScene("adv map rebuilt for the loaded play");
        g_resume = true;
        g_started = false;
        return NewRunScene(Backslashed(g_options.scene), CCommand("Main"));
    }
};
CEventMapFactory g_factory;

} // namespace

bool ParseEventOption(const std::string& value, CEventRunOptions& options) {
    const size_t colon = value.rfind(':');
    options.story = colon == std::string::npos ? value : value.substr(0, colon);
    // The page is named as the story names it (CP932), not as the command
    // line spells it.
    options.page = colon == std::string::npos ? std::string() : NativeTextToEngine(value.substr(colon + 1));
    return !options.story.empty();
}

void InstallEventRun(const CEventRunOptions& options) {
    g_options = options;
    g_started = false;
    g_resume = false;
    if (options.story.empty()) return;
    InstallAdvCompiler();
    InstallAdvLayer();
    SetMapSceneFactory(&g_factory);
    if (options.trace) SetAdvControlTrace(&g_print);
}

CGameScene* CreateEventRunScene(const CPath& script, const CCommand& call) { return NewRunScene(script, call); }

void StepEventRun(CStageManager& manager) {
    if (g_options.story.empty() || g_started) return;
    auto* scene = dynamic_cast<CGameScene*>(manager.GetCurrentStage());
    if (!scene) return;
    g_started = true;
    g_scene = scene;
    CEventStart start;
    start.script = Backslashed(g_options.story);
    start.entry = CCommand(g_options.page.empty() ? std::string("Main") : g_options.page);
    start.resume = g_resume;
    StartEvent(start, *scene);
}

void TraceStoryControl() { SetAdvControlTrace(&g_print); }

void EndEventRun() {
    if (g_options.story.empty()) return;
    if (g_options.trace && HasGameData()) {
        if (CUserData* user = GetGameData().FindUserData()) {
            const CAdvData& adv = user->current.adv;
            std::string line = "adv data \"" + adv.name + "\" version " + std::to_string(adv.scriptVersion) +
                               " position " + std::to_string(adv.position) + " entries";
            for (const auto& entry : adv.entries) line += " " + std::to_string(entry->Kind());
            TraceScene(line);
            TraceScene("adv backlog " + std::to_string(user->current.backlog.entries.size()));
        }
    }
    SetAdvControlTrace(nullptr);
    SetEventLayerFactory(nullptr);
    SetMapSceneFactory(nullptr);
    g_scene = nullptr;
}
