/*
 * Cuts Shift-JIS text into strings, numbers, identifiers and symbols for the tokenizers built on
 * it. A read first passes blanks and comments, reports the end of the text or, in line mode, of
 * the line, and then runs the scan chosen by the caller or by the token's first character. A scan
 * moves the position only when it succeeds, so after a failure another reader can try the same
 * place. Scans may look at the character there without testing for the end, so they rely on that
 * first step.
 */
#include "core/CTextLexerBase.h"

#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"

namespace {
bool IsLead(char c) { return IsSjisLeadByte(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordStart(char c) { return IsAlpha(c) || c == '_' || IsLead(c); }
bool IsWordByte(char c) { return IsWordStart(c) || IsDigit(c); }
} // namespace

void CTextLexerBase::Assign(const char* text, int64_t length, bool comments, int sourceFile, int line) {
    if (length < 0)
        ThrowFatalError(sourceFile, line, 0, "Internal Error", "内部で不正な処理を行いました");
    m_comments = comments;
    m_start = m_position = m_lineStart = text;
    m_end = text + length;
    m_line = 1;
    // A remembered peek holds pointers into the old text and has to go with it.
    m_peeked = false;
    m_inBlockComment = false;
}

// The second byte of a two-byte character can equal a backslash or a letter, so text is walked by
// whole characters. A lead byte standing last steps by one, which keeps the result within m_end.
const char* CTextLexerBase::StepChar(const char* p) const {
    return IsLead(*p) && p + 1 < m_end ? p + 2 : p + 1;
}

// Starts inside the comment, after its opening mark or on a later line. In line mode it stops at a
// CR LF with m_inBlockComment still set, and the caller resumes it after passing the line end;
// otherwise line ends are counted and skipped.
const char* CTextLexerBase::ContinueBlockComment(const char* p) {
    m_inBlockComment = true;
    while (p < m_end) {
        if (p[0] == '*' && p + 1 < m_end && p[1] == '/') {
            m_inBlockComment = false;
            return p + 2;
        }
        if (AtLineEnd(p)) {
            if (m_lineMode)
                return p;
            ++m_line;
            p += 2;
            continue;
        }
        p = StepChar(p);
    }
    // Unclosed: the comment runs to the end of the text.
    m_inBlockComment = false;
    return p;
}

const char* CTextLexerBase::SkipBlanks() {
    const char* p = m_position;
    while (p < m_end) {
        const char c = *p;
        if (IsLead(c))
            break;
        if (c == ' ' || c == '\t') {
            ++p;
        } else if (AtLineEnd(p)) {
            if (m_lineMode)
                break;
            p += 2;
            ++m_line;
        } else if (m_comments && c == '/' && p + 1 < m_end && p[1] == '/') {
            while (p < m_end && !AtLineEnd(p))
                p = StepChar(p);
            // In line mode the CR LF after a line comment stays unread, so BeginRead can report it
            // as the line end.
            if (p < m_end && !m_lineMode) {
                p += 2;
                ++m_line;
            }
            if (m_lineMode)
                break;
        } else if (m_comments && c == '/' && p + 1 < m_end && p[1] == '*') {
            p = ContinueBlockComment(p + 2);
            if (m_inBlockComment)
                break; // line mode: stopped at the CR LF
        } else {
            break;
        }
    }
    m_position = p;
    return p;
}

void CTextLexerBase::SkipLine() {
    const char* p = m_position;
    while (p < m_end && !AtLineEnd(p))
        p = StepChar(p);
    if (p < m_end) {
        p += 2;
        ++m_line;
        m_lineStart = p;
    }
    m_position = p;
}

// kLineEnd consumes nothing, so further reads repeat it until the line is passed, for example by
// SkipLine.
int32_t CTextLexerBase::BeginRead() {
    SkipBlanks();
    if (m_lineMode && AtLineEnd(m_position))
        return LexerCode::kLineEnd;
    if (m_position >= m_end)
        return LexerCode::kEnd;
    return LexerCode::kOk;
}

int32_t CTextLexerBase::ScanLiteral(char quote, std::string& text) {
    const char* p = m_position;
    if (*p != quote)
        return LexerCode::kNoMatch;
    std::string content;
    ++p;
    for (;;) {
        if (p >= m_end)
            return LexerCode::kNoMatch;
        if (*p == quote)
            break;
        // For "a\"b" the content is a"b: the backslash is dropped, and the quote after it does not
        // close the literal.
        if (*p == '\\') {
            ++p; // the next character is taken literally
            if (p >= m_end)
                return LexerCode::kNoMatch;
        }
        // Tested after a backslash too, so a tab or line end cannot be escaped into a literal.
        if (*p == '\t' || AtLineEnd(p))
            return LexerCode::kBadLiteral;
        const char* next = StepChar(p);
        content.append(p, static_cast<size_t>(next - p));
        p = next;
    }
    m_position = p + 1;
    text = std::move(content);
    return LexerCode::kOk;
}

int32_t CTextLexerBase::ScanInteger(std::string& text) {
    const char* p = m_position;
    while (p < m_end && IsDigit(*p))
        ++p;
    // Digits that run into a word are refused as an integer: 12ab is left for ScanNumber, which
    // takes it whole, while 12+3 gives 12.
    if (p == m_position || (p < m_end && IsWordStart(*p)))
        return LexerCode::kNoMatch;
    text.assign(m_position, p);
    m_position = p;
    return LexerCode::kOk;
}

int32_t CTextLexerBase::ScanNumber(std::string& text) {
    if (!IsDigit(*m_position))
        return LexerCode::kNoMatch;
    const char* p = m_position + 1;
    while (p < m_end && IsWordByte(*p))
        p = StepChar(p);
    text.assign(m_position, p);
    m_position = p;
    return LexerCode::kOk;
}

int32_t CTextLexerBase::ScanIdentifier(std::string& text) {
    if (!IsWordStart(*m_position))
        return LexerCode::kNoMatch;
    const char* p = StepChar(m_position);
    while (p < m_end && IsWordByte(*p))
        p = StepChar(p);
    text.assign(m_position, p);
    m_position = p;
    return LexerCode::kOk;
}

int32_t CTextLexerBase::ScanSymbol(std::string& text) {
    const int length = MatchLongestSymbol(m_position, m_end, text);
    if (length == 0)
        return LexerCode::kNoMatch;
    m_position += length;
    return LexerCode::kOk;
}

int32_t CTextLexerBase::ScanToken(std::string& text) {
    const char c = *m_position;
    int32_t code;
    if (c == '"')
        return (code = ScanLiteral('"', text)) == 0 ? LexerCode::kString : code;
    if (c == '\'')
        return (code = ScanLiteral('\'', text)) == 0 ? LexerCode::kCharacter : code;
    if (IsDigit(c)) {
        if (ScanInteger(text) == 0)
            return LexerCode::kInteger;
        return (code = ScanNumber(text)) == 0 ? LexerCode::kNumber : code;
    }
    if (IsWordStart(c))
        return (code = ScanIdentifier(text)) == 0 ? LexerCode::kIdentifier : code;
    return (code = ScanSymbol(text)) == 0 ? LexerCode::kSymbol : code;
}

int32_t CTextLexerBase::NextToken(std::string& text) {
    const int32_t code = BeginRead();
    return code != 0 ? code : ScanToken(text);
}

#define QM_READER(Name, Scan)                                                  \
    int32_t CTextLexerBase::Name(std::string& text) {                          \
        const int32_t code = BeginRead();                                      \
        return code != 0 ? code : Scan;                                        \
    }
QM_READER(ReadString, ScanLiteral('"', text))
QM_READER(ReadCharacter, ScanLiteral('\'', text))
QM_READER(ReadIdentifier, ScanIdentifier(text))
QM_READER(ReadNumber, ScanNumber(text))
QM_READER(ReadInteger, ScanInteger(text))
QM_READER(ReadSymbol, ScanSymbol(text))
#undef QM_READER

int32_t CTextLexerBase::ExpectSymbol(const std::string& expected) {
    const int32_t code = BeginRead();
    if (code != 0)
        return code;
    const int length = MatchSymbol(m_position, m_end, expected);
    if (length == 0)
        return LexerCode::kNoMatch;
    m_position += length;
    return LexerCode::kOk;
}

// Reads the token, notes where it ended, and puts the position, line and comment state back to
// where they were before the blanks. m_peekStart lets SkipToken tell whether the position has
// moved since.
int32_t CTextLexerBase::PeekToken(std::string& text) {
    const char* start = m_position;
    const int32_t line = m_line;
    const bool inBlock = m_inBlockComment;
    const int32_t code = NextToken(text);
    m_peekEnd = m_position;
    m_peekEndLine = m_line;
    m_peekEndInBlockComment = m_inBlockComment;
    m_position = m_peekStart = start;
    m_line = line;
    m_inBlockComment = inBlock;
    m_peeked = true;
    return code;
}

void CTextLexerBase::SkipToken() {
    // The stored end is only good from the place where the peek began; if the position has moved,
    // the next token is scanned anew.
    if (m_peeked && m_position == m_peekStart) {
        m_position = m_peekEnd;
        m_line = m_peekEndLine;
        m_inBlockComment = m_peekEndInBlockComment;
        m_peeked = false;
        return;
    }
    std::string discarded;
    NextToken(discarded);
}

// index carries the line number, so going back restores the count along with the place.
void CTextLexerBase::GetPosition(CLexerPosition& position) const {
    position.position = m_position;
    position.index = m_line;
}

void CTextLexerBase::SetPosition(const CLexerPosition& position) {
    // Only positions inside this text are taken; anything else would let the
    // scanner read outside the caller's buffer.
    if (position.position < m_start || position.position > m_end)
        return;
    m_position = position.position;
    m_line = position.index;
}
