/*
 * Scans a text into characters, waits, ruby readings and tags, and turns them into calls of the
 * hooks a decor overrides. Run drives the scan; ReadTag collects the attributes of a tag and
 * ExecuteTag offers it to the decor's own tags, then the shared ones, then the style ones. Opening
 * a tag that changes the style saves the current style first, and CloseTags restores it, so saved
 * styles and open kinds move in step; ruby goes on the open stack without a saved style. A fault
 * throws, so nothing after a Fail call runs.
 */
#include "text/decor/MarkupReader.h"

#include "core/CLexer.h"
#include "core/DataPath.h"
#include "core/ErrorBox.h"
#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScriptHost.h"
#include "script/defs/CTextStyleTable.h"
#include "script/defs/LiteralReader.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CFontTagAttributes.h"

#include <algorithm>
#include <cmath>

// ---- Characters -----------------------------------------------------------------------------

size_t MarkupCharLength(const std::string& text, size_t i) {
    // A lead byte that ends the text counts as one byte, so callers can add the result to `i`
    // without passing the end.
    return (IsSjisLeadByte(text[i]) && i + 1 < text.size()) ? 2 : 1;
}

// The rows are told by the first byte alone: kana, whose lead bytes are 0x82 and 0x83, fall
// outside both ranges. The iteration mark shares its lead byte 0x81 with punctuation, so its
// second byte is tested too.
bool IsKanjiCharacter(const std::string& character) {
    if (character.empty()) return false;
    const auto c = static_cast<unsigned char>(character[0]);
    if ((c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) return true;
    return character.size() == 2 && c == 0x81 && static_cast<unsigned char>(character[1]) == 0x58;
}

bool IsAsciiPunctuation(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// With '"' preferred, a"b comes back as 'a"b', and a"b'c, which holds both kinds, as "ab'c".
// Shift_JIS trail bytes start at 0x40, above both quotes, so the plain byte search finds real
// quotes only.
std::string QuoteMarkupAttribute(const std::string& value, char preferred) {
    const char other = preferred == '"' ? '\'' : '"';
    if (value.find(preferred) == std::string::npos) return preferred + value + preferred;
    if (value.find(other) == std::string::npos) return other + value + other;
    std::string out = "\"";
    for (size_t i = 0; i < value.size();) {
        const size_t n = MarkupCharLength(value, i);
        if (!(n == 1 && value[i] == '"')) out.append(value, i, n);
        i += n;
    }
    return out + "\"";
}

std::string SlashMarkupPath(const std::string& path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        const size_t n = MarkupCharLength(path, i);
        // The backslash, 0x5C, is also a valid Shift_JIS trail byte. Stepping by whole characters
        // and testing n == 1 keeps such a character intact.
        if (n == 1 && path[i] == '\\') {
            out += '/';
        } else {
            out.append(path, i, n);
        }
        i += n;
    }
    return out;
}

// ---- The reader -------------------------------------------------------------------------------

CMarkupReader::CMarkupReader(const CMarkupLines& lines, const CMarkupRules& rules, const std::string& text,
                             CTextStyle& style, std::deque<CTextStyle>& savedStyles, std::deque<int32_t>& openTags,
                             int32_t version)
    : m_lines(lines), m_rules(rules), m_text(text), m_style(style), m_version(version), m_savedStyles(savedStyles),
      m_openTags(openTags) {}

void CMarkupReader::Fail(int line) const {
    ThrowFatalError(m_lines.source, line, 0, "Sintax Error", "スクリプト解析中に不正な処理を行いました");
}

void CMarkupReader::Fail(int line, const std::string& cause) const {
    // The cause has to be set first, because the other Fail does not return.
    SetErrorCause(cause + " in the text \"" + m_text + "\"");
    Fail(line);
}

void CMarkupReader::Run() {
    const std::string& text = m_text;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '<') {
            i = ReadTag(i + 1);
        } else if (m_rules.pauses && (c == ',' || c == '.')) {
            // The mark is used up by the pause and not added as a character; "&," writes a visible
            // comma. A negative setting counts as no wait.
            AddWait(std::max(0, c == ',' ? m_rules.longWait : m_rules.shortWait));
            ++i;
        } else if (c == '(' && m_version >= m_rules.rubyShorthandFrom) {
            i = ReadRubyShorthand(i + 1);
        } else {
            if (c == '&') {
                // The character after "&" skips the tests above, so "&<" adds a plain "<". An "&"
                // that ends the text adds nothing.
                ++i;
                if (i >= text.size()) break;
            }
            const size_t n = MarkupCharLength(text, i);
            AddCharacter(text.substr(i, n));
            i += n;
        }
    }
}

