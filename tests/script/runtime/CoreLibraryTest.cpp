/*
 * Looks up the core built-in functions by name and checks their values, result types and refusals.
 * CallBuiltin runs a function on real values, while TypeOf asks only for the result type, the step
 * at which wrong argument types and counts are refused. The random functions share a generator
 * whose sequence srand restarts. The last test treats the methods of a path in the same two ways,
 * by calling them and by asking for their types.
 */
#include "core/CException.h"
#include "core/CPath.h"
#include "core/CRandom.h"
#include "script/runtime/CoreBuiltins.h"
#include "script/runtime/PathMethods.h"
#include "script/value/CFunctionRef.h"
#include "script/value/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {
CVariant Color(uint32_t v) { return MakeColorVariant(v); }
CVariant Str(const char* v) { return MakeStringVariant(v); }

// An unknown name throws here instead of giving an empty result, so a misspelt name in a test
// cannot pass for a function that returned nothing.
CVariant CallBuiltin(const std::string& name, std::vector<CVariant> args) {
    const CBuiltinMap& map = GetCoreBuiltins();
    auto it = map.find(name);
    if (it == map.end()) throw std::runtime_error("no built-in " + name);
    CVariant result;
    it->second->Call(result, nullptr, args);
    return result;
}

// Runs no function. An unknown name does not throw but yields kTypeEmpty, which the "no_such" case
// relies on.
CTypeInfo TypeOf(const std::string& name, std::vector<CTypeInfo> types) {
    CTypeInfo result;
    GetBuiltinResultType(name, GetCoreBuiltins(), result, types, nullptr);
    return result;
}
} // namespace

TEST(CoreLibrary, RegistersEveryFunctionOnce) {
    const CBuiltinMap& map = GetCoreBuiltins();
    // An exact count, so adding or removing a built-in means changing this number too.
    EXPECT_EQ(map.size(), 71u);
    for (const char* name : {"rand", "frand", "srand", "rand_range", "random", "randomize", "abs", "mod", "round",
                             "pi", "IsPath", "ToPath", "HSBA", "ColorMultiply", "Path", "GetTime_YearDay",
                             "Operate", "Replace"}) {
        EXPECT_TRUE(map.count(name)) << name;
    }
    const CBuiltinFunction* before = map.at("abs").get();
    // Registering a second time must keep the existing objects, which the unchanged address of
    // "abs" shows; pointers taken from the map earlier stay usable.
    RegisterCoreBuiltins();
    EXPECT_EQ(GetCoreBuiltins().at("abs").get(), before);
    for (const auto& [name, function] : map) {
        // Only these three names may be marked as side-effecting. Functions that draw random
        // numbers, such as rand, are expected to be unmarked.
        const bool changes = name == "srand" || name == "randomize" || name == "Operate";
        EXPECT_EQ(function->IsSideEffecting(), changes) << name;
    }
}

TEST(CoreLibrary, SignaturesAreExact) {
    struct Case { const char* name; std::vector<CTypeInfo> args; int32_t want; };
    const CTypeInfo i(kTypeInt), f(kTypeFloat), s(kTypeString), c(kTypeColor), p(kTypePercent);
    const Case cases[] = {
        {"abs", {i}, kTypeInt},         {"fabs", {f}, kTypeFloat},       {"round", {f}, kTypeInt},
        {"RGB", {i, i, i}, kTypeColor}, {"ColorRed", {c}, kTypeInt},     {"IsInt", {s}, kTypeBool},
        {"Int", {p}, kTypeInt},         {"Path", {s}, kTypePath},        {"ToPath", {i}, kTypePath},
        {"srand", {i}, kTypeVoid},      {"Replace", {s, s, s}, kTypeString}, {"pi", {}, kTypeFloat},
        {"no_such", {i}, kTypeEmpty},
    };
    for (const Case& k : cases) EXPECT_EQ(TypeOf(k.name, k.args).GetCode(), k.want) << k.name;

    // There is no silent conversion between numeric types: abs refuses a float, fabs an int and
    // sqrt a percentage. Too few or too many arguments are refused in the same way.
    const std::vector<std::pair<const char*, std::vector<CTypeInfo>>> refused = {
        {"abs", {f}}, {"fabs", {i}}, {"sqrt", {p}}, {"abs", {}}, {"abs", {i, i}}, {"pi", {i}}, {"RGB", {i, i}},
    };
    for (const auto& [name, args] : refused) EXPECT_THROW(TypeOf(name, args), CException_Operate) << name;
}

