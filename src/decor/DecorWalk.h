#pragma once
#include <cstdint>

// One walk over the tree: the outermost call of a frame's marking,
// collecting or painting pass (or of any query a kind opens one for) and
// everything it calls. A walk only reads the tree's structure and
// placements, so what a decor works out about its subtree stays true until
// the walk ends; each walk gets a number no other walk had, on any thread.
class CDecorWalk {
public:
    CDecorWalk();
    ~CDecorWalk();
    CDecorWalk(const CDecorWalk&) = delete;
    CDecorWalk& operator=(const CDecorWalk&) = delete;

    // The number of the walk under way on this thread (never 0 inside one).
    static uint64_t Current();
};
