/*
 * Parses script expression text into a tree of expression nodes by recursive descent. Each
 * precedence level calls the next tighter one, from assignment through choice, logic, comparison
 * and arithmetic down to prefixes, postfix links and primaries; brackets and arguments start again
 * at the top. The methods share one token of lookahead, m_code and m_text, which Advance fills by
 * peeking, so that token is still unread in the lexer. m_depth limits the nesting across the
 * recursion. Parse sets all this state up and must be the way in.
 */
#include "script/compiler/CExprParser.h"

#include "core/CException.h"
#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "script/compiler/CompileErrors.h"
#include "script/runtime/ExprNodes.h"
#include "script/defs/LiteralReader.h"

#include <cstring>
#include <limits>
#include <set>

namespace {
using CompileUnit::kParser;

// The message for error code 2: an expression was read but text is left after it.
const char* const kNotWhole = "式を完全に解析できませんでした";

// What the parser wanted where it stopped, by the box's line, so the cause
// line can say it in words beside the token it found instead.
const char* Expected(int line) {
    // The numbers are those the parser passes to ParseFault, so a new fault number needs a case
    // here to get its cause line; others yield null and no cause.
    switch (line) {
    case 49: return "an expression (the text is empty)";
    case 100: return "a shallower expression (it nests too deeply)";
    case 143: return "a name, a number, a string or an operator";
    case 199: return "a value after \"?\"";
    case 205: return "\":\" of the \"? :\" choice";
    case 215: return "a value after \":\"";
    case 476: case 697: case 678: case 647: case 656: case 747: return "a name";
    case 496: case 719: return "an argument";
    case 500: case 504: case 723: case 727: case 797: return "\",\" or \")\" after an argument";
    case 531: return "an index inside \"[ ]\"";
    case 538: return "\"]\" closing the index";
    case 570: return "\")\" closing the \"(\"";
    case 710: case 754: return "\"(\"";
    case 769: return "a parameter name";
    case 774: return "a parameter name not given before";
    case 779: return "\"=\" after the parameter name";
    case 785: return "a value after \"=\"";
    case 824: return "an element";
    case 836: return "\",\" or \"}\" after an element";
    case 850: return "a value";
    default: return nullptr;
    }
}

// The cause is noted first because SyntaxError does not come back. For "(1 + 2" the cause reads:
// expected ")" closing the "(", found the end of the expression.
[[noreturn]] void ParseFault(bool atEnd, const std::string& token, int line) {
    if (const char* expected = Expected(line)) {
        NoteCause(std::string("expected ") + expected + ", found " + (atEnd ? "the end of the expression" : "\"" + token + "\""));
    }
    SyntaxError(kParser, line);
}

// Adds "op right" to a chain of one precedence: the first operator makes
// the node, later ones extend it, so a long chain nests no deeper.
void ExtendChain(CExprNodePtr& left, CBinaryExpr*& chain, int32_t op, CExprNodePtr right) {
    // chain points at the node that left owns, so it is valid only while left keeps that node. In
    // "a + b - c" the "+" makes the node and "- c" is appended to it.
    if (chain) {
        chain->Append(op, std::move(right));
        return;
    }
    auto node = std::make_unique<CBinaryExpr>(op, std::move(left), std::move(right));
    chain = node.get();
    left = std::move(node);
}

// Restores the parser's nesting depth when a level returns or throws.
class CDepthStep {
public:
    // When the limit is passed and this constructor throws, the destructor does not run for it;
    // the count left behind is cleared by the next Parse.
    explicit CDepthStep(int32_t& depth) : m_depth(depth) {
        if (++m_depth > kMaxExpressionDepth) {
            NoteCause("the expression nests deeper than " + std::to_string(kMaxExpressionDepth) +
                      " levels (parentheses, operators and calls inside one another)");
            SyntaxError(kParser, 100);
        }
    }
    ~CDepthStep() { --m_depth; }
    CDepthStep(const CDepthStep&) = delete;
    CDepthStep& operator=(const CDepthStep&) = delete;

private:
    int32_t& m_depth;
};
} // namespace

