// Compilers of the decor action commands: Enter, Exit, Delete, Move, Shake,
// MoveShake, the three curves, MoveHoming, Zoom, Rotate, RotateDirective,
// Opaque, Color and Tempo. All append a targeted instruction but Delete,
// which keeps its target in its node.
#include "core/ErrorCause.h"
#include "core/NearestNames.h"
#include "script/compiler/ArgumentReaders.h"
#include "decor/commands/ActionCompilers.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/commands/CurveMotions.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/commands/ShakeMotions.h"

#include <cmath>

namespace {
using namespace ValueKind;
// Goes with the line number into each error helper below; the two together tell the failing checks
// of these compilers apart.
constexpr int kSource = CommandSource::kActions;

// "target": "Unit" one decor, "All" the decor and its descendants.
bool ReadWholeSubtree(const std::string& target, int line) {
    // The match is exact, including case. Any other word goes to CommandSyntaxError, which must
    // not return: there is no value to hand back after it.
    if (target == "Unit") return false;
    if (target == "All") return true;
    CommandSyntaxError(kSource, line);
}

// Enter and Exit read the same keys; each has its own style words and
// lines (time, style, target).
template <class Command>
void CompileEnterExit(CCompileState& state, const CParamList& arguments, CCodeBlock& block,
                      int32_t (*readStyle)(const std::string&), const std::vector<std::string>& styles,
                      const int (&lines)[3]) {
    // The starting values of these locals are the defaults. The table below gives the parser a
    // kind, a key and the address of the local to fill, so the kind has to match the type of the
    // variable.
    CVariant to = DefaultTarget();
    int32_t time = 500;
    EasingFunction easing = nullptr;
    std::string effect = "Instant";
    std::string target = "Unit";
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kString, "effect", &effect}, {kString, "target", &target}});
    // Checked after parsing, so the value tested is the one the command will get, whether given or
    // defaulted.
    CheckCommandTime(time, kSource, lines[0]);
    const int32_t style = readStyle(effect);
    // The style readers answer 0 for a word they do not know, so 0 cannot be used as a real style.
    if (style == 0) {
        // The cause has to be set before the error is raised, because control does not come back
        // from CommandSyntaxError. The accepted words are passed along so the message can draw on
        // them.
        SetErrorCause(DescribeUnknownName(arguments.GetName() + " has no effect named", effect, styles));
        CommandSyntaxError(kSource, lines[1]);
    }
    const bool all = ReadWholeSubtree(target, lines[2]);
    // Each compiler here leaves at this test in check-only mode: the checks above it have already
    // reported bad arguments, and the block has not been touched.
    if (IsCheckOnly(state)) return;
    // Both command classes must keep this constructor order, since the template builds either one
    // with it.
    AppendTargeted(block, to, std::make_unique<Command>(time, style, all, easing));
}

// The reader decides which words are valid, while the list serves only the error message; a new
// style has to be added to both, or the message will not know it.
void CompileEnter(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    static constexpr int kLines[] = {42, 46, 53};
    CompileEnterExit<CEnterCommand>(state, arguments, block, ReadEnterExitStyle, ListEnterStyles(), kLines);
}

// Differs from Enter in its style reader, word list, error lines and node class; keys and
// defaults, such as the time of 500, are shared through the template.
void CompileExit(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    static constexpr int kLines[] = {82, 93, 102};
    CompileEnterExit<CExitCommand>(state, arguments, block, ReadExitStyle, ListExitStyles(), kLines);
}

// Reads the target alone. With no time or style there is nothing to validate after parsing.
void CompileDelete(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    ParseNamedArguments(state, arguments, {{kDecorPathList, kKeyTo, &to}});
    if (IsCheckOnly(state)) return;
    AppendUntargeted(block, std::make_unique<CDeleteCommand>(to));
}

