#include "decor/effects/ProjectionEffects.h"

#include "decor/CRectList.h"
#include "decor/effects/EffectRows.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"

#include <algorithm>
#include <cmath>

uint32_t StoreTexel(float value) {
    if (!std::isfinite(value)) return 0;
    // Only the low 32 bits are kept, so the value may first be taken modulo
    // 256 (exactly): trunc then distributes over the whole turns, and no
    // conversion leaves the 64-bit range.
    const double turn = std::fmod(static_cast<double>(value), 256.0);
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(turn * 16777216.0)));
}

int32_t StoreDepth(double depth) {
    const double scaled = depth * 256.0;
    if (std::isnan(scaled)) return 58000;
    return static_cast<int32_t>(std::trunc(std::clamp(scaled, 80.0, 58000.0)));
}

void CProjectionEffect::NodeBase(EKind kind, float x, float y, uint32_t tau, CNodeBase& node) {
    float& u = node.u;
    float& v = node.v;
    double& depth = node.depth;
    depth = 0;
    node.timeU = node.timeV = false;
    switch (kind) {
    case EKind::kTunnel: {
        // a = b = 0, c = d = τ.
        const float c1 = std::cos(0.0f), s1 = std::sin(0.0f), c2 = std::cos(0.0f), s2 = std::sin(0.0f);
        const float t300c = 300 * c1, t300s = 300 * s1;
        const float T = t300c - y * s1;
        const float X = s2 * T + c2 * x;
        const float Y = c1 * y + t300s;
        const float Z = (c2 * T - s2 * x) * 1000;
        const float r = std::hypot(X, Y);
        const float K = Z / r;
        float A;
        if (X != 0) {
            const long double angle = std::atan(static_cast<long double>(Y) / static_cast<long double>(X));
            A = static_cast<float>(angle * 40.74366543152521L + (X < 0 ? 128.0L : 0.0L));
        } else {
            A = Y > 0 ? 64.0f : -64.0f;
        }
        u = 4 * A; // the picture wraps four times around the tunnel
        v = 0.04f * K;
        node.timeU = node.timeV = true;
        return;
    }
    case EKind::kLandscape: {
        // a = b = c = 0, d = τ.
        const float phi = 0.5f * std::sin(0.02f * 0), psi = 0.5f * std::sin(0.0071f * 0);
        const float S1 = std::sin(phi), C1 = std::cos(phi), S2 = std::sin(psi), C2 = std::cos(psi);
        const float P = C1 * x + 300 * S1;
        const float Q = S2 * P;
        const float den = C2 * y - Q;
        if (!(den > 0)) {
            // At or above the horizon: beyond the depth limit.
            u = 0;
            v = 0;
            depth = 2147483648.0;
            return;
        }
        const float k = 1 / den;
        const float A = (S2 * y + C2 * P) * k * 600;
        const float B = (300 * C1 - S1 * x) * k * 600;
        depth = static_cast<float>((A * A + B * B) * 0.000002f);
        u = 0.1f * A;
        v = 0.1f * B;
        node.timeV = true;
        return;
    }
    case EKind::kSphere: {
        // a = 90, b = τ, c = d = 0; double precision.
        const double phi = std::sin(0.02 * 90), psi = 0.0012 * tau;
        const double C1 = std::cos(phi), S1 = std::sin(phi), C2 = std::cos(psi), S2 = std::sin(psi);
        const double T = 300 * C1 - S1 * y;
        const double A = S2 * T + C2 * x;
        const double B = C1 * y + 300 * S1;
        const double C = C2 * T - S2 * x;
        const double n = std::sqrt(A * A + B * B + C * C);
        const double P = 10000 * A / n, Q = 10000 * C / n;
        u = static_cast<float>(0.02 * P);
        v = static_cast<float>(0.02 * Q);
        return;
    }
    }
}

void CProjectionEffect::NodeValues(EKind kind, float x, float y, uint32_t tau, float& u, float& v, double& depth) {
    CNodeBase node;
    NodeBase(kind, x, y, tau, node);
    const float t = static_cast<float>(tau);
    u = node.timeU ? node.u + t : node.u;
    v = node.timeV ? node.v + t : node.v;
    depth = node.depth;
}

void CProjectionEffect::BuildBases(EKind kind, int32_t width, int32_t height, uint32_t tau, int32_t columns,
                                   int32_t rows, std::vector<CNodeBase>& bases) {
    bases.resize(size_t(columns) * size_t(rows));
    // (0, 0) lies at the middle of the area.
    const int32_t cs = (-(width / 8)) / 2, rs = (-(height / 8)) / 2;
    for (int32_t j = 0; j < rows; ++j) {
        const float y = static_cast<float>((int64_t(j) + rs) * 8);
        for (int32_t i = 0; i < columns; ++i) {
            const float x = static_cast<float>((int64_t(i) + cs) * 8);
            NodeBase(kind, x, y, tau, bases[size_t(j) * columns + i]);
        }
    }
}

void CProjectionEffect::FillGrid(const std::vector<CNodeBase>& bases, uint32_t tau, CProjectionGrid& grid) {
    const size_t nodes = bases.size();
    grid.u.resize(nodes);
    grid.v.resize(nodes);
    grid.d.resize(nodes);
    const float t = static_cast<float>(tau);
    for (size_t n = 0; n < nodes; ++n) {
        const CNodeBase& b = bases[n];
        grid.u[n] = StoreTexel(b.timeU ? b.u + t : b.u);
        grid.v[n] = StoreTexel(b.timeV ? b.v + t : b.v);
        grid.d[n] = StoreDepth(b.depth);
    }
}

