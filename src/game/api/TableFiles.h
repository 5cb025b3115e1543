#pragma once
#include "script/value/CVariant.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CCallMemo;
class CPath;

// Table files: one row per line, values separated by ",", each value a
// literal; the first value, a string, is the row's key and column 0. Each
// file is read once, on first use, and kept until the cache is cleared.

// The value in that column of the row with that key, valid until the cache
// is cleared. A file that cannot be opened is the fatal "Load Error"; a
// missing row or column throws CException_Operate.
const CVariant& FindTableValue(const CPath& file, const std::string& key, int32_t column);
// FindTableValue as a call site asks it (`file` a path value, `key` a
// string value). The site's memo keeps the table and the row its last call
// found: while the site asks with the very file value of its last call (the
// same shared block, see CVariant::SharesBlockWith) and the cache was not
// cleared since, the table is not looked up again, and with the same key
// value too, neither is the row; the column indexes the row. The same
// answers and throws as FindTableValue.
const CVariant& FindTableValueAt(const CVariant& file, const CVariant& key, int32_t column,
                                 std::unique_ptr<CCallMemo>& memo);
// False for a file that cannot be opened (nothing is cached then), a missing
// row or a column outside the row. A damaged file is fatal all the same.
bool IsTableValue(const CPath& file, const std::string& key, int32_t column);
// Frees every table (at program end, and between tests).
void ClearTableCache();

// The rows of one table file by key: the values of every row in one list and
// an index hashed by key, so reading a table takes no block per row and a
// lookup hashes the key once. A later row of a key replaces the earlier one.
class CTable {
public:
    using CRow = std::span<const CVariant>;

    // The row of that key (column 0 is the key itself); empty when none.
    // The table remembers the rows of the last few keys asked for, so a
    // loop reading a few rows again and again only compares their keys,
    // which are short. (A table is filled and asked from one thread.)
    CRow Find(std::string_view key) const;
    // The number of keys, and each key's row.
    size_t size() const { return m_rows.size(); }
    CRow RowAt(size_t index) const { return CRow(m_values.data() + m_rows[index].first, m_rows[index].count); }
    // Room for about `rows` more rows holding `values` more values.
    void Reserve(size_t rows, size_t values);
    // Takes the values (the first a string, the key) as a row, leaving `values` empty.
    void AddRow(std::vector<CVariant>& values);

private:
    struct CRowPlace {
        size_t first;
        size_t count;
        size_t hash;
    };
    // The index slot of the key: its row's slot, or the empty slot it would take.
    size_t SlotOf(std::string_view key, size_t hash) const;
    void Grow();
    void ForgetFound();

    // A key asked for and its row index + 1 (0: no row of that key).
    struct CFound {
        bool known = false;
        std::string key;
        uint32_t row = 0;
    };

    std::vector<CVariant> m_values;
    std::vector<CRowPlace> m_rows;
    std::vector<uint32_t> m_slots; // row index + 1; 0 is an empty slot
    mutable std::array<CFound, 4> m_found;
    mutable size_t m_nextFound = 0; // the entry the next key asked for takes
    mutable bool m_foundAny = false;
};

// The rows of one table text; path values are taken relative to `folder`. A
// damaged text ends in its boxes (CException_Abort).
// How rows are read: a line of plain literals (strings without a backslash,
// decimal numbers with their sign, fraction and "%") by a quick scan and
// every other line by the literal reader, or every line by the literal
// reader. Both give the same rows and the same boxes. Answers the number of
// rows the quick scan read.
enum class CTableScan { kQuick, kLiteralReader };
// `file` (when given) is named with the line in every box of the reading.
size_t ReadTableText(const char* text, size_t size, const std::string& folder, CTable& table,
                     CTableScan scan = CTableScan::kQuick, const std::string& file = std::string());
