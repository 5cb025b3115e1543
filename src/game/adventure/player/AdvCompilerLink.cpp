/*
 * Keeps one process-wide compile entry; setting it again replaces the former.
 */
#include "game/adventure/player/AdvCompilerLink.h"

namespace {
AdvCompileFn g_compile = nullptr;
} // namespace

void SetAdvCompiler(AdvCompileFn compile) { g_compile = compile; }

AdvCompileFn GetAdvCompiler() { return g_compile; }
