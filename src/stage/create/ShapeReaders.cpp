// The Create readers of the kinds without pictures of their own: Node,
// Color, Outline, Line, Window and Copy; and the table of every Create
// command.
#include "stage/create/CreateCommon.h"
#include "stage/create/CreateConverters.h"
#include "stage/create/KindReaders.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorCopy.h"
#include "decor/kinds/CDecorLine.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorWindow.h"

namespace {
// The pattern of the readers in its shortest form: parse, stop if only checking, build at 0, 0
// with the common z, and hand the decor over with the common keys. The readers below add their own
// keys and tests between these steps.
void CompileCreateNode(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    ParseNamedArguments(state, arguments, {QM_CREATE_COMMON_KEYS(c)});
    if (IsCheckOnly(state)) return;
    CompileCreateCommon(state, block, std::make_unique<CDecorNode>(0, 0, c.z), c);
}

// The size is read as ints, so it needs no ReadWholeSize, and a missing side is passed on as 0.
void CompileCreateColor(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    int32_t w = 0, h = 0, blend = 1;
    uint32_t colour = 0xFF000000u;
    bool cover = true;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {3, "w", &w}, {3, "h", &h}, {6, "color", &colour},
                         {18, "blend", &blend}, {2, "cover", &cover}});
    if (IsCheckOnly(state)) return;
    auto decor = std::make_unique<CDecorColor>(0, 0, c.z, w, h, colour, blend);
    decor->SetNoCover(!cover);
    CompileCreateCommon(state, block, std::move(decor), c);
}

// "w" and "h" of the Outline and the Window: any value, but an int; the
// default is a percent, so a missing key is refused too. Skipped when the
// statement is only checked.
int32_t ReadWholeSize(const CVariant& value, int line) {
    // The number passed in tells the two sides apart in the error: the Outline uses 1579 for "w"
    // and 1580 for "h", the Window 1604 and 1605.
    if (!value.IsInt()) CreateSyntaxError(line);
    return value.GetInt();
}

// The tests run in the order shape, width, height, thickness, sides, and the first that fails is
// the one reported. The sign of the size is not tested, only that of the thickness.
void CompileCreateOutline(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CVariant w = MakePercentVariant(100), h = MakePercentVariant(100);
    std::string shape = "Fade", part = "All";
    uint32_t colour = 0xFFFFFFFFu;
    int32_t thick = 12, blend = 1;
    uint8_t sampling = 0;
    bool adaptive = false, cover = true;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {9, "w", &w}, {9, "h", &h}, {7, "shape", &shape},
                         {6, "color", &colour}, {3, "thick", &thick}, {18, "blend", &blend},
                         {19, "sampling", &sampling}, {7, "part", &part}, {2, "adaptive", &adaptive},
                         {2, "cover", &cover}});
    if (IsCheckOnly(state)) return;
    // 0 is the answer for an unknown shape word, the same rule CompileCreateFrame follows for
    // "outline_shape".
    const int32_t style = ParseOutlineStyle(shape);
    if (style == 0) CreateSyntaxError(1575);
    const int32_t width = ReadWholeSize(w, 1579);
    const int32_t height = ReadWholeSize(h, 1580);
    // A negative thickness has no border to draw.
    if (thick < 0) CreateSyntaxError(1583);
    // Turns the "part" word into a mask of sides; "All" is the default.
    const int32_t mask = ParseSides(part);
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorOutline>(0, 0, c.z, width, height, colour, thick, style, blend,
                                                        sampling != 0, adaptive, mask, !cover),
                        c);
}

