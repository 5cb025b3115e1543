#include "core/CLexer.h"

namespace {
// Decimal digits to a number: false for an empty text or a leading 0 in a
// longer run. Runs too long for 32 bits wrap modulo 2^32 (never overflow).
bool DigitsToValue(const std::string& digits, uint32_t& value) {
    if (digits.empty() || (digits.size() >= 2 && digits[0] == '0'))
        return false;
    value = 0;
    for (char c : digits)
        value = value * 10u + static_cast<uint32_t>(c - '0');
    return true;
}

// Reads an optional sign and an integer; false when that is not what follows.
bool ReadSignedMagnitude(CLexer& lexer, bool& negative, uint32_t& magnitude) {
    std::string text;
    const int32_t code = lexer.NextToken(text);
    negative = false;
    if (code == LexerCode::kSymbol && (text == "+" || text == "-")) {
        negative = text == "-";
        if (lexer.ReadInteger(text) != LexerCode::kOk)
            return false;
    } else if (code != LexerCode::kInteger) {
        return false;
    }
    return DigitsToValue(text, magnitude);
}
} // namespace

bool ParseBool(CLexer& lexer) {
    std::string text;
    lexer.NextToken(text);
    return text == "true";
}

int32_t ParseSignedNumber(CLexer& lexer) {
    bool negative;
    uint32_t magnitude;
    if (!ReadSignedMagnitude(lexer, negative, magnitude))
        return 0;
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

double ParseReal(CLexer& lexer) {
    bool negative;
    uint32_t magnitude;
    if (!ReadSignedMagnitude(lexer, negative, magnitude))
        return 0.0;
    double value = magnitude;
    std::string text;
    if (lexer.PeekToken(text) == LexerCode::kSymbol && text == ".") {
        lexer.SkipToken();
        if (lexer.ReadInteger(text) != LexerCode::kOk)
            return 0.0;
        double scale = 0.1;
        for (char c : text) {
            value += (c - '0') * scale;
            scale /= 10;
        }
    }
    return negative ? -value : value;
}
