#include "decor/CHitGrid.h"

#include "decor/CDecor.h"
#include "decor/DecorTypes.h"

#include <algorithm>

void CHitGrid::Init(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight) {
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_tileWidth = std::max(tileWidth, 1);
    m_tileHeight = std::max(tileHeight, 1);
    m_columns = (m_width + m_tileWidth - 1) / m_tileWidth;
    m_rows = (m_height + m_tileHeight - 1) / m_tileHeight;
    m_built = false;
    m_root = nullptr;
}

bool CHitGrid::IsCurrent(const CDecor& root, const CDrawState& childState) const {
    return m_built && m_root == &root && m_drawListVersion == root.GetDrawListVersion() &&
           m_restChanges == root.GetChildRestChanges() && m_drawListSize == root.GetDrawList().size() &&
           m_childState.IsSameBits(childState);
}

void CHitGrid::Build(CDecor& root, const CDrawState& childState) {
    ++m_builds;
    const std::vector<CDecor*>& list = root.GetDrawList();
    const size_t count = list.size();
    const size_t tiles = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
    m_kinds.assign(count, kNever);
    m_boxes.assign(count, CIntRect());
    m_resting.assign(count, 0);
    m_everywhere.assign(count, 0);
    m_idleEverywhere.assign(count, 0);
    m_always.clear();
    m_amended = 0;
    m_idle = 0;
    m_starts.assign(tiles + 1, 0);
    // A box over more than half of the tiles is asked everywhere: listing it
    // in every tile would cost more than its box test.
    const int64_t wide = static_cast<int64_t>(tiles) / 2;
    // First pass: each child's kind and box, and the tiles' counts.
    for (size_t i = 0; i < count; ++i) {
        CDecor* child = list[i];
        m_resting[i] = child->IsRestingTree();
        CIntRect box;
        if (!m_resting[i] || !child->GetRestingHitBox(childState, box)) {
            m_kinds[i] = kAlways;
            m_everywhere[i] = 1;
            m_always.push_back(static_cast<uint32_t>(i));
            continue;
        }
        m_boxes[i] = box;
        const CIntRect on = IntersectRect(box, CIntRect{0, 0, m_width, m_height});
        // Answers nowhere on the tiles; points off them take the walk.
        if (on.IsEmpty()) continue;
        m_kinds[i] = kInBox;
        const int32_t c0 = on.left / m_tileWidth, c1 = (on.right - 1) / m_tileWidth;
        const int32_t r0 = on.top / m_tileHeight, r1 = (on.bottom - 1) / m_tileHeight;
        if (static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > wide) {
            m_everywhere[i] = 1;
            m_always.push_back(static_cast<uint32_t>(i));
            continue;
        }
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) ++m_starts[static_cast<size_t>(r) * m_columns + c + 1];
    }
    m_builtKinds = m_kinds;
    m_builtBoxes = m_boxes;
    m_builtEverywhere = m_everywhere;
    for (size_t t = 0; t < tiles; ++t) m_starts[t + 1] += m_starts[t];
    m_items.resize(m_starts[tiles]);
    // Second pass: each tile's children in draw order. The children asked
    // everywhere are left out here.
    std::vector<uint32_t>& fill = m_asked;
    fill.assign(m_starts.begin(), m_starts.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        if (m_everywhere[i] || m_kinds[i] != kInBox) continue;
        const CIntRect on = IntersectRect(m_boxes[i], CIntRect{0, 0, m_width, m_height});
        const int32_t c0 = on.left / m_tileWidth, c1 = (on.right - 1) / m_tileWidth;
        const int32_t r0 = on.top / m_tileHeight, r1 = (on.bottom - 1) / m_tileHeight;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) m_items[fill[static_cast<size_t>(r) * m_columns + c]++] = static_cast<uint32_t>(i);
    }
    m_byAddress.resize(count);
    for (size_t i = 0; i < count; ++i) m_byAddress[i] = {list[i], static_cast<uint32_t>(i)};
    std::sort(m_byAddress.begin(), m_byAddress.end());
    root.KeepRestChangeLog();
    m_root = &root;
    m_drawListVersion = root.GetDrawListVersion();
    m_restChanges = root.GetChildRestChanges();
    m_drawListSize = count;
    m_childState = childState;
    m_built = true;
}

bool CHitGrid::Amend(CDecor& root, const CDrawState& childState) {
    if (!m_built || m_root != &root || m_drawListVersion != root.GetDrawListVersion() ||
        m_drawListSize != root.GetDrawList().size() || !m_childState.IsSameBits(childState))
        return false;
    const std::vector<CDecor*>& list = root.GetDrawList();
    const CDecor* logged = nullptr;
    if (root.GetRestChangeChild(m_restChanges, logged)) {
        // Every change since the last look is in the top decor's log: only
        // the children it names are looked at again. A child named there
        // that is no longer drawn left the list, which would have changed
        // its version.
        for (uint32_t change = m_restChanges; change != root.GetChildRestChanges(); ++change) {
            if (!root.GetRestChangeChild(change, logged)) break;
            const auto found = std::lower_bound(m_byAddress.begin(), m_byAddress.end(),
                                                std::pair<const CDecor*, uint32_t>(logged, 0u));
            if (found != m_byAddress.end() && found->first == logged) AmendChild(*list[found->second], found->second, childState);
        }
    } else {
        // Most children's rest is as it was: found in a tight pass first.
        CDecor* const* const children = list.data();
        const uint8_t* const wasResting = m_resting.data();
        for (size_t i = 0; i < list.size(); ++i) {
            if (children[i]->IsRestingTree() != static_cast<bool>(wasResting[i])) AmendChild(*children[i], i, childState);
        }
    }
    m_restChanges = root.GetChildRestChanges();
    // Past a few, asking them everywhere costs more than the tiles save.
    return m_amended + m_idle <= 16 + list.size() / 8;
}

