/*
 * Turns lexer tokens into booleans, signed integers and reals, consuming them as it reads. The two
 * number parsers share one reader for sign and digits. Text that does not fit gives false or 0
 * instead of an error, so a caller cannot tell it from a written zero.
 */
#include "core/CLexer.h"

#include "core/SjisString.h"

namespace {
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
    int32_t value;
    if (!ParseDecimal(text, value))
        return false;
    magnitude = static_cast<uint32_t>(value);
    return true;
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
    // Negating in unsigned arithmetic is defined for every magnitude.
    return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

double ParseReal(CLexer& lexer) {
    bool negative;
    uint32_t magnitude;
    if (!ReadSignedMagnitude(lexer, negative, magnitude))
        return 0.0;
    // The sign waits until the end so that the fraction adds to the magnitude: -0.5 keeps its sign
    // although its integer part is 0.
    double value = magnitude;
    std::string text;
    if (lexer.PeekToken(text) == LexerCode::kSymbol && text == ".") {
        lexer.SkipToken();
        if (lexer.ReadInteger(text) != LexerCode::kOk)
            return 0.0;
        double fraction = 0.0;
        if (!ParseFraction(text, fraction))
            return 0.0;
        value += fraction;
    }
    return negative ? -value : value;
}
