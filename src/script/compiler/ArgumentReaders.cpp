/*
 * Turns evaluated script arguments into plain numbers for command compilers: curve control points,
 * four-part paddings and key targets. The three 2-D point readers share one path, ReadPoints,
 * which clears the list and takes a vector of int pairs or hands a text to the curve's own bracket
 * pattern. Each reader then applies its count rule to the collected list. Faults go to SyntaxError
 * with a number that identifies the failed check.
 */
#include "script/compiler/ArgumentReaders.h"

#include "core/CLexer.h"
#include "core/CTextLexer.h"
#include "core/TokenSet.h"
#include "script/compiler/CompileErrors.h"
#include "script/value/ScriptContainers.h"
#include "script/defs/LiteralReader.h"

#include <limits>

namespace {
using CompileUnit::kReaders;

// Compares the token's kind as well as its text, and leaves the token unread so another form can
// still be tried.
bool PeekIs(CLexer& lexer, const char* symbol) {
    std::string text;
    return lexer.PeekToken(text) == LexerCode::kSymbol && text == symbol;
}

// One point written between `open` and `close`; false (nothing read) when
// the text ends or the next token is not `open`.
bool ReadPoint(CLexer& lexer, const char* open, const char* close, int commaLine, int closeLine, CPointList& points) {
    if (!PeekIs(lexer, open)) return false;
    lexer.SkipToken();
    CPoint2 point;
    point.x = ReadSignedNumber(lexer);
    if (lexer.ExpectSymbol(",") != 0) SyntaxError(kReaders, commaLine);
    point.y = ReadSignedNumber(lexer);
    if (lexer.ExpectSymbol(close) != 0) SyntaxError(kReaders, closeLine);
    points.push_back(point);
    return true;
}

// The brackets of one kind of point and the error numbers for its missing comma and missing
// closing bracket.
struct CPointForm {
    const char* open;
    const char* close;
    int commaLine;
    int closeLine;
};

// The repeated group of point forms, until the text stops matching.
void ParsePointText(const std::string& text, std::initializer_list<CPointForm> group, CPointList& points) {
    InitDefaultTokenSet();
    CTextLexer lexer(text, false);
    // A text may stop in the middle of a group. The points read so far stay in the list, and the
    // caller's count rule judges them.
    for (;;) {
        for (const CPointForm& form : group) {
            if (!ReadPoint(lexer, form.open, form.close, form.commaLine, form.closeLine, points)) return;
        }
    }
}

void ConvertPointVector(const CVariant& value, CPointList& points) {
    const CTypeInfo& element = value.GetType().GetElement(0);
    // The declared element type is checked once here; the loop below still checks each pair's
    // presence, length and values.
    if (element.GetCode() != kTypeVector || element.GetElement(0).GetCode() != kTypeInt) SyntaxError(kReaders, 771);
    for (const auto& slot : value.ReadVector()->GetElements()) {
        const CScriptVector* pair = slot->ReadVector();
        if (!pair) SyntaxError(kReaders, 778);
        if (pair->GetCount() != 2) SyntaxError(kReaders, 782);
        if (!pair->GetAt(0)->IsInt()) SyntaxError(kReaders, 787);
        if (!pair->GetAt(1)->IsInt()) SyntaxError(kReaders, 789);
        points.push_back({pair->GetAt(0)->GetInt(), pair->GetAt(1)->GetInt()});
    }
}

// The value as points: a vector, or a text read by `parse`.
void ReadPoints(const CVariant& value, CPointList& points, int internalLine,
                void (*parse)(const std::string&, CPointList&)) {
    points.clear();
    if (value.GetCode() == kTypeVector) ConvertPointVector(value, points);
    else if (value.GetCode() == kTypeString) parse(value.GetString(), points);
    else CompileInternalError(kReaders, internalLine);
}
} // namespace

void ReadBezierPoints(const CVariant& value, CPointList& points) {
    ReadPoints(value, points, 612, [](const std::string& text, CPointList& out) {
        // One "(" point and two "{" points repeat, so "(0,0){1,1}{2,2}(3,3)" gives 4 points and
        // stops at the missing "{".
        ParsePointText(text, {{"(", ")", 662, 665}, {"{", "}", 675, 678}, {"{", "}", 688, 691}}, out);
    });
    // A single point passes this test, as 1 % 3 is 1, and is caught by the minimum below; an empty
    // list fails here.
    if (points.size() % 3 != 1) SyntaxError(kReaders, 614);
    if (points.size() < 4) SyntaxError(kReaders, 615);
}

