// The markup of the Text decor: its tags read into tokens, and the backlog
// writer.
#include "text/decor/CDecorText.h"

#include "core/PathText.h"
#include "core/TokenSet.h"
#include "script/defs/CTextStyleTable.h"
#include "text/decor/MarkupReader.h"
#include "text/decor/TextHost.h"

#include <algorithm>
#include <iterator>

namespace {
// The "Sintax Error" lines of the Text decor's markup.
CMarkupLines MakeTextMarkupLines() {
    CMarkupLines lines;
    lines.source = kSourceTextMarkup;
    lines.string = 368, lines.path = 375, lines.color = 393, lines.integer = 411, lines.boolean = 465;
    lines.negativeNumber = 475, lines.negativePercent = 489, lines.notMeasure = 505;
    lines.face = 590, lines.styleEmpty = 596, lines.styleUnknown = 599, lines.fontAttribute = 606;
    lines.slashName = 880, lines.tagName = 887, lines.tagEnd = 906, lines.attributeName = 955, lines.equals = 916;
    lines.rubyOpen = 231, lines.rubySlash = 179, lines.rubyNoKanji = 273, lines.rubyEmptyAlone = 275;
    lines.rubyEmptyBase = 354, lines.rubyEmptyReading = 356;
    lines.unknownTag = 830;
    const int styleTags[8] = {671, 685, 692, 706, 713, 727, 734, 748};
    // The target is an array member, so the eight values are copied in one by one; std::copy
    // checks no bounds, so styleTags must have room for eight.
    std::copy(std::begin(styleTags), std::end(styleTags), lines.styleTags);
    lines.wait = 530, lines.space = 549, lines.lineBreak = 560, lines.fontEnd = 617;
    lines.ruby = 765, lines.rubyEnd = 776, lines.picture = 794, lines.sound = 818;
    lines.typeVersion = 629, lines.type = 645, lines.typeEndVersion = 661, lines.typeEnd = 664;
    return lines;
}
const CMarkupLines kTextMarkupLines = MakeTextMarkupLines();
} // namespace

// The parse of one text into the decor's tokens; the decor keeps the stacks.
class CTextMarkupParser final : public CMarkupReader {
public:
    // Base classes are constructed before members, so m_current is handed to the reader before it
    // holds baseStyle; the reader's constructor must not read it yet.
    CTextMarkupParser(CDecorText& decor, const CMarkupRules& rules)
        : CMarkupReader(kTextMarkupLines, rules, decor.text, m_current, decor.m_styleStack, decor.m_tagStack,
                        decor.GetVersion()),
          m_decor(decor), m_current(decor.baseStyle) {}

