/*
 * Turns the values a Create reader has parsed into instructions in a code block.
 * CompileCreateCommon checks the name and motion values first, hands the prototype to a create
 * command, stores the behaviour flags on it, and then appends commands for values that differ from
 * their defaults. The two helpers compare type as well as number when deciding what is a default.
 * A failed check ends in CreateSyntaxError, which does not return.
 */
#include "stage/create/CreateCommon.h"

#include "decor/CDecor.h"
#include "stage/create/CCreateDecorCommand.h"
#include "script/runtime/CScriptProgram.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"

namespace {
bool IsInt(const CVariant& value, int32_t number) { return value.IsInt() && value.GetInt() == number; }
// The type must match too: an integer 100 is not the percent 100, so it would not count as the
// default.
bool IsPercent(const CVariant& value, double number) {
    return value.GetCode() == kTypePercent && value.GetFloat() == number;
}
} // namespace

void CreateSyntaxError(int line) { CommandSyntaxError(kCreateReaders, line); }

void CompileCreateCommon(CCompileState& state, CCodeBlock& block, std::unique_ptr<CDecor> prototype,
                         const CCreateCommon& c, CCodeBlock* extra) {
    if (c.name.empty()) CreateSyntaxError(542);
    // The values the motion commands would refuse are refused here, with
    // their errors.
    ReadHorizontalPosition(c.x);
    ReadVerticalPosition(c.y);
    ReadZoomTargetX(c.sx);
    ReadZoomTargetY(c.sy);
    ReadAngleTarget(c.angle);
    ReadOpacityTarget(c.alpha);
    ReadHorizontalAnchor(c.ox);
    ReadVerticalAnchor(c.oy);
    prototype->SetVersion(state.version);
    // Taken before ownership moves into the create command, because the setters below still have
    // to reach the object.
    CDecor& decor = *prototype;
    AppendUntargeted(block, std::make_unique<CCreateDecorCommand>(c.name, std::move(prototype)));

    if (c.propagation.GetCode() == kTypeString) CreateSyntaxError(569);
    if (c.propagation.GetCode() != kTypeBool) CreateSyntaxError(594);
    const bool propagate = c.propagation.GetBool();
    decor.SetPropagation(propagate, propagate, propagate, propagate);

    bool follow = true;
    if (c.follow.GetCode() == kTypeBool) {
        // A plain false is refused; "NoTempo" is the one value that turns follow off.
        if (!c.follow.GetBool()) CreateSyntaxError(608);
    } else if (c.follow.GetCode() == kTypeString) {
        if (c.follow.GetString() != "NoTempo") CreateSyntaxError(614);
        follow = false;
    } else {
        CreateSyntaxError(618);
    }
    decor.SetFollow(follow);

    static const char* const kHitModes[] = {"None", "Rect", "Ellipse", "Detail"};
    // Codes are 1-based so that 0 can mean no match: "Rect" gives 2.
    int32_t hit = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (c.hit == kHitModes[i]) hit = i + 1;
    }
    if (hit == 0) CreateSyntaxError(630);
    decor.SetHitMode(hit);
    decor.SetSilent(c.silent);

    if (extra) block.AppendBlock(*extra);

    const CVariant target = MakeStringVariant(c.name);
    // Coordinates go in pairs: x 20 with y 0 appends one move carrying both.
    if (!IsInt(c.ox, 0) || !IsInt(c.oy, 0))
        AppendTargeted(block, target, std::make_unique<CSetOriginCommand>(c.ox, c.oy, false));
    if (!IsInt(c.x, 0) || !IsInt(c.y, 0))
        AppendTargeted(block, target, std::make_unique<CMoveCommand>(0, c.x, c.y, false, false, 1, false, nullptr));
    if (!IsPercent(c.sx, 100) || !IsPercent(c.sy, 100))
        AppendTargeted(block, target, std::make_unique<CZoomCommand>(0, c.sx, c.sy, false, false, nullptr));
    if (!IsInt(c.angle, 0)) AppendTargeted(block, target, std::make_unique<CRotateCommand>(0, c.angle, false, nullptr));
    if (!IsPercent(c.alpha, 100))
        AppendTargeted(block, target, std::make_unique<COpaqueCommand>(0, nullptr, c.alpha, false));
    // The script's percentage becomes a factor: 50 gives 0.5.
    if (c.tempo != 100)
        AppendTargeted(block, target, std::make_unique<CTempoCommand>(0, nullptr, false, c.tempo * 0.01));
}
