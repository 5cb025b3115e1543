// A dialog's labels: wrapped to their rectangle by the rules of static
// text, laid out by the Text decor as those lines, drawn at once and only
// inside the rectangle, and still once settled.
#include "engine/CDialogModel.h"
#include "graphics/image/CImage.h"
#include "stage/dialog/DialogLayout.h"
#include "stage/dialog/widgets/CWidgetDialogView.h"
#include "stage/dialog/widgets/WidgetLabel.h"
#include "text/decor/CDecorText.h"
#include "WidgetDialogFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace DialogWidgets;

namespace {

constexpr int32_t kLabelControlId = 100;

// A fixed-pitch measure: a byte is 6 pixels.
int32_t Pitch6(const std::string& character) { return static_cast<int32_t>(character.size()) * 6; }

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The rules, written plainly: paragraphs between line ends; in each, units
// (a blank, a run of printable ASCII, any other character); units fill a
// line greedily; a run that does not fit moves to the next line unless the
// line holds only blanks or the run is wider than a whole line, in which
// case it is cut where the line is full; blanks at a wrap vanish.
std::vector<std::string> ReferenceLines(const std::string& text, int32_t width, int32_t maxLines,
                                        const GlyphAdvance& advance) {
    std::vector<std::string> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            paragraphs.emplace_back();
        } else if (IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            paragraphs.back() += text.substr(i++, 2);
        } else {
            paragraphs.back() += text[i];
        }
    }
    std::vector<std::string> lines;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        struct CUnit {
            std::vector<std::string> chars;
            bool blank;
        };
        std::vector<CUnit> units;
        const std::string& s = paragraphs[p];
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c <= 0x20 || c == 0x7F) {
                units.push_back({{" "}, true});
                ++i;
            } else if (c < 0x7F) {
                CUnit word{{}, false};
                while (i < s.size() && static_cast<unsigned char>(s[i]) > 0x20 && static_cast<unsigned char>(s[i]) < 0x7F)
                    word.chars.emplace_back(1, s[i++]);
                units.push_back(word);
            } else {
                const size_t n = IsLead(c) && i + 1 < s.size() ? 2 : 1;
                units.push_back({{s.substr(i, n)}, false});
                i += n;
            }
        }
        std::string line;
        int32_t used = 0;
        bool ink = false, wrapped = false;
        auto wrap = [&] {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line.clear();
            used = 0;
            ink = false;
            wrapped = true;
        };
        auto append = [&](const std::string& c, bool blank) {
            line += c;
            used += advance(c);
            ink = ink || !blank;
            wrapped = false;
        };
        for (const CUnit& unit : units) {
            int32_t unitWidth = 0;
            for (const std::string& c : unit.chars) unitWidth += advance(c);
            if (unit.blank) {
                if (wrapped && line.empty()) continue;
                if (used + unitWidth > width && ink) wrap();
                else append(" ", true);
                continue;
            }
            if (used + unitWidth > width && ink && unitWidth <= width) wrap();
            for (const std::string& c : unit.chars) {
                if (used + advance(c) > width && ink) wrap();
                append(c, false);
            }
        }
        if (p + 1 < paragraphs.size() || !(line.empty() && wrapped)) lines.push_back(line);
    }
    if (static_cast<int32_t>(lines.size()) > maxLines) lines.resize(static_cast<size_t>(std::max(maxLines, 0)));
    return lines;
}

