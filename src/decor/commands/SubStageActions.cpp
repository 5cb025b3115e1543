/*
 * Runs timed changes on a sub-stage: two fades that step a value along a tween, and a pause that
 * stops the main script until its time is up. Start or Begin zeroes the clock before the Steps
 * that advance it.
 */
#include "decor/commands/SubStageActions.h"

#include <algorithm>
#include <cmath>

void CSubStageFade::Advance(uint32_t milliseconds) {
    const uint64_t sum = uint64_t{m_tween.current} + milliseconds;
    // Capped at the total: 90 + 20 of 100 gives 100.
    m_tween.current = static_cast<uint32_t>(std::min<uint64_t>(sum, m_tween.total));
}

void CSubStageValueFade::Start(CSubStageValues& subStage) {
    m_tween.current = 0;
    m_start = subStage.GetFadeValue();
    Step(subStage, 0);
}

void CSubStageValueFade::Step(CSubStageValues& subStage, uint32_t milliseconds) {
    Advance(milliseconds);
    const double value = Current();
    if (value != subStage.GetFadeValue()) subStage.SetFadeValue(value);
}

void CSubStageTextFade::Start(CSubStageValues& subStage) {
    m_tween.current = 0;
    // Without a text hook there is no opacity to read, so full opacity is assumed.
    m_start = subStage.HasTextHook() ? subStage.GetTextOpacity() : 1.0;
    Step(subStage, 0);
}

void CSubStageTextFade::Step(CSubStageValues& subStage, uint32_t milliseconds) {
    Advance(milliseconds);
    if (!subStage.HasTextHook()) return;
    const double value = Current();
    if (std::fabs(value - subStage.GetTextOpacity()) >= 0x1p-52) subStage.SetTextOpacity(value);
}

void CSubStageScriptPause::Begin(CSubStageValues& subStage) {
    m_tween.current = 0;
    m_done = false;
    subStage.SetMainRunning(false);
}

void CSubStageScriptPause::Step(CSubStageValues& subStage, uint32_t milliseconds) {
    if (m_done) return;
    const uint64_t sum = uint64_t{m_tween.current} + milliseconds;
    m_tween.current = static_cast<uint32_t>(std::min<uint64_t>(sum, m_tween.total));
    if (m_tween.current < m_tween.total) return;
    subStage.SetMainRunning(true);
    // Keeps later Steps from setting the main script running again.
    m_done = true;
}

void CSubStageScriptPause::Restart(CSubStageValues& subStage, int32_t time, uint32_t milliseconds) {
    // A negative time cast to unsigned would become a huge wait, so it is raised to 0 first.
    m_tween.Reset(1, static_cast<uint32_t>(std::max(time, 0)), nullptr);
    m_done = false;
    Step(subStage, milliseconds);
}