// The coordinates stay variants from the parser to the node, so their kind is not tested here. The
// constructor takes the easing last, after the pitch and the subtree flag.
void CompileMove(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    int32_t pitch = 1;
    // An omitted axis reaches the command as IntactValue() instead of 0, so giving only x does not
    // turn into a move to y = 0.
    CVariant x = IntactValue(), y = IntactValue();
    // A variant and not a bool, because ReadRelativeAxes turns this one argument into a separate
    // flag for each axis. The false set here is what it reads when the key is omitted.
    CVariant relative;
    relative.SetBool(false);
    bool all = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kInt, "pitch", &pitch}, {kAny, "x", &x}, {kAny, "y", &y}, {kAny, kKeyRelative, &relative},
                         {kBool, "all", &all}});
    CheckCommandTime(time, kSource, 152);
    bool relativeX = false, relativeY = false;
    // Runs before the check-only test so that a malformed relative value is reported in that mode
    // too. The two numbers are the error lines handed to the reader.
    ReadRelativeAxes(relative, "x", "y", kSource, 178, 185, relativeX, relativeY);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CMoveCommand>(time, x, y, relativeX, relativeY, pitch, all, easing));
}

// Has no time key, hence no time check. The omitted amounts are 0 and the omitted interval is 50.
void CompileShake(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t x = 0, y = 0, interval = 50;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, "x", &x}, {kInt, "y", &y}, {kInt, "interval", &interval}});
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CShakeCommand>(x, y, interval));
}

// Combines the keys of a move with begin and end amounts for a shake. Only x and y can be relative
// or intact; the four amounts are plain integers that start at 0.
void CompileMoveShake(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    CVariant x = IntactValue(), y = IntactValue();
    int32_t wBegin = 0, wEnd = 0, hBegin = 0, hEnd = 0, interval = 50;
    CVariant relative;
    relative.SetBool(false);
    bool save = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kAny, "x", &x}, {kAny, "y", &y}, {kInt, "w_begin", &wBegin}, {kInt, "w_end", &wEnd},
                         {kInt, "h_begin", &hBegin}, {kInt, "h_end", &hEnd}, {kInt, "interval", &interval},
                         {kAny, kKeyRelative, &relative}, {kBool, "save", &save}});
    CheckCommandTime(time, kSource, 251);
    bool relativeX = false, relativeY = false;
    ReadRelativeAxes(relative, "x", "y", kSource, 277, 284, relativeX, relativeY);
    if (IsCheckOnly(state)) return;
    // The order differs from CMoveCommand: here the easing comes before the two relative flags.
    // Swapping neighbouring integers or flags would still compile, so compare with the constructor
    // when changing this.
    AppendTargeted(block, to,
                   std::make_unique<CMoveShakeCommand>(time, x, y, wBegin, wEnd, hBegin, hEnd, interval, save, easing,
                                                       relativeX, relativeY));
}

// The order matters: the values index kTimeLines in CompileCurve.
enum class ECurveCommand { kHermite, kBezier, kBSpline };