void CProjectionEffect::BuildGrid(EKind kind, int32_t width, int32_t height, uint32_t tau, CProjectionGrid& grid) {
    std::vector<CNodeBase> bases;
    BuildBases(kind, width, height, tau, grid.columns, grid.rows, bases);
    FillGrid(bases, tau, grid);
}

void CProjectionEffect::BuildTexelTable(const CImage& picture, std::vector<uint32_t>& table) {
    table.assign(256 * 256, 0);
    const int32_t w = picture.GetWidth(), h = picture.GetHeight();
    if (!picture.HasPixels() || w <= 0 || h <= 0) return;
    // Texel (u, v) of the 256 × 256 addressing is the picture's pixel
    // (u mod w, v mod h): a 256 × 256 picture is its own table, and a
    // smaller one repeats at its own size instead of being read past its end.
    for (int32_t v = 0; v < 256; ++v) {
        const uint32_t* source = picture.GetRow(v % h);
        for (int32_t u = 0; u < 256; ++u) table[size_t(v) * 256 + u] = source[u % w];
    }
}

void CProjectionEffect::Setup() {
    m_time = 0;
    m_texels.clear();
    static constexpr int kLines[] = {52, 51, 51};
    static constexpr int kSources[] = {kSourceWaterStrainTunnel, kSourceSphere, kSourceLandscape};
    const int which = static_cast<int>(m_kind);
    const CImage* picture = m_picture.Acquire(kSources[which], kLines[which]);
    if (picture) BuildTexelTable(*picture, m_texels);
}

void CProjectionEffect::Release() {
    m_picture.Release();
    m_texels.clear();
}

void CProjectionEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    (void)kind;
    if (!m_picture.Get() || m_texels.empty() || !target.HasPixels()) return;
    CIntRect area = EffectArea(state, m_width, m_height, rect);
    // Drawn unscaled from the corner of that rectangle, so only pixels of the
    // target can be touched.
    area = IntersectRect(area, CIntRect{0, 0, target.GetWidth(), target.GetHeight()});
    if (area.IsEmpty()) return;
    // The grid is sized from the drawn area: the cells that can meet it and
    // one node beyond them, never more than the decor's own cells (the last
    // one of them partly outside the decor when its size is not a multiple
    // of a cell; the area clips it).
    const int64_t areaWidth = int64_t(area.right) - area.left, areaHeight = int64_t(area.bottom) - area.top;
    const int32_t cellsAcross = static_cast<int32_t>(std::min<int64_t>((int64_t(m_width) + 7) / 8, (areaWidth + 7) / 8));
    const int32_t cellsDown = static_cast<int32_t>(std::min<int64_t>((int64_t(m_height) + 7) / 8, (areaHeight + 7) / 8));
    if (cellsAcross < 1 || cellsDown < 1) return;
    m_grid.columns = cellsAcross + 1;
    m_grid.rows = cellsDown + 1;
    const uint32_t tau = m_time / 10; // hundredths of a second
    // The tunnel and the landscape add the time to values that depend on the
    // node alone: those are kept from frame to frame (the same single-
    // precision sums as computing them afresh); the sphere turns its view.
    const bool keep = m_kind != EKind::kSphere;
    if (!keep || m_baseColumns != m_grid.columns || m_baseRows != m_grid.rows) {
        BuildBases(m_kind, m_width, m_height, tau, m_grid.columns, m_grid.rows, m_bases);
        m_baseColumns = keep ? m_grid.columns : 0;
        m_baseRows = keep ? m_grid.rows : 0;
    }
    FillGrid(m_bases, tau, m_grid);

    const CEffectRows& rows = ChooseEffectRows();
    const bool depthTest = m_kind == EKind::kLandscape;
    const uint32_t* table = m_texels.data();
    for (int32_t cy = 0; cy < cellsDown; ++cy) {
        const int32_t y0 = area.top + 8 * cy;
        const int32_t top = y0, bottom = std::min(y0 + 8, area.bottom);
        for (int32_t cx = 0; cx < cellsAcross; ++cx) {
            const int32_t x0 = area.left + 8 * cx;
            const int32_t left = x0, right = std::min(x0 + 8, area.right);
            if (right <= left || bottom <= top) continue;
            // Each cell is an affine patch of its first three corners.
            const uint32_t u00 = m_grid.U(cx, cy), v00 = m_grid.V(cx, cy);
            const int32_t dux = static_cast<int32_t>(m_grid.U(cx + 1, cy) - u00) >> 3;
            const int32_t duy = static_cast<int32_t>(m_grid.U(cx, cy + 1) - u00) >> 3;
            const int32_t dvx = static_cast<int32_t>(m_grid.V(cx + 1, cy) - v00) >> 3;
            const int32_t dvy = static_cast<int32_t>(m_grid.V(cx, cy + 1) - v00) >> 3;
            const int32_t d00 = m_grid.D(cx, cy);
            const int32_t ddx = (m_grid.D(cx + 1, cy) - d00) >> 3;
            const int32_t ddy = (m_grid.D(cx, cy + 1) - d00) >> 3;
            for (int32_t py = top; py < bottom; ++py) {
                const uint32_t k = uint32_t(py - y0);
                const uint32_t u = u00 + k * uint32_t(duy), v = v00 + k * uint32_t(dvy);
                uint32_t* out = target.GetRow(py) + left;
                if (depthTest) {
                    const int32_t d = static_cast<int32_t>(uint32_t(d00) + k * uint32_t(ddy));
                    rows.textureDepth(out, right - left, table, u, v, uint32_t(dux), uint32_t(dvx), d, ddx,
                                      kDepthLimit);
                } else {
                    rows.texture(out, right - left, table, u, v, uint32_t(dux), uint32_t(dvx));
                }
            }
        }
    }
}
