#pragma once
#include "script/runtime/CExprNode.h"

#include <cstdint>
#include <string>

class CLexer;

// Recursive descent over one script expression, with one token of
// lookahead that is peeked and never consumed: when a parse ends the lexer
// stands before the first token that is not part of the expression. The
// parser only builds the tree; typing and folding happen on the result.
class CExprParser {
public:
    explicit CExprParser(bool acceptCharacterStrings) : m_characterStrings(acceptCharacterStrings) {}
    virtual ~CExprParser() = default;

    // The root, or null. Syntax errors show their box and then abort the
    // whole compilation (one box per fault); other failures of the engine
    // give null with the error text set.
    CExprNodePtr Parse(CLexer& lexer);
    // The whole text; an empty text is fatal. Left-over tokens set error
    // code 2 and the "not whole" text, the tree is still returned.
    CExprNodePtr ParseText(const std::string& text);

    const std::string& GetErrorText() const { return m_errorText; }
    int32_t GetErrorCode() const { return m_errorCode; }

private:
    void Advance();
    bool IsSymbol(const char* text) const;
    CExprNodePtr ParseExpression();
    CExprNodePtr ParseConditional();
    CExprNodePtr ParseOr();
    CExprNodePtr ParseAnd();
    CExprNodePtr ParseComparison();
    CExprNodePtr ParseAdditive();
    CExprNodePtr ParseMultiplicative();
    CExprNodePtr ParseUnary();
    CExprNodePtr ParseIncDec();
    CExprNodePtr ParsePostfix();
    CExprNodePtr ParseParenthesized();
    CExprNodePtr ParsePrimary();
    CExprNodePtr ParseVariable();
    CExprNodePtr ParseCall(std::string name, std::string qualifier);
    CExprNodePtr ParseCommandLiteral();
    CExprNodePtr ParseContainerLiteral();
    // `negated`: a "-" before the literal was read (see ParseUnary).
    CExprNodePtr ParseLiteral(bool negated = false);

    bool m_characterStrings;
    std::string m_text;
    int32_t m_code = 1;
    bool m_atEnd = false;
    int32_t m_errorCode = 0;
    std::string m_errorText;
    int32_t m_depth = 0;
    CLexer* m_lexer = nullptr;
};

// Deepest nesting of parentheses, operators and literals in one expression.
constexpr int32_t kMaxExpressionDepth = 200;


