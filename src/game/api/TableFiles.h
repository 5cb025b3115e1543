#pragma once
#include <string>

class CPath;
class CVariant;

// Table files: one row per line, values separated by ",", each value a
// literal; the first value, a string, is the row's key and column 0. Each
// file is read once, on first use, and kept until the cache is cleared.

// A copy of the value in that column of the row with that key. A file that
// cannot be opened is the fatal "Load Error"; a missing row or column throws
// CException_Operate.
CVariant FindTableValue(const CPath& file, const std::string& key, int32_t column);
// False for a file that cannot be opened (nothing is cached then), a missing
// row or a column outside the row. A damaged file is fatal all the same.
bool IsTableValue(const CPath& file, const std::string& key, int32_t column);
// Frees every table (at program end, and between tests).
void ClearTableCache();
