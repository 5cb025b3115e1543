// The table of the 19 screen effects and their factories, and the checks of
// the CreateEffect keys.
#include "decor/effects/CreateEffectKeys.h"

#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "decor/effects/FilterEffects.h"
#include "decor/effects/ParticleEffects.h"
#include "decor/effects/ProjectionEffects.h"
#include "decor/effects/WaterStrainEffects.h"
#include "graphics/draw/BlendModes.h"
#include "script/value/CVariant.h"

#include <map>

namespace {
using Effect = std::unique_ptr<CScreenEffect>;

// The "image" parameter by the common rules: its default (none from version
// 600 on), the fatal line of an empty one, resolved against the script.
CPath ReadPicture(const CDecorEffect& decor, const char* defaultFile, int emptyLine) {
    // The variable starts with the default and the command's "image" is read over it. If it is
    // still empty, as when no default exists and no image is written, ResolveEffectPath ends with
    // the fatal error of emptyLine.
    std::string image = defaultFile ? DefaultEffectPicture(decor, defaultFile) : std::string();
    GetParams(decor.GetEffectCommand(), {ParamString("image", image)});
    return ResolveEffectPath(decor, image, emptyLine);
}

// Snow is a falling effect with fixed settings: the command supplies nothing but the picture, and
// the values below stand where MakeFall reads keys. The scales are factors here, so 0.5 equals an
// "sx" of 50 there.
Effect MakeSnow(const CDecorEffect& decor) {
    auto effect = std::make_unique<CFallEffect>(decor.GetWidth(), decor.GetHeight(),
                                                ReadPicture(decor, "Snow.bmp", 361));
    effect->cellWidth = 64;
    effect->cellHeight = 64;
    effect->interval = 100;
    effect->speed = 48;
    effect->accel = 0;
    effect->nums = 128;
    effect->spread = 31;
    effect->slide = 0;
    effect->scaleX = 0.5;
    effect->scaleY = 0.5;
    effect->blendMode = 2; // "Add"
    effect->smooth = false;
    effect->rotateDirective = false;
    effect->angle = 0;
    return effect;
}

// Builds the falling effect wholly from script keys. The checks run in a set order (sampling, w,
// h, blend, image), and the first to fail decides the line shown in the fatal box, so reordering
// them changes what a faulty script reports.
Effect MakeFall(const CDecorEffect& decor) {
    std::string image, blend = "Normal", sampling = "Nearest";
    // Width and height start at 0, which the checks below refuse, so a script has to give both.
    // The other numbers have usable defaults.
    int32_t w = 0, h = 0, interval = 100, spread = 64, speed = 100, accel = 0, nums = 128, angle = 0, slide = 0;
    float sx = 100, sy = 100;
    bool rotate = false;
    GetParams(decor.GetEffectCommand(),
              {ParamString("image", image), ParamInt("w", w), ParamInt("h", h), ParamInt("interval", interval),
               ParamInt("spread", spread), ParamInt("speed", speed), ParamInt("accel", accel),
               ParamInt("nums", nums), ParamPercent("sx", sx), ParamPercent("sy", sy), ParamString("blend", blend),
               ParamString("sampling", sampling), ParamBool("rotate_directive", rotate), ParamInt("angle", angle),
               ParamInt("slide", slide)});
    bool smooth = false;
    // The spelling is compared exactly, and this is the form scripts must write. Any name other
    // than the two accepted is fatal.
    if (sampling == "BieLinear") {
        smooth = true;
    } else if (sampling != "Nearest") {
        ThrowEffectInternal(kSourceEffectDecor, 562);
    }
    if (w <= 0) ThrowEffectInternal(kSourceEffectDecor, 566);
    if (h <= 0) ThrowEffectInternal(kSourceEffectDecor, 568);
    const int mode = BlendModeFromName(blend);
    // Mode 0 stands for a blend name that was not recognised.
    if (mode == 0) ThrowEffectInternal(kSourceEffectDecor, 572);
    // Unlike Snow, no default picture is tried at any version, so an empty "image" is fatal.
    CPath path = ResolveEffectPath(decor, image, 575);
    auto effect = std::make_unique<CFallEffect>(decor.GetWidth(), decor.GetHeight(), std::move(path));
    effect->cellWidth = w;
    effect->cellHeight = h;
    effect->interval = interval;
    effect->spread = spread;
    effect->speed = speed;
    effect->accel = accel;
    effect->nums = nums;
    // Percent becomes a factor: the default 100 gives 1.0, and 50 gives 0.5.
    effect->scaleX = sx * 0.01;
    effect->scaleY = sy * 0.01;
    effect->blendMode = mode;
    effect->smooth = smooth;
    effect->rotateDirective = rotate;
    effect->angle = angle;
    effect->slide = slide;
    return effect;
}

// Line is the number reported when the image is empty. The extra file argument keeps this from
// being a factory itself, so the small wrappers below fix it and give the table functions of one
// common signature.
template <class T, int Line>
Effect MakeBubbleKind(const CDecorEffect& decor, const char* file) {
    return std::make_unique<T>(decor.GetWidth(), decor.GetHeight(), ReadPicture(decor, file, Line));
}

Effect MakeBubble(const CDecorEffect& d) { return MakeBubbleKind<CBubbleEffect, 427>(d, "Bubble.bmp"); }
Effect MakeFloatBubble(const CDecorEffect& d) { return MakeBubbleKind<CFloatBubbleEffect, 444>(d, "Light_Blue.bmp"); }
Effect MakeSwarmBubble(const CDecorEffect& d) { return MakeBubbleKind<CSwarmBubbleEffect, 461>(d, "Light_Blue.bmp"); }
Effect MakeRain(const CDecorEffect& d) { return std::make_unique<CRainEffect>(d.GetWidth(), d.GetHeight()); }
Effect MakeLookUpRain(const CDecorEffect& d) { return std::make_unique<CLookUpRainEffect>(d.GetWidth(), d.GetHeight()); }

// The two noise factories share the default picture and differ in the final flag and the line
// reported for an empty image.
Effect MakeLightNoise(const CDecorEffect& d) {
    return std::make_unique<CNoiseEffect>(d.GetWidth(), d.GetHeight(), ReadPicture(d, "Noise.bmp", 494), true);
}
Effect MakeDarkNoise(const CDecorEffect& d) {
    return std::make_unique<CNoiseEffect>(d.GetWidth(), d.GetHeight(), ReadPicture(d, "Noise.bmp", 511), false);
}

// Passing null means there is no default at any version, so Water and Strain need an "image" in
// the command.
Effect MakeWater(const CDecorEffect& d) {
    return std::make_unique<CWaterEffect>(d.GetWidth(), d.GetHeight(), ReadPicture(d, nullptr, 606));
}
Effect MakeStrain(const CDecorEffect& d) {
    return std::make_unique<CStrainEffect>(d.GetWidth(), d.GetHeight(), ReadPicture(d, nullptr, 621));
}

// For effects built from the decor's size alone. The command's parameters are not read here, and
// each instance goes into the table directly.
template <class T>
Effect MakeFilter(const CDecorEffect& d) {
    return std::make_unique<T>(d.GetWidth(), d.GetHeight());
}

Effect MakeColorMap(const CDecorEffect& decor) {
    std::string map;
    // The default weights add up to 256, so a white pixel sums to 255 × 256 = 65280, whose high
    // byte is 255, the last palette index.
    int32_t r = 77, g = 28, b = 151;
    float alpha = 100;
    GetParams(decor.GetEffectCommand(), {ParamString("map", map), ParamInt("r", r), ParamInt("g", g),
                                         ParamInt("b", b), ParamPercent("alpha", alpha)});
    CPath path = ResolveEffectPath(decor, map, 676);
    if (!CColorMapEffect::ValidWeights(r, g, b)) ThrowEffectInternal(kSourceEffectDecor, 678);
    // The percentage turns into a factor, 100 giving 1.0.
    return std::make_unique<CColorMapEffect>(decor.GetWidth(), decor.GetHeight(), std::move(path), r, g, b,
                                             alpha * 0.01);
}

// One class serves three effects; the kind and the line for an empty image are fixed at compile
// time, the default picture by the wrapper.
template <CProjectionEffect::EKind Kind, int Line>
Effect MakeProjection(const CDecorEffect& decor, const char* file) {
    return std::make_unique<CProjectionEffect>(Kind, decor.GetWidth(), decor.GetHeight(),
                                               ReadPicture(decor, file, Line));
}
Effect MakeTunnel(const CDecorEffect& d) {
    return MakeProjection<CProjectionEffect::EKind::kTunnel, 696>(d, "雲海.bmp");
}
Effect MakeSphere(const CDecorEffect& d) {
    return MakeProjection<CProjectionEffect::EKind::kSphere, 713>(d, "星空.bmp");
}
Effect MakeLandscape(const CDecorEffect& d) {
    return MakeProjection<CProjectionEffect::EKind::kLandscape, 730>(d, "地面.bmp");
}

// The map answers lookups by name, while the vector keeps the order of registration, which the
// sorted map would lose.
struct CEffectTable {
    std::map<std::string, ScreenEffectFactory> factories;
    std::vector<std::string> names;
    // Names must be distinct: emplace keeps the first factory for a repeated name, yet the list
    // would still gain a second entry.
    void Add(const char* name, ScreenEffectFactory factory) {
        factories.emplace(name, factory);
        names.emplace_back(name);
    }
};

CEffectTable* g_table = nullptr;

// Fills the table on first use, so lookups work whether or not CreateScreenEffect was called
// earlier.
CEffectTable& Table() {
    CreateScreenEffect();
    return *g_table;
}
} // namespace

