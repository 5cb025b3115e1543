// The CreateDynamicText reader: the common keys, then the text keys of the
// statement's version (older scripts read "base", "h_align", "v_align" and
// "shadow"; newer ones the four alignment keys, "indent_all", the forbidden
// tails and hangs, "replace", "shadow_color" and the tint), converted and
// stored on the prototype with the shared word readers. The "text" key
// becomes the decor's first TextAdd.
#include "core/SjisString.h"
#include "stage/create/CreateCommon.h"
#include "stage/create/CreateConverters.h"
#include "script/runtime/CExecutionStack.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/steps/TextCommands.h"
#include "graphics/text/CFontTagAttributes.h"
#include "stage/create/TextCreateKeys.h"
#include "text/dynamic/CDecorDynamicText.h"

#include <algorithm>

namespace {
// The keys the Text reader does not read, with their defaults.
struct CDynamicExtraKeys {
    // Filled only for versions below 600; newer scripts leave it empty, and the decor's baseText
    // with it.
    std::string base;
    std::string forbidHeadMode = "Hang";
    int32_t forbidHeadMax = 1;
    std::string forbidTail;
    int32_t forbidTailMax = 1;
    std::string forbidHang;
    int32_t forbidHangMax = 1;
    std::string replace;
    // Receives "shadow" from older scripts and "shadow_color" from newer ones, so the code after
    // parsing needs no version test for it.
    uint32_t shadowColor = 0;
    int32_t shadowThick = 8;
    int32_t shadowBlend = 0;
    bool shadowBlendGiven = false;
    // This colour and its blend are read from version 600 on, and are passed to the decor only
    // then.
    uint32_t dynamicColor = 0;
    int32_t dynamicBlend = 1;
};

// The keys both versions accept, as bare entries to splice into a key list. `sampling` is a
// separate parameter because the parser is given the address of a uint8_t local, not of the field
// in `k`.
#define QM_DYNAMIC_KEYS(k, sampling)                                                                                \
    {9, "w", &(k).w}, {9, "h", &(k).h}, {7, "text", &(k).text}, {3, "line_space", &(k).lineSpace},                  \
        {3, "line_min", &(k).lineMin}, {3, "char_space", &(k).charSpace}, {18, "blend", &(k).blend},               \
        {19, "sampling", &(sampling)}, {7, "direction", &(k).direction}, {3, "ruby_size", &(k).rubySize},          \
        {3, "ruby_offset", &(k).rubyOffset}, {7, "ruby_face", &(k).rubyFace}, {2, "ruby_break", &(k).rubyBreak},   \
        {2, "ruby_effect", &(k).rubyEffect}, {7, "ruby_timing", &(k).rubyTiming},                                  \
        {3, "base_size", &(k).baseSize}, {3, "base_interval", &(k).baseInterval},                                  \
        {3, "base_speed", &(k).baseSpeed}, {3, "short_wait", &(k).shortWait}, {3, "long_wait", &(k).longWait},     \
        {3, "indent_head", &(k).indentHead}, {3, "indent_next", &(k).indentNext},                                  \
        {7, "indent_auto", &(k).indentAuto}, {7, "forbid_head", &(k).forbidHead}, {7, "style", &(k).style}

// Works in two halves divided by the check-only return. The first parses and converts everything
// that can be refused by this reader; the second builds the decor from the converted values and
// appends the instructions.
void CompileCreateDynamicText(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CTextCreateKeys k;
    CDynamicExtraKeys x;
    // Must run before the parse, or it would overwrite what the script gave. It takes the version
    // because the starting values are chosen for it, and the sampling copy below relies on it
    // having run.
    ResetTextCreateKeys(k, state.version);
    uint8_t sampling = k.sampling ? 1 : 0;
    if (state.version >= 600) {
        ParseNamedArguments(
            state, arguments,
            {QM_CREATE_COMMON_KEYS(c), QM_DYNAMIC_KEYS(k, sampling), {7, "line_align_h", &k.lineAlignH},
             {7, "line_align_v", &k.lineAlignV}, {7, "char_align_h", &k.charAlignH}, {7, "char_align_v", &k.charAlignV},
             {3, "indent_all", &k.indentAll}, {7, "forbid_head_mode", &x.forbidHeadMode},
             {3, "forbid_head_max", &x.forbidHeadMax}, {7, "forbid_tail", &x.forbidTail},
             {3, "forbid_tail_max", &x.forbidTailMax}, {7, "forbid_hang", &x.forbidHang},
             {3, "forbid_hang_max", &x.forbidHangMax}, {7, "replace", &x.replace}, {6, "shadow_color", &x.shadowColor},
             {3, "shadow_thick", &x.shadowThick}, {18, "shadow_blend", &x.shadowBlend},
             {6, "dynamic_color", &x.dynamicColor}, {18, "dynamic_blend", &x.dynamicBlend}});
    } else {
        // Tails, hangs, replacements and tint have no keys in this list, so their fields keep the
        // defaults and the shared code below handles them as it would for a newer script that
        // omits them.
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), QM_DYNAMIC_KEYS(k, sampling), {7, "base", &x.base},
                             {7, "h_align", &k.hAlign}, {7, "v_align", &k.vAlign},
                             {7, "forbid_head_mode", &x.forbidHeadMode}, {3, "forbid_head_max", &x.forbidHeadMax},
                             {6, "shadow", &x.shadowColor}, {3, "shadow_thick", &x.shadowThick},
                             {18, "shadow_blend", &x.shadowBlend}});
    }
    const CCompileContext& context = state.context;
    // Read first because the older alignment words and the extent both depend on the writing
    // direction.
    const bool horizontal = ParseDirection(k.direction);
    CTextAlignment align;
    if (state.version >= 600) {
        ParseAlignment(k.lineAlignH, k.lineAlignV, k.charAlignH, k.charAlignV, align, ETextReader::kDynamicText);
    } else {
        ParseLegacyAlignment(k.hAlign, k.vAlign, horizontal, align, ETextReader::kDynamicText);
    }
    int32_t width = 0, height = 0;
    // Has to start as false, since ParseExtent sets the flag but does not clear it. In horizontal
    // writing, w 400 makes it true with width 400, whereas w "Auto" with h 300 leaves it false.
    bool wrap = false;
    ParseExtent(k.w, horizontal, k.h, width, height, wrap);
    const int32_t rubyTiming = ParseRubyTiming(k.rubyTiming, ETextReader::kDynamicText);
    const int32_t headMode = ParseForbidHeadMode(x.forbidHeadMode, ETextReader::kDynamicText);
    // Lines breaking at a forbidden head character have only two ways out:
    // it hangs past the edge or takes the character before it along.
    if (headMode == 2) CreateSyntaxError(2153);
    // Converted ahead of the check-only return so that a malformed pair is reported in that mode
    // too; the result is handed to the decor near the end.
    const std::map<std::string, std::string> replacements = ParseReplaceList(x.replace);
    // Null means no style was named, and the block that applies it below is then skipped.
    const CFontTagAttributes* style = k.style.empty() ? nullptr : &LookupTextStyle(state, k.style);
    if (IsCheckOnly(state)) return;

    auto decor = std::make_unique<CDecorDynamicText>(0, 0, c.z, width, height);
    decor->SetVersion(state.version);
    decor->SetScriptPath(context.GetCurrentFile());
    decor->baseFolder = context.GetBaseFolder();
    decor->horizontal = horizontal;
    decor->wrap = wrap;
    // Version 600 also divides how the size is understood, so the same w and h are stored with a
    // different mode for older scripts.
    decor->sizeMode = state.version >= 600 ? CDecorDynamicText::kSizeCellsAndBox : CDecorDynamicText::kSizeCells;
    decor->baseText = x.base;
    decor->lineSpace = k.lineSpace;
    decor->lineMin = k.lineMin;
    decor->charSpace = k.charSpace;
    decor->lineAlignH = align.lineH;
    decor->lineAlignV = align.lineV;
    decor->charAlignH = align.charH;
    decor->charAlignV = align.charV;
    CTintSetting* tint = decor->GetTintSetting();
    decor->GetBlendSetting()->Set(k.blend);
    decor->GetSamplingSetting()->Set(sampling != 0);
    // For older scripts the tint is left as the decor's constructor set it, rather than being
    // given the default colour.
    if (state.version >= 600) {
        tint->Set(&x.dynamicColor);
        decor->SetTintMode(x.dynamicBlend);
    }
    decor->rubySize = k.rubySize;
    decor->rubyOffset = k.rubyOffset;
    decor->rubyFace = k.rubyFace;
    decor->rubyBreak = k.rubyBreak;
    decor->rubyEffect = k.rubyEffect;
    decor->rubyTiming = rubyTiming;
    // Negative times would be taken as huge waits by the typing: 0.
    decor->baseSize = k.baseSize;
    decor->baseInterval = std::max(0, k.baseInterval);
    decor->baseSpeed = std::max(0, k.baseSpeed);
    // An alias for the style inside the decor, so the writes below change the decor directly. The
    // key values go in first and the named style is applied over them, which lets the style win;
    // reversing the order would undo it.
    CTextStyle& base = decor->baseStyle;
    base.size = decor->baseSize;
    base.effect = 1;
    base.interval = decor->baseInterval;
    base.speed = decor->baseSpeed;
    base.frame_color = x.shadowColor;
    base.frame_thick = x.shadowThick;
    base.frame_blend = x.shadowBlend;
    if (style) {
        style->ApplyFontTo(base);
        style->ApplyEffectTo(base);
        // The clamps above covered only the key values, and the style may have brought in its own.
        // A base_interval of -5 is already 0 by now, but an interval of -20 from the style is
        // raised to 0 here.
        base.interval = std::max(0, base.interval);
        base.speed = std::max(0, base.speed);
    }
    decor->shortWait = std::max(0, k.shortWait);
    decor->longWait = std::max(0, k.longWait);
    // Older scripts have no key for this, so 0 is stored whatever ResetTextCreateKeys left in the
    // field.
    decor->indentAll = state.version >= 600 ? k.indentAll : 0;
    decor->indentHead = k.indentHead;
    decor->indentNext = k.indentNext;
    // This and the three forbid strings are split by character, not by byte, because a Shift-JIS
    // character may take two bytes.
    SjisSplitChars(k.indentAuto, decor->indentAuto);
    decor->forbidHeadMode = headMode;
    SjisSplitChars(k.forbidHead, decor->forbidHead);
    decor->forbidHeadMax = x.forbidHeadMax;
    SjisSplitChars(x.forbidTail, decor->forbidTail);
    decor->forbidTailMax = x.forbidTailMax;
    SjisSplitChars(x.forbidHang, decor->forbidHang);
    decor->forbidHangMax = x.forbidHangMax;
    // The map visits pairs in the order of their old text, not in script order; repeated old texts
    // were already settled when the list was parsed.
    for (const auto& [from, to] : replacements) decor->SetReplacement(from, to);

    // Goes between the create command and the commands for origin, position and the rest, so the
    // text is added once the decor has been created. Without text the block stays empty. The name
    // is used as the label before it is checked, but CompileCreateCommon still refuses an empty
    // one.
    CCodeBlock extra;
    if (!k.text.empty())
        AppendTargeted(extra, MakeStringVariant(c.name), std::make_unique<CTextAddCommand>(k.text, std::string()));
    CompileCreateCommon(state, block, std::move(decor), c, &extra);
}
} // namespace

// Keeps no installed flag, unlike InstallControlReaders, so every call registers the reader again.
void InstallDynamicTextCreateCommand() { RegisterCommandEverywhere("CreateDynamicText", CompileCreateDynamicText); }
