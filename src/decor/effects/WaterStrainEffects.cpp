// "Water" and "Strain": pictures drawn through grids of polygon-mapped quads.
#include "decor/effects/WaterStrainEffects.h"

#include "graphics/draw/CDrawState.h"
#include "graphics/draw/Polygons.h"
#include "graphics/image/CImage.h"
#include "script/value/CCommand.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// 16.16 holds pixel coordinates strictly inside ±32768.
constexpr double kFixedLimit = 32767.0;

int32_t Saturate32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A local point mapped by the state and brought to whole pixels, in 16.16;
// false when it lies beyond what 16.16 can hold (or is not a number).
bool WholeFixedPoint(const CDrawState& state, double x, double y, FixedPoint& out) {
    state.TransformPoint(x, y);
    x = std::floor(x + 0.5);
    y = std::floor(y + 0.5);
    if (!(std::fabs(x) <= kFixedLimit && std::fabs(y) <= kFixedLimit)) return false;
    out = FixedPoint{static_cast<int32_t>(x) * 65536, static_cast<int32_t>(y) * 65536};
    return true;
}

// The same kept fractional: × 65536 truncated.
bool FractionalFixedPoint(const CDrawState& state, double x, double y, FixedPoint& out) {
    state.TransformPoint(x, y);
    if (!(std::fabs(x) <= kFixedLimit && std::fabs(y) <= kFixedLimit)) return false;
    out = FixedPoint{static_cast<int32_t>(std::trunc(x * 65536)), static_cast<int32_t>(std::trunc(y * 65536))};
    return true;
}

// The places along one axis of the nodes a grid is drawn through: every
// node's own (cell × index), then the picture's edge, so that the last cells
// and the strip narrower than a cell are drawn too. A picture narrower than
// one cell is drawn between 0 and its edge.
std::vector<int32_t> DrawnPlaces(int32_t nodes, int32_t cell, int32_t size) {
    std::vector<int32_t> places;
    places.reserve(size_t(std::max(nodes, 0)) + 2);
    for (int32_t i = 0; i < nodes; ++i) places.push_back(cell * i);
    if (places.empty()) places.push_back(0);
    if (size > places.back()) places.push_back(size);
    return places;
}

// A place in the picture in 16.16, the far edge pulled in by one unit so that
// no corner reads past the last pixel.
int32_t SourceFixed(int32_t place, int32_t size) {
    return place >= size ? size * 65536 - 1 : place * 65536;
}
} // namespace

// ---- Water -----------------------------------------------------------------

void CWaterEffect::Setup() {
    m_accumulated = 0;
    const CImage* picture = m_picture.Acquire(kSourceWaterStrainTunnel, 144);
    if (!picture) return;
    m_columns = picture->GetWidth() / 8;
    m_rows = picture->GetHeight() / 8;
    const size_t nodes = size_t(m_columns) * size_t(m_rows);
    for (std::vector<int32_t>& heights : m_heights) heights.assign(nodes, 0);
    m_velocities.assign(nodes, 0);
    m_samples.assign(nodes, CIntPoint{});
    m_frame = 0;
}

void CWaterEffect::AddTime(int32_t milliseconds) {
    RunGridSteps(m_accumulated, milliseconds, [this] { StepOnce(); });
}

int32_t CWaterEffect::GetHeight(int32_t column, int32_t row) const {
    return Current()[size_t(row) * m_columns + column];
}

int32_t CWaterEffect::GetVelocity(int32_t column, int32_t row) const {
    return m_velocities[size_t(row) * m_columns + column];
}

CIntPoint CWaterEffect::GetSample(int32_t column, int32_t row) const {
    return m_samples[size_t(row) * m_columns + column];
}

void CWaterEffect::StepOnce() {
    if (m_columns <= 0 || m_rows <= 0) return;
    const std::vector<int32_t>& s = Current();
    std::vector<int32_t>& t = m_heights[m_frame & 1];
    const int32_t w = m_columns, h = m_rows;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            // 64-bit sums: repeated stones may bring heights near the ends of
            // the 32-bit range.
            int64_t sum = 4 * int64_t(s[i]);
            if (x > 0) sum += s[i - 1];
            if (x + 1 < w) sum += s[i + 1];
            if (y > 0) sum += s[i - w];
            if (y + 1 < h) sum += s[i + w];
            const int64_t average = sum / 8;
            const int64_t next = static_cast<int64_t>(std::trunc(double(average + m_velocities[i]) * 0.98));
            m_velocities[i] = Saturate32(next - s[i]);
            t[i] = static_cast<int32_t>(std::clamp<int64_t>(next, -kHeightLimit, kHeightLimit));
        }
    }
    ++m_frame;
}

