/*
 * Checks the reader of single literals: numbers, words, colours, strings, vectors and commands.
 * The tables pair a text with the wanted result, either the description of the value or the code
 * of the box shown when reading aborts, so good and bad input go through the same loop. ReadOne
 * builds a new lexer and box recorder for each text. Signed numbers have a loop of their own, as
 * their reader returns a plain number.
 */
#include "core/CException.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "script/value/CVariant.h"
#include "script/defs/DefsTestSupport.h"
#include "script/defs/LiteralReader.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

struct CLiteralCase {
    const char* text;
    const char* want; // Describe() of the value, or the box code
};

// Reads one literal; the value's description, or the box code of the fault.
std::string ReadOne(const std::string& text, bool quoted = false, bool bare = false) {
    // The default token set has to be in place before the lexer starts to split the text.
    InitDefaultTokenSet();
    const std::string crlf = WithCrLf(text);
    CTextLexer lexer(crlf, true);
    CMessageBoxScript boxes;
    CVariant value;
    try {
        ReadLiteralValue(lexer, value, quoted, bare);
    } catch (const CException_Abort&) {
        // The value may be half filled after a fault, so just the box code is given back.
        return boxes.TakeCodes();
    }
    return Describe(value);
}

// The flags hold for the whole table: quoted lets 'a' be a string, bare does the same for a word
// such as hello.
void Check(const CLiteralCase* cases, size_t count, bool quoted = false, bool bare = false) {
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(ReadOne(cases[i].text, quoted, bare), cases[i].want) << cases[i].text;
}

TEST(LiteralReader, Numbers) {
    // The way a number is written decides its type: 5 is an int, while 5.0 is a float that prints
    // as 5. A leading zero is allowed only when it is the whole part, so 0.5 reads and 00.5 does
    // not. Sign, dot and percent may stand apart from the digits, as in "- 3" and "50 %". The same
    // fault has another code after a minus: 05 gives 20584-333, -05 gives 20584-234.
    const CLiteralCase cases[] = {
        {"5", "int:5"},
        {"5.0", "float:5"},
        {"5%", "percent:5"},
        {"5.25%", "percent:5.25"},
        {"0.5", "float:0.5"},
        {"0", "int:0"},
        {"1.05", "float:1.05"},
        {"1 . 5", "float:1.5"},
        {"50 %", "percent:50"},
        {"05", "20584-333"},
        {"007", "20584-333"},
        {"00.5", "20584-333"},
        {"1.", "20584-344"},
        {"1.x", "20584-344"},
        {"-1.5", "float:-1.5"},
        {"-0.5", "float:-0.5"},
        {"-50%", "percent:-50"},
        {"-7", "int:-7"},
        {"+3", "int:3"},
        {"- 3", "int:-3"},
        {"-", "20584-231"},
        {"-x", "20584-231"},
        {"-05", "20584-234"},
        {"-1.", "20584-249"},
        // An integer is an int: the whole range, and nothing beyond it,
        // however many digits.
        {"2147483647", "int:2147483647"},
        {"-2147483648", "int:-2147483648"},
        {"2147483648", "20584-336"},
        {"-2147483649", "20584-236"},
        {"4294967297", "20584-336"},
        {"99999999999", "20584-336"},
        {"99999999999999999999999", "20584-336"},
        {"-99999999999999999999999", "20584-236"},
        // A fraction or percent is a float, its whole part read as one.
        {"4294967297.5", "float:4294967297.5"},
        {"2147483648%", "percent:2147483648"},
        {"12ab", "20584-382"},
        {"", "20584-382"},
    };
    Check(cases, std::size(cases));
}

// Letter case counts: red is a colour and Red a fault, and the same goes for RGB and rgb.
TEST(LiteralReader, WordsAndColors) {
    // Colour words against the basic colour keywords of the web's colour
    // table, which the sixteen words and "clear" follow.
    const CLiteralCase cases[] = {
        {"true", "bool:true"},          {"false", "bool:false"},        {"clear", "color:00000000"},
        {"black", "color:FF000000"},    {"gray", "color:FF808080"},     {"silver", "color:FFC0C0C0"},
        {"white", "color:FFFFFFFF"},    {"red", "color:FFFF0000"},      {"lime", "color:FF00FF00"},
        {"blue", "color:FF0000FF"},     {"yellow", "color:FFFFFF00"},   {"aqua", "color:FF00FFFF"},
        {"fuchsia", "color:FFFF00FF"},  {"maroon", "color:FF800000"},   {"green", "color:FF008000"},
        {"navy", "color:FF000080"},     {"olive", "color:FF808000"},    {"teal", "color:FF008080"},
        {"purple", "color:FF800080"},   {"Red", "20584-382"},           {"True", "20584-382"},
        {"RGB(255,0,0)", "color:FFFF0000"},
        {"RGB ( 1 , 2 , 3 )", "color:FF010203"},
        {"RGB(256,0,0)", "20584-75"},
        {"RGB(0,-1,0)", "20584-76"},
        {"RGB(0,0,300)", "20584-77"},
        {"RGB(256,0", "20584-71"}, // the range is checked only after ")"
        {"RGB(1,2)", "20584-71"},
        {"RGB(1,2,3", "20584-73"},
        {"RGB(1 2", "20584-69"},
        {"RGB 1", "20584-67"},
        {"RGB(1.5,0,0)", "20584-69"},
        {"RGBA(0,0,0,128)", "color:80000000"},
        {"RGBA(1,2,3)", "20584-91"},
        {"RGBA(1,2,3,256)", "20584-98"},
        {"rgb(1,2,3)", "20584-382"},
        // "#": 3 and 4 digits put each digit in the high half of its channel.
        {"#f00", "color:FFF00000"},
        {"#abc", "color:FFA0B0C0"},
        {"#f00f", "color:F0F00000"},
        {"#8f00", "color:0080F000"},
        {"#ff0000", "color:FFFF0000"},
        {"#ff000080", "color:80FF0000"},
        {"#123456", "color:FF123456"},
        {"#12345", "20584-215"},
        {"#12", "20584-215"},
        {"#fg0", "20584-127"},
        {"#", "20584-119"},
        {"# (", "20584-119"},
        {"\"text\"", "string:text"},
        {"'c'", "20584-35"},
        {"hello", "20584-382"},
        {";", "20584-382"},
    };
    // Alpha stands last in the text but first in the result. #8f00 is red 8, green f, blue 0 and
    // alpha 0, which gives 00 80 F0 00. RGBA(0,0,0,128) puts hex 80 in front, as that is 128.
    Check(cases, std::size(cases));
}

