#include "game/scenes/EventLayer.h"

#include "decor/CDecor.h"
#include "decor/focus/CFocusManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/UserData.h"
#include "game/defs/CampaignDefinitions.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/SceneTrace.h"
#include "script/runtime/CScriptHost.h"
#include "script/runtime/CScriptThread.h"
#include "widget/CSubStage.h"

#include <new>
#include <utility>

namespace {

constexpr int32_t kEventDepth = 10000;
constexpr int32_t kEventWidth = 1280;
constexpr int32_t kEventHeight = 720;

CEventLayerFactory* g_factory = nullptr;
CBackLogMeasure* g_measure = nullptr;

// Decor and event layer in one object, so GetDecor answers itself and destroying the decor ends
// the layer too.
class CStandInEventLayer : public CSubStage, public CEventLayer {
public:
    explicit CStandInEventLayer(const CEventStart& start)
        : CSubStage(0, 0, kEventDepth, kEventWidth, kEventHeight, start.script, start.entry) {}

    CDecor& GetDecor() override { return *this; }
    void Restart(const CPath& script, const CCommand& entry) override {
        m_ended = false;
        m_notice = false;
        RestartScript(script, entry, true);
    }
    void Update(uint32_t milliseconds) override {
        CSubStage::Update(milliseconds);
        if (m_ended) return;
        CScriptHost* script = GetChildHost();
        if (!script->IsStopped() || script->GetThreadList().AnyPending()) return;
        m_ended = true;
        m_notice = true;
    }
    // Clears the notice but not m_ended, so a script that stays stopped is not reported again each
    // frame; Restart clears both.
    bool TakeEnd() override { return std::exchange(m_notice, false); }

private:
    bool m_ended = false;
    bool m_notice = false;
};

// The play's story position starts over, after a border in its backlog.
void ClearStoryPosition() {
    CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
    if (!user) return;
    user->current.ClearAdvData();
    if (g_measure) (void)user->current.backlog.AddBorder(*g_measure);
}

} // namespace

void SetEventLayerFactory(CEventLayerFactory* factory) { g_factory = factory; }

void SetEventBackLogMeasure(CBackLogMeasure* measure) { g_measure = measure; }

CEventLayer* CreateStandInEventLayer(const CEventStart& start) { return new (std::nothrow) CStandInEventLayer(start); }

void StartEvent(const CEventDefinition& event, CGameScene& scene, bool resume, bool allowSave) {
    CEventStart start;
    start.script = event.script;
    start.entry = CCommand(event.page.empty() ? std::string("Main") : event.page);
    start.resume = resume;
    start.saveLock = !allowSave;
    StartEvent(start, scene);
}

void StartEvent(const CEventStart& start, CGameScene& scene) {
    TraceScene(TraceSceneName(scene) + " event " + start.script.GetRelativeString() + " " + start.entry.GetName());
    if (CEventLayer* layer = scene.GetEventLayer()) {
        // A running layer is never resumed: the position is cleared whatever start.resume says,
        // and only the script and entry reach the layer.
        ClearStoryPosition();
        layer->Restart(start.script, start.entry);
        return;
    }
    // Done before the layer is made, so a factory that reads the play record finds the position
    // already cleared, or untouched when resuming.
    if (!start.resume) ClearStoryPosition();
    CEventLayer* layer = g_factory ? g_factory->CreateEventLayer(scene, start) : CreateStandInEventLayer(start);
    if (!layer) return;
    CDecor& decor = layer->GetDecor();
    decor.SetDepth(kEventDepth);
    // The scene hears when a script deletes the layer.
    decor.SetReportDestroy(true);
    scene.SetEventLayer(layer);
    scene.AttachToRoot("Event", &decor);
}

void EndEvent(CGameScene& scene) {
    if (!scene.GetEventLayer()) return;
    // The scene lets go of the layer first, so it holds no dangling pointer while the decor is
    // destroyed.
    scene.SetEventLayer(nullptr);
    scene.GetRoot().DestroyByPath("Event");
    // The screen under the page shows at once where Enter goes again.
    if (CFocusManager* focus = scene.GetFocusKeyDispatcher()) focus->UncoverHolder();
}
