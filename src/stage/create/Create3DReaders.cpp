// The Create readers of the 3-D scene: the stage, a 2-D decor placed with
// the common keys, and the 3-D nodes, which take their own common keys and
// are placed in 3-D space directly on the prototype.
#include "decor/commands/Motions3DCommands.h"
#include "engine/EngineServices.h"
#include "scene3d/CModel3D.h"
#include "scene3d/control/CDecor3DButton.h"
#include "scene3d/control/CDecor3DObject.h"
#include "scene3d/decor/CDecor3DKinds.h"
#include "scene3d/decor/CDecor3DStage.h"
#include "stage/create/CCreateDecorCommand.h"
#include "stage/create/CreateCommon.h"
#include "stage/create/CreateConverters.h"
#include "stage/create/KindReaders.h"
#include "stage/create/WidgetReaders.h"

#include <numbers>

namespace {
// Scripts give angles in degrees and the nodes and the stage take radians: 90 becomes about
// 1.5708.
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// The keys every 3-D node reader reads first, with their defaults.
struct CCreate3DCommon {
    // An omitted key keeps the initial value given here. The name has no usable default, since the
    // common step rejects an empty one. Scales and alpha are percentages and angles are degrees
    // until CompileCreate3DCommon converts them.
    std::string name;
    float x = 0, y = 0, z = 0;
    float sx = 100, sy = 100, sz = 100;
    float rx = 0, ry = 0, rz = 0;
    float alpha = 100;
    // A variant because the key takes either a bool or an int; the common step tells them apart by
    // type code.
    CVariant sort = MakeBoolVariant(false);
    std::string hit = "None";
    bool silent = false;
};

// Each row holds a type number, the script key and the address that receives the value. The number
// says more than the C++ type: 4 and 5 both fill floats, 7 and 12 both fill strings. A row's
// number and its destination have to be changed together. The list has no outer braces, so that a
// reader can add its own rows after it.
#define QM_CREATE_3D_KEYS(c)                                                                                         \
    {12, "name", &(c).name}, {4, "x", &(c).x}, {4, "y", &(c).y}, {4, "z", &(c).z}, {5, "sx", &(c).sx},             \
        {5, "sy", &(c).sy}, {5, "sz", &(c).sz}, {4, "rx", &(c).rx}, {4, "ry", &(c).ry}, {4, "rz", &(c).rz},        \
        {5, "alpha", &(c).alpha}, {9, "sort", &(c).sort}, {7, "hit", &(c).hit}, {2, "silent", &(c).silent}

// The step every 3-D node reader ends with: the node's opacity, place,
// scale, turn, sort and pick settings go straight into the prototype,
// which the create command then makes; no motion command follows.
template <class Node>
void CompileCreate3DCommon(CCompileState& state, CCodeBlock& block, std::unique_ptr<Node> node,
                           const CCreate3DCommon& c) {
    // An omitted name is still empty at this point and is reported as a syntax error.
    if (c.name.empty()) CreateSyntaxError(542);
    // Percentages become factors: alpha 50 gives 0.5 and sx 200 gives 2.0. No range is enforced
    // here.
    node->SetOpacity(c.alpha * 0.01);
    node->SetPosition3D({c.x, c.y, c.z});
    node->SetScale3D({c.sx * 0.01, c.sy * 0.01, c.sz * 0.01});
    node->SetRotation3D({c.rx * kRadiansPerDegree, c.ry * kRadiansPerDegree, c.rz * kRadiansPerDegree});
    // False passes (false, 0), true passes (true, 0) and an int such as 5 passes (true, 5). An int
    // 0 therefore still turns sorting on, with the same result as true. Any other type is an
    // error.
    if (c.sort.GetCode() == kTypeBool) {
        node->SetSortSettings(c.sort.GetBool(), 0);
    } else if (c.sort.GetCode() == kTypeInt) {
        node->SetSortSettings(true, c.sort.GetInt());
    } else {
        CreateSyntaxError(679);
    }
    static const char* const kHitModes[] = {"None", "Normal", "Detail"};
    // Zero means no match, so the modes count from one: "None" is 1, "Normal" is 2 and "Detail" is
    // 3. The comparison is exact, including upper and lower case.
    int32_t hit = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (c.hit == kHitModes[i]) hit = i + 1;
    }
    if (hit == 0) CreateSyntaxError(691);
    node->SetHitMode3D(hit);
    node->SetSilent(c.silent);
    node->SetVersion(state.version);
    // The command takes over the node here, so every setting has to be made before this line. The
    // name is copied, which leaves c.name usable by a caller that appends further commands for the
    // same node.
    AppendUntargeted(block, std::make_unique<CCreateDecorCommand>(c.name, std::move(node)));
}

