#pragma once
#include "core/CTextLexerBase.h"

#include <cstdint>
#include <string>

// Line-structured tokenizer: the same tokens as CTextLexer, but a CR LF ends
// every read with code 5 until NextLine moves on, and whole lines can be
// tested or taken raw. The text must outlive the tokenizer.
class CExtendedLexer : public CTextLexerBase {
public:
    CExtendedLexer() : CTextLexerBase(true) {}

    void SetText(const char* text, int64_t length, bool comments);
    // The end of the text, without skipping anything.
    bool IsEnd() override;

    virtual bool IsLineStart() const;
    // Only blanks and comments are left on the line (or the text ended).
    virtual bool IsLineEnd();
    virtual bool IsStatementEnd();
    // Compares `text` with the input here, without skipping or consuming;
    // input that ends early counts as a match (callers test IsEnd first).
    virtual bool StartsWith(const std::string& text) const;
    // Moves to the first token of the next line, finishing a block comment
    // that runs over line ends.
    virtual void NextLine();
    // Where the text ends: a reader that scans a line's bytes itself stops
    // there, then hands the lexer its new position with SetPosition.
    const char* GetTextEnd() const { return m_end; }
    // The raw rest of the line, its CR LF consumed; 2 at the end of the text.
    virtual int32_t ReadLine(std::string& text);
};
