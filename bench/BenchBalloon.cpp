// Balloon pictures of 480 × 240 pixels: ours (outline at double scale,
// masks reduced 2 × 2, the rims of the effects) beside the same outlines
// filled by FreeType's gray rasterizer and composited by pixman, with
// Fade's blur passes as pixman convolutions and the drawn shapes' bodies as
// pixman radial gradients. Then region operations beside pixman's regions.
#include "balloon/outline/BalloonOutline.h"
#include "balloon/region/CSpanRegion.h"
#include "balloon/render/BalloonPicture.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/CRandom.h"
#include "graphics/image/CImage.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <pixman.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
// Times three pairs of benchmarks, each setting this program's own code beside FreeType and
// pixman: four chosen balloon pictures, the whole range of shape ids, and set operations on
// regions. Our picture runs turn a request into an outline and paint it into a CImage. The peer
// runs gather contours in a CFtPath, have Rasterize turn them into an 8-bit mask, and let pixman
// composite colours through that mask into a pixel buffer. The mask, blur and picture buffers
// outlive the loop, so a pass must overwrite or clear what the last one left. Random generators
// are reseeded in each pass, which keeps the work equal.
constexpr int32_t kW = 480, kH = 240;
// Both colours are ARGB with alpha in the top byte: the body is white at alpha 245, the rim opaque
// black.
constexpr uint32_t kBody = 0xF5FFFFFF, kRim = 0xFF000000;
constexpr double kPi = std::numbers::pi;

// The name does three jobs: it is looked up as a shape id, shown as the label, and its first
// letter picks the drawing branch in Peer. A new case starting with B or G therefore takes the
// radial branch there.
struct CCase {
    const char* shape;
    int32_t effect;
};
// Indexed by the benchmark argument, so the DenseRange(0, 3) registrations below must grow with
// this list.
const CCase kCases[] = {{"Ellipse", kBalloonRimFade}, {"RoundRect", kBalloonRimVivide}, {"Burst", kBalloonRimFade},
                        {"Gas", kBalloonRimFade}};

// Times outline building and painting together. The shape lookup and the allocation of the picture
// stay outside the loop.
void Ours(benchmark::State& state) {
    const CCase& c = kCases[state.range(0)];
    state.SetLabel(c.shape);
    CBalloonOutlineRequest request;
    request.shapeId = LookupBalloonShape(c.shape);
    request.width = kW, request.height = kH, request.effect = c.effect, request.hasTail = true,
    request.tailAngle = 300;
    // One picture for every run, as the peer keeps its buffer: every pixel
    // is painted again each time.
    CImage picture;
    // No return is needed after the error: a state already marked as skipped gives the loop zero
    // iterations.
    if (picture.CreateFilled(kW, kH, 0) != 0) state.SkipWithError("no picture");
    for (auto _ : state) {
        CRandom random;
        // Seeding inside the loop starts each pass from the same state. The outline is built
        // before the picture is drawn, with the same generator handed to both, so swapping these
        // steps could change the result.
        random.Seed(9);
        const CBalloonOutline outline = BuildBalloonOutline(request, random);
        DrawBalloonPicture(picture, outline, {request.shapeId, c.effect, kBody, kRim}, random);
        benchmark::DoNotOptimize(picture.GetPixels());
    }
}

// ---- The peer ---------------------------------------------------------------------