void CMarkupReader::CloseTags(int32_t kind) {
    while (!m_openTags.empty()) {
        const int32_t popped = m_openTags.back();
        m_openTags.pop_back();
        if (popped == kTagRuby) {
            AddRubyEnd();
        } else {
            if (!m_savedStyles.empty()) {
                // The saved style is the one from before the tag opened, so changes made inside
                // the tag vanish together. AddStyle then passes the restored style on to the
                // decor's tokens.
                m_style = m_savedStyles.back();
                m_savedStyles.pop_back();
            }
            AddStyle();
        }
        if (popped == kind) break;
    }
}

// Call this before changing m_style: the copy saved here is what CloseTags brings back.
void CMarkupReader::OpenTag(int32_t kind) {
    m_savedStyles.push_back(m_style);
    m_openTags.push_back(kind);
}

void CMarkupReader::OpenRuby(const std::string& reading) {
    m_openTags.push_back(kTagRuby);
    AddRubyBegin(reading);
}

void CMarkupReader::ExecuteTag(const std::string& name, const Attributes& attributes) {
    // The first reader that knows the name ends the search, so a decor can give a shared tag its
    // own meaning by handling it in ExecuteOwnTag.
    if (ExecuteOwnTag(name, attributes) || ExecuteSharedTag(name, attributes) || ExecuteStyleTag(name, attributes)) return;
    Fail(m_lines.unknownTag, "no tag named <" + name + ">");
}

// The line numbers double as switches: where a line is zero, the name falls through to false and
// ends as an unknown tag. FONT is the exception and is accepted without such a test. For the
// closing tags and BR, attributes are a fault.
bool CMarkupReader::ExecuteSharedTag(const std::string& name, const Attributes& attributes) {
    const CMarkupLines& lines = m_lines;
    const bool none = attributes.empty();
    if (name == "FONT") {
        OpenTag(kTagFont);
        // The map is ordered by name: a named style overrides the attributes
        // sorting before "style" and is overridden by "under".
        for (const auto& [key, value] : attributes) ApplyFontAttribute(key, value);
        // Added after all attributes are applied, so one tag yields one style token however many
        // attributes it has.
        AddStyle();
    } else if (name == "/FONT" && lines.fontEnd) {
        if (!none) Fail(lines.fontEnd);
        CloseTags(kTagFont);
    } else if (name == "RUBY" && lines.ruby) {
        std::string reading;
        // A missing attribute is no fault: `reading` stays empty here, and a WAIT or SPACE without
        // its attribute works with 0.
        ReadOnly(attributes, "text", lines.ruby, [&](const CVariant& value) { reading = StringOf(value); });
        OpenRuby(reading);
    } else if (name == "/RUBY" && lines.rubyEnd) {
        if (!none) Fail(lines.rubyEnd);
        CloseTags(kTagRuby);
    } else if (name == "WAIT" && lines.wait) {
        int32_t time = 0;
        ReadOnly(attributes, "time", lines.wait, [&](const CVariant& value) { time = IntOf(value); });
        // A negative pause would hold the typing clock back: none.
        AddWait(std::max(0, time));
    } else if (name == "SPACE" && lines.space) {
        int32_t size = 0;
        ReadOnly(attributes, "size", lines.space, [&](const CVariant& value) { size = IntOf(value); });
        AddSpace(size);
    } else if (name == "BR" && lines.lineBreak) {
        if (!none) Fail(lines.lineBreak);
        AddLineBreak();
    } else if (name == "IMG" && lines.picture) {
        CPath path;
        ReadOnly(attributes, "src", lines.picture, [&](const CVariant& value) { path = PathOf(value); });
        AddPicture(path);
    } else if (name == "SOUND" && lines.sound) {
        CPath path;
        ReadOnly(attributes, "src", lines.sound, [&](const CVariant& value) { path = PathOf(value); });
        AddSound(path);
    } else if (name == "TYPE" && lines.type) {
        if (m_version >= 500) Fail(lines.typeVersion);
        OpenTag(kTagType);
        for (const auto& [key, value] : attributes) {
            if (key == "style") {
                m_style.effect = ReadTextMotion(StringOf(value));
            } else if (key == "speed" || key == "interval" || key == "sound") {
                // These go through the FONT rules, so they are accepted only where m_rules.timing
                // is set; otherwise they end in the unknown-attribute fault.
                ApplyFontAttribute(key, value);
            } else {
                Fail(lines.type);
            }
        }
        AddStyle();
    } else if (name == "/TYPE" && lines.typeEnd) {
        if (m_version >= 500) Fail(lines.typeEndVersion);
        if (!none) Fail(lines.typeEnd);
        CloseTags(kTagType);
    } else {
        return false;
    }
    return true;
}

