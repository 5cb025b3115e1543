/*
 * Turns `style` blocks into named records of text attributes and finds them again by name. Load
 * passes a file's text to LoadText, which runs ReadStyleBlock for each block; ApplyKey then checks
 * one value against its key and writes the field. Each table owns its records, and a lookup tries
 * the program's table before the global one. The base folder must be set before a block is read,
 * because sound paths are resolved against it.
 */
#include "script/defs/CTextStyleTable.h"

#include "core/CException.h"
#include "core/CFile.h"
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/ErrorBox.h"
#include "core/PathText.h"
#include "graphics/draw/BlendModes.h"
#include "script/value/CVariant.h"
#include "script/defs/CDefTokenSource.h"
#include "script/defs/LiteralReader.h"
#include "graphics/text/CFontManager.h"
#include "graphics/text/CFontTagAttributes.h"

namespace {

[[noreturn]] void Fault(int line) { DefinitionSyntaxError(kTextStyleFile, line); }

bool PeekSymbol(CLexer& lexer, const char* symbol) {
    std::string text;
    return lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
}

struct CMotionName {
    const char* name;
    int32_t id;
};
// Compared in this order.
constexpr CMotionName kMotions[] = {
    {"Normal", 1},  {"Jump", 4}, {"Bang", 3},      {"Spit", 2},  {"Shutter", 6}, {"Fade", 5},    {"Flicker", 7},
    {"Stretch", 8}, {"OffCenter", 9}, {"Rise", 10}, {"Wave", 11}, {"Spring", 12}, {"Splash", 13},
};

// The value of one key, checked against the type the key takes.
const std::string& StringOf(const CVariant& value, int line = 338) {
    // `line` lets the sound key report its own fault number, 345, where the other string keys give
    // 338.
    if (value.GetCode() != kTypeString) Fault(line);
    return value.GetString();
}
uint32_t ColorOf(const CVariant& value) {
    if (value.GetCode() != kTypeColor) Fault(352);
    return value.GetColor();
}
int32_t IntOf(const CVariant& value) {
    if (value.GetCode() != kTypeInt) Fault(359);
    return value.GetInt();
}
bool BoolOf(const CVariant& value) {
    if (value.GetCode() != kTypeBool) Fault(380);
    return value.GetBool();
}

// Writes one key's value into the style; a key given twice takes the later value. Numbers are
// checked for type only, so an int of any size or sign is stored as it stands.
void ApplyKey(CFontTagAttributes& style, const std::string& key, const CVariant& value, const std::string& folder) {
    const int index = FindStyleField(key);
    if (index < 0) Fault(315);
    const EStyleField field = static_cast<EStyleField>(index);
    switch (field) {
    case EStyleField::Face: {
        const std::string& face = StringOf(value);
        if (!IsKnownFace(face)) Fault(293);
        style.face = face;
        break;
    }
    case EStyleField::Size: style.size = IntOf(value); break;
    case EStyleField::Color: style.color = ColorOf(value); break;
    case EStyleField::Color2: style.color2 = ColorOf(value); break;
    case EStyleField::Shadow: style.shadow = ColorOf(value); break;
    case EStyleField::ShadowX: style.shadow_x = IntOf(value); break;
    case EStyleField::ShadowY: style.shadow_y = IntOf(value); break;
    case EStyleField::Rim: style.rim = ColorOf(value); break;
    case EStyleField::RimThick: style.rim_thick = IntOf(value); break;
    case EStyleField::Rim2: style.rim2 = ColorOf(value); break;
    case EStyleField::Rim2Thick: style.rim2_thick = IntOf(value); break;
    case EStyleField::FrameMode: style.frame_mode = ParseFontEffect(StringOf(value)); break;
    case EStyleField::FrameColor: style.frame_color = ColorOf(value); break;
    case EStyleField::FrameThick: style.frame_thick = IntOf(value); break;
    case EStyleField::FrameBlend: style.frame_blend = BlendModeFromName(StringOf(value)); break;
    case EStyleField::Frame2Mode: style.frame2_mode = ParseFontEffect(StringOf(value)); break;
    case EStyleField::Frame2Color: style.frame2_color = ColorOf(value); break;
    case EStyleField::Frame2Thick: style.frame2_thick = IntOf(value); break;
    case EStyleField::Frame2Blend: style.frame2_blend = BlendModeFromName(StringOf(value)); break;
    case EStyleField::Bold: style.bold = BoolOf(value); break;
    case EStyleField::Italic: style.italic = BoolOf(value); break;
    case EStyleField::Strike: style.strike = BoolOf(value); break;
    case EStyleField::Under: style.under = BoolOf(value); break;
    case EStyleField::Effect: style.effect = ReadTextMotion(StringOf(value)); break;
    case EStyleField::Interval: style.interval = IntOf(value); break;
    case EStyleField::Speed: style.speed = IntOf(value); break;
    case EStyleField::Sound: style.sound = CPath(ResolvePath(folder, StringOf(value, 345))); break;
    }
    // A type or name fault above does not return, so a field is marked as given only once its
    // value is stored.
    style.SetGiven(field);
}

} // namespace

int32_t ReadTextMotion(const std::string& name) {
    for (const CMotionName& motion : kMotions) {
        if (name == motion.name) return motion.id;
    }
    Fault(432);
}

// These words are separate from the motion names: "Fade" is 2 here and 5 in kMotions.
int32_t ParseFontEffect(const std::string& name) {
    if (name == "Vivid") return 1;
    if (name == "Fade") return 2;
    DefinitionSyntaxError(kFrameModeFile, 68);
}