void CWaterEffect::AddWave(int32_t column, int32_t row, int64_t amount) {
    if (m_columns <= 0 || m_rows <= 0) return;
    std::vector<int32_t>& c = Current();
    for (int32_t dy = -8; dy <= 7; ++dy) {
        for (int32_t dx = -8; dx <= 7; ++dx) {
            const int64_t x = int64_t(column) + dx, y = int64_t(row) + dy;
            if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) continue;
            const int32_t d = static_cast<int32_t>(std::hypot(double(dx), double(dy)));
            if (d > 8) continue;
            int32_t& node = c[size_t(y) * m_columns + size_t(x)];
            node = Saturate32(int64_t(node) + (amount >> d));
        }
    }
}

void CWaterEffect::Command(const CCommand& command) {
    if (command.GetName() != "MakeWave") return;
    int32_t x = 0, y = 0, power = 64;
    GetParams(command, {ParamInt("x", x), ParamInt("y", y), ParamInt("power", power)});
    AddWave(x / 8, y / 8, int64_t(power) * 65536);
}

void CWaterEffect::ComputeSamples() {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    const std::vector<int32_t>& c = Current();
    const int32_t w = picture->GetWidth(), h = picture->GetHeight();
    for (int32_t y = 0; y < m_rows; ++y) {
        for (int32_t x = 0; x < m_columns; ++x) {
            const size_t i = size_t(y) * m_columns + x;
            const int64_t sx = x + 1 < m_columns ? (int64_t(c[i + 1]) - c[i]) / 65536 : 0;
            const int64_t sy = y + 1 < m_rows ? (int64_t(c[i + m_columns]) - c[i]) / 65536 : 0;
            m_samples[i].x = static_cast<int32_t>(std::clamp<int64_t>(8 * int64_t(x) + sx, 0, w - 1));
            m_samples[i].y = static_cast<int32_t>(std::clamp<int64_t>(8 * int64_t(y) + sy, 0, h - 1));
        }
    }
}

void CWaterEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    ComputeSamples();
    const int32_t alpha = static_cast<int32_t>(state.GetAlpha());
    if (alpha == 0 || picture->GetWidth() > kFixedLimit || picture->GetHeight() > kFixedLimit) return;
    // Each node's destination point is shared by up to four cells: map the
    // nodes of two neighbouring rows once. A point that leaves the 16.16
    // range is marked, and no cell with such a corner is drawn. The nodes of
    // the simulation are followed by one at the picture's right and bottom
    // edges, which show their own place.
    const int32_t width = picture->GetWidth(), height = picture->GetHeight();
    const std::vector<int32_t> across = DrawnPlaces(m_columns, 8, width), down = DrawnPlaces(m_rows, 8, height);
    struct CNodePoint {
        FixedPoint point;
        FixedPoint source;
        bool valid;
    };
    std::vector<CNodePoint> upper(across.size()), lower(across.size());
    auto mapRow = [&](size_t y, std::vector<CNodePoint>& out) {
        for (size_t x = 0; x < across.size(); ++x) {
            CNodePoint& node = out[x];
            node.valid = WholeFixedPoint(state, across[x], down[y], node.point);
            if (x < size_t(m_columns) && y < size_t(m_rows)) {
                const CIntPoint& sample = m_samples[y * size_t(m_columns) + x];
                node.source = FixedPoint{sample.x * 65536, sample.y * 65536};
            } else {
                node.source = FixedPoint{SourceFixed(across[x], width), SourceFixed(down[y], height)};
            }
        }
    };
    mapRow(0, lower);
    for (size_t y = 0; y + 1 < down.size(); ++y) {
        std::swap(upper, lower);
        mapRow(y + 1, lower);
        for (size_t x = 0; x + 1 < across.size(); ++x) {
            const CNodePoint* top = &upper[x];
            const CNodePoint* bottom = &lower[x];
            if (!top[0].valid || !top[1].valid || !bottom[1].valid || !bottom[0].valid) continue;
            const FixedPoint corners[4] = {top[0].point, top[1].point, bottom[1].point, bottom[0].point};
            const FixedPoint source[4] = {top[0].source, top[1].source, bottom[1].source, bottom[0].source};
            DrawImagePolygon(target, corners, &rect, *picture, source, alpha, 1, kind);
        }
    }
}

