#pragma once
#include "script/runtime/CExprNode.h"
#include "script/runtime/ScriptProviders.h"
#include "script/value/ValueInterfaces.h"

#include <string>
#include <vector>

class CLexer;

// What an expression tree reaches while it is typed and evaluated: the
// variables and functions a host lends through its two providers, and the
// core library behind them. Built on the stack around one compile or
// evaluation; either provider may be missing.
class CScriptEnvironment : public CBuiltinContext {
public:
    CScriptEnvironment(CFunctionProvider* functions, CVariableProvider* variables)
        : m_functions(functions), m_variables(variables) {}
    // `searchedChain`: the chain whose top frame's locals are what
    // variables->GetLocalsSearchedFirst() answers for the environment's
    // life (see SearchedChainOf), so name nodes read them without a call.
    CScriptEnvironment(CFunctionProvider* functions, CVariableProvider* variables, CScopeChain* searchedChain)
        : m_functions(functions), m_variables(variables), m_searchedChain(searchedChain) {}

    virtual CVariant CallMethod(CScriptStruct& instance, const std::string& className, const CFunctionRef& call);
    // The host's function of that name, else (unqualified only) the core
    // built-in; neither is an error.
    virtual CVariant CallFunction(const CFunctionRef& call);
    virtual CTypeInfo GetFunctionType(const CQualifiedName& name, const std::vector<CTypeInfo>& argumentTypes);
    // False when no function of that name is known; `flag` is then untouched.
    virtual bool IsSideEffecting(const CQualifiedName& name, bool& flag);
    virtual CTypedVariable* FindVariable(const CQualifiedName& name);
    // The locals FindVariable searches first (see CVariableProvider); an
    // environment that looks elsewhere first answers null.
    virtual CLocalScopes* GetLocalsSearchedFirst() { return m_variables ? m_variables->GetLocalsSearchedFirst() : nullptr; }
    virtual CScriptClass* FindStructType(const std::string& className);

    CScopeChain* GetSearchedChain() const { return m_searchedChain; }
    // The host whose current program a member's struct type is found in,
    // when the variables read are that host's own, with its program table
    // and scope chain: looked up once for the environment's life, as the
    // providers it was made over never change. Null otherwise.
    struct CMemberHost {
        CScriptHost* host = nullptr;
        const CProgramTable* table = nullptr;
        const CScopeChain* chain = nullptr;
    };
    const CMemberHost* GetMemberHost() {
        if (!m_memberHostKnown) FindMemberHost();
        return m_memberHost.host ? &m_memberHost : nullptr;
    }
    CFunctionProvider* GetFunctions() const { return m_functions; }
    CVariableProvider* GetVariables() const { return m_variables; }
    const std::string& GetErrorText() const { return m_errorText; }
    void SetErrorText(std::string text) { m_errorText = std::move(text); }

private:
    CFunctionProvider* m_functions;
    CVariableProvider* m_variables;
    CScopeChain* m_searchedChain = nullptr;
    std::string m_errorText;
    void FindMemberHost();
    CMemberHost m_memberHost;
    bool m_memberHostKnown = false;
};

// The host's scope chain when the host's own variable provider searches
// the locals of its top frame first (the runners' providers do), else null.
CScopeChain* SearchedChainOf(CScriptHost& host);

// The expression parser, which the script compiler installs. Parsing from
// tokens reads one expression and leaves the rest; parsing a text reports
// code 2 when the text was not consumed whole (the tree built so far is
// still returned). The error text explains a null root or code 2.
struct CExpressionParsers {
    CExprNodePtr (*parseTokens)(CLexer& tokens, bool acceptCharacterStrings, std::string& errorText) = nullptr;
    CExprNodePtr (*parseText)(const std::string& text, bool acceptCharacterStrings, std::string& errorText,
                              int& errorCode) = nullptr;
};
void SetExpressionParsers(const CExpressionParsers& parsers);

// Compiling never throws for a faulty expression: the result is then the
// empty expression and the reason is in the environment's error text.
CExpression CompileExpression(CLexer& tokens, CScriptEnvironment& env, bool acceptCharacterStrings);
// The whole text must be one expression. An empty text is a fatal error.
CExpression CompileExpressionText(CScriptEnvironment& env, const std::string& text, bool acceptCharacterStrings);
// Types a parsed tree and wraps it.
CExpression MakeExpression(CScriptEnvironment& env, CExprNodePtr root);

// The effective value, copied. The expression must not be empty.
CVariant EvaluateExpression(CScriptEnvironment& env, const CExpression& expression);
// The root's result itself, so a place stays a place.
CNamedValue EvaluateRoot(const CExpression& expression, CScriptEnvironment& env);
