/*
 * Lets application tests run on hand-driven time, with a fixed small window and a stage that logs
 * its calls. The clock's time is static, so all clock objects share it and the latest one built
 * sets it.
 */
#include "AppTestSupport.h"

#include "engine/CEngineDisplay.h"
#include "core/Timing.h"
#include "graphics/image/CImage.h"

uint32_t CManualClock::now = 0;
uint32_t CManualClock::step = 0;

CManualClock::CManualClock(uint32_t start, uint32_t readStep) {
    // Both values are in place before the hooks, so the first hooked read already starts from
    // `start`.
    now = start;
    step = readStep;
    SetClockHooks(&CManualClock::Read, &CManualClock::Sleep);
}

CManualClock::~CManualClock() { SetClockHooks(nullptr, nullptr); }

int CTestApplication::GetWindowParams(CWindowParams& params) {
    params.title = "Test";
    params.className = "TestEngineWindow";
    params.clientWidth = params.offscreenWidth = offWidth;
    params.clientHeight = params.offscreenHeight = offHeight;
    params.style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    params.menuId = 300;
    return 0;
}

void CLogStage::OnCalleeReturned(CStageBase* returned, const std::string& result) {
    Log("OnCalleeReturned " + std::string(returned ? "stage" : "null") + " " + result);
}

void CLogStage::UpdateFrame(uint32_t elapsed) {
    Log("UpdateFrame " + std::to_string(elapsed));
    if (onUpdate) onUpdate();
}

void CLogStage::Draw(CImage& target, const CDrawState&, const CIntRect& clip) {
    Log("Draw");
    // The filled square and the dirty rectangle must cover the same area.
    target.FillRect(0, 0, 8, 8, 0xFF336699);
    MarkDirty({0, 0, 8, 8});
    (void)clip;
}
