#pragma once
#include "script/value/CTypeInfo.h"
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Declared sizes of a vector variable, one per nesting level: int $a[3][2]
// is {3, 2}; -1 leaves a level as it is.

// The most elements a declaration may ask for: each size and the product of
// its sizes (declarations are refused beyond it before anything is made).
constexpr int32_t kMaxDeclaredElements = 1 << 20;

// Takes the digits of one declared size into `size`, counting it into
// `elements` (the product so far, 1 before the first size). Empty when the
// size is allowed, else the cause in words (the size asked, the limit).
// Each factor is bounded before it is multiplied, so nothing wraps.
std::string TakeDeclaredSize(const std::string& digits, int32_t& size, int64_t& elements);

// Gives a vector value the declared sizes per level. New elements start as
// a variable of the element type starts (a variant element as int 0); a
// value that is not a vector is left alone.
void ApplyVectorDimensions(const std::vector<int32_t>& dimensions, const CTypeInfo& type, CVariant& value,
                           size_t depth = 0);
// True when no size is declared from `depth` on, or the value is a vector of
// the declared size (-1 any) whose elements match the next level.
bool MatchesVectorDimensions(const std::vector<int32_t>& dimensions, const CVariant& value, size_t depth = 0);