// Names stand in pairs, opening before closing, so k / 2 picks the kind and an odd k means
// closing: "/U" is k = 5, which gives kKinds[2], kTagU. The order must match that of
// CMarkupLines::styleTags.
bool CMarkupReader::ExecuteStyleTag(const std::string& name, const Attributes& attributes) {
    static const char* const kNames[8] = {"B", "/B", "I", "/I", "U", "/U", "S", "/S"};
    static const int32_t kKinds[4] = {kTagB, kTagI, kTagU, kTagS};
    for (int k = 0; k < 8; ++k) {
        if (m_lines.styleTags[k] == 0 || name != kNames[k]) continue;
        if (!attributes.empty()) Fail(m_lines.styleTags[k]);
        const int32_t kind = kKinds[k / 2];
        if (k % 2 == 1) {
            CloseTags(kind);
            return true;
        }
        OpenTag(kind);
        switch (kind) {
        case kTagB: m_style.bold = true; break;
        case kTagI: m_style.italic = true; break;
        case kTagU: m_style.under = true; break;
        default: m_style.strike = true; break;
        }
        AddStyle();
        return true;
    }
    return false;
}

size_t CMarkupReader::ReadTag(size_t start) {
    const std::string& text = m_text;
    CTextLexer& lexer = m_lexer;
    // The end of the tag is not known yet, so the lexer gets all the remaining text and is simply
    // left where the ">" was read.
    lexer.SetText(text.data() + start, static_cast<int64_t>(text.size() - start), m_rules.tagComments);
    std::string token;
    std::string name;
    int32_t code = lexer.NextToken(token);
    if (code == LexerCode::kIdentifier) {
        name = token;
    } else if (code == LexerCode::kSymbol && token == "/") {
        // The slash and the name are separate tokens; joined again they give names such as
        // "/FONT", which the tag readers compare against.
        if (lexer.NextToken(token) != LexerCode::kIdentifier) Fail(m_lines.slashName);
        name = "/" + token;
    } else {
        Fail(m_lines.tagName);
    }
    Attributes attributes;
    for (;;) {
        if (m_rules.skipValueQuote) {
            // The literal reader stops before the closing quote of a value.
            CLexerPosition position;
            // This runs before every token of the loop, so it also clears the quote in front of
            // the closing ">". Without it that quote would be read as the start of the next token.
            lexer.GetPosition(position);
            const char* end = text.data() + text.size();
            if (position.position && position.position < end &&
                (*position.position == '"' || *position.position == '\'')) {
                ++position.position;
                lexer.SetPosition(position);
            }
        }
        code = lexer.NextToken(token);
        if (code == LexerCode::kSymbol && token == ">") break;
        if (code == LexerCode::kEnd) Fail(m_lines.tagEnd);
        if (code != LexerCode::kIdentifier) Fail(m_lines.attributeName);
        if (lexer.ExpectSymbol("=") != LexerCode::kOk) Fail(m_lines.equals);
        CVariant value;
        ReadLiteralValue(lexer, value, true, false);
        // An attribute written twice keeps its last value. The map also loses the written order:
        // attributes are later applied sorted by name.
        attributes[token] = value;
    }
    CLexerPosition after;
    lexer.GetPosition(after);
    // The lexer's position points into m_text itself, so subtracting the start of the text gives
    // the index from which Run goes on.
    const size_t next = static_cast<size_t>(after.position - text.data());
    ExecuteTag(name, attributes);
    return next;
}

