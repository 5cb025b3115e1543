#pragma once
// The condition pieces of the episode file (not for other folders): texts
// compiled as bool expressions, calls of the game's progress built-ins by
// name, "!" and "&&". Nothing is re-parsed: each piece is a tree, and a
// joined condition shares the trees of its parts.
#include "script/runtime/CExprNode.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class CScriptEnvironment;

// Nesting of joined pieces is bounded, so evaluating or printing a condition
// never recurses deeper than this many joins.
constexpr int32_t kMaxConditionDepth = 160;

// A condition while it is built: the expression (possibly empty) and how
// many joins deep its tree is.
struct CCondition {
    CExpression expression;
    int32_t depth = 0;

    bool Has() const { return !expression.IsEmpty(); }
};

// A condition text compiled in `env`; empty text is no condition, any other
// must compile to bool (the condition check's "Sintax Error").
CCondition CompileCondition(CScriptEnvironment& env, const std::string& text);
// The constant true.
CCondition TrueCondition();
// `name`(id) or `name`(id, turns) as a bool call of a progress built-in
// (IsEventClear, IsMissionClear, IsMissionValid, IsEventClearElapse,
// IsMissionClearElapse); the environment's functions must know the name
// with a bool result.
CCondition CallCondition(CScriptEnvironment& env, const char* name, const std::string& id);
CCondition CallCondition(CScriptEnvironment& env, const char* name, const std::string& id, int32_t turns);
// "!" of a condition that has a root; none stays none.
CCondition NotCondition(const CCondition& condition);
// The present terms joined left to right with "&&" into one flat chain;
// none when no term is present.
CCondition AllOf(std::span<const CCondition* const> terms);
CCondition AllOf(std::initializer_list<const CCondition*> terms);
// AllOf of terms that are all present, `depth` the deepest term's.
CCondition AllOfTerms(std::vector<CExpression> terms, int32_t depth);
// term && rest as AllOf joins them, but as a link in front of a chain that
// `rest` may already be: a chain of any length stays as deep as its deepest
// term, so a block may take any number of borders and waits.
CCondition InFrontOf(const CCondition& term, const CCondition& rest);
// a && b when both are present, the present one alone, else the constant true.
CCondition CombineConditions(const CCondition& a, const CCondition& b);
