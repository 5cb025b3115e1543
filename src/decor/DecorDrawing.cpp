// Dirty regions, collection and painting, hit tests and bounds of decors.
#include "decor/CDecor.h"

#include "decor/CRenderList.h"
#include "decor/CTileGrid.h"
#include "decor/DecorWalk.h"
#include "script/runtime/CScriptHost.h"

#include <algorithm>
#include <cstdint>
#include <iterator>


namespace {
// `state` followed by `local`: the local transform applies first.
CDrawState Composed(const CDrawState& state, const CDrawState& local) {
    CDrawState result = state;
    result.Compose(local);
    return result;
}

// Integer bounds of the mapped rect (floor of the minima, ceiling of the
// maxima), so every touched pixel is inside, cut to the clip.
CIntRect MapBounds(const CIntRect& rect, const CDrawState& state, const CIntRect* clip) {
    CIntRect mapped = rect;
    MapRectBounds(mapped, state, state.translateOnly);
    if (mapped.IsEmpty()) return CIntRect();
    return clip ? IntersectRect(mapped, *clip) : mapped;
}
} // namespace

void CDecor::AppendMapped(CRectList& list, const CIntRect& rect, const CDrawState& state, const CIntRect* clip) {
    if (rect.IsEmpty()) return;
    const CIntRect mapped = MapBounds(rect, state, clip);
    if (!mapped.IsEmpty()) list.Append(mapped);
}

// ---- Change bookkeeping --------------------------------------------------

void CDecor::Invalidate(const CIntRect* clip, bool clear) {
    if (m_children.empty()) return;
    WakeTree();
    CDrawState childState;
    GetChildTransform(childState);
    for (const auto& entry : m_children) entry.second->HandOverRegions(m_pendingRegions, childState, clip, clear);
}

void CDecor::HandOverRegions(CRectList& list, const CDrawState& state, const CIntRect* clip, bool clear) {
    Invalidate(nullptr, clear);
    AppendMapped(list, m_shownRect, state, clip);
    if (clear) m_shownRect = CIntRect();
    for (CRectListNode* node = m_pendingRegions.First(); node; node = node->next) {
        AppendMapped(list, node->rect, state, clip);
    }
    if (clear) m_pendingRegions.Clear();
}

void CDecor::CommitDirty() {
    if (m_restingTree) return;
    CommitOwnDirty();
    bool resting = m_removedChildren.empty();
    // The children a frame pass passes by rest and commit nothing.
    const auto commit = [&resting](CDecor* child) {
        child->CommitDirty();
        resting = resting && child->m_restingTree;
    };
    if (s_framePassSkipping) {
        MakePassChildren();
        for (const auto& entry : m_passChildren) commit(entry.second);
    } else {
        for (const auto& entry : m_children) commit(entry.second);
    }
    resting = resting && s_resting && IsAtRest();
    // While a clock rests in the tree, time must reach the resting decors
    // unchanged for its catching up to hold.
    const bool keepsTime = resting && KeepsTimeAtRest();
    if (resting && (keepsTime || !RestingClocks().empty())) resting = PassesTimeUnchanged();
    if (resting) {
        m_restParentTime = m_parent ? m_parent->GetPassedTime() : 0;
        if (keepsTime) {
            RestingClocks().push_back(this);
            m_restingClock = true;
        }
    }
    // A subtree that starts to rest records its covers and hit box afresh:
    // what it recorded before it woke may be stale.
    if (resting && m_restCovers) m_restCovers->valid = false;
    if (resting && m_restHits) m_restHits->valid = false;
    if (resting && m_restReach) m_restReach->valid = false;
    if (resting && m_parent) {
        m_parent->NoteRestChange(this);
        ++m_parent->m_childRests;
    }
    if (resting) ++m_restStarts;
    m_restingTree = resting;
}

void CDecor::KeepRestChangeLog() {
    if (m_restLog) return;
    m_restLog = std::make_unique<CRestLog>();
    m_restLog->from = m_childRestChanges;
}

