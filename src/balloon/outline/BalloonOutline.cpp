/*
 * Turns a balloon request into the regions used for drawing and hit testing. BuildBalloonOutline
 * picks a working size, lets a shape builder fill a CBalloonShaper, then scales the result back
 * and derives the content box. Regions are built at twice the picture scale, while tail anchors
 * are mostly handled in picture units, so each helper has to convert at the right point. Tail
 * helpers find an anchor for the tail angle and unite a triangle or bubbles with the body, which
 * must therefore exist first. Random draws come from the caller's generator, so their order is
 * part of the result.
 */
#include "balloon/outline/BalloonOutline.h"

#include "balloon/outline/ShapeWalks.h"

#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"
#include "core/ErrorBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kDegree = std::numbers::pi / 180;

[[noreturn]] void InternalFault(int line) {
    ThrowFatalError(kBalloonOutlineFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
}

// The cosine and sine of a whole-degree angle, exact at the right angles so
// that −90 and 270 give the same pixels.
struct CDirection {
    double c, s;
    explicit CDirection(int32_t degrees) {
        // Normalising first makes equal directions such as -90 and 270 take the same case.
        switch (NormalisedDegrees(degrees)) {
        case 0: c = 1, s = 0; break;
        case 90: c = 0, s = 1; break;
        case 180: c = -1, s = 0; break;
        case 270: c = 0, s = -1; break;
        default:
            c = std::cos(NormalisedDegrees(degrees) * kDegree);
            s = std::sin(NormalisedDegrees(degrees) * kDegree);
        }
    }
};

// Shapes whose corners need room: they are built at least 100 pixels wide
// and high, the others at least 64.
int32_t MinimumSide(int32_t shapeId) {
    switch (shapeId) {
    case 13: case 14: case 17: case 18: case 49: case 50: return 100;
    default: return 64;
    }
}

int32_t Trunc(double v) {
    // Clamped before the cast, because converting a double outside the integer range is undefined.
    return static_cast<int32_t>(std::clamp(std::trunc(v), -double(CSpanRegion::kCoordLimit),
                                           double(CSpanRegion::kCoordLimit)));
}

} // namespace

CBalloonShaper::CBalloonShaper(const CBalloonOutlineRequest& request, int32_t width, int32_t height,
                               CRandom& random)
    : m_request(request), m_width(width), m_height(height), m_random(random) {}

// A range of zero or less gives 0 without drawing a number, so the later random values do not
// shift.
int32_t CBalloonShaper::R(int32_t n) { return n > 0 ? m_random.Next() % n : 0; }

int32_t CBalloonShaper::Raw() { return m_random.Next(); }

// Only a balloon without a tail draws a number here, so the same seed gives different later values
// with and without one.
int32_t CBalloonShaper::OrientationAngle() { return m_request.hasTail ? m_request.tailAngle : R(360); }

void CBalloonShaper::SetRegion(CSpanRegion region) {
    m_region = std::move(region);
    m_present = true;
}

void CBalloonShaper::Unite(const CSpanRegion& part) {
    // The first part becomes the region itself; later parts are added to it.
    if (m_present)
        m_region.CombineWith(part, CSpanRegion::Combine::Or);
    else
        SetRegion(part);
}

void CBalloonShaper::AddTailTriangle(double x, double y) {
    if (!m_request.hasTail || !m_present) return;
    const CDirection dir(m_request.tailAngle);
    const double c = dir.c, s = dir.s;
    // Along and across the tail: the tip lies 32 ahead of the anchor and the base 8 behind it, 16
    // wide.
    const double corners[3][2] = {{-8, -8}, {32, 0}, {-8, 8}};
    std::vector<CIntPoint> points;
    for (const auto& [u, v] : corners) {
        // Picture y grows downward, hence the minus signs. Anchor (100, 50) at 90 degrees gives
        // (108, 58), (100, 18) and (92, 58), so the tip points up. Clamping keeps the tail inside
        // the picture, and doubling afterwards matches the region's scale: the tip becomes (200,
        // 36).
        const int32_t px = std::clamp(Trunc(x + u * c - v * s), 0, m_width);
        const int32_t py = std::clamp(Trunc(y - u * s - v * c), 0, m_height);
        points.push_back({2 * px, 2 * py});
    }
    Unite(CSpanRegion::Polygon(points.data(), points.size()));
}

