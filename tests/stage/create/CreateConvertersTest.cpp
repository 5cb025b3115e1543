// The word readers of the Create keys: every word of each table, the error
// line of each reader's copy, and the worked cases of the int-or-word keys.
#include "stage/create/CreateConverters.h"

#include "core/CException.h"
#include "script/value/CBuiltinFunction.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// Marks a word the reader must refuse. It has to lie outside the real codes, and 0 is taken: an
// empty list of sides is accepted as 0.
constexpr int32_t kRefused = -1;

// One word of a reader's table with the code it stands for.
struct CWordCase {
    const char* word;
    int32_t code; // kRefused: the reader's error line
};

// Runs a word reader over a table; refused words must raise `line`.
void CheckWords(const char* what, const std::function<int32_t(const std::string&)>& read,
                const std::vector<CWordCase>& cases, int line) {
    for (const CWordCase& c : cases) {
        // Starts at a value that no accepted row expects. If the reader raises its error the
        // assignment is skipped, and BoxCodes returns the error as text, so the loop goes on to
        // the next word.
        int32_t got = -1;
        const std::string outcome = BoxCodes([&] { got = read(c.word); });
        if (c.code == kRefused) {
            EXPECT_EQ(outcome, "20571-" + std::to_string(line)) << what << " " << c.word;
        } else {
            EXPECT_EQ(outcome, "ok") << what << " " << c.word;
            EXPECT_EQ(got, c.code) << what << " " << c.word;
        }
    }
}

// Words must match in spelling and case: "sync", "key", "vertical" and "left" are refused where
// the capitalized word is good. The readers with an ETextReader argument share their words but
// raise their own line for each reader, as ruby timing does with 133 and 141.
TEST(CreateConverters, WordTables) {
    // ParseRubyTiming can also take a reader, so its bare name would not fit the signature of
    // `read`; the lambda makes the call with one argument.
    CheckWords("ruby", [](const std::string& w) { return ParseRubyTiming(w); },
               {{"Sync", 1}, {"After", 2}, {"sync", kRefused}, {"", kRefused}}, 133);
    CheckWords("ruby D", [](const std::string& w) { return ParseRubyTiming(w, ETextReader::kDynamicText); },
               {{"After", 2}, {"sync", kRefused}}, 141);
    CheckWords("bracket", ParseLogBracket,
               {{"None", 1}, {"Space", 2}, {"Key", 3}, {"DKey", 4}, {"Paren", 5}, {"Square", 6}, {"Quote", 7},
                {"DQuote", 8}, {"key", kRefused}, {"Brace", kRefused}},
               155);
    // The bool is mapped to 1 and 2 to fit the table. The accepted word is "Horizonal";
    // "Horizontal" is refused, here and for the slider.
    CheckWords("direction", [](const std::string& w) { return ParseDirection(w) ? 1 : 2; },
               {{"Horizonal", 1}, {"Vertical", 2}, {"Horizontal", kRefused}, {"vertical", kRefused}}, 446);
    // The slider codes begin at 0, so 1 is added to line them up with the direction table.
    CheckWords("slider", [](const std::string& w) { return ParseSliderDirection(w) + 1; },
               {{"Horizonal", 1}, {"Vertical", 2}, {"Horizontal", kRefused}}, 2651);
    CheckWords("render", ParseRenderMode,
               {{"Default", 1}, {"Point", 2}, {"SharpWire", 3}, {"FineWire", 4}, {"Plane", 5}, {"Flat", 6},
                {"Glow", 7}, {"Wire", kRefused}},
               498);
    CheckWords("forbid D", [](const std::string& w) { return ParseForbidHeadMode(w, ETextReader::kDynamicText); },
               {{"Hang", 1}, {"Pack", 2}, {"Evict", 3}, {"Push", kRefused}}, 2153);
    CheckWords("forbid S", [](const std::string& w) { return ParseForbidHeadMode(w, ETextReader::kStaticText); },
               {{"Evict", 3}, {"hang", kRefused}}, 2415);
    // "Vivide" is the word the reader knows, and "Vivid" is refused.
    CheckWords("rim", ParseRimShape, {{"None", 1}, {"Vivide", 2}, {"Fade", 3}, {"Shadow", 4}, {"Vivid", kRefused}}, 1265);
    CheckWords("enter", ParseTextEnter, {{"Before", 1}, {"After", 2}, {"None", 3}, {"Later", kRefused}}, 1393);
    // The sides are bits that are combined: Left and Top give 3, Right and Bottom 12, and All 15,
    // to which a further Left adds nothing. Blanks around a word are skipped, and one unknown word
    // refuses the whole list.
    CheckWords("sides", ParseSides,
               {{"Left, Top", 3}, {" Right ,Bottom ", 12}, {"All,Left", 15}, {"", 0}, {"Left,Middle", kRefused},
                {"left", kRefused}},
               517);
}

