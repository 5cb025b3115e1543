/*
 * Builds the marker, label and far-call nodes behind the plain factory functions of the header, so
 * callers need not include the node classes. The first three pass their arguments straight on,
 * while a far call first wraps its command and path as constant expressions.
 */
#include "game/adventure/compiler/AdvNodes.h"

#include "game/adventure/player/AdvMarkerExecutors.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/ExprNodes.h"

namespace {
// The type is taken from the value itself, so the two agree.
CExpression Constant(const CVariant& value) {
    return CExpression(value.GetType(), std::make_unique<CConstantExpr>(value));
}
} // namespace

std::unique_ptr<CCodeNode> MakePageStart(const CPath& script, int32_t version, const std::string& page, int32_t segment) {
    return std::make_unique<CAdvPageStart>(script, version, page, segment);
}

std::unique_ptr<CCodeNode> MakePageEnd(const CPath& script, int32_t version, const std::string& page, int32_t segment) {
    return std::make_unique<CAdvPageEnd>(script, version, page, segment);
}

std::unique_ptr<CCodeNode> MakeLabel(int32_t number) { return std::make_unique<CAdvLabel>(number); }

std::unique_ptr<CCodeNode> MakeFarCall(const CPath& script, const CCommand& call) {
    CVariant command;
    command.SetCommand(call);
    CVariant path;
    path.SetString(script.GetText());
    // The path is resolved already: an empty folder leaves it as it is.
    return std::make_unique<CFarCallStep>(Constant(command), Constant(path), std::string());
}
