/*
 * Runs the configuration screen as a set of modes: a main page, with a voice menu and a caution
 * pushed over it, and a leaving mode that pops the stage. Shortcuts do not switch modes
 * themselves; they send button commands to decors, while ExecuteSystemOrder turns the orders it
 * gets into mode changes. A message passes HandleInput first, then the base's controls, then
 * HandleInputLate, and stops at the first that answers non-zero.
 */
#include "game/scenes/CConfigScene.h"

#include "core/EngineMessages.h"
#include "decor/CDecor.h"
#include "engine/CStageManager.h"
#include "game/api/GameDataStore.h"
#include "game/campaign/UserData.h"
#include "game/scenes/SceneTrace.h"
#include "game/scenes/SystemScreens.h"
#include "graphics/image/CImage.h"
#include "platform/WindowMessages.h"
#include "widget/ButtonInput.h"
#include "widget/CDecorSlider.h"

#include <new>

namespace {
// Made per scene: a path takes the base folder of its making.
constexpr const char* kConfigScript = "ZELSysMain\\Script\\Config.txt";
constexpr int32_t kWheelNotch = 120;
const char* const kMenu = "VoiceDetailMenu";
const char* const kSliderPath = "VoiceDetailMenu/Control/Slider";
} // namespace

// Other modes, and a scene without a manager, pass through with no effect, so an EnterMode
// override can forward whatever mode it is given.
void LeaveScreenOnMode(CGameScene& scene, int32_t mode) {
    if (mode != CConfigScene::kLeave) return;
    if (CStageManager* manager = scene.GetManager()) (void)manager->PopStage("");
}

CConfigScene::CConfigScene(std::unique_ptr<CImage> background)
    : CGameScene(CPath(kConfigScript), CCommand("Main")), m_background(std::move(background)) {}

CConfigScene::~CConfigScene() = default;

// The picture is copied because each scene owns its background alone. A failed allocation of the
// scene gives null.
CStageBase* CConfigScene::Clone() const { return new (std::nothrow) CConfigScene(CopyPicture(m_background.get())); }

// Called from CGameScene::Enter after the base has entered the stage. The background is given away
// here, so nothing later may count on m_background.
void CConfigScene::Start() {
    AttachOldVision(*this, std::move(m_background));
    SetStartMode(kStarting);
    ChangeModeByName(kMain, "Enter");
}

void CConfigScene::UpdateFrame(uint32_t elapsedMs) {
    // While the key is held, time runs 32 times as fast: a frame of 16 ms counts as 512. Above
    // 134217727 ms the product would wrap in 32 bits, so it stops at UINT32_MAX.
    if (IsSpeedUpHeld()) elapsedMs = elapsedMs > UINT32_MAX / 32 ? UINT32_MAX : elapsedMs * 32;
    CGameScene::UpdateFrame(elapsedMs);
}

void CConfigScene::EnterMode(int32_t mode) { LeaveScreenOnMode(*this, mode); }

void CConfigScene::ExecuteSystemOrder(const CCommand& order) {
    const std::string& name = order.GetName();
    const int32_t mode = GetCurrentMode();
    // The same name means different things by mode: "Exit" leaves from the main page but only
    // closes the voice menu. An order that does not fit the mode goes to the base.
    const bool mine = (mode == kMain && (name == "Exit" || name == "VoiceMenu" || name == "Initialize")) ||
                      (mode == kVoiceMenu && name == "Exit") ||
                      (mode == kInitializeCaution && (name == "Yes" || name == "No"));
    if (!mine) {
        CGameScene::ExecuteSystemOrder(order);
        return;
    }
    // An order sent during the frame's update is queued and comes back here afterwards, when the
    // mode is read afresh. Deferring before the trace keeps it from being traced twice here.
    if (DeferDuringUpdate(order)) return;
    TraceRequest(*this, order);
    if (mode == kMain) {
        if (name == "Exit") {
            ChangeModeByName(kLeave, "Exit");
        } else if (name == "VoiceMenu") {
            // The menu and the caution are pushed, not changed to, so that the pops below return
            // to the main page.
            PushModeByName(kVoiceMenu, "BeginVoiceMenu");
        } else {
            // Without game data or user data the initialisation runs at once, with no caution.
            const CUserData* user = HasGameData() ? GetGameData().FindUserData() : nullptr;
            if (user && user->config.IsCautionInitialize) PushModeByName(kInitializeCaution, "InitializeDialog");
            else (void)CallSceneFunctionNowByName("InitializeInstant");
        }
    } else if (mode == kVoiceMenu) {
        PopModeByName("EndVoiceMenu");
    } else {
        PopModeByName(name == "Yes" ? "InitializeYes" : "InitializeNo");
    }
}

void CConfigScene::SendTo(const std::string& path, const char* command) {
    const CCommand order(command);
    TraceDecorCommand(*this, path, order);
    GetRoot().SendCommandByPath(path, order);
}

// Looked up on each call, so no pointer outlives the decor; callers must expect null.
CDecorSlider* CConfigScene::FindSlider() {
    CDecor* decor = GetRoot().FindByPath(kSliderPath);
    return decor && decor->GetClassId() == kClassSlider ? dynamic_cast<CDecorSlider*>(decor) : nullptr;
}

// Accepts whichever CDecorSlider holds the focus, not just the one FindSlider returns.
bool CConfigScene::IsSliderFocused() {
    const CFocusManager* focus = GetFocusKeyDispatcher();
    return focus && dynamic_cast<const CDecorSlider*>(focus->GetFocused()) != nullptr;
}

