// The lines that create field nodes of the engine's kinds: node, image,
// color, frame, outline and window, placed under "Space/Field/".
#include "core/CExtendedLexer.h"
#include "core/SjisString.h"
#include "decor/CDecorNode.h"
#include "decor/commands/CMoveCommand.h"
#include "decor/commands/EnterExitCommands.h"
#include "decor/commands/InstantCommands.h"
#include "decor/commands/PropertyMotions.h"
#include "decor/kinds/CDecorColor.h"
#include "decor/kinds/CDecorFrame.h"
#include "decor/kinds/CDecorImage.h"
#include "decor/kinds/CDecorOutline.h"
#include "decor/kinds/CDecorWindow.h"
#include "game/adventure/compiler/AdvCompileErrors.h"
#include "game/adventure/compiler/AdvFieldChecks.h"
#include "game/adventure/compiler/AdvShared.h"
#include "game/adventure/compiler/CAdvScript.h"
#include "script/runtime/CScriptProgram.h"
#include "stage/create/CCreateDecorCommand.h"

namespace {
// Compiles the lines that create field nodes. Each line routine fills a CNodeArguments and its own
// locals through ReadNodeArguments, builds a prototype of its kind and hands both to
// ParseNodeDefinition. That function appends the creation, then the commands for values that
// differ from their defaults, and last the command that makes the node enter. The routines do not
// move the lexer on; DispatchInstruction does that after they return.
constexpr int kTop = AdvUnit::kInstructions;

// The arguments every node kind takes, with their defaults.
struct CNodeArguments {
    // The defaults double as the neutral forms that ParseNodeDefinition tests for, in type as well
    // as in number. Changing one here without its test there adds a command to every node that
    // leaves the argument out.
    std::string name;
    CVariant ox = AdvInt(0), oy = AdvInt(0), x = AdvInt(0), y = AdvInt(0);
    int32_t z = 0;
    CVariant sx = AdvPercent(100), sy = AdvPercent(100), alpha = AdvPercent(100), angle = AdvInt(0);
    float tempo = 100;
    CVariant propagation = AdvBool(true);
    std::string hit = "Detail";
};

// The common entries followed by the kind's own.
void ReadNodeArguments(CAdvScript& s, const CCommand& arguments, CNodeArguments& n, std::initializer_list<CAdvArg> own) {
    // Each entry pairs a keyword with the address of the variable that receives it, so `n` and the
    // caller's locals must live until ReadAdvArgument is done. An argument missing from the line
    // leaves its default standing.
    std::vector<CAdvArg> all = {{EAdvArg::kNodeName, "name", &n.name},   {EAdvArg::kValue, "ox", &n.ox},
                                {EAdvArg::kValue, "oy", &n.oy},         {EAdvArg::kValue, "x", &n.x},
                                {EAdvArg::kValue, "y", &n.y},           {EAdvArg::kInt, "z", &n.z},
                                {EAdvArg::kValue, "sx", &n.sx},         {EAdvArg::kValue, "sy", &n.sy},
                                {EAdvArg::kValue, "alpha", &n.alpha},   {EAdvArg::kValue, "angle", &n.angle},
                                {EAdvArg::kPercent, "tempo", &n.tempo}, {EAdvArg::kValue, "propagation", &n.propagation},
                                {EAdvArg::kString, "hit", &n.hit}};
    all.insert(all.end(), own.begin(), own.end());
    s.ReadAdvArgument(arguments, all.data(), all.size());
}

// The type must match too: 0 given as a percentage is not the integer 0, and so counts as a set
// value.
bool IsInt(const CVariant& value, int32_t number) { return value.GetCode() == kTypeInt && value.GetInt() == number; }
// The exact comparison works because the default is the whole number 100. An sx given as the plain
// integer 100 does not match and still gets its zoom command.
bool IsPercent(const CVariant& value, double percent) {
    return value.GetCode() == kTypePercent && value.GetFloat() == percent;
}

int32_t ParseParts(const std::string& text, int line) {
    static const std::pair<const char*, int32_t> kParts[] = {{"Left", 1}, {"Top", 2}, {"Right", 4}, {"Bottom", 8}, {"All", 15}};
    // "Left,Right" gives 1 | 4 = 5, and "All" gives 15, the sum of the four sides. Since the bits
    // are combined with OR, naming a side twice or beside "All" changes nothing. A word that
    // matches no name leaves `bit` at 0 and is an error.
    int32_t mask = 0;
    for (const std::string& word : SjisSplit(text, ',')) {
        int32_t bit = 0;
        for (const auto& [name, value] : kParts)
            if (word == name) bit = value;
        if (bit == 0) AdvSyntaxError(kTop, line, "\"" + word + "\" is no outline part (Left, Top, Right, Bottom, All)");
        mask |= bit;
    }
    return mask;
}

// Has to run before GetInt is called on the value.
void RequireInt(const CVariant& value, int line, const char* what) {
    if (value.GetCode() != kTypeInt) AdvSyntaxError(kTop, line, std::string(what) + " must be an integer");
}
} // namespace

