// The core library: random numbers, arithmetic, type tests, conversions,
// colours, paths, the clock and text replacement.
#include "script/runtime/CoreBuiltins.h"

#include "core/CDateTime.h"
#include "core/CException.h"
#include "core/CPath.h"
#include "core/CRandom.h"
#include "core/SjisString.h"
#include "core/Timing.h"
#include "script/runtime/BuiltinSignature.h"
#include "script/runtime/OperateBuiltin.h"
#include "script/value/CVariant.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace {
using Args = std::vector<CVariant>;

// ---- random numbers -------------------------------------------------------

bool g_randomSeeded = false;

// The random built-ins seed the shared generator from the clock when they
// are created and nothing has seeded it yet.
void SeedFromClockOnce() {
    // The flag is shared with srand and randomize, so a seed chosen through either of them is not
    // replaced by a later clock seed from here.
    if (g_randomSeeded) return;
    g_randomSeeded = true;
    GetGlobalRandom().Seed(GetTimeMs());
}

void CallRand(CVariant& result, CBuiltinContext*, const Args&) {
    result = MakeIntVariant(GetGlobalRandom().Next());
}

void CallFrand(CVariant& result, CBuiltinContext*, const Args&) {
    // Dividing by the largest 31-bit value maps the draw onto 0.0 to 1.0 with the upper end
    // included: a draw of 2147483647 gives exactly 1.0.
    result = MakeFloatVariant(GetGlobalRandom().Next() / 2147483647.0);
}

void CallSrand(CVariant& result, CBuiltinContext*, const Args& args) {
    g_randomSeeded = true;
    // A negative seed wraps modulo 2^32, so −1 seeds with 4294967295.
    GetGlobalRandom().Seed(static_cast<uint32_t>(args.at(0).GetInt()));
    result = MakeVoidVariant();
}

void CallRandomize(CVariant& result, CBuiltinContext*, const Args&) {
    g_randomSeeded = true;
    GetGlobalRandom().Seed(GetTimeMs());
    result = MakeVoidVariant();
}

// A draw from 0 to span − 1 for spans up to 2^32. One 31-bit draw covers
// every span that fits an int; wider spans (a range whose width overflows
// an int) take a second draw so the whole range stays reachable.
int64_t DrawBelow(int64_t span) {
    CRandom& random = GetGlobalRandom();
    int64_t draw = random.Next();
    // The first draw supplies the upper 31 bits and the second the lower 31. The 62-bit value
    // stays positive in an int64_t, so the remainder below cannot be negative. random(2147483647)
    // asks for a span of 2147483648 and comes this way.
    if (span > 2147483647) draw = (draw << 31) | random.Next();
    // The span must be at least 1; both callers reject the arguments that would make it zero or
    // negative before they get here.
    return draw % span;
}

// Both ends are included: rand_range(3, 5) has span 3, draws 0 to 2 and returns 3 to 5. The bounds
// are widened to 64 bits first, because the full int range has a span of 4294967296, which a
// 32-bit subtraction could not hold.
void CallRandRange(CVariant& result, CBuiltinContext*, const Args& args) {
    const int64_t low = args.at(0).GetInt();
    const int64_t high = args.at(1).GetInt();
    // Equal bounds pass: the span is then 1 and the result is that bound.
    if (high < low) throw CException_Operate();
    result = MakeIntVariant(static_cast<int32_t>(low + DrawBelow(high - low + 1)));
}

// 0 to n. A negative n has no such range and fails like an inverted range.
void CallRandom(CVariant& result, CBuiltinContext*, const Args& args) {
    const int64_t n = args.at(0).GetInt();
    if (n < 0) throw CException_Operate();
    // The span is n + 1 because n itself can be drawn: random(6) has seven possible results. The
    // 64-bit n keeps the addition from overflowing at 2147483647.
    result = MakeIntVariant(static_cast<int32_t>(DrawBelow(n + 1)));
}

// ---- arithmetic -------------------------------------------------------------

double FloatArg(const Args& args, size_t i) { return args.at(i).GetFloat(); }

