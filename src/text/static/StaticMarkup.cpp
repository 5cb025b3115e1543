// The markup of StaticText entries: a smaller tag set than the message
// text's, no timing, and every tag closed at the end of its entry.
#include "core/CLexer.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "stage/defs/CTextStyleTable.h"
#include "stage/defs/LiteralReader.h"
#include "text/CFontManager.h"
#include "text/CFontTagAttributes.h"
#include "text/static/CDecorStaticText.h"
#include "text/static/StaticLayout.h"

#include <cstdio>
#include <map>

namespace {
constexpr const char* kSyntaxCaption = "Sintax Error";
constexpr const char* kSyntaxMessage = "スクリプト解析中に不正な処理を行いました";

enum : int32_t { kTagFont = 1, kTagRuby = 2 };

[[noreturn]] void MarkupError(int line) {
    ThrowFatalError(kSourceStaticMarkup, line, 0, kSyntaxCaption, kSyntaxMessage);
}

size_t CharLength(const std::string& text, size_t i) {
    return (IsSjisLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
}

// Kanji rows and the iteration mark: what a reading alone goes over.
bool IsKanjiCharacter(const std::string& character) {
    if (character.empty()) return false;
    const auto c = static_cast<unsigned char>(character[0]);
    if ((c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) return true;
    return character.size() == 2 && c == 0x81 && static_cast<unsigned char>(character[1]) == 0x58;
}

class CStaticMarkupReader {
public:
    CStaticMarkupReader(CDecorStaticText& decor, CStaticTextEntry& entry, const CFontStyle& start)
        : m_decor(decor), m_entry(entry), m_text(entry.markup), m_style(start) {}
    void Run();

private:
    using Attributes = std::map<std::string, CVariant>;

    void Append(std::unique_ptr<CStaticElement> element) { m_entry.elements.push_back(std::move(element)); }
    void AppendStyle() { Append(std::make_unique<CStaticStyleElement>(m_style)); }
    void AppendChar(std::string c) { Append(std::make_unique<CStaticCharElement>(std::move(c))); }
    std::unique_ptr<CStaticRubyBeginElement> NewRuby(const std::string& reading) {
        char name[24];
        std::snprintf(name, sizeof name, "RUBY%03d", m_decor.NextRubyNumber());
        return std::make_unique<CStaticRubyBeginElement>(reading, name);
    }
    void CloseTags(int32_t kind);
    size_t ReadTag(size_t start);
    void ExecuteTag(const std::string& name, const Attributes& attributes);
    void ApplyFont(const std::string& name, const CVariant& value);
    size_t ReadRubyShorthand(size_t start);

    static std::string StringOf(const CVariant& v) {
        if (v.GetCode() != kTypeString) MarkupError(124);
        return v.GetString();
    }
    static uint32_t ColorOf(const CVariant& v) {
        if (v.GetCode() != kTypeColor) MarkupError(138);
        return v.GetColor();
    }
    static int32_t IntOf(const CVariant& v) {
        if (v.GetCode() != kTypeInt) MarkupError(145);
        return v.GetInt();
    }
    static bool BoolOf(const CVariant& v) {
        if (v.GetCode() != kTypeBool) MarkupError(166);
        return v.GetBool();
    }

    CDecorStaticText& m_decor;
    CStaticTextEntry& m_entry;
    const std::string& m_text;
    CFontStyle m_style;
    std::vector<CFontStyle> m_savedStyles;
    std::vector<int32_t> m_tags;
};

void CStaticMarkupReader::CloseTags(int32_t kind) {
    while (!m_tags.empty()) {
        const int32_t popped = m_tags.back();
        m_tags.pop_back();
        if (popped == kTagRuby) {
            Append(std::make_unique<CStaticRubyEndElement>());
        } else {
            if (!m_savedStyles.empty()) {
                m_style = m_savedStyles.back();
                m_savedStyles.pop_back();
            }
            AppendStyle();
        }
        if (kind != 0 && popped == kind) break;
    }
}

void CStaticMarkupReader::Run() {
    size_t i = 0;
    while (i < m_text.size()) {
        const char c = m_text[i];
        if (c == '<') {
            i = ReadTag(i + 1);
        } else if (c == '(' && m_decor.GetVersion() > 599) {
            i = ReadRubyShorthand(i + 1);
        } else {
            if (c == '&') {
                ++i;
                if (i >= m_text.size()) break;
            }
            const size_t n = CharLength(m_text, i);
            AppendChar(m_text.substr(i, n));
            i += n;
        }
    }
    // No tag reaches into the next entry.
    CloseTags(0);
}

size_t CStaticMarkupReader::ReadTag(size_t start) {
    CTextLexer& lexer = m_decor.TagLexer();
    lexer.SetText(m_text.data() + start, static_cast<int64_t>(m_text.size() - start), true);
    std::string token;
    std::string name;
    int32_t code = lexer.NextToken(token);
    if (code == LexerCode::kIdentifier) {
        name = token;
    } else if (code == LexerCode::kSymbol && token == "/") {
        if (lexer.NextToken(token) != LexerCode::kIdentifier) MarkupError(576);
        name = "/" + token;
    } else {
        MarkupError(583);
    }
    Attributes attributes;
    for (;;) {
        code = lexer.NextToken(token);
        if (code == LexerCode::kSymbol && token == ">") break;
        if (code == LexerCode::kEnd) MarkupError(592);
        if (code != LexerCode::kIdentifier) MarkupError(611);
        if (lexer.ExpectSymbol("=") != LexerCode::kOk) MarkupError(602);
        CVariant value;
        ReadLiteralValue(lexer, value, true, false);
        attributes[token] = value;
    }
    CLexerPosition after;
    lexer.GetPosition(after);
    const size_t next = static_cast<size_t>(after.position - m_text.data());
    ExecuteTag(name, attributes);
    return next;
}

void CStaticMarkupReader::ApplyFont(const std::string& name, const CVariant& value) {
    if (name == "color") {
        m_style.color = ColorOf(value);
    } else if (name == "size") {
        m_style.size = IntOf(value);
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
        if (!IsKnownFace(face)) MarkupError(446);
        m_style.face = face;
    } else if (name == "style") {
        const std::string styleName = StringOf(value);
        if (styleName.empty()) MarkupError(452);
        const CScriptProgram* program = nullptr;
        if (CScriptHost* host = m_decor.GetHost(); host && !m_decor.scriptPath.IsEmpty())
            program = host->GetProgramTable().Find(m_decor.scriptPath);
        const CFontTagAttributes* named = FindTextStyle(program, styleName);
        if (!named) MarkupError(455);
        CTextStyle applied;
        applied.Font() = m_style;
        named->ApplyFontTo(applied);
        m_style = applied.Font();
    } else {
        MarkupError(458);
    }
}

void CStaticMarkupReader::ExecuteTag(const std::string& name, const Attributes& attributes) {
    const bool none = attributes.empty();
    if (name == "BR") {
        // Attributes written on a line break are of no consequence.
        Append(std::make_unique<CStaticLineBreakElement>());
    } else if (name == "FONT") {
        m_savedStyles.push_back(m_style);
        m_tags.push_back(kTagFont);
        // The map is ordered by name: a named style overrides the attributes
        // sorting before "style" and is overridden by "under".
        for (const auto& [key, value] : attributes) ApplyFont(key, value);
        AppendStyle();
    } else if (name == "/FONT") {
        if (!none) MarkupError(469);
        CloseTags(kTagFont);
    } else if (name == "RUBY") {
        std::string reading;
        for (const auto& [key, value] : attributes) {
            if (key != "text") MarkupError(486);
            reading = StringOf(value);
        }
        m_tags.push_back(kTagRuby);
        Append(NewRuby(reading));
    } else if (name == "/RUBY") {
        if (!none) MarkupError(498);
        CloseTags(kTagRuby);
    } else if (name == "IMG") {
        CPath path;
        for (const auto& [key, value] : attributes) {
            if (key != "src") MarkupError(515);
            if (value.GetCode() != kTypeString) MarkupError(131);
            path = CPath(ResolveDataPath(m_decor.baseFolder, value.GetString()));
        }
        Append(std::make_unique<CStaticPictureElement>(path));
    } else {
        MarkupError(527);
    }
}

size_t CStaticMarkupReader::ReadRubyShorthand(size_t start) {
    std::string parts[2];
    int part = 0;
    size_t i = start;
    for (;;) {
        if (i >= m_text.size()) MarkupError(271);
        const char c = m_text[i];
        if (c == ')') {
            ++i;
            break;
        }
        if (c == '/') {
            if (part == 1) MarkupError(222);
            part = 1;
            ++i;
            continue;
        }
        if (c == '&') {
            ++i;
            if (i >= m_text.size()) MarkupError(271);
        }
        const size_t n = CharLength(m_text, i);
        parts[part].append(m_text, i, n);
        i += n;
    }
    CStaticElementList& elements = m_entry.elements;
    if (part == 0) {
        // A reading alone goes over the run of kanji just before it.
        size_t first = elements.size();
        while (first > 0 && elements[first - 1]->Kind() == EStaticElement::Character &&
               IsKanjiCharacter(static_cast<const CStaticCharElement&>(*elements[first - 1]).character)) {
            --first;
        }
        if (first == elements.size()) MarkupError(313);
        if (parts[0].empty()) MarkupError(315);
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(first), NewRuby(parts[0]));
    } else {
        if (parts[0].empty()) MarkupError(393);
        if (parts[1].empty()) MarkupError(395);
        Append(NewRuby(parts[1]));
        for (size_t k = 0; k < parts[0].size();) {
            const size_t n = CharLength(parts[0], k);
            AppendChar(parts[0].substr(k, n));
            k += n;
        }
    }
    Append(std::make_unique<CStaticRubyEndElement>());
    return i;
}
} // namespace

void ReadStaticMarkup(CDecorStaticText& decor, CStaticTextEntry& entry) {
    const auto style = decor.styles.find(entry.styleKey);
    if (style == decor.styles.end())
        ThrowFatalError(kSourceStaticMarkup, 35, 0, "Internal Error", "内部で不正な処理を行いました");
    // Tags are read with the default symbols ("=", ">", "/").
    InitDefaultTokenSet();
    CStaticMarkupReader reader(decor, entry, style->second);
    reader.Run();
}