// Appends the creation of the node and the commands that place it; values
// left at their neutral forms add no command.
void ParseNodeDefinition(CAdvScript& s, CCodeBlock& page, std::unique_ptr<CDecor> prototype, const CNodeArguments& n) {
    if (n.name.empty()) AdvSyntaxError(kTop, 77, "a node needs a name");
    // The results of these eight calls are dropped, and `n` is const, so the commands below
    // receive the values exactly as they were written on the line.
    ReadHorizontalPosition(n.x);
    ReadVerticalPosition(n.y);
    ReadZoomTargetX(n.sx);
    ReadZoomTargetY(n.sy);
    ReadAngleTarget(n.angle);
    ReadOpacityTarget(n.alpha);
    ReadHorizontalAnchor(n.ox);
    ReadVerticalAnchor(n.oy);
    const std::string path = FieldPath(n.name);
    prototype->SetVersion(604);
    // The reference is taken before the move, since `prototype` is null afterwards. The object
    // lives on inside the create command, and the propagation and hit settings below still reach
    // it there.
    CDecor& decor = *prototype;
    s.Append(page, std::make_unique<CCreateDecorCommand>(path, std::move(prototype)));
    // A text and any other wrong type give the same message but different error lines, 110 and
    // 131. Past both checks the value is a bool, as GetBool needs.
    if (n.propagation.GetCode() == kTypeString) AdvSyntaxError(kTop, 110, "propagation must be true or false");
    if (n.propagation.GetCode() != kTypeBool) AdvSyntaxError(kTop, 131, "propagation must be true or false");
    const bool propagate = n.propagation.GetBool();
    // The single argument sets all four propagation flags together.
    decor.SetPropagation(propagate, propagate, propagate, propagate);
    static const std::pair<const char*, int32_t> kHits[] = {{"None", 1}, {"Rect", 2}, {"Ellipse", 3}, {"Detail", 4}};
    // The modes start at 1, so 0 is free to mean that no word matched. The default "Detail" gives
    // 4.
    int32_t hit = 0;
    for (const auto& [word, mode] : kHits)
        if (n.hit == word) hit = mode;
    if (hit == 0) AdvSyntaxError(kTop, 147, "hit \"" + n.hit + "\" is none of None, Rect, Ellipse, Detail");
    decor.SetHitMode(hit);
    // Origin, position and zoom are pairs: if either half differs from its neutral form, one
    // command carries both. With x=10 and y left out, the move command gets 10 and 0. The commands
    // here have a time of 0 where they take one, so the node is placed at once.
    if (!(IsInt(n.ox, 0) && IsInt(n.oy, 0))) s.AppendLabeled(page, path, std::make_unique<CSetOriginCommand>(n.ox, n.oy, false));
    if (!(IsInt(n.x, 0) && IsInt(n.y, 0)))
        s.AppendLabeled(page, path, std::make_unique<CMoveCommand>(0, n.x, n.y, false, false, 1, false, nullptr));
    if (!(IsPercent(n.sx, 100) && IsPercent(n.sy, 100)))
        s.AppendLabeled(page, path, std::make_unique<CZoomCommand>(0, n.sx, n.sy, false, false, nullptr));
    if (!IsInt(n.angle, 0)) s.AppendLabeled(page, path, std::make_unique<CRotateCommand>(0, n.angle, false, nullptr));
    if (!IsPercent(n.alpha, 100)) s.AppendLabeled(page, path, std::make_unique<COpaqueCommand>(0, nullptr, n.alpha, false));
    // The argument is a percentage and the command takes a factor, so 150 becomes 1.5.
    if (n.tempo != 100) s.AppendLabeled(page, path, std::make_unique<CTempoCommand>(0, nullptr, false, n.tempo * 0.01));
    // Added for every node, and last, so that the node enters only after the commands that place
    // it.
    s.AppendLabeled(page, path, std::make_unique<CEnterCommand>(0, kEnterInstant, false, nullptr));
}