TEST(WidgetLabelWrap, Cases) {
    struct Case {
        const char* name;
        std::string text;
        int32_t width, maxLines;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"short", "あいう", 60, 4, {"あいう"}},
        {"exactly the width", "あいうえお", 60, 4, {"あいうえお"}},
        {"kana past the width", "あいうえおかき", 60, 4, {"あいうえお", "かき"}},
        {"kanji past the width", "漢字漢字漢字漢字", 36, 4, {"漢字漢", "字漢字", "漢字"}},
        {"a Latin word kept whole", "ab cdefg", 36, 4, {"ab", "cdefg"}},
        {"a word wider than a line is cut", "abcdefghij", 36, 4, {"abcdef", "ghij"}},
        {"a long word on a full line starts there", "ab abcdefghij", 36, 4, {"ab abc", "defghi", "j"}},
        {"a word after kana moves whole", "あいInfo.txt", 60, 4, {"あい", "Info.txt"}},
        {"kana after a word break anywhere", "ok あいうえお", 60, 4, {"ok あいう", "えお"}},
        {"blanks at a wrap vanish", "abcd   efgh", 30, 4, {"abcd", "efgh"}},
        {"a blank that does not fit ends the line", "abcde fg", 30, 4, {"abcde", "fg"}},
        {"leading blanks of a paragraph stay", "  ab", 60, 4, {"  ab"}},
        {"CR LF, LF and a lone CR", "あ\r\nい\nう\rえ", 60, 8, {"あ", "い", "う", "え"}},
        {"empty lines stay", "a\n\nb\n", 60, 8, {"a", "", "b", ""}},
        {"markup characters are characters", "[x] <B> \\&(,.)", 120, 4, {"[x] <B> \\&(,.)"}},
        {"taller than the rectangle", "あいうえおかきくけこさしすせそ", 24, 3, {"あい", "うえ", "おか"}},
        {"no lines in no room", "あいう", 60, 0, {}},
        {"control characters are blanks", "a\tb", 60, 2, {"a b"}},
        {"one character wider than the line", "漢字", 6, 4, {"漢", "字"}},
        {"empty", "", 60, 2, {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapLabel(c.text, c.width, c.maxLines, Pitch6), c.want) << c.name;
        EXPECT_EQ(ReferenceLines(c.text, c.width, c.maxLines, Pitch6), c.want) << "reference: " << c.name;
    }
}

TEST(WidgetLabelWrap, AgreesWithTheReferenceOnRandomTexts) {
    const char* const pieces[] = {"あ", "ア", "漢", "字", "ｱ", "、", "a", "b", "Z", "1", " ", " ", "[", "<", ">",
                                  "\\", "&", "(", ",", ".", "\r\n", "\n", "\r", "\t", "ソ", "表"};
    std::mt19937 random(4711);
    for (int run = 0; run < 3000; ++run) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) {
            // Words: runs of letters are likelier than lone ones.
            const int repeat = 1 + static_cast<int>(random() % 4);
            const char* piece = pieces[random() % std::size(pieces)];
            for (int r = 0; r < repeat; ++r) text += piece;
        }
        const auto width = static_cast<int32_t>(random() % 90);
        const auto maxLines = static_cast<int32_t>(random() % 12);
        ASSERT_EQ(WrapLabel(text, width, maxLines, Pitch6), ReferenceLines(text, width, maxLines, Pitch6))
            << "run " << run << " width " << width << " text \"" << text << "\"";
    }
}

TEST(WidgetLabelWrap, AHugeTextCostsOnlyWhatCanBeSeen) {
    // Megabytes of one word and of kanji: the work is bounded by the lines
    // that can be seen and by the bytes a label may hold, counted in calls
    // of the measure (single bytes are measured once each).
    int64_t calls = 0;
    const GlyphAdvance counting = [&](const std::string& c) {
        ++calls;
        return Pitch6(c);
    };
    const std::string word(8 << 20, 'x');
    EXPECT_EQ(WrapLabel(word, 120, 3, counting), (std::vector<std::string>(3, std::string(20, 'x'))));
    EXPECT_EQ(WrapLabel(word, INT32_MAX, 3, counting), (std::vector<std::string>{std::string(64 * 1024, 'x')}));
    std::string kanji;
    for (int i = 0; i < (4 << 20); ++i) kanji += "漢";
    calls = 0;
    EXPECT_EQ(WrapLabel(kanji, 120, 2, counting).size(), 2u);
    EXPECT_LE(calls, 21);
    calls = 0;
    EXPECT_EQ(WrapLabel(kanji, INT32_MAX, 3, counting).size(), 1u);
    EXPECT_LE(calls, 32 * 1024);
}

class WidgetLabelView : public CWidgetDialogFixture {
protected:
    class CQuiet : public CDialogSink {
    public:
        bool OnDialogMessage(CDialogModel&, int32_t, UINT, WPARAM, LPARAM) override { return false; }
    };

