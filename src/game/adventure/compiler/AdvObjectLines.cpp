// The lines that put, change, move and remove the field's objects, in their
// three forms: "@" instructions, @action lines and @flip lines.
#include "core/CExtendedLexer.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/steps/HostSteps.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvFieldChecks.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "game/adventure/player/AdvFlipExecutors.h"
#include "game/adventure/player/AdvMarkerExecutors.h"
#include "game/adventure/player/AdvObjectExecutors.h"
#include "script/runtime/CScriptProgram.h"
#include "script/runtime/ControlFlowNodes.h"

#include <string_view>
#include <unordered_map>

CVariant AdvText(const std::string& text) {
    CVariant value;
    value.SetString(text);
    return value;
}
// Returns a shared value for a fixed word, made on its first use in each thread. The map's key is
// a view and does not own its characters, so the word must outlive the thread's map: pass string
// literals, not the c_str() of a temporary. The reference stays valid while other words are added,
// since an unordered_map does not move its elements on a rehash.
const CVariant& AdvWord(const char* word) {
    thread_local std::unordered_map<std::string_view, CVariant> s_words;
    // The lookup goes by content, so two literals with the same text share one entry; added is
    // true only on the first call, when the empty value still has to be filled.
    auto [entry, added] = s_words.try_emplace(word);
    if (added) entry->second = AdvText(word);
    return entry->second;
}
CVariant AdvInt(int32_t number) {
    CVariant value;
    value.SetInt(number);
    return value;
}
CVariant AdvPercent(double percent) {
    CVariant value;
    value.SetPercent(percent);
    return value;
}
CVariant AdvBool(bool flag) {
    CVariant value;
    value.SetBool(flag);
    return value;
}
CVariant AdvColor(uint32_t argb) {
    CVariant value;
    value.SetColor(argb);
    return value;
}

namespace {
// Errors of flip lines are reported under the shared unit, those of @action lines and instructions
// under units of their own.
constexpr int kAction = AdvUnit::kActionLines;
constexpr int kFlip = AdvUnit::kShared;
constexpr int kTop = AdvUnit::kInstructions;

bool IsText(const CVariant& value, const char* text) {
    return value.GetCode() == kTypeString && value.GetString() == text;
}

CCommand Instant() { return CCommand("Instant"); }
} // namespace

// L, C and R pass at once; every other value goes to the reader, whose result is dropped, so the
// call serves as a check alone.
void CheckFieldX(const CVariant& x) {
    if (IsText(x, "L") || IsText(x, "C") || IsText(x, "R")) return;
    ReadHorizontalPosition(x);
}

// The error names the page unit whichever form of line asked, so its position does not tell page,
// action and flip lines apart.
void CheckFieldZ(const CVariant& z) {
    if (IsText(z, "Intact") || z.GetCode() == kTypeInt) return;
    AdvSyntaxError(AdvUnit::kPage, 65, "z must be \"Intact\" or an integer");
}

void CheckFieldOrigin(const CVariant& ox, const CVariant& oy) {
    if (!IsText(ox, "Default")) ReadHorizontalAnchor(ox);
    if (!IsText(oy, "Default")) ReadVerticalAnchor(oy);
}

// Wraps a single change in a flip of its own. For time 500 the page gets four nodes: begin,
// change, start, skip. For time 0 it gets the change alone, and effect and easing go unused. The
// caller must have rejected a negative time, which would take the four-node way here.
void AppendImplicitFlip(CAdvScript& script, CCodeBlock& page, std::unique_ptr<CCodeNode> change, const CCommand& effect,
                        int32_t time, EasingFunction easing) {
    if (time == 0) {
        script.Append(page, std::move(change));
        return;
    }
    script.Append(page, std::make_unique<CAdvFlipBegin>());
    script.Append(page, std::move(change));
    script.Append(page, std::make_unique<CAdvFlipStart>(effect, time, easing));
    // The 0 goes with a flip that has no message nodes between start and skip; Flip passes 1 when
    // it has them.
    script.Append(page, std::make_unique<CAdvFlipSkip>(0, CCommand("Fade")));
}

