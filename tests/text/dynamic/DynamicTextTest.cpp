// The DynamicText decor: markup and its stacks across appends, the writer,
// layout through appends, frames, typing on an injected clock with a fake
// sound channel and host, and the queries of the Edit control.
#include "core/CException.h"
#include "core/SjisString.h"
#include "decor/kinds/CDecorColor.h"
#include "script/value/CCommand.h"
#include "support/CSceneTestHost.h"
#include "support/DirtySceneCheck.h"
#include "support/EveryVectorLevel.h"
#include "support/MessageBoxScript.h"
#include "support/RecordedChecksums.h"
#include "text/decor/TextHost.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "text/flow/LineBreakReference.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace DynamicTokens;

namespace {
// Drives DynamicText decors through small scenes and reads back their tokens, boxes, typing state,
// notices and pixels. A fake host supplies the sound channel, the text speed and a log of text
// notices, and MakeDyn puts a decor with known timing into its tree. Tests feed it with
// AppendMarkup and move time with Run, which sets the clock the fake sound reads before it runs
// the frame. Describe, StyleOfChar and IndexOfChar turn the token list into something easy to
// compare. Several tests drive two decors or two runs through the same steps and demand equal
// results.
class CFakeSoundOutput : public CTextSoundOutput {
public:
    void Load(const CPath& path) override { loads.push_back(path.GetText()); }
    void SetVolume(double volume) override { (void)volume; }
    void SetPan(double pan) override { (void)pan; }
    void SetFrequency(double factor) override { (void)factor; }
    void Stop() override {}
    // Stamps the call with the host's clock, or with 0 when no clock is set, so a test can compare
    // the times at which characters sounded.
    void Play() override { playTimes.push_back(clock ? *clock : 0); }
    std::vector<std::string> loads;
    std::vector<uint64_t> playTimes;
    // Borrowed, not owned: CDynHost points it at its own m_now, so it holds for as long as that
    // host lives.
    const uint64_t* clock = nullptr;
};

class CDynHost : public CSceneTestHost {
public:
    CDynHost() : CSceneTestHost(320, 160, 0xFF203040u) { sound.clock = &m_now; }
    CTextSoundOutput* GetTextSoundOutput() override { return &sound; }
    double GetTextSpeedFactor() override { return speed; }
    // Needs at least one id, since ids[0] is read unchecked. A record for id r1 with markup abc is
    // logged as "record r1 abc", with " same" added when the last argument is not zero.
    void OnTextRecord(const std::vector<std::string>& ids, const std::string& markup, const std::vector<std::string>&,
                      bool, int32_t same) override {
        textNotices.push_back("record " + ids[0] + " " + markup + (same ? " same" : ""));
    }
    void OnTextBegin(CDecor*) override { textNotices.push_back("begin"); }
    void OnTextEnd(CDecor*, int32_t, int32_t, int32_t count) override {
        textNotices.push_back("end " + std::to_string(count));
    }
    // The clock is moved to the end of the frame before the frame runs, so a sound played during
    // the first Run(100) is stamped 100, not 0.
    void Run(uint32_t ms) {
        m_now = GetTime() + ms;
        RunFrame(ms);
    }

    CFakeSoundOutput sound;
    std::vector<std::string> textNotices;
    // Handed to the decor through GetTextSpeedFactor; a test may change it between frames.
    double speed = 1.0;

private:
    uint64_t m_now = 0;
};

// Width 0 turns wrapping off. With enter false the decor is activated but not shown, so text can
// be laid out without being typed. Characters follow 100 ms apart and each moves for 200 ms: three
// characters begin at 0, 100 and 200 and are finished at 400. The tests count on these numbers.
// The host's tree keeps the decor, so callers do not delete it.
CDecorDynamicText* MakeDyn(CDynHost& host, int32_t width = 0, bool enter = true, int32_t version = 604) {
    auto* decor = new CDecorDynamicText(0, 0, 0, width, 0);
    decor->wrap = width != 0;
    decor->glyphQuality = 1;
    decor->baseStyle.face = "G";
    decor->baseStyle.size = 16;
    decor->baseStyle.interval = 100;
    decor->baseStyle.speed = 200;
    host.Root().AddChild("text", decor);
    decor->SetVersion(version); // a child takes its parent's version
    decor->Activate();
    if (enter) decor->Show();
    return decor;
}

// The tokens as text: characters as they are, waits "<wN>", rubies
// "[reading" and "]", click waits "<W>", breaks "|".
std::string Describe(const CDecorDynamicText& decor) {
    std::string out;
    for (const auto& token : decor.GetTokens()) {
        switch (token->Kind()) {
        case EDynamicToken::Char: out += static_cast<const CharToken&>(*token).character; break;
        case EDynamicToken::Wait: out += "<w" + std::to_string(static_cast<const WaitToken&>(*token).time) + ">"; break;
        case EDynamicToken::RubyBegin: out += "[" + static_cast<const RubyBeginToken&>(*token).text; break;
        case EDynamicToken::RubyEnd: out += "]"; break;
        case EDynamicToken::ClickWait: out += "<W>"; break;
        case EDynamicToken::LineBreak: out += "|"; break;
        // Style tokens and other kinds leave no trace, so two equal descriptions say nothing about
        // colours or sizes; StyleOfChar is there for those.
        default: break;
        }
    }
    return out;
}

// The style in force at the n-th character.
CTextStyle StyleOfChar(const CDecorDynamicText& decor, int n) {
    CTextStyle style = decor.baseStyle;
    for (const auto& token : decor.GetTokens()) {
        // A style token stands before the characters it governs, so the last one passed on the way
        // is the one in force. With none passed, the base style holds.
        if (token->Kind() == EDynamicToken::Style) style = static_cast<const StyleToken&>(*token).style;
        if (token->Kind() == EDynamicToken::Char && n-- == 0) return style;
    }
    ADD_FAILURE() << "no character " << n;
    return style;
}

// Turns a character's number into its place in the token list, which is what GetItemBox and
// LastItemBefore take. The two differ as soon as a break, wait or style token stands in between.
// Gives -1 when the text has too few characters.
int32_t IndexOfChar(const CDecorDynamicText& decor, int n) {
    const auto& tokens = decor.GetTokens();
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i]->Kind() == EDynamicToken::Char && n-- == 0) return static_cast<int32_t>(i);
    }
    return -1;
}
} // namespace