CTextStyleTable::CTextStyleTable() = default;
CTextStyleTable::~CTextStyleTable() = default;

void CTextStyleTable::Clear() { m_styles.clear(); }

void CTextStyleTable::Add(const std::string& name, std::unique_ptr<CFontTagAttributes> record) {
    // emplace would keep the old record and silently drop the new one, so a duplicate is caught
    // first.
    if (m_styles.count(name)) ThrowFatalError(kTextStyleFile, 76, 0, "Internal Error", "内部で不正な処理を行いました");
    m_styles.emplace(name, std::move(record));
}

// The table keeps ownership. The pointer stays good while other styles are added, as the map holds
// each record by unique_ptr, but Clear and Load end its life.
const CFontTagAttributes* CTextStyleTable::Find(const std::string& name) const {
    auto found = m_styles.find(name);
    return found == m_styles.end() ? nullptr : found->second.get();
}

void CTextStyleTable::Load(const CPath& path) {
    // Cleared before the file is opened, so a failed load does not leave the earlier styles in
    // place.
    Clear();
    CFile file;
    const int code = file.OpenRead(path, true);
    if (code != 0) {
        ReportLoadError(kTextStyleFile, 42, static_cast<uint32_t>(code));
        return;
    }
    const std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    const std::string folder = GetDirectoryPart(path.GetText());
    m_name = folder + "\\";
    LoadText(text, folder);
}

// Adds to what the table holds without clearing it, so a name from an earlier text still counts as
// a duplicate.
void CTextStyleTable::LoadText(const std::string& text, const std::string& folder) {
    m_baseFolder = folder;
    try {
        CDefTokenSource source(text);
        CLexer& lexer = source.Lexer();
        while (!lexer.IsEnd()) {
            std::string word;
            if (lexer.ReadIdentifier(word) != LexerCode::kOk) Fault(99);
            if (word != "style") Fault(104);
            ReadStyleBlock(source);
        }
    } catch (const CException_Abort&) {
        // Already reported: one box per fault.
        throw;
    } catch (const CException&) {
        ThrowFatalError(kTextStyleFile, 64, 0, "Script Error", "スクリプト処理中に不正な処理を行いました");
    }
}

// A caller that does not come through LoadText sets the base folder itself beforehand.
void CTextStyleTable::ReadStyleBlock(CDefTokenSource& source) {
    CLexer& lexer = source.Lexer();
    std::string name;
    if (lexer.ReadIdentifier(name) != LexerCode::kOk) Fault(114);
    auto owned = std::make_unique<CFontTagAttributes>();
    CFontTagAttributes* style = owned.get();
    // The record enters the table before its body is read, so a duplicate name faults at once and
    // `style` fills the stored record in place. A fault further on leaves it there partly filled.
    Add(name, std::move(owned));
    if (PeekSymbol(lexer, ":")) {
        lexer.SkipToken();
        std::string baseName;
        if (lexer.ReadIdentifier(baseName) != LexerCode::kOk) Fault(130);
        // Only this table is searched, so a base that stands later in the text is not found, and a
        // program's style cannot build on a global one. The base's values are copied, and this
        // block's keys then overwrite them.
        const CFontTagAttributes* base = Find(baseName);
        if (!base) Fault(134);
        *style = *base;
    }
    if (lexer.ExpectSymbol("{") != 0) Fault(145);
    // An empty block is accepted only at this point. After a comma a key must follow, so a comma
    // just before "}" is a fault.
    if (PeekSymbol(lexer, "}")) {
        lexer.SkipToken();
        return;
    }
    while (!lexer.IsEnd()) {
        std::string key;
        if (lexer.NextToken(key) != LexerCode::kIdentifier) Fault(163);
        if (lexer.ExpectSymbol("=") != 0) Fault(168);
        CVariant value;
        ReadLiteralValue(lexer, value, false, false);
        ApplyKey(*style, key, value, m_baseFolder);
        std::string symbol;
        if (lexer.NextToken(symbol) != LexerCode::kSymbol) Fault(330);
        if (symbol == "}") return;
        if (symbol != ",") Fault(326);
    }
    // Reached when the text ends right after "{" or after a comma, with the block still open.
    Fault(159);
}

CTextStyleTable& GetGlobalTextStyles() {
    static CTextStyleTable table;
    return table;
}

CTextStyleTable& GetProgramStyles(CScriptProgram& program) {
    if (!program.GetStyles()) program.SetStyles(std::make_unique<CTextStyleTable>());
    // The cast is unchecked: it holds only while SetStyles is given nothing but a CTextStyleTable.
    return static_cast<CTextStyleTable&>(*program.GetStyles());
}

// A program's style hides a global one of the same name. `program` may be null, and a program
// without a table is not given one here.
const CFontTagAttributes* FindTextStyle(const CScriptProgram* program, const std::string& name) {
    if (program && program->GetStyles()) {
        if (const CFontTagAttributes* own = static_cast<const CTextStyleTable*>(program->GetStyles())->Find(name)) {
            return own;
        }
    }
    return GetGlobalTextStyles().Find(name);
}

void LoadGlobalTextStyles() {
    CTextStyleTable& table = GetGlobalTextStyles();
    // Cleared before the archive is asked, so the styles of an earlier load are gone even when the
    // file is absent. A missing file then ends quietly here instead of raising the load error in
    // Load.
    table.Clear();
    const CPath path("System\\TextStyle.def");
    if (!ExistsInArchive(path)) return;
    table.Load(path);
}
