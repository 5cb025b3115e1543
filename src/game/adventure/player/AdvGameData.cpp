#include "game/adventure/player/AdvGameData.h"

#include "game/adventure/commands/GameCommands.h"
#include "game/adventure/definitions/CFilePathRegistry.h"
#include "game/adventure/player/CAdvScriptNode.h"
#include "game/api/GameDataContext.h"
#include "game/campaign/CBackLog.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/VoicePlayback.h"
#include "text/dynamic/CDecorDynamicText.h"

namespace {

// Checks HasGameData before GetGameData, and the Find functions below pass its null on.
CUserData* FindUser() { return HasGameData() ? GetGameData().FindUserData() : nullptr; }

// Counts every entry as 1 and leaves the layouts untouched, so the backlog can be used with no
// measure installed.
class CPlainMeasure final : public CBackLogMeasure {
public:
    int32_t MeasureMessage(const std::string&, const std::vector<std::string>&, const std::vector<std::string>&,
                           const std::string&, bool, CBackLogLayout&, CBackLogLayout&) override {
        return 1;
    }
    int32_t MeasureTitle(const std::string&, CBackLogLayout&) override { return 1; }
    int32_t MeasureText(const std::string&, bool, CBackLogLayout&) override { return 1; }
    int32_t MeasureBorder(CBackLogLayout&) override { return 1; }
    std::string FindEpisodeLogLogo(const std::string&) override { return std::string(); }
};

CPlainMeasure g_plainMeasure;
// Not owned: whoever sets it must keep the object alive until it is replaced or reset.
CBackLogMeasure* g_measure = nullptr;

} // namespace

const CGameConfig* FindAdvConfig() {
    CUserData* user = FindUser();
    return user ? &user->config : nullptr;
}

CAdvData* FindAdvData() {
    CUserData* user = FindUser();
    return user ? &user->current.adv : nullptr;
}

CBackLog* FindAdvBackLog() {
    CUserData* user = FindUser();
    return user ? &user->current.backlog : nullptr;
}

CShareData* FindAdvShare() {
    CUserData* user = FindUser();
    return user ? &user->share : nullptr;
}

CBackLogMeasure& GetAdvBackLogMeasure() { return g_measure ? *g_measure : g_plainMeasure; }

// Null brings the plain measure back.
void SetAdvBackLogMeasure(CBackLogMeasure* measure) { g_measure = measure; }

bool AdvHasMessageWindow(const std::string& id) { return GetFilePathRegistry().adventure.HasMessageWindow(id); }

void AdvResizeMessage(CAdvScriptNode& node, int indent) {
    CDecor* decor = node.FindByPath("System/Message/Text");
    // The class id check is what makes the cast below valid; a missing or different decor leaves
    // everything as it was.
    if (!decor || decor->GetClassId() != kClassDynamicText) return;
    auto* text = static_cast<CDecorDynamicText*>(decor);
    text->Clear();
    text->indentAll = indent;
}

namespace {

// What the backlog and voice-wait commands ask of the stage they run on.
class COwnerCommandHost final : public CAdvCommandHost {
public:
    // Holds only a reference to the owner, so it must not outlive it; RunAdvGameCommand makes one
    // on the stack for a single command.
    explicit COwnerCommandHost(CAdvControl& owner) : m_owner(owner) {}
    bool IsLoadSkip() const override { return m_owner.IsLoadSkip(); }
    CGameScene* GetOwningScene() override { return m_owner.GetOwnerStage(); }
    CBackLogMeasure* GetBackLogMeasure() override { return &GetAdvBackLogMeasure(); }

private:
    CAdvControl& m_owner;
};

} // namespace

// True means the node was one of the two kinds handled here, not that something ran: a scene
// command without a scene also returns true. False leaves the node to the caller. `target` matters
// to scene commands alone.
bool RunAdvGameCommand(const CCodeNode& node, CAdvControl& owner, CDecor& target) {
    switch (node.Kind()) {
    case ENodeKind::kGameSceneCommand:
        // Without a hosting scene there is nothing to run them on.
        if (CGameScene* scene = owner.GetOwnerStage()) {
            static_cast<const CSceneCommandNode&>(node).ExecuteOnScene(*scene, target);
        }
        return true;
    case ENodeKind::kAdvHostCommand: {
        COwnerCommandHost host(owner);
        static_cast<const CAdvHostCommandNode&>(node).ExecuteOnAdvHost(host);
        return true;
    }
    default: return false;
    }
}
