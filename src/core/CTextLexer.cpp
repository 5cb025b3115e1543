/*
 * Gives the two tokenizers their way of taking a text, and the extended one its line handling, on
 * top of the shared scanner. Setting a text starts again at its first line. The end and line tests
 * that skip blanks move the position as they look, while the others leave it where it is.
 */
#include "core/CExtendedLexer.h"
#include "core/CTextLexer.h"

#include <algorithm>

CTextLexer::CTextLexer(const std::string& text, bool comments) : CTextLexerBase(false) {
    SetText(text.data(), static_cast<int64_t>(text.size()), comments);
}

void CTextLexer::SetText(const char* text, int64_t length, bool comments) {
    Assign(text, length, comments, 10348, 465);
}

bool CTextLexer::IsEnd() { return SkipBlanks() >= m_end; }

CTextLexer MakeTextLexer(const char* text, int64_t length, bool comments) {
    CTextLexer lexer;
    lexer.SetText(text, length, comments);
    return lexer;
}

void CExtendedLexer::SetText(const char* text, int64_t length, bool comments) {
    Assign(text, length, comments, 10338, 438);
}

bool CExtendedLexer::IsEnd() { return m_position >= m_end; }

bool CExtendedLexer::IsLineStart() const { return m_position == m_lineStart; }

bool CExtendedLexer::IsLineEnd() {
    const char* p = SkipBlanks();
    return p >= m_end || AtLineEnd(p);
}

bool CExtendedLexer::IsStatementEnd() { return IsLineEnd(); }

bool CExtendedLexer::StartsWith(const std::string& text) const {
    const size_t count = std::min(text.size(), static_cast<size_t>(m_end - m_position));
    // Line starts ask for one character at a time ("@", "-", "*"): no call.
    if (count == 1) return text[0] == *m_position;
    return std::equal(text.begin(), text.begin() + count, m_position);
}

void CExtendedLexer::NextLine() {
    if (m_position >= m_end)
        return;
    SkipLine();
    // A block comment may still be open here, so lines are passed until its end is found; reading
    // then goes on right after the closing mark, on that same line.
    while (m_inBlockComment && m_position < m_end) {
        const char* p = ContinueBlockComment(m_position);
        m_position = p;
        if (m_inBlockComment)
            SkipLine();
    }
    SkipBlanks();
}

int32_t CExtendedLexer::ReadLine(std::string& text) {
    if (m_position >= m_end)
        return LexerCode::kEnd;
    const char* start = m_position;
    const int32_t lineBefore = m_line;
    SkipLine();
    const char* stop = m_position;
    // A last line without CR LF leaves the count unchanged, so its final two bytes are kept.
    if (m_line != lineBefore)
        stop -= 2; // the consumed CR LF is not part of the text
    text.assign(start, stop);
    return LexerCode::kOk;
}
