/*
 * Turns the tokens of a definition text into typed values: strings, bools, numbers, percents,
 * colors, vectors and commands. ReadLiteralValue picks the reader by the first token; vectors and
 * commands call it again for their contents, with a shared depth counter limiting the nesting.
 * Each reader consumes just its own literal and leaves what follows to the caller. A malformed
 * literal goes through DefinitionSyntaxError, which tells the installed reporter and then throws,
 * while the parsers for digits and color words answer with a result.
 */
#include "script/defs/LiteralReader.h"

#include "core/CException.h"
#include "core/CLexer.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "script/value/CCommand.h"
#include "script/value/CVariant.h"
#include "script/value/ScriptContainers.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Colors are packed with alpha in the top byte, then red, green and blue; "clear" is the one word
// with alpha 0.
struct CColorWord {
    const char* word;
    uint32_t argb;
};
// Tested in this order.
constexpr CColorWord kColorWords[] = {
    {"clear", 0x00000000u},  {"black", 0xFF000000u}, {"gray", 0xFF808080u},    {"silver", 0xFFC0C0C0u},
    {"white", 0xFFFFFFFFu},  {"red", 0xFFFF0000u},   {"lime", 0xFF00FF00u},    {"blue", 0xFF0000FFu},
    {"yellow", 0xFFFFFF00u}, {"aqua", 0xFF00FFFFu},  {"fuchsia", 0xFFFF00FFu}, {"maroon", 0xFF800000u},
    {"green", 0xFF008000u},  {"navy", 0xFF000080u},  {"olive", 0xFF808000u},   {"teal", 0xFF008080u},
    {"purple", 0xFF800080u},
};

// Vectors and commands nest through recursion; a hostile file must not
// exhaust the native stack. No real definition nests anywhere near this.
constexpr int kMaxLiteralDepth = 200;
// One counter for all lexers, without a lock, so literals must not be read on two threads at once.
int g_depth = 0;

// Counts one ReadLiteralValue call until it ends, also when an exception ends it. 200 nested calls
// pass and the 201st faults.
class CLiteralDepth {
public:
    CLiteralDepth() {
        if (++g_depth > kMaxLiteralDepth) {
            // A constructor that throws gets no destructor call, so the count is taken back here;
            // otherwise each such fault would leave it one too high.
            --g_depth;
            DefinitionSyntaxError(kLiteralReaderFile, 382);
        }
    }
    ~CLiteralDepth() { --g_depth; }
    CLiteralDepth(const CLiteralDepth&) = delete;
    CLiteralDepth& operator=(const CLiteralDepth&) = delete;
};

DefinitionFaultReporter g_reporter = nullptr;

[[noreturn]] void Fault(int line) { DefinitionSyntaxError(kLiteralReaderFile, line); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool PeekSymbol(CLexer& lexer, const char* symbol) {
    std::string text;
    return lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
}

// Takes the token even when it is the wrong one; `line` tells which place expected it.
void ExpectSymbol(CLexer& lexer, const char* symbol, int line) {
    std::string text;
    if (lexer.NextToken(text) != LexerCode::kSymbol || text != symbol) Fault(line);
}

// Values out of range are refused, not clamped; 0 and 255 both pass.
int32_t CheckedComponent(int32_t value, int line) {
    if (value < 0 || value > 255) Fault(line);
    return value;
}

// An integer literal holds an int: a literal beyond its range is a fault of
// the text, named with the literal, never a value wrapped into the range.
[[noreturn]] void OutOfRange(const std::string& digits, int sign, int line) {
    SetErrorCause("the integer literal " + std::string(sign < 0 ? "-" : "") + digits +
                  " is outside the int range -2147483648 to 2147483647");
    Fault(line);
}

// The whole part of a number: its digits, the value they give when that
// fits 64 bits (else more than any int), and the line of a whole number
// that does not fit an int.
struct CWholePart {
    // A reference, not a copy: the caller's digit string must outlive this struct.
    const std::string& digits;
    uint64_t value;
    int rangeLine;
};

// The rest of a number after its integer part: "." and a fraction, then
// "%". `dotLine` and `fractionLine` name the faults of the fraction.
void ReadNumberTail(CLexer& lexer, const CWholePart& whole, int sign, CVariant& value, int dotLine,
                    int fractionLine) {
    // The caller has already read the sign and the whole digits. "5" gives an int, "5.0" a float,
    // and "5%" or "5.0%" a percent. Only the plain whole number is held to the int range, so
    // 3000000000 faults while 3000000000.0 is a float.
    std::string text;
    // A fraction or a percent is a float: the digits are read as one.
    const double wholeNumber = std::strtod(whole.digits.c_str(), nullptr);
    if (PeekSymbol(lexer, ".")) {
        lexer.SkipToken();
        if (lexer.NextToken(text) != LexerCode::kInteger) Fault(dotLine);
        double fraction = 0.0;
        // The fraction goes in as text because its leading zeros count: 1.05 is not 1.5.
        if (!ParseFraction(text, fraction)) Fault(fractionLine);
        // The sign applies to the whole number, so -0.5 keeps its sign.
        const double number = sign * (wholeNumber + fraction);
        if (PeekSymbol(lexer, "%")) {
            lexer.SkipToken();
            value = MakePercentVariant(number);
        } else {
            value = CVariant();
            value.SetFloat(number);
        }
        return;
    }
    if (PeekSymbol(lexer, "%")) {
        lexer.SkipToken();
        value = MakePercentVariant(sign * wholeNumber);
        return;
    }
    // -2147483648 is the lowest int; 2147483648 alone is not an int.
    const uint64_t limit = sign < 0 ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (whole.value > limit) OutOfRange(whole.digits, sign, whole.rangeLine);
    value = CVariant();
    // Negated in 64 bits, because 2147483648 does not fit an int32_t until the minus is applied.
    value.SetInt(static_cast<int32_t>(sign < 0 ? 0 - static_cast<int64_t>(whole.value)
                                               : static_cast<int64_t>(whole.value)));
}

// Decimal digits as an unsigned value, saturating beyond 64 bits; false
// as ParseLiteralDigits answers.
bool ReadDigits(const std::string& digits, uint64_t& value) {
    // A lone "0" is fine, but "007" is refused. `value` is written only on success.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
    uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so the result cannot wrap. With n = 1844674407370955161 a
        // digit 5 gives exactly UINT64_MAX, while a 6 lowers the bound by one and saturates. Once
        // saturated, n stays there.
        n = n > (UINT64_MAX - digit) / 10 ? UINT64_MAX : n * 10 + digit;
    }
    value = n;
    return true;
}

