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

const char* const kNotWhole = "式を完全に解析できませんでした";

// Adds "op right" to a chain of one precedence: the first operator makes
// the node, later ones extend it, so a long chain nests no deeper.
void ExtendChain(CExprNodePtr& left, CBinaryExpr*& chain, int32_t op, CExprNodePtr right) {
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
    explicit CDepthStep(int32_t& depth) : m_depth(depth) {
        if (++m_depth > kMaxExpressionDepth) SyntaxError(kParser, 100);
    }
    ~CDepthStep() { --m_depth; }
    CDepthStep(const CDepthStep&) = delete;
    CDepthStep& operator=(const CDepthStep&) = delete;

private:
    int32_t& m_depth;
};
} // namespace

CExprNodePtr CExprParser::Parse(CLexer& lexer) {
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
        m_lexer = nullptr;
        m_errorCode = 3;
        m_errorText = failure.GetMessage();
        return nullptr;
    }
    m_lexer = nullptr;
    if (!m_atEnd) {
        m_errorCode = 2;
        m_errorText = kNotWhole;
    }
    return root;
}

CExprNodePtr CExprParser::ParseText(const std::string& text) {
    if (text.empty()) SyntaxError(kParser, 49);
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    return Parse(lexer);
}

void CExprParser::Advance() {
    if (m_code != 1) m_lexer->SkipToken();
    m_code = m_lexer->PeekToken(m_text);
    if (m_code == LexerCode::kEnd) m_atEnd = true;
    if (m_code == LexerCode::kNoMatch) SyntaxError(kParser, 143);
}

bool CExprParser::IsSymbol(const char* text) const { return m_code == LexerCode::kSymbol && m_text == text; }

CExprNodePtr CExprParser::ParseExpression() {
    CDepthStep depth(m_depth);
    CExprNodePtr target = ParseConditional();
    static const char* const kOperators[] = {"=", "+=", "-=", "*=", "/="};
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
    CExprNodePtr whenTrue = ParseOr();
    if (!whenTrue) SyntaxError(kParser, 199);
    if (!IsSymbol(":")) SyntaxError(kParser, 205);
    Advance();
    CExprNodePtr whenFalse = ParseOr();
    if (!whenFalse) SyntaxError(kParser, 215);
    return std::make_unique<CConditionalExpr>(std::move(condition), std::move(whenTrue), std::move(whenFalse));
}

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

CExprNodePtr CExprParser::ParseComparison() {
    CExprNodePtr left = ParseAdditive();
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
        int32_t op = IsSymbol("+") ? 1 : IsSymbol("-") ? 2 : 0;
        if (op == 0) return left;
        Advance();
        ExtendChain(left, chain, op, ParseMultiplicative());
    }
}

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
    const int32_t op = IsSymbol("!") ? 3 : IsSymbol("+") ? 1 : IsSymbol("-") ? 2 : 0;
    if (op == 0) return ParseIncDec();
    CDepthStep depth(m_depth);
    Advance();
    // "-" before digits is part of the number, so the lowest int can be
    // written and a literal outside the range is named with its sign.
    if (op == 2 && m_code == LexerCode::kInteger) return ParseLiteral(true);
    return std::make_unique<CUnaryExpr>(op, ParseUnary());
}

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

CExprNodePtr CExprParser::ParsePostfix() {
    CExprNodePtr object = ParseParenthesized();
    // Each member, index or method link nests the tree one level deeper.
    int32_t links = 0;
    for (;;) {
        if ((IsSymbol(".") || IsSymbol("[")) && ++links + m_depth > kMaxExpressionDepth) SyntaxError(kParser, 100);
        if (IsSymbol(".")) {
            Advance();
            if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 476);
            std::string name = m_text;
            Advance();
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
                    if (!argument) SyntaxError(kParser, 496);
                    call->AddArgument(std::move(argument));
                    if (m_code != LexerCode::kSymbol) SyntaxError(kParser, 500);
                    if (m_text == ")") break;
                    if (m_text != ",") SyntaxError(kParser, 504);
                    Advance();
                }
                Advance();
            }
            object = std::move(call);
        } else if (IsSymbol("[")) {
            Advance();
            CExprNodePtr index = ParseExpression();
            if (!index) SyntaxError(kParser, 531);
            if (!IsSymbol("]")) SyntaxError(kParser, 538);
            Advance();
            object = std::make_unique<CIndexExpr>(std::move(object), std::move(index));
        } else {
            return object;
        }
    }
}

