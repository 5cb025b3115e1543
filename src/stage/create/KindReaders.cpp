// The Create readers of the picture kinds: Image, Frame, Animation and its
// older forms, Buffer, Mask, Snapshot and Number.
#include "stage/create/CreateCommon.h"
#include "core/DataPath.h"
#include "stage/create/CreateConverters.h"
#include "stage/create/KindReaders.h"
#include "decor/commands/CommandCompiling.h"
#include "decor/kinds/CDecorAnimation.h"
#include "decor/kinds/CDecorBuffer.h"
#include "decor/kinds/CDecorFrame.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorMask.h"
#include "sound/decor/CDecorMovie.h"
#include "decor/kinds/CDecorNumber.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorSnapshot.h"
#include "core/PathText.h"
#include "graphics/image/CImage.h"
#include "script/value/CDecorRef.h"

namespace {
// The drawable settings shared by the picture kinds.
struct CPaint {
    // Stays 1 when the statement has no "blend" key.
    int32_t blend = 1;
    // A byte because key type 19 is read into one; the readers pass it on as a bool with "!= 0".
    uint8_t sampling = 0;
};

// Sets colour and mode together for the Image and the Number, whose constructors take neither;
// both read them from "dynamic_color" and "dynamic_blend".
void SetTint(CDecorDrawable& decor, uint32_t colour, int32_t mode) {
    decor.GetTintSetting()->Set(&colour);
    decor.SetTintMode(mode);
}

// Builds one of two image classes, then applies the settings they share through the CDecorImage
// pointer, so a new common setting needs one line only, placed before the move into
// CompileCreateCommon.
void CompileCreateImage(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPath image;
    CPaint paint;
    bool flipH = false, flipV = false, adaptiveH = false, adaptiveV = false, cover = true;
    uint32_t dynamicColor = 0, staticColor = 0;
    int32_t dynamicBlend = 1, staticBlend = 1, priority = 1000;
    // Start 0 percent and size 100 percent: without source keys the whole picture is shown.
    CVariant sourceX = MakePercentVariant(0), sourceY = MakePercentVariant(0);
    CVariant sourceW = MakePercentVariant(100), sourceH = MakePercentVariant(100);
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "image", &image}, {18, "blend", &paint.blend},
                         {19, "sampling", &paint.sampling}, {2, "flip_h", &flipH}, {2, "flip_v", &flipV},
                         {6, "dynamic_color", &dynamicColor}, {18, "dynamic_blend", &dynamicBlend},
                         {6, "static_color", &staticColor}, {18, "static_blend", &staticBlend},
                         {9, "source_x", &sourceX}, {9, "source_y", &sourceY}, {9, "source_w", &sourceW},
                         {9, "source_h", &sourceH}, {2, "adaptive_h", &adaptiveH}, {2, "adaptive_v", &adaptiveV},
                         {2, "cover", &cover}, {3, "priority", &priority}});
    // A checked statement ends once its keys are parsed, so a missing image is not reported in a
    // check, only when the statement is compiled for use. The other readers here put their own
    // tests of words and sizes after this return as well.
    if (IsCheckOnly(state)) return;
    if (image.IsEmpty()) CreateSyntaxError(775);
    std::unique_ptr<CDecorImage> decor;
    // One adaptive direction is enough to need the Ex class; it gets both flags, so it can tell
    // which one was asked for.
    if (adaptiveH || adaptiveV) {
        decor = std::make_unique<CDecorImageEx>(0, 0, c.z, image, paint.blend, paint.sampling != 0, adaptiveH,
                                                adaptiveV, -1, -1);
    } else {
        decor = std::make_unique<CDecorImage>(0, 0, c.z, image, paint.blend, paint.sampling != 0);
    }
    decor->GetFlipSetting()->SetFlipX(flipH);
    decor->GetFlipSetting()->SetFlipY(flipV);
    SetTint(*decor, dynamicColor, dynamicBlend);
    decor->SetStaticTint(staticBlend, staticColor);
    // Passed on as written, percents included; no pixel rectangle is computed here.
    decor->SetSourceValues(sourceX, sourceY, sourceW, sourceH);
    // The key and the setting have opposite senses: the default cover = true gives
    // SetNoCover(false).
    decor->SetNoCover(!cover);
    decor->SetPriority(priority);
    CompileCreateCommon(state, block, std::move(decor), c);
}

