#pragma once
#include "core/CLexer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One token of a pre-tokenised file.
struct CTokenRecord {
    int32_t line = 0;
    uint8_t code = 0; // LexerCode::kInteger .. LexerCode::kSymbol
    std::string text;
    friend bool operator==(const CTokenRecord&, const CTokenRecord&) = default;
};

// Replays tokens read from a TOKENSET file (or made by TokenizeText).
class CTokenStreamLexer : public CLexer {
public:
    ~CTokenStreamLexer() override { m_records.clear(); }

    int32_t NextToken(std::string& text) override;
    int32_t ReadString(std::string& text) override { return ReadKind(LexerCode::kString, text); }
    int32_t ReadCharacter(std::string& text) override { return ReadKind(LexerCode::kCharacter, text); }
    int32_t ReadIdentifier(std::string& text) override { return ReadKind(LexerCode::kIdentifier, text); }
    int32_t ReadNumber(std::string& text) override { return ReadKind(LexerCode::kNumber, text); }
    int32_t ReadInteger(std::string& text) override { return ReadKind(LexerCode::kInteger, text); }
    int32_t ReadSymbol(std::string& text) override { return ReadKind(LexerCode::kSymbol, text); }
    int32_t PeekToken(std::string& text) override;
    int32_t ExpectSymbol(const std::string& expected) override;
    // The current record's line, -1 at the end.
    int32_t GetLine() const override;
    bool IsEnd() override { return !HasRecord(); }
    void SkipToken() override;
    void GetPosition(CLexerPosition& position) const override;
    void SetPosition(const CLexerPosition& position) override;

    std::vector<CTokenRecord>& Records() { return m_records; }
    const std::vector<CTokenRecord>& Records() const { return m_records; }

private:
    bool HasRecord() const { return m_readIndex >= 0 && static_cast<size_t>(m_readIndex) < m_records.size(); }
    int32_t ReadKind(int32_t code, std::string& text);

    int32_t m_readIndex = 0;
    std::vector<CTokenRecord> m_records;
};

// Results of reading a TOKENSET file.
namespace TokenSetCode {
constexpr int kOk = 0;
constexpr int kCannotRead = 1;
constexpr int kBadMagic = 2;
constexpr int kBadVersion = 3;
// Records cut short, a token code outside 128..133 or a count the file
// cannot hold. The tokenizer's list is left as it was.
constexpr int kDamaged = 4;
} // namespace TokenSetCode

// Reads a TOKENSET image ("TOKENSET", version 100, count, records). On
// success the tokenizer's list is replaced by the records in file order and
// its read index is left as it was; on any failure the list is unchanged.
int LoadTokenSetFromMemory(CTokenStreamLexer& lexer, const uint8_t* data, size_t size);
// Reads a TOKENSET file through the file layer (its folder's archive, or the
// disk first when asked): 1 when it cannot be read, else as above.
int LoadTokenSet(CTokenStreamLexer& lexer, const std::string& path, bool tryDiskFirst = false);
// The TOKENSET image of `records`.
std::vector<uint8_t> BuildTokenSetImage(const std::vector<CTokenRecord>& records);

// Tokenizes a whole text with CTextLexer (the default token set loaded) into
// records. Returns 0, or the tokenizer's failure code with `errorLine` set.
int32_t TokenizeText(const std::string& text, bool comments, std::vector<CTokenRecord>& records,
                     int32_t& errorLine);
