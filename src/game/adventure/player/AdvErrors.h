#pragma once
#include <string>

// Source-file numbers of the story player's faults.
constexpr int kAdvNodeSource = 40177;     // the script node
constexpr int kAdvBuiltinSource = 40179;  // the message built-ins
constexpr int kAdvSubStageSource = 20103; // a support script that cannot be found

// The "Internal Error" box ("内部で不正な処理を行いました"), with the cause
// and the story line whose executor ran into it when known. Never returns.
[[noreturn]] void AdvFault(int sourceFile, int line, const std::string& cause = std::string());
