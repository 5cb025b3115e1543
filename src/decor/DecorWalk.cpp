/*
 * Numbers tree walks: a per-thread depth lets only the outermost scope draw from the shared atomic
 * counter.
 */
#include "decor/DecorWalk.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_lastWalk{0};
thread_local int t_walkDepth = 0;
thread_local uint64_t t_walk = 0;
} // namespace

CDecorWalk::CDecorWalk() {
    if (t_walkDepth++ == 0) t_walk = ++g_lastWalk;
}

CDecorWalk::~CDecorWalk() { --t_walkDepth; }

uint64_t CDecorWalk::Current() { return t_walk; }