// Fills COutlineSettings in two steps. Colour, thickness, blend mode and the adaptive flag are
// parsed straight into it and keep its own defaults when missing; style, sides and smoothing come
// as words or a byte and are converted after the check-only return. An empty image path is not
// refused here, unlike in CompileCreateImage.
void CompileCreateFrame(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPath image;
    CPaint paint;
    std::string shape = "Fade", part = "All";
    COutlineSettings outline;
    uint8_t outlineSampling = 0;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "image", &image}, {18, "blend", &paint.blend},
                         {19, "sampling", &paint.sampling}, {7, "outline_shape", &shape},
                         {6, "outline_color", &outline.colour}, {3, "outline_thick", &outline.thickness},
                         {18, "outline_blend", &outline.blendMode}, {19, "outline_sampling", &outlineSampling},
                         {7, "outline_part", &part}, {2, "outline_adaptive", &outline.adaptive}});
    if (IsCheckOnly(state)) return;
    // ParseOutlineStyle answers 0 for a word it does not know, so 0 must never become the code of
    // a real style.
    outline.style = ParseOutlineStyle(shape);
    if (outline.style == 0) CreateSyntaxError(1531);
    outline.partMask = ParseSides(part);
    outline.smooth = outlineSampling != 0;
    CompileCreateCommon(
        state, block, std::make_unique<CDecorFrame>(0, 0, c.z, image, paint.blend, paint.sampling != 0, outline), c);
}

// Turns the "sync" word of CreateAnimation into its code; case matters. No value is returned after
// the last line, so this relies on CreateSyntaxError not coming back. The other readers count on
// the same, as they go on to use the value just tested.
int32_t ReadSync(const std::string& sync) {
    if (sync == "Normal") return CDecorAnimation::kSyncNormal;
    if (sync == "Smooth") return CDecorAnimation::kSyncSmooth;
    CreateSyntaxError(1881);
}

// One command name covers two statements. Below version 500 it takes an image and makes a plain
// CDecorImage; from 500 on it takes a script and makes a CDecorAnimation. The key lists differ, so
// the version has to be tested before parsing.
void CompileCreateAnimation(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPaint paint;
    if (state.version < 500) {
        // Older scripts show one picture through a pixel source rectangle.
        CPath image;
        // Plain ints here, where CompileCreateImage reads variants: this form has no percents, and
        // a missing key stays 0.
        int32_t x = 0, y = 0, w = 0, h = 0;
        ParseNamedArguments(state, arguments,
                            {QM_CREATE_COMMON_KEYS(c), {16, "image", &image}, {18, "blend", &paint.blend},
                             {19, "sampling", &paint.sampling}, {3, "source_x", &x}, {3, "source_y", &y},
                             {3, "source_w", &w}, {3, "source_h", &h}});
        if (IsCheckOnly(state)) return;
        auto decor = std::make_unique<CDecorImage>(0, 0, c.z, image, paint.blend, paint.sampling != 0);
        // The four values are handed over unchanged, zeros included.
        decor->SetSourcePixels(x, y, w, h);
        CompileCreateCommon(state, block, std::move(decor), c);
        return;
    }
    CPath script;
    bool cache = true;
    std::string sync = "Normal";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "script", &script}, {2, "cache", &cache},
                         {7, "sync", &sync}, {18, "blend", &paint.blend}, {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    // Read after the check-only return, so an unknown "sync" word passes a check and is refused
    // when the statement is compiled for use.
    const int32_t mode = ReadSync(sync);
    CompileCreateCommon(
        state, block,
        std::make_unique<CDecorAnimation>(0, 0, c.z, script, cache, mode, paint.blend, paint.sampling != 0), c);
}

// Exists below version 500 only. The version is tested before the keys are parsed, so the
// statement is refused in a check too, whatever its keys are. It differs from CreateAnimationEx2
// in taking "interval" and "loop".
void CompileCreateAnimationEx(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    if (state.version >= 500) CreateSyntaxError(2868);
    CCreateCommon c;
    CPaint paint;
    CPath script;
    bool cache = true, loop = false;
    // A variant, so that both an int and a float can be written; 33 applies when the key is
    // missing.
    CVariant interval = MakeIntVariant(33);
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "script", &script}, {2, "cache", &cache},
                         {9, "interval", &interval}, {2, "loop", &loop}, {18, "blend", &paint.blend},
                         {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    double ms = 0;
    // Both number types end as a double: 33 becomes 33.0 and 16.5 stays 16.5. A percent or a
    // string is neither, and is refused.
    if (interval.IsInt()) {
        ms = interval.GetInt();
    } else if (interval.IsFloat()) {
        ms = interval.GetFloat();
    } else {
        CreateSyntaxError(2896);
    }
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorAnimationEx>(0, 0, c.z, script, ms, loop, cache, paint.blend,
                                                            paint.sampling != 0),
                        c);
}

