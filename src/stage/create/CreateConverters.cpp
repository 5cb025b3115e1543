/*
 * Converts the words and mixed values of Create keys into the small integers, flags and maps that
 * decors store. Most functions pass a fixed word list to WordCode, where the position of a word in
 * the list is its code, so reordering a list changes stored values. Alignment words take their
 * error lines from a table row chosen by the calling reader, and the older notation is mapped onto
 * the same codes as the newer one. Input that does not fit goes to CreateSyntaxError, which does
 * not return, so callers need not test for failure.
 */
#include "stage/create/CreateConverters.h"

#include "core/SjisString.h"
#include "stage/create/CreateCommon.h"
#include "script/value/CTypeInfo.h"

#include <initializer_list>

namespace {
// The 1-based position of `word` in the list, compared byte for byte; the
// error at `line` otherwise.
int32_t WordCode(const std::string& word, std::initializer_list<const char*> words, int line) {
    // Counting from 1 leaves 0 free for the "does not belong" entries of the LegacyWord rows.
    int32_t code = 1;
    for (const char* w : words) {
        if (word == w) return code;
        ++code;
    }
    CreateSyntaxError(line);
}

// The error lines of one text reader's copy of the alignment words, in the
// order the words are read.
struct CAlignLines {
    int first, second, third, fourth;
};
// The enumerator's value is the row index, with no range check: kDynamicText is 1 and selects the
// row starting at 226. A new ETextReader value needs a row here and in LegacyAlignmentLines, in
// enum order.
const CAlignLines& AlignmentLines(ETextReader reader) {
    static const CAlignLines kLines[] = {{180, 188, 195, 202}, {226, 234, 241, 248}, {272, 280, 287, 294}};
    return kLines[static_cast<int>(reader)];
}
const CAlignLines& LegacyAlignmentLines(ETextReader reader) {
    static const CAlignLines kLines[] = {{315, 323, 333, 341}, {363, 371, 381, 389}, {411, 419, 429, 437}};
    return kLines[static_cast<int>(reader)];
}

// One word of the older notation: its code in the row, 0 where the word does
// not belong to the row.
int32_t LegacyWord(const std::string& word, const int32_t (&row)[8], int line) {
    // A word can fail in two ways with the same line: it is unknown, or its entry is 0. "Left" has
    // index 1, and a row starting with 0 refuses it.
    const int32_t index =
        WordCode(word, {"Left", "Center", "Right", "Top", "Middle", "Bottom", "BaseLine", "JustFit"}, line);
    if (row[index - 1] == 0) CreateSyntaxError(line);
    return row[index - 1];
}
} // namespace

int32_t ParseRubyTiming(const std::string& word, ETextReader reader) {
    return WordCode(word, {"Sync", "After"}, reader == ETextReader::kDynamicText ? 141 : 133);
}

int32_t ParseLogBracket(const std::string& word) {
    return WordCode(word, {"None", "Space", "Key", "DKey", "Paren", "Square", "Quote", "DQuote"}, 155);
}

void ParseAlignment(const std::string& lineH, const std::string& lineV, const std::string& charH,
                    const std::string& charV, CTextAlignment& out, ETextReader reader) {
    const CAlignLines& lines = AlignmentLines(reader);
    // The line lists begin with "Default" and the character lists do not, so "Left" is 2 for lineH
    // but 1 for charH.
    out.lineH = WordCode(lineH, {"Default", "Left", "Center", "Right", "JustFit"}, lines.first);
    out.lineV = WordCode(lineV, {"Default", "Top", "Middle", "Bottom", "JustFit"}, lines.second);
    out.charH = WordCode(charH, {"Left", "Center", "Right", "BaseLine"}, lines.third);
    out.charV = WordCode(charV, {"Top", "Middle", "Bottom", "BaseLine"}, lines.fourth);
}

