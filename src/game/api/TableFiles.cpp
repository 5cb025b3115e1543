#include "game/api/TableFiles.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/PathText.h"
#include "script/compiler/CompileErrors.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/LiteralReader.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/value/CVariant.h"

#include "core/SjisString.h"
#include "core/TokenSet.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Source-file number of the table files' faults.
constexpr int kTableFile = 40203;

// The most path texts the cache keeps as shortcuts to their tables.
constexpr size_t kMostPathTexts = 4096;

// The tables by their files' keys, and by every path text that named one:
// a script naming a table the same way each time finds it by the text, and
// the file's key (the full text lower-cased) is formed once per text.
struct CTableCache {
    std::unordered_map<std::string, std::unique_ptr<CTable>> byKey;
    std::unordered_map<std::string, const CTable*> byText;
    // The last text asked for: a loop reading one table compares only it.
    std::string lastText;
    const CTable* last = nullptr;
};
// Counts the clearings of the cache: a table or row found before one may be
// gone. (A plain variable: a call site's memo reads it at every call.)
uint64_t g_tableGeneration = 0;
CTableCache& Cache() {
    static CTableCache cache;
    return cache;
}

// The "Sintax Error" box of a damaged table, with the cause in words; while
// a table file is read the box and the cause line name it and the line.
[[noreturn]] void SyntaxFault(int line, const std::string& cause) {
    NoteCause(cause);
    SyntaxError(kTableFile, line);
}

// Whether the identifier ahead is followed by "(": a literal such as
// RGB(1, 2, 3), not a bare word. The lexer stays where it was.
bool IsCallAhead(CLexer& lexer) {
    CLexerPosition at;
    lexer.GetPosition(at);
    std::string token;
    (void)lexer.NextToken(token);
    const bool call = lexer.PeekToken(token) == LexerCode::kSymbol && token == "(";
    lexer.SetPosition(at);
    return call;
}

// The values of one line. A row ends with its line: a "," at the end of a
// line, or anything but a "," between two values, is a fault. The usual
// slips of a table written by hand are named before the literal reader
// would call them something else.
void ReadRow(CDefTokenSource& source, std::vector<CVariant>& row) {
    CLexer& lexer = source.Lexer();
    const int32_t line = lexer.GetLine();
    // A fault found after the lexer left the row names the row's line.
    CLexerPosition start;
    lexer.GetPosition(start);
    auto rowFault = [&](int at, const std::string& cause) {
        lexer.SetPosition(start);
        SyntaxFault(at, cause);
    };
    for (;;) {
        std::string token;
        const int32_t kind = lexer.PeekToken(token);
        // A number written with leading zeros ("007") is no literal of ours.
        if (kind == LexerCode::kInteger && token.size() > 1 && token[0] == '0')
            SyntaxFault(177, "the number " + token + " has leading zeros (write 7, or \"007\" for text)");
        if (kind == LexerCode::kSymbol && token == ",") SyntaxFault(171, "an empty field (two \",\" with no value between)");
        if (kind == LexerCode::kIdentifier && !IsLiteralWord(token) && !IsCallAhead(lexer))
            SyntaxFault(173, "the bare word " + token + " is no value (text goes in double quotes)");
        if (kind == LexerCode::kBadLiteral) SyntaxFault(175, "a quoted value runs past the end of its line");
        CVariant value;
        (void)ReadAnyValue(source, value);
        // A value ends on its row's line: a number followed by a line that
        // starts with "." or "%" is not read as one number.
        if (lexer.GetLine() != line) rowFault(178, "a number is continued on the next line");
        const bool text = value.GetCode() == kTypeString;
        row.push_back(std::move(value));
        if (lexer.IsEnd() || lexer.GetLine() != line) return;
        if (text && lexer.PeekToken(token) == LexerCode::kString)
            SyntaxFault(181, "a doubled quote inside a quoted value (a quote cannot be written in one)");
        if (!source.IsSymbol(",")) SyntaxFault(180, "two values without a \",\" between them");
        if (lexer.IsEnd() || lexer.GetLine() != line) rowFault(183, "the line ends with a \",\"");
    }
}