// An outline under construction in 26.6 points, y up as FreeType wants it.
struct CFtPath {
    // Points and tags run in parallel, one tag for each point, while contours holds the index of
    // the last point of each contour. Add is the one place that extends the first two, which keeps
    // them the same length.
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    // Adds an ordinary on-curve point, just as Line does. What separates two contours is the Close
    // before it; without that call the new points would join the previous contour.
    void Move(double x, double y) { Add(x, y, FT_CURVE_TAG_ON); }
    void Line(double x, double y) { Add(x, y, FT_CURVE_TAG_ON); }
    // FreeType expects cubic control points in pairs between two on-curve points. The curve starts
    // at whatever point was added last, so a Move or Line must come first.
    void Cubic(double x1, double y1, double x2, double y2, double x, double y) {
        Add(x1, y1, FT_CURVE_TAG_CUBIC), Add(x2, y2, FT_CURVE_TAG_CUBIC), Add(x, y, FT_CURVE_TAG_ON);
    }
    // Records the index of the last point, not a count: after a single ellipse of 13 points the
    // entry is 12. FreeType joins the last point to the first by itself.
    void Close() { contours.push_back(static_cast<short>(points.size() - 1)); }
    void Add(double x, double y, char tag) {
        // Callers use picture coordinates with y growing downwards, so y is flipped here and then
        // scaled to 64ths. A y of 18 becomes (240 - 18) * 64 = 14208.
        points.push_back({FT_Pos(std::lround(x * 64)), FT_Pos(std::lround((kH - y) * 64))});
        tags.push_back(tag);
    }
    // An ellipse as four cubic arcs.
    void Ellipse(double cx, double cy, double rx, double ry) {
        // The usual control point distance for approximating a quarter circle with one cubic, as a
        // fraction of the radius. With a half axis of 222 the control points lie about 122.6
        // pixels along the tangent.
        const double k = 0.5522847498;
        // Starts at the right end and runs through the bottom, left and top of the picture back to
        // the start, giving one on-curve point and four arcs of three points, 13 in all.
        Move(cx + rx, cy);
        Cubic(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
        Cubic(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
        Cubic(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
        Cubic(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
        Close();
    }
    void Polygon(const std::vector<std::pair<double, double>>& p) {
        // Reads the first point without a check, so the list must not be empty.
        Move(p[0].first, p[0].second);
        for (size_t i = 1; i < p.size(); ++i) Line(p[i].first, p[i].second);
        Close();
    }
    // The result borrows the vectors' storage. The path must outlive it, and no point may be added
    // while it is in use, since growth can move the arrays.
    FT_Outline Outline() {
        FT_Outline o{};
        o.n_points = static_cast<short>(points.size());
        o.n_contours = static_cast<short>(contours.size());
        o.points = points.data();
        o.tags = tags.data();
        o.contours = contours.data();
        // With no flags set, FreeType fills by the nonzero winding rule, so overlapping contours
        // that run the same way merge instead of cutting holes.
        o.flags = FT_OUTLINE_NONE;
        return o;
    }
};

// Created on first use and then shared by the rasterizer, the stroker and the stroked outline.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return library;
}

// Coverage of an outline into an 8-bit mask (pitch 4-aligned for pixman).
void Rasterize(FT_Outline& outline, std::vector<uint8_t>& mask, int32_t stride) {
    FT_Bitmap bitmap{};
    bitmap.rows = kH;
    bitmap.width = kW;
    // A positive pitch puts the top row first in the buffer. Together with the y flip in
    // CFtPath::Add this keeps the mask the same way up as the picture.
    bitmap.pitch = stride;
    bitmap.buffer = mask.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    FT_Outline_Render(Library(), &outline, &params);
}

// Widens 8-bit channels to pixman's 16 bits: 255 * 257 = 65535, and the body's alpha 245 becomes
// 62965. Pixman's struct has alpha last, unlike the packed colour. The caller owns the image and
// must unref it.
pixman_image_t* Solid(uint32_t argb) {
    pixman_color_t c{uint16_t((argb >> 16 & 255) * 257), uint16_t((argb >> 8 & 255) * 257),
                     uint16_t((argb & 255) * 257), uint16_t((argb >> 24) * 257)};
    return pixman_image_create_solid_fill(&c);
}

// The body ellipse of the working rectangle with the tail at 300 degrees.
void BodyWithTail(CFtPath& path) {
    // Half axes of 222 and 102 leave a margin of 18 pixels on each side.
    path.Ellipse(kW / 2.0, kH / 2.0, kW / 2.0 - 18, kH / 2.0 - 18);
    const double t = 300 * kPi / 180, c = std::cos(t), s = std::sin(t);
    // The tail is anchored 32 pixels inside the picture's half extents. Sine is subtracted because
    // y grows downwards, so 300 degrees points down and right: the anchor is about (344, 196) and
    // the tip, 32 pixels further out, about (360, 224).
    const double ax = kW / 2.0 + (kW / 2.0 - 32) * c, ay = kH / 2.0 - (kH / 2.0 - 32) * s;
    std::vector<std::pair<double, double>> tri;
    for (auto [u, v] : {std::pair{-8.0, -8.0}, std::pair{32.0, 0.0}, std::pair{-8.0, 8.0}})
        tri.push_back({ax + u * c - v * s, ay - u * s - v * c});
    path.Polygon(tri);
}

// Takes one of three paths: a radial body with a ring for names starting with B or G, a rounded
// rectangle with a stroked frame for Vivide, or an ellipse and tail with a blurred rim. The pixman
// images are made anew in each pass but merely wrap the vectors, so pixels written by FreeType are
// seen through the image at once.
void Peer(benchmark::State& state) {
    const CCase& c = kCases[state.range(0)];
    state.SetLabel(c.shape);
    // Rounds up to a multiple of four, which pixman requires of a stride. A width of 480 stays
    // 480.
    const int32_t stride = (kW + 3) & ~3;
    std::vector<uint8_t> mask(size_t(stride) * kH), blur(size_t(stride) * kH);
    std::vector<uint32_t> picture(size_t(kW) * kH);
    // The 3 × 3 kernel of eight neighbours over eight.
    pixman_fixed_t kernel[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3)};
    // The first two entries give the kernel's size and the nine weights follow. Index 4 is the
    // centre and gets zero; the other eight add up to 1, so an evenly covered area keeps its
    // level.
    for (int i = 0; i < 9; ++i) kernel[2 + i] = i == 4 ? 0 : pixman_double_to_fixed(0.125);
    for (auto _ : state) {
        // Needed in each pass, as the mask still holds the last pass's coverage or blur.
        std::fill(mask.begin(), mask.end(), 0);
        pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, picture.data(), kW * 4);
        pixman_image_t* cover =
            pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), stride);
        const bool drawn = c.shape[0] == 'B' || c.shape[0] == 'G';
        if (drawn) {
            // Radial body, then a ring of strokes or blobs in one outline.
            pixman_gradient_stop_t stops[2] = {{0, {65535, 65535, 65535, 62965}}, {pixman_double_to_fixed(1), {65535, 65535, 65535, 0}}};
            pixman_point_fixed_t centre{pixman_int_to_fixed(kW / 2), pixman_int_to_fixed(kH / 2)};
            // Both circles share the centre, with radii 0 and 240. The fade is circular, not
            // fitted to the picture: alpha reaches zero at the middle of the left and right edges
            // but is still about half its peak at the middle of the top and bottom.
            pixman_image_t* body = pixman_image_create_radial_gradient(&centre, &centre, 0,
                                                                       pixman_int_to_fixed(kW / 2), stops, 2);
            // Source without a mask replaces the whole picture, so nothing of the previous pass
            // remains to be cleared.
            pixman_image_composite32(PIXMAN_OP_SRC, body, nullptr, dest, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_unref(body);
            CFtPath path;
            CRandom random;
            random.Seed(9);
            const bool gas = c.shape[0] == 'G';
            // A Burst gets int(720 * pi) = 2261 strokes, spread evenly round the full turn.
            const int32_t n = int32_t((kW + kH) * (gas ? 2 : 1) * kPi);
            for (int32_t i = 0; i < n; ++i) {
                const double t = 2 * kPi * i / n, ct = std::cos(t), st = std::sin(t);
                if (gas) {
                    // Distance from the centre as a fraction of the half extents. The radius below
                    // grows with it: remainders of 29 and 5 give rho 0.89 and a radius of about
                    // 5.3, while rho 0.6 gives 0.5 whatever the second draw.
                    const double rho = (random.Next() % 30 + 60) * 0.01;
                    const double d = (random.Next() % 6) * (rho - 0.6) * 3.33 + 0.5;
                    path.Ellipse((rho * ct + 1) * kW / 2, (rho * st + 1) * kH / 2, d, d);
                } else {
                    // The ends of a stroke, again as fractions of the half extents: the inner lies
                    // from 0.61 to 0.70 and the outer from 0.80 to 0.89. The inner is drawn first,
                    // and changing that order changes the pattern.
                    const double inner = 0.7 - (random.Next() % 10) * 0.01, outer = 0.8 + (random.Next() % 10) * 0.01;
                    const double x0 = (inner * ct + 1) * kW / 2, y0 = (inner * st + 1) * kH / 2;
                    const double x1 = (outer * ct + 1) * kW / 2, y1 = (outer * st + 1) * kH / 2;
                    // The tiny addend keeps the divisions below from ever dividing by zero and has
                    // no visible effect on the length.
                    const double len = std::hypot(x1 - x0, y1 - y0) + 1e-9;
                    // The stroke's normal, scaled to half a pixel; adding it on one side and
                    // subtracting it on the other makes a stroke one pixel wide.
                    const double nx = -(y1 - y0) / len * 0.5, ny = (x1 - x0) / len * 0.5;
                    path.Polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}});
                }
            }
            FT_Outline outline = path.Outline();
            Rasterize(outline, mask, stride);
            pixman_image_t* rim = Solid(kRim);
            pixman_image_composite32(PIXMAN_OP_OVER, rim, cover, dest, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_unref(rim);
        } else {
            CFtPath path;
            if (c.effect == kBalloonRimVivide) {
                // The rounded rectangle with corners of 16 pixels.
                const double l = 18, t = 18, r = kW - 18, b = kH - 18, q = 16, k = 0.5522847498 * q;
                // Each corner runs from one straight edge to the next with its control points
                // about 8.8 pixels along the tangents. The top right goes from (446, 18) to (462,
                // 34).
                path.Move(l + q, t);
                path.Line(r - q, t);
                path.Cubic(r - q + k, t, r, t + q - k, r, t + q);
                path.Line(r, b - q);
                path.Cubic(r, b - q + k, r - q + k, b, r - q, b);
                path.Line(l + q, b);
                path.Cubic(l + q - k, b, l, b - q + k, l, b - q);
                path.Line(l, t + q);
                path.Cubic(l, t + q - k, l + q - k, t, l + q, t);
                path.Close();
            } else {
                BodyWithTail(path);
            }
            FT_Outline outline = path.Outline();
            Rasterize(outline, mask, stride);
            pixman_image_t* body = Solid(kBody);
            // Source through a mask writes colour times coverage to the whole picture, with zero
            // where nothing is covered, so this step also wipes the previous pass.
            pixman_image_composite32(PIXMAN_OP_SRC, body, cover, dest, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_unref(body);
            if (c.effect == kBalloonRimVivide) {
                // A one-pixel frame: the outline stroked, rasterized, composited.
                FT_Stroker stroker = nullptr;
                FT_Stroker_New(Library(), &stroker);
                // The radius is in 64ths of a pixel: 32 is half a pixel to each side of the
                // outline, a line one pixel wide.
                FT_Stroker_Set(stroker, 32, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
                FT_Stroker_ParseOutline(stroker, &outline, 0);
                FT_UInt points = 0, contours = 0;
                FT_Stroker_GetCounts(stroker, &points, &contours);
                FT_Outline stroked{};
                FT_Outline_New(Library(), points, contours, &stroked);
                // FT_Outline_New sets the counts to the sizes asked for, while the export appends
                // after the current counts. They must go back to zero, or the stroke would be
                // written past the arrays.
                stroked.n_points = 0, stroked.n_contours = 0;
                FT_Stroker_Export(stroker, &stroked);
                // The body's coverage must go before the frame is rasterized. The cover image
                // wraps this same memory, so it shows the new mask without being recreated.
                std::fill(mask.begin(), mask.end(), 0);
                Rasterize(stroked, mask, stride);
                FT_Outline_Done(Library(), &stroked);
                FT_Stroker_Done(stroker);
                pixman_image_t* rim = Solid(kRim);
                pixman_image_composite32(PIXMAN_OP_OVER, rim, cover, dest, 0, 0, 0, 0, 0, 0, kW, kH);
                pixman_image_unref(rim);
            } else {
                // Fade: eight 3 × 3 convolutions of the coverage, laid under.
                pixman_image_t* other =
                    pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(blur.data()), stride);
                // The passes swap source and target. Pass 0 reads cover and pass 7 writes it, so
                // an even number of passes is what leaves the final blur in cover for the rim
                // below.
                for (int pass = 0; pass < 8; ++pass) {
                    pixman_image_t* from = pass % 2 == 0 ? cover : other;
                    pixman_image_t* to = pass % 2 == 0 ? other : cover;
                    pixman_image_set_filter(from, PIXMAN_FILTER_CONVOLUTION, kernel, 11);
                    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kW, kH);
                    // A filter belongs to the image and applies whenever it is read. Left in
                    // place, it would blur cover once more when it serves as the rim's mask.
                    pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
                }
                pixman_image_t* rim = Solid(kRim);
                // Lays the rim beneath what is already there, so the body has to be painted first.
                // Where the body is full, its alpha of 245 lets 10/255 of the rim through.
                pixman_image_composite32(PIXMAN_OP_OVER_REVERSE, rim, cover, dest, 0, 0, 0, 0, 0, 0, kW, kH);
                pixman_image_unref(rim);
                pixman_image_unref(other);
            }
        }
        pixman_image_unref(cover);
        pixman_image_unref(dest);
        benchmark::DoNotOptimize(picture.data());
    }
}