bool CDecor::GetRestChangeChild(uint32_t change, const CDecor*& child) const {
    // The counts wrap: distances are taken modulo 2^32.
    if (!m_restLog || change - m_restLog->from >= m_childRestChanges - m_restLog->from ||
        m_childRestChanges - change > kRestLogSize)
        return false;
    child = m_restLog->children[change % kRestLogSize];
    return true;
}

std::vector<CDecor*>& CDecor::RestingClocks() {
    static std::vector<CDecor*> clocks;
    return clocks;
}

void CDecor::WakeRestingClocks() {
    // Each wake takes its clock out of the list.
    std::vector<CDecor*>& clocks = RestingClocks();
    while (!clocks.empty()) clocks.back()->WakeTree();
}

void CDecor::ForgetRestingClock() {
    if (!m_restingClock) return;
    m_restingClock = false;
    std::vector<CDecor*>& clocks = RestingClocks();
    clocks.erase(std::find(clocks.begin(), clocks.end(), this));
}

bool CDecor::PassesTimeUnchanged() const {
    if (m_paused || m_tempo != 1.0 || !m_follow) return false;
    return !m_host || m_host->GetElapsedOverride(const_cast<CDecor*>(this), 1000) == -1;
}

void CDecor::WakeRestingTree() {
    // The resting decors from here up, woken from the top down: each
    // catches up from its parent's count once the parent has.
    CDecor* kept[16];
    std::vector<CDecor*> more;
    size_t count = 0;
    for (CDecor* decor = this; decor && decor->m_restingTree; decor = decor->m_parent) {
        if (count < std::size(kept)) kept[count] = decor;
        else more.push_back(decor);
        ++count;
    }
    for (size_t i = count; i-- > 0;) {
        CDecor* decor = i < std::size(kept) ? kept[i] : more[i - std::size(kept)];
        CDecor* parent = decor->m_parent;
        uint64_t missed = parent ? parent->GetPassedTime() - decor->m_restParentTime : 0;
        // A parent handing its children their time right now gives the
        // decor its share when its turn comes, unless the walk passed it.
        if (parent && parent->m_delivery) {
            const CDelivery& delivery = *parent->m_delivery;
            const std::string* at = delivery.walk ? delivery.walk->name : nullptr;
            if (!at || parent->GetChildName(decor) >= *at) missed -= std::min<uint64_t>(missed, delivery.milliseconds);
        }
        decor->m_passedTime += missed;
        decor->m_restingTree = false;
        if (decor->m_restingClock) {
            decor->ForgetRestingClock();
            if (missed) decor->CatchUpRestTime(missed);
        }
        if (parent) parent->NoteWokenChild(decor);
    }
}

void CDecor::MakePassChildren() {
    const bool sameMap = m_passChildrenMade && m_passChildrenVersion == m_childrenVersion;
    if (sameMap && m_passChildrenWakes != m_childWakes && !m_wokenOverflow) {
        AddWokenPassChildren();
        m_passChildrenWakes = m_childWakes;
    }
    m_wokenChildren.clear();
    m_wokenOverflow = false;
    // Children that started to rest stay in the list, where the passes
    // find nothing to do in them, until a few have.
    constexpr uint32_t kRestsKept = 16;
    if (sameMap && m_passChildrenWakes == m_childWakes && m_childRests - m_passChildrenRests < kRestsKept) return;
    m_passChildren.clear();
    for (const auto& [name, child] : m_children) {
        // The answer is the kind's, asked once.
        if (child->m_passIdleKnown == 0) child->m_passIdleKnown = child->IsFramePassIdleWhileResting() ? 1 : 2;
        if (!child->m_restingTree || child->m_passIdleKnown != 1) m_passChildren.emplace_back(&name, child);
    }
    m_passChildrenMade = true;
    m_passChildrenVersion = m_childrenVersion;
    m_passChildrenRests = m_childRests;
    m_passChildrenWakes = m_childWakes;
}

void CDecor::AddWokenPassChildren() {
    // The map is the one the list was made from, so every woken child is
    // still in it, and GetChildName leaves its key's place in m_nameKey.
    for (CDecor* child : m_wokenChildren) {
        (void)GetChildName(child);
        const std::string* key = child->m_nameKey;
        const auto at = std::lower_bound(m_passChildren.begin(), m_passChildren.end(), *key,
                                         [](const auto& entry, const std::string& name) { return *entry.first < name; });
        if (at != m_passChildren.end() && at->second == child) continue;
        m_passChildren.emplace(at, key, child);
    }
}