// ---- Strain ----------------------------------------------------------------

void CStrainEffect::Setup() {
    m_accumulated = 0;
    const CImage* picture = m_picture.Acquire(kSourceWaterStrainTunnel, 396);
    if (!picture) return;
    m_columns = picture->GetWidth() / 16;
    m_rows = picture->GetHeight() / 16;
    m_nodes.assign(size_t(m_columns) * size_t(m_rows), CNode{});
    for (int32_t y = 0; y < m_rows; ++y) {
        for (int32_t x = 0; x < m_columns; ++x) {
            CNode& node = m_nodes[size_t(y) * m_columns + x];
            node.gridX = 16 * x;
            node.gridY = 16 * y;
            node.x = node.gridX;
            node.y = node.gridY;
        }
    }
    m_linkCount = 0;
}

void CStrainEffect::Release() {
    m_picture.Release();
    m_nodes.clear();
    m_forces.clear();
    m_springs.clear();
    m_columns = m_rows = 0;
    m_linkCount = 0;
}

void CStrainEffect::AddTime(int32_t milliseconds) {
    RunGridSteps(m_accumulated, milliseconds, [this] { StepOnce(); });
}

namespace {
// The offsets -r .. r - 1 around `centre` whose node lies inside 0 .. size - 1.
void LinkSpan(int64_t centre, int64_t r, int64_t size, int64_t& first, int64_t& last) {
    first = std::max(-r, -centre);
    last = std::min(r - 1, size - 1 - centre);
}
} // namespace

bool CStrainEffect::CanLink(int32_t x, int32_t y, int32_t range) const {
    const int64_t r = range / 16;
    if (r <= 0 || m_nodes.empty()) return true;
    int64_t x0, x1, y0, y1;
    LinkSpan(x / 16, r, m_columns, x0, x1);
    LinkSpan(y / 16, r, m_rows, y0, y1);
    if (x1 < x0 || y1 < y0) return true;
    // Counted in size_t before anything is allocated: a script may ask for
    // any range, and every command adds its links for good.
    const size_t count = size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1);
    return count <= kMaxEffectItems && m_linkCount + count <= kMaxEffectItems;
}

void CStrainEffect::Link(int32_t x, int32_t y, int32_t range, int32_t kind, int32_t index) {
    const int64_t r = range / 16; // the same for both axes: cells are square
    if (r <= 0 || m_nodes.empty()) return;
    const int64_t cx = x / 16, cy = y / 16;
    int64_t x0, x1, y0, y1;
    LinkSpan(cx, r, m_columns, x0, x1);
    LinkSpan(cy, r, m_rows, y0, y1);
    for (int64_t oy = y0; oy <= y1; ++oy) {
        for (int64_t ox = x0; ox <= x1; ++ox) {
            const double weight = std::max(0.0, 1.0 - std::hypot(double(ox), double(oy)) / double(r));
            m_nodes[size_t(cy + oy) * m_columns + size_t(cx + ox)].links.push_back(CLink{kind, index, weight});
            ++m_linkCount;
        }
    }
}

void CStrainEffect::AddForce(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t range) {
    if (!CanLink(x, y, range)) return;
    m_forces.push_back(CForce{range, double(dx), double(dy)});
    Link(x, y, range, 0, static_cast<int32_t>(m_forces.size() - 1));
}

void CStrainEffect::AddSpring(int32_t x, int32_t y, int32_t range, double contraction, double friction) {
    if (!CanLink(x, y, range)) return;
    CSpring spring;
    spring.range = range;
    spring.contraction = contraction;
    spring.friction = friction;
    m_springs.push_back(spring);
    Link(x, y, range, 1, static_cast<int32_t>(m_springs.size() - 1));
}

void CStrainEffect::AddSpeed(int32_t x, int32_t y) {
    for (CSpring& spring : m_springs) {
        spring.velocityX += x;
        spring.velocityY += y;
    }
}