    // Appends to m_tokens and counts up m_glyphCount without resetting them, so both must be empty
    // before a fresh parse. The style token goes in first and the initial wait second, which puts
    // the wait ahead of the first glyph; CloseTags runs only once the text has been read.
    void Parse() {
        m_decor.m_styleStack.clear();
        m_decor.m_tagStack.clear();
        AddStyle();
        if (m_decor.initialWait > 0) AddWait(m_decor.initialWait);
        Run();
        CloseTags(0);
    }

private:
    void Append(std::unique_ptr<CTextToken> token) { m_decor.m_tokens.push_back(std::move(token)); }
    // The token keeps its own copy of the style, so tags that change m_style later leave it alone.
    void AddStyle() override { Append(std::make_unique<CStyleToken>(m_style)); }
    // m_glyphCount counts characters alone; pictures go through AddPicture and don't raise it.
    void AddCharacter(std::string character) override {
        Append(std::make_unique<CGlyphToken>(std::move(character)));
        ++m_decor.m_glyphCount;
    }
    void AddWait(int32_t milliseconds) override { Append(std::make_unique<CWaitToken>(milliseconds)); }
    void AddSpace(int32_t size) override { Append(std::make_unique<CSpaceToken>(size)); }
    void AddLineBreak() override { Append(std::make_unique<CLineBreakToken>()); }
    void AddPicture(const CPath& path) override { Append(std::make_unique<CPictureToken>(path)); }
    void AddSound(const CPath& path) override { Append(std::make_unique<CSoundToken>(path)); }
    void AddRubyBegin(const std::string& reading) override { Append(std::make_unique<CRubyBeginToken>(reading)); }
    // Puts a ruby start in front of tokens already read. The tokens from `at` on move up by one,
    // so an index taken earlier for one of them no longer fits. `at` may equal ElementCount(),
    // which appends.
    void InsertRubyBegin(const std::string& reading, size_t at) override {
        auto& tokens = m_decor.m_tokens;
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<CRubyBeginToken>(reading));
    }
    void AddRubyEnd() override { Append(std::make_unique<CRubyEndToken>()); }
    size_t ElementCount() const override { return m_decor.m_tokens.size(); }
    // Null means that the token is not a glyph. The index must be below ElementCount(). The
    // pointer reaches into the token itself, so it outlasts growth of the vector but not the
    // token.
    const std::string* CharacterAt(size_t index) const override {
        const CTextToken& token = *m_decor.m_tokens[index];
        return token.Kind() == ETextToken::Glyph ? &static_cast<const CGlyphToken&>(token).character : nullptr;
    }
    // Every tag of the Text decor is a shared one.
    bool ExecuteOwnTag(const std::string&, const Attributes&) override { return false; }

    CDecorText& m_decor;
    CTextStyle m_current;
};

void CDecorText::Parse() {
    // Tags are read with the default symbols ("=", ">", "/").
    InitDefaultTokenSet();
    const CMarkupRules rules = TypingMarkupRules(*this, 400);
    CTextMarkupParser parser(*this, rules);
    parser.Parse();
}

// ---- Writer --------------------------------------------------------------------

std::string CDecorText::WriteMarkup(const CTextRecordOptions& options) const {
    // Rebuilds the text from the tokens and not from the source string, so styles, waits, spaces
    // and sounds drop out through the default case.
    std::string out;
    for (const auto& token : m_tokens) {
        switch (token->Kind()) {
        case ETextToken::Glyph: {
            const std::string& c = static_cast<const CGlyphToken&>(*token).character;
            if (!options.keepBlanks && (c == " " || c == "　")) break;
            // A punctuation mark such as an opening angle bracket gets an & in front, so reading
            // the result again gives the character and not the start of a tag. Multi-byte
            // characters are longer than one byte and go out as they are.
            if (c.size() == 1 && IsAsciiPunctuation(static_cast<unsigned char>(c[0]))) out += '&';
            out += c;
            break;
        }
        case ETextToken::LineBreak:
            if (options.writeLineBreaks) out += "<BR>";
            break;
        case ETextToken::Picture: {
            const CPath& path = static_cast<const CPictureToken&>(*token).path;
            out += "<IMG src=" + QuoteMarkupAttribute(SlashMarkupPath(path.IsEmpty() ? std::string() : path.GetRelativeString()), '"') + ">";
            break;
        }
        case ETextToken::RubyBegin:
            out += "<RUBY text=" + QuoteMarkupAttribute(static_cast<const CRubyBeginToken&>(*token).reading, '\'') + ">";
            break;
        case ETextToken::RubyEnd: out += "</RUBY>"; break;
        default: break;
        }
    }
    if (!options.applyBracket) return out;
    // Brackets go on after the loop, so the ASCII quotes of 7 and 8 must bring their own &. With
    // 7, the glyphs A and ! come out as a space followed by &'A&!&'. Values outside 2 to 8 add
    // nothing, and an empty text still gets its brackets.
    switch (logBracket) {
    case 2: return "　" + out;
    case 3: return "「" + out + "」";
    case 4: return "『" + out + "』";
    case 5: return "（" + out + "）";
    case 6: return "［" + out + "］";
    case 7: return " &'" + out + "&'";
    case 8: return " &\"" + out + "&\"";
    default: return out;
    }
}