// ---- Every shape ---------------------------------------------------------------

// Shape id state.range(0) at 480 × 240, tail 300, Fade: ours builds the
// outline and paints the picture.
void ShapeOurs(benchmark::State& state) {
    CBalloonOutlineRequest request;
    request.shapeId = int32_t(state.range(0));
    state.SetLabel(BalloonShapeName(request.shapeId));
    request.width = kW, request.height = kH, request.effect = kBalloonRimFade, request.hasTail = true,
    request.tailAngle = 300;
    CImage picture;
    if (picture.CreateFilled(kW, kH, 0) != 0) state.SkipWithError("no picture");
    for (auto _ : state) {
        CRandom random;
        random.Seed(9);
        const CBalloonOutline outline = BuildBalloonOutline(request, random);
        DrawBalloonPicture(picture, outline, {request.shapeId, kBalloonRimFade, kBody, kRim}, random);
        benchmark::DoNotOptimize(picture.GetPixels());
    }
}

// The peer fills the same outline (the double-scale region's spans handed to
// FreeType as rectangles at picture scale) with the gray rasterizer, lays
// the body down with pixman and Fade's eight 3 × 3 convolutions under it.
void ShapePeer(benchmark::State& state) {
    CBalloonOutlineRequest request;
    request.shapeId = int32_t(state.range(0));
    state.SetLabel(BalloonShapeName(request.shapeId));
    request.width = kW, request.height = kH, request.effect = kBalloonRimFade, request.hasTail = true,
    request.tailAngle = 300;
    CRandom random;
    random.Seed(9);
    // Built once, ahead of the loop: the peer's time covers converting spans, filling and
    // compositing, whereas ShapeOurs also pays for building the outline.
    const CBalloonOutline outline = BuildBalloonOutline(request, random);
    const int32_t stride = (kW + 3) & ~3;
    std::vector<uint8_t> mask(size_t(stride) * kH), blur(size_t(stride) * kH);
    std::vector<uint32_t> picture(size_t(kW) * kH);
    pixman_fixed_t kernel[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3)};
    for (int i = 0; i < 9; ++i) kernel[2 + i] = i == 4 ? 0 : pixman_double_to_fixed(0.125);
    for (auto _ : state) {
        std::fill(mask.begin(), mask.end(), 0);
        CFtPath path;
        outline.doubleRegion.ForEachSpan([&](int32_t top, int32_t bottom, int32_t x0, int32_t x1) {
            // Halving takes the double scale down to picture pixels. An odd edge lands on a half
            // pixel, such as 37 on 18.5, and the rasterizer turns that into partial coverage.
            const double l = x0 * 0.5, r = x1 * 0.5, t = top * 0.5, b = bottom * 0.5;
            path.Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
        });
        pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, picture.data(), kW * 4);
        pixman_image_t* cover =
            pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), stride);
        // An empty region leaves the mask at zero, and the compositing below then yields a fully
        // transparent picture.
        if (!path.points.empty()) {
            FT_Outline ft = path.Outline();
            Rasterize(ft, mask, stride);
        }
        pixman_image_t* body = Solid(kBody);
        pixman_image_composite32(PIXMAN_OP_SRC, body, cover, dest, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_unref(body);
        pixman_image_t* other =
            pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(blur.data()), stride);
        for (int pass = 0; pass < 8; ++pass) {
            pixman_image_t* from = pass % 2 == 0 ? cover : other;
            pixman_image_t* to = pass % 2 == 0 ? other : cover;
            pixman_image_set_filter(from, PIXMAN_FILTER_CONVOLUTION, kernel, 11);
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kW, kH);
            pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
        pixman_image_t* rim = Solid(kRim);
        pixman_image_composite32(PIXMAN_OP_OVER_REVERSE, rim, cover, dest, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_unref(rim);
        pixman_image_unref(other);
        pixman_image_unref(cover);
        pixman_image_unref(dest);
        benchmark::DoNotOptimize(picture.data());
    }
}