void CDecor::CommitOwnDirty() {
    if (m_dirty) m_shownRect = m_drawnRect;
    m_drawnRect = CIntRect();
    m_pendingRegions.Clear();
    m_dirty = false;
    m_changed = false;
    m_regionsHandedOver = false;
}

// ---- Marking ---------------------------------------------------------------
// Marking, collecting and painting each open a walk: whatever a kind works
// out about a subtree (a Copy follows its chain of Copies) is worked out
// once for the whole pass, not once for every decor that shows it.

void CDecor::MarkDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) {
    const CDecorWalk walk;
    // A resting subtree marks nothing dirty; what it covers is replayed
    // when it was recorded under the same grid, state and clip.
    std::vector<CIntRect>* outer = nullptr;
    const bool recording = m_restingTree;
    if (recording) {
        if (ReplayRestCovers(grid, state, clip, markCover)) return;
        outer = BeginRestCovers(grid, state, clip, markCover);
    }
    MarkOwnDirtyTiles(grid, state, clip);
    for (CRectListNode* node = m_pendingRegions.First(); node; node = node->next) {
        if (!node->rect.IsEmpty()) grid.MarkRect(MapBounds(node->rect, state, clip));
    }
    MarkChildrenDirtyTiles(grid, state, clip, markCover);
    if (markCover && IsOpaque(state)) {
        CIntRect rect;
        GetDrawRect(rect);
        CDrawState paint;
        GetLocalTransformWithOrigin(paint);
        MapPaintRect(Composed(state, paint), rect);
        if (clip) rect = IntersectRect(rect, *clip);
        grid.MarkCovered(rect);
    }
    if (recording) EndRestCovers(grid, outer);
}

bool CDecor::WouldReplayRestCovers(const CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                   bool markCover) const {
    const CRestCovers* record = m_restCovers.get();
    return m_restingTree && record && record->valid && record->call.Matches(&grid, state, clip, markCover);
}

bool CDecor::ReplayRestCovers(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) {
    if (!WouldReplayRestCovers(grid, state, clip, markCover)) return false;
    grid.MarkCoveredRun(m_restCovers->covers.data(), m_restCovers->covers.size(), m_restCovers->bounds);
    return true;
}

std::vector<CIntRect>* CDecor::BeginRestCovers(CTileGrid& grid, const CDrawState& state, const CIntRect* clip,
                                               bool markCover) {
    if (!m_restCovers) m_restCovers = std::make_unique<CRestCovers>();
    CRestCovers& record = *m_restCovers;
    record.valid = false;
    record.call.Take(&grid, state, clip, markCover);
    record.covers.clear();
    return grid.SetCoverRecord(&record.covers);
}

void CDecor::EndRestCovers(CTileGrid& grid, std::vector<CIntRect>* outer) {
    CRestCovers& record = *m_restCovers;
    grid.SetCoverRecord(outer);
    // An enclosing record takes the same covers, in the same order.
    if (outer) outer->insert(outer->end(), record.covers.begin(), record.covers.end());
    record.bounds = CTileGrid::BoundsOf(record.covers.data(), record.covers.size());
    // Something woke the subtree while it was walked: the record may not be
    // what the next walk gives.
    record.valid = m_restingTree;
}

void CDecor::MarkOwnDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip) {
    if (!m_dirty) return;
    AccumulateDrawnRect(state, clip);
    if (!m_shownRect.IsEmpty()) grid.MarkRect(MapBounds(m_shownRect, state, clip));
    if (!m_drawnRect.IsEmpty()) grid.MarkRect(MapBounds(m_drawnRect, state, clip));
}

