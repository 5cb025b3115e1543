#pragma once
#include "core/Rect.h"

#include <cstdint>

// The intersection of two rectangles; an empty result is (0, 0, 0, 0).
CIntRect IntersectRect(const CIntRect& a, const CIntRect& b);

// A list of rectangles whose nodes are reused: clearing moves every node to
// the free list, appending takes one from there first. With a keep limit
// other than -1, clearing returns the nodes beyond the limit to memory, so a
// list that once grew large does not hold its peak for ever.
class CRectList {
public:
    explicit CRectList(int32_t keepLimit = -1) : m_keepLimit(keepLimit) {}
    CRectList(const CRectList&) = delete;
    CRectList& operator=(const CRectList&) = delete;
    ~CRectList();

    void Append(const CIntRect& rect);
    void Clear();
    // Unlinks the node and puts it on the free list; answers the next node.
    CRectListNode* Remove(CRectListNode* node);

    CRectListNode* First() const { return m_head; }
    CRectListNode* Last() const { return m_tail; }
    int32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    int32_t GetAllocatedCount() const { return m_store.allocatedCount; }

private:
    CRectListNode* m_head = nullptr;
    CRectListNode* m_tail = nullptr;
    int32_t m_count = 0;
    int32_t m_keepLimit;
    CRectNodeStore m_store;
};
