// The markup of the Text decor: parsing into tokens, the backlog writer and
// EscapePunctuation.
#include "text/decor/CDecorText.h"

#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "core/PathText.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CVariant.h"
#include "stage/defs/CTextStyleTable.h"
#include "stage/defs/LiteralReader.h"
#include "text/CFontManager.h"
#include "text/CFontTagAttributes.h"
#include "text/decor/TextHost.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
constexpr const char* kSyntaxCaption = "Sintax Error";
constexpr const char* kSyntaxMessage = "スクリプト解析中に不正な処理を行いました";

// Tag kinds on the tag stack.
enum : int32_t { kTagB = 1, kTagI = 2, kTagS = 3, kTagU = 4, kTagFont = 5, kTagType = 6, kTagRuby = 7 };

[[noreturn]] void MarkupError(int line) { ThrowFatalError(kSourceTextMarkup, line, 0, kSyntaxCaption, kSyntaxMessage); }

// Lead bytes of the kanji rows, and the iteration mark, which the ruby
// shorthand takes as kanji too.
bool IsKanjiCharacter(const std::string& character) {
    if (character.empty()) return false;
    const auto c = static_cast<unsigned char>(character[0]);
    if ((c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) return true;
    return character.size() == 2 && c == 0x81 && static_cast<unsigned char>(character[1]) == 0x58;
}

// Length of the character at `i`: two for a lead byte with its trail byte.
size_t CharLength(const std::string& text, size_t i) {
    return (IsSjisLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
}

bool IsAsciiPunctuation(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}
} // namespace

// The parse of one text into the decor's tokens; the decor keeps the stacks.
class CTextMarkupParser {
public:
    explicit CTextMarkupParser(CDecorText& decor) : m_decor(decor), m_style(decor.baseStyle) {}

    void Run();

private:
    using Attributes = std::map<std::string, CVariant>;

    void Append(std::unique_ptr<CTextToken> token) { m_decor.m_tokens.push_back(std::move(token)); }
    void AppendStyle() { Append(std::make_unique<CStyleToken>(m_style)); }
    void AppendGlyph(std::string character) {
        Append(std::make_unique<CGlyphToken>(std::move(character)));
        ++m_decor.m_glyphCount;
    }
    void CloseTags(int32_t kind);
    void PushStyle(int32_t kind) {
        m_decor.m_styleStack.push_back(m_style);
        m_decor.m_tagStack.push_back(kind);
    }
    // Reads one tag from `start` (just after "<"); answers the position
    // after the tag.
    size_t ReadTag(size_t start);
    void ExecuteTag(const std::string& name, const Attributes& attributes);
    void ApplyFontAttribute(const std::string& name, const CVariant& value);
    void ApplyTypeAttribute(const std::string& name, const CVariant& value);
    size_t ReadRubyShorthand(size_t start);

    std::string StringOf(const CVariant& value) const {
        if (value.GetCode() != kTypeString) MarkupError(368);
        return value.GetString();
    }
    CPath PathOf(const CVariant& value) const {
        if (value.GetCode() != kTypeString) MarkupError(375);
        return CPath(ResolveDataPath(m_decor.baseFolder, value.GetString()));
    }
    uint32_t ColorOf(const CVariant& value) const {
        if (value.GetCode() != kTypeColor) MarkupError(393);
        return value.GetColor();
    }
    int32_t IntOf(const CVariant& value) const {
        if (value.GetCode() != kTypeInt) MarkupError(411);
        return value.GetInt();
    }
    bool BoolOf(const CVariant& value) const {
        if (value.GetCode() != kTypeBool) MarkupError(465);
        return value.GetBool();
    }
    // A size, speed or interval: pixels or ms as given, or a percentage of
    // `base`; negative values are refused.
    int32_t MeasureOf(const CVariant& value, int32_t base) const;

    CDecorText& m_decor;
    CTextStyle m_style;
};

int32_t CTextMarkupParser::MeasureOf(const CVariant& value, int32_t base) const {
    if (value.GetCode() == kTypeInt) {
        if (value.GetInt() < 0) MarkupError(475);
        return value.GetInt();
    }
    if (value.GetCode() == kTypePercent) {
        if (value.GetFloat() < 0) MarkupError(489);
        const double v = std::floor(value.GetFloat() * base * 0.01 + 0.5);
        return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
    }
    MarkupError(505);
}

void CTextMarkupParser::CloseTags(int32_t kind) {
    auto& tags = m_decor.m_tagStack;
    auto& styles = m_decor.m_styleStack;
    while (!tags.empty()) {
        const int32_t popped = tags.back();
        tags.pop_back();
        if (popped == kTagRuby) {
            Append(std::make_unique<CRubyEndToken>());
        } else {
            if (!styles.empty()) {
                m_style = styles.back();
                styles.pop_back();
            }
            AppendStyle();
        }
        if (kind != 0 && popped == kind) break;
    }
}

void CTextMarkupParser::Run() {
    m_decor.m_styleStack.clear();
    m_decor.m_tagStack.clear();
    AppendStyle();
    if (m_decor.initialWait > 0) Append(std::make_unique<CWaitToken>(m_decor.initialWait));
    const std::string& text = m_decor.text;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            i = ReadTag(i + 1);
        } else if (c == ',') {
            Append(std::make_unique<CWaitToken>(std::max(0, m_decor.longWait)));
            ++i;
        } else if (c == '.') {
            Append(std::make_unique<CWaitToken>(std::max(0, m_decor.shortWait)));
            ++i;
        } else if (c == '(' && m_decor.GetVersion() >= 400) {
            i = ReadRubyShorthand(i + 1);
        } else {
            if (c == '&') {
                ++i;
                if (i >= text.size()) break;
            }
            const size_t n = CharLength(text, i);
            AppendGlyph(text.substr(i, n));
            i += n;
        }
    }
    CloseTags(0);
}