// The absolute value of INT_MIN does not fit an int; it saturates.
void CallAbs(CVariant& result, CBuiltinContext*, const Args& args) {
    const int32_t v = args.at(0).GetInt();
    result = MakeIntVariant(v == INT_MIN ? INT_MAX : (v < 0 ? -v : v));
}

// Truncating remainder. A zero divisor fails like a division by zero;
// INT_MIN mod −1 is 0 (the quotient would overflow, the remainder does not).
void CallMod(CVariant& result, CBuiltinContext*, const Args& args) {
    const int32_t a = args.at(0).GetInt();
    const int32_t b = args.at(1).GetInt();
    if (b == 0) throw CException_Operate();
    // The remainder takes the sign of the dividend, so −7 mod 3 is −1. The divisor −1 is answered
    // without dividing because INT_MIN % −1 is undefined in C++.
    result = MakeIntVariant(b == -1 ? 0 : a % b);
}

// The function is a template argument, not a captured value, so each instance is a plain function
// that fits the table's CallFn.
template <double (*Fn)(double)>
void CallUnaryMath(CVariant& result, CBuiltinContext*, const Args& args) {
    result = MakeFloatVariant(Fn(FloatArg(args, 0)));
}

template <double (*Fn)(double, double)>
void CallBinaryMath(CVariant& result, CBuiltinContext*, const Args& args) {
    result = MakeFloatVariant(Fn(FloatArg(args, 0), FloatArg(args, 1)));
}

