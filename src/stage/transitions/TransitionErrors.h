#pragma once
#include <cstdint>

// The fatal boxes of the transitions, under their source numbers.
[[noreturn]] void ThrowTransitionInternal(int sourceFile, int line);
[[noreturn]] void ThrowTransitionSyntax(int sourceFile, int line);
[[noreturn]] void ThrowTransitionScript(int sourceFile, int line);
// `begin`, after checking that both progresses lie in 0..1 (fatal "Internal
// Error" at that line otherwise; not-a-number is outside too).
double CheckProgressRange(double begin, double end, int sourceFile, int line);