// The integer cases sit at the edges of 32 bits. INT_MIN has no positive counterpart, so abs gives
// INT_MAX; INT_MIN divided by -1 would overflow, yet mod must give 0. The remainder takes the sign
// of the dividend: -7 is -2 * 3 - 1, so mod gives -1.
TEST(CoreLibrary, Arithmetic) {
    struct Case { const char* name; std::vector<CVariant> args; CVariant want; };
    // Halves round upwards: 2.5 gives 3, and -2.5 gives -2, not -3. NaN and values too large for
    // an int round to 0. Zero counts as positive for sign, and so do -0.0 and NaN for fsign.
    const Case cases[] = {
        {"abs", {Int(-5)}, Int(5)},
        {"abs", {Int(INT_MIN)}, Int(INT_MAX)},
        {"mod", {Int(-7), Int(3)}, Int(-1)},
        {"mod", {Int(INT_MIN), Int(-1)}, Int(0)},
        {"round", {Float(2.5)}, Int(3)},
        {"round", {Float(-2.5)}, Int(-2)},
        {"round", {Float(-0.4)}, Int(0)},
        {"round", {Float(NAN)}, Int(0)},
        {"round", {Float(1e300)}, Int(0)},
        {"sign", {Int(0)}, Int(1)},
        {"sign", {Int(-3)}, Int(-1)},
        {"fsign", {Float(-0.0)}, Float(1.0)},
        {"fsign", {Float(-0.5)}, Float(-1.0)},
        {"fsign", {Float(NAN)}, Float(1.0)},
        {"floor", {Float(-1.5)}, Float(-2.0)},
        {"pow", {Float(2.0), Float(10.0)}, Float(1024.0)},
        {"hypot", {Float(3.0), Float(4.0)}, Float(5.0)},
        {"pi", {}, Float(3.141592653589793)},
        {"degree", {Float(3.141592653589793)}, Float(180.0)},
    };
    for (const Case& c : cases) {
        const CVariant got = CallBuiltin(c.name, c.args);
        EXPECT_TRUE(got.Equals(c.want)) << c.name << " gave " << got.ToText();
    }
    EXPECT_THROW(CallBuiltin("mod", {Int(5), Int(0)}), CException_Operate);
    // NaN does not compare equal to itself, so this case cannot sit in the table and needs isnan.
    EXPECT_TRUE(std::isnan(CallBuiltin("sqrt", {Float(-1.0)}).GetFloat()));
}

// Seeding twice with the same number must repeat the first draw; the other checks test only
// ranges, so they do not depend on the seed.
TEST(CoreLibrary, RandomNumbers) {
    CallBuiltin("srand", {Int(42)});
    const int32_t first = CallBuiltin("rand", {}).GetInt();
    CallBuiltin("srand", {Int(42)});
    EXPECT_EQ(CallBuiltin("rand", {}).GetInt(), first);

    // Both ends of rand_range belong to the range, so equal ends are valid and give that one
    // value. A single draw could hit the range by luck, hence the repetition.
    for (int n = 0; n < 200; ++n) {
        EXPECT_EQ(CallBuiltin("random", {Int(0)}).GetInt(), 0);
        EXPECT_EQ(CallBuiltin("rand_range", {Int(3), Int(3)}).GetInt(), 3);
        const int32_t r = CallBuiltin("rand_range", {Int(-2), Int(2)}).GetInt();
        EXPECT_TRUE(r >= -2 && r <= 2) << r;
        // A span wider than an int still stays inside the range.
        const int32_t wide = CallBuiltin("rand_range", {Int(INT_MIN), Int(INT_MAX)}).GetInt();
        (void)wide;
        // From -5 to INT_MAX is wider than an int can hold, so a span computed in int would wrap
        // and could give values below -5.
        const int32_t upper = CallBuiltin("rand_range", {Int(-5), Int(INT_MAX)}).GetInt();
        EXPECT_GE(upper, -5);
        const double f = CallBuiltin("frand", {}).GetFloat();
        EXPECT_TRUE(f >= 0.0 && f <= 1.0);
    }
    // Equal ends are fine but reversed ends throw, and so does a negative limit for random.
    EXPECT_THROW(CallBuiltin("rand_range", {Int(4), Int(3)}), CException_Operate);
    EXPECT_THROW(CallBuiltin("random", {Int(-1)}), CException_Operate);
    EXPECT_THROW(CallBuiltin("random", {Int(INT_MIN)}), CException_Operate);
    // The largest limit is accepted; a negative result would mean that the arithmetic had wrapped.
    const int32_t top = CallBuiltin("random", {Int(INT_MAX)}).GetInt();
    EXPECT_GE(top, 0);
}

