/*
 * Keeps rectangles in a doubly linked list whose nodes come from the list's own store and go back
 * to it.
 */
#include "decor/CRectList.h"

#include <algorithm>

CIntRect IntersectRect(const CIntRect& a, const CIntRect& b) {
    CIntRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    // Rects apart give crossed edges: spans 0 to 10 and 20 to 30 yield left 20, right 10, made all
    // zeros here.
    if (r.IsEmpty()) return CIntRect();
    return r;
}

CRectList::~CRectList() {
    // Linked nodes must be back in the store first, as the next call is given only the store.
    Clear();
    FreeRectNodes(m_store);
}

void CRectList::Append(const CIntRect& rect) {
    CRectListNode* node = AllocRectNode(rect, m_store);
    node->previous = m_tail;
    node->next = nullptr;
    if (m_tail) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
    ++m_count;
}

CRectListNode* CRectList::Remove(CRectListNode* node) {
    // Read before the release, after which the node's links may no longer hold.
    CRectListNode* next = node->next;
    if (node->previous) {
        node->previous->next = next;
    } else {
        m_head = next;
    }
    if (next) {
        next->previous = node->previous;
    } else {
        m_tail = node->previous;
    }
    --m_count;
    ReleaseRectNode(node, m_store);
    return next;
}

void CRectList::Clear() {
    while (m_head) {
        CRectListNode* next = m_head->next;
        ReleaseRectNode(m_head, m_store);
        m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
    // A limit of 0 passes once any node is allocated.
    if (m_keepLimit >= 0 && m_store.allocatedCount > m_keepLimit) FreeRectNodes(m_store);
}