// ---- Markup ------------------------------------------------------------------------------------

TEST(DynamicMarkup, TokensAndPauses) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 0, false);
    text->AppendMarkup("abcde,f g.", "");
    // The bare comma and full stop do not appear as characters but become waits of 500 and 100.
    EXPECT_EQ(Describe(*text), "abcde<w500>f g<w100>");
    // Waits are not items: five letters before the comma and f, space and g after it make 8.
    EXPECT_EQ(text->GetItemCount(), 8);
    text->Clear();
    // With & in front, a comma or full stop stays an ordinary character and brings no pause.
    text->AppendMarkup("abcde&,f&.", "");
    EXPECT_EQ(Describe(*text), "abcde,f.");
}

TEST(DynamicMarkup, TagsStayOpenAcrossAppends) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 0, false);
    text->AppendMarkup("a<FONT color=red>b", "");
    text->AppendMarkup("c</FONT>d", "");
    EXPECT_EQ(StyleOfChar(*text, 0).color, 0xFF000000u);
    EXPECT_EQ(StyleOfChar(*text, 1).color, 0xFFFF0000u);
    EXPECT_EQ(StyleOfChar(*text, 2).color, 0xFFFF0000u);
    EXPECT_EQ(StyleOfChar(*text, 3).color, 0xFF000000u);
    EXPECT_TRUE(text->GetOpenTags().empty());

    text->Clear();
    text->AppendMarkup("<B><I>x</B>y<U>z</S>w", "");
    EXPECT_TRUE(StyleOfChar(*text, 0).bold && StyleOfChar(*text, 0).italic);
    EXPECT_FALSE(StyleOfChar(*text, 1).bold || StyleOfChar(*text, 1).italic);
    EXPECT_TRUE(StyleOfChar(*text, 2).under);
    EXPECT_FALSE(StyleOfChar(*text, 3).under); // a closing tag not open closes everything

    text->Clear();
    text->baseSize = 16;
    text->AppendMarkup("<FONT size=150%>a", "");
    // 150% of 16 is 24.
    EXPECT_EQ(StyleOfChar(*text, 0).size, 24);
}

// The version belongs to the case: the same TYPE tag passes at 499 and is refused at 500. The
// other rows each hold one fault, so the code returned can be tied to one piece of markup.
TEST(DynamicMarkup, ErrorsTable) {
    struct CCase {
        const char* markup;
        int32_t version;
        const char* codes;
    };
    const CCase cases[] = {
        {"<FONT size=-1>a", 604, "20040-486"}, {"あ(い)", 604, "20040-280"}, {"<PR>", 604, "20040-587"},
        {"<TYPE speed=10>a</TYPE>", 499, "ok"}, {"<TYPE speed=10>a", 500, "20040-655"},
        {"<NOPE>", 604, "20040-893"},          {"<BR x=1>", 604, "20040-581"}, {"漢(a/b/c)", 604, "20040-189"},
        {"(漢", 604, "20040-238"},              {"<W x=1>", 604, "20040-883"},
        {"<WAIT x=1>", 604, "20040-551"},       {"<SPACE x=1>", 604, "20040-570"},
        {"</FONT x=1>", 604, "20040-643"},      {"<TYPE x=1>", 499, "20040-671"},
        {"</TYPE>", 500, "20040-687"},          {"</TYPE x=1>", 499, "20040-690"},
        {"<RUBY x=1>", 604, "20040-791"},       {"</RUBY x=1>", 604, "20040-803"},
        {"<IMG x=1>", 604, "20040-828"},        {"<OBJECT x=1>", 604, "20040-853"},
        {"<OBJECT src='a'>", 604, "20040-524"}, {"<SOUND x=1>", 604, "20040-871"},
        {"<B x=1>", 604, "20040-697"},          {"</S x=1>", 604, "20040-774"},
        {"漢()", 604, "20040-282"},             {"(/かな)", 604, "20040-361"},
        {"(漢/)", 604, "20040-363"},            {"</1>", 604, "20040-944"},
        {"<1>", 604, "20040-951"},              {"<FONT", 604, "20040-960"},
        {"<FONT ,>", 604, "20040-1008"},        {"<FONT color>", 604, "20040-970"},
        {"<FONT face=1>", 604, "20040-379"},    {"<SOUND src=1>", 604, "20040-386"},
        {"<FONT color=1>", 604, "20040-404"},   {"<FONT rim_thick='a'>", 604, "20040-422"},
        {"<FONT bold=1>", 604, "20040-476"},    {"<FONT size=-5%>", 604, "20040-500"},
        {"<FONT size=true>", 604, "20040-516"},
        {"<FONT style=''>", 604, "20040-622"},  {"<FONT style='Nope'>", 604, "20040-625"},
        {"<FONT x=1>", 604, "20040-632"},
    };
    for (const CCase& c : cases) {
        // A new host and decor for each row, because tags left open by one markup would otherwise
        // still be open for the next.
        CDynHost host;
        CDecorDynamicText* text = MakeDyn(host, 0, false, c.version);
        EXPECT_EQ(BoxCodes([&] { text->AppendMarkup(c.markup, ""); }), c.codes) << c.markup;
    }
}

