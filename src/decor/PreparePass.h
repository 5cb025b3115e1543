#pragma once
#include <cstdint>

// One frame's draw preparation is one pass over the tree, but a decor can be
// reached more than once in it: as a child, and as the source of other
// decors' transitions. The outermost scope of a preparation begins a pass;
// whatever must be prepared only once a frame compares the serial it kept
// with the current one. Preparation runs on the main thread only.
class CPreparePass {
public:
    CPreparePass();
    ~CPreparePass();
    CPreparePass(const CPreparePass&) = delete;
    CPreparePass& operator=(const CPreparePass&) = delete;

    // The serial of the pass under way, never 0.
    uint32_t GetSerial() const;
};
