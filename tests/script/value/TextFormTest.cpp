/*
 * Checks the text that ToText gives for script values: number formatting, independence from the C
 * locale, and the notation of each kind of value, including nested ones. Expected texts are
 * compared exactly, so a change in spacing, quoting or order fails.
 */
#include "ValueTestSupport.h"

#include <clocale>
#include <cmath>

TEST(TextForm, FloatsAndPercents) {
    // Short fractions print only the digits they need, and longer ones stop at eight decimals: 1/3
    // gives 0.33333333, and 1e-9 leaves eight zeros.
    const struct {
        CVariant value;
        const char* want;
    } cases[] = {
        {Float(1.5), "1.5"},
        {Float(2.0), "2.0"},
        {Float(0.25), "0.25"},
        {Float(1.0 / 3.0), "0.33333333"},
        {Float(-0.25), "-0.2"}, // a negative fraction takes one decimal
        {Float(-2.0), "-2.0"},
        {Float(0.0), "0.0"},
        {Float(0.125), "0.125"},
        {Float(1e-9), "0.00000000"},
        {Float(123456.75), "123456.75"},
        {Percent(50.0), "50.0%"},
        {Percent(12.5), "12.5%"},
        {Percent(0.01), "0.01%"},
        {Float(5e9), "5000000000.00000000"}, // beyond 32 bits the whole part never matches
        {Float(INFINITY), "inf"},
        {Float(-INFINITY), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToText(), c.want);
    // 1e300 has 301 digits before the point; the point and eight decimals add 9.
    EXPECT_EQ(Float(1e300).ToText().size(), 301u + 9u); // no fixed-length cut
}

TEST(TextForm, IgnoresTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // pointer.
    const std::string saved = previous ? previous : "C";
    // Both locales write a decimal comma. If neither is installed, nothing is checked and the test
    // passes.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
        EXPECT_EQ(Float(1.5).ToText(), "1.5");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextForm, EveryKindOfValue) {
    CCommand move("Move");
    move.AddIntParam("x", 3);
    CScriptStruct bac;
    bac.SetMemberInt("b", 2);
    // Members print sorted by name, not in the order added.
    bac.SetMemberInt("a", 1);
    bac.SetMemberString("c", "z");
    CVariant structValue;
    structValue.SetStruct("Point", bac);
    CScriptMap map{CTypeInfo(kTypeString), CTypeInfo(kTypeInt)};
    map.At(Str("b")) = Int(2);
    map.At(Str("a")) = Int(1);
    CVariant mapValue;
    mapValue.SetMap(map, CTypeInfo(), CTypeInfo());
    CVariant path;
    path.SetPath(CPath("x\\y.txt"));

    // A color's top byte is alpha and prints last: 0x80FF0000 gives 255, 0, 0, 128.
    const struct {
        CVariant value;
        std::string want;
    } cases[] = {
        {Bool(true), "true"},
        {Int(-12), "-12"},
        {MakeColorVariant(0x80FF0000u), "RGBA(255,0,0,128)"},
        {MakeColorVariant(0x01020304u), "RGBA(2,3,4,1)"},
        {Str("abc"), "\"abc\""},
        {Str(""), "\"\""},
        {MakeCommandVariant(move), "@Move(x=3)"},
        {MakeCommandVariant(CCommand("Move")), "@Move()"},
        {structValue, "Point{a=1, b=2, c=\"z\"}"},
        {mapValue, "map<string, int>{\"a\"=1, \"b\"=2}"},
        {IntSet({3, 1, 2}), "set<int>{1, 2, 3}"},
        {path, "path{C:\\game\\x\\y.txt}"},
        {CVariant(), "?"},
        {MakeVoidVariant(), "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToText(), c.want);

    // Long strings inside containers are printed whole.
    CScriptVector long_;
    long_.PushBack(Str(std::string(5000, 'x')));
    CVariant v;
    // No element type is passed, so "vector<string>" has to come from the contents.
    v.SetVector(long_, CTypeInfo());
    EXPECT_EQ(v.ToText(), "vector<string>{\"" + std::string(5000, 'x') + "\"}");
}