// Gives back what a background node can take: a colour as it is, a file name resolved to its path,
// or a class name the story knows. A name that fails is reported at classLine, while a value that
// is neither colour nor text is an internal error at kindLine.
CVariant ResolveBackground(CAdvScript& script, const CVariant& value, int unit, int classLine, int kindLine) {
    if (value.GetCode() == kTypeColor) return value;
    if (value.GetCode() != kTypeString) AdvInternalError(unit, kindLine, "a background is a colour or a text");
    const std::string& text = value.GetString();
    if (NamesFile(text)) return AdvText(script.ResolveTyped(CAdvScript::kBack, text, unit, classLine));
    if (!script.Story().IsBackClass(text)) AdvSyntaxError(unit, classLine, "\"" + text + "\" is no background class");
    return value;
}

namespace {
// ---- back ----------------------------------------------------------------------

struct CPlacement {
    CVariant x, y, z, ox, oy;
};

void CheckPlacement(const CPlacement& p, bool withZ) {
    CheckFieldX(p.x);
    ReadVerticalPosition(p.y);
    if (withZ) CheckFieldZ(p.z);
    CheckFieldOrigin(p.ox, p.oy);
}

// A background line's arguments; flip lines take no effect, time or step.
struct CBack {
    CVariant obj = AdvText(""), effect = AdvWord("Fade");
    CPlacement p{AdvWord("Center"), AdvWord("Middle"), {}, AdvWord("Default"), AdvWord("Default")};
    int32_t time = 500;
    EasingFunction step = EaseLinear;

    // ReadAdvArgument writes into the members through these pointers, over the defaults set above.
    // With timed false, effect, time and step are entered with kEnd in place of a kind, and their
    // members keep those defaults.
    CBack(CAdvScript& s, const CCommand& arguments, bool timed) {
        const EAdvArg value = timed ? EAdvArg::kValue : EAdvArg::kEnd;
        s.ReadAdvArgument(arguments, {{EAdvArg::kValue, "obj", &obj}, {EAdvArg::kValue, "x", &p.x},
                                      {EAdvArg::kValue, "y", &p.y}, {EAdvArg::kValue, "ox", &p.ox},
                                      {EAdvArg::kValue, "oy", &p.oy}, {value, "effect", &effect},
                                      {timed ? EAdvArg::kInt : EAdvArg::kEnd, "time", &time},
                                      {timed ? EAdvArg::kEasing : EAdvArg::kEnd, "step", &step}});
    }
};

// The checks stand before the first append, so a faulty line leaves no half-built flip in the
// page. The node only sets the background; effect, time and step go to the implicit flip around
// it.
void PageBack(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CBack b(s, arguments, true);
    b.obj = ResolveBackground(s, b.obj, kTop, 267, 272);
    const CCommand flip = s.ParseFlipEffect(b.effect);
    if (b.time < 0) AdvSyntaxError(kTop, 277, "time must not be negative");
    CheckPlacement(b.p, false);
    AppendImplicitFlip(s, page, std::make_unique<CAdvBackSet>(b.obj, b.p.x, b.p.y, b.p.ox, b.p.oy), flip, b.time, b.step);
}

// Here the node itself carries the effect, time and curve, and no flip nodes are put around it.
// The effect is therefore read by ParseActionEffect, not ParseFlipEffect.
void ActionBack(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CBack b(s, arguments, true);
    b.obj = ResolveBackground(s, b.obj, kAction, 65, 70);
    const CCommand action = s.ParseActionEffect(b.effect);
    if (b.time < 0) AdvSyntaxError(kAction, 75, "time must not be negative");
    CheckPlacement(b.p, false);
    s.Append(page, std::make_unique<CAdvBackAction>(b.obj, b.p.x, b.p.y, b.p.ox, b.p.oy, action, b.time, b.step));
}

// Appends only the change, because Flip puts the begin and start nodes around all the changes of
// its block.
void FlipBack(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CBack b(s, arguments, false);
    b.obj = ResolveBackground(s, b.obj, AdvUnit::kShared, 564, 569);
    CheckPlacement(b.p, false);
    s.Append(page, std::make_unique<CAdvBackSet>(b.obj, b.p.x, b.p.y, b.p.ox, b.p.oy));
}

// ---- char and sprite -----------------------------------------------------------

// The form of a character or sprite line: which unit and lines report.
struct CFigureLines {
    // Callers fill these fields by position in braces, so a field added or moved here shifts the
    // numbers of every caller. Sprites pass 0 for undefinedId and classWithoutId, which
    // CheckSprite does not read.
    int unit;
    int noName;       // 0: an empty name is let through
    int undefinedId;
    int undefinedClass;
    int classWithoutId;
    int negativeTime;
};

// The character forms set obj to Default before reading, so for a character an empty obj has to be
// written out in the line, while for a sprite it is what a line without obj gives.
struct CFigure {
    std::string name, id, obj;
    CPlacement p{AdvWord("Intact"), AdvWord("Intact"), AdvWord("Intact"), AdvWord("Default"), AdvWord("Default")};
    CVariant effect = AdvWord("Fade");
    int32_t time = 500;
    EasingFunction step = EaseLinear;
};

enum class EForm { kPage, kAction, kFlip };

void ReadFigure(CAdvScript& s, const CCommand& arguments, CFigure& f, bool character, EForm form) {
    const bool timed = form != EForm::kFlip;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &f.name},
                                  {character ? EAdvArg::kString : EAdvArg::kEnd, "id", &f.id},
                                  {EAdvArg::kString, "obj", &f.obj}, {EAdvArg::kValue, "x", &f.p.x},
                                  {EAdvArg::kValue, "y", &f.p.y}, {EAdvArg::kValue, "z", &f.p.z},
                                  {EAdvArg::kValue, "ox", &f.p.ox}, {EAdvArg::kValue, "oy", &f.p.oy},
                                  {timed ? EAdvArg::kValue : EAdvArg::kEnd, "effect", &f.effect},
                                  {EAdvArg::kInt, "time", &f.time}, {EAdvArg::kEasing, "step", &f.step}});
}

