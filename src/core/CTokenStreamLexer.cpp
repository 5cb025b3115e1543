/*
 * Converts text into token records and records into a TOKENSET image and back, and replays a
 * record list as a lexer. TokenizeText fills a list, BuildTokenSetImage writes it as bytes, and
 * the load functions check such bytes before handing the records to a CTokenStreamLexer. Its read
 * methods share one index, which a failed read leaves in place, so a caller can try one kind after
 * another on the same record. An image holds the magic, the version at offset 8, the count at 12
 * and the records from 16.
 */
#include "core/CTokenStreamLexer.h"

#include "core/CFile.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"

#include <cstring>

namespace {
constexpr char kMagic[8] = {'T', 'O', 'K', 'E', 'N', 'S', 'E', 'T'};
constexpr int32_t kVersion = 100;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMinRecordSize = 4 + 1 + 1; // line, code, empty text's 0 byte

// Copies bytes because texts vary in length, so a record's line field may sit at an unaligned
// address.
template <class T>
T ReadLittle(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The argument's type sets how many bytes are written, so the callers' types are part of the file
// format.
template <class T>
void AppendLittle(std::vector<uint8_t>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
}
} // namespace

int32_t CTokenStreamLexer::NextToken(std::string& text) {
    if (!HasRecord())
        return LexerCode::kEnd;
    const CTokenRecord& record = m_records[m_readIndex++];
    text = record.text;
    return record.code;
}

// At the end or on another kind, both `text` and the index stay as they were.
int32_t CTokenStreamLexer::ReadKind(int32_t code, std::string& text) {
    if (!HasRecord())
        return LexerCode::kEnd;
    const CTokenRecord& record = m_records[m_readIndex];
    if (record.code != code)
        return LexerCode::kNoMatch;
    text = record.text;
    ++m_readIndex;
    return LexerCode::kOk;
}

int32_t CTokenStreamLexer::PeekToken(std::string& text) {
    if (!HasRecord())
        return LexerCode::kEnd;
    text = m_records[m_readIndex].text;
    return m_records[m_readIndex].code;
}

// The kind must match too: a string literal holding "(" does not pass for the symbol "(".
int32_t CTokenStreamLexer::ExpectSymbol(const std::string& expected) {
    if (!HasRecord())
        return LexerCode::kEnd;
    const CTokenRecord& record = m_records[m_readIndex];
    if (record.code != LexerCode::kSymbol || record.text != expected)
        return LexerCode::kNoMatch;
    ++m_readIndex;
    return LexerCode::kOk;
}

int32_t CTokenStreamLexer::GetLine() const { return HasRecord() ? m_records[m_readIndex].line : -1; }

void CTokenStreamLexer::SkipToken() {
    if (HasRecord())
        ++m_readIndex;
}

void CTokenStreamLexer::GetPosition(CLexerPosition& position) const {
    position.position = nullptr;
    position.index = m_readIndex;
}

// An index past the last record is kept, and reads then answer kEnd.
void CTokenStreamLexer::SetPosition(const CLexerPosition& position) {
    m_readIndex = position.index < 0 ? 0 : position.index;
}

int LoadTokenSetFromMemory(CTokenStreamLexer& lexer, const uint8_t* data, size_t size) {
    // Each field is read only once the size covers it: 5 bytes give kBadMagic, 10 bytes with the
    // right magic give kDamaged.
    if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return TokenSetCode::kBadMagic;
    if (size < 12)
        return TokenSetCode::kDamaged;
    if (ReadLittle<int32_t>(data + 8) != kVersion)
        return TokenSetCode::kBadVersion;
    if (size < kHeaderSize)
        return TokenSetCode::kDamaged;
    // An image of 30 bytes has 14 after the header, room for 14 / 6 = 2 records, so a count of 3
    // is refused before memory is reserved for it.
    const uint32_t count = ReadLittle<uint32_t>(data + 12);
    // Never trust the count further than the bytes could carry.
    if (count > (size - kHeaderSize) / kMinRecordSize)
        return TokenSetCode::kDamaged;

    std::vector<CTokenRecord> records;
    records.reserve(count);
    const uint8_t* p = data + kHeaderSize;
    const uint8_t* end = data + size;
    for (uint32_t i = 0; i < count; ++i) {
        // The count check assumed empty texts; longer ones may use up the bytes of later records,
        // so the rest is measured again each time.
        if (end - p < 5)
            return TokenSetCode::kDamaged;
        CTokenRecord record;
        record.line = ReadLittle<int32_t>(p);
        record.code = p[4];
        p += 5;
        // Only token codes pass, so a loaded record cannot make NextToken answer with a status
        // such as kEnd.
        if (record.code < LexerCode::kInteger || record.code > LexerCode::kSymbol)
            return TokenSetCode::kDamaged;
        const void* zero = std::memchr(p, 0, static_cast<size_t>(end - p));
        if (!zero)
            return TokenSetCode::kDamaged;
        const uint8_t* stop = static_cast<const uint8_t*>(zero);
        record.text.assign(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(stop));
        p = stop + 1;
        records.push_back(std::move(record));
    }
    lexer.Records() = std::move(records);
    return TokenSetCode::kOk;
}

int LoadTokenSet(CTokenStreamLexer& lexer, const std::string& path, bool tryDiskFirst) {
    std::vector<uint8_t> bytes;
    if (LoadFileToBuffer(bytes, CPath(path), tryDiskFirst) != 0)
        return TokenSetCode::kCannotRead;
    return LoadTokenSetFromMemory(lexer, bytes.data(), bytes.size());
}

std::vector<uint8_t> BuildTokenSetImage(const std::vector<CTokenRecord>& records) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    AppendLittle(out, kVersion);
    AppendLittle(out, static_cast<uint32_t>(records.size()));
    for (const CTokenRecord& record : records) {
        AppendLittle(out, record.line);
        out.push_back(record.code);
        // A 0 byte would end the text early; token texts never hold one
        // unless a literal did, and then the stored text stops there.
        const size_t length = std::strlen(record.text.c_str());
        out.insert(out.end(), record.text.begin(), record.text.begin() + length);
        out.push_back(0);
    }
    return out;
}

int32_t TokenizeText(const std::string& text, bool comments, std::vector<CTokenRecord>& records,
                     int32_t& errorLine) {
    InitDefaultTokenSet();
    CTextLexer lexer(text, comments);
    records.clear();
    for (;;) {
        // Blanks and comments go first so that `line` is where the token starts, not where the
        // previous one ended.
        lexer.SkipBlanks();
        const int32_t line = lexer.GetLine();
        std::string token;
        const int32_t code = lexer.NextToken(token);
        if (code == LexerCode::kEnd)
            return 0;
        if (IsLexerError(code)) {
            // The records read before the failure stay in the list.
            errorLine = lexer.GetLine();
            return code;
        }
        records.push_back({line, static_cast<uint8_t>(code), std::move(token)});
    }
}
