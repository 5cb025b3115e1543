#pragma once
#include <string>

// Source-file numbers of the battle's faults: the model (pieces, states, the
// field and the action order), the pieces' controls, and the range rule the
// scene owns and shares with the controls.
constexpr int kBattleModelSource = 40035;
constexpr int kPieceControlSource = 40037;
constexpr int kBattleSceneSource = 40219;

// The "Internal Error" box ("内部で不正な処理を行いました"). Never returns.
// `cause` is the author's cause line (empty: the box's first line).
[[noreturn]] void BattleFault(int sourceFile, int line, const std::string& cause = {});
// The "Sintax Error" box of effect data that breaks the battle's vocabulary
// ("スクリプト解析中に不正な処理を行いました"). Never returns.
[[noreturn]] void BattleSyntaxFault(int sourceFile, int line, const std::string& cause = {});

// What a checking tool names before every battle fault it provokes on
// purpose: a definition file and a record ("BattleState.txt: state 毒").
// Null (the default) names nothing.
void SetBattleFaultSubject(std::string (*subject)());