// "render" of the node kinds: any of the seven names.
int32_t ReadRender(const std::string& word) { return ParseRenderMode(word); }

void CompileCreate3DNode(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    ParseNamedArguments(state, arguments, {QM_CREATE_3D_KEYS(c)});
    // A check-only pass ends after the keys are parsed, with no prototype made and the block
    // unchanged. The name, sort and hit checks sit in the common step, so they belong to a real
    // compile.
    if (IsCheckOnly(state)) return;
    CompileCreate3DCommon(state, block, std::make_unique<CDecor3DNode>(), c);
}

void CompileCreate3DObject(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    CCommand classCommand;
    ParseNamedArguments(state, arguments, {QM_CREATE_3D_KEYS(c), {8, "class", &classCommand}});
    if (IsCheckOnly(state)) return;
    // The class command is stored in the prototype together with the script being compiled, so the
    // prototype cannot be built from the keys alone.
    CompileCreate3DCommon(state, block, std::make_unique<CDecor3DObject>(CompiledScript(state), classCommand), c);
}

void CompileCreate3DButton(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    CCommand classCommand;
    CFocusKeys focus;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {8, "class", &classCommand}, {7, "group", &focus.group},
                         {9, "tab", &focus.tab}, {7, "key_left", &focus.keyLeft}, {7, "key_right", &focus.keyRight},
                         {7, "key_up", &focus.keyUp}, {7, "key_down", &focus.keyDown}});
    // Starting values for the two results that ReadFocusTab derives from the single "tab" key. The
    // conversion comes before the check-only return, so that pass covers it too.
    bool tabStop = true;
    int32_t tabOrder = 0;
    ReadFocusTab(focus.tab, tabStop, tabOrder);
    if (IsCheckOnly(state)) return;
    auto button = std::make_unique<CDecor3DButton>(CompiledScript(state), classCommand, tabStop, tabOrder);
    // Applied while the reader still owns the button; the move in the next statement leaves this
    // pointer empty.
    ApplyFocusKeys(state, focus, *button);
    CompileCreate3DCommon(state, block, std::move(button), c);
}

void CompileCreate3DImage(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    CPath image;
    int32_t blend = 1;
    uint8_t sampling = 0;
    // The script key has the opposite sense of the setter: back = false turns culling on, and back
    // = true makes the rear side visible.
    bool back = false;
    // Kept as variants and handed to the origin command unconverted, so a script may give
    // something other than these words.
    CVariant ox = MakeStringVariant("Center"), oy = MakeStringVariant("Middle");
    std::string render = "Default";
    // The default source rectangle starts at 0 percent and spans 100 percent both ways, which is
    // the whole picture.
    CVariant sourceX = MakePercentVariant(0), sourceY = MakePercentVariant(0);
    CVariant sourceW = MakePercentVariant(100), sourceH = MakePercentVariant(100);
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {16, "image", &image}, {18, "blend", &blend},
                         {19, "sampling", &sampling}, {2, "back", &back}, {9, "ox", &ox}, {9, "oy", &oy},
                         {7, "render", &render}, {9, "source_x", &sourceX}, {9, "source_y", &sourceY},
                         {9, "source_w", &sourceW}, {9, "source_h", &sourceH}});
    // Converted ahead of the check-only return, so the render word is processed in both kinds of
    // pass.
    const int32_t mode = ReadRender(render);
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CDecor3DImage>(image, mode, blend, sampling);
    node->SetCullBackFaces(!back);
    node->SetSource(sourceX, sourceY, sourceW, sourceH);
    CompileCreate3DCommon(state, block, std::move(node), c);
    // The picture's origin is placed as soon as the picture is known.
    AppendTargeted(block, MakeStringVariant(c.name),
                   std::make_unique<CSetOrigin3DCommand>(ox, oy, MakeStringVariant("Intact"), false));
}