// The tests look at the stored type and not at the value, so 1.0 is not an int and the text "a" is
// not a path.
TEST(CoreLibrary, TypeTestsAndConversions) {
    EXPECT_FALSE(CallBuiltin("IsInt", {Float(1.0)}).GetBool());
    EXPECT_TRUE(CallBuiltin("IsFloat", {Float(1.0)}).GetBool());
    EXPECT_TRUE(CallBuiltin("IsColor", {CallBuiltin("RGB", {Int(1), Int(2), Int(3)})}).GetBool());
    EXPECT_FALSE(CallBuiltin("IsPath", {Str("a")}).GetBool());
    // The conversion cuts the fraction off: 2.9 gives 2, where round would give 3.
    EXPECT_EQ(CallBuiltin("Int", {Float(2.9)}).GetInt(), 2);
    EXPECT_EQ(CallBuiltin("String", {Int(12)}).GetString(), "12");
    // Text puts an "&" before each of these punctuation marks and leaves letters alone.
    EXPECT_EQ(CallBuiltin("Text", {Str("a,b!")}).GetString(), "a&,b&!");
    // Double-byte characters pass whole, even when a trail byte is "!".
    EXPECT_EQ(CallBuiltin("Text", {Str("\x81\x21.")}).GetString(), "\x81\x21&.");
    // Half-width katakana (0xA1..0xDF) are single bytes: the "!" after one is escaped.
    EXPECT_EQ(CallBuiltin("Text", {Str("\xB1!")}).GetString(), "\xB1&!");
    // Here the value is refused when the function runs, with a variant exception and not the
    // operate exception of the type check.
    EXPECT_THROW(CallBuiltin("Color", {Int(1)}), CException_Variant);
    EXPECT_EQ(CallBuiltin("Color", {Color(0x12345678)}).GetColor(), 0x12345678u);

    const CVariant path = CallBuiltin("Path", {Str("a/b.txt")});
    ASSERT_NE(path.GetPath(), nullptr);
    // Making a path turns slashes into backslashes.
    EXPECT_EQ(path.GetPath()->GetText(), "a\\b.txt");
    EXPECT_EQ(CallBuiltin("ToPath", {path}).GetPath()->GetText(), "a\\b.txt");
    // A value that is neither text nor a path gives an empty path and no exception.
    EXPECT_TRUE(CallBuiltin("ToPath", {Int(3)}).GetPath()->IsEmpty());
}

TEST(CoreLibrary, Colours) {
    // Colours are packed as alpha, red, green, blue from the top byte down; RGB fills alpha with
    // 0xFF. A green of 256 shifted by 8 is 0x10000, which lands in the red byte and gives
    // 0xFF010000.
    struct Case { const char* name; std::vector<CVariant> args; uint32_t want; };
    // Zero saturation makes all three parts equal to the brightness: 200 is 0xC8. Saturation and
    // brightness above 255 are held at 255, but a hue out of range gives black. Multiplying scales
    // each part by 255: 128 * 128 / 255 is 64, or 0x40, and 255 * 128 / 255 stays 0x80.
    const Case colours[] = {
        {"RGB", {Int(255), Int(0), Int(0)}, 0xFFFF0000u},
        {"RGBA", {Int(0), Int(0), Int(255), Int(128)}, 0x800000FFu},
        {"RGB", {Int(0), Int(256), Int(0)}, 0xFF010000u}, // unmasked parts spill over
        {"RGB", {Int(-1), Int(0), Int(0)}, 0xFFFF0000u},
        {"HSB", {Int(0), Int(0), Int(200)}, 0xFFC8C8C8u},
        {"HSB", {Int(300), Int(255), Int(255)}, 0xFF000000u}, // hue outside 0..255
        {"HSB", {Int(0), Int(100000), Int(100000)}, 0xFFFF0000u},
        {"ColorMultiply", {Color(0xFFFF8000u), Color(0xFF808080u)}, 0xFF804000u},
    };
    for (const Case& c : colours) EXPECT_EQ(CallBuiltin(c.name, c.args).GetColor(), c.want) << c.name;

    EXPECT_EQ(CallBuiltin("ColorAlpha", {Color(0xFF010203u)}).GetInt(), 255);
    EXPECT_EQ(CallBuiltin("ColorGreen", {Color(0xFF010203u)}).GetInt(), 2);
    EXPECT_EQ(CallBuiltin("ColorHue", {Color(0xFFFF0000u)}).GetInt(), 0);
    // Black has a largest part of 0, so a saturation computed relative to it would divide by zero;
    // the answer must be 0.
    EXPECT_EQ(CallBuiltin("ColorSaturation", {Color(0xFF000000u)}).GetInt(), 0);
    // Brightness is the largest of the three parts, here the blue 0x80.
    EXPECT_EQ(CallBuiltin("ColorBrightness", {Color(0xFF204080u)}).GetInt(), 0x80);
    // Hue round trip through the six sectors.
    for (int hue : {0, 40, 90, 130, 170, 220}) {
        const uint32_t c = CallBuiltin("HSB", {Int(hue), Int(255), Int(255)}).GetColor();
        // Eight-bit colour parts cannot hold every hue exactly, so the way back may be off by up
        // to 2.
        EXPECT_NEAR(CallBuiltin("ColorHue", {Color(c)}).GetInt(), hue, 2) << hue;
    }
}

