/*
 * Answers a script's progress questions from one play: the name of the call picks the question,
 * its first argument is the event or mission id, and the result is set to a boolean in every case,
 * false for a name not handled here.
 */
#include "game/campaign/PlayProgress.h"

#include "core/Saturate.h"
#include "game/campaign/CPlayData.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CFunctionRef.h"
#include "script/value/CVariant.h"

namespace {
// Turns since `since`, or -1 while it has not happened.
int32_t Elapse(const CPlayData& play, int32_t since) {
    // Cleared in turn 3 and asked in turn 5 gives 2. The -1 keeps an event that has not happened
    // below any wait of 0 or more. The subtraction is done in 64 bits so that it cannot overflow.
    return since == -1 ? -1 : SaturateToInt32(int64_t{play.turn} - since);
}
} // namespace

void CPlayProgressFunctions::CallFunction(CVariant& result, const CFunctionRef& call) {
    const std::string& id = call.arguments.at(0).GetString();
    const std::string& name = call.name;
    bool answer = false;
    if (name == "IsEventClear") {
        answer = m_play.IsEventClear(id);
    } else if (name == "IsMissionClear") {
        answer = m_play.IsMissionClear(id);
    } else if (name == "IsEventClearElapse") {
        answer = Elapse(m_play, m_play.GetEventClearTurn(id)) >= call.arguments.at(1).GetInt();
    } else if (name == "IsMissionClearElapse") {
        answer = Elapse(m_play, m_play.GetMissionClearTurn(id)) >= call.arguments.at(1).GetInt();
    } else if (name == "IsMissionValid") {
        // A mission's own condition asks these same functions.
        CScriptEnvironment environment(this, nullptr);
        answer = m_play.IsMissionValid(id, environment);
    }
    result.SetBool(answer);
}