bool CDecor::KeepChildRuns(CChildRuns& runs, bool sameCall) {
    const bool same = sameCall && runs.drawListVersion == m_drawListVersion && runs.drawListSize == m_drawList.size();
    // Children that came to rest since are visited one by one until a few
    // have, and the runs are made again to take them in.
    constexpr uint32_t kRestsKept = 16;
    if (same && !runs.wokenOverflow && m_childRests - runs.rests < kRestsKept) {
        // Only children woke: each leaves its run, the rest of which still
        // stands for the same records.
        for (const CDecor* child : runs.woken) SplitChildRun(runs, child);
        runs.woken.clear();
        runs.wakes = m_childWakes;
        return true;
    }
    runs.woken.clear();
    runs.wokenOverflow = false;
    runs.drawListVersion = m_drawListVersion;
    runs.drawListSize = m_drawList.size();
    runs.wakes = m_childWakes;
    runs.rests = m_childRests;
    runs.covers.clear();
    runs.steps.clear();
    return false;
}

void CDecor::SplitChildRun(CChildRuns& runs, const CDecor* child) {
    const auto at = std::find(m_drawList.begin(), m_drawList.end(), child);
    if (at == m_drawList.end()) return;
    const auto index = static_cast<uint32_t>(at - m_drawList.begin());
    const auto step = std::find_if(runs.steps.begin(), runs.steps.end(), [index](const CChildRuns::CStep& s) {
        return s.child == CChildRuns::kRun && s.first >= index && s.last <= index;
    });
    if (step == runs.steps.end()) return;
    const CChildRuns::CStep run = *step;
    const bool marking = runs.call.grid != nullptr;
    // Covers held in bounds wider than they are mark the same cells, so a
    // marking's parts keep the run's bounds; a collection's reach is exact,
    // as an enclosing record takes it.
    CChildRuns::CStep parts[3];
    size_t count = 0;
    if (index < run.first) {
        const uint32_t end = marking ? runs.coverBegin[index] : 0;
        parts[count++] = {CChildRuns::kRun, run.begin, end, run.first, index + 1,
                          marking ? run.bounds : ReachOfChildren(run.first, index + 1)};
    }
    parts[count++] = {index, 0, 0, index, index, CIntRect()};
    if (index > run.last) {
        // The covers of the children below it begin where the next one's do.
        const uint32_t begin = marking ? runs.coverBegin[index - 1] : 0;
        parts[count++] = {CChildRuns::kRun, begin, run.end, index - 1, run.last,
                          marking ? run.bounds : ReachOfChildren(index - 1, run.last)};
    }
    const auto place = runs.steps.erase(step);
    runs.steps.insert(place, parts, parts + count);
}

const CDecor::CChildRuns& CDecor::GetChildCovers(const CTileGrid& grid, const CDrawState& childState,
                                                 const CIntRect* clip, bool markCover) {
    if (!m_childCovers) m_childCovers = std::make_unique<CChildRuns>();
    CChildRuns& runs = *m_childCovers;
    if (KeepChildRuns(runs, runs.call.Matches(&grid, childState, clip, markCover))) return runs;
    runs.call.Take(&grid, childState, clip, markCover);
    runs.coverBegin.assign(m_drawList.size(), 0);
    for (size_t i = m_drawList.size(); i-- > 0;) {
        const CDecor* child = m_drawList[i];
        const auto index = static_cast<uint32_t>(i);
        if (!child->MarksOnlyRestCovers() || !child->WouldReplayRestCovers(grid, childState, clip, markCover)) {
            runs.steps.push_back({index, 0, 0, index, index, CIntRect()});
            continue;
        }
        const CRestCovers& record = *child->m_restCovers;
        if (runs.steps.empty() || runs.steps.back().child != CChildRuns::kRun)
            runs.steps.push_back(
                {CChildRuns::kRun, static_cast<uint32_t>(runs.covers.size()), 0, index, index, CIntRect()});
        CChildRuns::CStep& run = runs.steps.back();
        runs.coverBegin[i] = static_cast<uint32_t>(runs.covers.size());
        runs.covers.insert(runs.covers.end(), record.covers.begin(), record.covers.end());
        run.end = static_cast<uint32_t>(runs.covers.size());
        run.last = index;
        if (!record.bounds.IsEmpty())
            run.bounds = run.bounds.IsEmpty() ? record.bounds : UnionRect(run.bounds, record.bounds);
    }
    return runs;
}