TEST(DynamicMarkup, RubyShorthands) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 0, false);
    text->AppendMarkup("の漢字(かんじ)", "");
    // The reading goes to the run of kanji just before the bracket and leaves の outside. In the
    // token list the reading comes first, at the opening of the ruby, and its base follows.
    EXPECT_EQ(Describe(*text), "の[かんじ漢字]");
    text->Clear();
    text->AppendMarkup("(漢字/かんじ)", "");
    const std::string shorthand = Describe(*text);
    text->Clear();
    text->AppendMarkup("<RUBY text='かんじ'>漢字</RUBY>", "");
    // The slash form and the RUBY tag must give the same tokens as each other, so code further on
    // need not know which was written.
    EXPECT_EQ(Describe(*text), shorthand);

    CDynHost old;
    // At version 299 the brackets are plain characters and no ruby is made.
    CDecorDynamicText* plain = MakeDyn(old, 0, false, 299);
    plain->AppendMarkup("漢(かん)", "");
    EXPECT_EQ(Describe(*plain), "漢(かん)");
}

TEST(DynamicMarkup, RubyMustCloseWithinOneAppend) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 0, false);
    // A FONT tag may stay open from one append to the next, but a ruby may not. This append leaves
    // one open, and the error is looked for around the following append.
    text->AppendMarkup("<RUBY text='よみ'>字", "");
    EXPECT_EQ(BoxCodes([&] { text->AppendMarkup("字</RUBY>", ""); }), "20043-1058");
}

TEST(DynamicMarkup, ReplacementAndWriter) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 0, false);
    text->SetReplacement("ab", "x");
    text->SetReplacement("b", "y");
    // The longer key wins where both could match: ab becomes x, not a followed by y. $n has no
    // replacement yet and stays as written.
    text->AppendMarkup("ab$n", "");
    CCommand set("SetReplace");
    set.AddStringParam("old", "$n");
    set.AddStringParam("new", "名");
    text->Command(set);
    text->AppendMarkup("$n", "");
    // A replacement set later does not reach back. The first $n remains, and the one appended
    // after the command becomes 名.
    EXPECT_EQ(Describe(*text), "x$n名");
    // The markup handed back holds the replaced text, not the keys that were appended.
    EXPECT_EQ(text->GetMarkupText(), "x$n名");

    // The pairs are emptied so that the b in the next markup cannot turn into y.
    text->replacements.clear();
    text->Clear();
    text->AppendMarkup("<RUBY text='よみ'>字</RUBY>a,<W>b&,", "");
    std::string out;
    CTextRecordOptions options;
    text->WriteAllMarkup(out, options);
    // With default options the pause comma and the click wait are left out, while the escaped
    // comma keeps its & so that it reads back as a character and not as a pause.
    EXPECT_EQ(out, "<RUBY text='よみ'>字</RUBY>ab&,");
    // What the writer wrote reads back to the same tokens.
    CDynHost again;
    CDecorDynamicText* reread = MakeDyn(again, 0, false);
    reread->AppendMarkup(out, "");
    EXPECT_EQ(Describe(*reread), "[よみ字]ab,");
}

// ---- Layout ------------------------------------------------------------------------------------

TEST(DynamicLayout, AppendingPiecesLaysOutAsOneAppend) {
    const char* pieces[] = {"吾輩は猫である。名前はまだ", "無い。「どこで生れたか", "とんと見当がつかぬ」。何でも",
                            "薄暗いじめじめした所で", "ニャーニャー泣いていた事だけは記憶している。"};
    // Both decors get the same character classes and mode before any text goes in, so the way the
    // text is cut into appends is the one difference between them.
    auto setup = [](CDecorDynamicText& d) {
        SjisSplitChars("、。」ー", d.forbidHead);
        SjisSplitChars("「", d.forbidTail);
        SjisSplitChars("「", d.indentAuto);
        d.forbidHeadMode = 3;
    };
    CDynHost oneHost, manyHost;
    CDecorDynamicText* one = MakeDyn(oneHost, 150, false);
    CDecorDynamicText* many = MakeDyn(manyHost, 150, false);
    setup(*one);
    setup(*many);
    std::string all;
    for (const char* piece : pieces) {
        all += piece;
        many->AppendMarkup(piece, "");
    }
    one->AppendMarkup(all, "");
    // With a line or two the break rules would hardly be used and the comparison below would prove
    // little.
    ASSERT_GT(one->GetLines().size(), 3u);
    ASSERT_EQ(one->GetItemCount(), many->GetItemCount());
    for (int n = 0; n < one->GetItemCount(); ++n) {
        CIntRect a, b;
        // Boxes are matched by character number, as the token lists of one append and of five need
        // not agree index by index.
        ASSERT_EQ(one->GetItemBox(IndexOfChar(*one, n), a), 0);
        ASSERT_EQ(many->GetItemBox(IndexOfChar(*many, n), b), 0);
        EXPECT_EQ(a, b) << n;
        // No cell may pass the wrap width of 150, not even a closing mark that is barred from the
        // start of a line.
        EXPECT_LE(a.right, 150) << n;
    }
}

