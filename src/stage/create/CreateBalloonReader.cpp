// The CreateBalloon reader: the common keys, the balloon's own keys, and the
// keys of its child text, most of them the CreateText keys with the prefix
// "text_". The words of the text are configured into the balloon's text
// prototype the way CreateText configures a Text decor.
#include "balloon/decor/CDecorBalloon.h"
#include "balloon/outline/BalloonOutline.h"
#include "balloon/shape/BalloonShapes.h"
#include "core/SjisString.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/commands/InstantCommands.h"
#include "graphics/text/CFontTagAttributes.h"
#include "stage/create/CreateCommon.h"
#include "stage/create/CreateConverters.h"
#include "stage/create/KindReaders.h"
#include "stage/create/TextCreateKeys.h"
#include "text/decor/CDecorText.h"

#include <cstdlib>

// The text keys under their "text_" names (the shared voice, identifier and
// log keys keep theirs).
#define QM_BALLOON_TEXT_KEYS(k, sampling)                                                                          \
    {7, "text", &(k).text}, {3, "text_line_space", &(k).lineSpace}, {3, "text_line_min", &(k).lineMin},            \
        {3, "text_char_space", &(k).charSpace}, {18, "text_blend", &(k).blend},                                   \
        {19, "text_sampling", &(sampling)}, {7, "text_direction", &(k).direction},                                \
        {3, "text_ruby_size", &(k).rubySize}, {3, "text_ruby_offset", &(k).rubyOffset},                           \
        {7, "text_ruby_face", &(k).rubyFace}, {2, "text_ruby_break", &(k).rubyBreak},                             \
        {2, "text_ruby_effect", &(k).rubyEffect}, {7, "text_ruby_timing", &(k).rubyTiming}, {7, "id", &(k).id},   \
        {7, "voice", &(k).voice}, {5, "voice_volume", &(k).voiceVolume}, {5, "voice_pan", &(k).voicePan},         \
        {5, "voice_frequency", &(k).voiceFrequency}, {7, "log_bracket", &(k).logBracket},                         \
        {3, "text_base_size", &(k).baseSize}, {3, "text_base_interval", &(k).baseInterval},                       \
        {3, "text_base_speed", &(k).baseSpeed}, {3, "text_short_wait", &(k).shortWait},                           \
        {3, "text_long_wait", &(k).longWait}, {7, "text_style", &(k).style}

// The balloon's own keys.
#define QM_BALLOON_KEYS(b)                                                                                          \
    {9, "shape", &(b).shape}, {9, "w", &(b).w}, {9, "h", &(b).h}, {9, "tail", &(b).tail}, {9, "seed", &(b).seed},  \
        {7, "rim_shape", &(b).rimShape}, {6, "rim_color", &(b).rimColor}, {6, "body_color", &(b).bodyColor},      \
        {18, "blend", &(b).blend}, {19, "sampling", &(b).sampling}, {7, "text_enter", &(b).textEnter},            \
        {7, "padding", &(b).padding}, {9, "text_ox", &(b).textOx}, {9, "text_oy", &(b).textOy}