// Reads two forms. "(reading)" puts the reading over the kanji already added, while
// "(base/reading)" brings its own base text. The "/" moves collection from parts[0] to parts[1],
// so parts[0] holds the reading in the first form and the base in the second.
size_t CMarkupReader::ReadRubyShorthand(size_t start) {
    const std::string& text = m_text;
    std::string parts[2];
    int part = 0;
    size_t i = start;
    // An author who meant a plain parenthesis learns how to write one.
    auto fail = [&](int line, const std::string& why) {
        Fail(line, "\"(\" starts a ruby reading, and " + why + " (\"&(\" writes a parenthesis)");
    };
    for (;;) {
        if (i >= text.size()) fail(m_lines.rubyOpen, "no \")\" closes it");
        const char c = text[i];
        if (c == ')') {
            ++i;
            break;
        }
        if (c == '/') {
            if (part == 1) fail(m_lines.rubySlash, "it holds a second \"/\"");
            part = 1;
            ++i;
            continue;
        }
        // An escaped character is taken as it is, so "&/" and "&)" put a slash or a parenthesis
        // into the part instead of ending it.
        if (c == '&') {
            ++i;
            if (i >= text.size()) fail(m_lines.rubyOpen, "no \")\" closes it");
        }
        const size_t n = MarkupCharLength(text, i);
        parts[part].append(text, i, n);
        i += n;
    }
    if (part == 0) {
        // A reading alone goes over the run of kanji just before it.
        const size_t count = ElementCount();
        size_t first = count;
        // With one kana and two kanji as elements 0 to 2, `first` walks from 3 down to 1 and the
        // reading opens before element 1. An element that is not a character, for which
        // CharacterAt gives null, ends the run as a kana does.
        while (first > 0) {
            const std::string* character = CharacterAt(first - 1);
            if (!character || !IsKanjiCharacter(*character)) break;
            --first;
        }
        if (first == count) fail(m_lines.rubyNoKanji, "no kanji stand before \"(" + parts[0] + ")\" to carry it");
        if (parts[0].empty()) fail(m_lines.rubyEmptyAlone, "the reading is empty");
        // OpenRuby would add the reading after the kanji, so the kind is pushed by hand and the
        // beginning inserted before them. CloseTags below needs the kind on the stack to add the
        // matching end.
        m_openTags.push_back(kTagRuby);
        InsertRubyBegin(parts[0], first);
    } else {
        if (parts[0].empty()) fail(m_lines.rubyEmptyBase, "the text before its \"/\" is empty");
        if (parts[1].empty()) fail(m_lines.rubyEmptyReading, "the reading after its \"/\" is empty");
        // The reading must open before the base characters are added, so that they lie between its
        // beginning and the end that CloseTags adds.
        OpenRuby(parts[1]);
        for (size_t k = 0; k < parts[0].size();) {
            const size_t n = MarkupCharLength(parts[0], k);
            // The base skips the tests in Run: a "," or "<" in it is a plain character and causes
            // no pause or tag.
            AddCharacter(parts[0].substr(k, n));
            k += n;
        }
    }
    // The ruby was pushed last, so this pops just that entry and leaves the tags around the
    // shorthand open.
    CloseTags(kTagRuby);
    return i;
}

// ---- Attribute values -------------------------------------------------------------------------

std::string CMarkupReader::StringOf(const CVariant& value) const {
    if (value.GetCode() != kTypeString) Fail(m_lines.string);
    return value.GetString();
}

CPath CMarkupReader::PathOf(const CVariant& value) const {
    if (value.GetCode() != kTypeString) Fail(m_lines.path);
    return CPath(RequireDataPath(m_lines.source, m_lines.path, m_rules.baseFolder, value.GetString()));
}