// Leaves error code 0 on success, 2 when text remains and 3 when a failure other than an abort was
// caught. Code 2 still returns the tree, so callers must look at the code and not only at the
// pointer.
CExprNodePtr CExprParser::Parse(CLexer& lexer) {
    // Code 1 tells Advance that no token is waiting to be skipped, so the first call only peeks.
    m_code = 1;
    m_atEnd = false;
    m_errorCode = 0;
    m_errorText.clear();
    m_depth = 0;
    m_lexer = &lexer;
    CExprNodePtr root;
    try {
        Advance();
        root = ParseExpression();
    } catch (const CException_Abort&) {
        // The box is shown; the compilation ends with this one fault.
        m_lexer = nullptr;
        throw;
    } catch (const CException& failure) {
        // The lexer belongs to the caller, and ParseText's is a local, so the pointer is dropped
        // on each way out.
        m_lexer = nullptr;
        m_errorCode = 3;
        m_errorText = failure.GetMessage();
        return nullptr;
    }
    m_lexer = nullptr;
    // Only peeking at the end sets m_atEnd. In "1 2" the tree holds 1 while the token 2 is still
    // waiting, which gives code 2.
    if (!m_atEnd) {
        m_errorCode = 2;
        m_errorText = kNotWhole;
    }
    return root;
}

CExprNodePtr CExprParser::ParseText(const std::string& text) {
    if (text.empty()) ParseFault(true, std::string(), 49);
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    return Parse(lexer);
}

// Consumes the current token and peeks at the next one. Callers must copy m_text before calling
// this if they still need it.
void CExprParser::Advance() {
    if (m_code != 1) m_lexer->SkipToken();
    m_code = m_lexer->PeekToken(m_text);
    if (m_code == LexerCode::kEnd) m_atEnd = true;
    if (m_code == LexerCode::kNoMatch) ParseFault(m_atEnd, m_text, 143);
}

bool CExprParser::IsSymbol(const char* text) const { return m_code == LexerCode::kSymbol && m_text == text; }

// Assignment is the loosest level and recurses for its right side, so "a = b = c" groups as a = (b
// = c). Whether the target can be assigned to is not checked here.
CExprNodePtr CExprParser::ParseExpression() {
    // Parentheses, arguments, indexes and elements all come back through this method, so this one
    // step counts their nesting.
    CDepthStep depth(m_depth);
    CExprNodePtr target = ParseConditional();
    static const char* const kOperators[] = {"=", "+=", "-=", "*=", "/="};
    // The operator's number is its place in the table plus one: "=" is 1 and "/=" is 5.
    for (int32_t op = 1; op <= 5; ++op) {
        if (!IsSymbol(kOperators[op - 1])) continue;
        Advance();
        CExprNodePtr value = ParseExpression();
        return std::make_unique<CAssignExpr>(op, std::move(target), std::move(value));
    }
    return target;
}

CExprNodePtr CExprParser::ParseConditional() {
    CExprNodePtr condition = ParseOr();
    if (!IsSymbol("?")) return condition;
    Advance();
    // Both branches are read at the "||" level, so a choice or assignment inside one needs
    // parentheses. In "a ? b : c ? d : e" the second "?" is left unread and Parse reports code 2.
    CExprNodePtr whenTrue = ParseOr();
    if (!whenTrue) ParseFault(m_atEnd, m_text, 199);
    if (!IsSymbol(":")) ParseFault(m_atEnd, m_text, 205);
    Advance();
    CExprNodePtr whenFalse = ParseOr();
    if (!whenFalse) ParseFault(m_atEnd, m_text, 215);
    return std::make_unique<CConditionalExpr>(std::move(condition), std::move(whenTrue), std::move(whenFalse));
}

// The loosest of the binary levels: "a || b && c" becomes a || (b && c), as the right side is read
// by ParseAnd.
CExprNodePtr CExprParser::ParseOr() {
    CExprNodePtr left = ParseAnd();
    CBinaryExpr* chain = nullptr;
    while (IsSymbol("||")) {
        Advance();
        ExtendChain(left, chain, 11, ParseAnd());
    }
    return left;
}