// Names, the character, the picture or class: the checks every form of
// char runs in its own order of lines.
void CheckCharacter(CAdvScript& s, CFigure& f, const CFigureLines& lines) {
    // Runs before the test for a missing name, so an id alone is enough: id "hero" with no name
    // puts the object under the name "hero".
    if (f.name.empty()) f.name = f.id;
    if (f.name.empty() && lines.noName) AdvSyntaxError(lines.unit, lines.noName, "char needs a name or an id");
    if (!f.id.empty() && !s.Story().IsCharacter(f.id)) AdvSyntaxError(lines.unit, lines.undefinedId, "\"" + f.id + "\" is no character");
    // A file name is replaced by its resolved path and needs no id. An empty obj stays empty,
    // which FigureSet and ActionFigure later turn into an effect on the name alone.
    if (NamesFile(f.obj)) {
        f.obj = s.ResolveTyped(CAdvScript::kChar, f.obj, lines.unit, lines.undefinedClass);
    } else if (!f.obj.empty()) {
        // Classes are looked up per character, so without an id there is nothing to look the class
        // up in.
        if (f.id.empty()) AdvSyntaxError(lines.unit, lines.classWithoutId, "the character class \"" + f.obj + "\" needs an id");
        if (!s.Story().IsCharClass(f.id, f.obj))
            AdvSyntaxError(lines.unit, lines.undefinedClass, "\"" + f.obj + "\" is no class of the character " + f.id);
    }
}

// A sprite has no id to borrow a name from, so an empty name is an error in all three forms. Its
// classes are looked up by their name alone, and obj may stay empty as for a character.
void CheckSprite(CAdvScript& s, CFigure& f, const CFigureLines& lines) {
    if (f.name.empty()) AdvSyntaxError(lines.unit, lines.noName, "sprite needs a name");
    if (NamesFile(f.obj)) {
        f.obj = s.ResolveTyped(CAdvScript::kSprite, f.obj, lines.unit, lines.undefinedClass);
    } else if (!f.obj.empty() && !s.Story().IsSpriteClass(f.obj)) {
        AdvSyntaxError(lines.unit, lines.undefinedClass, "\"" + f.obj + "\" is no sprite class");
    }
}

// Picks the node for the page and flip forms. With an empty obj nothing new is put up: the name
// gets the Instant effect with time 0, the same node the page and flip deletes append, and the
// placement is not passed on.
std::unique_ptr<CCodeNode> FigureSet(const CFigure& f, bool character) {
    if (f.obj.empty()) return std::make_unique<CAdvNodeEffect>(f.name, Instant(), 0, EaseLinear);
    if (character) return std::make_unique<CAdvCharSet>(f.name, f.id, f.obj, f.p.x, f.p.y, f.p.z, f.p.ox, f.p.oy);
    return std::make_unique<CAdvSpriteSet>(f.name, f.obj, f.p.x, f.p.y, f.p.z, f.p.ox, f.p.oy);
}

