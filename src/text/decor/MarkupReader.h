#pragma once
// What the markups of the text decors share: the scan of a text into
// characters, tags and ruby shorthands, the tag reader, attribute values,
// the FONT attributes, the B/I/U/S tags, the open-tag stacks, and the helpers
// of the markup writers. Each decor keeps its own tag set and tokens (the
// overrides of CMarkupReader) and its own error lines (CMarkupLines).
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "script/value/CVariant.h"
#include "graphics/text/CTextStyle.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

class CScriptHost;

// ---- Characters -----------------------------------------------------------------------------

// Length of the character at `i`: two for a lead byte with its trail byte.
size_t MarkupCharLength(const std::string& text, size_t i);
// Lead bytes of the kanji rows, and the iteration mark, which the ruby
// shorthand takes as kanji too.
bool IsKanjiCharacter(const std::string& character);
// What the writers escape with "&".
bool IsAsciiPunctuation(unsigned char c);
// A quoted attribute value that reads back as written: the preferred quote
// unless the text holds it, else the other one. A text holding both kinds
// loses its double quotes, the one form the tag reader cannot take back.
std::string QuoteMarkupAttribute(const std::string& value, char preferred);
// Backslashes become "/", but never a trail byte of a double-byte character.
std::string SlashMarkupPath(const std::string& path);

// ---- The reader -------------------------------------------------------------------------------

// The lines of a markup's "Sintax Error" faults. Zero where the markup has no
// such fault.
struct CMarkupLines {
    int32_t source = 0;
    // An attribute value of the wrong type.
    int string = 0, path = 0, color = 0, integer = 0, boolean = 0;
    // A size, speed or interval: a negative number, a negative percentage,
    // another type.
    int negativeNumber = 0, negativePercent = 0, notMeasure = 0;
    // FONT: an unknown face, an empty or unknown style name, an unknown
    // attribute.
    int face = 0, styleEmpty = 0, styleUnknown = 0, fontAttribute = 0;
    // A tag: no name after "/", no name, the text ends inside it, no
    // attribute name, no "=" after it.
    int slashName = 0, tagName = 0, tagEnd = 0, attributeName = 0, equals = 0;
    // The ruby shorthand: no ")", a second "/", a reading alone after no
    // kanji, an empty reading alone, an empty base or reading of the long form.
    int rubyOpen = 0, rubySlash = 0, rubyNoKanji = 0, rubyEmptyAlone = 0, rubyEmptyBase = 0, rubyEmptyReading = 0;
    // Tags: an unknown one; each of the others written with an attribute it
    // does not take (zero where the markup has no such tag): B, /B, I, /I,
    // U, /U, S, /S, then the ones below.
    int unknownTag = 0;
    int styleTags[8] = {};
    int wait = 0, space = 0, lineBreak = 0, fontEnd = 0, ruby = 0, rubyEnd = 0, picture = 0, sound = 0;
    // TYPE and /TYPE: refused from version 500, an attribute of theirs.
    int typeVersion = 0, type = 0, typeEndVersion = 0, typeEnd = 0;
};

// How a markup reads what the texts share.
struct CMarkupRules {
    // "(" opens a ruby shorthand from this version on.
    int32_t rubyShorthandFrom = 0;
    // "," and "." pause the typing (long and short waits).
    bool pauses = false;
    int32_t longWait = 0, shortWait = 0;
    // Comments are allowed inside tags.
    bool tagComments = false;
    // A quote left after an attribute value is skipped.
    bool skipValueQuote = false;
    // FONT takes effect, speed, interval and sound, and a named style its
    // typing part too; sizes may be percentages of `baseSize`.
    bool timing = false;
    int32_t baseSize = 0, baseSpeed = 0, baseInterval = 0;
    std::string baseFolder;
    // Named styles are looked up in the program of `scriptPath` when the
    // host has one, else in the global table only.
    CScriptHost* host = nullptr;
    CPath scriptPath;
};