void CStrainEffect::StepOnce() {
    for (CSpring& s : m_springs) {
        s.offsetX += s.velocityX;
        s.offsetY += s.velocityY;
        s.velocityX = s.velocityX - s.velocityX * s.friction - s.offsetX * s.contraction;
        s.velocityY = s.velocityY - s.velocityY * s.friction - s.offsetY * s.contraction;
        // A spring stops exactly once both are small on an axis.
        if (std::fabs(s.velocityX) < 0.1 && std::fabs(s.offsetX) < 0.1) s.velocityX = s.offsetX = 0;
        if (std::fabs(s.velocityY) < 0.1 && std::fabs(s.offsetY) < 0.1) s.velocityY = s.offsetY = 0;
    }
}

void CStrainEffect::Command(const CCommand& command) {
    const std::string& name = command.GetName();
    if (name == "AddForce") {
        int32_t x = 0, y = 0, dx = 0, dy = 0, range = 64;
        GetParams(command, {ParamInt("x", x), ParamInt("y", y), ParamInt("dx", dx), ParamInt("dy", dy),
                            ParamInt("range", range)});
        AddForce(x, y, dx, dy, range);
    } else if (name == "AddSpring") {
        int32_t x = 0, y = 0, range = 64;
        float contraction = 0.1f, friction = 0.1f;
        GetParams(command, {ParamInt("x", x), ParamInt("y", y), ParamInt("range", range),
                            ParamFloat("contraction", contraction), ParamFloat("friction", friction)});
        AddSpring(x, y, range, contraction, friction);
    } else if (name == "AddSpeed") {
        int32_t x = 0, y = 0;
        GetParams(command, {ParamInt("x", x), ParamInt("y", y)});
        AddSpeed(x, y);
    }
}

void CStrainEffect::ComputeDisplacement() {
    for (CNode& node : m_nodes) {
        double dx = 0, dy = 0;
        for (const CLink& link : node.links) {
            if (link.kind == 0) {
                const CForce& f = m_forces[size_t(link.index)];
                dx += link.weight * f.dx;
                dy += link.weight * f.dy;
            } else {
                const CSpring& s = m_springs[size_t(link.index)];
                dx += link.weight * s.offsetX;
                dy += link.weight * s.offsetY;
            }
        }
        node.x = node.gridX + dx;
        node.y = node.gridY + dy;
    }
}

void CStrainEffect::Draw(const CDrawState& state, CImage& target, const CIntRect& rect, int32_t kind) {
    const CImage* picture = m_picture.Get();
    if (!picture) return;
    ComputeDisplacement();
    const int32_t alpha = static_cast<int32_t>(state.GetAlpha());
    if (alpha == 0 || picture->GetWidth() > kFixedLimit || picture->GetHeight() > kFixedLimit) return;
    // The mesh's nodes are followed by one at the picture's right and bottom
    // edges, which stay in place.
    const int32_t width = picture->GetWidth(), height = picture->GetHeight();
    const std::vector<int32_t> across = DrawnPlaces(m_columns, 16, width), down = DrawnPlaces(m_rows, 16, height);
    auto position = [&](size_t x, size_t y) {
        if (x < size_t(m_columns) && y < size_t(m_rows)) {
            const CNode& node = m_nodes[y * size_t(m_columns) + x];
            return std::pair<double, double>(node.x, node.y);
        }
        return std::pair<double, double>(across[x], down[y]);
    };
    for (size_t y = 0; y + 1 < down.size(); ++y) {
        for (size_t x = 0; x + 1 < across.size(); ++x) {
            const std::pair<double, double> n[4] = {position(x, y), position(x + 1, y), position(x + 1, y + 1),
                                                    position(x, y + 1)};
            FixedPoint corners[4];
            bool inRange = true;
            // Displacements that are not numbers or leave the 16.16 range
            // leave the cell out.
            for (int c = 0; c < 4 && inRange; ++c) inRange = FractionalFixedPoint(state, n[c].first, n[c].second, corners[c]);
            if (!inRange) continue;
            // The right and bottom edges are pulled in by one 16.16 unit.
            const int32_t left = across[x] * 65536, top = down[y] * 65536;
            const int32_t right = across[x + 1] * 65536 - 1, bottom = down[y + 1] * 65536 - 1;
            const FixedPoint source[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
            DrawImagePolygon(target, corners, &rect, *picture, source, alpha, 1, kind);
        }
    }
}