// ---- Regions ------------------------------------------------------------------

// Two regions at the double scale of a 480 × 240 balloon: the body ellipse
// with a tail, and a rounded rectangle shifted against it.
struct CRegionInputs {
    // Both benchmarks construct these same inputs, so their set operations work on equal shapes.
    CSpanRegion a, b;
    CRegionInputs() {
        // These numbers are twice the 18 to 462 and 18 to 222 that the peer's body ellipse spans.
        a = CSpanRegion::Ellipse(36, 36, 924, 444);
        const CIntPoint tail[] = {{800, 300}, {960, 470}, {760, 380}};
        a.CombineWith(CSpanRegion::Polygon(tail, 3), CSpanRegion::Combine::Or);
        b = CSpanRegion::RoundRect(80, 10, 900, 400, 96, 96);
    }
};

std::vector<pixman_box32_t> Boxes(const CSpanRegion& r) {
    std::vector<pixman_box32_t> boxes;
    // Spans arrive as top, bottom, left, right, while a pixman box wants left, top, right, bottom,
    // hence the reordering.
    r.ForEachSpan([&](int32_t top, int32_t bottom, int32_t x0, int32_t x1) { boxes.push_back({x0, top, x1, bottom}); });
    return boxes;
}

void RegionOurs(benchmark::State& state) {
    const CRegionInputs in;
    // Grows over all passes. Its value is not reported; it keeps the lookups from being optimised
    // away.
    int64_t hits = 0;
    for (auto _ : state) {
        CSpanRegion u = CSpanRegion::Combined(in.a, in.b, CSpanRegion::Combine::Or);
        CSpanRegion d = CSpanRegion::Combined(in.a, in.b, CSpanRegion::Combine::Diff);
        CSpanRegion i = CSpanRegion::Combined(in.a, in.b, CSpanRegion::Combine::And);
        // The steps of 7 and 13 give 69 rows of 74 points, so a pass makes 5106 lookups in each of
        // the three results. The time measured mixes combining with lookups.
        for (int32_t y = 0; y < 480; y += 7)
            for (int32_t x = 0; x < 960; x += 13) hits += u.Contains(x, y) + d.Contains(x, y) + i.Contains(x, y);
        benchmark::DoNotOptimize(hits);
    }
}

