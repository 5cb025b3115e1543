/*
 * Supplies a small recursive-descent parser and a host for expression tests. Text goes through a
 * lexer into the parser, whose methods call one another from the loosest operator to the tightest
 * and return a tree of nodes; types and names are not checked here. The host answers lookups and
 * calls from plain maps that a test fills through Declare, DefineFunction and AddMethod.
 * InstallTestExpressionParser has to run before text is compiled with this parser.
 */
#include "ExprTestSupport.h"

#include "core/CException.h"
#include "core/CTextLexer.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "script/runtime/ExprNodes.h"
#include "script/runtime/ShareVariables.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CFunctionRef.h"

namespace {
// Thrown from any depth of the parser and caught in ParseTokens. It carries no detail, so syntax
// errors share one message.
struct CParseError {};

// Each parsing method takes the tokens of its own construct and leaves the lexer at the one after
// it. The lexer is held by reference and must outlive the parser.
class CTestParser {
public:
    CTestParser(CLexer& lexer, bool characters) : m_lexer(lexer), m_characters(characters) {}

    CExprNodePtr Expression() { return Assignment(); }

private:
    // The whole token is compared, so "+" does not match when the lexer delivers "+=" or "++". The
    // token stays in place.
    bool PeekSymbol(const char* symbol) {
        std::string text;
        return m_lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
    }
    // Takes the token only if it matches, so several symbols can be tried in turn without losing
    // input.
    bool Accept(const char* symbol) {
        if (!PeekSymbol(symbol)) return false;
        m_lexer.SkipToken();
        return true;
    }
    void Expect(const char* symbol) {
        if (!Accept(symbol)) throw CParseError();
    }
    std::string Identifier() {
        std::string text;
        if (m_lexer.ReadIdentifier(text) != 0) throw CParseError();
        return text;
    }

