// The CreateStaticText reader: the common keys, then the log's keys of the
// statement's version (the older set reads "h_align" and "v_align" where
// the newer one reads the four alignment keys, and lacks "indent_all" and
// the forbidden-character rules beyond "forbid_head"). The text is laid out
// when the decor is activated: no text command follows the create command.
#include "core/SjisString.h"
#include "stage/create/CreateCommon.h"
#include "stage/create/CreateConverters.h"
#include "decor/commands/CommandCompiling.h"
#include "graphics/text/CFontTagAttributes.h"
#include "text/static/CDecorStaticText.h"
#include "text/static/StaticTextCreate.h"

namespace {
// One set of members serves both versions. ParseNamedArguments gets their addresses and writes the
// keys the statement gives; a member whose key is missing, or is not in the list of that version,
// keeps the default set here. CompileCreateStaticText then converts the words to codes and copies
// the results into the decor.
struct CStaticKeys {
    // Variants and not ints, because the default is a word; ParseExtent turns both into numbers
    // once the direction is known.
    CVariant w = MakeStringVariant("Auto");
    CVariant h = MakeStringVariant("Auto");
    std::string text;
    int32_t lineSpace = 8;
    int32_t lineMin = 0;
    int32_t charSpace = 0;
    int32_t blend = 1;
    uint8_t sampling = 0;
    std::string lineAlignH = "Default";
    std::string lineAlignV = "Default";
    std::string charAlignH = "BaseLine";
    std::string charAlignV = "BaseLine";
    std::string hAlign = "BaseLine";
    std::string vAlign = "BaseLine";
    std::string direction = "Horizonal";
    int32_t rubySize = 8;
    int32_t rubyOffset = 0;
    std::string rubyFace = "G";
    bool rubyBreak = false;
    int32_t indentAll = 0;
    int32_t indentHead = 0;
    int32_t indentNext = 0;
    std::string indentAuto;
    // Below version 600 no key reaches this mode or the three maximum counts, so an older
    // statement is laid out with "Hang" and with 1 for each count.
    std::string forbidHeadMode = "Hang";
    std::string forbidHead;
    int32_t forbidHeadMax = 1;
    std::string forbidTail;
    int32_t forbidTailMax = 1;
    std::string forbidHang;
    int32_t forbidHangMax = 1;
    std::string style;
};

// The keys both versions read, in the statement's order around the
// alignment keys.
#define QM_STATIC_KEYS_HEAD(k)                                                                                      \
    {9, "w", &(k).w}, {9, "h", &(k).h}, {7, "text", &(k).text}, {3, "line_space", &(k).lineSpace},                  \
        {3, "line_min", &(k).lineMin}, {3, "char_space", &(k).charSpace}, {18, "blend", &(k).blend},               \
        {19, "sampling", &(k).sampling}
#define QM_STATIC_KEYS_TAIL(k)                                                                                      \
    {7, "direction", &(k).direction}, {3, "ruby_size", &(k).rubySize}, {3, "ruby_offset", &(k).rubyOffset},         \
        {7, "ruby_face", &(k).rubyFace}, {2, "ruby_break", &(k).rubyBreak}

// Gives the distinct characters of a key such as "forbid_head". The entries are strings because a
// Shift-JIS character may take two bytes, and a character written twice is kept once.
std::set<std::string> CharacterSet(const std::string& text) {
    std::set<std::string> set;
    SjisSplitChars(text, set);
    return set;
}

// Works in two stages. The first parses the keys and converts the words, and runs for a checked
// statement too, so a bad direction, alignment or forbid mode is met there. The second builds the
// prototype and hands it to CompileCreateCommon together with the common keys.
void CompileCreateStaticText(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CStaticKeys k;
    // Version 599 still reads the older key set, 600 the newer one.
    const bool current = state.version >= 600;
    // These are defaults, so they must be set before parsing: a version 500 statement without
    // "line_min" gets 16, one with "line_min" 4 gets 4. Set after parsing, they would overwrite
    // what the script wrote.
    if (!current) {
        k.lineMin = 16;
        k.rubyBreak = true;
    }
    if (current) {
        ParseNamedArguments(
            state, arguments,
            {QM_CREATE_COMMON_KEYS(c), QM_STATIC_KEYS_HEAD(k), {7, "line_align_h", &k.lineAlignH},
             {7, "line_align_v", &k.lineAlignV}, {7, "char_align_h", &k.charAlignH},
             {7, "char_align_v", &k.charAlignV}, QM_STATIC_KEYS_TAIL(k), {3, "indent_all", &k.indentAll},
             {3, "indent_head", &k.indentHead}, {3, "indent_next", &k.indentNext}, {7, "indent_auto", &k.indentAuto},
             {7, "forbid_head_mode", &k.forbidHeadMode}, {7, "forbid_head", &k.forbidHead},
             {3, "forbid_head_max", &k.forbidHeadMax}, {7, "forbid_tail", &k.forbidTail},
             {3, "forbid_tail_max", &k.forbidTailMax}, {7, "forbid_hang", &k.forbidHang},
             {3, "forbid_hang_max", &k.forbidHangMax}, {7, "style", &k.style}});
    } else {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), QM_STATIC_KEYS_HEAD(k), {7, "h_align", &k.hAlign},
                             {7, "v_align", &k.vAlign}, QM_STATIC_KEYS_TAIL(k), {3, "indent_head", &k.indentHead},
                             {3, "indent_next", &k.indentNext}, {7, "indent_auto", &k.indentAuto},
                             {7, "forbid_head", &k.forbidHead}, {7, "style", &k.style}});
    }
    // Converted first, since the older alignment and the extent both depend on it.
    const bool horizontal = ParseDirection(k.direction);
    CTextAlignment align;
    if (current) {
        ParseAlignment(k.lineAlignH, k.lineAlignV, k.charAlignH, k.charAlignV, align, ETextReader::kStaticText);
    } else {
        // The older pair of words is turned into the same four codes the newer keys give, so the
        // decor is filled in one way for both versions.
        ParseLegacyAlignment(k.hAlign, k.vAlign, horizontal, align, ETextReader::kStaticText);
    }
    // All three are filled by ParseExtent; fixedExtent goes to the decor beside the size.
    int32_t width = 0, height = 0;
    bool fixedExtent = false;
    ParseExtent(k.w, horizontal, k.h, width, height, fixedExtent);
    const int32_t headMode = ParseForbidHeadMode(k.forbidHeadMode, ETextReader::kStaticText);
    // "Pack" has no rule behind it: refused here like any other bad word,
    // instead of stopping the scene when the first such character is laid out.
    if (headMode == 2) CreateSyntaxError(2415);
    CTextStyle base;
    // Looked up before the check-only return, so the style name is tried in a check as well.
    // Without a style, base stays as constructed.
    if (!k.style.empty()) LookupTextStyle(state, k.style).ApplyFontTo(base);
    // No decor is built and no code is added to the block for a checked statement.
    if (IsCheckOnly(state)) return;

    const CCompileContext& context = state.context;
    // Built at 0, 0: of the common keys only z goes in here, the rest travel in c to
    // CompileCreateCommon.
    auto decor = std::make_unique<CDecorStaticText>(0, 0, c.z, width, height);
    decor->SetVersion(state.version);
    decor->horizontal = horizontal;
    decor->lineAlignH = align.lineH;
    decor->lineAlignV = align.lineV;
    decor->charAlignH = align.charH;
    decor->charAlignV = align.charV;
    decor->fixedExtent = fixedExtent;
    decor->scriptPath = context.GetCurrentFile();
    decor->baseFolder = context.GetBaseFolder();
    decor->lineSpace = k.lineSpace;
    decor->lineMin = k.lineMin;
    decor->charSpace = k.charSpace;
    decor->SetBlendMode(k.blend);
    // The key is read into a byte; any value but 0 turns smoothing on.
    decor->SetSmooth(k.sampling != 0);
    decor->rubySize = k.rubySize;
    decor->rubyOffset = k.rubyOffset;
    decor->rubyFace = k.rubyFace;
    decor->rubyBreak = k.rubyBreak;
    // No older key can change indentAll, so both branches give 0 below version 600 today; the test
    // keeps that so if the default in CStaticKeys changes.
    decor->indentAll = current ? k.indentAll : 0;
    decor->indentHead = k.indentHead;
    decor->indentNext = k.indentNext;
    decor->indentAuto = CharacterSet(k.indentAuto);
    decor->forbidHead = CharacterSet(k.forbidHead);
    decor->forbidTail = CharacterSet(k.forbidTail);
    decor->forbidHang = CharacterSet(k.forbidHang);
    decor->forbidHeadMode = headMode;
    decor->forbidHeadMax = k.forbidHeadMax;
    decor->forbidTailMax = k.forbidTailMax;
    decor->forbidHangMax = k.forbidHangMax;
    decor->styles[0] = base.Font();
    decor->text = k.text;
    // Ownership passes on here, so every setting has to be made above this line.
    CompileCreateCommon(state, block, std::move(decor), c);
}
} // namespace

// Has to run after InstallCreateCommands, which enters this name with a null reader; run before
// it, this reader would be replaced by the null one.
void InstallStaticTextCreateCommand() { RegisterCommandEverywhere("CreateStaticText", CompileCreateStaticText); }
