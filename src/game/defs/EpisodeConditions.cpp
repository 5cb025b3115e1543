#include "game/defs/EpisodeConditions.h"

#include "game/defs/DefinitionErrors.h"
#include "game/defs/DefinitionPaths.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>

namespace {
constexpr int32_t kNot = 3;

CCondition MakeShared(std::shared_ptr<const CExprNode> root, int32_t depth) {
    if (depth > kMaxConditionDepth)
        DefinitionSyntaxFault(kEpisodeSource, 389,
                              "the condition nests more than " + std::to_string(kMaxConditionDepth) + " deep");
    CCondition condition;
    condition.expression = CExpression::Shared(CTypeInfo(kTypeBool), std::move(root));
    condition.depth = depth;
    return condition;
}

CCondition Make(CExprNodePtr root, int32_t depth) {
    return MakeShared(std::shared_ptr<const CExprNode>(std::move(root)), depth);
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

// A call of one of the game's progress built-ins with a constant id (and a
// number of turns), as every episode's mission and event adds one. Tens of
// thousands of them sit in one file's conditions, so the node keeps only
// the name and the arguments; the call node, with its argument nodes and
// binding caches, is made the first time the condition is run or printed.
constexpr const char* kProgressNames[] = {"IsEventClear", "IsMissionClear", "IsMissionValid", "IsEventClearElapse",
                                          "IsMissionClearElapse"};

class CProgressCall : public CExprNode {
public:
    CProgressCall(uint8_t name, std::string id, int32_t turns, bool hasTurns)
        : m_id(std::move(id)), m_turns(turns), m_name(name), m_hasTurns(hasTurns) {}
    std::string ToText() const override { return Call().ToText(); }
    CTypeInfo GetType(CScriptEnvironment&) const override { return CTypeInfo(kTypeBool); }
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment& env) const override { return Call().HasSideEffect(env); }
    CNamedValue Evaluate(CScriptEnvironment& env) const override { return Call().Evaluate(env); }
    int32_t Kind() const override { return ExprKind::kEmbedded; }
    CExprNodePtr Clone() const override { return std::make_unique<CProgressCall>(m_name, m_id, m_turns, m_hasTurns); }

private:
    const CCallExpr& Call() const {
        if (!m_call) {
            auto call = std::make_unique<CCallExpr>(kProgressNames[m_name], std::string());
            CVariant id;
            id.SetString(m_id);
            call->AddArgument(std::make_unique<CConstantExpr>(std::move(id)));
            if (m_hasTurns) {
                CVariant turns;
                turns.SetInt(m_turns);
                call->AddArgument(std::make_unique<CConstantExpr>(std::move(turns)));
            }
            m_call = std::move(call);
        }
        return *m_call;
    }

    std::string m_id;
    int32_t m_turns;
    uint8_t m_name; // in kProgressNames
    bool m_hasTurns;
    mutable std::unique_ptr<CCallExpr> m_call;
};

// Terms joined left to right with "&&", printed as the script's own chain
// "((a&&b)&&c)" prints; the first term that fails decides. A block of
// any number of items joins into one of these, a term each.
class CConditionAll : public CExprNode {
public:
    explicit CConditionAll(std::vector<CExpression> terms) : m_terms(std::move(terms)) {}
    std::string ToText() const override {
        std::string text(m_terms.size() - 1, '(');
        text += m_terms[0].ToText();
        for (size_t i = 1; i < m_terms.size(); ++i) text += "&&" + m_terms[i].ToText() + ")";
        return text;
    }
    CTypeInfo GetType(CScriptEnvironment&) const override { return CTypeInfo(kTypeBool); }
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment& env) const override {
        return std::any_of(m_terms.begin(), m_terms.end(),
                           [&](const CExpression& term) { return term.GetRoot()->HasSideEffect(env); });
    }
    CNamedValue Evaluate(CScriptEnvironment& env) const override {
        CVariant result;
        result.SetBool(std::all_of(m_terms.begin(), m_terms.end(),
                                   [&](const CExpression& term) { return TermHolds(term, env); }));
        return CNamedValue::Temporary(std::move(result));
    }
    int32_t Kind() const override { return ExprKind::kEmbedded; }
    CExprNodePtr Clone() const override { return std::make_unique<CConditionAll>(m_terms); }

private:
    std::vector<CExpression> m_terms; // two or more
};


CCondition Call(CScriptEnvironment& env, const char* name, const std::string& id, int32_t turns, bool hasTurns) {
    // The progress built-ins come with the game module: a scene without them
    // cannot hold the campaign's conditions.
    // Plain types live for the run: the argument lists are made once.
    static const std::vector<CTypeInfo> kIdOnly{CTypeInfo(kTypeString)};
    static const std::vector<CTypeInfo> kIdAndTurns{CTypeInfo(kTypeString), CTypeInfo(kTypeInt)};
    const auto known = std::find_if(std::begin(kProgressNames), std::end(kProgressNames),
                                    [&](const char* progress) { return std::strcmp(progress, name) == 0; });
    if (known == std::end(kProgressNames) ||
        env.GetFunctionType(CQualifiedName(name, std::string()), hasTurns ? kIdAndTurns : kIdOnly).GetCode() !=
            kTypeBool)
        DefinitionInternalFault(kEpisodeSource, 391);
    const auto index = static_cast<uint8_t>(known - std::begin(kProgressNames));
    return MakeShared(std::make_shared<CProgressCall>(index, id, turns, hasTurns), 1);
}
} // namespace

CCondition CompileCondition(CScriptEnvironment& env, const std::string& text) {
    CCondition condition;
    if (text.empty()) return condition;
    condition.expression = CompileExpressionText(env, text, false);
    RequireBoolCondition(env, condition.expression, text);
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
    return Call(env, name, id, 0, false);
}

CCondition CallCondition(CScriptEnvironment& env, const char* name, const std::string& id, int32_t turns) {
    return Call(env, name, id, turns, true);
}

CCondition NotCondition(const CCondition& condition) {
    if (!condition.Has()) return condition;
    return Make(std::make_unique<CUnaryExpr>(kNot, Share(condition)), condition.depth + 1);
}

CCondition AllOf(std::span<const CCondition* const> terms) {
    size_t count = 0;
    const CCondition* only = nullptr;
    for (const CCondition* term : terms) {
        if (!term || !term->Has()) continue;
        ++count;
        only = term;
    }
    if (count <= 1) return only ? *only : CCondition();
    std::vector<CExpression> present;
    present.reserve(count);
    int32_t depth = 0;
    for (const CCondition* term : terms) {
        if (!term || !term->Has()) continue;
        present.push_back(term->expression);
        depth = std::max(depth, term->depth);
    }
    return AllOfTerms(std::move(present), depth);
}

CCondition AllOf(std::initializer_list<const CCondition*> terms) {
    return AllOf(std::span<const CCondition* const>(terms.begin(), terms.size()));
}

CCondition AllOfTerms(std::vector<CExpression> terms, int32_t depth) {
    if (terms.empty()) return CCondition();
    if (terms.size() == 1) {
        CCondition one;
        one.expression = std::move(terms.front());
        one.depth = depth;
        return one;
    }
    return MakeShared(std::make_shared<CConditionAll>(std::move(terms)), depth + 1);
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