    // The right side calls Assignment again, which makes a=b=3 group as a=(b=3). Any conditional
    // is accepted on the left; whether it can be assigned to is not decided here. The op code is
    // the table position plus 1, so "*=" is 4.
    CExprNodePtr Assignment() {
        CExprNodePtr left = Conditional();
        static const char* const kOps[] = {"=", "+=", "-=", "*=", "/="};
        for (int op = 0; op < 5; ++op) {
            if (Accept(kOps[op])) return std::make_unique<CAssignExpr>(op + 1, std::move(left), Assignment());
        }
        return left;
    }
    // Both branches may hold assignments or further conditionals, so a?b:c?d:e reads as
    // a?b:(c?d:e).
    CExprNodePtr Conditional() {
        CExprNodePtr condition = Binary(0);
        if (!Accept("?")) return condition;
        CExprNodePtr whenTrue = Assignment();
        Expect(":");
        return std::make_unique<CConditionalExpr>(std::move(condition), std::move(whenTrue), Assignment());
    }
    // Levels from loosest to tightest, each with its symbols and op codes.
    CExprNodePtr Binary(int level) {
        struct COp { const char* text; int32_t op; };
        static const std::vector<std::vector<COp>> kLevels = {
            {{"||", 11}}, {{"&&", 12}}, {{"==", 5}, {"!=", 6}},
            {{">=", 9}, {"<=", 10}, {">", 7}, {"<", 8}}, {{"+", 1}, {"-", 2}}, {{"*", 3}, {"/", 4}},
        };
        // One step past the tightest level, the one with * and /, the operands themselves are
        // read.
        if (level == static_cast<int>(kLevels.size())) return Unary();
        CExprNodePtr left = Binary(level + 1);
        // The right operand comes from the next tighter level and the loop wraps what has been
        // read so far, so 7-2-1 becomes (7-2)-1.
        for (;;) {
            bool matched = false;
            for (const COp& op : kLevels[level]) {
                if (Accept(op.text)) {
                    left = std::make_unique<CBinaryExpr>(op.op, std::move(left), Binary(level + 1));
                    matched = true;
                    break;
                }
            }
            if (!matched) return left;
        }
    }
    // Postfix forms are read inside the operand and bind tighter, so -$v[1] negates the element.
    // Codes 1 and 2 mark the prefix steps; Postfix uses 3 and 4. A negative number is a minus
    // applied to a positive constant.
    CExprNodePtr Unary() {
        if (Accept("++")) return std::make_unique<CIncDecExpr>(1, Unary());
        if (Accept("--")) return std::make_unique<CIncDecExpr>(2, Unary());
        if (Accept("+")) return std::make_unique<CUnaryExpr>(1, Unary());
        if (Accept("-")) return std::make_unique<CUnaryExpr>(2, Unary());
        if (Accept("!")) return std::make_unique<CUnaryExpr>(3, Unary());
        return Postfix(Primary());
    }
    // Each round wraps the node read so far, so $s.a[0] is an index into a member. After a dot, an
    // opening parenthesis decides between a method call and a member.
    CExprNodePtr Postfix(CExprNodePtr node) {
        for (;;) {
            if (Accept("[")) {
                CExprNodePtr index = Expression();
                Expect("]");
                node = std::make_unique<CIndexExpr>(std::move(node), std::move(index));
            } else if (Accept(".")) {
                const std::string name = Identifier();
                if (Accept("(")) {
                    auto call = std::make_unique<CMethodCallExpr>(name, std::move(node));
                    for (CExprNodePtr& argument : Arguments(")")) call->AddArgument(std::move(argument));
                    node = std::move(call);
                } else {
                    node = std::make_unique<CMemberExpr>(std::move(node), name);
                }
            } else if (Accept("++")) {
                node = std::make_unique<CIncDecExpr>(3, std::move(node));
            } else if (Accept("--")) {
                node = std::make_unique<CIncDecExpr>(4, std::move(node));
            } else {
                return node;
            }
        }
    }
    // Serves calls and container literals, which differ only in the closing symbol. An empty list
    // is fine, but after a comma another expression must follow.
    std::vector<CExprNodePtr> Arguments(const char* close) {
        std::vector<CExprNodePtr> arguments;
        if (Accept(close)) return arguments;
        do arguments.push_back(Expression());
        while (Accept(","));
        Expect(close);
        return arguments;
    }
    // The first token is consumed for good, so a branch that does not recognise it has to throw.
    CExprNodePtr Primary() {
        std::string text;
        const int32_t kind = m_lexer.NextToken(text);
        if (kind == LexerCode::kInteger) {
            int32_t whole = 0;
            ParseDecimal(text, whole);
            std::string fraction;
            // A fraction is read as a separate integer token after the point: 1.5 is 1 plus the
            // fraction made from "5". A point with no digits after it is a parse error.
            if (PeekSymbol(".")) {
                m_lexer.SkipToken();
                if (m_lexer.ReadInteger(fraction) != 0) throw CParseError();
                double real = 0.0;
                ParseFraction(fraction, real);
                return std::make_unique<CConstantExpr>(MakeFloatVariant(whole + real));
            }
            if (Accept("%")) return std::make_unique<CConstantExpr>(MakePercentVariant(whole));
            return std::make_unique<CConstantExpr>(MakeIntVariant(whole));
        }
        if (kind == LexerCode::kString || (kind == LexerCode::kCharacter && m_characters)) {
            return std::make_unique<CConstantExpr>(MakeStringVariant(text));
        }
        if (kind == LexerCode::kIdentifier) {
            // Apart from these two words, a bare identifier must be a function call, since
            // variables start with $.
            if (text == "true" || text == "false") return std::make_unique<CConstantExpr>(MakeBoolVariant(text == "true"));
            std::string qualifier;
            std::string name = text;
            if (Accept("::")) {
                qualifier = name;
                name = Identifier();
            }
            return Call(name, qualifier);
        }
        if (kind != LexerCode::kSymbol) throw CParseError();
        // A leading :: becomes the qualifier <global>, the same string that the host's lookups
        // accept.
        if (text == "::") return Call(Identifier(), "<global>");
        if (text == "$") {
            std::string qualifier;
            if (Accept("::")) qualifier = "<global>";
            std::string name = Identifier();
            // Covers $x, $::x and $q::x. After a leading :: no second qualifier is looked for.
            if (qualifier.empty() && Accept("::")) {
                qualifier = name;
                name = Identifier();
            }
            return std::make_unique<CNameExpr>(name, qualifier);
        }
        if (text == "(") {
            // No node is made for the parentheses; the grouping lives on in the shape of the tree.
            CExprNodePtr inner = Expression();
            Expect(")");
            return inner;
        }
        if (text == "{") return std::make_unique<CContainerExpr>(Arguments("}"));
        if (text == "@") {
            auto command = std::make_unique<CCommandExpr>(Identifier());
            Expect("(");
            if (!Accept(")")) {
                do {
                    const std::string name = Identifier();
                    Expect("=");
                    command->Parameter(name) = Expression();
                } while (Accept(","));
                Expect(")");
            }
            return command;
        }
        throw CParseError();
    }
    CExprNodePtr Call(const std::string& name, const std::string& qualifier) {
        Expect("(");
        auto call = std::make_unique<CCallExpr>(name, qualifier);
        for (CExprNodePtr& argument : Arguments(")")) call->AddArgument(std::move(argument));
        return call;
    }