// Covers the four separate alignment words, which come in the order line h, line v, character h,
// character v.
TEST(CreateConverters, AlignmentCopiesAndPartialResults) {
    CTextAlignment a;
    // Lines and characters number their words differently, because the line codes begin with the
    // default at 1: "Center" is 3 for lines but 2 for characters.
    EXPECT_EQ(BoxCodes([&] { ParseAlignment("Right", "JustFit", "Center", "Top", a); }), "ok");
    EXPECT_EQ(a.lineH, 4);
    EXPECT_EQ(a.lineV, 5);
    EXPECT_EQ(a.charH, 2);
    EXPECT_EQ(a.charV, 1);
    // Only the third word is bad: the first two codes are stored.
    a = CTextAlignment();
    EXPECT_EQ(BoxCodes([&] { ParseAlignment("Left", "Bottom", "Middle", "Top", a); }), "20571-195");
    EXPECT_EQ(a.lineH, 2);
    EXPECT_EQ(a.lineV, 4);
    // The reset above cleared the 2 left by the first call. After the refused third word the field
    // reads 4, the BaseLine code, while the two line codes before it hold their new values.
    EXPECT_EQ(a.charH, 4);
    // Each word's line in each copy.
    struct Case {
        ETextReader reader;
        int bad; // which word is bad
        const char* want;
    };
    // The reader kText with word 2 has no row, since the call above already raised its line, 195.
    const Case cases[] = {
        {ETextReader::kText, 0, "20571-180"},        {ETextReader::kText, 1, "20571-188"},
        {ETextReader::kText, 3, "20571-202"},        {ETextReader::kDynamicText, 0, "20571-226"},
        {ETextReader::kDynamicText, 1, "20571-234"}, {ETextReader::kDynamicText, 2, "20571-241"},
        {ETextReader::kDynamicText, 3, "20571-248"}, {ETextReader::kStaticText, 0, "20571-272"},
        {ETextReader::kStaticText, 1, "20571-280"},  {ETextReader::kStaticText, 2, "20571-287"},
        {ETextReader::kStaticText, 3, "20571-294"},
    };
    for (const Case& c : cases) {
        // All four words begin as good ones and one is then replaced, so the line raised belongs
        // to that word.
        std::string words[4] = {"Default", "Default", "BaseLine", "BaseLine"};
        words[c.bad] = "Middle"; // not a horizontal word; for line_align_v "Middle" is good
        // The two vertical words get "Left" instead, which is no vertical word in either place.
        if (c.bad == 1 || c.bad == 3) words[c.bad] = "Left";
        EXPECT_EQ(BoxCodes([&] { ParseAlignment(words[0], words[1], words[2], words[3], a, c.reader); }), c.want)
            << static_cast<int>(c.reader) << " " << c.bad;
    }
}