CExprNodePtr CExprParser::ParseAnd() {
    CExprNodePtr left = ParseComparison();
    CBinaryExpr* chain = nullptr;
    while (IsSymbol("&&")) {
        Advance();
        ExtendChain(left, chain, 12, ParseComparison());
    }
    return left;
}

// Takes one comparison at most, with equality on the same level as order. "a < b < c" stops before
// the second "<"; "(a < b) < c" is accepted.
CExprNodePtr CExprParser::ParseComparison() {
    CExprNodePtr left = ParseAdditive();
    // The operator numbers do not follow the table's order, so they are written beside each text.
    static const std::pair<const char*, int32_t> kOperators[] = {{"<", 8},  {"<=", 10}, {">", 7},
                                                                 {">=", 9}, {"==", 5},  {"!=", 6}};
    for (const auto& [text, op] : kOperators) {
        if (!IsSymbol(text)) continue;
        Advance();
        return std::make_unique<CBinaryExpr>(op, std::move(left), ParseAdditive());
    }
    return left;
}

CExprNodePtr CExprParser::ParseAdditive() {
    CExprNodePtr left = ParseMultiplicative();
    CBinaryExpr* chain = nullptr;
    for (;;) {
        // 0 stands for no operator of this level and ends the loop; the token is left for the
        // caller.
        int32_t op = IsSymbol("+") ? 1 : IsSymbol("-") ? 2 : 0;
        if (op == 0) return left;
        Advance();
        ExtendChain(left, chain, op, ParseMultiplicative());
    }
}

// Reads its operands with ParseUnary, so a sign binds tighter than "*": "-a * b" is (-a) * b.
CExprNodePtr CExprParser::ParseMultiplicative() {
    CExprNodePtr left = ParseUnary();
    CBinaryExpr* chain = nullptr;
    for (;;) {
        int32_t op = IsSymbol("*") ? 3 : IsSymbol("/") ? 4 : 0;
        if (op == 0) return left;
        Advance();
        ExtendChain(left, chain, op, ParseUnary());
    }
}

CExprNodePtr CExprParser::ParseUnary() {
    // Unary operators have their own numbers, apart from the binary ones: 1 is "+", 2 is "-" and 3
    // is "!".
    const int32_t op = IsSymbol("!") ? 3 : IsSymbol("+") ? 1 : IsSymbol("-") ? 2 : 0;
    if (op == 0) return ParseIncDec();
    // A row of prefixes such as "!!!x" recurses here without passing ParseExpression, so each one
    // has to count its own level.
    CDepthStep depth(m_depth);
    // Moves past the sign first, so the test below looks at what follows it: "-5" becomes one
    // constant, while "-x" becomes a unary node over x.
    Advance();
    // "-" before digits is part of the number, so the lowest int can be
    // written and a literal outside the range is named with its sign.
    if (op == 2 && m_code == LexerCode::kInteger) return ParseLiteral(true);
    return std::make_unique<CUnaryExpr>(op, ParseUnary());
}

// Numbers 1 and 2 are the prefix forms of "++" and "--", 3 and 4 the postfix forms. Prefixes may
// repeat and each counts as a level, but only one postfix is taken.
CExprNodePtr CExprParser::ParseIncDec() {
    const int32_t prefix = IsSymbol("++") ? 1 : IsSymbol("--") ? 2 : 0;
    if (prefix != 0) {
        CDepthStep depth(m_depth);
        Advance();
        return std::make_unique<CIncDecExpr>(prefix, ParseIncDec());
    }
    CExprNodePtr operand = ParsePostfix();
    const int32_t postfix = IsSymbol("++") ? 3 : IsSymbol("--") ? 4 : 0;
    if (postfix == 0) return operand;
    Advance();
    return std::make_unique<CIncDecExpr>(postfix, std::move(operand));
}