size_t CTextMarkupParser::ReadTag(size_t start) {
    const std::string& text = m_decor.text;
    CTextLexer lexer;
    lexer.SetText(text.data() + start, static_cast<int64_t>(text.size() - start), false);
    std::string token;
    std::string name;
    int32_t code = lexer.NextToken(token);
    if (code == LexerCode::kIdentifier) {
        name = token;
    } else if (code == LexerCode::kSymbol && token == "/") {
        if (lexer.NextToken(token) != LexerCode::kIdentifier) MarkupError(880);
        name = "/" + token;
    } else {
        MarkupError(887);
    }
    Attributes attributes;
    for (;;) {
        CLexerPosition position;
        lexer.GetPosition(position);
        const char* end = text.data() + text.size();
        if (position.position && position.position < end && (*position.position == '"' || *position.position == '\'')) {
            ++position.position;
            lexer.SetPosition(position);
        }
        code = lexer.NextToken(token);
        if (code == LexerCode::kSymbol && token == ">") break;
        if (code == LexerCode::kEnd || IsLexerError(code)) {
            if (code == LexerCode::kEnd) MarkupError(906);
            MarkupError(955);
        }
        if (code != LexerCode::kIdentifier) MarkupError(955);
        if (lexer.ExpectSymbol("=") != LexerCode::kOk) MarkupError(916);
        CVariant value;
        ReadLiteralValue(lexer, value, true, false);
        attributes[token] = value;
    }
    CLexerPosition after;
    lexer.GetPosition(after);
    ExecuteTag(name, attributes);
    return static_cast<size_t>(after.position - text.data());
}

void CTextMarkupParser::ApplyFontAttribute(const std::string& name, const CVariant& value) {
    if (name == "color") {
        m_style.color = ColorOf(value);
    } else if (name == "size") {
        m_style.size = MeasureOf(value, m_decor.baseSize);
    } else if (name == "rim") {
        m_style.rim = ColorOf(value);
    } else if (name == "rim_thick") {
        m_style.rim_thick = IntOf(value);
    } else if (name == "shadow") {
        m_style.shadow = ColorOf(value);
    } else if (name == "shadow_x") {
        m_style.shadow_x = IntOf(value);
    } else if (name == "shadow_y") {
        m_style.shadow_y = IntOf(value);
    } else if (name == "bold") {
        m_style.bold = BoolOf(value);
    } else if (name == "italic") {
        m_style.italic = BoolOf(value);
    } else if (name == "strike") {
        m_style.strike = BoolOf(value);
    } else if (name == "under") {
        m_style.under = BoolOf(value);
    } else if (name == "face") {
        const std::string face = StringOf(value);
        if (!IsKnownFace(face)) MarkupError(590);
        m_style.face = face;
    } else if (name == "style") {
        const std::string styleName = StringOf(value);
        if (styleName.empty()) MarkupError(596);
        const CScriptProgram* program = nullptr;
        if (CScriptHost* host = m_decor.GetHost(); host && !m_decor.GetScriptPath().IsEmpty())
            program = host->GetProgramTable().Find(m_decor.GetScriptPath());
        const CFontTagAttributes* named = FindTextStyle(program, styleName);
        if (!named) MarkupError(599);
        named->ApplyFontTo(m_style);
        named->ApplyEffectTo(m_style);
        // A style file may hold negative times; typing treats them as 0.
        m_style.interval = std::max(0, m_style.interval);
        m_style.speed = std::max(0, m_style.speed);
    } else if (name == "effect") {
        m_style.effect = ReadTextMotion(StringOf(value));
    } else if (name == "speed") {
        m_style.speed = MeasureOf(value, m_decor.baseSpeed);
    } else if (name == "interval") {
        m_style.interval = MeasureOf(value, m_decor.baseInterval);
    } else if (name == "sound") {
        m_style.sound = PathOf(value);
    } else {
        MarkupError(606);
    }
}