CExprNodePtr CExprParser::ParseParenthesized() {
    if (!IsSymbol("(")) return ParsePrimary();
    Advance();
    CExprNodePtr inner = ParseExpression();
    if (!IsSymbol(")")) SyntaxError(kParser, 570);
    Advance();
    return inner;
}

CExprNodePtr CExprParser::ParsePrimary() {
    if (m_code == LexerCode::kSymbol) {
        if (m_text == "$") return ParseVariable();
        if (m_text == "@") return ParseCommandLiteral();
        if (m_text == "{") return ParseContainerLiteral();
        if (m_text == "::") {
            Advance();
            if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 697);
            std::string name = m_text;
            Advance();
            return ParseCall(std::move(name), kGlobalQualifier);
        }
        return ParseLiteral();
    }
    if (m_code == LexerCode::kIdentifier && !IsLiteralWord(m_text)) {
        std::string name = m_text;
        Advance();
        std::string qualifier;
        if (IsSymbol("::")) {
            Advance();
            if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 678);
            qualifier = std::move(name);
            name = m_text;
            Advance();
        }
        return ParseCall(std::move(name), std::move(qualifier));
    }
    return ParseLiteral();
}

CExprNodePtr CExprParser::ParseVariable() {
    Advance();
    std::string qualifier;
    if (IsSymbol("::")) {
        qualifier = kGlobalQualifier;
        Advance();
    }
    if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 647);
    std::string name = m_text;
    Advance();
    if (qualifier.empty() && IsSymbol("::")) {
        Advance();
        if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 656);
        qualifier = std::move(name);
        name = m_text;
        Advance();
    }
    return std::make_unique<CNameExpr>(std::move(name), std::move(qualifier));
}

CExprNodePtr CExprParser::ParseCall(std::string name, std::string qualifier) {
    if (!IsSymbol("(")) SyntaxError(kParser, 710);
    auto call = std::make_unique<CCallExpr>(std::move(name), std::move(qualifier));
    Advance();
    if (IsSymbol(")")) {
        Advance();
        return call;
    }
    for (;;) {
        CExprNodePtr argument = ParseExpression();
        if (!argument) SyntaxError(kParser, 719);
        call->AddArgument(std::move(argument));
        if (m_code != LexerCode::kSymbol) SyntaxError(kParser, 723);
        if (m_text == ")") break;
        if (m_text != ",") SyntaxError(kParser, 727);
        Advance();
    }
    Advance();
    return call;
}

CExprNodePtr CExprParser::ParseCommandLiteral() {
    Advance();
    if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 747);
    auto command = std::make_unique<CCommandExpr>(m_text);
    Advance();
    if (!IsSymbol("(")) SyntaxError(kParser, 754);
    Advance();
    if (IsSymbol(")")) {
        Advance();
        return command;
    }
    std::set<std::string> names;
    for (;;) {
        if (m_code != LexerCode::kIdentifier) SyntaxError(kParser, 769);
        if (!names.insert(m_text).second) SyntaxError(kParser, 774);
        const std::string name = m_text;
        Advance();
        if (!IsSymbol("=")) SyntaxError(kParser, 779);
        Advance();
        CExprNodePtr value = ParseExpression();
        if (!value) SyntaxError(kParser, 785);
        command->Parameter(name) = std::move(value);
        if (IsSymbol(")")) break;
        if (!IsSymbol(",")) SyntaxError(kParser, 797);
        Advance();
    }
    Advance();
    return command;
}

CExprNodePtr CExprParser::ParseContainerLiteral() {
    Advance();
    std::vector<CExprNodePtr> elements;
    if (IsSymbol("}")) {
        Advance();
        return std::make_unique<CContainerExpr>(std::move(elements));
    }
    for (;;) {
        CExprNodePtr element = ParseExpression();
        if (!element) SyntaxError(kParser, 824);
        elements.push_back(std::move(element));
        if (IsSymbol("}")) break;
        if (!IsSymbol(",")) SyntaxError(kParser, 836);
        Advance();
    }
    Advance();
    return std::make_unique<CContainerExpr>(std::move(elements));
}

CExprNodePtr CExprParser::ParseLiteral(bool negated) {
    CVariant value;
    ReadLiteralValue(*m_lexer, value, m_characterStrings, false, negated);
    if (value.IsEmpty()) SyntaxError(kParser, 850);
    m_code = 1; // the literal's tokens are consumed: peek without skipping
    Advance();
    return std::make_unique<CConstantExpr>(std::move(value));
}
