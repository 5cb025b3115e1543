#pragma once
#include "core/CTextLexerBase.h"

#include <cstdint>
#include <string>

// Tokenizer of Shift-JIS text in which CR LF line ends are blanks. The text
// is not copied: it must outlive the tokenizer.
class CTextLexer : public CTextLexerBase {
public:
    CTextLexer() : CTextLexerBase(false) {}
    CTextLexer(const std::string& text, bool comments);
    // The tokenizer keeps pointers into the text: a temporary would dangle.
    CTextLexer(std::string&& text, bool comments) = delete;

    // A negative length is an internal fault.
    void SetText(const char* text, int64_t length, bool comments);
    // Skips blanks first.
    bool IsEnd() override;
};

CTextLexer MakeTextLexer(const char* text, int64_t length, bool comments);