void CDecor::MarkChildrenDirtyTiles(CTileGrid& grid, const CDrawState& state, const CIntRect* clip, bool markCover) {
    if (m_drawList.empty()) return;
    CDrawState local;
    GetLocalTransform(local);
    const CDrawState childState = Composed(state, local);
    // Many children, most of them resting (a panel of controls with one
    // lit): the resting ones between those that mark are one list of
    // covers instead of a walk into each.
    constexpr size_t kRunsFrom = 8;
    if (s_childCoverRuns && m_drawList.size() >= kRunsFrom) {
        const CChildRuns& runs = GetChildCovers(grid, childState, clip, markCover);
        for (const CChildRuns::CStep& step : runs.steps) {
            if (step.child == CChildRuns::kRun) {
                grid.MarkCoveredRun(runs.covers.data() + step.begin, step.end - step.begin, step.bounds);
            } else if (step.child < m_drawList.size()) {
                m_drawList[step.child]->MarkDirtyTiles(grid, childState, clip, markCover);
            }
        }
        return;
    }
    for (size_t i = m_drawList.size(); i-- > 0;) {
        if (i < m_drawList.size()) m_drawList[i]->MarkDirtyTiles(grid, childState, clip, markCover);
    }
}

// ---- Collecting and painting -------------------------------------------------

bool CDecor::HasRestReach(const CDrawState& state, const CIntRect* clip) const {
    const CRestReach* record = m_restReach.get();
    return m_visible && m_restingTree && record && record->valid && record->hasClip == (clip != nullptr) &&
           (!clip || record->clip == *clip) && record->state.IsSameBits(state);
}

void CDecor::CollectDraws(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    if (!m_visible || !list.HasOpenRects()) return;
    if (!m_restingTree) {
        CollectTree(state, list, clip);
        return;
    }
    // A resting subtree gives the same rects while its state and clip stay:
    // recorded once, it is passed by while the open rects miss them all.
    if (HasRestReach(state, clip)) {
        // An enclosing record still takes the reach.
        list.AddReach(m_restReach->reach);
        if (list.MeetsOpenRects(m_restReach->reach)) CollectTree(state, list, clip);
        return;
    }
    if (!m_restReach) m_restReach = std::make_unique<CRestReach>();
    CRestReach& record = *m_restReach;
    record.valid = false;
    record.state = state;
    record.hasClip = clip != nullptr;
    record.clip = clip ? *clip : CIntRect();
    record.reach = CIntRect();
    CIntRect* outer = list.SetReachRecord(&record.reach);
    CollectTree(state, list, clip);
    list.SetReachRecord(outer);
    list.AddReach(record.reach);
    // Open rects that ran out on the way skipped decors, whose rects the
    // record then lacks; so would a subtree woken on the way.
    record.valid = m_restingTree && list.HasOpenRects();
}

CIntRect CDecor::ReachOfChildren(uint32_t first, uint32_t last) const {
    CIntRect reach;
    for (uint32_t i = last; i <= first; ++i) {
        const CIntRect& one = m_drawList[i]->m_restReach->reach;
        if (!one.IsEmpty()) reach = reach.IsEmpty() ? one : UnionRect(reach, one);
    }
    return reach;
}

const CDecor::CChildRuns& CDecor::GetChildReach(const CDrawState& childState, const CIntRect* clip) {
    if (!m_childReach) m_childReach = std::make_unique<CChildRuns>();
    CChildRuns& runs = *m_childReach;
    // No grid: the call is the state and the clip.
    if (KeepChildRuns(runs, runs.call.Matches(nullptr, childState, clip, false))) return runs;
    runs.call.Take(nullptr, childState, clip, false);
    // The covers' place holds each child's reach, by draw-list index.
    runs.covers.assign(m_drawList.size(), CIntRect());
    for (size_t i = m_drawList.size(); i-- > 0;) {
        const CDecor* child = m_drawList[i];
        const auto index = static_cast<uint32_t>(i);
        if (!child->HasRestReach(childState, clip)) {
            runs.steps.push_back({index, 0, 0, index, index, CIntRect()});
            continue;
        }
        if (runs.steps.empty() || runs.steps.back().child != CChildRuns::kRun)
            runs.steps.push_back({CChildRuns::kRun, 0, 0, index, index, CIntRect()});
        CChildRuns::CStep& run = runs.steps.back();
        run.last = index;
        const CIntRect& reach = child->m_restReach->reach;
        runs.covers[i] = reach;
        if (!reach.IsEmpty()) run.bounds = run.bounds.IsEmpty() ? reach : UnionRect(run.bounds, reach);
    }
    return runs;
}

