// The markup of the DynamicText decor: replacement, tokens, tags whose
// stacks reach across appends, the ruby shorthand and the writer.
#include "text/dynamic/CDecorDynamicText.h"

#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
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
#include <cstdio>
#include <map>

using namespace DynamicTokens;

namespace {
// Codes of the open-tag stack.
enum : int32_t { kTagB = 1, kTagI = 2, kTagS = 3, kTagU = 4, kTagFont = 5, kTagType = 6, kTagRuby = 7 };

[[noreturn]] void MarkupError(int line) {
    ThrowFatalError(kSourceDynamicText, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

bool IsKanjiCharacter(const std::string& character) {
    if (character.empty()) return false;
    const auto c = static_cast<unsigned char>(character[0]);
    if ((c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) return true;
    return character.size() == 2 && c == 0x81 && static_cast<unsigned char>(character[1]) == 0x58;
}

size_t CharLength(const std::string& text, size_t i) {
    return (IsSjisLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
}

bool IsAsciiPunctuation(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// A quoted attribute value that reads back as written: the preferred quote
// unless the text holds it, else the other; a text holding both loses its
// double quotes, the one form the tag reader cannot take back.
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

std::string SlashPath(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        const size_t n = CharLength(path, i);
        out += (n == 1 && path[i] == '\\') ? std::string("/") : path.substr(i, n);
        i += n;
    }
    return out;
}
} // namespace

// One append's markup read into the decor's tokens; the decor keeps the
// stacks and the current style between appends.
class CDynamicMarkupReader {
public:
    CDynamicMarkupReader(CDecorDynamicText& decor, const std::string& text) : m_decor(decor), m_text(text) {}
    void Run();

private:
    using Attributes = std::map<std::string, CVariant>;

    void Append(std::unique_ptr<CDynamicTextToken> token) { m_decor.m_tokens.push_back(std::move(token)); }
    void AppendStyle() { Append(std::make_unique<StyleToken>(m_decor.m_currentStyle)); }
    void AppendChar(std::string character) {
        Append(std::make_unique<CharToken>(std::move(character)));
        ++m_decor.m_itemCount;
    }
    void PushStyle(int32_t code) {
        m_decor.m_savedStyles.push_back(m_decor.m_currentStyle);
        m_decor.m_openTags.push_back(code);
    }
    std::string NextRubyName() {
        char name[24];
        std::snprintf(name, sizeof name, "RUBY%03d", m_decor.m_rubyCount++);
        return name;
    }
    size_t ReadTag(size_t start);
    void ExecuteTag(const std::string& name, const Attributes& attributes);
    void ApplyFontAttribute(const std::string& name, const CVariant& value);
    size_t ReadRubyShorthand(size_t start);

    int32_t IntOf(const CVariant& v) const {
        if (v.GetCode() != kTypeInt) MarkupError(422);
        return v.GetInt();
    }
    bool BoolOf(const CVariant& v) const {
        if (v.GetCode() != kTypeBool) MarkupError(476);
        return v.GetBool();
    }
    uint32_t ColorOf(const CVariant& v) const {
        if (v.GetCode() != kTypeColor) MarkupError(404);
        return v.GetColor();
    }
    std::string StringOf(const CVariant& v) const {
        if (v.GetCode() != kTypeString) MarkupError(379);
        return v.GetString();
    }
    CPath PathOf(const CVariant& v) const {
        if (v.GetCode() != kTypeString) MarkupError(386);
        return CPath(ResolveDataPath(m_decor.baseFolder, v.GetString()));
    }
    int32_t ScaledOf(const CVariant& v, int32_t base) const {
        if (v.GetCode() == kTypeInt) {
            if (v.GetInt() < 0) MarkupError(486);
            return v.GetInt();
        }
        if (v.GetCode() == kTypePercent) {
            if (v.GetFloat() < 0) MarkupError(500);
            const double scaled = std::floor(v.GetFloat() * base * 0.01 + 0.5);
            return static_cast<int32_t>(std::clamp(scaled, 0.0, static_cast<double>(INT32_MAX)));
        }
        MarkupError(516);
    }

    CDecorDynamicText& m_decor;
    const std::string& m_text;
};

void CDecorDynamicText::CloseTags(int32_t code) {
    while (!m_openTags.empty()) {
        const int32_t popped = m_openTags.back();
        m_openTags.pop_back();
        if (popped == kTagRuby) {
            m_tokens.push_back(std::make_unique<RubyEndToken>());
        } else {
            if (!m_savedStyles.empty()) {
                m_currentStyle = m_savedStyles.back();
                m_savedStyles.pop_back();
            }
            m_tokens.push_back(std::make_unique<StyleToken>(m_currentStyle));
        }
        if (popped == code) break;
    }
}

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
    CDynamicMarkupReader reader(*this, markup);
    reader.Run();
}

void CDynamicMarkupReader::Run() {
    AppendStyle();
    const std::string& text = m_text;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            i = ReadTag(i + 1);
        } else if (c == ',') {
            Append(std::make_unique<WaitToken>(std::max(0, m_decor.longWait)));
            ++i;
        } else if (c == '.') {
            Append(std::make_unique<WaitToken>(std::max(0, m_decor.shortWait)));
            ++i;
        } else if (c == '(' && m_decor.GetVersion() > 299) {
            i = ReadRubyShorthand(i + 1);
        } else {
            if (c == '&') {
                ++i;
                if (i >= text.size()) break;
            }
            const size_t n = CharLength(text, i);
            AppendChar(text.substr(i, n));
            i += n;
        }
    }
}

size_t CDynamicMarkupReader::ReadTag(size_t start) {
    const std::string& text = m_text;
    CTextLexer lexer;
    lexer.SetText(text.data() + start, static_cast<int64_t>(text.size() - start), false);
    std::string token;
    std::string name;
    int32_t code = lexer.NextToken(token);
    if (code == LexerCode::kIdentifier) {
        name = token;
    } else if (code == LexerCode::kSymbol && token == "/") {
        if (lexer.NextToken(token) != LexerCode::kIdentifier) MarkupError(944);
        name = "/" + token;
    } else {
        MarkupError(951);
    }
    Attributes attributes;
    for (;;) {
        CLexerPosition position;
        lexer.GetPosition(position);
        const char* end = text.data() + text.size();
        // The literal reader stops before the closing quote of a value.
        if (position.position && position.position < end && (*position.position == '"' || *position.position == '\'')) {
            ++position.position;
            lexer.SetPosition(position);
        }
        code = lexer.NextToken(token);
        if (code == LexerCode::kSymbol && token == ">") break;
        if (code == LexerCode::kEnd) MarkupError(960);
        if (code != LexerCode::kIdentifier) MarkupError(1008);
        if (lexer.ExpectSymbol("=") != LexerCode::kOk) MarkupError(970);
        CVariant value;
        ReadLiteralValue(lexer, value, true, false);
        attributes[token] = value;
    }
    CLexerPosition after;
    lexer.GetPosition(after);
    ExecuteTag(name, attributes);
    return static_cast<size_t>(after.position - text.data());
}

void CDynamicMarkupReader::ApplyFontAttribute(const std::string& name, const CVariant& value) {
    CTextStyle& style = m_decor.m_currentStyle;
    if (name == "bold") {
        style.bold = BoolOf(value);
    } else if (name == "color") {
        style.color = ColorOf(value);
    } else if (name == "effect") {
        style.effect = ReadTextMotion(StringOf(value));
    } else if (name == "face") {
        const std::string face = StringOf(value);
        if (!IsKnownFace(face)) MarkupError(616);
        style.face = face;
    } else if (name == "interval") {
        style.interval = ScaledOf(value, m_decor.baseInterval);
    } else if (name == "italic") {
        style.italic = BoolOf(value);
    } else if (name == "rim") {
        style.rim = ColorOf(value);
    } else if (name == "rim_thick") {
        style.rim_thick = IntOf(value);
    } else if (name == "shadow") {
        style.shadow = ColorOf(value);
    } else if (name == "shadow_x") {
        style.shadow_x = IntOf(value);
    } else if (name == "shadow_y") {
        style.shadow_y = IntOf(value);
    } else if (name == "size") {
        style.size = ScaledOf(value, m_decor.baseSize);
    } else if (name == "sound") {
        style.sound = PathOf(value);
    } else if (name == "speed") {
        style.speed = ScaledOf(value, m_decor.baseSpeed);
    } else if (name == "strike") {
        style.strike = BoolOf(value);
    } else if (name == "style") {
        const std::string styleName = StringOf(value);
        if (styleName.empty()) MarkupError(622);
        const CScriptProgram* program = nullptr;
        if (CScriptHost* host = m_decor.GetHost(); host && !m_decor.GetScriptPath().IsEmpty())
            program = host->GetProgramTable().Find(m_decor.GetScriptPath());
        const CFontTagAttributes* named = FindTextStyle(program, styleName);
        if (!named) MarkupError(625);
        named->ApplyFontTo(style);
        named->ApplyEffectTo(style);
        // A style file may hold negative times; typing treats them as 0.
        style.interval = std::max(0, style.interval);
        style.speed = std::max(0, style.speed);
    } else if (name == "under") {
        style.under = BoolOf(value);
    } else {
        MarkupError(632);
    }
}

void CDynamicMarkupReader::ExecuteTag(const std::string& name, const Attributes& attributes) {
    const bool none = attributes.empty();
    struct CSimpleTag {
        const char* name;
        int line;
        int32_t code;
        bool opens;
    };
    static const CSimpleTag kSimpleTags[] = {
        {"B", 697, kTagB, true},  {"/B", 711, kTagB, false}, {"I", 718, kTagI, true},  {"/I", 732, kTagI, false},
        {"U", 739, kTagU, true},  {"/U", 753, kTagU, false}, {"S", 760, kTagS, true},  {"/S", 774, kTagS, false},
    };
    CTextStyle& style = m_decor.m_currentStyle;
    if (name == "WAIT") {
        int32_t time = 0;
        for (const auto& [key, value] : attributes) {
            if (key != "time") MarkupError(551);
            time = IntOf(value);
        }
        // A negative pause would hold the typing clock back: none.
        Append(std::make_unique<WaitToken>(std::max(0, time)));
    } else if (name == "SPACE") {
        int32_t size = 0;
        for (const auto& [key, value] : attributes) {
            if (key != "size") MarkupError(570);
            size = IntOf(value);
        }
        Append(std::make_unique<SpaceToken>(size));
    } else if (name == "BR") {
        if (!none) MarkupError(581);
        Append(std::make_unique<LineBreakToken>());
    } else if (name == "PR") {
        MarkupError(587);
    } else if (name == "FONT") {
        PushStyle(kTagFont);
        for (const auto& [key, value] : attributes) ApplyFontAttribute(key, value);
        AppendStyle();
    } else if (name == "/FONT") {
        if (!none) MarkupError(643);
        m_decor.CloseTags(kTagFont);
    } else if (name == "TYPE") {
        if (m_decor.GetVersion() >= 500) MarkupError(655);
        PushStyle(kTagType);
        for (const auto& [key, value] : attributes) {
            if (key == "style") {
                style.effect = ReadTextMotion(StringOf(value));
            } else if (key == "speed" || key == "interval" || key == "sound") {
                ApplyFontAttribute(key, value);
            } else {
                MarkupError(671);
            }
        }
        AppendStyle();
    } else if (name == "/TYPE") {
        if (m_decor.GetVersion() >= 500) MarkupError(687);
        if (!none) MarkupError(690);
        m_decor.CloseTags(kTagType);
    } else if (name == "RUBY") {
        std::string reading;
        for (const auto& [key, value] : attributes) {
            if (key != "text") MarkupError(791);
            reading = StringOf(value);
        }
        m_decor.m_openTags.push_back(kTagRuby);
        Append(std::make_unique<RubyBeginToken>(reading, NextRubyName()));
    } else if (name == "/RUBY") {
        if (!none) MarkupError(803);
        m_decor.CloseTags(kTagRuby);
    } else if (name == "IMG") {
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
                MarkupError(828);
            }
        }
        Append(std::move(image));
        ++m_decor.m_itemCount;
    } else if (name == "OBJECT") {
        CVariant command;
        for (const auto& [key, value] : attributes) {
            if (key != "src") MarkupError(853);
            if (value.GetCode() != kTypeCommand) MarkupError(524);
            command = value;
        }
        Append(std::make_unique<ObjectToken>(command));
        ++m_decor.m_itemCount;
    } else if (name == "SOUND") {
        CPath path;
        for (const auto& [key, value] : attributes) {
            if (key != "src") MarkupError(871);
            path = PathOf(value);
        }
        Append(std::make_unique<SoundToken>(path));
    } else if (name == "W") {
        if (!none) MarkupError(883);
        Append(std::make_unique<ClickWaitToken>(m_decor.m_clickWaitCount++));
    } else {
        for (const CSimpleTag& tag : kSimpleTags) {
            if (name != tag.name) continue;
            if (!none) MarkupError(tag.line);
            if (!tag.opens) {
                m_decor.CloseTags(tag.code);
                return;
            }
            PushStyle(tag.code);
            switch (tag.code) {
            case kTagB: style.bold = true; break;
            case kTagI: style.italic = true; break;
            case kTagU: style.under = true; break;
            default: style.strike = true; break;
            }
            AppendStyle();
            return;
        }
        MarkupError(893);
    }
}