// Makes the same class as CreateAnimation from version 500 on, but there is no "sync" key, so the
// normal mode is fixed. Like CreateAnimationEx, it is refused from version 500 on, before any key
// is read.
void CompileCreateAnimationEx2(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    if (state.version >= 500) CreateSyntaxError(2916);
    CCreateCommon c;
    CPaint paint;
    CPath script;
    bool cache = true;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "script", &script}, {2, "cache", &cache},
                         {18, "blend", &paint.blend}, {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorAnimation>(0, 0, c.z, script, cache, CDecorAnimation::kSyncNormal,
                                                          paint.blend, paint.sampling != 0),
                        c);
}

// Picture sides asked for by scripts: positive and within what a picture
// may be, computed wide so no product overflows.
bool IsPictureSize(int32_t w, int32_t h) {
    // The order counts: the sign tests stop a negative side before the casts, where -1 would
    // become a huge size_t. At 4 bytes a pixel, 1024 by 768 needs 3145728 bytes, which is then
    // held against kMaxBytes; a picture may pass both side limits and still fail this one.
    return w > 0 && h > 0 && w <= CImage::kMaxSide && h <= CImage::kMaxSide &&
           static_cast<size_t>(w) * static_cast<size_t>(h) * 4 <= CImage::kMaxBytes;
}

// Both "w" and "h" are needed in practice, since their default 0 is refused by IsPictureSize. The
// mode word is tested before the size, so a statement with both wrong reports the mode.
void CompileCreateBuffer(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPaint paint;
    int32_t w = 0, h = 0;
    std::string mode = "Layer";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {3, "w", &w}, {3, "h", &h}, {7, "mode", &mode},
                         {18, "blend", &paint.blend}, {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    // 0 means that no word matched. This works only while no mode constant is 0, a rule that also
    // holds for the mask modes and the number alignments below.
    int32_t code = 0;
    if (mode == "Layer") code = CDecorBuffer::kModeLayer;
    if (mode == "Normal") code = CDecorBuffer::kModeNormal;
    if (code == 0) CreateSyntaxError(1637);
    // Tested before the decor is made, so no CDecorBuffer is constructed with a zero, negative or
    // too large size.
    if (!IsPictureSize(w, h)) CreateSyntaxError(1642);
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorBuffer>(0, 0, c.z, w, h, code, 0xFF000000u, paint.blend,
                                                       paint.sampling != 0),
                        c);
}