void CDecor::CollectChildren(const CDrawState& childState, CRenderList& list, const CIntRect* clip) {
    // Many children, most of them resting: the runs whose reach the open
    // rects miss are passed by at once. Open rects only shrink during a
    // collection, so every child of such a run would miss them too.
    constexpr size_t kRunsFrom = 8;
    size_t below = m_drawList.size();
    if (s_childCoverRuns && below >= kRunsFrom) {
        const CChildRuns& runs = GetChildReach(childState, clip);
        const uint32_t version = m_drawListVersion;
        // The open rects as the pass starts, copied out when they are few:
        // a child whose reach misses them all misses the open rects of any
        // later moment too (they only shrink), so the copy sorts out most
        // children of a run before the list itself is asked.
        constexpr size_t kOpenCopied = 8;
        CIntRect opened[kOpenCopied];
        size_t openCount = 0;
        for (const CRectListNode* node = list.GetOpenRects().First(); node; node = node->next) {
            if (openCount == kOpenCopied) {
                openCount = SIZE_MAX;
                break;
            }
            opened[openCount++] = node->rect;
        }
        const auto mayMeet = [&](const CIntRect& r) {
            if (openCount == SIZE_MAX) return true;
            for (size_t k = 0; k < openCount; ++k) {
                const CIntRect& o = opened[k];
                if (r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom) return true;
            }
            return false;
        };
        for (const CChildRuns::CStep& step : runs.steps) {
            // Every child after the open rects ran out returns at once.
            if (!list.HasOpenRects()) return;
            const bool run = step.child == CChildRuns::kRun;
            if (run) {
                // The reaches of the run's children that the walk would
                // join one by one (their union's order does not matter).
                list.AddReach(step.bounds);
                if (!list.MeetsOpenRects(step.bounds)) {
                    below = step.last;
                    continue;
                }
            }
            for (uint32_t i = step.first + 1; i-- > step.last;) {
                // A child of a run whose reach the open rects miss would
                // collect nothing.
                if (run && (!mayMeet(runs.covers[i]) || !list.MeetsOpenRects(runs.covers[i]))) {
                    below = i;
                    continue;
                }
                m_drawList[i]->CollectDraws(childState, list, clip);
                below = i;
                // A collection that changed the draw list goes on by index.
                if (version != m_drawListVersion) break;
            }
            if (version != m_drawListVersion) break;
        }
        if (version == m_drawListVersion) return;
    }
    for (size_t i = below; i-- > 0;) {
        if (i < m_drawList.size()) m_drawList[i]->CollectDraws(childState, list, clip);
    }
}

void CDecor::CollectTree(const CDrawState& state, CRenderList& list, const CIntRect* clip) {
    const CDecorWalk walk;
    if (!m_drawList.empty()) {
        CDrawState local;
        GetLocalTransform(local);
        CollectChildren(Composed(state, local), list, clip);
    }
    if (!IsDrawable(state)) return;
    CIntRect rect;
    GetDrawRect(rect);
    if (rect.IsEmpty()) return;
    CDrawState paint;
    GetLocalTransformWithOrigin(paint);
    const bool opaque = IsOpaque(state);
    MapCollectRect(Composed(state, paint), rect, opaque);
    if (clip) rect = IntersectRect(rect, *clip);
    if (rect.IsEmpty()) return;
    list.Collect(this, state, rect, opaque);
}

