#pragma once
#include "game/scenes/CGameScene.h"

#include <cstdint>
#include <map>
#include <memory>

class CBackLog;
class CDecorSlider;
class CDecorStaticText;
class CImage;

// The story log of the current play as one long column over the caller's
// screen: "ZELSysMain/Script/BackLog.txt" makes the view "Log" with its
// moving node "Log/Node" and the controls; the scene fills "Log/Node/Text"
// with the entries, opens at the newest line, scrolls by 28-pixel lines
// with the slider, its buttons, the keys and the wheel, and puts a voice
// button ("CVoiceButton" of the script) over a voiced line the pointer
// rests on. Steps past the end leave it; it ends with an empty result.
class CBackLogScene : public CGameScene {
public:
    static constexpr int32_t kStarting = 100, kBrowsing = 101, kLeave = 102;

    explicit CBackLogScene(std::unique_ptr<CImage> capture);
    ~CBackLogScene() override;
    CStageBase* Clone() const override;

    void Start() override;
    void ResetState() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    // "Exit", "Update", "OnStaticText_FocusText", "PlayVoice"; the rest the
    // base's.
    void ExecuteSystemOrder(const CCommand& order) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;
    int32_t HandleInputLate(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsScrollable() const { return m_scrollable; }
    int32_t GetColumnHeight() const { return m_columnHeight; }
    int32_t GetLineCount() const { return m_lineCount; }
    int32_t GetCurrentLine() const { return m_currentLine; }
    CDecorStaticText* FindText();

    // The number of 28-pixel lines a column of `column` pixels needs in a
    // view of `view` pixels (a part line counts whole); 0 when it fits.
    static int32_t LineCountFor(int32_t column, int32_t view);
    // The scroll's ease: 0.5 − cos(πt)/2.
    static double ScrollEase(double t);

protected:
    void EnterMode(int32_t mode) override;

private:
    // Fills "Log/Node/Text" from the play's backlog; answers the column's
    // height.
    void BuildText(const CBackLog* backlog, int32_t viewWidth);
    void SetUpScroll(int32_t viewHeight, bool hasEntries);
    void ScrollTo(int32_t line, bool instant);
    void SyncSlider();
    CDecorSlider* FindSlider();
    void Send(const std::string& path, const char* command);
    void ShowVoiceButton(int32_t index);
    void PlayVoice(int32_t index);
    void PressExitAtEnd();

    std::unique_ptr<CImage> m_capture;
    bool m_scrollable = false;
    int32_t m_columnHeight = 0;
    int32_t m_lineCount = 0;
    int32_t m_currentLine = 0;
    int32_t m_edgeSteps = 0;
    // Entry index to the text entry of its message in the text decor.
    std::map<int32_t, uint32_t> m_textItems;
};

// The column's text decor with the backlog's styles and settings (not yet
// attached), and the column filled from `backlog`: the entries placed where
// they were measured when added (measured now when they were not), message
// texts remembered by entry index; answers the column's height.
CDecorStaticText* MakeBackLogText();
int32_t FillBackLogColumn(CDecorStaticText* text, const CBackLog* backlog, std::map<int32_t, uint32_t>& messageItems);