    // A dialog holding the label at `rect` (body pixels) and a button below.
    void Open(const std::string& text, const CIntRect& rect, bool enabled = true) {
        view.reset();
        model = std::make_unique<CDialogModel>("ラベル", 360, 260);
        model->Add(0, kLabelControlId, EDialogControl::kLabel, rect, text).enabled = enabled;
        model->Add(0, IDOK, EDialogControl::kDefaultButton, {250, 224, 350, 250}, "OK");
        Show(sink);
    }
    CDecorText* Label() const {
        CDecor* node = view->FindControlDecor(0, kLabelControlId);
        return node ? dynamic_cast<CDecorText*>(node->FindChild("Look/Text/Text")) : nullptr;
    }
    // The decor's lines as text, with the laid-out places checked against
    // the measure: tops a pitch apart, glyphs side by side from the left.
    std::vector<std::string> LaidOut(const CDecorText& decor) const {
        std::vector<std::string> lines;
        const std::vector<CTextLine>& laid = decor.GetLines();
        for (size_t n = 0; n < laid.size(); ++n) {
            std::string line;
            int32_t x = 0;
            for (int32_t i = laid[n].firstToken; i < laid[n].endToken; ++i) {
                const CTextToken& token = *decor.GetTokens()[static_cast<size_t>(i)];
                if (token.Kind() != ETextToken::Glyph) continue;
                const auto& glyph = static_cast<const CGlyphToken&>(token);
                const int32_t advance = DialogGlyphAdvance(glyph.character);
                EXPECT_EQ(glyph.box.left, x) << "line " << n << " after \"" << line << "\"";
                EXPECT_EQ(glyph.box.right - glyph.box.left, advance);
                EXPECT_EQ(glyph.box.top, static_cast<int32_t>(n) * LabelLinePitch()) << "line " << n;
                x += advance;
                line += glyph.character;
            }
            lines.push_back(line);
        }
        // A text without glyphs has one empty line either way.
        if (lines.size() == 1 && lines[0].empty()) lines.clear();
        return lines;
    }
    std::vector<std::string> Expected(const std::string& text, const CIntRect& r) const {
        const int32_t height = r.bottom - r.top, pitch = LabelLinePitch();
        std::vector<std::string> lines =
            ReferenceLines(text, r.right - r.left, height > 0 ? (height - 1) / pitch + 1 : 0, DialogGlyphAdvance);
        if (lines.size() == 1 && lines[0].empty()) lines.clear();
        return lines;
    }
    // The dialog painted on black at (left, top); answers the picture.
    CImage Painted() const {
        CImage target;
        EXPECT_EQ(target.CreateFilled(420, 320, 0xFF000000), CImage::kCreateOk);
        view->Paint(target, kLeft, kTop);
        return target;
    }
    static int32_t Inked(const CImage& picture, const CIntRect& body) {
        int32_t count = 0;
        for (int32_t y = body.top; y < body.bottom; ++y)
            for (int32_t x = body.left; x < body.right; ++x)
                count += picture.GetRow(kBody + y)[kLeft + x] != DialogColours::kFace ? 1 : 0;
        return count;
    }
    static constexpr int32_t kLeft = 20, kTop = 10, kBody = kTop + DialogMetrics::kCaptionHeight;
    CQuiet sink;
};