size_t CDynamicMarkupReader::ReadRubyShorthand(size_t start) {
    const std::string& text = m_text;
    std::string parts[2];
    int part = 0;
    size_t i = start;
    for (;;) {
        if (i >= text.size()) MarkupError(238);
        const char c = text[i];
        if (c == ')') {
            ++i;
            break;
        }
        if (c == '/') {
            if (part == 1) MarkupError(189);
            part = 1;
            ++i;
            continue;
        }
        if (c == '&') {
            ++i;
            if (i >= text.size()) MarkupError(238);
        }
        const size_t n = CharLength(text, i);
        parts[part].append(text, i, n);
        i += n;
    }
    CDynamicTokenList& tokens = m_decor.m_tokens;
    if (part == 0) {
        // The reading goes over the kanji just before it.
        size_t first = tokens.size();
        while (first > 0 && tokens[first - 1]->Kind() == EDynamicToken::Char &&
               IsKanjiCharacter(static_cast<const CharToken&>(*tokens[first - 1]).character)) {
            --first;
        }
        if (first == tokens.size()) MarkupError(280);
        if (parts[0].empty()) MarkupError(282);
        m_decor.m_openTags.push_back(kTagRuby);
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(first),
                      std::make_unique<RubyBeginToken>(parts[0], NextRubyName()));
    } else {
        if (parts[0].empty()) MarkupError(361);
        if (parts[1].empty()) MarkupError(363);
        m_decor.m_openTags.push_back(kTagRuby);
        Append(std::make_unique<RubyBeginToken>(parts[1], NextRubyName()));
        for (size_t k = 0; k < parts[0].size();) {
            const size_t n = CharLength(parts[0], k);
            AppendChar(parts[0].substr(k, n));
            k += n;
        }
    }
    m_decor.CloseTags(kTagRuby);
    return i;
}

