#include "graphics/text/CFont.h"
#include "text/decor/TextDecorTestSupport.h"
#include "text/flow/LineBreakReference.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// Advance of one character in the tests' base style.
int32_t Advance(const char* character, bool horizontal = true) {
    CTextStyle style;
    style.face = "G";
    style.size = 16;
    CGlyphMetrics m;
    CFont().GetGlyphMetrics(style, character, horizontal, m);
    return horizontal ? m.cellWidth : m.cellHeight;
}

// The lines as texts of their glyphs, joined by "|".
std::string LineTexts(const CDecorText& decor) {
    std::string out;
    for (const CTextLine& line : decor.GetLines()) {
        if (!out.empty()) out += "|";
        for (int32_t i = line.firstToken; i < line.endToken; ++i) {
            const CTextToken& token = *decor.GetTokens()[i];
            if (token.Kind() == ETextToken::Glyph) out += static_cast<const CGlyphToken&>(token).character;
        }
    }
    return out;
}

const CIntRect& BoxOf(const CDecorText& decor, int glyph) {
    for (const auto& token : decor.GetTokens()) {
        if (IsTextItem(*token) && glyph-- == 0) return static_cast<const CTextItemToken&>(*token).box;
    }
    static const CIntRect none;
    ADD_FAILURE() << "no such glyph";
    return none;
}

const CDecorText* Ruby(CDecorText& decor, const char* name) {
    return dynamic_cast<const CDecorText*>(decor.FindChild(name));
}
} // namespace

TEST(TextLayout, WrapsBeforeTheBoxAndHangsOneForbiddenHead) {
    const int32_t w = Advance("漢");
    ASSERT_GT(w, 0);
    const int32_t perLine = 300 / w;
    std::string text;
    for (int i = 0; i < perLine + 2; ++i) text += "漢";
    auto decor = MakeText(text, 300);
    decor->Layout();
    ASSERT_EQ(decor->GetLines().size(), 2u);
    EXPECT_EQ(decor->GetLines()[0].items, perLine);
    EXPECT_LE(BoxOf(*decor, perLine - 1).right, 300);
    EXPECT_EQ(BoxOf(*decor, perLine).left, 0);

    // One ideographic full stop at the wrap point hangs; a second wraps.
    std::string full;
    for (int i = 0; i < perLine; ++i) full += "漢";
    for (const char* tail : {"。", "。。"}) {
        auto hang = MakeText(full + tail, 300);
        hang->forbidHead.insert("。");
        hang->Layout();
        EXPECT_EQ(hang->GetLines().size(), std::string(tail) == "。" ? 1u : 2u) << tail;
        EXPECT_GT(BoxOf(*hang, perLine).right, 300) << "the first stop hangs";
    }
}

TEST(TextLayout, RubyGroupsMoveWholeOrSplit) {
    const int32_t w = Advance("漢");
    const int32_t perLine = 200 / w;
    std::string lead;
    for (int i = 0; i < perLine - 1; ++i) lead += "漢";
    // The group of two does not fit on the first line: it moves whole.
    auto whole = MakeText(lead + "(漢字/かんじ)", 200);
    whole->Layout();
    EXPECT_EQ(LineTexts(*whole), lead + "|漢字");
    EXPECT_EQ(static_cast<const CRubyBeginToken&>(*whole->GetTokens()[perLine]).baseCount, 2);
    // With ruby_break it is split and its reading covers the first part.
    auto split = MakeText(lead + "(漢字/かんじ)", 200);
    split->rubyBreak = true;
    split->Layout();
    EXPECT_EQ(LineTexts(*split), lead + "漢|字");
    EXPECT_EQ(static_cast<const CRubyBeginToken&>(*split->GetTokens()[perLine]).baseCount, 1);
    // A group longer than a line is split even without ruby_break.
    std::string longBase;
    for (int i = 0; i < perLine + 2; ++i) longBase += "漢";
    auto longer = MakeText("(" + longBase + "/よみ)", 200);
    longer->Layout();
    EXPECT_EQ(longer->GetLines().size(), 2u);
    ASSERT_NE(Ruby(*longer, "RUBY000"), nullptr);
}