    CLexer& m_lexer;
    bool m_characters;
};

// Turns a syntax error into null plus a message. Tokens after a complete expression are left
// unread and are no error here, so the caller decides whether more may follow.
CExprNodePtr ParseTokens(CLexer& tokens, bool characters, std::string& errorText) {
    try {
        return CTestParser(tokens, characters).Expression();
    } catch (const CParseError&) {
        errorText = "parse error";
        return nullptr;
    }
}

CExprNodePtr ParseText(const std::string& text, bool characters, std::string& errorText, int& errorCode) {
    InitDefaultTokenSet();
    CTextLexer lexer(text, false);
    CExprNodePtr root = ParseTokens(lexer, characters, errorText);
    // Leftover tokens, as in 1+2 3, still return the tree, so a caller must look at the error code
    // or text and not only at the pointer. After a syntax error the code is left as the caller set
    // it.
    if (root && !lexer.IsEnd()) {
        errorText = "式を完全に解析できませんでした";
        errorCode = 2;
    }
    return root;
}
} // namespace

// ParseTokens works on a lexer the caller already has, ParseText makes its own from a string. Both
// are set together, so they follow the same grammar.
void InstallTestExpressionParser() {
    InitDefaultTokenSet();
    CExpressionParsers parsers;
    parsers.parseTokens = ParseTokens;
    parsers.parseText = ParseText;
    SetExpressionParsers(parsers);
}

// Declaring a name again overwrites its type and value in place.
CTypedVariable& CExprTestHost::Declare(const std::string& name, const CTypeInfo& type, const CVariant& value) {
    CTypedVariable& variable = variables.FindOrAdd(name);
    variable.Set(type, value);
    return variable;
}

// Functions are keyed by bare name alone, so there are no overloads and a second definition
// replaces the first.
void CExprTestHost::DefineFunction(const std::string& name, const CTypeInfo& result, Function function,
                               bool sideEffecting) {
    m_functions[name] = CFunction{result, std::move(function), sideEffecting};
}

// Only an empty qualifier or <global> can match, so m::abs is unknown whatever functions are
// defined.
const CExprTestHost::CFunction* CExprTestHost::Find(const CQualifiedName& name) const {
    if (!name.qualifier.empty() && name.qualifier != "<global>") return nullptr;
    auto it = m_functions.find(name.name);
    return it == m_functions.end() ? nullptr : &it->second;
}

CTypedVariable* CExprTestHost::FindVariable(const CQualifiedName& name) {
    if (!name.qualifier.empty() && name.qualifier != "<global>") return nullptr;
    // The host's own variables hide shared ones of the same name, and this holds for names written
    // with <global> too.
    if (CTypedVariable* variable = variables.Find(name.name)) return variable;
    return FindGlobalVariable(name);
}

CTypedVariable* CExprTestHost::FindGlobalVariable(const CQualifiedName& name) { return FindShareVariable(name.name); }

CScriptClass* CExprTestHost::FindStructType(const std::string& className) {
    auto it = types.find(className);
    return it == types.end() ? nullptr : &it->second.scriptClass;
}

// A method is stored twice under one name: a code block carrying its signature, and the C++ body
// that CallMethod runs. The block gets no instructions, and its parameters are named p0, p1 and so
// on.
void CExprTestStructType::AddMethod(const std::string& name, const CTypeInfo& result,
                                const std::vector<CTypeInfo>& parameters, Method body) {
    auto& block = NameMapAt(scriptClass.Functions(), name);
    block = std::make_unique<CCodeBlock>();
    block->SetResultType(result);
    for (size_t i = 0; i < parameters.size(); ++i) block->AddParameter("p" + std::to_string(i), parameters[i]);
    bodies[name] = std::move(body);
}

bool CExprTestHost::HasFunction(const CQualifiedName& name) { return Find(name) != nullptr; }

// The argument types play no part, as there is one function per name. An unknown name gives a
// default type.
void CExprTestHost::GetFunctionType(CTypeInfo& result, const CQualifiedName& name, const std::vector<CTypeInfo>&) {
    const CFunction* function = Find(name);
    result = function ? function->result : CTypeInfo();
}

// For an unknown name the flag keeps the caller's value.
void CExprTestHost::IsSideEffecting(const CQualifiedName& name, bool& flag) {
    if (const CFunction* function = Find(name)) flag = function->sideEffecting;
}

void CExprTestHost::CallFunction(CVariant& result, const CFunctionRef& call) {
    const CFunction* function = Find(QualifiedNameOf(call));
    if (!function) throw CException_Operate();
    result = function->body(call.arguments);
}

void CExprTestHost::CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                           const CFunctionRef& call) {
    auto type = types.find(className);
    // The body is checked with count before it is indexed below, since operator[] would insert an
    // empty function for a missing name. The instance is passed on by reference, so a body changes
    // the caller's struct.
    if (type == types.end() || !type->second.bodies.count(call.name) || !instance) throw CException_Operate();
    result = type->second.bodies[call.name](*instance, call.arguments);
}