// ---- Writer ---------------------------------------------------------------------------

void CDecorDynamicText::WriteMarkup(int32_t first, int32_t end, std::string& out,
                                    const CTextRecordOptions& options) const {
    end = std::min<int32_t>(end, static_cast<int32_t>(m_tokens.size()));
    for (int32_t i = std::max(0, first); i < end; ++i) {
        const CDynamicTextToken& token = *m_tokens[i];
        switch (token.Kind()) {
        case EDynamicToken::Char: {
            const std::string& c = static_cast<const CharToken&>(token).character;
            if (!options.keepBlanks && (c == " " || c == "　")) break;
            if (c.size() == 1 && IsAsciiPunctuation(static_cast<unsigned char>(c[0]))) out += '&';
            out += c;
            break;
        }
        case EDynamicToken::LineBreak:
            if (options.writeLineBreaks) out += "<BR>";
            break;
        case EDynamicToken::Image: {
            const CPath& path = static_cast<const ImageToken&>(token).src;
            out += "<IMG src=" +
                   QuoteAttribute(SlashPath(path.IsEmpty() ? std::string() : path.GetRelativeString()), '"') + ">";
            break;
        }
        case EDynamicToken::RubyBegin:
            out += "<RUBY text=" + QuoteAttribute(static_cast<const RubyBeginToken&>(token).text, '\'') + ">";
            break;
        case EDynamicToken::RubyEnd: out += "</RUBY>"; break;
        case EDynamicToken::Object: out += "<OBJECT src=" + static_cast<const ObjectToken&>(token).src.ToText() + ">"; break;
        default: break;
        }
    }
}

void CDecorDynamicText::WriteAllMarkup(std::string& out, const CTextRecordOptions& options) const {
    WriteMarkup(0, static_cast<int32_t>(m_tokens.size()), out, options);
}