// Shared body of the three curve commands. The kind selects the accepted keys, the error line, the
// point reader and the pair of node classes; the uniform flag then picks one class of that pair.
void CompileCurve(CCompileState& state, const CParamList& arguments, CCodeBlock& block, ECurveCommand curve) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    CVariant points;
    bool relative = false, uniform = false, unit = true;
    // Only the B-spline table lists the unit key, so the other two curves do not offer it to the
    // parser, and their nodes are not given the value.
    if (curve == ECurveCommand::kBSpline) {
        ParseNamedArguments(state, arguments,
                            {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                             {kAny, "points", &points}, {kBool, kKeyRelative, &relative}, {kBool, "uniform", &uniform},
                             {kBool, "unit", &unit}});
    } else {
        ParseNamedArguments(state, arguments,
                            {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                             {kAny, "points", &points}, {kBool, kKeyRelative, &relative}, {kBool, "uniform", &uniform}});
    }
    static constexpr int kTimeLines[] = {316, 350, 390};
    CheckCommandTime(time, kSource, kTimeLines[static_cast<int>(curve)]);
    // The points are read below this test, so a check-only pass does not run the point readers.
    if (IsCheckOnly(state)) return;
    CPointList list;
    std::unique_ptr<CCodeNode> node;
    // Each case fills the list with its own reader before building the node from it. A new
    // enumerator without a case would leave the node null at the append below.
    switch (curve) {
    case ECurveCommand::kHermite:
        ReadHermitePoints(points, list);
        if (uniform) node = std::make_unique<CMoveHermiteUniformCommand>(list, time, easing, relative);
        else node = std::make_unique<CMoveHermiteCommand>(list, time, easing, relative);
        break;
    case ECurveCommand::kBezier:
        ReadBezierPoints(points, list);
        if (uniform) node = std::make_unique<CMoveBezierUniformCommand>(list, time, easing, relative);
        else node = std::make_unique<CMoveBezierCommand>(list, time, easing, relative);
        break;
    case ECurveCommand::kBSpline:
        // Both B-spline nodes take the unit flag as an extra last argument, true unless the script
        // says otherwise.
        ReadBSplinePoints(points, list);
        if (uniform) node = std::make_unique<CMoveBSplineUniformCommand>(list, time, easing, relative, unit);
        else node = std::make_unique<CMoveBSplineCommand>(list, time, easing, relative, unit);
        break;
    }
    AppendTargeted(block, to, std::move(node));
}

// The registration table holds functions of three parameters, so each curve gets a thin wrapper
// that supplies the fourth.
void CompileMoveHermite(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileCurve(state, arguments, block, ECurveCommand::kHermite);
}
void CompileMoveBezier(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileCurve(state, arguments, block, ECurveCommand::kBezier);
}
void CompileMoveBSpline(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CompileCurve(state, arguments, block, ECurveCommand::kBSpline);
}

// Two decor paths are read: the instruction is aimed at the first, while the second travels inside
// the node. Both start from DefaultTarget().
void CompileMoveHoming(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    CVariant target = DefaultTarget();
    int32_t speed = 1, angle = 0, angleSpeed = 1;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kDecorPathList, "target", &target}, {kInt, "speed", &speed},
                         {kInt, "angle", &angle}, {kInt, "angle_speed", &angleSpeed}});
    if (IsCheckOnly(state)) return;
    // The two speeds are scaled by kOneSixtieth here, once, so the node must not scale them again.
    // The starting angle is only widened to double.
    AppendTargeted(block, to,
                   std::make_unique<CMoveHomingCommand>(target, speed * kOneSixtieth, double(angle),
                                                        angleSpeed * kOneSixtieth));
}

void CompileZoom(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    // As with a move, an omitted factor goes on as IntactValue(), so one axis can be zoomed
    // without naming the other.
    CVariant sx = IntactValue(), sy = IntactValue();
    CVariant relative;
    relative.SetBool(false);
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kAny, "sx", &sx}, {kAny, "sy", &sy}, {kAny, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource, 456);
    bool relativeX = false, relativeY = false;
    // The axis names passed here are the command's own keys, sx and sy, not the x and y of the
    // moves.
    ReadRelativeAxes(relative, "sx", "sy", kSource, 482, 489, relativeX, relativeY);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CZoomCommand>(time, sx, sy, relativeX, relativeY, easing));
}

void CompileRotate(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    CVariant angle;
    // An omitted angle is the integer 0, not IntactValue() as for the axes of a move. With one
    // value to turn, a plain bool is enough for relative.
    angle.SetInt(0);
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kAny, "angle", &angle}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource, 519);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CRotateCommand>(time, angle, relative, easing));
}