// The quick scan of one line of plain literals. It accepts only what the
// literal reader reads the same way from the same bytes, and hands every
// other line back untouched: whatever it refuses (comments, escapes, words,
// blanks inside a number, a line that joins the next, faults) the literal
// reader reads, with its boxes.
class CPlainRowScan {
public:
    CPlainRowScan(const char* text, size_t size) : m_end(text + size) {}

    // Reads the row at the lexer's position into `row` (empty before) and
    // moves the lexer past the line's end; false, with the lexer unmoved,
    // when the line is not plain or its first value is not a string.
    bool Read(CLexer& lexer, std::vector<CVariant>& row) {
        CLexerPosition at;
        lexer.GetPosition(at);
        if (!ReadLine(at, row)) {
            row.clear();
            return false;
        }
        lexer.SetPosition(at);
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // What makes a digit run a word rather than a number to the lexer.
    static bool IsWordStart(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsSjisLeadByte(c);
    }
    bool AtLineEnd(const char* p) const { return m_end - p >= 2 && p[0] == '\r' && p[1] == '\n'; }
    // True when the lexer would take the one byte `c` at `p` as its symbol
    // (no longer symbol of the set starts there).
    bool IsSymbol(const char* p, char c) {
        return p < m_end && *p == c && MatchLongestSymbol(p, m_end, m_symbol) == 1;
    }

    // The values of the line at `at` into `row`, and `at` moved past its end.
    bool ReadLine(CLexerPosition& at, std::vector<CVariant>& row) {
        const char* p = at.position;
        if (p >= m_end || *p != '"') return false;
        for (;;) {
            if (!ReadValue(p, row.emplace_back())) return false;
            while (p < m_end && (*p == ' ' || *p == '\t')) ++p;
            if (p == m_end) break;
            if (AtLineEnd(p)) {
                p += 2;
                ++at.index;
                // The literal reader looks past the line end for a number's
                // "." or "%": unless the next line starts a row's key, the
                // line is the literal reader's, which ends in its box.
                if (row.back().GetCode() != kTypeString) {
                    const char* next = p;
                    while (next < m_end && (*next == ' ' || *next == '\t')) ++next;
                    if (next < m_end && *next != '"') return false;
                }
                break;
            }
            if (!IsSymbol(p, ',')) return false;
            ++p;
            while (p < m_end && (*p == ' ' || *p == '\t')) ++p;
            if (p == m_end || AtLineEnd(p)) return false; // a "," ends the line
        }
        at.position = p;
        return true;
    }

    bool ReadValue(const char*& p, CVariant& value) {
        if (*p == '"') return ReadString(p, value);
        int sign = 1;
        if (*p == '-' || *p == '+') {
            if (!IsSymbol(p, *p)) return false;
            sign = *p == '-' ? -1 : 1;
            ++p;
        }
        return ReadNumber(p, sign, value);
    }

    // A string steps double-byte characters whole, so a trail byte 0x5C
    // stays in it; a "\\", a tab, a line end or the end of the text is the
    // literal reader's.
    bool ReadString(const char*& p, CVariant& value) const {
        const char* q = p + 1;
        for (;;) {
            if (q >= m_end || *q == '\\' || *q == '\t' || AtLineEnd(q)) return false;
            if (*q == '"') break;
            q += IsSjisLeadByte(*q) && q + 1 < m_end ? 2 : 1;
        }
        value.SetString(std::string(p + 1, q));
        p = q + 1;
        return true;
    }

    // Digits, then "." and digits, then "%", each right after the other.
    bool ReadNumber(const char*& p, int sign, CVariant& value) {
        const char* digits = p;
        uint64_t whole = 0;
        while (p < m_end && IsDigit(*p) && p - digits < 10) whole = whole * 10u + static_cast<uint64_t>(*p++ - '0');
        const size_t count = static_cast<size_t>(p - digits);
        // No digits, a word, or leading zeros ("007", a fault); more than
        // ten digits are the literal reader's to judge.
        if (count == 0 || (p < m_end && (IsWordStart(*p) || IsDigit(*p))) || (count > 1 && *digits == '0'))
            return false;
        if (p + 1 < m_end && IsDigit(p[1]) && IsSymbol(p, '.')) {
            const char* fraction = ++p;
            while (p < m_end && IsDigit(*p)) ++p;
            if (p < m_end && IsWordStart(*p)) return false;
            double part = 0.0;
            if (!ParseFraction(std::string(fraction, p), part)) return false;
            const double number = sign * (static_cast<double>(whole) + part);
            if (IsSymbol(p, '%')) {
                ++p;
                value.SetPercent(number);
            } else {
                value.SetFloat(number);
            }
            return true;
        }
        const int64_t signedWhole = sign < 0 ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
        if (IsSymbol(p, '%')) {
            ++p;
            value.SetPercent(static_cast<double>(signedWhole));
            return true;
        }
        // An integer outside the int range is a fault the literal reader
        // names.
        if (signedWhole < INT32_MIN || signedWhole > INT32_MAX) return false;
        value.SetInt(static_cast<int32_t>(signedWhole));
        return true;
    }

    const char* m_end;
    std::string m_symbol;
};

// A table text has at most one row per line, and a row takes 4 bytes or more.
size_t MostRows(const char* text, size_t size) {
    size_t lines = 1;
    const char* end = text + size;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));
         ++p) {
        ++lines;
    }
    return std::min(lines, size / 4 + 1);
}