// Registers the effects once. Later calls return at the guard, without which the names would be
// appended again. The table is a local static, so the pointer to it stays valid after the return.
void CreateScreenEffect() {
    if (g_table) return;
    static CEffectTable table;
    table.Add("Snow", MakeSnow);
    table.Add("Bubble", MakeBubble);
    table.Add("FloatBubble", MakeFloatBubble);
    table.Add("SwarmBubble", MakeSwarmBubble);
    table.Add("Rain", MakeRain);
    table.Add("LookUpRain", MakeLookUpRain);
    table.Add("LightNoise", MakeLightNoise);
    table.Add("DarkNoise", MakeDarkNoise);
    table.Add("Fall", MakeFall);
    table.Add("Water", MakeWater);
    table.Add("Strain", MakeStrain);
    table.Add("TVRaster", MakeFilter<CTVRasterEffect>);
    table.Add("Posterization", MakeFilter<CPosterizationEffect>);
    table.Add("Negative", MakeFilter<CNegativeEffect>);
    table.Add("Monochrome", MakeFilter<CMonochromeEffect>);
    table.Add("ColorMap", MakeColorMap);
    table.Add("Tunnel", MakeTunnel);
    table.Add("Sphere", MakeSphere);
    table.Add("Landscape", MakeLandscape);
    g_table = &table;
}