// With `horizontal` true, "Center" and "Top" give lineH 3 and charV 1, so `out` becomes 3, 1, 4,
// 1. With it false, "Right" and "Middle" give charH 3 and lineV 3, so `out` becomes 1, 3, 3, 4.
void ParseLegacyAlignment(const std::string& h, const std::string& v, bool horizontal, CTextAlignment& out,
                          ETextReader reader) {
    // Columns: Left Center Right Top Middle Bottom BaseLine JustFit.
    static const int32_t kLinesAcross[8] = {2, 3, 4, 0, 0, 0, 1, 5};
    // Codes agree with the lists in ParseAlignment; "JustFit" shares 2 with "Middle" here.
    static const int32_t kCharsDown[8] = {0, 0, 0, 1, 2, 3, 4, 2};
    static const int32_t kCharsAcross[8] = {1, 2, 3, 0, 0, 0, 4, 2};
    static const int32_t kLinesDown[8] = {0, 0, 0, 2, 3, 4, 1, 5};
    const CAlignLines& lines = LegacyAlignmentLines(reader);
    // Only two of the four codes are written below, so the reset keeps earlier values from
    // surviving in the others.
    out = CTextAlignment();
    if (horizontal) {
        out.lineH = LegacyWord(h, kLinesAcross, lines.first);
        out.charV = LegacyWord(v, kCharsDown, lines.second);
    } else {
        out.charH = LegacyWord(h, kCharsAcross, lines.third);
        out.lineV = LegacyWord(v, kLinesDown, lines.fourth);
    }
}

bool ParseDirection(const std::string& word) { return WordCode(word, {"Horizonal", "Vertical"}, 446) == 1; }

int32_t ParseSliderDirection(const std::string& word) { return WordCode(word, {"Horizonal", "Vertical"}, 2651) - 1; }

int32_t ParseIntOrWord(const CVariant& value, const char* word, int wordLine, int typeLine, bool& isInt) {
    isInt = false;
    if (value.GetCode() == kTypeInt) {
        isInt = true;
        return value.GetInt();
    }
    if (value.GetCode() != kTypeString) CreateSyntaxError(typeLine);
    if (value.GetString() != word) CreateSyntaxError(wordLine);
    // An integer 0 returns the same number, so callers must look at isInt to tell the two apart.
    return 0;
}

// With horizontal writing, w 200 and h "Auto" give 200, 0 and a set flag; w "Auto" and h 100 give
// 0, 100 and leave the flag alone.
void ParseExtent(const CVariant& w, bool horizontal, const CVariant& h, int32_t& width, int32_t& height,
                 bool& fixedExtent) {
    bool wGiven = false, hGiven = false;
    width = ParseIntOrWord(w, "Auto", 463, 467, wGiven);
    if (wGiven && horizontal) fixedExtent = true;
    height = ParseIntOrWord(h, "Auto", 481, 485, hGiven);
    if (hGiven && !horizontal) fixedExtent = true;
}

int32_t ParseRenderMode(const std::string& word) {
    return WordCode(word, {"Default", "Point", "SharpWire", "FineWire", "Plane", "Flat", "Glow"}, 498);
}

int32_t ParseSides(const std::string& text) {
    static const int32_t kBits[] = {1, 2, 4, 8, 15};
    int32_t sides = 0;
    // "Left,Right" combines 1 and 4 into 5; a repeated side changes nothing.
    for (const std::string& item : SjisSplit(text, ','))
        sides |= kBits[WordCode(item, {"Left", "Top", "Right", "Bottom", "All"}, 517) - 1];
    return sides;
}

int32_t ParseForbidHeadMode(const std::string& word, ETextReader reader) {
    return WordCode(word, {"Hang", "Pack", "Evict"}, reader == ETextReader::kStaticText ? 2415 : 2153);
}

std::map<std::string, std::string> ParseReplaceList(const std::string& text) {
    std::map<std::string, std::string> pairs;
    for (const std::string& item : SjisSplit(text, ',')) {
        const std::vector<std::string> parts = SjisSplit(item, ':');
        // "a:" splits into one part: it has no new text either.
        if (parts.size() != 2 || item.find(':') != item.rfind(':')) CreateSyntaxError(2258);
        pairs[parts[0]] = parts[1];
    }
    return pairs;
}

int32_t ParseRimShape(const std::string& word) { return WordCode(word, {"None", "Vivide", "Fade", "Shadow"}, 1265); }

int32_t ParseTextEnter(const std::string& word) { return WordCode(word, {"Before", "After", "None"}, 1393); }