void CompileCreate3DColor(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    // Both sizes start at 0, so a script has to give w and h to get a plane with any area.
    float w = 0, h = 0;
    uint32_t colour = 0xFF000000u;
    int32_t blend = 1;
    std::string render = "Default";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {4, "w", &w}, {4, "h", &h}, {6, "color", &colour},
                         {18, "blend", &blend}, {7, "render", &render}});
    const int32_t mode = ReadRender(render);
    if (IsCheckOnly(state)) return;
    CompileCreate3DCommon(state, block, std::make_unique<CDecor3DColor>(w, h, colour, mode, blend), c);
}

void CompileCreate3DModel(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    CPath model;
    std::string render = "Default";
    int32_t blend = 1;
    bool back = false;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {16, "model", &model}, {7, "render", &render}, {18, "blend", &blend},
                         {2, "back", &back}});
    const int32_t mode = ReadRender(render);
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CDecor3DModel>(model, mode);
    // The blend mode goes in through a setter here, whereas the image and colour nodes take it in
    // their constructors.
    node->SetBlendMode(blend);
    node->SetCullBackFaces(!back);
    CompileCreate3DCommon(state, block, std::move(node), c);
}

void CompileCreate3DAnimation(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    // An omitted interval is 33 and so passes the positive check below.
    int32_t blend = 1, interval = 33;
    uint8_t sampling = 0;
    CPath script;
    bool loop = false;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {18, "blend", &blend}, {19, "sampling", &sampling},
                         {16, "script", &script}, {3, "interval", &interval}, {2, "loop", &loop}});
    // Scripts of version 500 and later play frame animations otherwise.
    if (state.version >= 500) CreateSyntaxError(3130);
    // A frame interval of 0 or less would divide by zero.
    if (interval <= 0) CreateSyntaxError(3134);
    // The version and interval checks stand before this return, so a check-only pass reports them
    // as well.
    if (IsCheckOnly(state)) return;
    auto node = std::make_unique<CDecor3DAnimation>(script, interval, loop, blend);
    node->SetSampling(sampling);
    CompileCreate3DCommon(state, block, std::move(node), c);
}

void CompileCreate3DNumber(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    CPath image;
    // The accepted digit range is 0 to kMaxDigits, both ends included, and an omitted key gives 1.
    // The value itself is not compared with the digit count here.
    int32_t blend = 1, value = 0, digit = 1, offset = 0;
    uint8_t sampling = 0;
    // Passed to the node as variants, so "Auto" is not resolved to a size in this reader.
    CVariant w = MakeStringVariant("Auto"), h = MakeStringVariant("Auto");
    bool fill = false;
    std::string align = "Right";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {16, "image", &image}, {18, "blend", &blend},
                         {19, "sampling", &sampling}, {9, "w", &w}, {9, "h", &h}, {3, "value", &value},
                         {3, "digit", &digit}, {2, "fill", &fill}, {3, "offset", &offset}, {7, "align", &align}});
    static const char* const kAligns[] = {"Left", "Center", "Right"};
    // The same one-based search as for the hit mode: "Left" is 1, "Center" is 2, "Right" is 3, and
    // 0 left after the loop means an unknown word. An omitted key gives 3.
    int32_t alignment = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (align == kAligns[i]) alignment = i + 1;
    }
    if (alignment == 0) CreateSyntaxError(3172);
    // The digit count sizes the mesh: checked before anything is made.
    if (digit < 0 || digit > CDecor3DNumber::kMaxDigits) CreateSyntaxError(3176);
    if (IsCheckOnly(state)) return;
    CompileCreate3DCommon(
        state, block,
        std::make_unique<CDecor3DNumber>(blend, sampling, image, w, h, value, digit, fill, alignment, offset), c);
}

void CompileCreate3DSnapshot(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreate3DCommon c;
    int32_t blend = 1;
    uint8_t sampling = 0;
    bool back = false;
    std::string render = "Default";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_3D_KEYS(c), {18, "blend", &blend}, {19, "sampling", &sampling},
                         {2, "back", &back}, {7, "render", &render}});
    const int32_t mode = ReadRender(render);
    if (IsCheckOnly(state)) return;
    // The snapshot has no picture key of its own; apart from the common keys, only the drawing
    // settings and the back-face choice reach it.
    auto node = std::make_unique<CDecor3DSnapshot>(mode, blend, sampling);
    node->SetCullBackFaces(!back);
    CompileCreate3DCommon(state, block, std::move(node), c);
}