// A text that names no line-break classes of its own is set by the usual
// rules: over random texts and widths its lines start where the
// brute-force reference starts them; one that names its own classes keeps
// exactly those (a stop may then begin a line).
TEST(DynamicLayout, StandardLineBreaksMatchTheReference) {
    using namespace LineBreakReference;
    // A fixed seed, so that a failing text and width can be met again.
    std::mt19937 random(95);
    int moved = 0;
    for (int round = 0; round < 300; ++round) {
        CDynHost host;
        const std::vector<std::string> text = RandomText(random, 1 + static_cast<int>(random() % 60));
        // 5 to 16 cells of 16 pixels plus 0 to 15 over gives widths from 80 to 271. The odd pixels
        // test that a cell which fits only in part goes to the next line.
        const int32_t width = (5 + static_cast<int32_t>(random() % 12)) * 16 + static_cast<int32_t>(random() % 16);
        CDecorDynamicText* decor = MakeDyn(host, width, false);
        decor->AppendMarkup(Join(text), "");
        // The characters' advances, as measured for the layout.
        std::vector<int> advances;
        for (int n = 0; n < static_cast<int>(text.size()); ++n) {
            CIntRect box;
            ASSERT_EQ(decor->GetItemBox(IndexOfChar(*decor, n), box), 0);
            // The reference gets the widths the layout really used, so a mismatch points at the
            // choice of breaks and not at the measuring of glyphs.
            advances.push_back(box.right - box.left);
        }
        std::vector<int> starts;
        int chars = 0;
        for (const CFlowLine& line : decor->GetLines()) {
            // A line's start is the number of characters on the lines before it. Lines of 5, 4 and
            // 3 characters give 0, 5 and 9. endToken lies one past the line's last token, and
            // tokens that are not characters are left out of the count.
            starts.push_back(chars);
            for (int32_t i = line.firstToken; i < line.endToken; ++i)
                chars += decor->GetTokens()[i]->Kind() == EDynamicToken::Char ? 1 : 0;
        }
        const std::vector<int> expected = ReferenceLineStarts(text, advances, width);
        EXPECT_EQ(starts, expected) << Join(text) << " width " << width;
        moved += MovedBreaks(expected, advances, width);
    }
    // Were the breaks hardly ever moved, a layout without any rules would agree with the reference
    // too.
    EXPECT_GT(moved, 100) << "the texts must put the rules to work";

    CDynHost host;
    // 80 pixels hold five cells of 16. Of the seven characters the first five fill line one, and
    // the stop and the last kanji make the two items of line two.
    CDecorDynamicText* own = MakeDyn(host, 5 * 16, false);
    SjisSplitChars("」", own->forbidHead);
    own->forbidHeadMode = 3;
    own->AppendMarkup("漢字漢字漢。字", "");
    ASSERT_EQ(own->GetLines().size(), 2u);
    EXPECT_EQ(own->GetLines()[1].items, 2) << "its own classes leave the stop free to begin a line";
}

// What the window's script or a reader can see of a text: its tokens, item
// boxes, lines, typing and extents, and its markup written back.
std::string Snapshot(const CDecorDynamicText& text) {
    std::ostringstream out;
    out << Describe(text) << " state " << text.GetTypingState() << " clock " << text.GetTypingClock() << " lines "
        << text.GetLineCount() << " first " << text.GetFirstLineHeight() << " items " << text.GetItemCount();
    // Goes over all token indexes; those that are not items answer with a nonzero code and are
    // left out.
    for (int32_t i = 0; i < static_cast<int32_t>(text.GetTokens().size()); ++i) {
        CIntRect box;
        if (text.GetItemBox(i, box) == 0) out << " " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
    CIntRect rect;
    text.GetContentRect(rect);
    out << " content " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    double x = 0, y = 0;
    text.GetEndPosition(x, y);
    std::string markup;
    text.WriteAllMarkup(markup, CTextRecordOptions());
    out << " end " << x << "," << y << " markup " << markup;
    return out.str();
}

// Lines set to be laid out when first looked at against lines laid out and
// typed out at once, over random lines, steps, text speeds, looks and
// frames: the same tokens, boxes, typing clock and pixels, entered or not,
// wrapped or not.
TEST(DynamicLayout, LinesLaidOutLaterMatchLinesLaidOutAtOnce) {
    // The lines mix plain words with a tag, a ruby, escaped brackets, a replacement key and an
    // empty string, so that both ways of taking in a line get used.
    const std::vector<std::string> lines = {
        "吾輩は猫である。", "The wind carries a song.", "名前はまだ無い, 何でも.", "[主人公]は言った。", "",
        "長い長い長い長い長い長い長い長い長い長い行が折り返す。", "<BR>次の行", "漢字(かんじ)を読む", "&(括弧&)"};
    std::mt19937 random(96);
    int later = 0, atOnce = 0;
    for (const bool entered : {true, false}) {
        for (const int32_t width : {0, 150}) {
            CDynHost hostA, hostB;
            CDecorDynamicText* a = MakeDyn(hostA, width, entered);
            CDecorDynamicText* b = MakeDyn(hostB, width, entered);
            for (CDecorDynamicText* text : {a, b}) text->SetReplacement("[主人公]", "ユウ");
            for (int round = 0; round < 200; ++round) {
                // One draw chooses the step for both decors: three chances in nine to replace the
                // line, two to pass time, and one each for a comparison, a frame, a new speed and
                // a clear.
                switch (random() % 9) {
                case 0:
                case 1:
                case 2: {
                    const std::string& line = lines[random() % lines.size()];
                    a->Clear();
                    // On this side the line is appended and typed out there and then. deferImages
                    // is raised for the append alone and lowered before TypeOut.
                    a->deferImages = true;
                    a->AppendMarkup(line, "");
                    a->deferImages = false;
                    a->TypeOut();
                    b->Clear();
                    // May leave the line waiting or lay it out at once. HasPendingText tells which
                    // happened, and the two counters prove at the end that neither way went
                    // untested.
                    b->AppendTypedOutLater(line);
                    (b->HasPendingText() ? later : atOnce)++;
                    break;
                }
                case 3:
                case 4: {
                    const uint32_t ms = random() % 400;
                    // Time is given to the decors directly, without a drawn frame, so a waiting
                    // line can also meet passing time before anything looks at it.
                    a->Update(ms);
                    b->Update(ms);
                    break;
                }
                // Reading a snapshot looks at the text, which is what makes a waiting line be laid
                // out. It is therefore one of the random steps; taken in every round, it would
                // leave hardly any line waiting for long.
                case 5: ASSERT_EQ(Snapshot(*a), Snapshot(*b)) << round; break;
                case 6: {
                    const uint32_t ms = random() % 100;
                    hostA.Run(ms);
                    hostB.Run(ms);
                    ASSERT_EQ(hostA.Checksum(), hostB.Checksum()) << round;
                    break;
                }
                // Both hosts get the same factor, one of 0.5, 1, 1.5 and 2, perhaps while a line
                // is still waiting on one side.
                case 7:
                    // The reader's text speed changes.
                    hostA.speed = hostB.speed = 0.5 * (1 + random() % 4);
                    break;
                default: {
                    // A line left unlaid and cleared is dropped unlaid.
                    b->Clear();
                    a->Clear();
                    EXPECT_FALSE(b->HasPendingText());
                    break;
                }
                }
            }
            // Whatever still waits when the rounds are over is laid out and compared here.
            EXPECT_EQ(Snapshot(*a), Snapshot(*b));
        }
    }
    // Both ways were taken: plain words waited, markup with tags, rubies
    // or escapes was laid out at once.
    EXPECT_GT(later, 100);
    EXPECT_GT(atOnce, 50);
}

TEST(DynamicLayout, RubyReadingsBecomeChildrenAboveTheirBase) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 300);
    // With a reading size of 8 the child must sit 8 pixels above the top of its base, which is
    // checked below.
    text->rubySize = 8;
    text->AppendMarkup("の漢字(かんじ)を", "");
    CDecor* child = text->FindChild("RUBY000");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetClassId(), kClassDynamicText);
    CIntRect first, last;
    // の is character 0, so 漢 and 字 are characters 1 and 2.
    ASSERT_EQ(text->GetItemBox(IndexOfChar(*text, 1), first), 0);
    ASSERT_EQ(text->GetItemBox(IndexOfChar(*text, 2), last), 0);
    EXPECT_EQ(child->GetY(), first.top - 8);
    // The reading is centred over its two kanji.
    int32_t w = 0, h = 0;
    child->GetSize(w, h);
    EXPECT_NEAR(child->GetX() + w / 2.0, (first.left + last.right) / 2.0, 2.0);
    // It types when the parent reaches it and is typed out with it.
    for (int frame = 0; frame < 10; ++frame) host.Run(100);
    // Ten frames make 1000 ms. The four base characters begin at 0 to 300 and are finished at 500,
    // so the child has had ample time.
    EXPECT_EQ(static_cast<CDecorDynamicText*>(child)->GetTypingState(), 4);
}

