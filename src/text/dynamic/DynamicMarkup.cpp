// The markup of the DynamicText decor: replacement, tokens, tags whose
// stacks reach across appends, the ruby shorthand and the writer.
#include "text/dynamic/CDecorDynamicText.h"

#include "core/PathText.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "script/defs/CTextStyleTable.h"
#include "text/decor/MarkupReader.h"
#include "text/decor/TextHost.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace DynamicTokens;

namespace {
// The "Sintax Error" lines of the DynamicText decor's markup.
CMarkupLines MakeDynamicMarkupLines() {
    CMarkupLines lines;
    lines.source = kSourceDynamicText;
    lines.string = 379, lines.path = 386, lines.color = 404, lines.integer = 422, lines.boolean = 476;
    lines.negativeNumber = 486, lines.negativePercent = 500, lines.notMeasure = 516;
    lines.face = 616, lines.styleEmpty = 622, lines.styleUnknown = 625, lines.fontAttribute = 632;
    lines.slashName = 944, lines.tagName = 951, lines.tagEnd = 960, lines.attributeName = 1008, lines.equals = 970;
    lines.rubyOpen = 238, lines.rubySlash = 189, lines.rubyNoKanji = 280, lines.rubyEmptyAlone = 282;
    lines.rubyEmptyBase = 361, lines.rubyEmptyReading = 363;
    lines.unknownTag = 893;
    // The copy below takes its length from this array, which therefore must not have more entries
    // than the member it fills.
    const int styleTags[8] = {697, 711, 718, 732, 739, 753, 760, 774};
    std::copy(std::begin(styleTags), std::end(styleTags), lines.styleTags);
    lines.wait = 551, lines.space = 570, lines.lineBreak = 581, lines.fontEnd = 643;
    lines.ruby = 791, lines.rubyEnd = 803, lines.sound = 871;
    lines.typeVersion = 655, lines.type = 671, lines.typeEndVersion = 687, lines.typeEnd = 690;
    return lines;
}
// Built once at program start and shared by the readers of this file.
const CMarkupLines kDynamicMarkupLines = MakeDynamicMarkupLines();
} // namespace

// One append's markup read into the decor's tokens; the decor keeps the
// stacks and the current style between appends.
class CDynamicMarkupReader final : public CMarkupReader {
public:
    CDynamicMarkupReader(CDecorDynamicText& decor, const CMarkupRules& rules, const std::string& text)
        : CMarkupReader(kDynamicMarkupLines, rules, text, decor.m_currentStyle, decor.m_savedStyles,
                        decor.m_openTags, decor.GetVersion()),
          m_decor(decor) {}

    // The append starts with the style in force; tags left open stay open.
    void Read() {
        // Puts a Style token at the head of the append, so a backward search for the style in
        // force stops here instead of at an older token that may no longer match.
        AddStyle();
        Run();
    }

    // Thrown when the decor is full: the rest of the append is not read.
    struct CFull {};

private:
    // Counts `bytes` against the decor's budget, or ends the reading.
    void Spend(int64_t bytes) {
        // Comparing with the remainder avoids an overflowing sum. With 10 bytes left, a request
        // for 20 ends the reading. The count is then set to the maximum, so a smaller token later
        // cannot slip in after the gap: any further charge fails at once.
        if (bytes > CDecorDynamicText::kMaxTextBytes - m_decor.m_spentBytes) {
            m_decor.m_spentBytes = CDecorDynamicText::kMaxTextBytes;
            throw CFull{};
        }
        m_decor.m_spentBytes += bytes;
    }
    // The charge comes first, so a token that does not fit is not added.
    void Append(std::unique_ptr<CDynamicTextToken> token) {
        Spend(CDecorDynamicText::kTokenBytes);
        m_decor.m_tokens.push_back(std::move(token));
    }
    void AddStyle() override { Append(std::make_unique<StyleToken>(m_style)); }
    void AddCharacter(std::string character) override {
        // A character is charged by its style instead of the flat token cost, which is why it does
        // not go through Append.
        Spend(CDecorDynamicText::CharacterBytes(m_style));
        m_decor.m_tokens.push_back(std::make_unique<CharToken>(std::move(character)));
        ++m_decor.m_itemCount;
    }
    void AddWait(int32_t milliseconds) override { Append(std::make_unique<WaitToken>(milliseconds)); }
    void AddSpace(int32_t size) override { Append(std::make_unique<SpaceToken>(size)); }
    void AddLineBreak() override { Append(std::make_unique<LineBreakToken>()); }
    void AddSound(const CPath& path) override { Append(std::make_unique<SoundToken>(path)); }
    void AddRubyBegin(const std::string& reading) override {
        Append(std::make_unique<RubyBeginToken>(reading, NextRubyName()));
    }
    // Used when the reading is found after its base has already been read. Tokens from `at` on
    // move up by one, so positions at or behind it that were taken earlier no longer hold.
    void InsertRubyBegin(const std::string& reading, size_t at) override {
        Spend(CDecorDynamicText::kTokenBytes);
        CDynamicTokenList& tokens = m_decor.m_tokens;
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at),
                      std::make_unique<RubyBeginToken>(reading, NextRubyName()));
    }
    void AddRubyEnd() override { Append(std::make_unique<RubyEndToken>()); }
    size_t ElementCount() const override { return m_decor.m_tokens.size(); }
    // Null tells the caller that the element is not a character. The index must lie below
    // ElementCount().
    const std::string* CharacterAt(size_t index) const override {
        const CDynamicTextToken& token = *m_decor.m_tokens[index];
        return token.Kind() == EDynamicToken::Char ? &static_cast<const CharToken&>(token).character : nullptr;
    }
    bool ExecuteOwnTag(const std::string& name, const Attributes& attributes) override;

    // The counter lives in the decor, so names stay distinct across appends; UpdateRubyChild finds
    // a group's child by this name. A number used for a token that then does not fit is simply
    // skipped.
    std::string NextRubyName() {
        char name[24];
        std::snprintf(name, sizeof name, "RUBY%03d", m_decor.m_rubyCount++);
        return name;
    }

    CDecorDynamicText& m_decor;
};

