// Compilers of the decor settings (hit mode, depth, blend, sampling, flip,
// origin, rename, rejoin, lock, update), the picture-source commands and the
// 3-D commands.
#include "script/compiler/ArgumentReaders.h"

#include <algorithm>
#include "decor/commands/ActionCompilers.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/Motions3DCommands.h"
#include "decor/commands/SourceCommands.h"

namespace {
using namespace ValueKind;
// kSource goes with the error numbers of the settings compilers, kSource3D with those of the 3-D
// time checks.
constexpr int kSource = CommandSource::kActions;
constexpr int kSource3D = CommandSource::kMore;
// Pi / 180, held as a double so that the float angles below are multiplied in double precision; 90
// degrees become about 1.5708.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Shows the shape the compilers here share: locals hold the defaults, ParseNamedArguments
// overwrites those the script names, bad values are refused, a check-only pass stops, and a real
// compile appends one command to the block. Each row ties a value kind and a key to the local that
// receives the value, so kind and type must stay matched: kInt with int32_t, kPercent and kFloat
// with float, kAny with CVariant.
void CompileSetHitMode(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    std::string hit = "Detail";
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kString, "hit", &hit}});
    static constexpr const char* kModes[] = {"None", "Rect", "Ellipse", "Detail"};
    // 0 means that no name matched. The position in kModes plus one is the mode handed to the
    // command, so "Rect" gives 2 and the default "Detail" gives 4; reordering the names would
    // change their meaning. The comparison is exact, so "rect" is refused.
    int32_t mode = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (hit == kModes[i]) mode = i + 1;
    }
    // Stands before the check-only return, so that a mere check of the script reports an unknown
    // mode as well.
    if (mode == 0) CommandSyntaxError(kSource, 679);
    // From here on the block is changed; a check-only pass must leave before that.
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetHitModeCommand>(mode));
}

void CompileSetDepth(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    // With neither argument given, the command gets depth 0 and is not relative.
    int32_t z = 0;
    bool relative = false;
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kInt, "z", &z}, {kBool, kKeyRelative, &relative}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetDepthCommand>(z, relative));
}

void CompileSetBlend(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    // The default is 1 here, not 0 as for the sampling below.
    int32_t blend = 1;
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kBlendMode, "blend", &blend}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetBlendCommand>(blend));
}

void CompileSetSampling(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    uint8_t sampling = 0;
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kSampling, "sampling", &sampling}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetSamplingCommand>(sampling));
}

// "Intact" leaves the axis as it is; a bool sets it.
void ReadFlipAxis(const CVariant& value, int stringLine, int typeLine, bool& given, bool& mirrored) {
    if (value.GetCode() == kTypeString) {
        // The word and the type have separate error numbers, and each axis passes its own pair, so
        // an error tells which axis failed and how.
        if (value.GetString() != kWordIntact) CommandSyntaxError(kSource, stringLine);
        given = mirrored = false;
    } else if (value.GetCode() == kTypeBool) {
        given = true;
        mirrored = value.GetBool();
    } else {
        CommandSyntaxError(kSource, typeLine);
    }
}

void CompileSetFlip(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    // Read as variants because each axis takes either a word or a bool, which a typed row could
    // not express. An axis left out stays intact: flip_h = true alone gives setH and h true and
    // setV false.
    CVariant flipH = IntactValue(), flipV = IntactValue();
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kAny, "flip_h", &flipH}, {kAny, "flip_v", &flipV}});
    bool setH = false, h = false, setV = false, v = false;
    // Both axes are decoded before the check-only return, so their errors show up in a check too.
    ReadFlipAxis(flipH, 767, 779, setH, h);
    ReadFlipAxis(flipV, 795, 807, setV, v);
    if (IsCheckOnly(state)) return;
    // The two "given" flags come first, then the two mirror values. All four are bools, so the
    // compiler would not notice a swap.
    AppendTargeted(block, to, std::make_unique<CSetFlipCommand>(setH, setV, h, v));
}

void CompileSetOrigin(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    // Unlike the flip axes, the origin values are not examined here: they travel to the command as
    // variants, with intact standing for an axis left out.
    CVariant ox = IntactValue(), oy = IntactValue();
    bool save = true;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kAny, "ox", &ox}, {kAny, "oy", &oy}, {kBool, "save", &save}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetOriginCommand>(ox, oy, save));
}

// Serves commands that name their decors by an old and a new name instead of a target list, hence
// AppendUntargeted. Command must be constructible from (old, new); both are strings, so their
// order is not guarded by type.
template <class Command>
void CompileRenameLike(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    std::string oldPath, newPath;
    ParseNamedArguments(state, arguments, {{kDecorName, "old", &oldPath}, {kDecorName, "new", &newPath}});
    if (IsCheckOnly(state)) return;
    AppendUntargeted(block, std::make_unique<Command>(oldPath, newPath));
}

// Serves commands whose single argument is the target. Command needs a default constructor, and
// the template argument is all that tells one such script command from another.
template <class Command>
void CompileTargetOnly(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<Command>());
}

void CompileUpdate(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}});
    // The time is checked ahead of the check-only return, here and in the timed 3-D commands, so a
    // check covers it as well.
    CheckCommandTime(time, kSource, 1186);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CUpdateCommand>(time));
}