TEST(LiteralReader, StringFlagsAndNesting) {
    // The flag reaches the elements of a vector too. Without it, 'c' gives box 20584-35.
    const CLiteralCase quoted[] = {
        {"'a'", "string:a"},
        {"{1, 'a', red}", "vector{int:1,string:a,color:FFFF0000}"},
    };
    Check(quoted, std::size(quoted), true, false);
    // Known words keep their meaning: red stays a colour and true a bool, while hello, which is
    // neither, becomes a string. The flag also holds for the parameters of a command.
    const CLiteralCase bare[] = {
        {"hello", "string:hello"},
        {"red", "color:FFFF0000"},
        {"true", "bool:true"},
        {"@Play(file = voice)", "command:Play(file=string:voice)"},
    };
    Check(bare, std::size(bare), false, true);
    // Empty vectors and commands are allowed, but a comma needs a value after it, so {1,} is a
    // fault. Two parameters of the same name are both kept, in the order of the text.
    const CLiteralCase plain[] = {
        {"{}", "vector{}"},
        {"{ {1}, {} }", "vector{vector{int:1},vector{}}"},
        {"{1,}", "20584-382"},
        {"{1 2}", "20584-319"},
        {"{1; 2}", "20584-322"},
        {"@Move(x = 10, y = 20)", "command:Move(x=int:10,y=int:20)"},
        {"@Move()", "command:Move()"},
        {"@Move(x = 1, x = 2)", "command:Move(x=int:1,x=int:2)"},
        {"@Move(x = 1; y = 2)", "20584-476"},
        {"@Move(x = 1 y = 2)", "20584-474"},
        {"@Move(x = 1] ", "20584-480"},
        {"@Move(x 1)", "20584-464"},
        {"@Move(5 = 1)", "20584-453"},
        {"@Move x", "20584-427"},
        {"@Move(", "20584-433"},
        {"@5", "20584-291"},
        {"@Go(to = @Move(x = #f00))", "command:Go(to=command:Move(x=color:FFF00000))"},
    };
    Check(plain, std::size(plain));
}

TEST(LiteralReader, HostileNestingEndsInOneBox) {
    // A reader that called itself for each brace without a limit could use up the stack here. It
    // has to end in a single box, with the same code that an empty text gives.
    EXPECT_EQ(ReadOne(std::string(100000, '{')), "20584-382");
    std::string commands;
    // Each piece opens a command whose parameter value is the next command, so this nests 5000
    // deep.
    for (int i = 0; i < 5000; ++i) commands += "@A(a=";
    EXPECT_EQ(ReadOne(commands), "20584-382");
}

// ReadSignedNumber stops after the digits, so 1.5 gives 1. Like the literal reader it refuses
// leading zeros and numbers outside 32 bits, but with box codes of its own.
TEST(LiteralReader, SignedNumbers) {
    struct CCase {
        const char* text;
        const char* want;
    };
    const CCase cases[] = {
        {"12", "12"},         {"-12", "-12"},      {"+ 7", "7"},        {"4294967297", "20584-402"},
        {"2147483647", "2147483647"}, {"2147483648", "20584-402"}, {"-2147483649", "20584-415"},
        {"-2147483648", "-2147483648"}, {"1.5", "1"}, // the fraction is left unread
        {"* 1", "20584-395"}, {"- x", "20584-411"}, {"-", "20584-411"}, {"-007", "20584-413"},
        {"007", "20584-400"}, {"x", "20584-405"},
    };
    for (const CCase& c : cases) {
        InitDefaultTokenSet();
        const std::string text = c.text;
        CTextLexer lexer(text, true);
        CMessageBoxScript boxes;
        // Holds either the number as text or the box code, so that one comparison covers both
        // outcomes.
        std::string got;
        try {
            got = std::to_string(ReadSignedNumber(lexer));
        } catch (const CException_Abort&) {
            got = boxes.TakeCodes();
        }
        EXPECT_EQ(got, c.want) << c.text;
    }
}

} // namespace