void CBalloonShaper::PlaceTail(int kind) {
    if (!m_request.hasTail) return;
    const CDirection dir(m_request.tailAngle);
    const int32_t k = AnchorInset();
    if (kind == 1) {
        const CPoint anchor = EllipseAnchor();
        AddTailTriangle(anchor.x, anchor.y);
    } else if (kind == 2) {
        const int32_t m = m_request.margin;
        const CIntPoint p = SectorPoint(m, m, m_width - m, m_height - m, NormalisedDegrees(m_request.tailAngle));
        // Moves the anchor inward by k, against the tail's direction, so that the base overlaps
        // the body. The box here is in picture units, unlike the one in PlaceTailOnBox.
        AddTailTriangle(p.x - k * dir.c, p.y + k * dir.s);
    } else {
        InternalFault(440);
    }
}

CBalloonShaper::CPoint CBalloonShaper::EllipseAnchor() const {
    const CDirection dir(m_request.tailAngle);
    const double cx = m_width * 0.5, cy = m_height * 0.5;
    // The 32 taken off is the tail's reach. For width 200 at angle 0 the anchor is x = 168 and the
    // tip lands on 200, the picture's edge.
    return {cx + (cx - 32) * dir.c, cy - (cy - 32) * dir.s};
}

void CBalloonShaper::PlaceThinkBubbles() {
    if (!m_request.hasTail) return;
    const CPoint anchor = EllipseAnchor();
    AddThinkBubbles(anchor.x, anchor.y);
}

void CBalloonShaper::PlaceTailOnBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!m_request.hasTail) return;
    const CDirection dir(m_request.tailAngle);
    const int32_t k = AnchorInset();
    const CIntPoint p = SectorPoint(left, top, right, bottom, NormalisedDegrees(m_request.tailAngle));
    // The box is in double scale, so the point is halved before the inset, which is in picture
    // units.
    AddTailTriangle(p.x * 0.5 - k * dir.c, p.y * 0.5 + k * dir.s);
}

void CBalloonShaper::PlaceTailOnPolygon(const std::vector<CIntPoint>& points, int32_t width, int32_t height,
                                        double cx, double cy, int32_t steps) {
    if (!m_request.hasTail || points.empty() || steps < 1) return;
    std::vector<CIntPoint> dense;
    // Limits only the memory reserved in advance; more steps than 4096 still work and let the
    // vector grow.
    dense.reserve(points.size() * std::min<size_t>(steps, 4096));
    for (size_t i = 0; i < points.size(); ++i) {
        const CIntPoint& p = points[i];
        // The last corner joins back to the first. Each edge contributes its start but not its
        // end, which the next edge adds: from x = 0 to 10 in 5 steps gives 0, 2, 4, 6, 8.
        const CIntPoint& q = points[(i + 1) % points.size()];
        for (int64_t j = 0; j < steps; ++j)
            dense.push_back({int32_t(p.x + (int64_t(q.x) - p.x) * j / steps),
                             int32_t(p.y + (int64_t(q.y) - p.y) * j / steps)});
    }
    PlaceTailAtNearestPoint(dense, width, height, cx, cy);
}

void CBalloonShaper::PlaceTailAtNearestPoint(const std::vector<CIntPoint>& points, int32_t width, int32_t height,
                                             double cx, double cy) {
    // The height divides below, so zero must be turned away here.
    if (!m_request.hasTail || height == 0) return;
    int32_t g = NormalisedDegrees(m_request.tailAngle);
    // Brings the angle into the range atan2 returns, so 270 becomes -90.
    if (g > 180) g -= 360;
    const double gamma = g * kDegree;
    // The ratio maps an elliptic outline to a circle; the difference is not
    // wrapped, so a direction just past ±180 degrees may find no point.
    double best = 2 * std::numbers::pi;
    const CIntPoint* pick = nullptr;
    for (const CIntPoint& p : points) {
        // With width 200 and height 100, a point 100 right of and 50 above the centre counts as 45
        // degrees, because its height is doubled first.
        const double d = std::abs(gamma - std::atan2(-(p.y - cy) * width / height, p.x - cx));
        // On a tie the earlier point stays, so the order of the points matters.
        if (d < best) best = d, pick = &p;
    }
    // With no point (a polygon of no steps) there is nowhere to attach a tail.
    if (!pick) return;
    const int32_t k = AnchorInset();
    const CDirection dir(g);
    AddTailTriangle(pick->x / 2 - k * dir.c, pick->y / 2 + k * dir.s);
}