// Row keys are hashed under a key drawn once per process: the keys of a
// table come from a file that anyone may have written, and under a fixed
// hash function they can be chosen to fall into one chain, which makes a
// load take time quadratic in its rows. SipHash-1-3 keeps them apart
// whatever they are, as long as the key stays unknown.
class CRowKeyHash {
public:
    CRowKeyHash() {
        std::random_device device;
        m_k0 = (uint64_t{device()} << 32) ^ device();
        m_k1 = (uint64_t{device()} << 32) ^ device();
    }

    uint64_t operator()(std::string_view text) const {
        uint64_t v0 = 0x736f6d6570736575ULL ^ m_k0;
        uint64_t v1 = 0x646f72616e646f6dULL ^ m_k1;
        uint64_t v2 = 0x6c7967656e657261ULL ^ m_k0;
        uint64_t v3 = 0x7465646279746573ULL ^ m_k1;
        auto round = [&] {
            v0 += v1;
            v1 = std::rotl(v1, 13) ^ v0;
            v0 = std::rotl(v0, 32);
            v2 += v3;
            v3 = std::rotl(v3, 16) ^ v2;
            v0 += v3;
            v3 = std::rotl(v3, 21) ^ v0;
            v2 += v1;
            v1 = std::rotl(v1, 17) ^ v2;
            v2 = std::rotl(v2, 32);
        };
        const char* p = text.data();
        const char* const whole = p + (text.size() & ~size_t{7});
        for (; p != whole; p += 8) {
            uint64_t block;
            std::memcpy(&block, p, 8);
            v3 ^= block;
            round();
            v0 ^= block;
        }
        uint64_t last = static_cast<uint64_t>(text.size()) << 56;
        for (size_t i = 0; i < (text.size() & 7); ++i) last |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        v3 ^= last;
        round();
        v0 ^= last;
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    uint64_t m_k0 = 0;
    uint64_t m_k1 = 0;
};

size_t HashRowKey(std::string_view key) {
    static const CRowKeyHash hash;
    return static_cast<size_t>(hash(key));
}

} // namespace

