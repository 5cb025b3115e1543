// The Create readers of the mouse and keyboard controls: CreateHit,
// CreateButton, CreateButtonEx, CreateSlider and CreateEdit.
#include "stage/create/CreateControlReaders.h"

#include "stage/create/CreateCommon.h"
#include "script/runtime/CCompileContext.h"
#include "script/runtime/CScriptProgram.h"
#include "decor/commands/CommandCompiling.h"
#include "graphics/text/CFontTagAttributes.h"
#include "widget/CDecorEdit.h"
#include "widget/CDecorButtonEx.h"
#include "widget/CDecorHit.h"
#include "widget/CDecorSlider.h"
#include "stage/create/WidgetReaders.h"

namespace {
// Lines of the readers' faults (source kCreateReaders).
constexpr int kLineHitWidth = 1943;
constexpr int kLineHitHeight = 1944;
constexpr int kLineSliderDirection = 2651;
constexpr int kLineSliderPitch = 2655;
constexpr int kLineButtonChannel = 2243;
// The same number ParseDirection reports for a bad word, just as kLineSliderDirection matches
// ParseSliderDirection; keep each pair equal.
constexpr int kLineEditDirection = 446;

// The keys CreateButton and CreateButtonEx share.
struct CButtonKeys {
    CCommand classCommand;
    CFocusKeys focus;
    int32_t pressBegin = 0;
    int32_t pressCycle = 0;
};

// Expands to bare list entries without enclosing braces, so it can follow QM_CREATE_COMMON_KEYS
// inside one key list. The entries hold addresses into `b`, which therefore has to stay alive
// until the parse is done.
#define QM_BUTTON_KEYS(b)                                                                                         \
    {8, "class", &(b).classCommand}, QM_FOCUS_KEYS((b).focus), {3, "press_begin", &(b).pressBegin},                \
        {3, "press_cycle", &(b).pressCycle}

// Sets the order the readers here share: parse into locals, check the values, leave if only
// checking, then build the prototype and pass it to CompileCreateCommon, which appends the
// instructions.
void CompileCreateHit(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CVariant width, height; // no default: both must be given
    CCommand classCommand;
    bool hold = true;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {9, "w", &width}, {9, "h", &height},
                         {8, "class", &classCommand}, {2, "hold", &hold}});
    // An omitted width is refused by the same test as one of another type, so both report the same
    // line. The test also has to come before GetInt is used below.
    if (!width.IsInt()) CreateSyntaxError(kLineHitWidth);
    if (!height.IsInt()) CreateSyntaxError(kLineHitHeight);
    // In check-only mode nothing is built or appended. The checks inside CompileCreateCommon, such
    // as the one for an empty name, are not reached in that mode either.
    if (IsCheckOnly(state)) return;
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorHit>(c.z, CompiledScript(state), classCommand, width.GetInt(),
                                                    height.GetInt(), hold),
                        c);
}

void CompileCreateButton(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CButtonKeys b;
    ParseNamedArguments(state, arguments, {QM_CREATE_COMMON_KEYS(c), QM_BUTTON_KEYS(b)});
    bool tabStop = true;
    int32_t tabOrder = 0;
    // Splits the one "tab" value into a stop flag and an order number, which the constructor takes
    // separately. It runs before the check-only return, so the value is read in that mode as well.
    ReadFocusTab(b.focus.tab, tabStop, tabOrder);
    if (IsCheckOnly(state)) return;
    auto button = std::make_unique<CDecorButton>(c.z, CompiledScript(state), b.classCommand, tabStop, tabOrder,
                                                 b.pressBegin, b.pressCycle);
    // Has to happen before the move below, after which `button` is null.
    ApplyFocusKeys(state, b.focus, *button);
    CompileCreateCommon(state, block, std::move(button), c);
}

// Follows CreateButton, adding a picture for each of four states, a sound with its channel and
// volume, and a target with an order. Pictures, sound, target and order go in through the
// constructor, while channel and volume are set afterwards.
void CompileCreateButtonEx(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CButtonKeys b;
    CDecorButtonEx::CPictures pictures;
    CPath sound;
    std::string channel = "SYSTEM0", target;
    float volume = 100;
    CCommand order;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), QM_BUTTON_KEYS(b), {16, "normal", &pictures.normal},
                         {16, "focus", &pictures.focus}, {16, "down", &pictures.down},
                         {16, "invalid", &pictures.invalid}, {16, "sound", &sound}, {13, "channel", &channel},
                         {5, "volume", &volume}, {7, "target", &target}, {8, "order", &order}});
    bool tabStop = true;
    int32_t tabOrder = 0;
    ReadFocusTab(b.focus.tab, tabStop, tabOrder);
    // Checked here, so no click meets a group or sound that cannot exist.
    if (!IsButtonSoundChannel(channel)) CreateSyntaxError(kLineButtonChannel);
    if (IsCheckOnly(state)) return;
    auto button = std::make_unique<CDecorButtonEx>(c.z, CompiledScript(state), b.classCommand, tabStop, tabOrder,
                                                   order, pictures, sound, target, b.pressBegin, b.pressCycle);
    button->SetChannel(channel);
    // Scripts give the volume in percent, with 100 when the key is absent, so it is converted
    // before it is stored.
    button->SetVolume(PercentToFraction(volume));
    ApplyFocusKeys(state, b.focus, *button);
    CompileCreateCommon(state, block, std::move(button), c);
}