// A paint rect rounds each mapped edge to the nearest pixel, but the loops
// place an edge on half a pixel by their own arithmetic (corners cut to
// 16.16, a glyph's state composed apart from its text's): a turned line
// whose edge maps to 0.49999999999999994 paints column 0, which rounding
// to nearest leaves out. Only a cover must claim no more than is painted.
void CDecor::MapCollectRect(const CDrawState& paint, CIntRect& rect, bool opaque) const {
    if (opaque) {
        MapPaintRect(paint, rect);
        return;
    }
    rect = MapBounds(rect, paint, nullptr);
}

void CDecor::DrawTreeToList(CImage& target, const CDrawState& state, const CIntRect& rect, int32_t composition) {
    CRenderList list;
    list.AddOpenRect(rect);
    CollectDraws(state, list, nullptr);
    list.DrawAll(target, composition);
}

void CDecor::DrawTree(CImage& target, const CDrawState& state, const CIntRect* clip, int32_t composition) {
    if (!m_visible) return;
    const CDecorWalk walk;
    const CIntRect whole{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    DrawSelf(target, state, clip ? *clip : whole, composition);
    if (m_drawList.empty()) return;
    CDrawState local;
    GetLocalTransform(local);
    const CDrawState childState = Composed(state, local);
    for (size_t i = 0; i < m_drawList.size(); ++i) m_drawList[i]->DrawTree(target, childState, clip, composition);
}

// ---- Hit tests ---------------------------------------------------------------

bool CDecor::IsHittable(const CDrawState& state) const { return m_hitMode != kHitNone && IsDrawable(state); }

bool CDecor::HitTestTree(double x, double y, const CDrawState& state, bool force) {
    return HitTestWalk(x, y, state, force, nullptr);
}

bool CDecor::HitTestNamed(double x, double y, const CDrawState& state, bool force, std::string& name) {
    return HitTestWalk(x, y, state, force, &name);
}

bool CDecor::HitTestWalk(double x, double y, const CDrawState& state, bool force, std::string* name) {
    if ((!force && m_hitMode == kHitNone) || !m_visible) return false;
    if (!m_drawList.empty()) {
        CDrawState local;
        GetLocalTransform(local);
        if (HitTestChildrenBelow(m_drawList.size(), x, y, Composed(state, local), force, name)) return true;
    }
    if (!HitTestSelf(x, y, state, force)) return false;
    if (name) *name = GetFullName();
    return true;
}

bool CDecor::HitTestChildrenBelow(size_t end, double x, double y, const CDrawState& childState, bool force,
                                  std::string* name) {
    // By index: a hit callback may destroy or detach children, and
    // destroyed ones stay alive until the next BeginFrame.
    for (size_t i = end; i-- > 0;) {
        if (i >= m_drawList.size()) continue;
        CDecor* child = m_drawList[i];
        // A resting subtree the point lies outside of answers nothing.
        if (!force && child->m_restingTree && !child->MayHitRestingTree(x, y, childState)) continue;
        if (name ? child->HitTestNamed(x, y, childState, force, *name) : child->HitTestTree(x, y, childState, force))
            return true;
    }
    return false;
}

namespace {
// The union of the own hit boxes of the decors a walk without force can
// reach; false when one of them knows no box.
bool UnionRestingHitBoxes(const CDecor& decor, const CDrawState& state, CIntRect& box) {
    if (decor.GetHitMode() == kHitNone || !decor.IsVisible()) return true;
    CIntRect own;
    if (!decor.GetSelfHitBox(state, own)) return false;
    if (!own.IsEmpty()) box = box.IsEmpty() ? own : UnionRect(box, own);
    if (decor.GetDrawList().empty()) return true;
    CDrawState local;
    decor.GetLocalTransform(local);
    const CDrawState childState = Composed(state, local);
    for (const CDecor* child : decor.GetDrawList()) {
        if (!UnionRestingHitBoxes(*child, childState, box)) return false;
    }
    return true;
}
} // namespace

bool CDecor::MayHitRestingTree(double x, double y, const CDrawState& state) {
    CIntRect box;
    if (!GetRestingHitBox(state, box)) return true;
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

bool CDecor::GetRestingHitBox(const CDrawState& state, CIntRect& box) {
    if (!m_restHits) m_restHits = std::make_unique<CRestHits>();
    CRestHits& record = *m_restHits;
    if (!record.valid || !record.state.IsSameBits(state)) {
        record.state = state;
        record.box = CIntRect();
        record.bounded = UnionRestingHitBoxes(*this, state, record.box);
        // Kept while the subtree rests; the commit that lets it rest again
        // clears it.
        record.valid = true;
    }
    box = record.box;
    return record.bounded;
}

// ---- Queries over the subtree ------------------------------------------------

bool CDecor::HasDirtyTree() const {
    if (!m_pendingRegions.IsEmpty()) return true;
    for (const auto& entry : m_children) {
        const CDecor* child = entry.second;
        if (child->m_dirty || !child->m_drawnRect.IsEmpty() || child->HasDirtyTree()) return true;
    }
    return false;
}

bool CDecor::AnyRegionsHandedOver() const {
    if (m_regionsHandedOver) return true;
    for (const auto& entry : m_children) {
        if (entry.second->AnyRegionsHandedOver()) return true;
    }
    return false;
}

bool CDecor::AnyDrawable(const CDrawState& state) {
    if (IsDrawable(state)) return true;
    if (m_children.empty()) return false;
    CDrawState local;
    GetLocalTransform(local);
    const CDrawState childState = Composed(state, local);
    for (const auto& entry : m_children) {
        if (entry.second->AnyDrawable(childState)) return true;
    }
    return false;
}

namespace {
// Every descendant's local rect, mapped by its painting transform under
// `state` (its parent space mapped to the space asked about).
void UnionDescendantBounds(CDecor& decor, CIntRect& rect, const CDrawState& state) {
    for (const auto& entry : decor.GetChildren()) {
        CDecor& child = *entry.second;
        CIntRect local;
        child.GetLocalRect(local);
        CDrawState paint;
        child.GetLocalTransformWithOrigin(paint);
        if (!local.IsEmpty()) rect = UnionRect(rect, MapBounds(local, Composed(state, paint), nullptr));
        CDrawState inherit;
        child.GetLocalTransform(inherit);
        UnionDescendantBounds(child, rect, Composed(state, inherit));
    }
}

void UnionSubtreeDrawBounds(CDecor& decor, CIntRect& rect, const CDrawState& state, bool includeUnhittable,
                            bool hitOnly) {
    const bool counts = hitOnly ? decor.IsHittable(state)
                                : decor.IsDrawable(state) && (includeUnhittable || decor.GetHitMode() != kHitNone);
    if (counts) {
        CIntRect local;
        if (hitOnly) {
            decor.GetLocalRect(local);
        } else {
            decor.GetDrawRect(local);
        }
        CDrawState paint;
        decor.GetLocalTransformWithOrigin(paint);
        if (!local.IsEmpty()) rect = UnionRect(rect, MapBounds(local, Composed(state, paint), nullptr));
    }
    if (decor.GetChildren().empty()) return;
    CDrawState inherit;
    decor.GetLocalTransform(inherit);
    const CDrawState childState = Composed(state, inherit);
    for (const auto& entry : decor.GetChildren()) {
        UnionSubtreeDrawBounds(*entry.second, rect, childState, includeUnhittable, hitOnly);
    }
}
} // namespace

void CDecor::UnionBounds(CIntRect& rect) {
    CIntRect local;
    GetLocalRect(local);
    CDrawState placed = m_placement.GetDrawState();
    if (m_hasOrigin) placed.Compose(m_originBlock.GetDrawState());
    if (!local.IsEmpty()) rect = UnionRect(rect, MapBounds(local, placed, nullptr));
    CDrawState inherit;
    GetLocalTransform(inherit);
    UnionDescendantBounds(*this, rect, inherit);
}

void CDecor::UnionDrawBounds(CIntRect& rect, const CDrawState& state, bool includeUnhittable) {
    UnionSubtreeDrawBounds(*this, rect, state, includeUnhittable, false);
}

void CDecor::UnionHitBounds(CIntRect& rect, const CDrawState& state) {
    UnionSubtreeDrawBounds(*this, rect, state, true, true);
}