// A group with an empty reading is how a box keeps a number with its unit
// or a word on one line: it draws no reading, and the wrap moves it whole.
// Over random texts of equal-width characters and random widths, the lines
// are those of a greedy filler that breaks before such a group when the
// group does not fit on the rest of a line that already holds something;
// a group longer than a whole line is then split where the line ends.
TEST(TextLayout, EmptyReadingGroupsMoveWholeAsAGreedyFillerSays) {
    const char* const characters[] = {"漢", "字", "両", "壁"};
    const int32_t w = Advance("漢");
    ASSERT_GT(w, 0);
    for (const char* c : characters) ASSERT_EQ(Advance(c), w) << c;
    std::mt19937 random(20261217);
    for (int round = 0; round < 300; ++round) {
        const int32_t perLine = 2 + static_cast<int32_t>(random() % 9);
        const int32_t width = perLine * w + static_cast<int32_t>(random() % w);
        // Runs of plain characters and groups, each one to twelve long.
        std::string markup;
        std::vector<std::pair<std::string, bool>> runs;
        const int count = 1 + static_cast<int>(random() % 6);
        for (int r = 0; r < count; ++r) {
            const bool group = random() % 2 == 0;
            const int length = 1 + static_cast<int>(random() % 12);
            std::string run;
            for (int i = 0; i < length; ++i) run += characters[random() % 4];
            runs.emplace_back(run, group);
            markup += group ? "<RUBY text=''>" + run + "</RUBY>" : run;
        }
        // The filler: each of these characters is two bytes.
        std::string expected;
        int32_t used = 0;
        auto place = [&](const std::string& character) {
            if (used == perLine) {
                expected += "|";
                used = 0;
            }
            expected += character;
            ++used;
        };
        for (const auto& [run, group] : runs) {
            const int32_t length = static_cast<int32_t>(run.size() / 2);
            if (group && used > 0 && used + length > perLine) {
                expected += "|";
                used = 0;
            }
            for (size_t i = 0; i < run.size(); i += 2) place(run.substr(i, 2));
        }
        auto decor = MakeText(markup, width);
        decor->Layout();
        EXPECT_EQ(LineTexts(*decor), expected) << "round " << round << ", " << perLine << " a line: " << markup;
        EXPECT_EQ(Ruby(*decor, "RUBY000"), nullptr) << "an empty reading draws nothing";
    }
}

TEST(TextLayout, LineBreakInsideARubyGroupGivesThreeLines) {
    auto decor = MakeText("あい<RUBY text='よみ'>漢字<BR>仮名</RUBY>", 300);
    decor->Layout();
    EXPECT_EQ(LineTexts(*decor), "あい|漢字|仮名");
    const CIntRect& first = BoxOf(*decor, 2);
    EXPECT_EQ(first.left, 0);
    const CDecorText* ruby = Ruby(*decor, "RUBY000");
    ASSERT_NE(ruby, nullptr);
    // The reading covers the two kanji before the break only.
    EXPECT_LE(ruby->GetX(), BoxOf(*decor, 3).right);
    EXPECT_LT(ruby->GetY(), first.top);
}

TEST(TextLayout, AlignmentAgainstTheWidestLineOrTheBox) {
    const int32_t w = Advance("漢");
    for (bool toBox : {false, true}) {
        auto decor = MakeText("漢漢漢漢<BR>漢漢", 500);
        decor->lineAlignH = CDecorText::kAlignCenter;
        decor->alignToBox = toBox;
        decor->Layout();
        const int32_t widest = 4 * w;
        const int32_t against = toBox ? 500 : widest;
        EXPECT_EQ(BoxOf(*decor, 4).left, (against - 2 * w) / 2) << toBox;
        EXPECT_EQ(BoxOf(*decor, 0).left, toBox ? (500 - widest) / 2 : 0) << toBox;
    }
}

TEST(TextLayout, JustFitSpreadsOrCentres) {
    const int32_t w = Advance("漢");
    auto single = MakeText("漢", 100);
    single->lineAlignH = CDecorText::kAlignJustFit;
    single->Layout();
    EXPECT_EQ(BoxOf(*single, 0).left, (100 - w) / 2);

    auto spread = MakeText("漢漢漢", 3 * w + 10);
    spread->lineAlignH = CDecorText::kAlignJustFit;
    spread->Layout();
    EXPECT_EQ(BoxOf(*spread, 0).left, 0);
    EXPECT_EQ(BoxOf(*spread, 1).left, w + 5);
    EXPECT_EQ(BoxOf(*spread, 2).right, 3 * w + 10);

    auto exact = MakeText("漢漢漢", 3 * w);
    exact->lineAlignH = CDecorText::kAlignJustFit;
    exact->Layout();
    EXPECT_EQ(BoxOf(*exact, 1).left, w);
}

TEST(TextLayout, VerticalTextRunsFromTheRight) {
    auto decor = MakeText("漢字<BR>仮名", 0, 0);
    decor->horizontal = false;
    decor->Layout();
    ASSERT_EQ(decor->GetLines().size(), 2u);
    // Width 0: the columns lie left of the origin, the first rightmost.
    EXPECT_LE(BoxOf(*decor, 0).right, 0);
    EXPECT_LT(BoxOf(*decor, 2).right, BoxOf(*decor, 0).left + 1);
    EXPECT_GT(BoxOf(*decor, 1).top, BoxOf(*decor, 0).top);
}

