#pragma once
#include "core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CImage;

// A set of pixels kept as horizontal bands, each band a sorted list of
// half-open spans [x0, x1) that neither overlap nor touch. Bands are sorted,
// never overlap, and two touching bands never hold the same spans, so equal
// pixel sets have equal representations. Pixel (x, y) covers the unit square
// whose centre is (x + 0.5, y + 0.5); shapes decide membership at that
// centre, so a shape's pixels do not depend on how it was split.
//
// Coordinates are clamped to ±kCoordLimit before anything is built, which
// keeps every product of the exact tests inside 64 bits and the work of a
// hostile size bounded by its clamped rows.
class CSpanRegion {
public:
    static constexpr int32_t kCoordLimit = 1 << 20;

    enum class Combine { Or, And, Diff, Xor };

    // While one lives on a thread, every region the static builders below
    // make there is cut to its rectangle: a shape costs what the window's
    // rows cost, however far its coordinates reach. Scopes nest; the
    // innermost window holds.
    class CClipWindow {
    public:
        explicit CClipWindow(const CIntRect& window);
        ~CClipWindow();
        CClipWindow(const CClipWindow&) = delete;
        CClipWindow& operator=(const CClipWindow&) = delete;

    private:
        CIntRect m_window;
        const CIntRect* m_outer;
    };

    CSpanRegion() = default;

    // The half-open rectangle left <= x < right, top <= y < bottom.
    static CSpanRegion Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // A closed polygon (the last point joins the first) filled by the
    // non-zero winding rule; fewer than three points give nothing.
    static CSpanRegion Polygon(const CIntPoint* points, size_t count);
    // The ellipse inscribed in the rectangle: the pixels whose centre lies
    // strictly inside it.
    static CSpanRegion Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The rectangle with each corner replaced by a quarter of an ellipse
    // cornerWidth × cornerHeight (cut to the rectangle's size): the pixels
    // whose centre lies in the cross between the corner ellipses' centres or
    // inside one of the four corner ellipses.
    static CSpanRegion RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                                 int32_t cornerHeight);

    static CSpanRegion Combined(const CSpanRegion& a, const CSpanRegion& b, Combine op);
    void CombineWith(const CSpanRegion& other, Combine op) { *this = Combined(*this, other, op); }

    // Every band and span edge multiplied by the factors and rounded to the
    // nearest integer (halves up); pieces that shrink to nothing vanish.
    // Factors that are not positive and finite give the empty region.
    CSpanRegion Scaled(double sx, double sy) const;
    CSpanRegion Offset(int32_t dx, int32_t dy) const;
    // The pixels whose whole (2w + 1) × (2h + 1) neighbourhood lies inside.
    // w and h are cut to 0..64.
    CSpanRegion Eroded(int32_t w, int32_t h) const;
    // The pixels with a pixel of the region in their (2w + 1) × (2h + 1)
    // neighbourhood. w and h are cut to 0..64.
    CSpanRegion Dilated(int32_t w, int32_t h) const;
    // The border of width w and height h inside the region: the region less
    // its erosion.
    CSpanRegion Frame(int32_t w, int32_t h) const { return Combined(*this, Eroded(w, h), Combine::Diff); }

    bool IsEmpty() const { return m_bands.empty(); }
    // The bounding box; (0, 0, 0, 0) when empty.
    CIntRect GetBox() const;
    bool Contains(int32_t x, int32_t y) const;
    // Whether any pixel of the rectangle lies in the region.
    bool Intersects(const CIntRect& rect) const;

    // Every pixel of the region inside the picture becomes `value`.
    void Fill(CImage& image, uint32_t value) const;
    // Ellipse(left, top, right, bottom).Fill(image, value) without building
    // the region: the same pixels, for the many small blobs of a rim.
    static void FillEllipse(CImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t value);

    size_t GetBandCount() const { return m_bands.size(); }
    size_t GetSpanCount() const { return m_xs.size() / 2; }
    template <class Fn> void ForEachSpan(Fn&& fn) const {
        for (const Band& band : m_bands)
            for (uint32_t i = band.first; i < band.end; i += 2) fn(band.top, band.bottom, m_xs[i], m_xs[i + 1]);
    }

    // The spans [x0, x1) of row y, left to right.
    template <class Fn> void ForEachSpanInRow(int32_t y, Fn&& fn) const {
        if (const Band* band = FindBand(y))
            for (uint32_t i = band->first; i < band->end; i += 2) fn(m_xs[i], m_xs[i + 1]);
    }

    friend bool operator==(const CSpanRegion& a, const CSpanRegion& b) {
        return a.m_bands == b.m_bands && a.m_xs == b.m_xs;
    }

private:
    friend class CSpanRegionBuilder;

    struct Band {
        int32_t top = 0, bottom = 0;
        uint32_t first = 0, end = 0; // indices into m_xs: pairs x0, x1
        friend bool operator==(const Band&, const Band&) = default;
    };

    // Eroded (grow false) or Dilated (grow true).
    CSpanRegion Morphed(int32_t w, int32_t h, bool grow) const;
    // Appends a band whose spans are sorted, disjoint and not touching,
    // merging it into the last band when that one ends at `top` with the same
    // spans.
    void AppendBand(int32_t top, int32_t bottom, const int32_t* xs, size_t count);
    const Band* FindBand(int32_t y) const;

    std::vector<Band> m_bands;
    std::vector<int32_t> m_xs;
};

// Builds a region row by row or band by band from the top down. Spans of one
// call may come in any order and may overlap; rows must not go up.
class CSpanRegionBuilder {
public:
    // Spans of the band [top, bottom), as pairs x0, x1 (empty pairs are
    // dropped).
    void AddBand(int32_t top, int32_t bottom, const std::vector<int32_t>& spans);
    CSpanRegion Finish() { return std::move(m_region); }

private:
    CSpanRegion m_region;
    std::vector<std::pair<int32_t, int32_t>> m_sorted;
    std::vector<int32_t> m_merged;
};
