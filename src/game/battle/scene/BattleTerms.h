#pragma once
// The victory terms of a battle set as the battle shows them, and the words
// of the battle results: read by the battle's built-ins, its end test and
// its event requests.
#include "game/battle/CBattle.h"

#include <cstdint>
#include <string>

class CCommand;

#include "game/battle/scene/CBattleScene.h"  // kBattleModeSource

// The result code of "Win" (1), "Lose" (2), "Escape" (3) or "Stop" (4),
// compared exactly; any other word is the modes' "Internal Error".
int32_t ParseBattleResult(const std::string& word);

// The unit a terms target names: the campaign's unit of that id when the
// play has one, else the battle set's own unit ("<set>＠<target>").
std::string TermsTargetUnit(const CBattle& battle, const std::string& battleSet, const std::string& target);

// The name (名前) of the unit of the piece a terms target names; a target
// without a piece in the battle is the modes' "Internal Error".
std::string GetTermsTargetName(CBattle& battle, const std::string& battleSet, const std::string& target);

// What the terms command says, each output only when asked for (null: not
// wanted): the kind (the command's name); the target's name (撃破戦, 電撃戦,
// 護衛戦); the turn (電撃戦 and 護衛戦 with 0 when missing, 防衛戦 when given);
// the first cell marked "的", columns 0..5 outer and rows 0..2 inner (制圧戦).
// An output the kind does not give is left as it was.
void GetVictoryTermsParam(CBattle& battle, const std::string& battleSet, const CCommand& terms,
                          std::string* targetName, std::string* kind, int32_t* turn, CFieldPoint* cell);