size_t ReadTableText(const char* text, size_t size, const std::string& folder, CTable& table, CTableScan scan,
                     const std::string& file) {
    CDefTokenSource source(text, static_cast<int64_t>(size));
    source.SetBaseFolder(folder);
    // Every box of the reading, the literal reader's too, names the file and
    // the line it stands on.
    std::optional<CSourcePositionScope> place;
    if (!file.empty()) place.emplace(file, source.Lexer());
    CPlainRowScan plain(text, size);
    const size_t rows = MostRows(text, size);
    table.Reserve(rows, 0);
    std::vector<CVariant> row; // kept between rows
    size_t quick = 0;
    try {
        for (bool first = true; !source.Lexer().IsEnd(); first = false) {
            CLexerPosition start;
            source.Lexer().GetPosition(start);
            if (scan == CTableScan::kQuick && plain.Read(source.Lexer(), row)) ++quick;
            else ReadRow(source, row);
            if (row.front().GetCode() != kTypeString) {
                source.Lexer().SetPosition(start); // the box names the row's line
                SyntaxFault(205, "the first value of a row, its key, is not text");
            }
            // Rows are mostly alike: room for as many values in every row as
            // in the first, at most one per two bytes of the text.
            const size_t most = size / 2 + 1;
            if (first) table.Reserve(0, row.size() >= most / rows ? most : rows * row.size());
            table.AddRow(row);
        }
    } catch (const CException_Abort&) {
        throw; // its box was shown
    } catch (const CException& failure) {
        // A value the literal reader gave up on without a box of its own.
        NoteFailure(failure);
        ThrowFatalError(kTableFile, 232, 0, "Script Error",
                        "スクリプト処理中に不正な処理を行いました" +
                            (file.empty() ? std::string()
                                          : "\n" + file + " (" + std::to_string(source.Lexer().GetLine()) + ")"));
    }
    return quick;
}

CTable::CRow CTable::Find(std::string_view key) const {
    for (const CFound& found : m_found) {
        if (found.known && found.key == key) return found.row ? RowAt(found.row - 1) : CRow();
    }
    const uint32_t row = m_slots.empty() ? 0 : m_slots[SlotOf(key, HashRowKey(key))];
    CFound& found = m_found[m_nextFound];
    m_nextFound = (m_nextFound + 1) % m_found.size();
    found.known = true;
    m_foundAny = true;
    found.key = key;
    found.row = row;
    return row ? RowAt(row - 1) : CRow();
}

void CTable::Reserve(size_t rows, size_t values) {
    m_values.reserve(m_values.size() + values);
    m_rows.reserve(m_rows.size() + rows);
    while ((m_rows.size() + rows) * 2 > m_slots.size()) Grow();
}

void CTable::AddRow(std::vector<CVariant>& values) {
    if (m_foundAny) ForgetFound();
    const std::string& key = values.front().GetString();
    const size_t hash = HashRowKey(key);
    if ((m_rows.size() + 1) * 2 > m_slots.size()) Grow();
    const size_t slot = SlotOf(key, hash);
    const CRowPlace place{m_values.size(), values.size(), hash};
    m_values.insert(m_values.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    values.clear();
    if (m_slots[slot]) {
        m_rows[m_slots[slot] - 1] = place; // the earlier row's values stay unread
        return;
    }
    m_rows.push_back(place);
    m_slots[slot] = static_cast<uint32_t>(m_rows.size());
}

void CTable::ForgetFound() {
    for (CFound& found : m_found) found.known = false;
    m_foundAny = false;
}

size_t CTable::SlotOf(std::string_view key, size_t hash) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t row = m_slots[i];
        if (!row) return i;
        const CRowPlace& place = m_rows[row - 1];
        if (place.hash == hash && m_values[place.first].GetString() == key) return i;
    }
}

// Doubles the index (at least 16 slots) and places every row again.
void CTable::Grow() {
    m_slots.assign(std::max<size_t>(16, m_slots.size() * 2), 0);
    const size_t mask = m_slots.size() - 1;
    for (size_t row = 0; row < m_rows.size(); ++row) {
        size_t i = m_rows[row].hash & mask;
        while (m_slots[i]) i = (i + 1) & mask;
        m_slots[i] = static_cast<uint32_t>(row + 1);
    }
}