// The std names are overloaded for several floating types; these wrappers give the templates one
// function with exactly the double signature. None of them checks its domain: the square root of
// −1 comes back as NaN instead of throwing.
double Fabs(double x) { return std::fabs(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Ceil(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
// Zero counts as positive, and so does NaN, since its comparison with 0.0 is false.
double Fsign(double x) { return x < 0.0 ? -1.0 : 1.0; }
// The factor is π / 180, and the one in Degree is its inverse, 180 / π.
double Radian(double x) { return x * 0.017453292519943295; }
double Degree(double x) { return x * 57.29577951308232; }
// Unlike the integer mod, a zero divisor does not throw here; std::fmod yields NaN.
double Fmod(double a, double b) { return std::fmod(a, b); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Hypot(double a, double b) { return std::hypot(a, b); }
double Pow(double a, double b) { return std::pow(a, b); }

// Halves round up. NaN and values beyond the int range convert as every
// float-to-int conversion does, so no input traps.
void CallRound(CVariant& result, CBuiltinContext*, const Args& args) {
    // Adding 0.5 and taking the floor sends 2.5 to 3 and −2.5 to −2, whereas std::round would give
    // −3 for the latter.
    result = MakeIntVariant(DoubleToInt32(std::floor(FloatArg(args, 0) + 0.5)));
}

void CallSign(CVariant& result, CBuiltinContext*, const Args& args) {
    // There is no zero result: sign(0) is 1, matching fsign.
    result = MakeIntVariant(args.at(0).GetInt() < 0 ? -1 : 1);
}

void CallPi(CVariant& result, CBuiltinContext*, const Args&) { result = MakeFloatVariant(3.141592653589793); }

// ---- type tests and conversions ---------------------------------------------

template <int32_t Code>
void CallIsType(CVariant& result, CBuiltinContext*, const Args& args) {
    // Compares the type code the value carries and converts nothing, so an int does not pass as a
    // float even where it could be converted to one.
    result = MakeBoolVariant(args.at(0).GetCode() == Code);
}

// The conversion is a pointer to a const member function of CVariant, fixed at compile time. It
// returns a new value and leaves the argument as it was.
template <CVariant (CVariant::*Convert)() const>
void CallConvert(CVariant& result, CBuiltinContext*, const Args& args) {
    result = (args.at(0).*Convert)();
}

void CallText(CVariant& result, CBuiltinContext*, const Args& args) {
    // The value is turned into a string first and escaped afterwards, so punctuation produced by
    // the conversion is escaped too: −5 becomes "&-5".
    result = MakeStringVariant(EscapePunctuation(args.at(0).ToString().GetString()));
}

// A path argument shares its path; any other value has no path to give and
// yields the empty path.
void CallToPath(CVariant& result, CBuiltinContext*, const Args& args) {
    const CPath* path = args.at(0).GetPath();
    CVariant value;
    value.SetPath(path ? *path : CPath());
    result = value;
}

void CheckToPath(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) {
    CheckBuiltinArgs(argumentTypes, {kTypeVariant});
    result = CTypeInfo(kTypePath);
}

// ---- colours ---------------------------------------------------------------

// Channel parts are not masked: large values spill into the next channel,
// the arithmetic stays unsigned so that nothing overflows.
uint32_t U(const Args& args, size_t i) { return static_cast<uint32_t>(args.at(i).GetInt()); }

void CallRgb(CVariant& result, CBuiltinContext*, const Args& args) {
    // Colours are packed as alpha, red, green, blue from the top byte down, with alpha fixed at
    // 255 here. RGB(255, 128, 0) is 0xFFFF8000; RGB(0, 0, 256) spills into green and gives
    // 0xFF000100.
    result = MakeColorVariant(0xFF000000u | (U(args, 0) << 16) | (U(args, 1) << 8) | U(args, 2));
}

void CallRgba(CVariant& result, CBuiltinContext*, const Args& args) {
    // Alpha is the last script argument but goes into the top byte. Its bits above the eighth are
    // shifted out, while an oversized red spills into it.
    result = MakeColorVariant((U(args, 3) << 24) | (U(args, 0) << 16) | (U(args, 1) << 8) | U(args, 2));
}

template <int Shift>
void CallChannel(CVariant& result, CBuiltinContext*, const Args& args) {
    // Masking after the shift drops the higher channels, so the result is 0 to 255 for every
    // shift, including 24 for alpha.
    result = MakeIntVariant(static_cast<int32_t>((args.at(0).GetColor() >> Shift) & 0xFF));
}

uint32_t HsbColor(const Args& args, uint32_t alpha) {
    int r = 0, g = 0, b = 0;
    HsbToRgb(args.at(0).GetInt(), args.at(1).GetInt(), args.at(2).GetInt(), r, g, b);
    // The channels from HsbToRgb already lie in 0..255 and need no mask. Alpha may be larger; the
    // shift drops its excess bits, so 256 acts as 0.
    return (alpha << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

void CallHsb(CVariant& result, CBuiltinContext*, const Args& args) {
    result = MakeColorVariant(HsbColor(args, 0xFF));
}

void CallHsba(CVariant& result, CBuiltinContext*, const Args& args) {
    result = MakeColorVariant(HsbColor(args, U(args, 3)));
}

// Part 0 hue, 1 saturation, 2 brightness.
template <int Part>
void CallHsbPart(CVariant& result, CBuiltinContext*, const Args& args) {
    const uint32_t c = args.at(0).GetColor();
    int parts[3] = {0, 0, 0};
    // Alpha is left out of the conversion. All three parts are computed and the template argument
    // picks one.
    RgbToHsb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, parts[0], parts[1], parts[2]);
    result = MakeIntVariant(parts[Part]);
}

void CallColorMultiply(CVariant& result, CBuiltinContext*, const Args& args) {
    result = MakeColorVariant(MultiplyColor(args.at(0).GetColor(), args.at(1).GetColor()));
}

// ---- paths, clock, text -------------------------------------------------------

// The text resolved against no folder: every "/" becomes "\".
void CallPath(CVariant& result, CBuiltinContext*, const Args& args) {
    // Works on a copy, as the arguments are const. Going byte by byte cannot damage a double-byte
    // character, because "/" (0x2F) is not a valid second byte in Shift-JIS.
    std::string text = args.at(0).GetString();
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    CVariant value;
    value.SetPath(CPath(text));
    result = value;
}

void CallCpuTime(CVariant& result, CBuiltinContext*, const Args&) {
    // A clock value above 2147483647 ms, about 24.8 days, comes out negative after the cast.
    result = MakeIntVariant(static_cast<int32_t>(GetTimeMs()));
}

// The field is a pointer to a data member, and Offset shifts its stored base to the one scripts
// see: a stored year of 124 plus 1900 reads 2024. Each call reads the clock anew, so fields
// fetched one after another around midnight can belong to different days.
template <int32_t CDateTime::*Field, int Offset>
void CallTimeField(CVariant& result, CBuiltinContext*, const Args&) {
    CDateTime now;
    now.SetNow();
    result = MakeIntVariant(now.*Field + Offset);
}

void CallReplace(CVariant& result, CBuiltinContext*, const Args& args) {
    std::string text = args.at(0).GetString();
    const std::string& search = args.at(1).GetString();
    // An empty search string would match at every position, so it is skipped and the text returned
    // unchanged.
    if (!search.empty()) SjisReplaceAll(text, search, args.at(2).GetString());
    result = MakeStringVariant(std::move(text));
}

// ---- the map ---------------------------------------------------------------

CBuiltinMap& CoreMap() {
    // A function-local static is constructed on first use, so the map exists even if another
    // static initialiser asks for it.
    static CBuiltinMap map;
    return map;
}

bool g_registered = false;

// Registration and ReadsCallerVariables share this constant, so the two cannot drift apart when
// the name changes.
constexpr const char* kOperateName = "Operate";

void Add(const char* name, CPlainBuiltin::CheckFn check, CPlainBuiltin::CallFn call, bool sideEffecting = false) {
    // Assignment through the index replaces an existing entry, so a name added twice keeps its
    // last definition.
    CoreMap()[name] = std::make_unique<CPlainBuiltin>(check, call, sideEffecting);
}

// In the CheckCodes lists below, the first code is the result and the others are the parameters in
// order: <C, I, I, I> is a colour made from three ints.
constexpr int32_t B = kTypeBool, I = kTypeInt, F = kTypeFloat, P = kTypePercent, C = kTypeColor,
                  S = kTypeString, V = kTypeVariant, Void = kTypeVoid;
} // namespace

// Hue times 6 divides the circle into six sectors of 256 steps. v is the strongest channel and p
// the weakest, while q falls and t rises across a sector. Hue 43 at full saturation and brightness
// gives h6 = 258, sector 1, f = 2, q = 253 and so the colour (253, 255, 0).
void HsbToRgb(int hue, int saturation, int brightness, int& red, int& green, int& blue) {
    // Inputs are 0..255; larger ones would only overflow the products below.
    const int s = std::clamp(saturation, 0, 255);
    const int v = std::clamp(brightness, 0, 255);
    // Grey ignores the hue, even one out of range, because this test comes first. It also keeps
    // the level exact: the formulas below would turn a brightness of 255 into 254.
    if (s == 0) {
        red = green = blue = v;
        return;
    }
    if (hue < 0 || hue > 255) {
        // No sector: the colour of such a hue is black.
        red = green = blue = 0;
        return;
    }
    const int h6 = hue * 6;
    // The largest hue, 255, gives h6 = 1530 and sector 5, which the default case below handles.
    const int sector = h6 >> 8;
    const int f = h6 & 255;
    // The product is formed before the shift. Shifting divides by 256 instead of 255, so results
    // can fall slightly below the exact value.
    const int p = (255 - s) * v >> 8;
    const int q = (255 - (f * s >> 8)) * v >> 8;
    const int t = v * (255 - ((255 - f) * s >> 8)) >> 8;
    switch (sector) {
    case 0: red = v, green = t, blue = p; break;
    case 1: red = q, green = v, blue = p; break;
    case 2: red = p, green = v, blue = t; break;
    case 3: red = p, green = q, blue = v; break;
    case 4: red = t, green = p, blue = v; break;
    default: red = v, green = p, blue = q; break;
    }
}

void RgbToHsb(int red, int green, int blue, int& hue, int& saturation, int& brightness) {
    const int max = std::max({red, green, blue});
    const int min = std::min({red, green, blue});
    brightness = max;
    const int d = max - min;
    saturation = max == 0 ? 0 : d * 255 / max;
    // For channels up to 255 the saturation is 0 exactly when d is 0 (d = 1 with max = 255 still
    // gives 1). Returning here therefore also keeps a zero divisor out of the divisions below.
    if (saturation == 0) {
        hue = 0;
        return;
    }
    const int e = (max - green) * 255 / d;
    const int f = (max - blue) * 255 / d;
    const int a = (max - red) * 255 / d;
    int h;
    // One turn is 1536 units, with red at 0, green at 512 and blue at 1024; the other two channels
    // pull h up to 255 either way. On a tie red wins over green and green over blue.
    if (red == max) h = f - e;
    else if (green == max) h = a - f + 512;
    else h = e - a + 1024;
    // Dividing by 6 brings the turn to 256 steps. Pure green gives 512 / 6 = 85, which HsbToRgb
    // turns into (1, 255, 0), so a round trip is not exact. Magenta gives −255 / 6 = −42, wrapped
    // to 214.
    hue = h / 6;
    if (hue < 0) hue += 256;
}

uint32_t MultiplyColor(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF;
        const uint32_t cb = (b >> shift) & 0xFF;
        // The quotient is at most 255, so no channel reaches its neighbour. It truncates: 128 ×
        // 128 / 255 is 64, and multiplying by 255 leaves a channel unchanged.
        out |= (ca * cb / 255) << shift;
    }
    return out;
}

std::string EscapePunctuation(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The second byte of a double-byte character can equal ASCII punctuation such as 0x5C.
        // Both bytes are copied together so that no "&" lands between them; a lead byte at the
        // very end is copied alone.
        if (IsSjisLeadByte(c)) {
            out += text[i];
            if (i + 1 < text.size()) out += text[++i];
            continue;
        }
        // ASCII punctuation only, whatever the C library's locale says.
        if ((c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E))
            out += '&';
        out += text[i];
    }
    return out;
}

void RegisterCoreBuiltins() {
    if (g_registered) return;
    // Set before the map is filled, so a nested call during filling returns instead of starting
    // over.
    g_registered = true;

    SeedFromClockOnce();
    Add("rand", CheckCodes<I>, CallRand);
    Add("frand", CheckCodes<F>, CallFrand);
    Add("srand", CheckCodes<Void, I>, CallSrand, true);
    Add("rand_range", CheckCodes<I, I, I>, CallRandRange);
    Add("random", CheckCodes<I, I>, CallRandom);
    Add("randomize", CheckCodes<Void>, CallRandomize, true);

    Add("abs", CheckCodes<I, I>, CallAbs);
    Add("fabs", CheckCodes<F, F>, CallUnaryMath<Fabs>);
    Add("mod", CheckCodes<I, I, I>, CallMod);
    Add("fmod", CheckCodes<F, F, F>, CallBinaryMath<Fmod>);
    Add("sin", CheckCodes<F, F>, CallUnaryMath<Sin>);
    Add("cos", CheckCodes<F, F>, CallUnaryMath<Cos>);
    Add("tan", CheckCodes<F, F>, CallUnaryMath<Tan>);
    Add("asin", CheckCodes<F, F>, CallUnaryMath<Asin>);
    Add("acos", CheckCodes<F, F>, CallUnaryMath<Acos>);
    Add("atan", CheckCodes<F, F>, CallUnaryMath<Atan>);
    Add("atan2", CheckCodes<F, F, F>, CallBinaryMath<Atan2>);
    Add("log", CheckCodes<F, F>, CallUnaryMath<Log>);
    Add("log10", CheckCodes<F, F>, CallUnaryMath<Log10>);
    Add("sqrt", CheckCodes<F, F>, CallUnaryMath<Sqrt>);
    Add("ceil", CheckCodes<F, F>, CallUnaryMath<Ceil>);
    Add("floor", CheckCodes<F, F>, CallUnaryMath<Floor>);
    Add("hypot", CheckCodes<F, F, F>, CallBinaryMath<Hypot>);
    Add("pow", CheckCodes<F, F, F>, CallBinaryMath<Pow>);
    Add("round", CheckCodes<I, F>, CallRound);
    Add("sign", CheckCodes<I, I>, CallSign);
    Add("fsign", CheckCodes<F, F>, CallUnaryMath<Fsign>);
    Add("pi", CheckCodes<F>, CallPi);
    Add("radian", CheckCodes<F, F>, CallUnaryMath<Radian>);
    Add("degree", CheckCodes<F, F>, CallUnaryMath<Degree>);

    Add("IsBool", CheckCodes<B, V>, CallIsType<kTypeBool>);
    Add("IsInt", CheckCodes<B, V>, CallIsType<kTypeInt>);
    Add("IsFloat", CheckCodes<B, V>, CallIsType<kTypeFloat>);
    Add("IsPercent", CheckCodes<B, V>, CallIsType<kTypePercent>);
    Add("IsString", CheckCodes<B, V>, CallIsType<kTypeString>);
    Add("IsColor", CheckCodes<B, V>, CallIsType<kTypeColor>);
    Add("IsCommand", CheckCodes<B, V>, CallIsType<kTypeCommand>);
    Add("IsPath", CheckCodes<B, V>, CallIsType<kTypePath>);

    Add("Bool", CheckCodes<B, V>, CallConvert<&CVariant::ToBool>);
    Add("Int", CheckCodes<I, V>, CallConvert<&CVariant::ToInt>);
    Add("Float", CheckCodes<F, V>, CallConvert<&CVariant::ToFloat>);
    Add("Percent", CheckCodes<P, V>, CallConvert<&CVariant::ToPercent>);
    Add("String", CheckCodes<S, V>, CallConvert<&CVariant::ToString>);
    Add("Text", CheckCodes<S, V>, CallText);
    Add("Color", CheckCodes<C, V>, CallConvert<&CVariant::ToColor>);
    Add("Command", CheckCodes<kTypeCommand, V>, CallConvert<&CVariant::ToCommand>);
    // ToPath takes any value but does not parse text: a string yields the empty path. Path,
    // further down, is the one that builds a path from a string.
    Add("ToPath", CheckToPath, CallToPath);

    Add("RGB", CheckCodes<C, I, I, I>, CallRgb);
    Add("RGBA", CheckCodes<C, I, I, I, I>, CallRgba);
    Add("ColorRed", CheckCodes<I, C>, CallChannel<16>);
    Add("ColorGreen", CheckCodes<I, C>, CallChannel<8>);
    Add("ColorBlue", CheckCodes<I, C>, CallChannel<0>);
    Add("ColorAlpha", CheckCodes<I, C>, CallChannel<24>);
    Add("HSB", CheckCodes<C, I, I, I>, CallHsb);
    Add("HSBA", CheckCodes<C, I, I, I, I>, CallHsba);
    Add("ColorHue", CheckCodes<I, C>, CallHsbPart<0>);
    Add("ColorSaturation", CheckCodes<I, C>, CallHsbPart<1>);
    Add("ColorBrightness", CheckCodes<I, C>, CallHsbPart<2>);
    Add("ColorMultiply", CheckCodes<C, C, C>, CallColorMultiply);

    Add("Path", CheckCodes<kTypePath, S>, CallPath);

    Add("GetCPUTime", CheckCodes<I>, CallCpuTime);
    Add("GetTime_Year", CheckCodes<I>, CallTimeField<&CDateTime::year, 1900>);
    Add("GetTime_Month", CheckCodes<I>, CallTimeField<&CDateTime::month, 1>);
    Add("GetTime_Day", CheckCodes<I>, CallTimeField<&CDateTime::dayOfMonth, 0>);
    Add("GetTime_Hour", CheckCodes<I>, CallTimeField<&CDateTime::hour, 0>);
    Add("GetTime_Minute", CheckCodes<I>, CallTimeField<&CDateTime::minute, 0>);
    Add("GetTime_Second", CheckCodes<I>, CallTimeField<&CDateTime::second, 0>);
    Add("GetTime_WeekDay", CheckCodes<I>, CallTimeField<&CDateTime::dayOfWeek, 0>);
    Add("GetTime_YearDay", CheckCodes<I>, CallTimeField<&CDateTime::dayOfYear, 0>);

    // Operate comes from its own factory instead of Add, and must be stored under the name
    // ReadsCallerVariables tests for.
    CoreMap()[kOperateName] = MakeOperateBuiltin();
    Add("Replace", CheckCodes<S, S, S, S>, CallReplace);
}

CBuiltinMap& GetCoreBuiltins() {
    RegisterCoreBuiltins();
    return CoreMap();
}

// Another built-in that works on its caller's variables has to be recognised here as well as
// registered.
bool ReadsCallerVariables(const std::string& name) {
    // Asked at every built-in call: the length rules out nearly every name.
    static const std::string operate(kOperateName);
    return name == operate;
}