namespace {
// The variant members accept either a word or another kind of value; CompileCreateBalloon sorts
// them out after parsing. The initial values are what an omitted key means.
struct CBalloonKeys {
    CVariant shape = MakeStringVariant("PolyRect");
    CVariant w = MakeStringVariant("Auto");
    CVariant h = MakeStringVariant("Auto");
    CVariant tail = MakeStringVariant("None");
    CVariant seed = MakeStringVariant("Random");
    std::string rimShape = "Fade";
    uint32_t rimColor = 0xFF000000u;
    uint32_t bodyColor = 0xF5FFFFFFu;
    int32_t blend = 1;
    uint8_t sampling = 0;
    std::string textEnter = "After";
    std::string padding = "0,0,0,0";
    // The int 0 in both origins is also the sign that no origin command is needed.
    CVariant textOx = MakeIntVariant(0);
    CVariant textOy = MakeIntVariant(0);
};

// An optional sign and decimal digits, blanks around them trimmed.
bool ParsePaddingNumber(const std::string& item, int32_t& value) {
    if (item.empty()) return false;
    size_t i = item[0] == '-' || item[0] == '+' ? 1 : 0;
    // A sign alone has no digits and is refused. At most six digits are allowed, so the largest
    // magnitude is 999999 and atoi cannot overflow.
    if (i == item.size() || item.size() - i > 6) return false;
    for (size_t j = i; j < item.size(); ++j)
        if (item[j] < '0' || item[j] > '9') return false;
    value = std::atoi(item.c_str());
    return true;
}

// "padding": left, right, top, bottom; two values (horizontal, vertical);
// one value for every side; or nothing at all.
CBalloonPadding ParsePadding(const std::string& text) {
    CBalloonPadding padding;
    const std::vector<std::string> items = SjisSplit(text, ',');
    std::vector<int32_t> values;
    for (const std::string& item : items) {
        int32_t v = 0;
        if (!ParsePaddingNumber(item, v)) CreateSyntaxError(1370);
        values.push_back(v);
    }
    // The braces are filled in the order left, top, right, bottom, which differs from the script's
    // order for four values. "1,2,3,4" becomes {1, 3, 2, 4}: left 1, right 2, top 3, bottom 4.
    // "10,20" becomes {10, 20, 10, 20}. No values keep the default padding, and three or more than
    // four are an error.
    switch (values.size()) {
    case 0: break;
    case 1: padding = {values[0], values[0], values[0], values[0]}; break;
    case 2: padding = {values[0], values[1], values[0], values[1]}; break;
    case 4: padding = {values[0], values[2], values[1], values[3]}; break;
    default: CreateSyntaxError(1370);
    }
    return padding;
}

CCommand ReadShape(const CVariant& value) {
    CCommand shape;
    // A plain string gives a shape with a name and no parameters set here, while a command value
    // brings its own parameters along.
    if (value.GetCode() == kTypeString)
        shape.SetName(value.GetString());
    else if (value.GetCode() == kTypeCommand)
        shape = *value.ReadCommand();
    else
        CreateSyntaxError(1257);
    // The lookup needs the shape table, which the caller builds just before calling this function.
    const int32_t id = LookupBalloonShape(shape.GetName());
    if (!IsBuiltBalloonShape(id)) CreateSyntaxError(1260);
    // Parameters fixed in the script that could not build the shape.
    if (!BalloonShapeParamsAreSound(id, shape)) CreateSyntaxError(1262);
    return shape;
}

void CompileCreateBalloon(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CBalloonKeys b;
    CTextCreateKeys k;
    // The text defaults depend on the script version and must be in place before parsing, because
    // a reset afterwards would wipe the script's values.
    ResetTextCreateKeys(k, state.version);
    // The key writes into a byte, so this local stands in for the flag during parsing. It starts
    // from the version's default and is copied back afterwards; without that copy the script's
    // choice would be lost.
    uint8_t sampling = k.sampling ? 1 : 0;
    // From version 600 on, alignment has separate line and character keys and "voice_repeat"
    // exists. Older scripts have one alignment key per direction and "text_base" instead.
    if (state.version >= 600) {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), QM_BALLOON_KEYS(b), QM_BALLOON_TEXT_KEYS(k, sampling),
                             {7, "text_line_align_h", &k.lineAlignH}, {7, "text_line_align_v", &k.lineAlignV},
                             {7, "text_char_align_h", &k.charAlignH}, {7, "text_char_align_v", &k.charAlignV},
                             {2, "voice_repeat", &k.voiceRepeat}});
    } else {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), QM_BALLOON_KEYS(b), QM_BALLOON_TEXT_KEYS(k, sampling),
                             {7, "text_base", &k.textBase}, {7, "text_h_align", &k.hAlign},
                             {7, "text_v_align", &k.vAlign}});
    }
    k.sampling = sampling != 0;
    BuildBalloonShapeTable();
    const CCommand shape = ReadShape(b.shape);
    const int32_t effect = ParseRimShape(b.rimShape);
    // Each flag tells a number from the key's word. With w = "Auto", widthGiven is false and the
    // balloon is told to size its own width; with w = 300 it is true and the width is 300.
    bool hasTail = false, seedGiven = false, widthGiven = false, heightGiven = false;
    const int32_t tail = ParseIntOrWord(b.tail, "None", 1284, 1291, hasTail);
    const int32_t width = ParseIntOrWord(b.w, "Auto", 1313, 1320, widthGiven);
    const int32_t height = ParseIntOrWord(b.h, "Auto", 1342, 1349, heightGiven);
    const int32_t textEnter = ParseTextEnter(b.textEnter);
    const int32_t seed = ParseIntOrWord(b.seed, "Random", 1413, 1420, seedGiven);
    const CBalloonPadding padding = ParsePadding(b.padding);
    // The text's own keys are checked as CreateText checks them; its size
    // always follows the words.
    const CCompileContext& context = state.context;
    CTextCreateValues values;
    // The converted values are not read again in this function; the call is made for its checks,
    // which is why it precedes the check-only return.
    ConvertTextCreateKeys(k, state.version, context.GetCurrentFolder(), values);
    // Null stands for no style. Otherwise this is the address of the looked-up style, not a copy,
    // and it is used when the text prototype is built below.
    const CFontTagAttributes* style = k.style.empty() ? nullptr : &LookupTextStyle(state, k.style);
    if (IsCheckOnly(state)) return;

    // For older scripts "text_base" is put in front of the text: "A" and "B" give "AB".
    const std::string text = state.version < 600 ? k.textBase + k.text : k.text;
    auto balloon = std::make_unique<CDecorBalloon>(c.z, width, height, !widthGiven, !heightGiven, shape, tail,
                                                   hasTail, effect, b.rimColor, b.bodyColor, b.blend,
                                                   b.sampling != 0, text);
    balloon->SetBalloonPadding(padding.left, padding.right, padding.top, padding.bottom);
    // With "Random" no seed is set, so the balloon keeps whatever it does without one.
    if (seedGiven) balloon->SetSeed(seed);
    balloon->SetTextEnter(textEnter);
    // There is no key for the depth of the child text, since "z" belongs to the balloon. It is
    // fixed here, before BuildTextPrototype reads the keys.
    k.z = 1;
    std::unique_ptr<CDecorText> prototype(
        BuildTextPrototype(k, state.version, style, context.GetCurrentFile(), context.GetBaseFolder()));
    balloon->SetTextPrototype(std::move(prototype));
    // Copied first, so the path built below does not depend on what the common step does with c.
    const std::string name = c.name;
    CompileCreateCommon(state, block, std::move(balloon), c);
    // Only an int 0 in both keys skips the command. A word, or a zero of another type, in either
    // key appends it with both values.
    const bool originZero = b.textOx.IsInt() && b.textOx.GetInt() == 0 && b.textOy.IsInt() && b.textOy.GetInt() == 0;
    if (!originZero) {
        // Nothing is taken from these two calls; the command receives the variants as the script
        // gave them.
        ReadHorizontalAnchor(b.textOx);
        ReadVerticalAnchor(b.textOy);
        // The target is the balloon's child, so a balloon named "b1" gives "b1/Text". The command
        // has to follow the create command in the block, as the path does not exist earlier.
        AppendTargeted(block, MakeStringVariant(name + "/Text"),
                       std::make_unique<CSetOriginCommand>(b.textOx, b.textOy, true));
    }
}
} // namespace

void InstallBalloonCreateCommand() { RegisterCommandEverywhere("CreateBalloon", CompileCreateBalloon); }
