#pragma once
#include <cstdint>
#include <string>

class CCommand;
class CLexer;
class CVariant;

// Source-file number of the literal reader's faults.
constexpr int kLiteralReaderFile = 20584;

// The "Sintax Error" box of a definition or literal fault (never returns).
// The script compiler installs its own reporter, which adds the file and
// line being compiled; without one the plain box is shown.
[[noreturn]] void DefinitionSyntaxError(int sourceFile, int line);
using DefinitionFaultReporter = void (*)(int sourceFile, int line);
void SetDefinitionFaultReporter(DefinitionFaultReporter reporter);

// One literal of the shared grammar: numbers with an optional fraction and
// "%", true/false, the colour words, RGB(...)/RGBA(...), "#" colours, signed
// numbers, "@Name(param = value, ...)" commands, "{...}" vectors and
// double-quoted strings. `quotedCharAsString` lets a single-quoted literal
// stand for a string, `bareWordAsString` any other word. Every fault is a
// fatal "Sintax Error" box, an integer outside the int range among them.
// `negated`: the caller has read a "-" before the literal, which then is
// the negative number (so -2147483648 is an int).
void ReadLiteralValue(CLexer& lexer, CVariant& value, bool quotedCharAsString, bool bareWordAsString,
                      bool negated = false);
// An integer with an optional "+" or "-" (no fraction, no "%"), in the int
// range.
int32_t ReadSignedNumber(CLexer& lexer);
// The parameter list "( name = value, ... )" of a command literal named `name`.
void ReadCommandLiteral(const std::string& name, CLexer& lexer, CCommand& command, bool quotedCharAsString,
                        bool bareWordAsString);

// The words that are literals rather than names: true, false and the colours.
bool IsLiteralWord(const std::string& word);
// The colour of a colour word; false for any other word.
bool LookupColorWord(const std::string& word, uint32_t& argb);

// Decimal digits as a non-negative int; false for an empty run, a non-digit,
// several digits that begin with 0, or a value beyond 2147483647.
bool ParseLiteralDigits(const std::string& digits, int32_t& value);
enum class HexColorResult { kOk, kBadDigit, kBadCount };
// The hexadecimal digits after "#" as a colour: 3 and 4 digits put each digit
// in the high half of its channel (#f00 is 0xFFF00000, the fourth digit is
// alpha), 6 are RRGGBB and 8 RRGGBBAA. Characters are checked before the count.
HexColorResult ParseHexColor(const std::string& digits, uint32_t& argb);