// The rules of the markups that type: "," and "." pause, values may leave a
// quote behind, FONT takes the typing attributes. `Decor` gives the waits,
// the bases, the folder of pictures and sounds, the host and the script.
template <class Decor>
CMarkupRules TypingMarkupRules(const Decor& decor, int32_t rubyShorthandFrom) {
    CMarkupRules rules;
    rules.rubyShorthandFrom = rubyShorthandFrom;
    rules.pauses = true;
    rules.longWait = decor.longWait;
    rules.shortWait = decor.shortWait;
    rules.skipValueQuote = true;
    rules.timing = true;
    rules.baseSize = decor.baseSize;
    rules.baseSpeed = decor.baseSpeed;
    rules.baseInterval = decor.baseInterval;
    rules.baseFolder = decor.baseFolder;
    rules.host = decor.GetHost();
    rules.scriptPath = decor.GetScriptPath();
    return rules;
}

// Reads one text: characters, tags and shorthands go to the overrides; the
// style and the stacks of saved styles and open tags are the caller's, so a
// decor whose tags reach across appends keeps them between readers.
class CMarkupReader {
public:
    using Attributes = std::map<std::string, CVariant>;
    // Kinds on the open-tag stack.
    enum : int32_t { kTagB = 1, kTagI = 2, kTagS = 3, kTagU = 4, kTagFont = 5, kTagType = 6, kTagRuby = 7 };

    // Everything is kept by reference: it outlives the reader.
    CMarkupReader(const CMarkupLines& lines, const CMarkupRules& rules, const std::string& text, CTextStyle& style,
                  std::deque<CTextStyle>& savedStyles, std::deque<int32_t>& openTags, int32_t version);
    virtual ~CMarkupReader() = default;

    // Reads the text to its end.
    void Run();
    // Closes open tags down to the innermost of `kind`, or all of them for 0.
    void CloseTags(int32_t kind);

protected:
    // The decor's tokens.
    virtual void AddStyle() = 0;
    virtual void AddCharacter(std::string character) = 0;
    virtual void AddWait(int32_t milliseconds) { (void)milliseconds; }
    // A ruby reading opening at the end, or before the element `at`.
    virtual void AddRubyBegin(const std::string& reading) = 0;
    virtual void InsertRubyBegin(const std::string& reading, size_t at) = 0;
    virtual void AddRubyEnd() = 0;
    // The elements so far, and the character of one (null for others).
    virtual size_t ElementCount() const = 0;
    virtual const std::string* CharacterAt(size_t index) const = 0;
    // What the shared tags add, for the markups that have them.
    virtual void AddSpace(int32_t size) { (void)size; }
    virtual void AddLineBreak() {}
    virtual void AddPicture(const CPath& path) { (void)path; }
    virtual void AddSound(const CPath& path) { (void)path; }
    // The decor's own tags, read before the shared ones; false when `name`
    // is none of them.
    virtual bool ExecuteOwnTag(const std::string& name, const Attributes& attributes) = 0;

    [[noreturn]] void Fail(int line) const;
    // The same, with the cause in words for the author.
    [[noreturn]] void Fail(int line, const std::string& cause) const;
    std::string StringOf(const CVariant& value) const;
    CPath PathOf(const CVariant& value) const;
    uint32_t ColorOf(const CVariant& value) const;
    int32_t IntOf(const CVariant& value) const;
    bool BoolOf(const CVariant& value) const;
    // A size, speed or interval: pixels or ms as given, or a percentage of
    // `base`; negative values are refused.
    int32_t MeasureOf(const CVariant& value, int32_t base) const;

    const CMarkupLines& m_lines;
    const CMarkupRules& m_rules;
    const std::string& m_text;
    CTextStyle& m_style;
    int32_t m_version;

private:
    // Reads one tag from `start` (just after "<"); answers the position after it.
    size_t ReadTag(size_t start);
    size_t ReadRubyShorthand(size_t start);
    void ExecuteTag(const std::string& name, const Attributes& attributes);
    // The tags the markups share; false when `name` is none of them.
    bool ExecuteSharedTag(const std::string& name, const Attributes& attributes);
    bool ExecuteStyleTag(const std::string& name, const Attributes& attributes);
    void OpenTag(int32_t kind);
    void OpenRuby(const std::string& reading);
    void ApplyFontAttribute(const std::string& name, const CVariant& value);
    // Hands the value of the one attribute `key` a tag takes to `read`, in
    // name order with the faults of the others (`line`).
    template <class Read>
    void ReadOnly(const Attributes& attributes, const char* key, int line, Read read) const {
        for (const auto& [name, value] : attributes) {
            if (name != key) Fail(line);
            read(value);
        }
    }

    std::deque<CTextStyle>& m_savedStyles;
    std::deque<int32_t>& m_openTags;
    CTextLexer m_lexer;
};