template <bool kCharacter>
void PageFigure(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CFigure f;
    // Set before reading, so a character line without obj asks for the class Default and therefore
    // needs an id.
    if (kCharacter) f.obj = "Default";
    ReadFigure(s, arguments, f, kCharacter, EForm::kPage);
    if (kCharacter)
        CheckCharacter(s, f, {kTop, 331, 335, 349, 353, 366});
    else
        CheckSprite(s, f, {kTop, 418, 0, 430, 0, 442});
    CheckPlacement(f.p, true);
    const CCommand flip = s.ParseFlipEffect(f.effect);
    if (f.time < 0) AdvSyntaxError(kTop, kCharacter ? 366 : 442, "time must not be negative");
    AppendImplicitFlip(s, page, FigureSet(f, kCharacter), flip, f.time, f.step);
}

// Works as PageFigure does, but the node carries effect and time itself. For characters noName is
// 0, so a line that gives a picture file may lack both name and id.
template <bool kCharacter>
void ActionFigure(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CFigure f;
    if (kCharacter) f.obj = "Default";
    ReadFigure(s, arguments, f, kCharacter, EForm::kAction);
    if (kCharacter)
        CheckCharacter(s, f, {kAction, 0, 121, 135, 139, 152});
    else
        CheckSprite(s, f, {kAction, 190, 0, 201, 0, 213});
    CheckPlacement(f.p, true);
    const CCommand action = s.ParseActionEffect(f.effect);
    if (f.time < 0) AdvSyntaxError(kAction, kCharacter ? 152 : 213, "time must not be negative");
    // An empty obj sends the effect to the name alone, with the same node ActionDelete appends.
    if (f.obj.empty()) {
        s.Append(page, std::make_unique<CAdvNodeEffect>(f.name, action, f.time, f.step));
    } else if (kCharacter) {
        s.Append(page, std::make_unique<CAdvCharAction>(f.name, f.id, f.obj, f.p.x, f.p.y, f.p.z, f.p.ox, f.p.oy,
                                                        action, f.time, f.step));
    } else {
        s.Append(page, std::make_unique<CAdvSpriteAction>(f.name, f.obj, f.p.x, f.p.y, f.p.z, f.p.ox, f.p.oy, action,
                                                          f.time, f.step));
    }
}

// Ends in the same FigureSet nodes as the page form, but bare: the flip block around the line
// supplies begin and start.
template <bool kCharacter>
void FlipFigure(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CFigure f;
    if (kCharacter) f.obj = "Default";
    // Flip lines take no effect, time or step: those belong to the flip.
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &f.name},
                                  {kCharacter ? EAdvArg::kString : EAdvArg::kEnd, "id", &f.id},
                                  {EAdvArg::kString, "obj", &f.obj}, {EAdvArg::kValue, "x", &f.p.x},
                                  {EAdvArg::kValue, "y", &f.p.y}, {EAdvArg::kValue, "z", &f.p.z},
                                  {EAdvArg::kValue, "ox", &f.p.ox}, {EAdvArg::kValue, "oy", &f.p.oy}});
    if (kCharacter)
        CheckCharacter(s, f, {kFlip, 608, 612, 626, 630, 0});
    else
        CheckSprite(s, f, {kFlip, 669, 0, 680, 0, 0});
    CheckPlacement(f.p, true);
    s.Append(page, FigureSet(f, kCharacter));
}

// ---- delete and depth ----------------------------------------------------------

void PageDelete(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    CVariant effect = AdvWord("Fade");
    int32_t time = 500;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}, {EAdvArg::kValue, "effect", &effect},
                                  {EAdvArg::kInt, "time", &time}, {EAdvArg::kEasing, "step", &step}});
    const CCommand flip = s.ParseFlipEffect(effect);
    if (time < 0) AdvSyntaxError(kTop, 703, "time must not be negative");
    // The removal is instant and sits inside the flip, so what takes time is the transition; with
    // time 0 the removal stands alone.
    AppendImplicitFlip(s, page, std::make_unique<CAdvNodeEffect>(name, Instant(), 0, EaseLinear), flip, time, step);
}