void CHitGrid::AmendChild(CDecor& child, size_t i, const CDrawState& childState) {
    const bool resting = child.IsRestingTree();
    if (resting == static_cast<bool>(m_resting[i])) return;
    m_resting[i] = resting;
    CIntRect box;
    const bool boxed = resting && child.GetRestingHitBox(childState, box);
    if (boxed && m_builtKinds[i] != kAlways && box == m_builtBoxes[i]) {
        // At rest again where the tiles were made: asked by them again (a
        // lit control that dims and rests, say).
        m_kinds[i] = m_builtKinds[i];
        m_boxes[i] = box;
        if (m_everywhere[i] && !m_builtEverywhere[i]) {
            m_everywhere[i] = 0;
            --m_amended;
            m_always.erase(std::lower_bound(m_always.begin(), m_always.end(), static_cast<uint32_t>(i)));
        }
        return;
    }
    m_kinds[i] = boxed ? kInBox : kAlways;
    m_boxes[i] = box;
    if (!m_everywhere[i]) {
        m_everywhere[i] = 1;
        ++m_amended;
        m_always.insert(std::lower_bound(m_always.begin(), m_always.end(), static_cast<uint32_t>(i)),
                        static_cast<uint32_t>(i));
    }
    // A child that was awake when the tiles were made and now rests with a
    // box is asked everywhere though tiles could hold it: the tiles of a
    // scene made before its controls first rested ask every control at
    // every point until they are made again.
    const bool idle = boxed && m_builtKinds[i] == kAlways;
    if (idle != static_cast<bool>(m_idleEverywhere[i])) {
        m_idleEverywhere[i] = idle;
        if (idle) ++m_idle;
        else --m_idle;
    }
}

void CHitGrid::GatherAsked(size_t tile) {
    // Both lists are in draw order; the merge asks the topmost first.
    m_asked.clear();
    const uint32_t* a = m_items.data() + m_starts[tile];
    const uint32_t* aEnd = m_items.data() + m_starts[tile + 1];
    const uint32_t* b = m_always.data();
    const uint32_t* bEnd = b + m_always.size();
    while (a != aEnd || b != bEnd) {
        if (b == bEnd || (a != aEnd && aEnd[-1] > bEnd[-1])) {
            // A child asked everywhere since the tiles were made is taken
            // from the other list.
            const uint32_t index = *--aEnd;
            if (!m_everywhere[index]) m_asked.push_back(index);
        } else {
            m_asked.push_back(*--bEnd);
        }
    }
}

bool CHitGrid::HitTestNamed(CDecor& root, double x, double y, const CDrawState& state, std::string& name) {
    const bool onTiles = x >= 0 && y >= 0 && x < m_width && y < m_height;
    // A hit test that a child's own test starts again on this grid (or a
    // point off the tiles) takes the walk: the index is in use.
    if (!onTiles || m_busy) return root.HitTestNamed(x, y, state, false, name);
    if (root.GetHitMode() == kHitNone || !root.IsVisible()) return false;
    if (!root.GetDrawList().empty()) {
        CDrawState local;
        root.GetLocalTransform(local);
        CDrawState childState = state;
        childState.Compose(local);
        if (!IsCurrent(root, childState) && !Amend(root, childState)) Build(root, childState);
        const size_t tile = static_cast<size_t>(static_cast<int32_t>(y) / m_tileHeight) * m_columns +
                            static_cast<size_t>(static_cast<int32_t>(x) / m_tileWidth);
        GatherAsked(tile);
        struct CBusy {
            bool& busy;
            explicit CBusy(bool& flag) : busy(flag) { busy = true; }
            ~CBusy() { busy = false; }
            CBusy(const CBusy&) = delete;
            CBusy& operator=(const CBusy&) = delete;
        } busy(m_busy);
        bool hit = false;
        for (size_t k = 0; k < m_asked.size(); ++k) {
            const uint32_t index = m_asked[k];
            if (m_kinds[index] == kInBox) {
                const CIntRect& box = m_boxes[index];
                if (!(x >= box.left && x < box.right && y >= box.top && y < box.bottom)) continue;
            }
            if (root.GetDrawList()[index]->HitTestNamed(x, y, childState, false, name)) {
                hit = true;
                break;
            }
            // The test changed the children or their rest: the index no
            // longer holds, and the walk goes on below this child as it
            // would have.
            if (!IsCurrent(root, childState)) {
                hit = root.HitTestChildrenBelow(index, x, y, childState, false, &name);
                break;
            }
        }
        if (hit) return true;
    }
    if (!root.HitTestSelf(x, y, state, false)) return false;
    name = root.GetFullName();
    return true;
}
