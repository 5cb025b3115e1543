#pragma once
#include <string>

// The boxes of the flow compiler: "Sintax Error" (a fault of the flow text)
// and "Internal Error", each naming the file and line being read and the
// cause in words.
[[noreturn]] void FlowFault(int line, const std::string& cause);
[[noreturn]] void FlowInternalFault(int line, const std::string& cause);
// The play scene's "Internal Error" boxes.
[[noreturn]] void PlaySceneFault(int line, const std::string& cause);