void ActionDelete(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    CVariant effect = AdvWord("Fade");
    int32_t time = 500;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}, {EAdvArg::kValue, "effect", &effect},
                                  {EAdvArg::kInt, "time", &time}, {EAdvArg::kEasing, "step", &step}});
    const CCommand action = s.ParseActionEffect(effect);
    if (time < 0) AdvSyntaxError(kAction, 245, "time must not be negative");
    // Here the effect itself runs for the given time, since no flip surrounds an action line.
    s.Append(page, std::make_unique<CAdvNodeEffect>(name, action, time, step));
}

void FlipDelete(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}});
    s.Append(page, std::make_unique<CAdvNodeEffect>(name, Instant(), 0, EaseLinear));
}

// Spells out the sequence of AppendImplicitFlip, because the depth command must go through
// AppendLabeled with the object's path while that function uses plain Append. A change to the flip
// sequence has to be made in both.
void PageDepth(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    int32_t z = 0;
    bool relative = false;
    CVariant effect = AdvWord("Fade");
    int32_t time = 500;
    EasingFunction step = EaseLinear;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}, {EAdvArg::kInt, "z", &z},
                                  {EAdvArg::kBool, "relative", &relative}, {EAdvArg::kValue, "effect", &effect},
                                  {EAdvArg::kInt, "time", &time}, {EAdvArg::kEasing, "step", &step}});
    const CCommand flip = s.ParseFlipEffect(effect);
    // The sign of time is not checked here: the flip executors own it.
    if (time == 0) {
        s.AppendLabeled(page, FieldPath(name), std::make_unique<CSetDepthCommand>(z, relative));
        return;
    }
    s.Append(page, std::make_unique<CAdvFlipBegin>());
    s.AppendLabeled(page, FieldPath(name), std::make_unique<CSetDepthCommand>(z, relative));
    s.Append(page, std::make_unique<CAdvFlipStart>(flip, time, step));
    s.Append(page, std::make_unique<CAdvFlipSkip>(0, CCommand("Fade")));
}

// Serves both the action and the flip table, as a depth change in a block takes no effect or time.
void BlockDepth(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    int32_t z = 0;
    bool relative = false;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}, {EAdvArg::kInt, "z", &z},
                                  {EAdvArg::kBool, "relative", &relative}});
    s.AppendLabeled(page, FieldPath(name), std::make_unique<CSetDepthCommand>(z, relative));
}

// ---- motions -------------------------------------------------------------------

enum class EMotion { kMove, kZoom, kRotate, kOpaque };

// One body for twelve handlers, four motions in three forms. kMotion picks the argument names, the
// defaults and the command; kForm picks the timing: a page motion is followed by a wait, an action
// motion is not, and a flip motion has time 0.
template <EMotion kMotion, EForm kForm>
void Motion(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    // An omitted target means angle 0, opacity 100% or, for move and zoom, Intact. Only those last
    // two use b.
    CVariant a = kMotion == EMotion::kRotate ? AdvInt(0) : kMotion == EMotion::kOpaque ? AdvPercent(100) : AdvWord("Intact");
    CVariant b = AdvWord("Intact");
    bool relative = false;
    int32_t time = kForm == EForm::kFlip ? 0 : 500;
    EasingFunction step = EaseLinear;
    const char* first = kMotion == EMotion::kMove ? "x" : kMotion == EMotion::kZoom ? "sx" : kMotion == EMotion::kRotate ? "angle" : "alpha";
    const bool pair = kMotion == EMotion::kMove || kMotion == EMotion::kZoom;
    const bool timed = kForm != EForm::kFlip;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}, {EAdvArg::kValue, first, &a},
                                  {pair ? EAdvArg::kValue : EAdvArg::kEnd, kMotion == EMotion::kMove ? "y" : "sy", &b},
                                  {EAdvArg::kBool, "relative", &relative},
                                  {timed ? EAdvArg::kInt : EAdvArg::kEnd, "time", &time},
                                  {timed ? EAdvArg::kEasing : EAdvArg::kEnd, "step", &step}});
    // Indexed by the value of EMotion, so the entries must keep the order move, zoom, rotate,
    // opaque.
    static constexpr int kPageLines[] = {742, 775, 805, 834};
    static constexpr int kActionLines[] = {274, 305, 333, 361};
    std::unique_ptr<CCodeNode> command;
    // Flip lines move before the transition starts: no time, no curve.
    EasingFunction curve = kForm == EForm::kFlip ? nullptr : step;
    // The targets are only checked here and the results dropped; the commands below get the values
    // as written. A bad target is thus reported ahead of a negative time.
    switch (kMotion) {
    case EMotion::kMove:
        ReadHorizontalPosition(a);
        ReadVerticalPosition(b);
        break;
    case EMotion::kZoom:
        ReadZoomTargetX(a);
        ReadZoomTargetY(b);
        break;
    case EMotion::kRotate: ReadAngleTarget(a); break;
    case EMotion::kOpaque: ReadOpacityTarget(a); break;
    }
    // Cannot happen in a flip line, whose time stays 0. The second report below is for action
    // lines only, which relies on AdvSyntaxError not returning.
    if (time < 0) {
        const int index = static_cast<int>(kMotion);
        if (kForm == EForm::kPage) AdvSyntaxError(kTop, kPageLines[index], "time must not be negative");
        AdvSyntaxError(kAction, kActionLines[index], "time must not be negative");
    }
    switch (kMotion) {
    // The one relative flag is passed for both axes, so a line cannot make x relative and y
    // absolute.
    case EMotion::kMove: command = std::make_unique<CMoveCommand>(time, a, b, relative, relative, 1, false, curve); break;
    case EMotion::kZoom: command = std::make_unique<CZoomCommand>(time, a, b, relative, relative, curve); break;
    case EMotion::kRotate: command = std::make_unique<CRotateCommand>(time, a, relative, curve); break;
    case EMotion::kOpaque: command = std::make_unique<COpaqueCommand>(time, curve, a, relative); break;
    }
    s.AppendLabeled(page, FieldPath(name), std::move(command));
    // Holds the page for the length of the motion before the next line goes on: time 500 gives a
    // wait of 500. Action motions leave this out, so they can overlap.
    if (kForm == EForm::kPage) s.Append(page, std::make_unique<CWaitStepNode>(time));
}