bool CConfigScene::IsPointIn(LPARAM point, const std::string& path) {
    std::string name;
    const CDecor* decor = GetRoot().FindByPath(path);
    // The point packs x in the low 16 bits and y in the high 16. The signed casts keep positions
    // left of or above the origin negative: 0xFFFF is -1, not 65535.
    if (!decor ||
        !HitTestAt(0, name, static_cast<int16_t>(point & 0xFFFF), static_cast<int16_t>((point >> 16) & 0xFFFF))) {
        return false;
    }
    return IsNameAtOrBelow(name, decor->GetFullName());
}

// The caution and the voice menu hold the keys: Tab on the main page's
// controls behind them would light what Enter cannot reach.
void CConfigScene::GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const {
    (void)fence;
    if (mode == kInitializeCaution) scope = "Caution";
    else if (mode == kVoiceMenu) scope = kMenu;
}

int32_t CConfigScene::HandleInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInput(message, wParam, lParam)) return taken;
    if (GetCurrentMode() != kVoiceMenu) return 0;
    return HandleVoiceMenuInput(message, wParam, lParam);
}

int32_t CConfigScene::HandleVoiceMenuInput(UINT message, WPARAM wParam, LPARAM lParam) {
    const std::string menu = kMenu;
    CDecorSlider* slider = FindSlider();
    switch (message) {
    case WM_LBUTTONDOWN:
        // A press inside the menu is passed on so that its controls receive it; one outside closes
        // the menu.
        if (IsPointIn(lParam, menu)) return 0;
        SendTo(menu + "/Exit", "ButtonPush");
        return 1;
    case WM_RBUTTONDOWN: SendTo(menu + "/Exit", "ButtonDown"); return 1;
    case WM_MOUSEWHEEL:
        if (!slider) return 0;
        // The high word is signed and the division drops fractions: 240 scrolls by 2, -120 by -1,
        // and 60 by 0, though the message is still taken.
        slider->Scroll(static_cast<int16_t>((wParam >> 16) & 0xFFFF) / kWheelNotch);
        return 1;
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: {
        const auto key = static_cast<int32_t>(wParam);
        if (IsLeaveKey(key, ELeaveKeys::kVoiceMenu)) {
            SendTo(menu + "/Exit", "ButtonDown");
            return 1;
        }
        switch (key) {
        case kVkPageUp: SendTo(menu + "/Control/PageBefore", "ButtonDown"); return 1;
        case kVkUp: SendTo(menu + "/Control/Before", "ButtonDown"); return 1;
        case kVkPageDown:
            // Without a slider the key does nothing but is still taken, so it never reaches the
            // controls.
            if (slider) SendTo(menu + "/Control/PageNext", "ButtonDown");
            return 1;
        case kVkDown:
            if (slider) SendTo(menu + "/Control/Next", "ButtonDown");
            return 1;
        case kVkEnd:
        case kVkHome:
            if (slider) slider->SetValueAndNotify(key == kVkEnd ? slider->GetRange().max : slider->GetRange().min);
            return 1;
        case kVkLeft:
        case kVkRight:
            // A lit volume slider takes its step from these; anywhere else
            // they would walk the light off the menu's rows.
            return IsSliderFocused() ? 0 : 1;
        default: return 0;
        }
    }
    case WM_KEY_RELEASED: {
        // The keys that send "ButtonDown" to a control when pressed send "ButtonUp" to the same
        // control here, completing the push. Other releases are passed on.
        static const struct {
            int32_t key;
            const char* path;
        } kReleases[] = {{kVkPageUp, "/Control/PageBefore"},
                         {kVkPageDown, "/Control/PageNext"},
                         {kVkUp, "/Control/Before"},
                         {kVkDown, "/Control/Next"}};
        for (const auto& entry : kReleases) {
            if (static_cast<int32_t>(wParam) != entry.key) continue;
            SendTo(menu + entry.path, "ButtonUp");
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

// Reached only when neither HandleInput nor the controls took the message, so a control under the
// pointer or in focus comes before these shortcuts.
int32_t CConfigScene::HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const int32_t taken = CGameScene::HandleInputLate(message, wParam, lParam)) return taken;
    const int32_t mode = GetCurrentMode();
    const bool keyDown = message == WM_KEY_PRESSED || message == WM_KEY_REPEATED;
    const auto key = static_cast<int32_t>(wParam);
    if (mode == kVoiceMenu) {
        if (!keyDown || (key != kVkEnter && key != kVkShift && key != kVkSpace)) return 0;
        // A control holding the keyboard focus keeps the key for itself.
        if (!GetFocusKeyDispatcher() || !GetFocusKeyDispatcher()->GetFocused()) {
            SendTo(std::string(kMenu) + "/Exit", "ButtonDown");
        }
        return 1;
    }
    // Modes other than these two, such as a running change, have no way back and ignore the
    // shortcuts.
    const char* back = mode == kMain ? "Exit" : mode == kInitializeCaution ? "Caution/Back/No" : nullptr;
    if (!back) return 0;
    bool goBack = false;
    switch (message) {
    case WM_LBUTTONDOWN:
        // On the main page a left press never leaves; in the caution it answers "No", and only
        // when it falls outside the box.
        if (mode != kInitializeCaution || IsPointIn(lParam, "Caution")) return 0;
        SendTo(back, "ButtonPush");
        return 1;
    case WM_RBUTTONDOWN: goBack = true; break;
    // Only a turn with a negative high word goes back: 0xFF88 reads as -120, while 120 is passed
    // on.
    case WM_MOUSEWHEEL: goBack = static_cast<int16_t>((wParam >> 16) & 0xFFFF) < 0; break;
    case WM_KEY_PRESSED:
    case WM_KEY_REPEATED: goBack = IsLeaveKey(key, ELeaveKeys::kConfigMain); break;
    default: break;
    }
    if (!goBack) return 0;
    SendTo(back, "ButtonPush");
    return 1;
}
