/*
 * Builds the far-call and thread-creation steps from values already known. The far call takes its
 * command and script path as expressions, so both are wrapped as constants first; the thread step
 * takes them directly.
 */
#include "game/adventure/player/AdvSteps.h"

#include "decor/steps/HostSteps.h"
#include "script/compiler/CompilerSteps.h"
#include "script/runtime/ExprNodes.h"

namespace {
// The expression's type is read from the value itself, so the two agree.
CExpression ConstantExpression(const CVariant& value) {
    return CExpression(value.GetType(), std::make_unique<CConstantExpr>(value));
}
} // namespace

std::unique_ptr<CCodeNode> MakeAdvFarCall(const CPath& script, const CCommand& call) {
    return std::make_unique<CFarCallStep>(ConstantExpression(MakeCommandVariant(call)),
                                          ConstantExpression(MakeStringVariant(script.GetText())), std::string());
}

std::unique_ptr<CCodeNode> MakeAdvThread(const std::string& name, const CPath& script, const CCommand& call) {
    return std::make_unique<CThreadCreateStep>(name, script, call);
}