void RegionPixman(benchmark::State& state) {
    const CRegionInputs in;
    // Conversion and the setup of both input regions happen before timing starts.
    const std::vector<pixman_box32_t> ba = Boxes(in.a), bb = Boxes(in.b);
    pixman_region32_t a, b;
    pixman_region32_init_rects(&a, ba.data(), int(ba.size()));
    pixman_region32_init_rects(&b, bb.data(), int(bb.size()));
    int64_t hits = 0;
    for (auto _ : state) {
        pixman_region32_t u, d, i;
        // Pixman needs its result regions initialised before an operation writes to them. They are
        // released at the end of each pass, since the operations may allocate storage.
        pixman_region32_init(&u), pixman_region32_init(&d), pixman_region32_init(&i);
        pixman_region32_union(&u, &a, &b);
        pixman_region32_subtract(&d, &a, &b);
        pixman_region32_intersect(&i, &a, &b);
        for (int32_t y = 0; y < 480; y += 7)
            for (int32_t x = 0; x < 960; x += 13)
                hits += pixman_region32_contains_point(&u, x, y, nullptr) +
                        pixman_region32_contains_point(&d, x, y, nullptr) +
                        pixman_region32_contains_point(&i, x, y, nullptr);
        pixman_region32_fini(&u), pixman_region32_fini(&d), pixman_region32_fini(&i);
        benchmark::DoNotOptimize(hits);
    }
    pixman_region32_fini(&a), pixman_region32_fini(&b);
}
} // namespace

BENCHMARK(Ours)->Name("BM_BalloonBuild/ours")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("BM_BalloonBuild/freetype")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// The argument is the shape id itself and starts at 1, unlike the zero-based case index above.
BENCHMARK(ShapeOurs)
    ->Name("BM_BalloonShapes/ours")
    ->DenseRange(1, kBalloonShapeCount)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShapePeer)
    ->Name("BM_BalloonShapes/freetype")
    ->DenseRange(1, kBalloonShapeCount)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RegionOurs)->Name("BM_RegionOps/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RegionPixman)->Name("BM_RegionOps/pixman_region32")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