// ---- request -------------------------------------------------------------------

void Request(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    std::string name;
    CCommand order;
    s.ReadAdvArgument(arguments, {{EAdvArg::kString, "name", &name}, {EAdvArg::kCommand, "order", &order}});
    // The path is written out here and not taken from FieldPath: the name "door" gives
    // "Space/Field/door".
    s.Append(page, std::make_unique<CRequestStep>(AdvText("Space/Field/" + name), order));
}
} // namespace

// Fills the tables in place; the array must have an entry for each EAdvTable value used here.
// Assigning by word replaces an earlier handler of that word without notice, so a word must be new
// to its table.
void RegisterAdvObjectLines(AdvLineTable tables[3]) {
    AdvLineTable& top = tables[static_cast<int>(EAdvTable::kInstruction)];
    AdvLineTable& flip = tables[static_cast<int>(EAdvTable::kFlip)];
    AdvLineTable& action = tables[static_cast<int>(EAdvTable::kAction)];
    top["back"] = PageBack;
    action["back"] = ActionBack;
    flip["back"] = FlipBack;
    top["char"] = PageFigure<true>;
    action["char"] = ActionFigure<true>;
    flip["char"] = FlipFigure<true>;
    top["sprite"] = PageFigure<false>;
    action["sprite"] = ActionFigure<false>;
    flip["sprite"] = FlipFigure<false>;
    top["delete"] = PageDelete;
    action["delete"] = ActionDelete;
    flip["delete"] = FlipDelete;
    top["depth"] = PageDepth;
    action["depth"] = BlockDepth;
    flip["depth"] = BlockDepth;
    top["move"] = Motion<EMotion::kMove, EForm::kPage>;
    top["zoom"] = Motion<EMotion::kZoom, EForm::kPage>;
    top["rotate"] = Motion<EMotion::kRotate, EForm::kPage>;
    top["opaque"] = Motion<EMotion::kOpaque, EForm::kPage>;
    action["move"] = Motion<EMotion::kMove, EForm::kAction>;
    action["zoom"] = Motion<EMotion::kZoom, EForm::kAction>;
    action["rotate"] = Motion<EMotion::kRotate, EForm::kAction>;
    action["opaque"] = Motion<EMotion::kOpaque, EForm::kAction>;
    flip["move"] = Motion<EMotion::kMove, EForm::kFlip>;
    flip["zoom"] = Motion<EMotion::kZoom, EForm::kFlip>;
    flip["rotate"] = Motion<EMotion::kRotate, EForm::kFlip>;
    flip["opaque"] = Motion<EMotion::kOpaque, EForm::kFlip>;
    for (AdvLineTable* table : {&top, &flip, &action}) (*table)["request"] = Request;
}
