#pragma once
#include "core/CLexer.h"

#include <string>

// The scanner shared by the two text tokenizers. It reads Shift-JIS text in
// place (the caller owns the text and keeps it alive; only token texts are
// copied) and steps over double-byte characters whole, so a trail byte that
// looks like a quote, a backslash or a slash never ends anything.
//
// In line mode (CExtendedLexer) a CR LF is never skipped as a blank: reads
// stop in front of it and answer 5, and a block comment running into it is
// continued by the next line's reader.
class CTextLexerBase : public CLexer {
public:
    int32_t NextToken(std::string& text) override;
    int32_t ReadString(std::string& text) override;
    int32_t ReadCharacter(std::string& text) override;
    int32_t ReadIdentifier(std::string& text) override;
    int32_t ReadNumber(std::string& text) override;
    int32_t ReadInteger(std::string& text) override;
    int32_t ReadSymbol(std::string& text) override;
    int32_t PeekToken(std::string& text) override;
    int32_t ExpectSymbol(const std::string& expected) override;
    int32_t GetLine() const override { return m_line; }
    void SkipToken() override;
    void GetPosition(CLexerPosition& position) const override;
    void SetPosition(const CLexerPosition& position) override;

    // Skips blanks and comments and returns the new position.
    const char* SkipBlanks();
    // Moves past the next CR LF (line + 1), or to the end of the text.
    void SkipLine();

protected:
    explicit CTextLexerBase(bool lineMode) : m_lineMode(lineMode) {}
    // A negative length is an internal fault reported from `sourceFile`, `line`.
    void Assign(const char* text, int64_t length, bool comments, int sourceFile, int line);

    bool AtLineEnd(const char* p) const { return m_end - p >= 2 && p[0] == '\r' && p[1] == '\n'; }
    // Steps one character: two bytes for a lead byte with a trail, else one.
    const char* StepChar(const char* p) const;
    // Continues a block comment from `p`: returns the position after "*/",
    // or (line mode) the CR LF it stops at with the comment still open, or
    // the end. Counts consumed line ends.
    const char* ContinueBlockComment(const char* p);
    // Common start of every reader: 5 in front of a line end (line mode),
    // 2 at the end of the text, else 0.
    int32_t BeginRead();

    bool m_comments = false;
    const char* m_start = nullptr;
    const char* m_end = nullptr;
    const char* m_position = nullptr;
    int32_t m_line = 1;
    bool m_lineMode;
    bool m_inBlockComment = false;
    const char* m_lineStart = nullptr;
    bool m_peeked = false;
    const char* m_peekStart = nullptr;
    const char* m_peekEnd = nullptr;
    int32_t m_peekEndLine = 0;
    bool m_peekEndInBlockComment = false;

private:
    int32_t ScanToken(std::string& text);
    int32_t ScanLiteral(char quote, std::string& text);
    int32_t ScanInteger(std::string& text);
    int32_t ScanNumber(std::string& text);
    int32_t ScanIdentifier(std::string& text);
    int32_t ScanSymbol(std::string& text);
};
