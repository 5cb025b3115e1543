#pragma once
#include "script/value/CVariant.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

class CPath;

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

// The rows of one table text, by key; path values are taken relative to
// `folder`. A damaged text ends in its boxes (CException_Abort).
// Rows are only ever found by key, so the table hashes its keys.
using CTableRow = std::vector<CVariant>;
using CTable = std::unordered_map<std::string, CTableRow>;
void ReadTableText(const char* text, size_t size, const std::string& folder, CTable& table);