void CBalloonShaper::AddThinkBubbles(double x, double y) {
    if (!m_request.hasTail || !m_present) return;
    const int32_t g = NormalisedDegrees(m_request.tailAngle);
    // Picks the side to which the small bubbles are shifted, bending the chain toward the
    // horizontal middle: at 45 degrees they sit lower, at 315 higher.
    const int32_t s = (g < 90 || (g >= 180 && g < 270)) ? -1 : 1;
    const CDirection dir(m_request.tailAngle);
    const double c = dir.c, sn = dir.s;
    // Farthest from the body the smallest.
    const struct {
        double u, v;
        int32_t radius;
    } bubbles[3] = {{21, 5.0 * s, 6}, {14, 2.0 * s, 8}, {2, 0, 16}};
    for (const auto& b : bubbles) {
        // The centre is doubled but the radii already are in double scale, so radius 6 shows as 3
        // pixels.
        const int32_t bx = 2 * Trunc(x + b.u * c - b.v * sn), by = 2 * Trunc(y - b.u * sn - b.v * c);
        Unite(CSpanRegion::Ellipse(bx - b.radius, by - b.radius, bx + b.radius, by + b.radius));
    }
}

CBalloonOutline BuildBalloonOutline(const CBalloonOutlineRequest& request, CRandom& random) {
    CBalloonOutline out;
    const int32_t pw = request.width, ph = request.height;
    out.drawKind = IsDrawnBalloonShape(request.shapeId) ? 2 : 1;
    // An empty picture returns before any random draw and before the division by the smaller side.
    // Its outline stays absent.
    if (pw < 1 || ph < 1) {
        out.contentBox = {0, 0, std::max(pw, 0), std::max(ph, 0)};
        return out;
    }
    if (request.shapeId < 1 || request.shapeId > kBalloonShapeCount) InternalFault(204);

    // Small balloons are built at a size whose smaller side is the minimum
    // and scaled back afterwards, so tails and corners keep their proportions.
    const int32_t d = MinimumSide(request.shapeId);
    int32_t bw = pw, bh = ph;
    const bool enlarged = pw < d || ph < d;
    if (enlarged) {
        // For 200 x 50 and a minimum of 64 this gives 256 x 64. The 64-bit product cannot
        // overflow, and the cap keeps the doubled size within the coordinate limit.
        const int64_t s = std::min(pw, ph);
        bw = static_cast<int32_t>(std::min<int64_t>(d * int64_t(pw) / s, CSpanRegion::kCoordLimit / 4));
        bh = static_cast<int32_t>(std::min<int64_t>(d * int64_t(ph) / s, CSpanRegion::kCoordLimit / 4));
    }
    const int32_t e = request.version == 100 ? 16 : request.margin;
    // Nothing of a shape beyond its picture shows, and tails are placed
    // inside it: the regions are cut to the double-scale picture and a band
    // around it wider than any rim, so a hostile size or depth costs what the
    // picture costs.
    constexpr int32_t kClipBand = 256;
    const CSpanRegion::CClipWindow window({-kClipBand, -kClipBand, 2 * bw + kClipBand, 2 * bh + kClipBand});
    CBalloonShaper shaper(request, bw, bh, random);
    if (IsDrawnBalloonShape(request.shapeId)) {
        // Their look comes from the rendering; the ellipse serves hits and
        // the content box.
        shaper.SetRegion(CSpanRegion::Ellipse(2 * e, 2 * e, 2 * bw - 2 * e, 2 * bh - 2 * e));
    } else if (BalloonShapeBuilder builder = FindBalloonShapeBuilder(request.shapeId)) {
        // Builders receive the left and top edge with a width and height, unlike the ellipse
        // above, which takes the right and bottom edge. Without a builder there is no region and
        // the content box is the whole picture.
        builder(shaper, 2 * e, 2 * e, 2 * bw - 4 * e, 2 * bh - 4 * e);
    }

    out.present = shaper.HasRegion();
    if (out.present) {
        out.doubleRegion = std::move(shaper.Region());
        // Undoes the enlargement for each axis before the half-scale region is derived, so both
        // regions fit the requested size.
        if (enlarged) out.doubleRegion = out.doubleRegion.Scaled(double(pw) / bw, double(ph) / bh);
        out.region = out.doubleRegion.Scaled(0.5, 0.5);
        CIntRect box = out.region.GetBox();
        // Effects 3 and 4 need 8 more pixels, on every side or only right and below. They are
        // added after scaling, so they are real picture pixels, and the box is then cut to the
        // picture.
        if (request.effect == 3) box = {box.left - 8, box.top - 8, box.right + 8, box.bottom + 8};
        if (request.effect == 4) box.right += 8, box.bottom += 8;
        out.contentBox = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, pw),
                          std::min(box.bottom, ph)};
    } else {
        out.contentBox = {0, 0, pw, ph};
    }
    return out;
}
