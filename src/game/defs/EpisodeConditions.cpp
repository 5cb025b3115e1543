#include "game/defs/EpisodeConditions.h"

#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"

#include <algorithm>

namespace {
constexpr int32_t kNot = 3;
constexpr int32_t kAnd = 12;

CCondition Make(CExprNodePtr root, int32_t depth) {
    if (depth > kMaxConditionDepth) DefinitionSyntaxFault(kEpisodeSource, 389);
    CCondition condition;
    condition.expression = CExpression(CTypeInfo(kTypeBool), std::move(root));
    condition.depth = depth;
    return condition;
}

CExprNodePtr Share(const CCondition& condition) { return std::make_unique<CEmbeddedExpr>(condition.expression); }

CCondition Call(CScriptEnvironment& env, const char* name, std::vector<CVariant> arguments) {
    auto call = std::make_unique<CCallExpr>(name, std::string());
    std::vector<CTypeInfo> types;
    for (CVariant& argument : arguments) {
        types.push_back(argument.GetType());
        call->AddArgument(std::make_unique<CConstantExpr>(std::move(argument)));
    }
    // The progress built-ins come with the game module: a scene without them
    // cannot hold the campaign's conditions.
    if (env.GetFunctionType(CQualifiedName(name, std::string()), types).GetCode() != kTypeBool)
        DefinitionInternalFault(kEpisodeSource, 391);
    return Make(std::move(call), 1);
}
} // namespace

CCondition CompileCondition(CScriptEnvironment& env, const std::string& text) {
    CCondition condition;
    if (text.empty()) return condition;
    condition.expression = CompileExpressionText(env, text, false);
    RequireBoolValue(condition.expression);
    condition.expression = PlacedCondition(condition.expression);
    condition.depth = 1;
    return condition;
}

CCondition TrueCondition() {
    CVariant value;
    value.SetBool(true);
    return Make(std::make_unique<CConstantExpr>(value), 1);
}

CCondition CallCondition(CScriptEnvironment& env, const char* name, const std::string& id) {
    CVariant text;
    text.SetString(id);
    return Call(env, name, {text});
}

CCondition CallCondition(CScriptEnvironment& env, const char* name, const std::string& id, int32_t turns) {
    CVariant text, count;
    text.SetString(id);
    count.SetInt(turns);
    return Call(env, name, {text, count});
}

CCondition NotCondition(const CCondition& condition) {
    if (!condition.Has()) return condition;
    return Make(std::make_unique<CUnaryExpr>(kNot, Share(condition)), condition.depth + 1);
}

CCondition AllOf(const std::vector<const CCondition*>& terms) {
    std::vector<const CCondition*> present;
    for (const CCondition* term : terms) {
        if (term && term->Has()) present.push_back(term);
    }
    if (present.empty()) return CCondition();
    if (present.size() == 1) return *present.front();
    int32_t depth = 0;
    for (const CCondition* term : present) depth = std::max(depth, term->depth);
    auto chain = std::make_unique<CBinaryExpr>(kAnd, Share(*present[0]), Share(*present[1]));
    for (size_t i = 2; i < present.size(); ++i) chain->Append(kAnd, Share(*present[i]));
    return Make(std::move(chain), depth + 1);
}

CCondition CombineConditions(const CCondition& a, const CCondition& b) {
    if (!a.Has() && !b.Has()) return TrueCondition();
    return AllOf({&a, &b});
}