// Applies links from left to right, each new node taking the previous one as its object: "$a.b[0]"
// is an index node over a member node over the variable.
CExprNodePtr CExprParser::ParsePostfix() {
    CExprNodePtr object = ParseParenthesized();
    // Each member, index or method link nests the tree one level deeper.
    int32_t links = 0;
    for (;;) {
        // This loop does not recurse, so m_depth stays the same while the tree grows; the links
        // are therefore added to it. The count rises only when the token is "." or "[".
        if ((IsSymbol(".") || IsSymbol("[")) && ++links + m_depth > kMaxExpressionDepth) {
            NoteCause("the expression nests deeper than " + std::to_string(kMaxExpressionDepth) +
                      " levels (members and indexes one after another count as levels)");
            SyntaxError(kParser, 100);
        }
        if (IsSymbol(".")) {
            Advance();
            if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 476);
            std::string name = m_text;
            Advance();
            // Only a "(" directly after the name makes it a method call; otherwise it is a member,
            // and the token already read may start the next link.
            if (!IsSymbol("(")) {
                object = std::make_unique<CMemberExpr>(std::move(object), std::move(name));
                continue;
            }
            auto call = std::make_unique<CMethodCallExpr>(std::move(name), std::move(object));
            Advance();
            if (IsSymbol(")")) {
                Advance();
            } else {
                for (;;) {
                    CExprNodePtr argument = ParseExpression();
                    if (!argument) ParseFault(m_atEnd, m_text, 496);
                    call->AddArgument(std::move(argument));
                    // The token's kind is tested before its text, so that a token of another kind
                    // whose text is ")" cannot close the list.
                    if (m_code != LexerCode::kSymbol) ParseFault(m_atEnd, m_text, 500);
                    if (m_text == ")") break;
                    if (m_text != ",") ParseFault(m_atEnd, m_text, 504);
                    Advance();
                }
                Advance();
            }
            object = std::move(call);
        } else if (IsSymbol("[")) {
            Advance();
            CExprNodePtr index = ParseExpression();
            if (!index) ParseFault(m_atEnd, m_text, 531);
            if (!IsSymbol("]")) ParseFault(m_atEnd, m_text, 538);
            Advance();
            object = std::make_unique<CIndexExpr>(std::move(object), std::move(index));
        } else {
            return object;
        }
    }
}

// Parentheses leave no node of their own; they only let a full expression, including assignment or
// choice, stand where a primary is wanted.
CExprNodePtr CExprParser::ParseParenthesized() {
    if (!IsSymbol("(")) return ParsePrimary();
    Advance();
    CExprNodePtr inner = ParseExpression();
    if (!IsSymbol(")")) ParseFault(m_atEnd, m_text, 570);
    Advance();
    return inner;
}

// The first token decides the kind: "$" a variable, "@" a command, "{" a container, "::" a call
// with the global qualifier. Any other symbol goes to the literal reader.
CExprNodePtr CExprParser::ParsePrimary() {
    if (m_code == LexerCode::kSymbol) {
        if (m_text == "$") return ParseVariable();
        if (m_text == "@") return ParseCommandLiteral();
        if (m_text == "{") return ParseContainerLiteral();
        if (m_text == "::") {
            Advance();
            if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 697);
            std::string name = m_text;
            Advance();
            return ParseCall(std::move(name), kGlobalQualifier);
        }
        return ParseLiteral();
    }
    // Words the literal reader knows are tested first. Any other bare name must be a call, and
    // ParseCall faults when no "(" follows.
    if (m_code == LexerCode::kIdentifier && !IsLiteralWord(m_text)) {
        std::string name = m_text;
        Advance();
        std::string qualifier;
        if (IsSymbol("::")) {
            Advance();
            if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 678);
            // In "a::b(" the first name turns out to be the qualifier, so it is moved over before
            // the second name replaces it.
            qualifier = std::move(name);
            name = m_text;
            Advance();
        }
        return ParseCall(std::move(name), std::move(qualifier));
    }
    return ParseLiteral();
}