void ReadHermitePoints(const CVariant& value, CPointList& points) {
    ReadPoints(value, points, 625, [](const std::string& text, CPointList& out) {
        // Each "(" point is followed by one "{" point, so two full groups give the minimum of 4.
        ParsePointText(text, {{"(", ")", 716, 719}, {"{", "}", 729, 732}}, out);
    });
    // An empty list counts as even and is reported by the next check instead.
    if (points.size() % 2 != 0) SyntaxError(kReaders, 627);
    if (points.size() < 4) SyntaxError(kReaders, 628);
}

void ReadBSplinePoints(const CVariant& value, CPointList& points) {
    ReadPoints(value, points, 638,
               [](const std::string& text, CPointList& out) { ParsePointText(text, {{"(", ")", 757, 760}}, out); });
    if (points.size() < 2) SyntaxError(kReaders, 640);
}

void Read3DPoints(const CVariant& value, CPoint3List& points) {
    points.clear();
    // These points have no text form, so any value but a vector is an internal error.
    if (value.GetCode() != kTypeVector) CompileInternalError(kReaders, 801);
    const CTypeInfo& element = value.GetType().GetElement(0);
    if (element.GetCode() != kTypeVector || element.GetElement(0).GetCode() != kTypeFloat) SyntaxError(kReaders, 811);
    for (const auto& slot : value.ReadVector()->GetElements()) {
        const CScriptVector* triple = slot->ReadVector();
        if (!triple) SyntaxError(kReaders, 818);
        if (triple->GetCount() != 3) SyntaxError(kReaders, 822);
        // One error number per component, picked by the index of the value that is not a float.
        static constexpr int kLines[] = {828, 830, 832};
        for (int32_t i = 0; i < 3; ++i) {
            if (!triple->GetAt(i)->IsFloat()) SyntaxError(kReaders, kLines[i]);
        }
        points.emplace_back(triple->GetAt(0)->GetFloat(), triple->GetAt(1)->GetFloat(), triple->GetAt(2)->GetFloat());
    }
    if (points.size() < 2) SyntaxError(kReaders, 803);
}

void ReadPaddingText(const std::string& text, int32_t& first, int32_t& second, int32_t& third, int32_t& fourth) {
    // The zeros are the result for an empty text; the parsed numbers are stored only once a whole
    // form has been read.
    first = second = third = fourth = 0;
    if (text.empty()) return;
    InitDefaultTokenSet();
    CTextLexer lexer(text, false);
    const int32_t a = ReadSignedNumber(lexer);
    if (lexer.ExpectSymbol(",") != 0) SyntaxError(kReaders, 860);
    const int32_t b = ReadSignedNumber(lexer);
    // The end after two numbers selects the short form: "4, 8" gives 4, 4, 8, 8.
    if (lexer.IsEnd()) {
        first = second = a;
        third = fourth = b;
        return;
    }
    if (lexer.ExpectSymbol(",") != 0) SyntaxError(kReaders, 874);
    const int32_t c = ReadSignedNumber(lexer);
    if (lexer.ExpectSymbol(",") != 0) SyntaxError(kReaders, 877);
    const int32_t d = ReadSignedNumber(lexer);
    // Anything after the fourth number is refused, so "1, 2, 3, 4, 5" fails here.
    if (!lexer.IsEnd()) SyntaxError(kReaders, 883);
    first = a;
    second = b;
    third = c;
    fourth = d;
}

void ParseKeyTarget(const CVariant& value, int32_t& number, bool& hasTarget) {
    if (value.IsInt()) {
        hasTarget = true;
        number = value.GetInt();
        return;
    }
    // The number is 0 without a target, but the int 0 also gives 0 with hasTarget set, so callers
    // must test the flag.
    hasTarget = false;
    number = 0;
    if (value.GetCode() != kTypeString) SyntaxError(kReaders, 918);
    if (value.GetString() != "Invalid") SyntaxError(kReaders, 911);
}
