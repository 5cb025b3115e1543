#pragma once
#include <cstdint>
#include <string>

// Results of every tokenizer read: 0 success of a specific reader, 2..5
// failures, 128..133 the kind of token NextToken found.
namespace LexerCode {
constexpr int32_t kOk = 0;
constexpr int32_t kEnd = 2;        // only blanks and comments are left
constexpr int32_t kNoMatch = 3;    // wrong kind, unknown symbol, unclosed literal
constexpr int32_t kBadLiteral = 4; // tab or CR LF inside a literal
constexpr int32_t kLineEnd = 5;    // line-structured tokenizer at a line end
constexpr int32_t kInteger = 128;
constexpr int32_t kIdentifier = 129;
constexpr int32_t kNumber = 130; // a digit followed by letters: 0x1F, 12abc
constexpr int32_t kString = 131;
constexpr int32_t kCharacter = 132;
constexpr int32_t kSymbol = 133;
} // namespace LexerCode

// True for the failure codes (nonzero and below 100); token kinds are not.
inline bool IsLexerError(int32_t code) { return code != 0 && code < 100; }

// A place to return to: the text position and line for the text tokenizers,
// the record index (in `index`) for the token stream.
struct CLexerPosition {
    const char* position = nullptr;
    int32_t index = 0;
};

// The one interface of every tokenizer. The specific readers return 0 with
// the token's text (quotes removed from literals) or a failure code; a
// failed read leaves the position in front of the unread token.
class CLexer {
public:
    virtual ~CLexer() = default;
    virtual int32_t NextToken(std::string& text) = 0;
    virtual int32_t ReadString(std::string& text) = 0;
    virtual int32_t ReadCharacter(std::string& text) = 0;
    virtual int32_t ReadIdentifier(std::string& text) = 0;
    virtual int32_t ReadNumber(std::string& text) = 0;
    virtual int32_t ReadInteger(std::string& text) = 0;
    virtual int32_t ReadSymbol(std::string& text) = 0;
    // What NextToken would return, without consuming it.
    virtual int32_t PeekToken(std::string& text) = 0;
    // 0 and consumed when the next token is exactly `expected`.
    virtual int32_t ExpectSymbol(const std::string& expected) = 0;
    virtual int32_t GetLine() const = 0;
    virtual bool IsEnd() = 0;
    virtual void SkipToken() = 0;
    virtual void GetPosition(CLexerPosition& position) const = 0;
    virtual void SetPosition(const CLexerPosition& position) = 0;
};

// Value readers shared by every file format.
// True exactly for the word true; the token is consumed either way.
bool ParseBool(CLexer& lexer);
// An optional "+" or "-" symbol and an integer; 0 for anything else. Digit
// runs too long for 32 bits wrap modulo 2^32.
int32_t ParseSignedNumber(CLexer& lexer);
// A signed integer part, then optionally "." and a digit run as the
// fraction. 0.0 when the fraction is not digits.
double ParseReal(CLexer& lexer);
