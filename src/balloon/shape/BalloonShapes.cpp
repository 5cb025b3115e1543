/*
 * Maps shape names to ids and ids to padding classes, keeps the extra padding read from the
 * definition file, and turns the size of a text box into the size of a balloon's picture and the
 * text's place in it. Two tables are shared by the functions here: names to ids, filled once, and
 * ids to padding, emptied and refilled by a load. Loading runs from the file to its text and on to
 * the entry parser, whose patterns are matched against the name table. The fit reads the padding
 * table, so a load has to come before the fits that should use it.
 */
#include "balloon/shape/BalloonShapes.h"

#include "core/ArchiveReader.h"
#include "core/CException.h"
#include "core/CFile.h"
#include "core/CLexer.h"
#include "core/CPath.h"
#include "core/CTextLexer.h"
#include "core/ErrorBox.h"
#include "core/FileLoadError.h"
#include "core/ErrorCause.h"
#include "core/SjisString.h"
#include "core/TokenSet.h"
#include "script/defs/LiteralReader.h"
#include "script/runtime/DecorPaths.h"
#include "script/value/CVariant.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>

namespace {
// Shape names by id (index + 1).
constexpr std::array<const char*, kBalloonShapeCount> kShapeNames = {
    "None",           "Ellipse",        "Dumpling",       "Clay",           "Potato",
    "Ball",           "Cocoon",         "Bale",           "Rectangle",      "Pentagon",
    "Octagon",        "Polygon",        "AngleRect",      "Emerald",        "Ice",
    "PolyRect",       "RoundRect",      "StrainRect",     "FlickerEllipse", "FlickerRect",
    "TearEllipse",    "TearRect",       "RippleEllipse",  "RippleRect",     "Pool",
    "Cloud",          "Rock",           "Lump",           "LackEllipse",    "LackRect",
    "NumbEllipse",    "NumbRect",       "WormEllipse",    "WormRect",       "NoiseEllipse",
    "HNoiseEllipse",  "VNoiseEllipse",  "HNoiseRect",     "VNoiseRect",     "ShockEllipse",
    "HShockEllipse",  "VShockEllipse",  "HShockRect",     "VShockRect",     "ExactNoiseEllipse",
    "ExactNoiseRect", "ExactShockEllipse", "ExactShockRect", "Explode",     "Strike",
    "Star",           "FatStar",        "Punch",          "SplashEllipse",  "DropEllipse",
    "DropDumpling",   "DropPotato",     "DropClay",       "ThinkEllipse",   "ThinkDumpling",
    "ThinkPotato",    "ThinkClay",      "ThinkCloud",     "BlockEllipse",   "BlockRect",
    "StepEllipse",    "StepRect",       "JaggedCircle",   "JaggedRect",     "Wart",
    "PrickleEllipse", "PlosiveEllipse", "PlosiveRect",    "SpineEllipse",   "SpineRect",
    "SawEllipse",     "SawRect",        "FlowerEllipse",  "FlowerRect",     "HollyEllipse",
    "HollyRect",      "RimEllipse",     "RimRect",        "DoubleEllipse",  "DoubleRect",
    "PopUrchin",      "HuskyUrchin",    "PeakedUrchin",   "Gas",            "Urchin",
    "Burst",          "Mist"};

// The table lives inside the function, so it is constructed at the first call and does not depend
// on the order in which static objects are initialised.
std::map<std::string, int32_t>& ShapeTable() {
    static std::map<std::string, int32_t> table;
    return table;
}

std::map<int32_t, CBalloonPadding>& PaddingTable() {
    static std::map<int32_t, CBalloonPadding> table;
    return table;
}

// The file being read and where its reader stands, for the boxes.
const std::string* g_file = nullptr;
// Points at the lexer local to LoadBalloonPaddingText, so it has to be null again before that
// function is left; g_file likewise borrows the caller's string.
const CLexer* g_lexer = nullptr;

// Starts with a line break so that it can be appended to a message as it stands. Outside a load it
// is empty.
std::string PositionText() {
    if (!g_file || !g_lexer) return std::string();
    return "\n" + *g_file + " (" + std::to_string(g_lexer->GetLine()) + ")";
}

// `line` is the number the fault is reported under, not a line of the text being read; that one
// comes from PositionText. During a load the exception is caught by LoadBalloonPaddingText, which
// raises its own fault.
[[noreturn]] void SyntaxFault(int line, const std::string& cause = std::string()) {
    if (!cause.empty() || g_file) SetErrorCause(PositionText().substr(1) + (cause.empty() ? "" : ": " + cause));
    ThrowFatalError(kBalloonPaddingFile, line, 0, "Sintax Error",
                    "スクリプト解析中に不正な処理を行いました" + PositionText() + (cause.empty() ? "" : "\n" + cause));
}

// A padding: a whole number within kMaxBalloonPadding either way, so no
// entry can make a balloon's picture absurdly large.
int32_t ReadInt(CLexer& lexer, int line) {
    CVariant value;
    ReadLiteralValue(lexer, value, false, false);
    if (!value.IsInt()) SyntaxFault(line);
    const int32_t padding = value.GetInt();
    // Both limits themselves pass: -4096 and 4096 are accepted, 4097 is a fault.
    if (padding < -kMaxBalloonPadding || padding > kMaxBalloonPadding) {
        SyntaxFault(line, "padding " + std::to_string(padding) + " is beyond " + std::to_string(kMaxBalloonPadding) +
                              " either way");
    }
    return padding;
}

void ExpectComma(CLexer& lexer, int line) {
    if (lexer.ExpectSymbol(",") != LexerCode::kOk) SyntaxFault(line);
}
} // namespace