TEST_F(WidgetLabelView, TheDecorLaysOutTheReferenceLines) {
    struct Case {
        const char* name;
        std::string text;
        CIntRect rect;
    };
    const Case cases[] = {
        {"short", "場所:", {12, 10, 64, 26}},
        {"exactly the width", "ユーザーデータ", {12, 10, 96, 26}},
        {"kana past the width", "ユーザーデータが複数の異なる場所に存在しています。", {12, 10, 156, 90}},
        {"Latin past the width", "The quick brown fox jumps over the lazy dog", {12, 10, 120, 90}},
        {"mixed", "[AppName] の\nユーザーデータが複数の異なる場所に存在しています。\n使用するユーザーデータを選んでください。",
         {12, 10, 348, 58}},
        {"CR LF kept", "一行目\r\n二行目\r\n\r\n四行目", {12, 10, 200, 90}},
        {"markup characters", "<FONT size=40>&amp; [x] \\n (よみ) 1,000.5 /", {12, 10, 348, 58}},
        {"taller than the rectangle", "あいうえおかきくけこさしすせそたちつてと", {12, 10, 60, 40}},
        {"no room", "あ", {12, 10, 60, 10}},
    };
    for (const Case& c : cases) {
        Open(c.text, c.rect);
        CDecorText* decor = Label();
        ASSERT_NE(decor, nullptr) << c.name;
        EXPECT_EQ(LaidOut(*decor), Expected(c.text, c.rect)) << c.name;
        // Shown whole from the first frame.
        EXPECT_EQ(decor->GetState(), CDecorText::EState::Shown) << c.name;
        EXPECT_EQ(decor->baseStyle.color, DialogColours::kText) << c.name;
        // Nothing but the glyphs the markup named: no tag, wait or ruby.
        for (const auto& token : decor->GetTokens()) {
            EXPECT_TRUE(token->Kind() == ETextToken::Glyph || token->Kind() == ETextToken::LineBreak ||
                        token->Kind() == ETextToken::Style)
                << c.name;
        }
    }
}

TEST_F(WidgetLabelView, RandomLabelsMatchTheReferenceAndStayInTheirRectangle) {
    const char* const pieces[] = {"あ", "漢", "字", "ｱ", "a", "bc", "Z9", " ", "[", "<", ">", "\\", "&", "(", ",",
                                  ".", "\r\n", "\n", "ソ", "能"};
    std::mt19937 random(2612);
    for (int run = 0; run < 40; ++run) {
        std::string text;
        const int length = static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i) {
            const char* piece = pieces[random() % std::size(pieces)];
            for (int r = 1 + static_cast<int>(random() % 3); r > 0; --r) text += piece;
        }
        // Never narrower than a kanji: every glyph then lies inside.
        const auto width = static_cast<int32_t>(24 + random() % 200);
        const auto height = static_cast<int32_t>(10 + random() % 80);
        const CIntRect rect{20, 30, 20 + width, 30 + height};
        const bool enabled = random() % 4 != 0;
        Open(text, rect, enabled);
        CDecorText* decor = Label();
        ASSERT_NE(decor, nullptr);
        const std::string where = "run " + std::to_string(run) + " " + std::to_string(width) + "x" +
                                  std::to_string(height) + " \"" + text + "\"";
        ASSERT_EQ(LaidOut(*decor), Expected(text, rect)) << where;
        EXPECT_EQ(decor->baseStyle.color, enabled ? DialogColours::kText : DialogColours::kGrayText) << where;
        for (const auto& token : decor->GetTokens()) {
            if (token->Kind() != ETextToken::Glyph) continue;
            const CIntRect& box = static_cast<const CGlyphToken&>(*token).box;
            EXPECT_LE(box.right, width) << where;
            EXPECT_LT(box.top, height) << where;
        }
        // Drawn only inside the rectangle: the face all around it.
        const CImage picture = Painted();
        EXPECT_EQ(Inked(picture, {1, 0, 359, rect.top}), 0) << where;
        EXPECT_EQ(Inked(picture, {1, rect.top, rect.left, rect.bottom}), 0) << where;
        EXPECT_EQ(Inked(picture, {rect.right, rect.top, 359, rect.bottom}), 0) << where;
        EXPECT_EQ(Inked(picture, {1, rect.bottom, 240, 259}), 0) << where;
    }
}