// The pairs are applied one after another to the result so far, so their order matters: "a" to "b"
// followed by "b" to "c" turns "a" into "c". An empty search text is skipped, as there is nothing
// to look for.
std::string CDecorDynamicText::ReplaceText(const std::string& markup) const {
    std::string text = markup;
    for (const auto& [from, to] : replacements) {
        if (!from.empty()) SjisReplaceAll(text, from, to);
    }
    return text;
}

void CDecorDynamicText::Tokenize(const std::string& markup) {
    // Tags are read with the default symbols ("=", ">", "/").
    InitDefaultTokenSet();
    const CMarkupRules rules = TypingMarkupRules(*this, 300);
    CDynamicMarkupReader reader(*this, rules, markup);
    // Only the full decor is handled here; anything else thrown while reading goes on to the
    // caller.
    try {
        reader.Read();
    } catch (const CDynamicMarkupReader::CFull&) {
        // What was read before the decor filled up stays; tags left open
        // stay open as at the end of any append.
    }
}

// Handles the tags that only this decor knows. The result false hands an unknown name back to the
// base reader.
bool CDynamicMarkupReader::ExecuteOwnTag(const std::string& name, const Attributes& attributes) {
    if (name == "PR") {
        Fail(587);
    } else if (name == "IMG") {
        // The file is not opened here; LoadItems does that when the token is laid out. If an
        // attribute is given twice, the later value stays.
        auto image = std::make_unique<ImageToken>();
        for (const auto& [key, value] : attributes) {
            if (key == "src") {
                image->src = PathOf(value);
            } else if (key == "font_size") {
                image->fontSize = BoolOf(value);
            } else if (key == "font_color") {
                image->fontColor = BoolOf(value);
            } else if (key == "font_shape") {
                image->fontShape = BoolOf(value);
            } else {
                Fail(828);
            }
        }
        Append(std::move(image));
        // Counted only after Append, so an item that did not fit is left out of the count.
        ++m_decor.m_itemCount;
    } else if (name == "OBJECT") {
        CVariant command;
        for (const auto& [key, value] : attributes) {
            if (key != "src") Fail(853);
            // The source must be a command value. It is stored as it is and passed to the object
            // factory at layout time.
            if (value.GetCode() != kTypeCommand) Fail(524);
            command = value;
        }
        Append(std::make_unique<ObjectToken>(command));
        ++m_decor.m_itemCount;
    } else if (name == "W") {
        if (!attributes.empty()) Fail(883);
        // Click waits are numbered in reading order, and the numbering goes on across appends.
        Append(std::make_unique<ClickWaitToken>(m_decor.m_clickWaitCount++));
    } else {
        return false;
    }
    return true;
}

// ---- Writer ---------------------------------------------------------------------------

void CDecorDynamicText::WriteMarkup(int32_t first, int32_t end, std::string& out,
                                    const CTextRecordOptions& options) const {
    // The end is clipped after this call, against the list as it stands then.
    LayOutPending();
    end = std::min<int32_t>(end, static_cast<int32_t>(m_tokens.size()));
    for (int32_t i = std::max(0, first); i < end; ++i) {
        const CDynamicTextToken& token = *m_tokens[i];
        switch (token.Kind()) {
        case EDynamicToken::Char: {
            const std::string& c = static_cast<const CharToken&>(token).character;
            if (!options.keepBlanks && (c == " " || c == "　")) break;
            // A leading & marks ASCII punctuation as text, so "<" is written as "&<" and does not
            // open a tag. Characters of two bytes are written as they are.
            if (c.size() == 1 && IsAsciiPunctuation(static_cast<unsigned char>(c[0]))) out += '&';
            out += c;
            break;
        }
        case EDynamicToken::LineBreak:
            if (options.writeLineBreaks) out += "<BR>";
            break;
        case EDynamicToken::Image: {
            const CPath& path = static_cast<const ImageToken&>(token).src;
            // Only the path is written, not font_size, font_color or font_shape. An empty path
            // gives an empty src.
            out += "<IMG src=" +
                   QuoteMarkupAttribute(SlashMarkupPath(path.IsEmpty() ? std::string() : path.GetRelativeString()), '"') + ">";
            break;
        }
        case EDynamicToken::RubyBegin:
            out += "<RUBY text=" + QuoteMarkupAttribute(static_cast<const RubyBeginToken&>(token).text, '\'') + ">";
            break;
        case EDynamicToken::RubyEnd: out += "</RUBY>"; break;
        case EDynamicToken::Object: out += "<OBJECT src=" + static_cast<const ObjectToken&>(token).src.ToText() + ">"; break;
        // Styles, waits and the other remaining kinds leave no trace, so the result carries the
        // content but not its look or timing.
        default: break;
        }
    }
}

void CDecorDynamicText::WriteAllMarkup(std::string& out, const CTextRecordOptions& options) const {
    // WriteMarkup does this too, but the token count passed to it is taken before it starts.
    LayOutPending();
    WriteMarkup(0, static_cast<int32_t>(m_tokens.size()), out, options);
}