uint32_t CMarkupReader::ColorOf(const CVariant& value) const {
    if (value.GetCode() != kTypeColor) Fail(m_lines.color);
    return value.GetColor();
}

int32_t CMarkupReader::IntOf(const CVariant& value) const {
    if (value.GetCode() != kTypeInt) Fail(m_lines.integer);
    return value.GetInt();
}

bool CMarkupReader::BoolOf(const CVariant& value) const {
    if (value.GetCode() != kTypeBool) Fail(m_lines.boolean);
    return value.GetBool();
}

// Percentages round to the nearest whole number: 33% of a base of 16 is 5.28 and gives 5, while
// 150% gives 24. The clamp keeps a huge percentage within int32_t before the cast.
int32_t CMarkupReader::MeasureOf(const CVariant& value, int32_t base) const {
    if (value.GetCode() == kTypeInt) {
        if (value.GetInt() < 0) Fail(m_lines.negativeNumber);
        return value.GetInt();
    }
    if (value.GetCode() == kTypePercent) {
        if (value.GetFloat() < 0) Fail(m_lines.negativePercent);
        const double v = std::floor(value.GetFloat() * base * 0.01 + 0.5);
        return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(INT32_MAX)));
    }
    Fail(m_lines.notMeasure);
}

// Changes m_style in place and adds no token; the tag that calls it does that once at the end.
// Without the timing rule, the names effect, speed, interval and sound reach the last branch and
// fail like unknown ones.
void CMarkupReader::ApplyFontAttribute(const std::string& name, const CVariant& value) {
    CTextStyle& style = m_style;
    const bool timing = m_rules.timing;
    if (name == "color") {
        style.color = ColorOf(value);
    } else if (name == "size") {
        style.size = timing ? MeasureOf(value, m_rules.baseSize) : IntOf(value);
    } else if (name == "rim") {
        style.rim = ColorOf(value);
    } else if (name == "rim_thick") {
        style.rim_thick = BoundEffectThick(IntOf(value));
    } else if (name == "shadow") {
        style.shadow = ColorOf(value);
    } else if (name == "shadow_x") {
        style.shadow_x = BoundShadowOffset(IntOf(value));
    } else if (name == "shadow_y") {
        style.shadow_y = BoundShadowOffset(IntOf(value));
    } else if (name == "bold") {
        style.bold = BoolOf(value);
    } else if (name == "italic") {
        style.italic = BoolOf(value);
    } else if (name == "strike") {
        style.strike = BoolOf(value);
    } else if (name == "under") {
        style.under = BoolOf(value);
    } else if (name == "face") {
        const std::string face = StringOf(value);
        if (!IsKnownFace(face)) Fail(m_lines.face);
        style.face = face;
    } else if (name == "style") {
        const std::string styleName = StringOf(value);
        if (styleName.empty()) Fail(m_lines.styleEmpty);
        const CScriptProgram* program = nullptr;
        // Without a host or a script path `program` stays null, and the name is looked up all the
        // same.
        if (m_rules.host && !m_rules.scriptPath.IsEmpty())
            program = m_rules.host->GetProgramTable().Find(m_rules.scriptPath);
        const CFontTagAttributes* named = FindTextStyle(program, styleName);
        if (!named) Fail(m_lines.styleUnknown);
        named->ApplyFontTo(style);
        if (timing) {
            // The typing part of a named style is taken only by markups that type; elsewhere the
            // style changes the font part alone.
            named->ApplyEffectTo(style);
            // A style file may hold negative times; typing treats them as 0.
            style.interval = std::max(0, style.interval);
            style.speed = std::max(0, style.speed);
        }
    } else if (timing && name == "effect") {
        style.effect = ReadTextMotion(StringOf(value));
    } else if (timing && name == "speed") {
        // A percentage refers to the decor's base, not to the current style: with a base speed of
        // 200, "50%" gives 100 even inside another tag that changed the speed.
        style.speed = MeasureOf(value, m_rules.baseSpeed);
    } else if (timing && name == "interval") {
        style.interval = MeasureOf(value, m_rules.baseInterval);
    } else if (timing && name == "sound") {
        style.sound = PathOf(value);
    } else {
        Fail(m_lines.fontAttribute);
    }
}
