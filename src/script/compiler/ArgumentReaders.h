#pragma once
// Readers of command arguments whose values carry structured data: the
// control points of curved motions, padding texts and key targets.
#include "core/CVector3.h"
#include "script/value/CVariant.h"

#include <cstdint>
#include <string>
#include <vector>

struct CPoint2 {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const CPoint2& other) const { return x == other.x && y == other.y; }
};
using CPointList = std::vector<CPoint2>;
using CPoint3List = std::vector<CVector3>;

// A vector of two-int vectors, or a text of "(x, y)" points and "{x, y}"
// control points; then the curve's count rule. Failures are fatal.
void ReadBezierPoints(const CVariant& value, CPointList& points);   // 3n + 1 points, at least 4
void ReadHermitePoints(const CVariant& value, CPointList& points);  // an even count, at least 4
void ReadBSplinePoints(const CVariant& value, CPointList& points);  // at least 2
// A vector of three-float vectors, at least 2.
void Read3DPoints(const CVariant& value, CPoint3List& points);
// "" (all 0), "a, b" (a a b b) or "a, b, c, d".
void ReadPaddingText(const std::string& text, int32_t& first, int32_t& second, int32_t& third, int32_t& fourth);
// An int names a target; the string "Invalid" names none.
void ParseKeyTarget(const CVariant& value, int32_t& number, bool& hasTarget);