// Turns the words into numbers by their place in two tables, and the quality into a bool. Its
// constructor takes only z, without the 0, 0 the other decors are given.
void CompileCreateLine(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    std::string shape = "Linear", connect = "Normal", quality = "Fine";
    uint32_t colour = 0xFF000000u;
    int32_t blend = 1;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {7, "shape", &shape}, {7, "connect", &connect},
                         {7, "quality", &quality}, {6, "color", &colour}, {18, "blend", &blend}});
    if (IsCheckOnly(state)) return;
    // The order is part of the meaning: the code is the index plus one, so "Point" is 1 and
    // "Hermite", at index 2, is 3. Moving an entry would change the code CDecorLine receives for
    // the same script.
    static const char* const kShapes[] = {"Point", "Linear", "Hermite", "Bezier", "BSpline"};
    static const char* const kConnects[] = {"Normal", "Loop", "Break"};
    int32_t shapeCode = 0, connectCode = 0;
    // The bound must follow the length of kShapes: a shape added without raising it is never
    // found.
    for (int32_t i = 0; i < 5; ++i) {
        if (shape == kShapes[i]) shapeCode = i + 1;
    }
    // Codes start at 1, which leaves 0 free to mean that no entry matched.
    if (shapeCode == 0) CreateSyntaxError(1752);
    // Same scheme with three entries, so "Break" gives 3.
    for (int32_t i = 0; i < 3; ++i) {
        if (connect == kConnects[i]) connectCode = i + 1;
    }
    if (connectCode == 0) CreateSyntaxError(1762);
    // Tested on its own because only "Fine" is compared below; without this, a misspelled word
    // would count as "Rough".
    if (quality != "Rough" && quality != "Fine") CreateSyntaxError(1771);
    CompileCreateCommon(
        state, block, std::make_unique<CDecorLine>(c.z, shapeCode, connectCode, colour, quality == "Fine", blend), c);
}

// Although the defaults are percents, only ints are accepted, so a script has to give both sides.
void CompileCreateWindow(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CVariant w = MakePercentVariant(100), h = MakePercentVariant(100);
    ParseNamedArguments(state, arguments, {QM_CREATE_COMMON_KEYS(c), {9, "w", &w}, {9, "h", &h}});
    if (IsCheckOnly(state)) return;
    const int32_t width = ReadWholeSize(w, 1604);
    const int32_t height = ReadWholeSize(h, 1605);
    CompileCreateCommon(state, block, std::make_unique<CDecorWindow>(0, 0, c.z, width, height), c);
}

// The target is kept as the name the script wrote. It is not looked up here, and an empty one is
// not refused.
void CompileCreateCopy(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    std::string target;
    ParseNamedArguments(state, arguments, {QM_CREATE_COMMON_KEYS(c), {7, "target", &target}});
    if (IsCheckOnly(state)) return;
    CompileCreateCommon(state, block, std::make_unique<CDecorCopy>(c.z, target, 2), c);
}
} // namespace

// Runs inside InstallCreateCommands; each reader above needs its line here to be reachable from a
// script.
void RegisterShapeReaders() {
    RegisterCommandEverywhere("CreateNode", CompileCreateNode);
    RegisterCommandEverywhere("CreateColor", CompileCreateColor);
    RegisterCommandEverywhere("CreateOutline", CompileCreateOutline);
    RegisterCommandEverywhere("CreateLine", CompileCreateLine);
    RegisterCommandEverywhere("CreateWindow", CompileCreateWindow);
    RegisterCommandEverywhere("CreateCopy", CompileCreateCopy);
}

// Enters the null readers first and the real ones after, since a later registration replaces an
// earlier one. Readers installed from elsewhere, such as InstallStaticTextCreateCommand, have to
// be called after this.
void InstallCreateCommands() {
    // Makes a second call do nothing. Without it, the loop below would put null back over readers
    // installed since the first call, such as that of CreateStaticText.
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Kinds whose subsystems are not built, and the text and control kinds
    // whose readers register themselves after this (replacing the entry):
    // the names are known, and a statement using them without a reader is a
    // Sintax Error.
    for (const char* name :
         {"Create3DStage", "Create3DNode", "Create3DModel", "Create3DImage", "Create3DObject",
          "Create3DButton", "Create3DColor", "Create3DAnimation", "Create3DNumber", "Create3DSnapshot",
          "CreateDynamicText", "CreateStaticText", "CreateHit", "CreateObject", "CreateButton", "CreateButtonEx",
          "CreateSlider", "CreateEdit", "CreateSubStage"}) {
        // The null reader keeps the name known, as against a command that does not exist.
        RegisterCommandEverywhere(name, nullptr);
    }
    RegisterShapeReaders();
    RegisterPictureReaders();
    // Must stay behind the loop, or the null entries would replace any reader it registers under
    // the 3D names.
    Register3DReaders();
}
