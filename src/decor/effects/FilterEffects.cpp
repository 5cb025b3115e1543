/*
 * Rewrites target pixels in place, one row span at a time. Each Draw cuts its rectangle with
 * FilterArea, leaves when nothing remains, then passes a routine from ChooseEffectRows to
 * ForEachRow. The colour map alone keeps state between draws: Setup acquires and checks its
 * picture, Draw builds lookup tables from it on demand, and Release gives up the picture and
 * forgets the tables.
 */
#include "decor/effects/FilterEffects.h"

#include "decor/CRectList.h"
#include "decor/effects/EffectRows.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"

#include <cmath>

CIntRect CFilterEffect::FilterArea(const CDrawState& state, const CImage& target, const CIntRect& rect) const {
    const CIntRect area = EffectArea(state, m_width, m_height, rect);
    // A target without pixels gives an empty area, so callers stop before asking for a row.
    if (!target.HasPixels()) return CIntRect();
    return IntersectRect(area, CIntRect{0, 0, target.GetWidth(), target.GetHeight()});
}

namespace {
// Runs `row` over each row of the area.
template <class Row>
void ForEachRow(CImage& target, const CIntRect& area, Row row) {
    // The row index passed on is the target's own, not counted from the area's top.
    for (int32_t y = area.top; y < area.bottom; ++y) row(target.GetRow(y) + area.left, area.right - area.left, y);
}
} // namespace

void CMonochromeEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    (void)kind;
    const CIntRect area = FilterArea(state, target, rect);
    if (area.IsEmpty()) return;
    const CEffectRows& rows = ChooseEffectRows();
    ForEachRow(target, area, [&](uint32_t* p, int32_t n, int32_t) { rows.monochrome(p, n); });
}

void CNegativeEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    (void)kind;
    const CIntRect area = FilterArea(state, target, rect);
    if (area.IsEmpty()) return;
    const CEffectRows& rows = ChooseEffectRows();
    ForEachRow(target, area, [&](uint32_t* p, int32_t n, int32_t) { rows.negative(p, n); });
}

void CPosterizationEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    (void)kind;
    const CIntRect area = FilterArea(state, target, rect);
    if (area.IsEmpty()) return;
    const CEffectRows& rows = ChooseEffectRows();
    // 0xE0 keeps the top three bits of a byte: 0xB7 becomes 0xA0.
    ForEachRow(target, area, [&](uint32_t* p, int32_t n, int32_t) { rows.mask(p, n, 0xFFE0E0E0u); });
}

void CTVRasterEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    (void)kind;
    const CIntRect area = FilterArea(state, target, rect);
    if (area.IsEmpty()) return;
    // Cut to the target, the area never reaches a negative row, which was
    // the fatal error of the uncut rectangle.
    static constexpr uint32_t kMasks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const CEffectRows& rows = ChooseEffectRows();
    // Rows 0, 1 and 2 keep red, green and blue, row 3 red again, so the stripes stay put on the
    // target when the decor moves.
    ForEachRow(target, area, [&](uint32_t* p, int32_t n, int32_t y) { rows.mask(p, n, kMasks[y % 3]); });
}

// ---- ColorMap ----------------------------------------------------------------

bool CColorMapEffect::ValidWeights(int32_t r, int32_t g, int32_t b) {
    // A weight outside 0..256 would index outside the palette even when the
    // three sum to 256.
    const auto inRange = [](int32_t w) { return w >= 0 && w <= 256; };
    // The ranges are tested first, so the sum cannot overflow. With a sum of 256, white gives (255
    // × 256) >> 8 = 255, the last entry.
    return inRange(r) && inRange(g) && inRange(b) && r + g + b == 256;
}

void CColorMapEffect::Setup() {
    const CImage* map = m_map.Acquire(kSourceColorMap, 41);
    if (!map) return;
    if (!map->HasPixels() || map->GetWidth() != 256 || map->GetHeight() != 1) ThrowEffectInternal(kSourceColorMap, 47);
    if (map->IsAlphaSignificant()) ThrowEffectInternal(kSourceColorMap, 49);
    if (!ValidWeights(m_r, m_g, m_b)) ThrowEffectInternal(kSourceColorMap, 51);
}

void CColorMapEffect::Release() {
    m_map.Release();
    m_pairs = {};
    // A later picture may get its pixels at the same address; a pointer left here would make Draw
    // take the old tables for its own.
    m_tablesOf = nullptr;
}

void CColorMapEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    (void)kind;
    const CImage* map = m_map.Get();
    if (!map) return;
    // Rounded to the nearest step: opacity 1 and alpha 0.5 give floor(128.0) = 128.
    const double strength = std::floor(state.opacity * m_alpha * 255 + 0.5);
    // Not a number, or nothing of the effect: nothing changes.
    if (!(strength > 0)) return;
    const CIntRect area = FilterArea(state, target, rect);
    if (area.IsEmpty()) return;
    const uint32_t* entries = map->GetRow(0);
    const CEffectRows& rows = ChooseEffectRows();
    if (m_tablesOf != entries) {
        m_pairs = {};
        MakePalettePlanes(entries, m_planes.data(), m_biased.data());
        m_tablesOf = entries;
    }
    // Tested apart from the block above, because the planes may already be made for this map while
    // the pairs are not.
    if (rows.readsPairs && m_pairs.empty()) m_pairs = MakePalettePairs(entries);
    const CPaletteTable palette{entries, m_pairs.data(), m_planes.data(), m_biased.data()};
    const uint32_t r = uint32_t(m_r), g = uint32_t(m_g), b = uint32_t(m_b);
    if (strength >= 255) {
        ForEachRow(target, area, [&](uint32_t* p, int32_t n, int32_t) { rows.colorMap(p, n, palette, r, g, b); });
        return;
    }
    // Only 1 to 254 gets here, so the cast is exact.
    const uint32_t a = static_cast<uint32_t>(strength);
    ForEachRow(target, area, [&](uint32_t* p, int32_t n, int32_t) { rows.colorMapMix(p, n, palette, r, g, b, a); });
}