// Accepts "$name", "$::name" and "$space::name".
CExprNodePtr CExprParser::ParseVariable() {
    Advance();
    std::string qualifier;
    if (IsSymbol("::")) {
        qualifier = kGlobalQualifier;
        Advance();
    }
    if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 647);
    std::string name = m_text;
    Advance();
    // A second "::" is considered only if no qualifier was set above.
    if (qualifier.empty() && IsSymbol("::")) {
        Advance();
        if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 656);
        qualifier = std::move(name);
        name = m_text;
        Advance();
    }
    return std::make_unique<CNameExpr>(std::move(name), std::move(qualifier));
}

// Expects the name to be consumed already and the current token to be the "(". The qualifier is
// empty for a plain name.
CExprNodePtr CExprParser::ParseCall(std::string name, std::string qualifier) {
    if (!IsSymbol("(")) ParseFault(m_atEnd, m_text, 710);
    auto call = std::make_unique<CCallExpr>(std::move(name), std::move(qualifier));
    Advance();
    if (IsSymbol(")")) {
        Advance();
        return call;
    }
    for (;;) {
        CExprNodePtr argument = ParseExpression();
        if (!argument) ParseFault(m_atEnd, m_text, 719);
        call->AddArgument(std::move(argument));
        if (m_code != LexerCode::kSymbol) ParseFault(m_atEnd, m_text, 723);
        if (m_text == ")") break;
        if (m_text != ",") ParseFault(m_atEnd, m_text, 727);
        Advance();
    }
    Advance();
    return call;
}

// Reads "@name(parameter = value, ...)"; the parentheses are required even without parameters.
CExprNodePtr CExprParser::ParseCommandLiteral() {
    Advance();
    if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 747);
    auto command = std::make_unique<CCommandExpr>(m_text);
    Advance();
    if (!IsSymbol("(")) ParseFault(m_atEnd, m_text, 754);
    Advance();
    if (IsSymbol(")")) {
        Advance();
        return command;
    }
    std::set<std::string> names;
    for (;;) {
        if (m_code != LexerCode::kIdentifier) ParseFault(m_atEnd, m_text, 769);
        // A repeated name is a fault, so "@c(a = 1, a = 2)" stops at the second a rather than
        // replacing the first value.
        if (!names.insert(m_text).second) ParseFault(m_atEnd, m_text, 774);
        // Copied because the next Advance overwrites m_text.
        const std::string name = m_text;
        Advance();
        if (!IsSymbol("=")) ParseFault(m_atEnd, m_text, 779);
        Advance();
        CExprNodePtr value = ParseExpression();
        if (!value) ParseFault(m_atEnd, m_text, 785);
        command->Parameter(name) = std::move(value);
        if (IsSymbol(")")) break;
        if (!IsSymbol(",")) ParseFault(m_atEnd, m_text, 797);
        Advance();
    }
    Advance();
    return command;
}

// Elements keep their written order and may be containers themselves; "{}" gives a node without
// elements.
CExprNodePtr CExprParser::ParseContainerLiteral() {
    Advance();
    std::vector<CExprNodePtr> elements;
    if (IsSymbol("}")) {
        Advance();
        return std::make_unique<CContainerExpr>(std::move(elements));
    }
    for (;;) {
        CExprNodePtr element = ParseExpression();
        if (!element) ParseFault(m_atEnd, m_text, 824);
        elements.push_back(std::move(element));
        if (IsSymbol("}")) break;
        if (!IsSymbol(",")) ParseFault(m_atEnd, m_text, 836);
        Advance();
    }
    Advance();
    return std::make_unique<CContainerExpr>(std::move(elements));
}

// The literal's first token has only been peeked at, so the reader takes it from the lexer itself,
// along with any further tokens it needs. With negated set, the "-" before it is already consumed.
CExprNodePtr CExprParser::ParseLiteral(bool negated) {
    CVariant value;
    ReadLiteralValue(*m_lexer, value, m_characterStrings, false, negated);
    // m_text still holds the token where the literal was to begin, so that is the one the fault
    // names.
    if (value.IsEmpty()) ParseFault(m_atEnd, m_text, 850);
    m_code = 1; // the literal's tokens are consumed: peek without skipping
    Advance();
    return std::make_unique<CConstantExpr>(std::move(value));
}
