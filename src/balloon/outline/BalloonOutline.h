#pragma once
#include "balloon/region/CSpanRegion.h"
#include "core/Rect.h"

#include <cstdint>
#include <vector>

class CCommand;
class CRandom;

// What an outline is built from: the shape, the picture size the layout
// chose and the tail. Angles are counter-clockwise degrees, 0 to the right.
struct CBalloonOutlineRequest {
    int32_t shapeId = 0;
    const CCommand* shape = nullptr; // the shape parameters; none: defaults
    int32_t width = 0, height = 0;   // picture pixels
    int32_t margin = 18;             // kept around the body for tails and rims
    int32_t version = 604;           // 100: older balloons inset their body by 16
    bool hasTail = false;
    int32_t tailAngle = 0;
    int32_t effect = 1; // 3 Fade and 4 Shadow widen the content box
};

struct CBalloonOutline {
    bool present = false;     // a builder left a region (possibly empty)
    CSpanRegion doubleRegion; // one unit is half a picture pixel
    CSpanRegion region;       // picture pixels
    CIntRect contentBox;      // where the picture can hold pixels
    int32_t drawKind = 1;     // 1 filled outline, 2 drawn shape
};

// Source-file number of the outline's internal faults.
constexpr int32_t kBalloonOutlineFile = 20012;

// The outline of a balloon. Random choices of the builders come from
// `random` in a fixed order, so a seed reproduces a shape. A shape id outside
// 1..92 is an internal fault (fatal box).
CBalloonOutline BuildBalloonOutline(const CBalloonOutlineRequest& request, CRandom& random);

// The services every shape builder shares. Builders work in double-scale
// units inside the working rectangle they are given; the routines that
// attach a tail take picture pixels where they say so.
class CBalloonShaper {
public:
    CBalloonShaper(const CBalloonOutlineRequest& request, int32_t width, int32_t height, CRandom& random);

    // The next random number modulo n (0 <= r < n); n below 1 gives 0
    // without a draw.
    int32_t R(int32_t n);
    // The next random number itself, 0 .. 2^31 − 1.
    int32_t Raw();
    // The tail angle, or r(360) for a balloon without tail.
    int32_t OrientationAngle();
    const CCommand* Shape() const { return m_request.shape; }
    int32_t Version() const { return m_request.version; }
    bool HasTail() const { return m_request.hasTail; }
    int32_t TailAngle() const { return m_request.tailAngle; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    void SetRegion(CSpanRegion region);
    bool HasRegion() const { return m_present; }
    CSpanRegion& Region() { return m_region; }
    void Unite(const CSpanRegion& part);

    // The tail triangle anchored at the picture point (x, y): tip 32 pixels
    // out in the tail direction, base 16 wide 8 behind the anchor.
    void AddTailTriangle(double x, double y);
    // The tail of the body ellipse (kind 1) or body rectangle (kind 2).
    void PlaceTail(int kind);
    // The tail of a double-scale rectangle.
    void PlaceTailOnBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The tail at the point of the subdivided polygon nearest the tail
    // direction; `steps` points per edge.
    void PlaceTailOnPolygon(const std::vector<CIntPoint>& points, int32_t width, int32_t height, double cx,
                            double cy, int32_t steps);
    void PlaceTailAtNearestPoint(const std::vector<CIntPoint>& points, int32_t width, int32_t height, double cx,
                                 double cy);
    // Three thought bubbles leaving the picture point (x, y) instead of a tail.
    void AddThinkBubbles(double x, double y);
    // The bubbles at the anchor a tail of the body ellipse would have.
    void PlaceThinkBubbles();

private:
    struct CPoint {
        double x, y;
    };
    // Where the tail of the body ellipse is anchored, in picture pixels.
    CPoint EllipseAnchor() const;
    // How far inside the outline point a tail's anchor lies.
    int32_t AnchorInset() const { return 32 - m_request.margin; }

    const CBalloonOutlineRequest& m_request;
    int32_t m_width, m_height;
    CRandom& m_random;
    CSpanRegion m_region;
    bool m_present = false;
};

// A shape builder: leaves its region in the shaper (or none).
using BalloonShapeBuilder = void (*)(CBalloonShaper& shaper, int32_t left, int32_t top, int32_t width,
                                     int32_t height);
// Whether constant shape parameters can build the shape: a count of
// corners or lobes below 1 (Polygon: above 360), a negative Ice count or
// slip, a slip below 1 where twice it is a draw's range, a negative depth
// sizing a draw, a rate outside 0..100 or a negative amplitude are not. A
// parameter of the wrong type is the parameter reader's "Sintax Error".
bool BalloonShapeParamsAreSound(int32_t shapeId, const CCommand& shape);

// The builder of a shape id, null where the shape has none.
BalloonShapeBuilder FindBalloonShapeBuilder(int32_t shapeId);
// Whether BuildBalloonOutline gives the shape a region: the built shapes
// and the drawn ones.
bool IsBuiltBalloonShape(int32_t shapeId);