// "screen_ox" and "screen_oy": an int, or the word that means the middle.
double ReadScreenOrigin(const CVariant& value, const char* word, int32_t size, int wordLine, int typeLine) {
    bool isInt = false;
    const int32_t number = ParseIntOrWord(value, word, wordLine, typeLine, isInt);
    // The word gives half the size by integer division, before the result widens to double: a size
    // of 641 gives 320, not 320.5. An int is used as given, with no check against the size.
    return isInt ? number : size / 2;
}

void CompileCreate3DStage(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    const COffScreenSetting& screen = GetOffScreenSetting();
    // An omitted w or h takes the off-screen size, so a stage without either key covers the whole
    // off-screen area.
    int32_t w = screen.OffScreenWidth, h = screen.OffScreenHeight;
    std::string projection = "Perspective", render = "Flat";
    CVariant ox = MakeStringVariant("Center"), oy = MakeStringVariant("Middle"), aspect = MakeStringVariant("Default");
    float fovy = 90;
    // The script version selects the key names as well as the set of keys. Older scripts write
    // "proj", "origin_x" and "origin_y" for the same three variables and have no "fovy" or
    // "aspect", so for them the field of view stays 90 and the aspect stays "Default".
    if (state.version >= 600) {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), {3, "w", &w}, {3, "h", &h}, {7, "projection", &projection},
                             {7, "render", &render}, {9, "screen_ox", &ox}, {9, "screen_oy", &oy},
                             {4, "fovy", &fovy}, {9, "aspect", &aspect}});
    } else {
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), {3, "w", &w}, {3, "h", &h}, {7, "proj", &projection},
                             {7, "render", &render}, {9, "origin_x", &ox}, {9, "origin_y", &oy}});
    }
    if (projection != "Perspective" && projection != "Ortho") CreateSyntaxError(2987);
    const int32_t mode = ReadRender(render);
    // Nodes may use "Default", and start with it, but a stage has to name a concrete mode; its own
    // default is "Flat".
    if (mode == kRenderDefault) CreateSyntaxError(2993);
    // The middle is taken from the stage's own w and h, not from the off-screen size, so these
    // calls have to follow the parsing. A stage 800 wide with "Center" gets an origin of 400.
    const double originX = ReadScreenOrigin(ox, "Center", w, 3003, 3013);
    const double originY = ReadScreenOrigin(oy, "Middle", h, 3025, 3035);
    // Written as a negated range so that a NaN fails too; both 0 and 180 are accepted.
    if (!(fovy >= 0 && fovy <= 180)) CreateSyntaxError(3041);
    // Zero is what the stage receives for "Default". Otherwise only a float variant is taken, and
    // an int variant ends in the last error.
    double aspectRatio = 0;
    if (aspect.GetCode() == kTypeString) {
        if (aspect.GetString() != "Default") CreateSyntaxError(3051);
    } else if (aspect.GetCode() == kTypeFloat) {
        aspectRatio = aspect.GetFloat();
    } else {
        CreateSyntaxError(3059);
    }
    if (IsCheckOnly(state)) return;
    // The stage is a 2-D decor, so its z comes from the 2-D common keys and is fixed at
    // construction; the other common keys are applied by CompileCreateCommon at the end.
    auto stage = std::make_unique<CDecor3DStage>(c.z, w, h, originX, originY);
    stage->SetOrthographic(projection == "Ortho");
    stage->SetRenderMode(mode);
    stage->SetFieldOfView(fovy * kRadiansPerDegree);
    stage->SetAspect(aspectRatio);
    CompileCreateCommon(state, block, std::move(stage), c);
}
} // namespace

void Register3DReaders() {
    // The string is the command word as scripts write it, so changing one breaks the scripts that
    // use it.
    RegisterCommandEverywhere("Create3DStage", CompileCreate3DStage);
    RegisterCommandEverywhere("Create3DNode", CompileCreate3DNode);
    RegisterCommandEverywhere("Create3DObject", CompileCreate3DObject);
    RegisterCommandEverywhere("Create3DButton", CompileCreate3DButton);
    RegisterCommandEverywhere("Create3DImage", CompileCreate3DImage);
    RegisterCommandEverywhere("Create3DColor", CompileCreate3DColor);
    RegisterCommandEverywhere("Create3DModel", CompileCreate3DModel);
    RegisterCommandEverywhere("Create3DAnimation", CompileCreate3DAnimation);
    RegisterCommandEverywhere("Create3DNumber", CompileCreate3DNumber);
    RegisterCommandEverywhere("Create3DSnapshot", CompileCreate3DSnapshot);
}
