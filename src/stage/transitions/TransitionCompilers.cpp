// The compilers of the transition commands: each reads its keys, checks
// them, and unless the compilation only checks, builds its transition as a
// prototype addressed to the "to" decors.
#include "core/Easing.h"
#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "core/DataPath.h"
#include "core/PathText.h"
#include "graphics/wipe/WipeTable.h"
#include "script/compiler/CommandTables.h"
#include "script/compiler/CompilerInternal.h"
#include "script/runtime/DecorPaths.h"
#include "stage/transitions/CBlurTransition.h"
#include "stage/transitions/CMapTransformTransition.h"
#include "stage/transitions/CTransformTransition.h"
#include "stage/transitions/CTransitTransition.h"
#include "stage/transitions/TransitionCommands.h"
#include "stage/transitions/TransitPictures.h"

namespace {
using CompileUnit::kCommands;

// A picture source: a string naming a picture file becomes its full path
// in the script's folder; other strings (decor paths) and decors pass.
void ResolvePictureSource(CCompileState& state, CVariant& value, int line) {
    // Every caller runs this ahead of its check-only exit, so a name such as "sky.png" is
    // resolved, and a value of the wrong type reported, in a checking compilation too.
    if (value.GetCode() == kTypeString) {
        if (NamesPictureFile(value.GetString())) {
            const std::string& folder = state.context.GetCurrentFolder();
            value = MakeStringVariant(RequireDataPath(kCommands, line, folder, value.GetString()));
        }
        return;
    }
    // What is neither a string nor a decor, a number for instance, cannot be a source; the fault
    // carries the caller's line number, which tells image from mask.
    if (!value.GetDecor()) CompileInternalError(kCommands, line);
}

// Time is read as signed so that a negative value can still be seen here: the builders cast it to
// uint32_t, where -1 would turn into 4294967295 milliseconds.
void CheckTime(int32_t time, int line) {
    if (time < 0) CompileInternalError(kCommands, line);
}

void CompileTransform(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    // Percentages in the script; they are scaled to fractions only when the transition is built.
    float begin = 0, end = 100;
    std::string effect;
    bool inverse = false;
    // The number in each entry goes with the type of the variable it points at: 2 bool, 3 int32_t,
    // 5 float, 7 std::string, 9 and 14 CVariant, 16 CPath, 17 EasingFunction. Keep the pair
    // matched when adding a key, here and in the other compilers.
    ParseNamedArguments(state, arguments,
                        {{14, "to", &to}, {3, "time", &time}, {17, "step", &easing}, {5, "begin", &begin},
                         {5, "end", &end}, {7, "effect", &effect}, {2, "inverse", &inverse}});
    CheckTime(time, 943);
    // The effect name is examined only past this point, so a checking compilation accepts an
    // unknown wipe.
    if (state.checkOnly) return;
    // Only the explanation is recorded here and the function goes on, so this has to come before
    // the constructor below that raises the error.
    if (!WipeFromName(effect)) {
        // The node refuses it with an Internal Error box: say which name.
        std::vector<std::string> names;
        for (int i = 0; i < WipePatternCount(); ++i) names.push_back(WipePatternName(i));
        SetErrorCause(effect.empty() ? std::string("Transform needs an effect: the name of a wipe pattern")
                                     : DescribeUnknownName("Transform has no wipe named", effect, names));
    }
    // Must follow the name check, so that its message quotes the name the script wrote, and
    // precede the scaling below, since begin and end are still percentages here.
    if (inverse) ReverseWipeName(effect, begin, end);
    // Multiplying by 0.01 turns percentages into progresses: 25 becomes 0.25 and 100 becomes 1.
    block.AppendValue(to, std::make_unique<CTransformTransition>(static_cast<uint32_t>(time), effect, begin * 0.01,
                                                                 end * 0.01, easing));
}

void CompileTransit(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    int32_t time = 0;
    float begin = 0, end = 100;
    EasingFunction easing = EaseLinear;
    // Starts as a string and not as a value without a type, so a call that leaves image out passes
    // the type check in ResolvePictureSource.
    CVariant image = MakeStringVariant("");
    int32_t imageX = 0, imageY = 0;
    ParseNamedArguments(state, arguments,
                        {{14, "to", &to}, {3, "time", &time}, {5, "begin", &begin}, {5, "end", &end},
                         {17, "step", &easing}, {9, "image", &image}, {3, "image_x", &imageX},
                         {3, "image_y", &imageY}});
    CheckTime(time, 978);
    ResolvePictureSource(state, image, 998);
    if (state.checkOnly) return;
    block.AppendValue(to, std::make_unique<CTransitTransition>(static_cast<uint32_t>(time), image, imageX, imageY,
                                                               begin * 0.01, end * 0.01, easing));
}

void CompileUniversalTransit(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    float begin = 0, end = 100;
    CVariant image = MakeStringVariant("");
    int32_t imageX = 0, imageY = 0;
    CVariant mask = MakeStringVariant("");
    int32_t maskX = 0, maskY = 0;
    int32_t fade = 1;
    bool inverse = false;
    ParseNamedArguments(state, arguments,
                        {{14, "to", &to}, {3, "time", &time}, {17, "step", &easing}, {5, "begin", &begin},
                         {5, "end", &end}, {9, "image", &image}, {3, "image_x", &imageX}, {3, "image_y", &imageY},
                         {9, "mask", &mask}, {3, "mask_x", &maskX}, {3, "mask_y", &maskY}, {3, "fade", &fade},
                         {2, "inverse", &inverse}});
    CheckTime(time, 1044);
    // Image and mask follow the same rules, so a mask may also be a decor; the separate line
    // numbers show which of the two was refused.
    ResolvePictureSource(state, image, 1064);
    ResolvePictureSource(state, mask, 1084);
    if (state.checkOnly) return;
    // Unlike Transform, which reverses the wipe before building, this hands inverse on as a flag
    // and leaves begin and end as written.
    block.AppendValue(to, std::make_unique<CUniversalTransitTransition>(static_cast<uint32_t>(time), image, imageX,
                                                                        imageY, mask, maskX, maskY, inverse,
                                                                        begin * 0.01, end * 0.01, easing, fade));
}

void CompileMapTransform(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    // Here begin and end are paths, not percentages; they are passed on unresolved, and no
    // progress range is given to the transition.
    CPath beginMap, endMap;
    ParseNamedArguments(state, arguments,
                        {{14, "to", &to}, {3, "time", &time}, {17, "step", &easing}, {16, "begin", &beginMap},
                         {16, "end", &endMap}});
    CheckTime(time, 1115);
    if (state.checkOnly) return;
    block.AppendValue(to, std::make_unique<CMapTransformTransition>(beginMap, endMap, static_cast<uint32_t>(time),
                                                                    easing));
}

void CompileBlur(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = MakeStringVariant("");
    int32_t time = 0;
    EasingFunction easing = EaseLinear;
    int32_t widthBegin = 0, heightBegin = 0, widthEnd = 0, heightEnd = 0;
    std::string type = "Box";
    bool overflow = false;
    ParseNamedArguments(state, arguments,
                        {{14, "to", &to}, {3, "time", &time}, {17, "step", &easing}, {3, "w_begin", &widthBegin},
                         {3, "h_begin", &heightBegin}, {3, "w_end", &widthEnd}, {3, "h_end", &heightEnd},
                         {7, "type", &type}, {2, "overflow", &overflow}});
    CheckTime(time, 1154);
    // A negative radius would make the work pictures smaller than the
    // picture; it is refused like a negative time.
    if (widthBegin < 0 || heightBegin < 0 || widthEnd < 0 || heightEnd < 0) CompileInternalError(kCommands, 1158);
    // The names are compared exactly, so "box" is refused. The choice is made before the
    // check-only exit, so that checking a script also finds a wrong type.
    int32_t code = 0;
    if (type == "Box") code = 1;
    else if (type == "Stack") code = 2;
    else if (type == "Gaus") code = 3;
    else SyntaxError(kCommands, 1162);
    if (state.checkOnly) return;
    // Blur has no begin and end keys: the progress is fixed at 0 to 1, and the script sets the
    // range through the begin and end radii.
    block.AppendValue(to, std::make_unique<CBlurTransition>(static_cast<uint32_t>(time), code, overflow, widthBegin,
                                                            heightBegin, widthEnd, heightEnd, 0.0, 1.0, easing));
}
} // namespace

// Commands in the array go into tables 1 and 2 with their compiler and into table 3 with a null
// one, so that table holds the name but nothing to compile it with. Blur is registered apart
// because it gets no entry in table 3.
void InstallTransitionCommands() {
    static const std::pair<const char*, CommandCompiler> kReservedInConstructors[] = {
        {"Transform", CompileTransform},
        {"Transit", CompileTransit},
        {"UniversalTransit", CompileUniversalTransit},
        {"MapTransform", CompileMapTransform},
    };
    for (const auto& [name, compiler] : kReservedInConstructors) {
        RegisterCommand(1, name, compiler);
        RegisterCommand(2, name, compiler);
        RegisterCommand(3, name, nullptr);
    }
    RegisterCommand(1, "Blur", CompileBlur);
    RegisterCommand(2, "Blur", CompileBlur);
}
