// The CreateText reader: the common keys, then the text keys of the
// statement's version (the older set reads "text_base", "h_align" and
// "v_align"; the newer one the four alignment keys, "voice_repeat" and
// "indent_all"), converted and built by the CreateText key functions.
#include "stage/create/CreateCommon.h"
#include "decor/commands/CommandCompiling.h"
#include "graphics/text/CFontTagAttributes.h"
#include "text/decor/CDecorText.h"
#include "stage/create/TextCreateKeys.h"

// The keys both versions read.
#define QM_TEXT_KEYS(k, sampling)                                                                                   \
    {9, "w", &(k).w}, {9, "h", &(k).h}, {7, "text", &(k).text}, {3, "line_space", &(k).lineSpace},                  \
        {3, "line_min", &(k).lineMin}, {3, "char_space", &(k).charSpace}, {18, "blend", &(k).blend},               \
        {19, "sampling", &(sampling)}, {7, "direction", &(k).direction}, {3, "ruby_size", &(k).rubySize},          \
        {3, "ruby_offset", &(k).rubyOffset}, {7, "ruby_face", &(k).rubyFace}, {2, "ruby_break", &(k).rubyBreak},   \
        {2, "ruby_effect", &(k).rubyEffect}, {7, "ruby_timing", &(k).rubyTiming}, {7, "id", &(k).id},              \
        {7, "voice", &(k).voice}, {5, "voice_volume", &(k).voiceVolume}, {5, "voice_pan", &(k).voicePan},          \
        {5, "voice_frequency", &(k).voiceFrequency}, {7, "log_bracket", &(k).logBracket},                          \
        {3, "base_size", &(k).baseSize}, {3, "base_interval", &(k).baseInterval},                                  \
        {3, "base_speed", &(k).baseSpeed}, {3, "short_wait", &(k).shortWait}, {3, "long_wait", &(k).longWait},     \
        {3, "indent_head", &(k).indentHead}, {3, "indent_next", &(k).indentNext},                                  \
        {7, "indent_auto", &(k).indentAuto}, {7, "forbid_head", &(k).forbidHead}, {7, "style", &(k).style}

namespace {
// Gathers everything in k, which the conversion and the build both read: defaults first, then the
// statement's keys, then the two values parsed outside it. Only then may ConvertTextCreateKeys
// run.
void CompileCreateText(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CTextCreateKeys k;
    // The defaults depend on the version and must be in place before parsing, or they would wipe
    // the keys the statement gave.
    ResetTextCreateKeys(k, state.version);
    // Key type 19 is read into a byte, as in the other Create readers, so the flag goes through
    // this local. It starts from the default of the version, which a missing "sampling" key
    // therefore keeps.
    uint8_t sampling = k.sampling ? 1 : 0;
    if (state.version >= 600) {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), QM_TEXT_KEYS(k, sampling), {7, "line_align_h", &k.lineAlignH},
                             {7, "line_align_v", &k.lineAlignV}, {7, "char_align_h", &k.charAlignH},
                             {7, "char_align_v", &k.charAlignV}, {2, "voice_repeat", &k.voiceRepeat},
                             {3, "indent_all", &k.indentAll}});
    } else {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), QM_TEXT_KEYS(k, sampling), {7, "text_base", &k.textBase},
                             {7, "h_align", &k.hAlign}, {7, "v_align", &k.vAlign}});
    }
    // The sampling byte and the common z were parsed outside k; without these two copies the build
    // would use the defaults from ResetTextCreateKeys.
    k.sampling = sampling != 0;
    k.z = c.z;
    const CCompileContext& context = state.context;
    CTextCreateValues values;
    // Stands before the check-only return, so whatever the conversion refuses is refused in a
    // check too.
    ConvertTextCreateKeys(k, state.version, context.GetCurrentFolder(), values);
    // Null tells BuildTextPrototype that no style was named. Otherwise this points at the style
    // LookupTextStyle refers to; nothing is copied here. The lookup runs in a check too.
    const CFontTagAttributes* style = k.style.empty() ? nullptr : &LookupTextStyle(state, k.style);
    if (IsCheckOnly(state)) return;
    // Held as the base type, which is what CompileCreateCommon is given; it owns the decor until
    // the move below.
    std::unique_ptr<CDecor> prototype(
        BuildTextPrototype(k, state.version, style, context.GetCurrentFile(), context.GetBaseFolder()));
    CompileCreateCommon(state, block, std::move(prototype), c);
}
} // namespace

void InstallTextCreateCommand() { RegisterCommandEverywhere("CreateText", CompileCreateText); }
