#include "game/adventure/control/CAdvLayer.h"

#include "game/api/GameDataContext.h"
#include "game/campaign/UserData.h"
#include "game/scenes/CGameScene.h"
#include "graphics/image/CImage.h"

#include <new>
#include <typeinfo>
#include <utility>

namespace {

constexpr int32_t kLayerWidth = 1280;
constexpr int32_t kLayerHeight = 720;
// Below the controls inside the layer: they have the input first.
constexpr int32_t kInputPriority = -1;

} // namespace

CAdvLayerBase::CAdvLayerBase(const CPath& script, const CCommand& entry)
    : CSubStage(0, 0, 0, kLayerWidth, kLayerHeight, CPath(), entry) {
    (void)script;
}

CAdvLayer::CAdvLayer(const CPath& script, std::unique_ptr<CImage> image, CGameScene* host, int32_t playerKind,
                     const CCommand& entry)
    : CAdvLayerBase(script, entry), m_host(host) {
    SetStory(playerKind, script, entry, std::move(image));
    SetSubStageOwner(this);
}

CAdvLayer::~CAdvLayer() {
    Listen(false);
    m_image.reset();
    m_player.reset();
}

CAdvAutoState& CAdvLayer::SharedAutoState() {
    static CAdvAutoState state;
    return state;
}

void CAdvLayer::Listen(bool on) {
    if (m_listeningAt) m_listeningAt->RemoveListener(&m_input);
    m_listeningAt = nullptr;
    if (!on) return;
    m_listeningAt = GetHost();
    if (m_listeningAt) m_listeningAt->AddListener(&m_input, kInputPriority);
}

int32_t CAdvLayer::CInput::OnMessage(CPlatformWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)window;
    // Input moves the panel's idle time, and may change the mode.
    m_layer.WakeTree();
    return m_layer.HandleMessage(message, wParam, lParam);
}

void CAdvLayer::Activate() {
    (void)GetAdvLayerModules();
    MakePlayer(m_playerKind, 145);
    ResetControl();
    CSubStage::Activate();
    Listen(true);
    StartStory(247);
}

void CAdvLayer::Destroy() {
    Listen(false);
    CSubStage::Destroy();
}

void CAdvLayer::Release() {
    Listen(false);
    m_image.reset();
    CSubStage::Release();
    m_player.reset();
}

CDecor* CAdvLayer::Clone() const {
    auto* copy = new CAdvLayer(m_story, nullptr, m_host, m_playerKind, m_storyEntry);
    copy->isMemory = isMemory;
    copy->isSaveLock = isSaveLock;
    copy->isLoadLock = isLoadLock;
    copy->exitThroughScript = exitThroughScript;
    copy->finishAtOnce = false;
    return copy;
}

void CAdvLayer::Update(uint32_t milliseconds) {
    if (IsRestingTree()) return;
    RunPostedRequests();
    CSubStage::Update(milliseconds);
    m_modes.Update();
    StepPanel(milliseconds);
    TestEnd();
}

bool CAdvLayer::IsAtRest() const {
    return typeid(*this) == typeid(CAdvLayer) && IsSubStageAtRest(false) &&
           const_cast<CAdvLayer*>(this)->IsStepIdle();
}

bool CAdvLayer::IsFramePassIdleWhileResting() const { return typeid(*this) == typeid(CAdvLayer); }

void CAdvLayer::Command(const CCommand& command) {
    WakeTree();
    if (HandleRequest(command)) return;
    CSubStage::Command(command);
}

bool CAdvLayer::HandleSystemOrder(const CCommand& order) {
    WakeTree();
    if (order.GetName() == "ParentStageRequest") {
        CCommand forwarded;
        GetParams(order, {ParamCommand("order", forwarded), ParamEnd()});
        if (m_host) m_host->ExecuteSystemOrder(forwarded);
        return true;
    }
    // What the layer does not take goes up to the scene.
    return HandleRequest(order);
}

void CAdvLayer::PassOnRequest(const CCommand& request) {
    if (m_host) m_host->ExecuteSystemOrder(request);
}

void CAdvLayer::SendAdvEnd() {
    // The scene sends itself "AdvEnd" after its frame's update, when the
    // layer is no longer running under it.
    m_endNotice = true;
}

bool CAdvLayer::TakeEnd() { return std::exchange(m_endNotice, false); }

std::string CAdvLayer::GetKeyScope() const {
    // The story's support script makes the choices under "System/Select"
    // of the Game stage; holding no control, that scope leaves the arrows,
    // Tab and Enter to the select's own wait.
    if (IsMode(EAdvMode::kChoice)) return "Event/Game/System/Select";
    return {};
}

bool CAdvLayer::CanQuickSave() const { return m_host && m_host->CanQuickSave(); }

void CAdvLayer::OnChildResult(CStageBase* child, const std::string& result) {
    (void)child;
    WakeTree();
    OnSystemSceneClosed(result);
}

void CAdvLayer::Restart(int32_t kind, const CPath& script, const CCommand& entry) {
    WakeTree();
    m_endNotice = false;
    RestartStory(kind, script, entry, 817, 836);
}

// ---- The factory behind the scenes' event layers -------------------------------------------------------

namespace {

class CAdvLayerFactory final : public CEventLayerFactory {
public:
    CEventLayer* CreateEventLayer(CGameScene& scene, const CEventStart& start) override {
        auto* layer = new (std::nothrow) CAdvLayer(start.script, nullptr, &scene, 2, start.entry);
        if (!layer) return nullptr;
        layer->exitThroughScript = false;
        layer->isSaveLock = start.saveLock;
        // A replayed memory (the gallery's) reads as one: no saving or
        // loading inside it, and leaving goes back where it came from.
        layer->isMemory = start.memory;
        if (start.test) {
            layer->finishAtOnce = true;
            layer->exitThroughScript = true;
            layer->isSaveLock = true;
        }
        CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
        if ((start.resume || start.test) && user) layer->LoadAdvData(user->current.adv);
        return layer;
    }
};

} // namespace

CEventLayerFactory& GetAdvLayerFactory() {
    static CAdvLayerFactory factory;
    return factory;
}

void InstallAdvLayer() { SetEventLayerFactory(&GetAdvLayerFactory()); }
