#pragma once
#include "game/scenes/CGameScene.h"

// Between the title's "Start" and the strategy map: the script shows the
// new-game bonuses (the succession records) ten to a page, a caution page
// on request, and then starts the campaign on the map or goes back to the
// short title. The scene sequences the script's functions, counts the
// pages and turns them with the wheel; the script's page buttons report
// their page with "Page" (page, 0-based), so clicks and the wheel agree.
class CSelectBonusScene : public CGameScene {
public:
    static constexpr int32_t kOpening = 100, kIntroduction = 101, kSelection = 102, kCaution = 103, kStart = 104,
                             kExit = 105;
    static constexpr int32_t kPerPage = 10;

    CSelectBonusScene();
    CStageBase* Clone() const override;

    void Start() override;
    void UpdateFrame(uint32_t elapsedMs) override;
    void ExecuteSystemOrder(const CCommand& order) override;
    int32_t HandleInput(UINT message, WPARAM wParam, LPARAM lParam) override;

    int32_t GetPage() const { return m_page; }
    int32_t GetPageCount() const { return m_pageCount; }
    // One page forward (+1) or back (-1), wrapping; a new page is pressed
    // as "Page/<n>".
    void StepPage(int32_t step);

protected:
    void EnterMode(int32_t mode) override;
    void GetModeKeyScope(int32_t mode, std::string& scope, std::string& fence) const override;

private:
    int32_t m_page = 0;
    int32_t m_pageCount = 0;
};

// The pages of `count` bonuses: ceil(count / 10).
int32_t CountBonusPages(int64_t count);