// The OBJECT tag's decor comes from the factory the widget library
// installs; a colour box stands in for a control here.
TEST(DynamicLayout, ObjectsTakeTheirPlaceAndShowWhenReached) {
    // Ignores the path and takes the width from the tag's w, or 10 without one, so the box in this
    // test is 30 wide and 20 high.
    SetDynamicTextObjectFactory([](const CPath&, const CVariant& command) -> CDecor* {
        const CCommandParam* w = command.GetCommand()->FindParam("w");
        return new CDecorColor(0, 0, 0, w ? w->GetValue()->GetInt() : 10, 20, 0xFF00FF00u, 1);
    });
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 300);
    text->AppendMarkup("a<OBJECT src=@Box(w=30)>b", "");
    // The child is made during the append, so the factory can go now. Removing it before the first
    // ASSERT matters: a failed one leaves the test at once and would keep the factory installed
    // for later tests.
    SetDynamicTextObjectFactory(nullptr);
    CDecor* child = text->FindChild("OBJECT000");
    ASSERT_NE(child, nullptr);
    CIntRect a, object, b;
    ASSERT_EQ(text->GetItemBox(IndexOfChar(*text, 0), a), 0);
    // The object is an item but not a character, so IndexOfChar cannot find it. It is reached as
    // the last item before b.
    ASSERT_EQ(text->GetItemBox(text->LastItemBefore(IndexOfChar(*text, 1)), object), 0);
    ASSERT_EQ(text->GetItemBox(IndexOfChar(*text, 1), b), 0);
    EXPECT_EQ(object.right - object.left, 30);
    EXPECT_EQ(object.left, a.right);
    EXPECT_EQ(b.left, object.right);
    EXPECT_DOUBLE_EQ(child->GetX(), object.left);
    // The object has its place from the start but enters only when typing gets to it: a is typed
    // at 0 and the object 100 ms later.
    EXPECT_FALSE(child->IsEntered());
    host.Run(100);
    EXPECT_TRUE(child->IsEntered());
    std::string out;
    text->WriteAllMarkup(out, CTextRecordOptions());
    EXPECT_EQ(out, "a<OBJECT src=@Box(w=30)>b");
}

TEST(DynamicLayout, FramesGrowAroundTheCell) {
    CImage glyph;
    ASSERT_EQ(glyph.Create(20, 20), 0);
    glyph.SetAlphaSignificant(true);
    // An 8 by 8 white square in a cell of 20: columns and rows 6 to 13 are filled, as the right
    // and bottom bounds are not included.
    glyph.FillRect(6, 6, 14, 14, 0xFFFFFFFFu);
    CGlyphFrame frames[2];
    frames[0].present = frames[1].present = true;
    frames[0].mode = frames[1].mode = 1;
    frames[0].thick = 2;
    frames[1].thick = 3;
    frames[0].color = 0xFF0000FFu;
    frames[1].color = 0xFF00FF00u;
    RenderGlyphFrames(glyph, 20, 20, frames, false);
    // Each frame grows the cell on both sides and the second lies around the first: 20 + 2 * 2 =
    // 24, then 24 + 2 * 3 = 30.
    EXPECT_EQ(frames[0].picture.GetWidth(), 24);
    EXPECT_EQ(frames[0].picture.GetHeight(), 24);
    EXPECT_EQ(frames[1].picture.GetWidth(), 30);
    // The outline lies one pixel outside the glyph; the glyph stays inside.
    EXPECT_EQ(frames[0].picture.GetRow(12)[8 - 1] >> 24, 0xFFu);
    // The glyph is shifted by the frame's thickness of 2. Its left edge moves from 6 to 8, so
    // column 7 is outline, while column 12 is glyph column 10, well inside the square.
    EXPECT_EQ(frames[0].picture.GetRow(12)[12], 0xFFFFFFFFu);

    CGlyphFrame glow[2];
    glow[0].present = true;
    glow[0].mode = 2;
    glow[0].thick = 4;
    glow[0].color = 0xFFFFFFFFu;
    RenderGlyphFrames(glyph, 20, 20, glow, false);
    uint32_t strongest = 0;
    for (int y = 0; y < glow[0].picture.GetHeight(); ++y) {
        for (int x = 0; x < glow[0].picture.GetWidth(); ++x) strongest = std::max(strongest, glow[0].picture.GetRow(y)[x] >> 24);
    }
    // Although the colour given is opaque, the strongest alpha in a mode 2 frame is 192, not 255.
    // The search covers the whole picture, so the place of the peak does not matter.
    EXPECT_EQ(strongest, 192u);
}