// The script gives a corner and a size, while the command stores left, top, right and bottom: x =
// 32 with w = 16 becomes left 32 and right 48. A negative size is not reordered, so right may lie
// left of left.
void CompileSetSource(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t x = 0, y = 0, w = 0, h = 0;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, "x", &x}, {kInt, "y", &y}, {kInt, "w", &w}, {kInt, "h", &h}});
    if (IsCheckOnly(state)) return;
    // Right and bottom are computed wide and held in range: x + w may not
    // fit 32 bits.
    const auto edge = [](int32_t a, int32_t b) {
        // Widening a makes the whole sum 64-bit, where two 32-bit values cannot overflow. With a =
        // 2147483647 and b = 1 the result stays 2147483647 instead of wrapping to a negative edge.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
    };
    AppendTargeted(block, to, std::make_unique<CSetSourceCommand>(x, y, edge(x, w), edge(y, h)));
}

// Here x and y are a column and a row, not pixels. They are passed on as read, with no sum formed,
// so no range guard is needed as in CompileSetSource.
void CompileSetChip(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t x = 0, y = 0;
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}, {kInt, "x", &x}, {kInt, "y", &y}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetChipCommand>(x, y));
}

void CompileFlipDirection(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    // Left out, the target is the path "." and not an empty string. The two differ in
    // CFlipDirectionCommand::Apply: a path is looked up from the base decor, while an empty one
    // makes the decor follow its own heading.
    std::string target = ".";
    // These bools choose which axes follow the heading; they do not mirror anything themselves.
    // With both false the rule leaves both axes alone.
    bool flipH = false, flipV = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kString, "target", &target}, {kBool, "flip_h", &flipH},
                         {kBool, "flip_v", &flipV}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CFlipDirectionCommand>(target, flipH, flipV));
}

void CompileMove3D(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    // Stays null when the script names no easing, and is handed to the command like that.
    EasingFunction easing = nullptr;
    // Intact by default, so a script can name one axis and the command can still tell the others
    // from a coordinate of 0.
    CVariant x = IntactValue(), y = IntactValue(), z = IntactValue();
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kAny, "x", &x}, {kAny, "y", &y}, {kAny, "z", &z}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource3D, 133);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CMove3DCommand>(time, x, y, z, relative, easing));
}

void CompileMoveBSpline3D(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    CVariant points;
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kAny, "points", &points}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource3D, 160);
    if (IsCheckOnly(state)) return;
    // The point list is unpacked after the check-only return, so a check does not look inside it.
    CPoint3List list;
    Read3DPoints(points, list);
    // The motion commands take their arguments in different orders: here time follows the points
    // and the relative flag, in CMove3DCommand it comes first. Compare with the constructor when
    // adding one.
    AppendTargeted(block, to, std::make_unique<CMoveBSpline3DCommand>(list, relative, time, easing));
}

void CompileZoom3D(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    // Percentages, so an axis left out gets 100, which reaches the command as the fraction 1; 50
    // arrives as 0.5.
    float sx = 100, sy = 100, sz = 100;
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kPercent, "sx", &sx}, {kPercent, "sy", &sy}, {kPercent, "sz", &sz},
                         {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource3D, 193);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to,
                   std::make_unique<CZoom3DCommand>(PercentToFraction(sx), PercentToFraction(sy), PercentToFraction(sz),
                                                    relative, time, easing));
}

void CompileRotate3D(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    // Degrees, as the script writes them; an axis left out gets 0.
    float rx = 0, ry = 0, rz = 0;
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kFloat, "rx", &rx}, {kFloat, "ry", &ry}, {kFloat, "rz", &rz}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource3D, 224);
    if (IsCheckOnly(state)) return;
    // Degrees become radians once, here.
    AppendTargeted(block, to,
                   std::make_unique<CRotate3DCommand>(rx * kRadiansPerDegree, ry * kRadiansPerDegree,
                                                      rz * kRadiansPerDegree, easing, time, relative));
}

// The three-axis counterpart of CompileSetOrigin: the values again pass as unexamined variants,
// and save is true unless the script says otherwise.
void CompileSetOrigin3D(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    CVariant ox = IntactValue(), oy = IntactValue(), oz = IntactValue();
    bool save = true;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kAny, "ox", &ox}, {kAny, "oy", &oy}, {kAny, "oz", &oz},
                         {kBool, "save", &save}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CSetOrigin3DCommand>(ox, oy, oz, save));
}
} // namespace

void RegisterSettingCompilers() {
    // The compilers above are local to this file and are reached through this table alone, so a
    // new one needs a row here. The string is the name the command is registered under. The
    // templates are instantiated here, one command type per row.
    static const std::pair<const char*, CommandCompiler> kCompilers[] = {
        {"SetHitMode", CompileSetHitMode},
        {"SetDepth", CompileSetDepth},
        {"SetBlend", CompileSetBlend},
        {"SetSampling", CompileSetSampling},
        {"SetFlip", CompileSetFlip},
        {"SetOrigin", CompileSetOrigin},
        {"Rename", CompileRenameLike<CRenameCommand>},
        {"Rejoin", CompileRenameLike<CRejoinCommand>},
        {"Lock", CompileTargetOnly<CLockCommand>},
        {"Unlock", CompileTargetOnly<CUnlockCommand>},
        {"Update", CompileUpdate},
        {"SetSource", CompileSetSource},
        {"SetChip", CompileSetChip},
        {"FlipDirection", CompileFlipDirection},
        {"Move3D", CompileMove3D},
        {"MoveBSpline3D", CompileMoveBSpline3D},
        {"Zoom3D", CompileZoom3D},
        {"Rotate3D", CompileRotate3D},
        {"SetOrigin3D", CompileSetOrigin3D},
    };
    // The names are string literals and live as long as the program, so their pointers stay valid
    // after this loop.
    for (const auto& [name, compiler] : kCompilers) RegisterCommandOutsideReady(name, compiler);
}