void BuildBalloonShapeTable() {
    std::map<std::string, int32_t>& table = ShapeTable();
    // A table with entries counts as built. Ids start at 1, which leaves 0 free as the answer for
    // an unknown name.
    if (!table.empty()) return;
    for (int32_t i = 0; i < kBalloonShapeCount; ++i) table.emplace(kShapeNames[i], i + 1);
}

int32_t LookupBalloonShape(const std::string& name) {
    BuildBalloonShapeTable();
    // find() is used because operator[] would add the unknown name to the table, where the padding
    // patterns could then match it.
    const auto it = ShapeTable().find(name);
    return it == ShapeTable().end() ? 0 : it->second;
}

const char* BalloonShapeName(int32_t id) { return id >= 1 && id <= kBalloonShapeCount ? kShapeNames[id - 1] : ""; }

int32_t BalloonPaddingClass(int32_t id, int32_t version) {
    switch (id) {
    case 1: return 1;
    case 7: case 8: case 9: case 12: case 13: case 14: case 16: case 17: case 18: case 20: case 22: case 24:
    case 30: case 32: case 34: case 38: case 39: case 43: case 44: case 46: case 48: case 65: case 67: case 69:
    case 73: case 75: case 77: case 79: case 81: case 83: case 85:
        return 2;
    case 51: case 91: return 4;
    // Only version 100 exactly is treated differently: id 52 gives class 3 there and class 4 at
    // version 604, while ids 51 and 91 above stay in class 4 whatever the version.
    case 52: case 87: case 88: case 89: return version == 100 ? 3 : 4;
    case 53: return 5;
    // The remaining valid ids, such as 2 (Ellipse), are ellipses of class 3. The 0 for other ids
    // makes FitBalloonToText raise its fatal fault.
    default: return id >= 1 && id <= kBalloonShapeCount ? 3 : 0;
    }
}

int32_t ParseBalloonEffect(const std::string& word) {
    if (word == "None") return 1;
    if (word == "Vivide") return 2;
    if (word == "Fade") return 3;
    if (word == "Shadow") return 4;
    return 0;
}

int32_t ParseBalloonTextEnter(const std::string& word) {
    if (word == "Before") return 1;
    if (word == "After") return 2;
    if (word == "None") return 3;
    return 0;
}

// The pointer leads into the map itself: it holds until the table is cleared, and a later entry
// for the same shape changes the values behind it.
const CBalloonPadding* FindBalloonPadding(int32_t shapeId) {
    const auto it = PaddingTable().find(shapeId);
    return it == PaddingTable().end() ? nullptr : &it->second;
}

void ClearBalloonPadding() { PaddingTable().clear(); }

// Does not empty the table first, so entries add to what is there. Where two entries match the
// same shape the later one wins, so a broad pattern belongs before the entry for a single shape.
void ParseBalloonPadding(CLexer& lexer) {
    BuildBalloonShapeTable();
    // No comma stands between entries: after a bottom value comes the next pattern string or the
    // end.
    while (!lexer.IsEnd()) {
        std::string patterns;
        const int32_t kind = lexer.NextToken(patterns);
        if (kind == LexerCode::kBadLiteral) SyntaxFault(75);
        if (kind != LexerCode::kString) SyntaxFault(77);
        ExpectComma(lexer, 79);
        const std::vector<std::string> list = SjisSplit(patterns, ',');
        // The file lists the horizontal values first; the table keeps
        // left, top, right, bottom.
        CBalloonPadding padding;
        // For example, the values 4, 6, 8, 10 after the patterns mean left 4, right 6, top 8,
        // bottom 10.
        padding.left = ReadInt(lexer, 86);
        ExpectComma(lexer, 88);
        padding.right = ReadInt(lexer, 91);
        ExpectComma(lexer, 93);
        padding.top = ReadInt(lexer, 96);
        ExpectComma(lexer, 98);
        padding.bottom = ReadInt(lexer, 101);
        // The table is written after the whole entry has been read, so a fault within an entry
        // stores nothing of it. A pattern that matches no shape is passed over without a fault.
        for (const auto& [name, id] : ShapeTable())
            for (const std::string& pattern : list)
                if (MatchWildcard(pattern, name)) PaddingTable()[id] = padding;
    }
}