// ---- Typing ----------------------------------------------------------------------------------------

TEST(DynamicTyping, TypingSoundsFollowTheClock) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->AppendMarkup("<FONT sound='se.ogg'>abc", "");
    for (int frame = 0; frame < 4; ++frame) host.Run(100);
    // The decor is already shown, so a is typed inside AppendMarkup, at clock 0. b and c follow in
    // the frames that end at 100 and 200.
    EXPECT_EQ(host.sound.playTimes, (std::vector<uint64_t>{0, 100, 200}));
    ASSERT_EQ(host.sound.loads.size(), 3u);
    // The last character begins at 200 and moves for 200 ms, so the fourth frame, ending at 400,
    // brings state 4.
    EXPECT_EQ(text->GetTypingState(), 4);
}

TEST(DynamicTyping, NextBeforeTheMarkersPassesThem) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->AppendMarkup("a<W>b<W>c", "");
    // Neither marker has been reached yet. Each call passes one marker ahead of time, so two calls
    // let the text run through without stopping.
    text->Next();
    text->Next();
    for (int frame = 0; frame < 3; ++frame) {
        host.Run(100);
        EXPECT_NE(text->GetTypingState(), 3) << frame;
    }
    for (const auto& token : text->GetTokens()) {
        if (token->Kind() != EDynamicToken::ClickWait) continue;
        EXPECT_TRUE(static_cast<const ClickWaitToken&>(*token).passed);
        // A marker passed in advance holds nothing up, so its waited time stays 0.
        EXPECT_EQ(static_cast<const ClickWaitToken&>(*token).waited, 0);
    }
    host.Run(300);
    EXPECT_EQ(text->GetTypingState(), 4);
}

TEST(DynamicTyping, ClickWaitRecordsTheWaitedTime) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->AppendMarkup("a<W>b", "");
    host.Run(100);
    EXPECT_EQ(text->GetTypingState(), 3);
    EXPECT_FALSE(text->IsActing(kChannelAny)); // a script wait resumes here
    // Time spent at the marker does not release it; it is added to the marker's waited time.
    host.Run(250);
    EXPECT_EQ(text->GetTypingState(), 3);
    text->Next();
    EXPECT_EQ(text->GetTypingState(), 2);
    const auto& wait = static_cast<const ClickWaitToken&>(*text->GetTokens()[text->GetWaitingAt()]);
    // The marker was reached at 100 and Next came at 350, hence 250. GetWaitingAt still gives the
    // marker's index after Next has moved the state on.
    EXPECT_EQ(wait.waited, 250);
    // b starts at 350 and its 200 ms motion ends at 550.
    EXPECT_EQ(text->GetStoredEndTime(), 550);
    EXPECT_TRUE(text->IsActing(kChannelAny));
    // The end at 550 less the present 350 leaves 200 ms.
    EXPECT_EQ(text->GetRestActionTime(kChannelAny), 200u);
    host.Run(200);
    EXPECT_EQ(text->GetTypingState(), 4);
}

TEST(DynamicTyping, NoIntervalsTypeEverythingAtOnce) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->intervalScale = 0;
    text->Clear();
    text->Show();
    text->AppendMarkup("abc<W>def", "");
    // No frame has run. With the interval scaled to zero the append itself types as far as the
    // marker and stops there in state 3.
    EXPECT_EQ(text->GetTypingState(), 3);
    EXPECT_EQ(text->GetEndTime(), 0);
    text->Next();
    host.Run(16);
    EXPECT_EQ(text->GetTypingState(), 4);

    CDynHost other;
    CDecorDynamicText* plain = MakeDyn(other);
    plain->intervalScale = 0;
    plain->Clear();
    plain->Show();
    plain->AppendMarkup("abc", "");
    // Without a marker nothing is left to wait for, not even the 200 ms motions, so state 4 is
    // reached within the append.
    EXPECT_EQ(plain->GetTypingState(), 4);
}

TEST(DynamicTyping, NoticesInOrderWhenTheMotionsEnd) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->AppendMarkup("abc", "r1");
    // Three characters 100 ms apart, the last motion over at 400.
    EXPECT_EQ(text->GetStoredEndTime(), 400);
    for (int frame = 0; frame < 3; ++frame) host.Run(100);
    // At 300 all three characters have begun but c is still moving. The record and the end are
    // held back until 400.
    EXPECT_EQ(host.textNotices, (std::vector<std::string>{"begin"}));
    host.Run(100);
    EXPECT_EQ(host.textNotices, (std::vector<std::string>{"begin", "record r1 abc", "end 3"}));
    EXPECT_EQ(text->GetTypingState(), 4);
    text->AppendMarkup("d", "r1");
    host.Run(500);
    // The second append brings its own begin, record and end, which makes six notices. ASSERT is
    // used because the next line reads index 4, the record marked as the same id.
    ASSERT_EQ(host.textNotices.size(), 6u);
    EXPECT_EQ(host.textNotices[4], "record r1 d same");
}

TEST(DynamicTyping, TypingWaitsUntilTheDecorEnters) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host, 0, false);
    text->AppendMarkup("abc", "");
    // A text not yet shown is tokenised and has its items, but typing stays in state 1 and the
    // next 500 ms do not move it.
    EXPECT_EQ(text->GetTypingState(), 1);
    EXPECT_EQ(text->GetItemCount(), 3);
    host.Run(500);
    EXPECT_TRUE(host.sound.playTimes.empty());
    text->Show();
    // Show starts the typing by itself, without waiting for a frame.
    EXPECT_EQ(text->GetTypingState(), 2);
    host.Run(500);
    EXPECT_EQ(text->GetTypingState(), 4);
    text->Command(CCommand("Erase"));
    EXPECT_EQ(text->GetTypingState(), 1);
    CIntRect content;
    text->GetContentRect(content);
    EXPECT_TRUE(content.IsEmpty());
}

