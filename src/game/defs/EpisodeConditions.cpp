#include "game/defs/EpisodeConditions.h"

#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"

#include <algorithm>
#include <memory>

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

// One link of a chain "term && (term && (... && end))" that grows at its
// front, as a block's beginning does with every border and wait. The chain
// is walked, never recursed, to evaluate, print and free it, so it may be
// of any length.
struct CChainLink {
    CExpression term;
    std::shared_ptr<const CChainLink> next; // null at the last link
    CExpression end;                        // after the last link: what the chain began from
    ~CChainLink() {
        // Freed one link after another: a long chain would otherwise free
        // itself recursively.
        std::shared_ptr<const CChainLink> rest = std::move(next);
        while (rest && rest.use_count() == 1) {
            std::shared_ptr<const CChainLink> after = std::move(const_cast<CChainLink&>(*rest).next);
            rest = std::move(after);
        }
    }
};

bool TermHolds(const CExpression& condition, CScriptEnvironment& env) {
    CVariant value;
    condition.Evaluate(value, env);
    return value.GetBool();
}

class CConditionChain : public CExprNode {
public:
    explicit CConditionChain(std::shared_ptr<const CChainLink> first) : m_first(std::move(first)) {}
    std::string ToText() const override {
        std::string text;
        size_t links = 0;
        const CChainLink* link = m_first.get();
        for (; link->next; link = link->next.get(), ++links) text += "(" + link->term.ToText() + "&&";
        text += "(" + link->term.ToText() + "&&" + link->end.ToText() + ")";
        return text + std::string(links, ')');
    }
    CTypeInfo GetType(CScriptEnvironment&) const override { return CTypeInfo(kTypeBool); }
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment& env) const override {
        for (const CChainLink* link = m_first.get(); link; link = link->next.get()) {
            if (link->term.GetRoot()->HasSideEffect(env)) return true;
            if (!link->next && link->end.GetRoot()->HasSideEffect(env)) return true;
        }
        return false;
    }
    CNamedValue Evaluate(CScriptEnvironment& env) const override {
        CVariant result;
        result.SetBool(Holds(env));
        return CNamedValue::Temporary(std::move(result));
    }
    int32_t Kind() const override { return ExprKind::kEmbedded; }
    CExprNodePtr Clone() const override { return std::make_unique<CConditionChain>(m_first); }
    const std::shared_ptr<const CChainLink>& First() const { return m_first; }

private:
    // Each term in turn, as "&&" does: the first that fails decides.
    bool Holds(CScriptEnvironment& env) const {
        for (const CChainLink* link = m_first.get(); link; link = link->next.get()) {
            if (!TermHolds(link->term, env)) return false;
            if (!link->next) return TermHolds(link->end, env);
        }
        return true;
    }

    std::shared_ptr<const CChainLink> m_first;
};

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

CCondition InFrontOf(const CCondition& term, const CCondition& rest) {
    if (!term.Has() || !rest.Has()) return AllOf({&term, &rest});
    auto link = std::make_shared<CChainLink>();
    link->term = term.expression;
    // A chain grows by a link; its depth is that of its deepest term.
    int32_t restDepth = rest.depth;
    if (const auto* chain = dynamic_cast<const CConditionChain*>(rest.expression.GetRoot())) {
        link->next = chain->First();
        --restDepth;
    } else {
        link->end = rest.expression;
    }
    return Make(std::make_unique<CConditionChain>(std::move(link)), std::max(term.depth, restDepth) + 1);
}

CCondition CombineConditions(const CCondition& a, const CCondition& b) {
    if (!a.Has() && !b.Has()) return TrueCondition();
    return AllOf({&a, &b});
}