// The older form has two words for four codes. The direction decides which word goes to the lines
// and which to the characters.
TEST(CreateConverters, LegacyAlignmentByDirection) {
    struct Case {
        const char* h;
        const char* v;
        bool horizontal;
        // In the order lineH, lineV, charH, charV.
        CTextAlignment want;
    };
    // Traced for the vertical row "Right", "Top": h goes to the characters, so charH is 3; v goes
    // to the lines, so lineV is 2. The two codes that no word sets become 1 for the line and 4 for
    // the character.
    const Case cases[] = {
        // Horizontal: h aligns the lines, v the characters; BaseLine is the
        // default line code, JustFit the middle character code.
        {"BaseLine", "JustFit", true, {1, 1, 4, 2}},
        {"Center", "Top", true, {3, 1, 4, 1}},
        {"JustFit", "Bottom", true, {5, 1, 4, 3}},
        {"Left", "BaseLine", true, {2, 1, 4, 4}},
        // Vertical: h aligns the characters, v the lines.
        {"Right", "Top", false, {1, 2, 3, 4}},
        {"JustFit", "JustFit", false, {1, 5, 2, 4}},
        {"BaseLine", "BaseLine", false, {1, 1, 4, 4}},
        {"Left", "Middle", false, {1, 3, 1, 4}},
    };
    for (const Case& c : cases) {
        // 9 is none of the expected codes, so a field that the reader leaves unwritten fails the
        // comparison.
        CTextAlignment a{9, 9, 9, 9};
        EXPECT_EQ(BoxCodes([&] { ParseLegacyAlignment(c.h, c.v, c.horizontal, a); }), "ok") << c.h << c.v;
        EXPECT_EQ(a.lineH, c.want.lineH) << c.h << " " << c.v;
        EXPECT_EQ(a.lineV, c.want.lineV) << c.h << " " << c.v;
        EXPECT_EQ(a.charH, c.want.charH) << c.h << " " << c.v;
        EXPECT_EQ(a.charV, c.want.charV) << c.h << " " << c.v;
    }
    struct Bad {
        const char* h;
        const char* v;
        bool horizontal;
        ETextReader reader;
        const char* want;
    };
    // Each reader has four lines, for h and v in either direction. One word per row is bad, and
    // the other is good for that direction.
    const Bad bad[] = {
        {"Top", "Top", true, ETextReader::kText, "20571-315"},
        {"Left", "Left", true, ETextReader::kText, "20571-323"},
        {"Middle", "Top", false, ETextReader::kText, "20571-333"},
        {"Left", "Right", false, ETextReader::kText, "20571-341"},
        {"left", "Top", true, ETextReader::kDynamicText, "20571-363"},
        {"Left", "Center", true, ETextReader::kDynamicText, "20571-371"},
        {"Bottom", "Top", false, ETextReader::kDynamicText, "20571-381"},
        {"Left", "Left", false, ETextReader::kDynamicText, "20571-389"},
        {"Top", "Top", true, ETextReader::kStaticText, "20571-411"},
        {"Left", "Right", true, ETextReader::kStaticText, "20571-419"},
        {"Top", "Top", false, ETextReader::kStaticText, "20571-429"},
        {"Left", "Center", false, ETextReader::kStaticText, "20571-437"},
    };
    for (const Bad& b : bad) {
        CTextAlignment a;
        EXPECT_EQ(BoxCodes([&] { ParseLegacyAlignment(b.h, b.v, b.horizontal, a, b.reader); }), b.want)
            << b.h << " " << b.v;
    }
}