// Takes a speed in place of a time, so there is no time check. The speed is either the word
// Instant or a number, and is told apart by the kind of the variant.
void CompileRotateDirective(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    float offset = 0;
    CVariant speed = MakeStringVariant("Instant");
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kFloat, "offset", &offset}, {kAny, "speed", &speed}});
    // For Instant the rate stays 0, which passes the finite test below; the node learns of the
    // mode from the flag, not from the rate.
    bool instant = false;
    double perSecond = 0;
    switch (speed.GetCode()) {
    case kTypeString:
        // The only string accepted; a number written as a string is refused as well.
        if (speed.GetString() != "Instant") CommandSyntaxError(kSource, 552);
        instant = true;
        break;
    // Floats and integers end up in the same double. A speed of 90 reaches the node as 0.9 per
    // tick, and 45.5 as 0.455.
    case kTypeFloat: perSecond = speed.GetFloat(); break;
    case kTypeInt: perSecond = speed.GetInt(); break;
    // Variants of other kinds, percentages included, are refused instead of being converted.
    default: CommandSyntaxError(kSource, 569);
    }
    // A turn that is not a finite number would make the angle NaN.
    if (!std::isfinite(perSecond) || !std::isfinite(offset)) CommandSyntaxError(kSource, 569);
    if (IsCheckOnly(state)) return;
    // Degrees per second become degrees per 10-ms tick.
    AppendTargeted(block, to, std::make_unique<CRotateDirectiveCommand>(instant, double(offset), perSecond * 0.01));
}

void CompileOpaque(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    // The default is a percent variant, and the value stays a variant up to the node, so the
    // command still sees which kind the script wrote.
    CVariant alpha = MakePercentVariant(100.0);
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kAny, "alpha", &alpha}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource, 599);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<COpaqueCommand>(time, easing, alpha, relative));
}

void CompileColor(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    uint32_t color = 0;
    // Accepted for old scripts; a colour change has no relative form.
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kColor, "color", &color}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource, 626);
    if (IsCheckOnly(state)) return;
    // The relative flag read above is left out here on purpose; it exists so that the key parses.
    AppendTargeted(block, to, std::make_unique<CColorCommand>(time, easing, color));
}

void CompileTempo(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CVariant to = DefaultTarget();
    int32_t time = 0;
    EasingFunction easing = nullptr;
    // Held as a percentage until the node is built; the default of 100 becomes the fraction 1.
    float tempo = 100;
    bool relative = false;
    ParseNamedArguments(state, arguments,
                        {{kDecorPathList, kKeyTo, &to}, {kInt, kKeyTime, &time}, {kEasing, kKeyStep, &easing},
                         {kPercent, "tempo", &tempo}, {kBool, kKeyRelative, &relative}});
    CheckCommandTime(time, kSource, 653);
    // Tested before the conversion, and in check-only mode too, because dividing a NaN or an
    // infinity would carry it into the node.
    if (!std::isfinite(tempo)) CommandSyntaxError(kSource, 660);
    if (IsCheckOnly(state)) return;
    AppendTargeted(block, to, std::make_unique<CTempoCommand>(time, easing, relative, PercentToFraction(tempo)));
}
} // namespace

// Binds each script word to its compiler. A command missing from this table is not registered
// here, even if its compiler exists above.
void RegisterActionCompilers() {
    static const std::pair<const char*, CommandCompiler> kCompilers[] = {
        {"Enter", CompileEnter},
        {"Exit", CompileExit},
        {"Delete", CompileDelete},
        {"Move", CompileMove},
        {"Zoom", CompileZoom},
        {"Rotate", CompileRotate},
        {"RotateDirective", CompileRotateDirective},
        {"Opaque", CompileOpaque},
        {"Shake", CompileShake},
        {"MoveShake", CompileMoveShake},
        {"MoveHermite", CompileMoveHermite},
        {"MoveBezier", CompileMoveBezier},
        {"MoveBSpline", CompileMoveBSpline},
        {"MoveHoming", CompileMoveHoming},
        {"Color", CompileColor},
        {"Tempo", CompileTempo},
    };
    // The names are string literals in a static table, so their pointers stay valid after this
    // function returns.
    for (const auto& [name, compiler] : kCompilers) RegisterCommandOutsideReady(name, compiler);
}