namespace {
void NodeLine(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CNodeArguments n;
    ReadNodeArguments(s, arguments, n, {});
    // The constructor gets 0, 0 as its position for every kind in this file; x and y arrive later
    // through the move command. Only z is passed directly.
    ParseNodeDefinition(s, page, std::make_unique<CDecorNode>(0, 0, n.z), n);
}

void ImageLine(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    CNodeArguments n;
    CPath image;
    int32_t blend = 1, dynamicBlend = 1, staticBlend = 1;
    uint8_t sampling = 0;
    bool flipH = false, flipV = false;
    uint32_t dynamicColor = 0, staticColor = 0;
    // The default source area is the whole picture: from 0% with a size of 100% on both axes.
    CVariant sourceX = AdvPercent(0), sourceY = AdvPercent(0), sourceW = AdvPercent(100), sourceH = AdvPercent(100);
    ReadNodeArguments(s, arguments, n,
                      {{EAdvArg::kPath, "image", &image}, {EAdvArg::kBlend, "blend", &blend},
                       {EAdvArg::kSampling, "sampling", &sampling}, {EAdvArg::kBool, "flip_h", &flipH},
                       {EAdvArg::kBool, "flip_v", &flipV}, {EAdvArg::kColor, "dynamic_color", &dynamicColor},
                       {EAdvArg::kBlend, "dynamic_blend", &dynamicBlend}, {EAdvArg::kColor, "static_color", &staticColor},
                       {EAdvArg::kBlend, "static_blend", &staticBlend}, {EAdvArg::kValue, "source_x", &sourceX},
                       {EAdvArg::kValue, "source_y", &sourceY}, {EAdvArg::kValue, "source_w", &sourceW},
                       {EAdvArg::kValue, "source_h", &sourceH}});
    // Checked before the reference is noted, so no empty path is recorded for @image.
    if (image.IsEmpty()) AdvSyntaxError(kTop, 516, "image needs a picture (image=\"...\")");
    s.NoteReference(CAdvReference::EKind::kPicture, image, std::string(), "@image", lexer.GetLine());
    // The sampling argument is read as a number but passed on as a flag, where any value other
    // than 0 means true.
    auto decor = std::make_unique<CDecorImage>(0, 0, n.z, image, blend, sampling != 0);
    decor->GetFlipSetting()->SetFlipX(flipH);
    decor->GetFlipSetting()->SetFlipY(flipV);
    decor->GetTintSetting()->Set(&dynamicColor);
    decor->SetTintMode(dynamicBlend);
    decor->SetStaticTint(staticBlend, staticColor);
    decor->SetSourceValues(sourceX, sourceY, sourceW, sourceH);
    ParseNodeDefinition(s, page, std::move(decor), n);
}

void ColorLine(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CNodeArguments n;
    // Width and height are plain integers here, so leaving them out gives 0 and no error, unlike
    // the outline and window lines.
    int32_t w = 0, h = 0, blend = 1;
    uint32_t color = 0xFF000000;
    ReadNodeArguments(s, arguments, n,
                      {{EAdvArg::kInt, "w", &w}, {EAdvArg::kInt, "h", &h}, {EAdvArg::kColor, "color", &color},
                       {EAdvArg::kBlend, "blend", &blend}});
    ParseNodeDefinition(s, page, std::make_unique<CDecorColor>(0, 0, n.z, w, h, color, blend), n);
}

void FrameLine(CAdvScript& s, CExtendedLexer& lexer, CCommand& arguments, CCodeBlock& page) {
    CNodeArguments n;
    CPath image;
    int32_t blend = 1;
    uint8_t sampling = 0, outlineSampling = 0;
    // Shape and part are read as words and translated below. The remaining outline arguments go
    // straight into `outline`, whose own defaults stand where the line is silent.
    std::string shape = "Fade", part = "All";
    COutlineSettings outline;
    ReadNodeArguments(s, arguments, n,
                      {{EAdvArg::kPath, "image", &image}, {EAdvArg::kBlend, "blend", &blend},
                       {EAdvArg::kSampling, "sampling", &sampling}, {EAdvArg::kString, "outline_shape", &shape},
                       {EAdvArg::kColor, "outline_color", &outline.colour}, {EAdvArg::kInt, "outline_thick", &outline.thickness},
                       {EAdvArg::kBlend, "outline_blend", &outline.blendMode},
                       {EAdvArg::kSampling, "outline_sampling", &outlineSampling},
                       {EAdvArg::kString, "outline_part", &part}, {EAdvArg::kBool, "outline_adaptive", &outline.adaptive}});
    outline.style = ParseOutlineStyle(shape);
    // ParseOutlineStyle answers 0 for a word it does not know.
    if (outline.style == 0) AdvSyntaxError(kTop, 582, "\"" + shape + "\" is no outline style");
    outline.partMask = ParseParts(part, 597);
    outline.smooth = outlineSampling != 0;
    s.NoteReference(CAdvReference::EKind::kPicture, image, std::string(), "@frame", lexer.GetLine());
    ParseNodeDefinition(s, page, std::make_unique<CDecorFrame>(0, 0, n.z, image, blend, sampling != 0, outline), n);
}

void OutlineLine(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CNodeArguments n;
    // These percentages are no usable size: RequireInt turns them down below, so a line without w
    // or h is an error and both must be given as integers.
    CVariant w = AdvPercent(100), h = AdvPercent(100);
    std::string shape = "Fade", part = "All";
    uint32_t color = 0xFFFFFFFF;
    int32_t thick = 12, blend = 1;
    uint8_t sampling = 0;
    bool adaptive = false;
    ReadNodeArguments(s, arguments, n,
                      {{EAdvArg::kValue, "w", &w}, {EAdvArg::kValue, "h", &h}, {EAdvArg::kString, "shape", &shape},
                       {EAdvArg::kColor, "color", &color}, {EAdvArg::kInt, "thick", &thick},
                       {EAdvArg::kBlend, "blend", &blend}, {EAdvArg::kSampling, "sampling", &sampling},
                       {EAdvArg::kString, "part", &part}, {EAdvArg::kBool, "adaptive", &adaptive}});
    const int32_t parts = ParseParts(part, 646);
    const int32_t style = ParseOutlineStyle(shape);
    if (style == 0) AdvSyntaxError(kTop, 650, "\"" + shape + "\" is no outline style");
    RequireInt(w, 652, "w");
    RequireInt(h, 653, "h");
    ParseNodeDefinition(s, page,
                        std::make_unique<CDecorOutline>(0, 0, n.z, w.GetInt(), h.GetInt(), color, thick, style, blend,
                                                        sampling != 0, adaptive, parts, false),
                        n);
}

void WindowLine(CAdvScript& s, CExtendedLexer&, CCommand& arguments, CCodeBlock& page) {
    CNodeArguments n;
    // As with the outline, the percentage defaults make w and h required, because RequireInt
    // accepts integers only.
    CVariant w = AdvPercent(100), h = AdvPercent(100);
    ReadNodeArguments(s, arguments, n, {{EAdvArg::kValue, "w", &w}, {EAdvArg::kValue, "h", &h}});
    RequireInt(w, 673, "w");
    RequireInt(h, 674, "h");
    ParseNodeDefinition(s, page, std::make_unique<CDecorWindow>(0, 0, n.z, w.GetInt(), h.GetInt()), n);
}
} // namespace

// Puts the same six routines into all three tables, so a node can be created from an "@" line as
// well as from a flip or action block line. KeywordTables calls this after the other Register
// functions, and the assignment replaces an entry of the same name, so these routines win over an
// earlier one.
void RegisterAdvNodeLines(AdvLineTable tables[3]) {
    for (int table = 0; table < 3; ++table) {
        tables[table]["node"] = NodeLine;
        tables[table]["image"] = ImageLine;
        tables[table]["color"] = ColorLine;
        tables[table]["frame"] = FrameLine;
        tables[table]["outline"] = OutlineLine;
        tables[table]["window"] = WindowLine;
    }
}