void CTextMarkupParser::ApplyTypeAttribute(const std::string& name, const CVariant& value) {
    if (name == "style") {
        m_style.effect = ReadTextMotion(StringOf(value));
    } else if (name == "speed" || name == "interval" || name == "sound") {
        ApplyFontAttribute(name, value);
    } else {
        MarkupError(645);
    }
}

void CTextMarkupParser::ExecuteTag(const std::string& name, const Attributes& attributes) {
    const bool none = attributes.empty();
    // Tags without attributes: (name, line of a stray attribute, kind, opens).
    struct CSimpleTag {
        const char* name;
        int line;
        int32_t kind;
        bool opens;
    };
    static const CSimpleTag kSimpleTags[] = {
        {"B", 671, kTagB, true},  {"/B", 685, kTagB, false}, {"I", 692, kTagI, true},  {"/I", 706, kTagI, false},
        {"U", 713, kTagU, true},  {"/U", 727, kTagU, false}, {"S", 734, kTagS, true},  {"/S", 748, kTagS, false},
    };
    if (name == "WAIT") {
        int32_t time = 0;
        for (const auto& [key, value] : attributes) {
            if (key != "time") MarkupError(530);
            time = IntOf(value);
        }
        // A negative pause would stall the typing clock for ages: none.
        Append(std::make_unique<CWaitToken>(std::max(0, time)));
    } else if (name == "SPACE") {
        int32_t size = 0;
        for (const auto& [key, value] : attributes) {
            if (key != "size") MarkupError(549);
            size = IntOf(value);
        }
        Append(std::make_unique<CSpaceToken>(size));
    } else if (name == "BR") {
        if (!none) MarkupError(560);
        Append(std::make_unique<CLineBreakToken>());
    } else if (name == "FONT") {
        PushStyle(kTagFont);
        for (const auto& [key, value] : attributes) ApplyFontAttribute(key, value);
        AppendStyle();
    } else if (name == "/FONT") {
        if (!none) MarkupError(617);
        CloseTags(kTagFont);
    } else if (name == "TYPE") {
        if (m_decor.GetVersion() >= 500) MarkupError(629);
        PushStyle(kTagType);
        for (const auto& [key, value] : attributes) ApplyTypeAttribute(key, value);
        AppendStyle();
    } else if (name == "/TYPE") {
        if (m_decor.GetVersion() >= 500) MarkupError(661);
        if (!none) MarkupError(664);
        CloseTags(kTagType);
    } else if (name == "RUBY") {
        std::string reading;
        for (const auto& [key, value] : attributes) {
            if (key != "text") MarkupError(765);
            reading = StringOf(value);
        }
        m_decor.m_tagStack.push_back(kTagRuby);
        Append(std::make_unique<CRubyBeginToken>(reading));
    } else if (name == "/RUBY") {
        if (!none) MarkupError(776);
        CloseTags(kTagRuby);
    } else if (name == "IMG") {
        CPath path;
        for (const auto& [key, value] : attributes) {
            if (key != "src") MarkupError(794);
            path = PathOf(value);
        }
        Append(std::make_unique<CPictureToken>(path));
    } else if (name == "SOUND") {
        CPath path;
        for (const auto& [key, value] : attributes) {
            if (key != "src") MarkupError(818);
            path = PathOf(value);
        }
        Append(std::make_unique<CSoundToken>(path));
    } else {
        for (const CSimpleTag& tag : kSimpleTags) {
            if (name != tag.name) continue;
            if (!none) MarkupError(tag.line);
            if (!tag.opens) {
                CloseTags(tag.kind);
                return;
            }
            PushStyle(tag.kind);
            switch (tag.kind) {
            case kTagB: m_style.bold = true; break;
            case kTagI: m_style.italic = true; break;
            case kTagU: m_style.under = true; break;
            default: m_style.strike = true; break;
            }
            AppendStyle();
            return;
        }
        MarkupError(830);
    }
}

