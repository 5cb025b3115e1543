#pragma once
#include "game/scenes/CGameScene.h"

#include <memory>

class CDecorSlider;
class CImage;

// The game configuration screen, called on top of the title, the map or a
// battle. Its script "ZELSysMain/Script/Config.txt" reads and writes the
// settings; the scene gives it the caller's screen as a background, the
// main page, the voice-detail menu and the initialisation caution with
// their shortcuts, and the return (an empty result) to the caller.
class CConfigScene : public CGameScene {
public:
    static constexpr int32_t kStarting = 100, kMain = 101, kLeave = 102, kVoiceMenu = 103, kInitializeCaution = 104;

    explicit CConfigScene(std::unique_ptr<CImage> background);
    ~CConfigScene() override;
    CStageBase* Clone() const override;

    void Start() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    // "Exit", "VoiceMenu", "Initialize" on the main page; "Exit" in the
    // voice menu; "Yes" and "No" in the caution; the rest the base's.
    void ExecuteSystemOrder(const CCommand& order) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;
    int32_t HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void EnterMode(int32_t mode) override;
    void GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const override;

private:
    int32_t HandleVoiceMenuInput(UINT message, WPARAM wParam, LPARAM lParam);
    CDecorSlider* FindSlider();
    void SendTo(const std::string& path, const char* command);
    // Whether the keys' light stands on a slider of the voice menu.
    bool IsSliderFocused();
    // Whether the decor under the off-screen point is `path` or below it.
    bool IsPointIn(LPARAM point, const std::string& path);

    std::unique_ptr<CImage> m_background;
};

// The mode every called screen that ends by its mode 102 shares: entering
// it pops the screen with an empty result.
void LeaveScreenOnMode(CGameScene& scene, int32_t mode);
