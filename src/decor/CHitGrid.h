#pragma once
#include "core/Rect.h"
#include "graphics/draw/CDrawState.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CDecor;

// The hit test of a tree's top decor by tiles: over the same tiles as the
// stage's dirty grid, each tile lists the children whose resting subtrees
// can answer inside it, so a point is tested against the few children of
// its tile (and the children that are awake or know no box) instead of
// every child. The answer is the walk's (CDecor::HitTestNamed without
// force): the same children are asked in the same order, since a resting
// subtree the point lies outside of answers nothing there either. The
// index is made again when the top decor's draw list changes, a child's
// subtree starts or ends its rest, or the children's state changes.
class CHitGrid {
public:
    // Tiles of `tileWidth` x `tileHeight` over [0, width) x [0, height).
    void Init(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight);
    // `root.HitTestNamed(x, y, state, false, name)`, by the tiles while
    // (x, y) lies on them.
    bool HitTestNamed(CDecor& root, double x, double y, const CDrawState& state, std::string& name);
    // How many times the index was made (tests see that it is kept).
    uint64_t GetBuildCount() const { return m_builds; }

private:
    enum : uint8_t { kNever, kInBox, kAlways };

    bool IsCurrent(const CDecor& root, const CDrawState& childState) const;
    void Build(CDecor& root, const CDrawState& childState);
    // Only the rest of some children changed: those are asked everywhere
    // from now on (with their box while they rest), which keeps the tiles,
    // until they rest again with the box the tiles were made with; false
    // when too many are, and the index is to be made again.
    bool Amend(CDecor& root, const CDrawState& childState);
    // Takes in the rest of the child at draw-list index `i`, if it changed.
    void AmendChild(CDecor& child, size_t i, const CDrawState& childState);
    // The children to ask at tile `tile`, topmost first, into m_asked.
    void GatherAsked(size_t tile);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_tileWidth = 1;
    int32_t m_tileHeight = 1;
    int32_t m_columns = 0;
    int32_t m_rows = 0;

    bool m_built = false;
    const CDecor* m_root = nullptr;
    uint32_t m_drawListVersion = 0;
    uint32_t m_restChanges = 0;
    size_t m_drawListSize = 0;
    CDrawState m_childState;
    uint64_t m_builds = 0;

    // By draw-list index: how the child is asked, and its box.
    std::vector<uint8_t> m_kinds;
    std::vector<CIntRect> m_boxes;
    // By draw-list index: whether the child rested when last looked at,
    // and whether it is asked everywhere (its tile entries left aside).
    std::vector<uint8_t> m_resting;
    std::vector<uint8_t> m_everywhere;
    // By draw-list index: the kind, box and place the index was made with.
    std::vector<uint8_t> m_builtKinds;
    std::vector<CIntRect> m_builtBoxes;
    std::vector<uint8_t> m_builtEverywhere;
    // The children by address, with their draw-list indices.
    std::vector<std::pair<const CDecor*, uint32_t>> m_byAddress;
    size_t m_amended = 0; // children Amend took out of the tiles
    // By draw-list index: made asked everywhere while awake, resting with a
    // box now; and how many are.
    std::vector<uint8_t> m_idleEverywhere;
    size_t m_idle = 0;
    // Children asked everywhere, in draw order.
    std::vector<uint32_t> m_always;
    // The children of tile t, in draw order: m_items[m_starts[t] ...
    // m_starts[t + 1]).
    std::vector<uint32_t> m_starts;
    std::vector<uint32_t> m_items;
    std::vector<uint32_t> m_asked;
    bool m_busy = false;
};
