#include "decor/CRenderList.h"

#include "decor/CDecor.h"
#include "decor/CFrameWorkers.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <climits>

void CRenderList::AddOpenRect(const CIntRect& rect) {
    if (!rect.IsEmpty()) m_openRects.Append(rect);
}

int32_t CRenderList::AddItem(CDecor* decor, const CDrawState& state, bool opaque) {
    m_items.push_back(CItem{decor, state, opaque});
    return static_cast<int32_t>(m_items.size() - 1);
}

void CRenderList::AddDraw(const CIntRect& rect, int32_t item) { m_draws.push_back(CDraw{rect, item}); }

namespace {
// Joins pieces that share a whole edge until none does.
void MergePieces(std::vector<CIntRect>& pieces) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i) {
            for (size_t j = i + 1; j < pieces.size(); ++j) {
                CIntRect& a = pieces[i];
                const CIntRect& b = pieces[j];
                const bool vertical = a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top);
                const bool horizontal =
                    a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left);
                if (vertical || horizontal) {
                    a = UnionRect(a, b);
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}
} // namespace

bool CRenderList::MeetsOpenRects(const CIntRect& rect) const {
    // Two rects meet where each starts before the other ends; compared in
    // place, as a pass over many resting children asks this of each.
    if (rect.IsEmpty()) return false;
    for (const CRectListNode* node = m_openRects.First(); node; node = node->next) {
        const CIntRect& open = node->rect;
        if (rect.left < open.right && open.left < rect.right && rect.top < open.bottom && open.top < rect.bottom &&
            !open.IsEmpty())
            return true;
    }
    return false;
}

void CRenderList::Collect(CDecor* decor, const CDrawState& state, const CIntRect& rect, bool opaque) {
    AddReach(rect);
    m_pieces.clear();
    for (CRectListNode* node = m_openRects.First(); node;) {
        const CIntRect open = node->rect;
        const CIntRect piece = IntersectRect(rect, open);
        if (piece.IsEmpty()) {
            node = node->next;
            continue;
        }
        m_pieces.push_back(piece);
        if (!opaque) {
            node = node->next;
            continue;
        }
        // The open rect loses the part the decor covers: up to four bands
        // (below, right, left, above), appended after the current node so
        // this walk does not visit them again.
        CRectListNode* next = m_openRects.Remove(node);
        const CIntRect bands[4] = {
            {open.left, piece.bottom, open.right, open.bottom},
            {piece.right, piece.top, open.right, piece.bottom},
            {open.left, piece.top, piece.left, piece.bottom},
            {open.left, open.top, open.right, piece.top},
        };
        for (const CIntRect& band : bands) {
            if (!band.IsEmpty()) m_openRects.Append(band);
        }
        // The bands were appended at the end; the remaining original rects
        // lie between `next` and them and are still visited, the bands too,
        // but a band never intersects `rect`, so visiting it is harmless.
        node = next;
    }
    if (m_pieces.empty()) return;
    MergePieces(m_pieces);
    const int32_t item = AddItem(decor, state, opaque);
    for (const CIntRect& piece : m_pieces) AddDraw(piece, item);
}

namespace {
constexpr int64_t kThreadedArea = 16384;
} // namespace

void CRenderList::DrawAll(CImage& target, int32_t composition, int32_t bandRows) {
    CFrameWorkers& workers = CFrameWorkers::Get();
    const int32_t height = target.GetHeight();
    const int32_t rows = std::max(bandRows, 1);
    const int32_t bands = height > 0 ? (height + rows - 1) / rows : 0;
    const bool threaded = workers.GetThreads() > 1 && bands > 1;
    for (size_t end = m_draws.size(); end > 0;) {
        // The run of draws [begin, end) that may go to the threads.
        size_t begin = end;
        int64_t area = 0;
        while (threaded && begin > 0 && DecorOf(m_draws[begin - 1]).DrawsInParallel()) {
            const CIntRect& rect = m_draws[--begin].rect;
            area += int64_t(rect.right - rect.left) * (rect.bottom - rect.top);
        }
        // Waking the threads costs about what painting a few thousand
        // pixels does.
        if (begin < end && area >= kThreadedArea) {
            // The placement blocks keep their last matrix: brought up to
            // date here, the threads only read them.
            for (size_t i = begin; i < end; ++i) {
                CDrawState local;
                DecorOf(m_draws[i]).GetLocalTransformWithOrigin(local);
            }
            workers.Run(bands, [&](int32_t band) {
                const CIntRect bandRect{INT32_MIN, band * rows, INT32_MAX, std::min(height, (band + 1) * rows)};
                for (size_t i = end; i-- > begin;) {
                    const CDraw& draw = m_draws[i];
                    const CIntRect clip = IntersectRect(draw.rect, bandRect);
                    if (clip.IsEmpty()) continue;
                    const CItem& item = m_items[static_cast<size_t>(draw.item)];
                    item.decor->DrawSelf(target, item.state, clip, composition);
                }
            });
            end = begin;
            continue;
        }
        // On this thread: a small run, or a decor that draws here only.
        const size_t last = begin < end ? begin : end - 1;
        for (size_t i = end; i-- > last;) {
            const CDraw& draw = m_draws[i];
            const CItem& item = m_items[static_cast<size_t>(draw.item)];
            item.decor->DrawSelf(target, item.state, draw.rect, composition);
        }
        end = last;
    }
}

CDecor& CRenderList::DecorOf(const CDraw& draw) const { return *m_items[static_cast<size_t>(draw.item)].decor; }

void CRenderList::Clear() {
    m_openRects.Clear();
    m_items.clear();
    m_draws.clear();
}
