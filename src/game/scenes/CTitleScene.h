#pragma once
#include "game/scenes/CGameScene.h"

#include <memory>

class CImage;

// The screens the title calls on top of itself (the map's system menu calls
// the save and backlog screens too). Their scenes install them; each gets
// its caller and (load, save, backlog and configuration) a capture of the
// screen.
enum class ECalledScene { kLoad, kGallery, kConfig, kSave, kBackLog, kCount };
using CalledSceneFactory = CStage* (*)(CGameScene& caller, std::unique_ptr<CImage> capture);
// Null uninstalls: the title then goes back to its menu at once.
void SetCalledSceneFactory(ECalledScene kind, CalledSceneFactory factory);
CalledSceneFactory GetCalledSceneFactory(ECalledScene kind);

// The first scene of a run and of every return to the title: the title
// script's opening (logo, demo, long title; or the short title), then its
// menu, from which a new game starts through the bonus selection, the load
// screen, the gallery and the configuration are called, or the program
// ends (after a question when the game's settings ask before ending). Once the menu has been reached in the life of the share data, a
// click, the wheel or a key skips the opening, unless the script said
// "NoSkip"; Ctrl runs the opening 32 times as fast.
class CTitleScene : public CGameScene {
public:
    static constexpr int32_t kLogo = 101, kDemo = 102, kTitleLong = 103, kMenu = 104, kNewGame = 105, kLoad = 106,
                             kGallery = 107, kConfig = 108, kExit = 109, kExitAsk = 110;

    // With `opening` the logo starts; without it the short title.
    explicit CTitleScene(bool opening);
    CStageBase* Clone() const override;

    void Start() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    // "NoSkip" anywhere; "Next" in the opening; "Start", "Load",
    // "Gallery", "Config", "Exit" in the menu; "Yes" and "No" while 終了
    // asks; "ExecuteScript" (the tour's scenes) anywhere; the rest the
    // base's.
    void ExecuteSystemOrder(const CCommand& order) override;
    void OnChildResult(const std::string& result) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsSkipAllowed() const { return m_skipAllowed; }

protected:
    void EnterMode(int32_t mode) override;

private:
    // Stops the script and starts `name` as the running function.
    void RunSceneFunction(const char* name);
    void CallScene(ECalledScene kind, bool capture, const char* back);

    bool m_opening;
    bool m_skipAllowed = true;
    // The menu under 終了's question kept running: its answer いいえ goes
    // back to it without starting it again.
    bool m_menuUnderQuestion = false;
    // Where the last click of the opening went down, while the pointer has
    // not left it: a click there on the menu is one more click meant to
    // skip the opening, not a choice of the entry that came up under it.
    bool m_skipClickRests = false;
    int32_t m_skipClickX = 0;
    int32_t m_skipClickY = 0;
};

// Whether the title has been reached in the life of the share data.
bool IsTitleReached();

// The program's first stage: the title with its opening (the title script
// missing is the load error that names it).
CStageBase* CreateTitleScene();