size_t CTextMarkupParser::ReadRubyShorthand(size_t start) {
    const std::string& text = m_decor.text;
    std::string parts[2];
    int part = 0;
    size_t i = start;
    for (;;) {
        if (i >= text.size()) MarkupError(231);
        const char c = text[i];
        if (c == ')') {
            ++i;
            break;
        }
        if (c == '/') {
            if (part == 1) MarkupError(179);
            part = 1;
            ++i;
            continue;
        }
        if (c == '&') {
            ++i;
            if (i >= text.size()) MarkupError(231);
        }
        const size_t n = CharLength(text, i);
        parts[part].append(text, i, n);
        i += n;
    }
    auto& tokens = m_decor.m_tokens;
    if (part == 0) {
        // The reading goes over the kanji that end the text so far.
        size_t first = tokens.size();
        while (first > 0 && tokens[first - 1]->Kind() == ETextToken::Glyph &&
               IsKanjiCharacter(static_cast<const CGlyphToken&>(*tokens[first - 1]).character)) {
            --first;
        }
        if (first == tokens.size()) MarkupError(273);
        if (parts[0].empty()) MarkupError(275);
        m_decor.m_tagStack.push_back(kTagRuby);
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(first),
                      std::make_unique<CRubyBeginToken>(parts[0]));
    } else {
        if (parts[0].empty()) MarkupError(354);
        if (parts[1].empty()) MarkupError(356);
        m_decor.m_tagStack.push_back(kTagRuby);
        Append(std::make_unique<CRubyBeginToken>(parts[1]));
        for (size_t k = 0; k < parts[0].size();) {
            const size_t n = CharLength(parts[0], k);
            AppendGlyph(parts[0].substr(k, n));
            k += n;
        }
    }
    CloseTags(kTagRuby);
    return i;
}

void CDecorText::Parse() {
    // Tags are read with the default symbols ("=", ">", "/").
    InitDefaultTokenSet();
    CTextMarkupParser parser(*this);
    parser.Run();
}

// ---- Writer --------------------------------------------------------------------

namespace {
// A quoted attribute value that reads back as written: the preferred quote
// unless the text contains it, else the other one. A text holding both kinds
// loses its double quotes, the one form the tag reader cannot take back.
std::string QuoteAttribute(const std::string& value, char preferred) {
    const char other = preferred == '"' ? '\'' : '"';
    if (value.find(preferred) == std::string::npos) return preferred + value + preferred;
    if (value.find(other) == std::string::npos) return other + value + other;
    std::string out = "\"";
    for (size_t i = 0; i < value.size();) {
        const size_t n = CharLength(value, i);
        if (!(n == 1 && value[i] == '"')) out.append(value, i, n);
        i += n;
    }
    return out + "\"";
}

// Backslashes become "/", but never a trail byte of a double-byte character.
std::string SlashPath(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        const size_t n = CharLength(path, i);
        if (n == 1 && path[i] == '\\') {
            out += '/';
        } else {
            out.append(path, i, n);
        }
        i += n;
    }
    return out;
}
} // namespace

std::string CDecorText::WriteMarkup(const CTextRecordOptions& options) const {
    std::string out;
    for (const auto& token : m_tokens) {
        switch (token->Kind()) {
        case ETextToken::Glyph: {
            const std::string& c = static_cast<const CGlyphToken&>(*token).character;
            if (!options.keepBlanks && (c == " " || c == "　")) break;
            if (c.size() == 1 && IsAsciiPunctuation(static_cast<unsigned char>(c[0]))) out += '&';
            out += c;
            break;
        }
        case ETextToken::LineBreak:
            if (options.writeLineBreaks) out += "<BR>";
            break;
        case ETextToken::Picture: {
            const CPath& path = static_cast<const CPictureToken&>(*token).path;
            out += "<IMG src=" + QuoteAttribute(SlashPath(path.IsEmpty() ? std::string() : path.GetRelativeString()), '"') + ">";
            break;
        }
        case ETextToken::RubyBegin:
            out += "<RUBY text=" + QuoteAttribute(static_cast<const CRubyBeginToken&>(*token).reading, '\'') + ">";
            break;
        case ETextToken::RubyEnd: out += "</RUBY>"; break;
        default: break;
        }
    }
    if (!options.applyBracket) return out;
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