TEST_F(WidgetLabelView, ShownAtOnceGreyWhenDisabledAndClippedToItsRectangle) {
    // Seven lines of text in a rectangle of two and a half lines, with a
    // glyph wider than the rectangle at its right.
    const std::string text = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ";
    const CIntRect rect{30, 20, 90, 60};
    Open(text, rect);
    CImage picture = Painted();
    const int32_t inked = Inked(picture, rect);
    EXPECT_GT(inked, 100);
    // The third line is cut by the bottom edge: its top shows.
    EXPECT_GT(Inked(picture, {rect.left, 52, rect.right, 60}), 0);
    EXPECT_EQ(Inked(picture, {1, rect.bottom, 240, 259}), 0);
    int32_t black = 0, grey = 0;
    const auto count = [&](const CImage& p) {
        black = grey = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            for (int32_t x = rect.left; x < rect.right; ++x) {
                const uint32_t pixel = p.GetRow(kBody + y)[kLeft + x];
                black += pixel == DialogColours::kText ? 1 : 0;
                grey += pixel == DialogColours::kGrayText ? 1 : 0;
            }
        }
    };
    count(picture);
    EXPECT_GT(black, 20);
    EXPECT_EQ(grey, 0);
    // Disabled: the same glyphs in grey.
    model->Find(0, kLabelControlId)->enabled = false;
    view->OnMouseMove(5, 5); // any input: the view looks at the model again
    (void)view->Advance(16);
    picture = Painted();
    count(picture);
    EXPECT_EQ(black, 0);
    EXPECT_GT(grey, 20);
    // Faint edges may round to the face in grey: nearly the same pixels.
    EXPECT_GT(Inked(picture, rect), inked * 3 / 4);
    EXPECT_LE(Inked(picture, rect), inked);
    // Narrower than one kanji: the glyph is cut at the right edge.
    Open("漢", {30, 20, 36, 40});
    picture = Painted();
    EXPECT_GT(Inked(picture, {30, 20, 36, 40}), 0);
    EXPECT_EQ(Inked(picture, {36, 20, 60, 40}), 0);
}

TEST_F(WidgetLabelView, AHugeLabelLaysOutOnlyWhatCanBeSeen) {
    // Megabytes a procedure might put in a label: the decor holds the lines
    // of the rectangle, no more.
    std::string text;
    for (int i = 0; i < (1 << 20); ++i) text += i % 7 == 6 ? " " : "漢a";
    Open(text, {12, 10, 200, 58});
    CDecorText* decor = Label();
    ASSERT_NE(decor, nullptr);
    EXPECT_EQ(LaidOut(*decor), Expected(text.substr(0, 4096), {12, 10, 200, 58}));
    EXPECT_EQ(decor->GetLines().size(), 3u);
    EXPECT_LT(decor->GetGlyphCount(), 3 * 200 / 6);
}

TEST_F(WidgetLabelView, TheFirstPictureIsWhole) {
    // No typing out: the view's very first picture, before any frame has
    // run, is the settled one.
    model = std::make_unique<CDialogModel>("ラベル", 360, 260);
    model->Add(0, kLabelControlId, EDialogControl::kLabel, {12, 10, 200, 90}, "ユーザーデータが複数の異なる場所に存在しています。");
    model->SetSink(&sink);
    model->Send(0, WM_INITDIALOG, 0, 0);
    view = std::make_unique<CWidgetDialogView>(*model);
    EXPECT_EQ(Label()->GetState(), CDecorText::EState::Shown);
    const CImage first = Painted();
    EXPECT_GT(Inked(first, {12, 10, 200, 90}), 100);
    for (int frame = 0; frame < 10; ++frame) (void)view->Advance(16);
    const CImage settled = Painted();
    for (int32_t y = 0; y < first.GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(first.GetRow(y), settled.GetRow(y), static_cast<size_t>(first.GetWidth()) * 4), 0) << y;
}

TEST_F(WidgetLabelView, SettledLabelsCostNothingAndAChangeIsShown) {
    Open("ユーザーデータが複数の異なる場所に存在しています。使用するユーザーデータを選んでください。", {12, 10, 200, 90});
    for (int frame = 0; frame < 3; ++frame) (void)view->Advance(16);
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(view->Advance(16)) << frame;
    const int32_t before = Inked(Painted(), {12, 10, 200, 90});
    // The procedure puts a new text: shown, wrapped again, then still.
    model->SetText(0, kLabelControlId, "短い");
    view->OnMouseMove(300, 5);
    EXPECT_TRUE(view->Advance(16));
    CDecorText* decor = Label();
    ASSERT_NE(decor, nullptr);
    EXPECT_EQ(LaidOut(*decor), (std::vector<std::string>{"短い"}));
    const int32_t after = Inked(Painted(), {12, 10, 200, 90});
    EXPECT_GT(after, 0);
    EXPECT_LT(after, before);
    for (int frame = 0; frame < 3; ++frame) (void)view->Advance(16);
    for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(view->Advance(16)) << frame;
}

} // namespace