// All components and the closing ")" are read before a range check is made, so a missing comma is
// reported ahead of a value such as 300. RGB(255, 128, 0) gives 0xFFFF8000.
uint32_t ReadRgb(CLexer& lexer, bool withAlpha) {
    if (!withAlpha) {
        ExpectSymbol(lexer, "(", 67);
        const int32_t r = ReadSignedNumber(lexer);
        ExpectSymbol(lexer, ",", 69);
        const int32_t g = ReadSignedNumber(lexer);
        ExpectSymbol(lexer, ",", 71);
        const int32_t b = ReadSignedNumber(lexer);
        ExpectSymbol(lexer, ")", 73);
        return 0xFF000000u | static_cast<uint32_t>(CheckedComponent(r, 75)) << 16 |
               static_cast<uint32_t>(CheckedComponent(g, 76)) << 8 | static_cast<uint32_t>(CheckedComponent(b, 77));
    }
    ExpectSymbol(lexer, "(", 85);
    const int32_t r = ReadSignedNumber(lexer);
    ExpectSymbol(lexer, ",", 87);
    const int32_t g = ReadSignedNumber(lexer);
    ExpectSymbol(lexer, ",", 89);
    const int32_t b = ReadSignedNumber(lexer);
    ExpectSymbol(lexer, ",", 91);
    const int32_t a = ReadSignedNumber(lexer);
    ExpectSymbol(lexer, ")", 93);
    const uint32_t red = static_cast<uint32_t>(CheckedComponent(r, 95));
    const uint32_t green = static_cast<uint32_t>(CheckedComponent(g, 96));
    const uint32_t blue = static_cast<uint32_t>(CheckedComponent(b, 97));
    const uint32_t alpha = static_cast<uint32_t>(CheckedComponent(a, 98));
    // Alpha comes last in the text but goes into the top byte: RGBA(255, 128, 0, 64) gives
    // 0x40FF8000.
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// The "{" is already taken. Elements may differ in type. "{}" is an empty vector, but "{1,}"
// faults, since a literal must follow a comma.
void ReadVectorLiteral(CLexer& lexer, CVariant& value, bool quotedCharAsString, bool bareWordAsString) {
    CScriptVector vector;
    std::string text;
    if (PeekSymbol(lexer, "}")) {
        lexer.SkipToken();
    } else {
        for (;;) {
            CVariant element;
            ReadLiteralValue(lexer, element, quotedCharAsString, bareWordAsString);
            vector.PushBack(std::move(element));
            if (lexer.NextToken(text) != LexerCode::kSymbol) Fault(319);
            if (text == "}") break;
            if (text != ",") Fault(322);
        }
    }
    value = CVariant();
    value.SetVector(vector, CTypeInfo());
}

} // namespace