TEST(TextLayout, RubyPlacementFromVersion600) {
    const int32_t w = Advance("漢");
    // Two reading characters over three kanji: centred on the inner edges.
    auto three = MakeText("漢字語(かな)", 300);
    three->rubySize = 8;
    three->Layout();
    const CDecorText* ruby = Ruby(*three, "RUBY000");
    ASSERT_NE(ruby, nullptr);
    CTextStyle rubyStyle = three->baseStyle;
    rubyStyle.face = "G";
    rubyStyle.size = 8;
    int32_t f = 0, fh = 0;
    CFont().MeasureText(rubyStyle, true, true, "か", f, fh);
    EXPECT_EQ(static_cast<int32_t>(ruby->GetX()), w - f / 2);
    EXPECT_EQ(static_cast<int32_t>(ruby->GetY()), BoxOf(*three, 0).top - 8);
    // Six characters over two kanji need more room than the span: centred.
    auto wide = MakeText("漢字(かなかなかな)", 300);
    wide->Layout();
    const CDecorText* wideRuby = Ruby(*wide, "RUBY000");
    ASSERT_NE(wideRuby, nullptr);
    int32_t rw = 0, rh = 0;
    CFont().MeasureText(rubyStyle, true, true, "かなかなかな", rw, rh);
    if (rw > 2 * w) {
        EXPECT_EQ(static_cast<int32_t>(wideRuby->GetX()), (2 * w - rw) / 2);
    }
    // Before version 600 the reading sits over the group's top plus the offset.
    auto old = MakeText("漢字(かな)", 300);
    old->SetVersion(599);
    old->Layout();
    ASSERT_NE(Ruby(*old, "RUBY000"), nullptr);
    EXPECT_EQ(static_cast<int32_t>(Ruby(*old, "RUBY000")->GetY()), BoxOf(*old, 0).top - 8);
}

TEST(TextLayout, LayoutFaults) {
    EXPECT_EQ(BoxCodes([] { MakeText("<RUBY text='a'>x<RUBY text='b'>y")->Layout(); }), "20112-309");
    EXPECT_EQ(BoxCodes([] { MakeText("<IMG src='Missing.png'>")->Layout(); }), "20112-165");
    EXPECT_EQ(BoxCodes([] {
                  auto decor = MakeText("漢(かん)");
                  decor->rubySize = 0;
                  decor->Layout();
              }),
              "20113-110");
    EXPECT_EQ(BoxCodes([] {
                  auto decor = MakeText("漢(かん)");
                  decor->rubyTiming = 3;
                  decor->Layout();
              }),
              "20113-279");
    // An empty text lays out to nothing and no image.
    auto empty = MakeText("");
    empty->Layout();
    EXPECT_TRUE(empty->GetLayoutRect().IsEmpty());
    EXPECT_FALSE(empty->GetTextImage().HasPixels());
}

TEST(TextLayout, TotalTimeCoversTheLongestMotion) {
    auto decor = MakeText("abc,d");
    decor->Layout();
    // Four glyphs at 100 ms and a pause of 500; the last motion (200 ms)
    // starts at 800 and ends at 1000.
    EXPECT_EQ(decor->ComputeTotalTime(), 400 + 500 + 100);
    auto instant = MakeText("abc");
    instant->baseStyle.interval = 0;
    instant->Layout();
    EXPECT_EQ(instant->ComputeTotalTime(), 200);
    auto scaled = MakeText("abc");
    scaled->intervalScale = 0;
    scaled->Layout();
    EXPECT_EQ(scaled->ComputeTotalTime(), 0);
}

// A text whose decor names no forbidden heads of its own is set by the
// usual rules: over random texts and widths its lines start where the
// brute-force reference starts them (no stop, closing bracket, small kana or
// long mark at a line's head, no opening bracket at a line's end, and each
// line as long as those rules let it be).
TEST(TextLayout, StandardLineBreaksMatchTheReference) {
    using namespace LineBreakReference;
    const int32_t w = Advance("漢");
    std::mt19937 random(95);
    int moved = 0;
    for (int round = 0; round < 400; ++round) {
        const std::vector<std::string> text = RandomText(random, 1 + static_cast<int>(random() % 60));
        std::vector<int> advances;
        for (const std::string& c : text) advances.push_back(Advance(c.c_str()));
        const int32_t width = (5 + static_cast<int32_t>(random() % 12)) * w + static_cast<int32_t>(random() % w);
        auto decor = MakeText(Join(text), width);
        decor->Layout();
        std::vector<int> starts;
        int glyphs = 0;
        for (const CTextLine& line : decor->GetLines()) {
            starts.push_back(glyphs);
            for (int32_t i = line.firstToken; i < line.endToken; ++i)
                glyphs += decor->GetTokens()[i]->Kind() == ETextToken::Glyph ? 1 : 0;
        }
        const std::vector<int> expected = ReferenceLineStarts(text, advances, width);
        EXPECT_EQ(starts, expected) << Join(text) << " width " << width;
        moved += MovedBreaks(expected, advances, width);
    }
    EXPECT_GT(moved, 100) << "the texts must put the rules to work";
}
