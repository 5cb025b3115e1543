#pragma once
#include <cstdint>

struct CIntPoint {
    int32_t x = 0, y = 0;
};
struct CRealPoint {
    double x = 0, y = 0;
};

// Integer rectangle: empty when right <= left or bottom <= top.
struct CIntRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const CIntRect&, const CIntRect&) = default;
};

struct CRealRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Half-open: left <= x < right and top <= y < bottom.
bool RectContainsPoint(const CRealRect& rect, double x, double y);
// Inside the ellipse inscribed in the rectangle (and inside the rectangle).
// A rectangle with a half-axis below 2^-52 contains no point.
bool EllipseContainsPoint(const CRealRect& rect, double x, double y);
// The smallest rectangle holding both; an empty one does not widen the
// other; two empty ones give (0, 0, 0, 0).
CIntRect UnionRect(const CIntRect& a, const CIntRect& b);

// One node of a dirty-rectangle list.
struct CRectListNode {
    CRectListNode* previous = nullptr;
    CRectListNode* next = nullptr;
    CIntRect rect;
};

// The allocation side of a rectangle list: released nodes are kept on a free
// list (chained through `next`) for reuse, and `allocatedCount` counts the
// nodes taken from memory. The list that embeds it frees those at its end
// with FreeRectNodes.
struct CRectNodeStore {
    CRectListNode* freeList = nullptr;
    int32_t allocatedCount = 0;
};

// A node holding a copy of `rect`, unlinked: reused from the free list when
// one is there, else taken from the small-object allocator. Never null
// (exhausted memory throws std::bad_alloc), so callers may link the node
// without a test.
CRectListNode* AllocRectNode(const CIntRect& rect, CRectNodeStore& store);
// Puts an unlinked node on the free list.
void ReleaseRectNode(CRectListNode* node, CRectNodeStore& store);
// Deletes every node on the free list (the caller releases its linked nodes
// first) and resets the count.
void FreeRectNodes(CRectNodeStore& store);