// The match is exact, including case, and an unknown name gives null, which the caller must test
// before calling the factory.
ScreenEffectFactory FindScreenEffect(const std::string& name) {
    const CEffectTable& table = Table();
    const auto it = table.factories.find(name);
    return it == table.factories.end() ? nullptr : it->second;
}

const std::vector<std::string>& GetScreenEffectNames() { return Table().names; }

// Checks the effect's name first and the size afterwards, then hands the caller ownership of a new
// decor. With checkOnly the result is null even on success, so null does not signal a failure;
// faults leave through ThrowEffectSyntax instead.
std::unique_ptr<CDecorEffect> ReadCreateEffectKeys(const CVariant& width, const CVariant& height,
                                                   const CCommand& effect, int32_t depth,
                                                   const std::string& scriptFolder, bool checkOnly) {
    // An empty name passes only in a check. When a decor is really to be built it goes through the
    // lookup like any other name and fails there.
    if (!(checkOnly && effect.GetName().empty())) {
        CreateScreenEffect();
        if (!FindScreenEffect(effect.GetName())) {
            // The cause has to be set before the throw, which does not return. Names are listed
            // with the "@" that commands carry in scripts, so the asked name and the candidates
            // are compared in the same form.
            SetErrorCause(DescribeUnknownName("CreateEffect has no effect named", "@" + effect.GetName(),
                                              [] {
                                                  std::vector<std::string> names;
                                                  for (const std::string& name : GetScreenEffectNames())
                                                      names.push_back("@" + name);
                                                  return names;
                                              }()));
            ThrowEffectSyntax(1911);
        }
    }
    // Leaving here means a check says nothing about width and height, whose types are tested only
    // for a real build.
    if (checkOnly) return nullptr;
    // The type must be exactly integer; no conversion from another type is tried.
    if (width.GetCode() != kTypeInt) ThrowEffectSyntax(1916);
    if (height.GetCode() != kTypeInt) ThrowEffectSyntax(1917);
    return std::make_unique<CDecorEffect>(0, 0, depth, width.GetInt(), height.GetInt(), effect, scriptFolder);
}