void LoadBalloonPaddingText(const std::string& text, const std::string& file) {
    ClearBalloonPadding();
    BuildBalloonShapeTable();
    InitDefaultTokenSet();
    CTextLexer lexer(text, true);
    g_file = &file;
    g_lexer = &lexer;
    try {
        ParseBalloonPadding(lexer);
    } catch (const CException&) {
        // Every fault of the entries, a syntax box included, ends the load
        // with its own box.
        const std::string position = PositionText();
        // The position text is taken before the pointers are reset, since PositionText is empty
        // afterwards, and they are reset before the throw because the lexer ends with this
        // function.
        g_file = nullptr;
        g_lexer = nullptr;
        ThrowFatalError(kBalloonPaddingFile, 58, 0, "Script Error", "スクリプト処理中に不正な処理を行いました" + position);
    }
    g_file = nullptr;
    g_lexer = nullptr;
}

// A missing file is no error: shapes simply get no extra room, and padding from an earlier load is
// dropped. The test looks in the packed archive of the folder, not for a loose file.
void LoadBalloonPaddingFile() {
    const CPath path("System\\BalloonPadding.def");
    if (ExistsInArchive(path))
        LoadBalloonPadding(path);
    else
        ClearBalloonPadding();
}

void LoadBalloonPadding(const CPath& path) {
    ClearBalloonPadding();
    CFile file;
    const int code = file.OpenRead(path, false);
    if (code != 0) {
        SetErrorCause(DescribeUnreadableFile("padding file", path));
        ReportLoadError(kBalloonPaddingFile, 41, static_cast<uint32_t>(code), path.GetFullString());
        return;
    }
    // The size is passed explicitly, so a zero byte in the file does not cut the text short.
    const std::string text(reinterpret_cast<const char*>(file.GetImage()), file.GetSize());
    LoadBalloonPaddingText(text, path.GetFullString());
}

namespace {
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
// An ellipse through the corners of a w × h box has axes √2 times as long as its sides. The
// fraction is dropped: 100 gives 141.
int32_t TimesRoot2(int64_t v) { return Saturate(static_cast<int64_t>(double(v) * 1.41421356)); }
} // namespace

// Example for shape 2 with margin 18, automatic size, no extra padding and a text of 100 × 40: the
// ellipse is 141 × 56, and 2 × 26 more makes 193 × 108. The sides are 46 and 34, so the picture is
// 192 × 108 (halving drops the odd pixel) with the text at 46, 34.
CBalloonFit FitBalloonToText(const CBalloonFitRequest& request, int32_t tw, int32_t th) {
    int64_t w = tw, h = th;
    switch (BalloonPaddingClass(request.shapeId, request.version)) {
    case 1: break;
    case 2: w += 32, h += 32; break;
    case 3: w = TimesRoot2(w), h = TimesRoot2(h); break;
    // The box grows before the factor is applied: 100 becomes 164 and then 231.
    case 4: w = TimesRoot2(w + 64), h = TimesRoot2(h + 64); break;
    case 5: w = TimesRoot2(w + 24), h = TimesRoot2(h + 24); break;
    default:
        ThrowFatalError(kBalloonPaddingFile, 230, 0, "Internal Error", "内部で不正な処理を行いました");
    }
    // Shape 1 gets neither the margin nor the 8 pixels, so its picture is the text box plus the
    // paddings.
    if (request.shapeId != 1) w += 2 * (int64_t(request.margin) + 8), h += 2 * (int64_t(request.margin) + 8);
    int64_t left = (w - tw) / 2, right = left, top = (h - th) / 2, bottom = top;
    if (const CBalloonPadding* extra = FindBalloonPadding(request.shapeId)) {
        left += extra->left, right += extra->right, top += extra->top, bottom += extra->bottom;
    }
    CBalloonFit fit;
    if (request.widthAuto) {
        // `left` is 64 bits wide, so the sum is 64-bit from its first addition and is cut to range
        // once, at the end.
        fit.width = Saturate(tw + left + right + request.own.left + request.own.right);
        fit.textX = Saturate(request.own.left + left);
    } else {
        // A requested width ignores margin and paddings. Halving before subtracting keeps the
        // difference within range; a text of 140 in a width of 100 starts at -20 and sticks out on
        // both sides.
        fit.width = request.width;
        fit.textX = request.width / 2 - tw / 2;
    }
    if (request.heightAuto) {
        fit.height = Saturate(th + top + bottom + request.own.top + request.own.bottom);
        fit.textY = Saturate(request.own.top + top);
    } else {
        fit.height = request.height;
        fit.textY = request.height / 2 - th / 2;
    }
    return fit;
}