// The reporter runs first, since ThrowFatalError does not return. Both numbers name the place in
// the reader that found the fault, not a line of the definition text.
void DefinitionSyntaxError(int sourceFile, int line) {
    if (g_reporter) g_reporter(sourceFile, line);
    ThrowFatalError(sourceFile, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

void SetDefinitionFaultReporter(DefinitionFaultReporter reporter) { g_reporter = reporter; }

// RGB and RGBA do not count here, although ReadLiteralValue gives them a meaning of their own too.
bool IsLiteralWord(const std::string& word) {
    uint32_t argb = 0;
    return word == "true" || word == "false" || LookupColorWord(word, argb);
}

// The match is case-sensitive: "red" is found, "Red" is not. `argb` is left alone when the answer
// is false.
bool LookupColorWord(const std::string& word, uint32_t& argb) {
    for (const CColorWord& color : kColorWords) {
        if (word == color.word) {
            argb = color.argb;
            return true;
        }
    }
    return false;
}

// Takes digits without a sign, so 2147483647 is the largest value; a saturated result of
// ReadDigits fails the same test.
bool ParseLiteralDigits(const std::string& digits, int32_t& value) {
    uint64_t n = 0;
    if (!ReadDigits(digits, n) || n > INT32_MAX) return false;
    value = static_cast<int32_t>(n);
    return true;
}

// Digits are checked before they are counted, so a wrong character is reported even when the
// length is wrong too. `argb` is written only on kOk.
HexColorResult ParseHexColor(const std::string& digits, uint32_t& argb) {
    uint32_t n[8] = {};
    for (size_t i = 0; i < digits.size(); ++i) {
        const int d = HexDigit(digits[i]);
        if (d < 0) return HexColorResult::kBadDigit;
        // Longer input is still scanned for bad digits, but only eight fit the array.
        if (i < 8) n[i] = static_cast<uint32_t>(d);
    }
    switch (digits.size()) {
    // A single digit fills the high half of its byte and leaves the low half 0, rather than being
    // doubled: "F80" gives 0xFFF08000.
    case 3: argb = 0xFF000000u | n[0] << 20 | n[1] << 12 | n[2] << 4; break;
    case 4: argb = n[3] << 28 | n[0] << 20 | n[1] << 12 | n[2] << 4; break;
    case 6: argb = 0xFF000000u | n[0] << 20 | n[1] << 16 | n[2] << 12 | n[3] << 8 | n[4] << 4 | n[5]; break;
    case 8:
        // The last two digits are the alpha: "11223380" gives 0x80112233.
        argb = n[6] << 28 | n[7] << 24 | n[0] << 20 | n[1] << 16 | n[2] << 12 | n[3] << 8 | n[4] << 4 | n[5];
        break;
    default: return HexColorResult::kBadCount;
    }
    return HexColorResult::kOk;
}

// The two string flags widen what is accepted and are passed down to nested literals. `negated`
// serves a caller that has taken a minus itself; it acts only on a number that starts with its
// digits and is not passed down.
void ReadLiteralValue(CLexer& lexer, CVariant& value, bool quotedCharAsString, bool bareWordAsString,
                      bool negated) {
    CLiteralDepth depth;
    std::string text;
    const int32_t code = lexer.NextToken(text);
    switch (code) {
    case LexerCode::kBadLiteral:
        SetErrorCause("a string or character constant is not closed before the end of its line");
        Fault(22);
    case LexerCode::kString: value = MakeStringVariant(text); return;
    case LexerCode::kCharacter:
        if (!quotedCharAsString) Fault(35);
        value = MakeStringVariant(text);
        return;
    case LexerCode::kIdentifier: {
        // Known words are tested before the bare-word rule, so red stays a color even where bare
        // words count as strings.
        if (text == "true" || text == "false") {
            value = CVariant();
            value.SetBool(text == "true");
            return;
        }
        uint32_t argb = 0;
        if (LookupColorWord(text, argb)) {
            value = MakeColorVariant(argb);
            return;
        }
        if (text == "RGB" || text == "RGBA") {
            const uint32_t color = ReadRgb(lexer, text == "RGBA");
            value = MakeColorVariant(color);
            return;
        }
        if (!bareWordAsString) Fault(382);
        value = MakeStringVariant(text);
        return;
    }
    case LexerCode::kSymbol:
        if (text == "#") {
            std::string digits;
            const int32_t kind = lexer.NextToken(digits);
            // The digits may arrive as a word or as a number: FF8000 starts with a letter, 112233
            // is all digits.
            if (kind != LexerCode::kIdentifier && kind != LexerCode::kNumber && kind != LexerCode::kInteger) Fault(119);
            uint32_t argb = 0;
            switch (ParseHexColor(digits, argb)) {
            case HexColorResult::kBadDigit: Fault(127);
            case HexColorResult::kBadCount: Fault(215);
            case HexColorResult::kOk: break;
            }
            value = MakeColorVariant(argb);
            return;
        }
        if (text == "+" || text == "-") {
            const int sign = text == "-" ? -1 : 1;
            std::string digits;
            // Only digits may follow a sign, so "--5" and "-red" are faults.
            if (lexer.NextToken(digits) != LexerCode::kInteger) Fault(231);
            uint64_t whole = 0;
            if (!ReadDigits(digits, whole)) Fault(234);
            ReadNumberTail(lexer, {digits, whole, 236}, sign, value, 249, 252);
            return;
        }
        if (text == "@") {
            std::string name;
            if (lexer.NextToken(name) != LexerCode::kIdentifier) Fault(291);
            CCommand command;
            ReadCommandLiteral(name, lexer, command, quotedCharAsString, bareWordAsString);
            value = MakeCommandVariant(command);
            return;
        }
        if (text == "{") {
            ReadVectorLiteral(lexer, value, quotedCharAsString, bareWordAsString);
            return;
        }
        break;
    case LexerCode::kInteger: {
        uint64_t whole = 0;
        if (!ReadDigits(text, whole)) Fault(333);
        // The sign goes in before the range check, so with `negated` 2147483648 is accepted as the
        // lowest int.
        ReadNumberTail(lexer, {text, whole, 336}, negated ? -1 : 1, value, 344, 347);
        return;
    }
    default: break;
    }
    Fault(382);
}

// Reads an integer with an optional sign and no fraction. A negative color component is therefore
// read without complaint here and refused later by CheckedComponent, under its own fault number.
int32_t ReadSignedNumber(CLexer& lexer) {
    std::string text;
    const int32_t code = lexer.NextToken(text);
    int32_t value = 0;
    if (code == LexerCode::kSymbol) {
        if (text != "+" && text != "-") Fault(395);
        // Kept now, because ReadInteger overwrites `text`.
        const bool negative = text == "-";
        if (lexer.ReadInteger(text) != LexerCode::kOk) Fault(411);
        uint64_t digits = 0;
        if (!ReadDigits(text, digits)) Fault(413);
        if (digits > (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX})) OutOfRange(text, negative ? -1 : 1, 415);
        return static_cast<int32_t>(negative ? 0 - static_cast<int64_t>(digits) : static_cast<int64_t>(digits));
    }
    if (code != LexerCode::kInteger) Fault(405);
    uint64_t digits = 0;
    if (!ReadDigits(text, digits)) Fault(400);
    if (digits > uint64_t{INT32_MAX}) OutOfRange(text, 1, 402);
    value = static_cast<int32_t>(digits);
    return value;
}

// Reads the part in parentheses after "@name" as "key = literal" pairs, whose values may be
// vectors or commands in turn. Whatever `command` held before is replaced.
void ReadCommandLiteral(const std::string& name, CLexer& lexer, CCommand& command, bool quotedCharAsString,
                        bool bareWordAsString) {
    command = CCommand(name);
    ExpectSymbol(lexer, "(", 427);
    std::string text;
    // Only peeked at, since a token other than ")" is the first parameter name, which the loop
    // must still read. After a comma ")" is no longer accepted, so "(a = 1,)" faults.
    const int32_t first = lexer.PeekToken(text);
    if (IsLexerError(first)) Fault(433);
    if (first == LexerCode::kSymbol && text == ")") {
        lexer.SkipToken();
        return;
    }
    try {
        for (;;) {
            std::string paramName;
            const int32_t nameCode = lexer.ReadIdentifier(paramName);
            if (nameCode == LexerCode::kNoMatch) Fault(453);
            if (nameCode != LexerCode::kOk) Fault(455);
            ExpectSymbol(lexer, "=", 464);
            CVariant paramValue;
            ReadLiteralValue(lexer, paramValue, quotedCharAsString, bareWordAsString);
            command.AddParam(paramName, paramValue); // a repeated name is appended again
            if (lexer.ReadSymbol(text) != LexerCode::kOk) Fault(474);
            if (text == ";") Fault(476);
            if (text == ")") return;
            if (text != ",") Fault(480);
        }
    } catch (const CException_Abort&) {
        // The fault was shown already: one box per fault.
        throw;
    } catch (const CException&) {
        // Exceptions that nothing has reported yet become a syntax fault as well, so bad text
        // reaches the caller as one kind of error.
        Fault(494);
    }
}