TEST(CoreLibrary, ClockAndText) {
    const int32_t month = CallBuiltin("GetTime_Month", {}).GetInt();
    EXPECT_TRUE(month >= 1 && month <= 12);
    EXPECT_GE(CallBuiltin("GetTime_Year", {}).GetInt(), 2000);
    // Days of the year count from 0, so 365 is the last day of a leap year; months count from 1.
    const int32_t yearDay = CallBuiltin("GetTime_YearDay", {}).GetInt();
    EXPECT_TRUE(yearDay >= 0 && yearDay <= 365);

    EXPECT_EQ(CallBuiltin("Replace", {Str("aXbX"), Str("X"), Str("YY")}).GetString(), "aYYbYY");
    // An empty search text returns the input unchanged, although it could be said to match
    // everywhere.
    EXPECT_EQ(CallBuiltin("Replace", {Str("aXb"), Str(""), Str("YY")}).GetString(), "aXb");
    // The trail byte of a double-byte character is not a match.
    EXPECT_EQ(CallBuiltin("Replace", {Str("\x83\x58X"), Str("X"), Str("-")}).GetString(), "\x83\x58-");
}

TEST(PathMethods, PiecesAndBrothers) {
    const CPath empty;
    const CPath file("data\\b\\c.txt");
    // Packs the name and arguments into a function reference, the form in which CallPathMethod
    // takes a call.
    auto call = [](const CPath& path, const char* name, std::vector<CVariant> args = {}) {
        CFunctionRef ref(name);
        ref.arguments = std::move(args);
        CVariant result;
        CallPathMethod(path, result, ref);
        return result;
    };
    EXPECT_TRUE(call(empty, "IsEmpty").GetBool());
    EXPECT_TRUE(call(empty, "empty").GetBool());
    EXPECT_EQ(call(empty, "GetName").GetString(), "");
    EXPECT_FALSE(call(file, "IsEmpty").GetBool());
    EXPECT_EQ(call(file, "GetName").GetString(), "c.txt");

    // Keeps the folder of the path and replaces its file name. If the argument has a folder of its
    // own, that is added below: data\b with e\f.png lies in data\b\e.
    const CVariant brother = call(file, "MakeBrotherPath", {MakeStringVariant("d.png")});
    ASSERT_NE(brother.GetPath(), nullptr);
    EXPECT_EQ(brother.GetPath()->GetDirectory(), file.GetDirectory());
    EXPECT_EQ(brother.GetPath()->GetFileName(), "d.png");
    const CVariant deeper = call(file, "MakeBrotherPath", {MakeStringVariant("e\\f.png")});
    EXPECT_EQ(deeper.GetPath()->GetDirectory(), file.GetDirectory() + "\\e");

    // An unknown method gives an empty value when called and kTypeEmpty when asked for its type,
    // but a known method with a wrong argument type throws.
    EXPECT_TRUE(call(file, "NoSuch").IsEmpty());
    EXPECT_EQ(GetPathMethodType("MakeBrotherPath", {CTypeInfo(kTypeString)}).GetCode(), kTypePath);
    EXPECT_EQ(GetPathMethodType("NoSuch", {}).GetCode(), kTypeEmpty);
    EXPECT_THROW(GetPathMethodType("MakeBrotherPath", {CTypeInfo(kTypeInt)}), CException_Operate);
    EXPECT_EQ(GetPathMethods().size(), 5u);
}