// The mask comes from a file or from another decor, told apart by the type of the value. At most
// one of path and source is filled, and both are passed to the constructor.
void CompileCreateMask(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPaint paint;
    CVariant mask = MakeStringVariant("");
    std::string maskMode = "Auto";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {9, "mask", &mask}, {7, "mask_mode", &maskMode},
                         {18, "blend", &paint.blend}, {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    CPath path;
    CDecorRef source;
    // An empty string is accepted and leaves path as constructed; any other string must resolve to
    // a data path, looked up with the current script's folder.
    if (mask.GetCode() == kTypeString) {
        if (!mask.GetString().empty()) {
            path = CPath(RequireDataPath(kCreateReaders, 208, state.context.GetCurrentFolder(), mask.GetString()));
        }
    } else if (mask.GetCode() == kTypeDecor) {
        // Copied out of the variant, which is a local and ends with this call.
        source = *mask.GetDecor();
    } else {
        // Ints, floats, percents and every other type end here.
        CreateSyntaxError(1682);
    }
    // 0 again stands for an unknown word; the comparison is exact, so "alpha" is refused where
    // "Alpha" is taken.
    int32_t mode = 0;
    if (maskMode == "Auto") mode = CDecorMask::kMaskAuto;
    if (maskMode == "Alpha") mode = CDecorMask::kMaskAlpha;
    if (maskMode == "Blue") mode = CDecorMask::kMaskBlue;
    if (mode == 0) CreateSyntaxError(1690);
    CompileCreateCommon(
        state, block,
        std::make_unique<CDecorMask>(0, 0, c.z, path, source, mode, paint.blend, paint.sampling != 0), c);
}

void CompileCreateSnapshot(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPaint paint;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {18, "blend", &paint.blend}, {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    CompileCreateCommon(state, block,
                        std::make_unique<CDecorSnapshot>(0, 0, c.z, paint.blend, paint.sampling != 0), c);
}

// Image, size and digits are passed to the constructor as parsed; only the alignment word is
// converted here. "w" and "h" stay variants, so "Auto" reaches the decor unresolved.
void CompileCreateNumber(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPaint paint;
    CPath image;
    CVariant w = MakeStringVariant("Auto"), h = MakeStringVariant("Auto");
    int32_t value = 0, digit = 1, offset = 0, dynamicBlend = 1;
    // The default of "expand" follows the version: false for 399, true for 400. A statement that
    // writes the key gets its own value in either case.
    bool expand = state.version >= 400, fill = false;
    std::string align = "Right";
    uint32_t dynamicColor = 0;
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "image", &image}, {18, "blend", &paint.blend},
                         {19, "sampling", &paint.sampling}, {9, "w", &w}, {9, "h", &h}, {3, "value", &value},
                         {3, "digit", &digit}, {2, "expand", &expand}, {2, "fill", &fill}, {3, "offset", &offset},
                         {7, "align", &align}, {6, "dynamic_color", &dynamicColor},
                         {18, "dynamic_blend", &dynamicBlend}});
    if (IsCheckOnly(state)) return;
    // Starts at 0 and not at the "Right" code, so that a misspelled word is caught below and does
    // not silently align right.
    int32_t alignment = 0;
    if (align == "Left") alignment = CDecorNumber::kAlignLeft;
    if (align == "Center") alignment = CDecorNumber::kAlignCenter;
    if (align == "Right") alignment = CDecorNumber::kAlignRight;
    if (alignment == 0) CreateSyntaxError(2822);
    auto decor = std::make_unique<CDecorNumber>(0, 0, c.z, paint.blend, paint.sampling != 0, image, w, h, value, digit,
                                                expand, fill, alignment, offset);
    // Needs the finished decor, and has to come before it is moved away.
    SetTint(*decor, dynamicColor, dynamicBlend);
    CompileCreateCommon(state, block, std::move(decor), c);
}
// Its "sync" words are "RealTime" and "UpdateTime", not those ReadSync knows, so that function
// cannot be shared.
void CompileCreateMovie(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    CCreateCommon c;
    CPaint paint;
    CPath movie, alphaMovie;
    bool audio = true, repeat = false;
    std::string sync = "RealTime";
    ParseNamedArguments(state, arguments,
                        {QM_CREATE_COMMON_KEYS(c), {16, "movie", &movie}, {16, "alpha_movie", &alphaMovie},
                         {2, "audio", &audio}, {2, "repeat", &repeat}, {7, "sync", &sync},
                         {18, "blend", &paint.blend}, {19, "sampling", &paint.sampling}});
    if (IsCheckOnly(state)) return;
    // Only "UpdateTime" changes the flag; any word besides the two is an error.
    bool realTime = true;
    if (sync == "UpdateTime") realTime = false;
    else if (sync != "RealTime") CreateSyntaxError(1813);
    auto decor = std::make_unique<CDecorMovie>(0, 0, c.z, movie, repeat, audio, realTime, paint.blend,
                                               paint.sampling != 0);
    // The second movie is optional and is attached after construction, only when a path was given.
    if (!alphaMovie.IsEmpty()) CDecorMovie::SetAlphaMovie(*decor, alphaMovie);
    CompileCreateCommon(state, block, std::move(decor), c);
}
} // namespace

// Called by InstallCreateCommands. A reader added to this file has no effect until its name is
// registered here.
void RegisterPictureReaders() {
    RegisterCommandEverywhere("CreateImage", CompileCreateImage);
    RegisterCommandEverywhere("CreateFrame", CompileCreateFrame);
    RegisterCommandEverywhere("CreateAnimation", CompileCreateAnimation);
    RegisterCommandEverywhere("CreateAnimationEx", CompileCreateAnimationEx);
    RegisterCommandEverywhere("CreateAnimationEx2", CompileCreateAnimationEx2);
    RegisterCommandEverywhere("CreateBuffer", CompileCreateBuffer);
    RegisterCommandEverywhere("CreateMask", CompileCreateMask);
    // A snapshot needs the scene drawn: not inside "ready" blocks.
    RegisterCommandOutsideReady("CreateSnapshot", CompileCreateSnapshot);
    RegisterCommandEverywhere("CreateNumber", CompileCreateNumber);
    RegisterCommandEverywhere("CreateMovie", CompileCreateMovie);
}