TEST(DynamicTyping, LateAppendStartsNow) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->AppendMarkup("a", "");
    host.Run(500);
    text->AppendMarkup("b", "");
    // After a, the next character was due at 100, but the clock stands at 500. A wait of 400 is
    // put in so that b begins now instead of counting as long since typed.
    EXPECT_EQ(Describe(*text), "a<w400>b");
}

namespace {
// A node that, armed, reads a text's clock in its own update: the read
// wakes a resting text while its parent hands out the frame's time.
class CClockReader : public CDecorNode {
public:
    CClockReader() : CDecorNode(0, 0, 0) {}
    void Update(uint32_t milliseconds) override {
        if (target && armed) {
            // One arming gives one read. The read comes before the base update, while the parent
            // is still passing the frame's time to its children.
            armed = false;
            reads.push_back(target->GetTypingClock());
        }
        CDecorNode::Update(milliseconds);
    }
    // Borrowed from the scene. The reader must not be updated while armed once the text is gone.
    CDecorDynamicText* target = nullptr;
    bool armed = false;
    std::vector<int32_t> reads;
};
} // namespace

// A text typed out rests with the tree and catches its clock up as it
// wakes: over random frames, slices, appends (whose waits read the clock),
// shaking typing (seeded by the clock), clears, a parent's tempo and pause,
// and reads of the clock from siblings updated before and after it in the
// same frame, the tree that rests gives the same frames, waits and clock
// as the tree that never does.
TEST(DynamicTyping, ARestingTypedOutTextKeepsItsClock) {
    int rests = 0;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        std::vector<std::string> logs[2];
        // Each seed is run twice, first with resting off and then on, and each run writes its own
        // log.
        for (int resting = 0; resting < 2; ++resting) {
            // Set on the class and not on one decor, so it has to be put back when the test is
            // done.
            CDecor::SetResting(resting == 1);
            std::vector<std::string>& log = logs[resting];
            CDynHost host;
            auto* parent = new CDecorNode(0, 0, 0);
            host.Root().AddChild("p", parent);
            parent->Activate();
            parent->Show();
            auto* text = new CDecorDynamicText(0, 0, 0, 200, 0);
            text->glyphQuality = 1;
            text->baseStyle.face = "G";
            text->baseStyle.size = 16;
            text->baseStyle.interval = 40;
            text->baseStyle.speed = 200;
            // The 16 seeds give the values 2 to 13, so each of the twelve is used at least once.
            text->baseStyle.effect = 2 + static_cast<int32_t>(seed % 12);
            parent->AddChild("m", text);
            text->Activate();
            text->Show();
            // The readers never rest: with them the parent stays awake;
            // without them the whole tree rests around the text.
            CClockReader* readers[2] = {new CClockReader, new CClockReader};
            for (CClockReader* reader : readers) reader->target = text;
            // Odd seeds put the readers into the tree. For even seeds they stay outside it and are
            // never armed.
            if (seed % 2) {
                parent->AddChild("a", readers[0]);
                parent->AddChild("z", readers[1]);
                for (CClockReader* reader : readers) reader->Activate();
            }
            // Started again from the same seed in both runs, so both take the same steps. A draw
            // that depended on the resting state would send the runs apart and make the logs
            // useless.
            std::mt19937 random(seed);
            // A value listed twice is twice as likely: from 1, 1, 2 the tempo is 1 in two cases
            // out of three.
            const auto pick = [&](std::initializer_list<uint32_t> values) {
                return *(values.begin() + random() % values.size());
            };
            for (int step = 0; step < 400; ++step) {
                switch (random() % 16) {
                case 0: text->AppendMarkup(pick({0, 1}) ? "ab" : "xyz", ""); break;
                case 1: text->TypeOut(); break;
                case 2: text->Clear(); break;
                case 3: parent->SetTempo(pick({1, 1, 2})); break;
                case 4: parent->IsPaused() ? parent->Resume() : parent->Pause(); break;
                case 5: readers[random() % 2]->armed = seed % 2 != 0; break;
                // The read is part of the test, as it makes a resting text catch up in the middle
                // of the sequence.
                case 6: log.push_back("clock " + std::to_string(text->GetTypingClock())); break;
                // One frame cut into three slices, some of them 0 ms long, so that time also
                // arrives in uneven pieces.
                case 7: host.RunFrameSlices({pick({0, 3, 16}), pick({5, 40}), pick({0, 7})}); break;
                // Half of the steps are plain frames. The 250 ms ones outlast a 200 ms motion and
                // help the text come to rest.
                default: host.Run(pick({0, 1, 16, 16, 33, 250})); break;
                }
                if (resting == 1 && text->IsRestingTree()) ++rests;
                // Pixels, tokens with their waits, and state are logged after each step, so a
                // drift shows where it begins and not only at the end.
                log.push_back(std::to_string(host.Checksum()) + " " + Describe(*text) + " " +
                              std::to_string(text->GetTypingState()));
            }
            for (CClockReader* reader : readers) {
                for (int32_t read : reader->reads) log.push_back("read " + std::to_string(read));
                // A reader outside the tree has no owner, so it is deleted here, after its reads
                // have been copied. The others belong to the parent and go with the host.
                if (!(seed % 2)) delete reader;
            }
        }
        // Later tests expect resting to be on.
        CDecor::SetResting(true);
        EXPECT_EQ(logs[0], logs[1]) << "seed " << seed;
    }
    // The text did rest, often.
    EXPECT_GT(rests, 400);
}

// ---- Queries -------------------------------------------------------------------------------------