void CompileCreateSlider(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CCommand classCommand;
    CFocusKeys focus;
    CVariant notify = MakeStringVariant("");
    // Keys the script leaves out keep the values CRange starts with, since the parser is given the
    // addresses of its fields.
    CDecorSlider::CRange range;
    bool reverse = false;
    std::string direction = "Horizonal";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {8, "class", &classCommand}, QM_FOCUS_KEYS(focus),
                         {14, "notify", &notify}, {3, "min", &range.min}, {3, "max", &range.max},
                         {3, "init", &range.init}, {3, "pitch", &range.pitch}, {3, "snap", &range.snap},
                         {3, "page", &range.page}, {2, "reverse", &reverse}, {7, "direction", &direction},
                         {3, "length", &range.length}});
    bool tabStop = true;
    int32_t tabOrder = 0;
    ReadFocusTab(focus.tab, tabStop, tabOrder);
    // The comparison is exact, including the spelling "Horizonal", which is also the default.
    // Changing the word in only one of these places would make the default itself fail.
    if (direction != "Horizonal" && direction != "Vertical") CreateSyntaxError(kLineSliderDirection);
    // Every value is rounded to a multiple of the pitch: 0 would divide by
    // zero, a negative pitch would flip the rounding.
    if (range.pitch < 1) CreateSyntaxError(kLineSliderPitch);
    if (IsCheckOnly(state)) return;
    // Direction goes in as a flag that is true for "Vertical"; the check above leaves "Horizonal"
    // as the only other word, so false needs no further test.
    auto slider = std::make_unique<CDecorSlider>(c.z, CompiledScript(state), classCommand, tabStop, tabOrder,
                                                 notify, range, direction == "Vertical", reverse);
    ApplyFocusKeys(state, focus, *slider);
    CompileCreateCommon(state, block, std::move(slider), c);
}
// Unlike the buttons and the slider, this reader has no CFocusKeys: it takes "tab" and "group" as
// keys of its own and passes them on through SetTabStop and SetGroup.
void CompileCreateEdit(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CCommand classCommand;
    CVariant tab = MakeIntVariant(0);
    std::string group, direction = "Horizonal", styleName, text;
    int32_t width = 0, height = 0, limit = -1;
    bool lineBreaks = false, markup = false, ime = true;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {8, "class", &classCommand}, {9, "tab", &tab},
                         {7, "group", &group}, {3, "w", &width}, {3, "h", &height}, {7, "direction", &direction},
                         {7, "style", &styleName}, {7, "text", &text}, {2, "break", &lineBreaks},
                         {2, "tag", &markup}, {3, "limit", &limit}, {2, "ime", &ime}});
    bool tabStop = true;
    int32_t tabOrder = 0;
    ReadFocusTab(tab, tabStop, tabOrder);
    if (direction != "Horizonal" && direction != "Vertical") CreateSyntaxError(kLineEditDirection);
    // A style's defaults, then what the named style sets.
    CTextStyle style;
    if (!styleName.empty()) {
        // The lookup comes before the check-only return, so a named style is looked up in that
        // mode too. Its attributes are applied to the local `style`, first the font and then the
        // effect; without a name, `style` keeps its defaults.
        const CFontTagAttributes& named = LookupTextStyle(state, styleName);
        named.ApplyFontTo(style);
        named.ApplyEffectTo(style);
    }
    if (IsCheckOnly(state)) return;
    auto edit = std::make_unique<CDecorEdit>(c.z, CompiledScript(state), classCommand, width, height);
    edit->SetTabStop(tabStop, tabOrder);
    edit->SetTextStyle(style);
    edit->SetInitialText(text);
    // The flag here is true for "Horizonal", the opposite sense to the one the slider's
    // constructor receives.
    edit->SetHorizontal(direction == "Horizonal");
    edit->SetLineBreaks(lineBreaks);
    edit->SetMarkupInput(markup);
    edit->SetLimit(limit);
    edit->SetIme(ime);
    edit->SetGroup(group);
    CompileCreateCommon(state, block, std::move(edit), c);
}
} // namespace

// A repeated call returns at once, so each name is registered a single time through this function.
// The flag is a plain static without a lock, so calls must not overlap between threads.
void InstallControlReaders() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterCommandEverywhere("CreateHit", CompileCreateHit);
    RegisterCommandEverywhere("CreateButton", CompileCreateButton);
    RegisterCommandEverywhere("CreateButtonEx", CompileCreateButtonEx);
    RegisterCommandEverywhere("CreateSlider", CompileCreateSlider);
    RegisterCommandEverywhere("CreateEdit", CompileCreateEdit);
}