namespace {

// Reads the file into a new table of the cache; null when `quiet` and the
// file cannot be opened.
const CTable* ReadTableFile(const CPath& path, const std::string& key, bool quiet) {
    CFile file;
    if (const int code = file.OpenRead(path, true)) {
        if (quiet) return nullptr;
        ThrowLoadError(kTableFile, 150, static_cast<uint32_t>(code));
    }
    CTable& table = *(Cache().byKey[key] = std::make_unique<CTable>());
    // Path values of the rows are taken relative to the file's folder.
    (void)ReadTableText(reinterpret_cast<const char*>(file.GetImage()), file.GetSize(),
                        GetDirectoryPart(path.GetText()) + "\\", table, CTableScan::kQuick, path.GetRelativeString());
    return &table;
}

// The file's table, read on first use; null when `quiet` and the file
// cannot be opened (and then nothing is cached, so a later call tries again).
const CTable* LoadTable(const CPath& path, bool quiet) {
    CTableCache& cache = Cache();
    const std::string& text = path.GetText();
    if (cache.last && cache.lastText == text) return cache.last;
    auto known = cache.byText.find(text);
    if (known == cache.byText.end()) {
        const std::string key = path.GetKeyString();
        auto found = cache.byKey.find(key);
        const CTable* table = found != cache.byKey.end() ? found->second.get() : ReadTableFile(path, key, quiet);
        if (!table) return nullptr;
        // The texts are only a shortcut: a script making ever new texts for
        // its tables starts it again rather than growing it without end.
        if (cache.byText.size() >= kMostPathTexts) cache.byText.clear();
        known = cache.byText.emplace(text, table).first;
    }
    cache.lastText = text;
    cache.last = known->second;
    return cache.last;
}

// The cell of a row's column; null outside the row (a missing row is empty).
const CVariant* CellAt(CTable::CRow row, int32_t column) {
    if (column < 0 || static_cast<size_t>(column) >= row.size()) return nullptr;
    return &row[static_cast<size_t>(column)];
}

const CVariant* Find(const CTable* table, const std::string& key, int32_t column) {
    return table ? CellAt(table->Find(key), column) : nullptr;
}

} // namespace

const CVariant& FindTableValue(const CPath& file, const std::string& key, int32_t column) {
    const CVariant* value = Find(LoadTable(file, false), key, column);
    if (!value) throw CException_Operate();
    return *value;
}

namespace {

// The tag of the memos FindTableValueAt keeps.
const char kTableCellMemo = 0;

// What a call site found at its last call: the file argument (held, so its
// block stays the same text while held) and its table, and the key argument
// and its row (empty when the table has no such row). A site that asks with
// the same blocks again indexes the row by its column; a site that asks the
// same table for another key hashes only the key.
struct CTableSiteMemo final : CCallMemo {
    CTableSiteMemo() : CCallMemo(&kTableCellMemo) {}
    CVariant file;
    const CTable* table = nullptr;
    CVariant key;
    CTable::CRow row;
    uint64_t generation = 0;
};

const CVariant& CellOf(CTable::CRow row, int32_t column) {
    const CVariant* cell = CellAt(row, column);
    if (!cell) throw CException_Operate();
    return *cell;
}

} // namespace

const CVariant& FindTableValueAt(const CVariant& file, const CVariant& key, int32_t column,
                                 std::unique_ptr<CCallMemo>& memo) {
    const uint64_t generation = g_tableGeneration;
    if (!memo || !memo->IsKind(&kTableCellMemo)) memo = std::make_unique<CTableSiteMemo>();
    auto& known = static_cast<CTableSiteMemo&>(*memo);
    if (known.generation == generation && known.table && known.file.SharesBlockWith(file)) {
        if (!known.key.SharesBlockWith(key)) {
            known.row = known.table->Find(key.GetString());
            known.key = key;
        }
        return CellOf(known.row, column);
    }
    // Forgotten first: a file that cannot be read leaves no table behind.
    known.table = nullptr;
    const CTable* table = LoadTable(*file.ReadPath(), false);
    known.row = table->Find(key.GetString());
    known.table = table;
    known.file = file;
    known.key = key;
    known.generation = generation;
    return CellOf(known.row, column);
}

bool IsTableValue(const CPath& file, const std::string& key, int32_t column) {
    return Find(LoadTable(file, true), key, column) != nullptr;
}

void ClearTableCache() {
    CTableCache& cache = Cache();
    cache.last = nullptr;
    ++g_tableGeneration;
    cache.byText.clear();
    cache.byKey.clear();
}