// Covers keys that take either an int or one special word, first the extents with "Auto" and then
// the general reader.
TEST(CreateConverters, ExtentAndIntOrWord) {
    struct Case {
        CVariant w, h;
        bool horizontal;
        const char* want;
        int32_t width, height;
        // Tells whether the extent along the lines was given as an int: the width when horizontal,
        // the height when vertical.
        bool fixed;
    };
    // An extent of 400 by "Auto" is fixed when horizontal and not when vertical, as the height is
    // what counts there. "Auto" itself is stored as 0. Another word, even the empty one, stops at
    // 463 for w and 481 for h; a value that is neither int nor string stops at 467 and 485.
    const Case cases[] = {
        {MakeIntVariant(400), MakeStringVariant("Auto"), true, "ok", 400, 0, true},
        {MakeStringVariant("Auto"), MakeIntVariant(300), true, "ok", 0, 300, false},
        {MakeIntVariant(400), MakeIntVariant(300), false, "ok", 400, 300, true},
        {MakeIntVariant(400), MakeStringVariant("Auto"), false, "ok", 400, 0, false},
        {MakeStringVariant("auto"), MakeIntVariant(1), true, "20571-463", 0, 0, false},
        {MakeFloatVariant(2.5), MakeIntVariant(1), true, "20571-467", 0, 0, false},
        {MakeIntVariant(1), MakeStringVariant(""), true, "20571-481", 0, 0, false},
        {MakeIntVariant(1), MakeBoolVariant(true), true, "20571-485", 0, 0, false},
    };
    for (const Case& c : cases) {
        int32_t width = -1, height = -1;
        bool fixed = false;
        EXPECT_EQ(BoxCodes([&] { ParseExtent(c.w, c.horizontal, c.h, width, height, fixed); }), c.want);
        // After an error the sizes are not compared, so the zeros in those rows are fillers.
        if (std::string(c.want) != "ok") continue;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(fixed, c.fixed);
    }
    // The flag is only ever set.
    int32_t width = 0, height = 0;
    bool fixed = true;
    // Neither "Auto" fixes the extent, yet the flag stays true. A caller therefore has to start it
    // at false.
    ParseExtent(MakeStringVariant("Auto"), true, MakeStringVariant("Auto"), width, height, fixed);
    EXPECT_TRUE(fixed);
    // Starts at true so that the word must actively clear it; the int case then has to set it
    // again.
    bool isInt = true;
    // The word gives 0, which an int could give too, so the caller needs isInt to tell them apart.
    EXPECT_EQ(ParseIntOrWord(MakeStringVariant("Random"), "Random", 1413, 1420, isInt), 0);
    EXPECT_FALSE(isInt);
    EXPECT_EQ(ParseIntOrWord(MakeIntVariant(-7), "None", 1284, 1291, isInt), -7);
    EXPECT_TRUE(isInt);
    // A percent value does not count as an int. The last line number passed in, 1291, is the one
    // raised for it.
    EXPECT_EQ(BoxCodes([&] { ParseIntOrWord(MakePercentVariant(5), "None", 1284, 1291, isInt); }), "20571-1291");
}

TEST(CreateConverters, ReplaceList) {
    std::map<std::string, std::string> pairs;
    // The list splits at commas and each part at its colon, with the blanks dropped: " c : d"
    // gives c and d.
    EXPECT_EQ(BoxCodes([&] { pairs = ParseReplaceList("a:b, c : d,a:e"); }), "ok");
    // The later pair with the same old text wins.
    EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"a", "e"}, {"c", "d"}}));
    // An empty list is good and gives no pairs, whereas an empty part inside a list is refused
    // below.
    EXPECT_TRUE(ParseReplaceList("").empty());
    // Shift-JIS text on either side ("漢:字").
    pairs = ParseReplaceList("\x8A\xBF:\x8E\x9A");
    // Both bytes of each character must survive. In Shift-JIS the second byte starts at 0x40, so
    // it cannot be mistaken for a comma (0x2C) or a colon (0x3A).
    EXPECT_EQ(pairs.at("\x8A\xBF"), "\x8E\x9A");
    // A part needs exactly one colon and text after it. A missing colon, a second one, an empty
    // right side and an empty part all end at the same line.
    for (const char* bad : {"a:b,c", "a", "a:b:c", "a:b:", "a:", "a:b,,c:d"})
        EXPECT_EQ(BoxCodes([&] { ParseReplaceList(bad); }), "20571-2258") << bad;
}
} // namespace
