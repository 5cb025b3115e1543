/*
 * Tests points against rectangles and ellipses, joins integer rectangles and recycles list nodes.
 * A node goes from AllocRectNode to the caller, back through ReleaseRectNode to the store's free
 * list, and returns to the memory pool in FreeRectNodes.
 */
#include "core/Rect.h"

#include "core/MemoryPool.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;
} // namespace

bool RectContainsPoint(const CRealRect& rect, double x, double y) {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

bool EllipseContainsPoint(const CRealRect& rect, double x, double y) {
    if (!RectContainsPoint(rect, x, y))
        return false;
    const double rx = (rect.right - rect.left) / 2;
    const double ry = (rect.bottom - rect.top) / 2;
    // Keeps the division by `ry` below away from zero.
    if (rx < kEpsilon || ry < kEpsilon)
        return false;
    // Stretch the vertical axis so the ellipse becomes a circle of radius rx.
    const double dx = x - (rect.left + rect.right) / 2;
    // With rx 10 and ry 5, a point 4 below the centre counts as 8 below, so dx may reach 6.
    const double dy = (y - (rect.top + rect.bottom) / 2) * rx / ry;
    return std::hypot(dx, dy) <= rx;
}

CIntRect UnionRect(const CIntRect& a, const CIntRect& b) {
    if (a.IsEmpty())
        return b.IsEmpty() ? CIntRect{} : b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

CRectListNode* AllocRectNode(const CIntRect& rect, CRectNodeStore& store) {
    CRectListNode* node = store.freeList;
    if (node) {
        store.freeList = node->next;
    } else {
        void* memory = MemAlloc(sizeof(CRectListNode));
        if (!memory)
            throw std::bad_alloc();
        node = new (memory) CRectListNode;
        // Reusing a node leaves the count alone.
        ++store.allocatedCount;
    }
    node->previous = nullptr;
    node->next = nullptr;
    node->rect = rect;
    return node;
}

void ReleaseRectNode(CRectListNode* node, CRectNodeStore& store) {
    node->previous = nullptr;
    node->next = store.freeList;
    store.freeList = node;
}

void FreeRectNodes(CRectNodeStore& store) {
    while (CRectListNode* node = store.freeList) {
        store.freeList = node->next;
        // The node was built by placement new in pool memory, so its destructor is called by hand
        // before the memory goes back.
        node->~CRectListNode();
        MemFree(node);
    }
    store.allocatedCount = 0;
}