TEST(DynamicQueries, ItemsCaretsLinesAndHits) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->SetHitMode(kHitRect);
    text->AppendMarkup("ab<BR>cd", "");
    text->TypeOut();
    const int32_t a = IndexOfChar(*text, 0), b = IndexOfChar(*text, 1), c = IndexOfChar(*text, 2);
    CIntRect box;
    EXPECT_EQ(text->GetItemBox(a, box), 0);
    // Token 0 is not an item even in this plain text, which is why the test asks IndexOfChar for
    // its indexes.
    EXPECT_EQ(text->GetItemBox(0, box), -1);
    EXPECT_EQ(text->GetItemBox(9999, box), -1);
    // The search goes back over the line break: the item before c is b on the line above.
    EXPECT_EQ(text->LastItemBefore(c), b);
    EXPECT_EQ(text->LastItemBefore(a), -1);

    CTextCaret caret{c, false};
    text->CaretBack(caret); // no item before c on its line: the previous line's last, after it
    EXPECT_EQ(caret.index, b);
    EXPECT_TRUE(caret.after);
    text->CaretForward(caret); // after the line's last: the next line's first
    EXPECT_EQ(caret.index, c);
    EXPECT_FALSE(caret.after);

    ASSERT_EQ(text->GetLineCount(), 2);
    // With an identity draw state and the decor at 0, 0, item boxes can be used directly as points
    // on the screen.
    const CDrawState identity;
    CIntRect cBox;
    text->GetItemBox(c, cBox);
    // Lines count from 0, so c on the second line gives 1.
    EXPECT_EQ(text->LineAt(identity, cBox.left + 1, cBox.top + 1), 1);

    double fx = 0, fy = 0;
    CIntRect aBox;
    text->GetItemBox(a, aBox);
    const auto& item = static_cast<const CDynamicTextItem&>(*text->GetTokens()[a]);
    const double x = item.cellBox.left + (item.cellBox.right - item.cellBox.left) * 0.25;
    const double y = item.cellBox.top + (item.cellBox.bottom - item.cellBox.top) * 0.5;
    EXPECT_EQ(text->HitTestItem(x, y, identity, false, fx, fy), a);
    // The hit also returns where in the cell it fell, as fractions: the point was set a quarter
    // across and half way down.
    EXPECT_NEAR(fx, 0.25, 0.1);
    EXPECT_NEAR(fy, 0.5, 0.1);
    text->SetTypingState(1);
    // In state 1 nothing can be hit, although the items and their boxes are still there.
    EXPECT_EQ(text->HitTestItem(x, y, identity, false, fx, fy), -1);
}

TEST(DynamicQueries, CloneStartsEmptyWithItsBaseText) {
    CDynHost host;
    CDecorDynamicText* text = MakeDyn(host);
    text->baseText = "<FONT color=red>";
    text->lineSpace = 3;
    // The base text was set after the decor was made. Clear starts the text anew with it, and its
    // open FONT tag then colours what is appended.
    text->Clear();
    text->AppendMarkup("abc", "");
    EXPECT_EQ(StyleOfChar(*text, 0).color, 0xFFFF0000u); // the base text's tag stays open
    // The clone belongs to the caller. It takes over settings such as the line spacing but neither
    // the tokens nor the typing, and begins in state 0.
    std::unique_ptr<CDecorDynamicText> copy(static_cast<CDecorDynamicText*>(text->Clone()));
    EXPECT_TRUE(copy->GetTokens().empty());
    EXPECT_EQ(copy->GetTypingState(), 0);
    EXPECT_EQ(copy->lineSpace, 3);
}

// ---- A typing message window on every pixel path ----------------------------------------------

namespace {
// The frames of the message window below, as the plain path paints them.
const uint32_t kMessageWindowGolden[] = {
#include "text/dynamic/MessageWindowGolden.inc"
};

// Builds its whole scene on each call and returns one checksum per frame, so repeated runs start
// alike and can be compared frame by frame.
std::vector<uint32_t> RunMessageWindow() {
    CDynHost host;
    auto* text = new CDecorDynamicText(10, 20, 0, 280, 0);
    text->glyphQuality = 3;
    text->baseStyle.face = "G";
    text->baseStyle.size = 20;
    text->baseStyle.interval = 40;
    text->baseStyle.speed = 120;
    text->baseStyle.frame_mode = 1;
    text->baseStyle.frame_color = 0xFF102040u;
    text->baseStyle.frame_thick = 2;
    SjisSplitChars("、。」", text->forbidHead);
    SjisSplitChars("「", text->indentAuto);
    host.Root().AddChild("text", text);
    text->Activate();
    text->Show();
    text->AppendMarkup("「<FONT effect='Fade' color=#c02020>今日</FONT>は、いい天気です。」<W>", "");
    std::vector<uint32_t> sums;
    for (int frame = 0; frame < 20; ++frame) {
        // Twelve frames of 40 ms have passed, so the call of Next and the second piece of text
        // come at 480.
        if (frame == 12) {
            text->Next();
            text->AppendMarkup("<FONT effect='Jump'>次の行</FONT>", "");
        }
        host.Run(40);
        sums.push_back(host.Checksum());
    }
    // Checks the picture left after all the frames against one redrawn in full. The checksums
    // alone would not show a stale patch that was there in each run.
    EXPECT_TRUE(MatchesFullRedraw(host));
    return sums;
}
} // namespace

TEST(DynamicTyping, MessageWindowFramesMatchOnEveryPixelPath) {
    const std::vector<uint32_t> plain = RunOnEveryLevel(RunMessageWindow);
    // The text types: the frames differ while it does.
    EXPECT_NE(plain[0], plain[5]);
    // Frame 12 is the first after the second append and frame 19 the last, so this shows that the
    // new text moved as well.
    EXPECT_NE(plain[12], plain[19]);
    // Any change in how text is drawn or timed alters these sums, and a wanted one needs the
    // recorded table renewed.
    ExpectRecordedChecksums(plain, kMessageWindowGolden);
}
