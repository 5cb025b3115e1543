// Layout tables of the line flow: breaking at the box edge, the forbidden
// characters, ruby groups, indents, alignment and vertical columns.
#include "text/flow/CFlowEngine.h"
#include "text/flow/LineBreakRules.h"

#include "core/CException.h"
#include "core/SjisString.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {
// An element list of fixed-size characters written as a compact string:
// every character is a 12 × 12 item, "[" and "]" open and close a ruby,
// "|" is a line break and "_" a 5-pixel space.
class CTestSource : public IFlowSource {
public:
    // `kind` decides which other fields count: `character` and `item` for an Item, `baseCount` for
    // a RubyBegin, `space` for a Space. The rest keep their defaults.
    struct CElement {
        EFlowKind kind = EFlowKind::Other;
        std::string character;
        CFlowItem item;
        int32_t baseCount = 0;
        int32_t space = 0;
    };

    explicit CTestSource(const std::string& text, int32_t size = 12) {
        for (int pos = 0; pos < static_cast<int>(text.size());) {
            std::string c;
            // Whole Shift-JIS characters are compared with the marks, not bytes: ー is 0x815B, and
            // its second byte alone would pass for "[".
            pos = SjisCharAt(text, pos, c);
            CElement e;
            if (c == "[") {
                e.kind = EFlowKind::RubyBegin;
            } else if (c == "]") {
                e.kind = EFlowKind::RubyEnd;
            } else if (c == "|") {
                e.kind = EFlowKind::LineBreak;
            } else if (c == "_") {
                e.kind = EFlowKind::Space;
                e.space = 5;
            } else {
                e.kind = EFlowKind::Item;
                e.character = c;
                e.item.width = e.item.height = size;
                e.item.ascent = size - 2;
                e.item.descent = 2;
            }
            elements.push_back(e);
        }
    }
    int32_t Count() const override { return static_cast<int32_t>(elements.size()); }
    EFlowKind Kind(int32_t i) const override { return elements[i].kind; }
    // Points into `elements`, so the layout writes its boxes straight into the token and ItemAt
    // reads them back. Adding elements later could leave such pointers dangling.
    CFlowItem* Item(int32_t i) override { return elements[i].kind == EFlowKind::Item ? &elements[i].item : nullptr; }
    const std::string* Character(int32_t i) const override {
        return elements[i].kind == EFlowKind::Item ? &elements[i].character : nullptr;
    }
    int32_t SpaceSize(int32_t i) const override { return elements[i].space; }
    // The layout writes through this pointer; tests then read `baseCount` of the opening token.
    int32_t* RubyBaseCount(int32_t i) override {
        return elements[i].kind == EFlowKind::RubyBegin ? &elements[i].baseCount : nullptr;
    }

    std::vector<CElement> elements;
};

// One layout from text to aligned boxes: a test builds it, changes `settings`, fills the sets it
// needs and calls Run. The settings hold the addresses of this object's own sets, so a copy would
// still look at the sets of the object it was copied from.
struct CFlowRun {
    CFlowSettings settings;
    CTestSource source;
    CFlowState state;
    std::vector<CFlowLine> lines;
    std::set<std::string> head, tail, hang, indent;

    explicit CFlowRun(const std::string& text, int32_t width = 100) : source(text) {
        settings.boxWidth = width;
        settings.boxHeight = 0;
        settings.forbidHead.own = &head;
        settings.forbidTail.own = &tail;
        settings.forbidHang.own = &hang;
        settings.indentAuto.own = &indent;
    }
    // Starts at the first line's indent, flows all tokens in one call, then aligns. Alignment
    // comes last because it needs the `lines` Flow has filled and the total extent Flow leaves in
    // `state`.
    void Run() {
        CFlowEngine::Restart(state, settings.indentHead + settings.indentAll, 0);
        CFlowEngine engine(settings, source, state, lines);
        engine.Flow(0, source.Count());
        const int32_t right = state.total.right, bottom = state.total.bottom;
        AlignFlowLines(settings, source, lines, 0, right, bottom);
    }
    // The characters of each line, lines joined by "/".
    std::string Lines() {
        std::string out;
        for (size_t n = 0; n < lines.size(); ++n) {
            if (n) out += "/";
            // `endToken` is one past the line's last token. Marks and spaces are left out, so
            // expected strings hold characters only.
            for (int32_t i = lines[n].firstToken; i < lines[n].endToken; ++i) {
                if (source.elements[i].kind == EFlowKind::Item) out += source.elements[i].character;
            }
        }
        return out;
    }
    // `i` counts tokens, marks included, not characters.
    const CFlowItem& ItemAt(int32_t i) { return source.elements[i].item; }
};
} // namespace

// Eight items from x 2 end at 98, inside 100; the ninth would end at 110. The next line begins at
// indentAll + indentNext = 5, one item height and a gap of 8 lower. `width` leaves the indent out:
// 96, not 98.
TEST(FlowEngine, BreaksTheItemThatPassesTheEdge) {
    CFlowRun run("ABCDEFGHIJ");
    run.settings.indentNext = 3;
    run.settings.indentAll = 2;
    run.Run();
    EXPECT_EQ(run.Lines(), "ABCDEFGH/IJ");
    EXPECT_EQ(run.ItemAt(8).finalBox.left, 5);
    EXPECT_EQ(run.ItemAt(8).finalBox.top, 12 + 8);
    EXPECT_EQ(run.lines[0].startX, 2);
    EXPECT_EQ(run.lines[0].width, 96);
    // Without wrapping nothing breaks.
    CFlowRun free("ABCDEFGHIJ");
    free.settings.wrap = false;
    free.Run();
    EXPECT_EQ(free.Lines(), "ABCDEFGHIJ");
}

// Each row is laid out in a box 100 wide, where the ninth character would end at 108 and
// overflows.
TEST(FlowEngine, ForbiddenCharactersTable) {
    struct CCase {
        const char* text;
        int32_t mode;
        const char* head;
        const char* tail;
        int32_t headMax;
        const char* expected;
    };
    // In "ABCDEFG、。J" moving 、 down alone would put a forbidden character at the head again, and
    // taking G as well makes two, over the limit of 1, so the break stays before 。. In
    // "ABCDEFG。、。" the limit of 2 lets G and 。 both move.
    const CCase cases[] = {
        // Hang: the comma that overflows stays on the line, once per line.
        {"ABCDEFGH、IJ", kForbidHeadHang, "、", "", 1, "ABCDEFGH、/IJ"},
        {"ABCDEFGH、、J", kForbidHeadHang, "、", "", 1, "ABCDEFGH、/、J"},
        // Evict: the character before moves with it.
        {"ABCDEFGH、IJ", kForbidHeadEvict, "、", "", 1, "ABCDEFG/H、IJ"},
        // Two forbidden in a row need a limit of two, else the limit wins.
        {"ABCDEFG、。J", kForbidHeadEvict, "、。", "", 1, "ABCDEFG、/。J"},
        {"ABCDEFG。、。", kForbidHeadEvict, "、。", "", 2, "ABCDEF/G。、。"},
        // An opening bracket never ends a line.
        {"ABCDEFG「HIJ", kForbidHeadHang, "", "「", 1, "ABCDEFG/「HIJ"},
        // Both at once: the bracket and the comma go together.
        {"ABCDEFG「、IJ", kForbidHeadEvict, "、", "「", 1, "ABCDEFG/「、IJ"},
    };
    for (const CCase& c : cases) {
        CFlowRun run(c.text);
        run.settings.forbidHeadMode = c.mode;
        SjisSplitChars(c.head, run.head);
        SjisSplitChars(c.tail, run.tail);
        run.settings.forbidHead.max = c.headMax;
        run.Run();
        EXPECT_EQ(run.Lines(), c.expected) << c.text;
    }
}

// The standard rules between two characters (null: a picture or the
// line's edge): a number keeps the sign written after it, and a word may
// still part anywhere the rules leave alone.
TEST(FlowEngine, StandardBreaksTable) {
    // The order of a pair counts: あ before 「 may part, 「 before あ may not. Beside a null the other
    // side's rule still holds, so ％ can't follow one and 「 can't precede one.
    const struct {
        const char* before;
        const char* after;
        bool allowed;
    } cases[] = {
        {"3", "%", false},   {"３", "％", false}, {"9", "℃", false},  {"5", "‰", false},  {"9", "°", false},
        {"%", "回", true},   {"％", "回", true},  {"回", "復", true},  {"く", "だ", true},  {"あ", "、", false},
        {"あ", "。", false}, {"あ", "」", false}, {"あ", "っ", false}, {"あ", "ー", false}, {"あ", "）", false},
        {"「", "あ", false}, {"（", "あ", false}, {"あ", "「", true},  {"）", "あ", true},  {nullptr, "％", false},
        {nullptr, "あ", true}, {"「", nullptr, false}, {"あ", nullptr, true}, {nullptr, nullptr, true},
    };
    for (const auto& c : cases) {
        // A std::string can't be built from a null pointer. The string made for a null side is
        // used nowhere: the call below passes nullptr instead of its address.
        const std::string before = c.before ? c.before : "";
        const std::string after = c.after ? c.after : "";
        EXPECT_EQ(StandardBreakAllowed(c.before ? &before : nullptr, c.after ? &after : nullptr), c.allowed)
            << (c.before ? c.before : "(none)") << " | " << (c.after ? c.after : "(none)");
    }
}

TEST(FlowEngine, HangClassHangsOncePerLine) {
    CFlowRun run("ABCDEFGH）IJKLMNOP））");
    SjisSplitChars("）", run.hang);
    run.Run();
    EXPECT_EQ(run.Lines(), "ABCDEFGH）/IJKLMNOP）/）");
}

// 「 is in the auto indent list, so later lines start after its width, at x 12. They hold seven
// characters, 12 + 84 = 96, where the first line holds eight. The indent outlasts the "|", so T
// starts at 12 too.
TEST(FlowEngine, AutoIndentHoldsForFollowingLines) {
    CFlowRun run("「ABCDEFGHIJKLMNOPQRS|TUVWXYZabcdefg");
    SjisSplitChars("「", run.indent);
    run.Run();
    EXPECT_EQ(run.Lines(), "「ABCDEFG/HIJKLMN/OPQRS/TUVWXYZ/abcdefg");
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[1].startX, 12);
    EXPECT_EQ(run.lines[3].startX, 12); // after a paragraph too
    EXPECT_EQ(run.lines[4].startX, 12);
}

TEST(FlowEngine, RubyGroupsMoveWholeOrSplit) {
    // The group starts at x 72; its third item overflows.
    CFlowRun whole("ABCDEF[GHI]J");
    whole.Run();
    EXPECT_EQ(whole.Lines(), "ABCDEF/GHIJ");
    EXPECT_EQ(whole.source.elements[6].baseCount, 3);

    CFlowRun split("ABCDEF[GHI]J");
    split.settings.rubyBreak = true;
    split.Run();
    EXPECT_EQ(split.Lines(), "ABCDEFGH/IJ");
    EXPECT_EQ(split.source.elements[6].baseCount, 2);
}

// Each fault shows a box with its code and throws. The last text puts the forbidden comma ninth,
// where it overflows. Every TakeCodes expects only the newest code, so it has to follow its own
// run.
TEST(FlowEngine, RubyFaultsAreFatal) {
    CMessageBoxScript boxes;
    CFlowRun nested("A[B[C]]");
    EXPECT_THROW(nested.Run(), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20043-1045");
    CFlowRun unopened("AB]C");
    EXPECT_THROW(unopened.Run(), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20043-1058");
    CFlowRun pack("ABCDEFGH、IJ");
    SjisSplitChars("、", pack.head);
    pack.settings.forbidHeadMode = kForbidHeadPack;
    EXPECT_THROW(pack.Run(), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20043-570");
}

// kLineAlignJustFit shares the free width among the gaps: 80 - 60 = 20 over four gaps is 5 each,
// so items step by 17. A single item has no gap and is centred, (80 - 12) / 2 = 34. kLineAlignEnd
// puts all the free width first, 80 - 36 = 44.
TEST(FlowEngine, LineAlignment) {
    CFlowRun fit("ABCDE", 80);
    fit.settings.lineAlignH = kLineAlignJustFit;
    fit.Run();
    const int32_t lefts[] = {0, 17, 34, 51, 68};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fit.ItemAt(i).finalBox.left, lefts[i]) << i;

    CFlowRun one("A", 80);
    one.settings.lineAlignH = kLineAlignJustFit;
    one.Run();
    EXPECT_EQ(one.ItemAt(0).finalBox.left, 34);

    CFlowRun right("ABC", 80);
    right.settings.lineAlignH = kLineAlignEnd;
    right.Run();
    EXPECT_EQ(right.ItemAt(0).finalBox.left, 44);

    CFlowRun middle("ABC|DEF", 80);
    middle.settings.boxHeight = 100;
    middle.settings.lineAlignV = kLineAlignCenter;
    middle.Run();
    // Two lines of 12 with 8 between: 32 high, 68 free.
    EXPECT_EQ(middle.ItemAt(0).finalBox.top, 34);
    // D is token 4, as the line break is token 3. Its line lies 12 + 8 lower than the first.
    EXPECT_EQ(middle.ItemAt(4).finalBox.top, 54);
}

// A column holds three items of 12 in the height of 36. The first stands at 300 - 12 = 288, and
// each next one is 12 + 8 = 20 further left.
TEST(FlowEngine, VerticalColumnsRunFromTheRight) {
    CFlowRun run("ABCDEFGHI", 300);
    run.settings.horizontal = false;
    run.settings.boxHeight = 36;
    run.Run();
    EXPECT_EQ(run.Lines(), "ABC/DEF/GHI");
    EXPECT_EQ(run.ItemAt(0).finalBox.left, 288);
    EXPECT_EQ(run.ItemAt(0).finalBox.top, 0);
    EXPECT_EQ(run.ItemAt(2).finalBox.top, 24);
    EXPECT_EQ(run.ItemAt(3).finalBox.left, 268);
    EXPECT_EQ(run.ItemAt(8).finalBox.left, 248);

    CFlowRun left("ABCDEFGHI", 300);
    left.settings.horizontal = false;
    left.settings.boxHeight = 36;
    left.settings.lineAlignH = kLineAlignStart;
    left.Run();
    EXPECT_EQ(left.ItemAt(8).finalBox.left, 0);
}

// Feeds the tokens in two calls through the same state and lines. After five tokens the line is
// already recorded, 60 wide, but the second call extends that entry to token 8 before adding
// another. The last recorded line is therefore not final while tokens are still to come.
TEST(FlowEngine, IncrementalFlowFinishesTheOpenLineAgain) {
    CFlowRun run("ABCDEFGHIJKL");
    CFlowEngine::Restart(run.state, 0, 0);
    CFlowEngine engine(run.settings, run.source, run.state, run.lines);
    EXPECT_FALSE(engine.Flow(0, 5));
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0].width, 60);
    EXPECT_TRUE(engine.Flow(5, 12));
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0].endToken, 8);
    EXPECT_EQ(run.lines[1].firstToken, 8);
    EXPECT_EQ(run.lines[1].endToken, 12);
}

// The base boxes have their centres at 12 and 36. The outer reading characters, 8 wide, are
// centred there, so the box runs from 8 to 40, wider than the reading's own 24. Its bottom touches
// the base's top at 10.
TEST(FlowEngine, RubyBoxesCentreTheOuterReadingCharacters) {
    CRubyPlacement ruby;
    ruby.first = CIntRect{0, 10, 24, 34};
    ruby.last = CIntRect{24, 10, 48, 34};
    ruby.all = CIntRect{0, 10, 48, 34};
    ruby.width = 24;
    ruby.height = 8;
    ruby.characters = 3;
    ruby.baseCount = 2;
    ruby.firstExtent = ruby.lastExtent = 8;
    const CIntRect box = PlaceRubyBox(ruby, true, 604, 0, 8);
    // Centres of the first and last reading characters over the two kanji.
    EXPECT_EQ(box.left + 4, 12);
    EXPECT_EQ(box.right - 4, 36);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.bottom, 10);
}

// Random Shift-JIS text against the common lists of characters that must
// not start or end a line: with limits that leave room, no line made by a
// break starts or ends with one.
TEST(FlowEngine, ForbiddenListsHoldOnRandomText) {
    const char* headList = "、。，．・：；？！ー）」』】〕〉》ぁぃぅぇぉっゃゅょァィゥェォッャュョ々";
    const char* tailList = "（「『【〔〈《";
    std::vector<std::string> head, tail, plain;
    for (int p = 0; headList[p];) {
        std::string c;
        p = SjisCharAt(headList, p, c);
        head.push_back(c);
    }
    for (int p = 0; tailList[p];) {
        std::string c;
        p = SjisCharAt(tailList, p, c);
        tail.push_back(c);
    }
    const char* plainList = "あいうえおかきくけこ漢字文章改行規則試験日本語ABCxyz";
    for (int p = 0; plainList[p];) {
        std::string c;
        p = SjisCharAt(plainList, p, c);
        plain.push_back(c);
    }
    // The fixed seed gives the same texts on every run, so a reported round can be repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        int run = 0;
        for (int n = 0; n < 120; ++n) {
            // 0 and 1 ask for a head character, 2 for a tail character. After two forbidden ones
            // in a row both branches are barred, and a plain one follows whatever the pick.
            const int pick = static_cast<int>(random() % 10);
            // At most two forbidden characters in a row, so a break point
            // always lies within the limits.
            if (pick < 2 && run < 2) {
                text += head[random() % head.size()];
                ++run;
            } else if (pick < 3 && run < 2) {
                text += tail[random() % tail.size()];
                ++run;
            } else {
                text += plain[random() % plain.size()];
                run = 0;
            }
        }
        CFlowRun flow(text, 12 * (10 + round % 7));
        flow.settings.forbidHeadMode = kForbidHeadEvict;
        flow.head.insert(head.begin(), head.end());
        flow.tail.insert(tail.begin(), tail.end());
        flow.settings.forbidHead.max = 3;
        flow.settings.forbidTail.max = 3;
        flow.Run();
        for (size_t n = 0; n < flow.lines.size(); ++n) {
            const CFlowLine& line = flow.lines[n];
            ASSERT_GT(line.items, 0) << text;
            if (line.endToken <= line.firstToken) continue;
            const std::string& firstChar = flow.source.elements[line.firstToken].character;
            const std::string& lastChar = flow.source.elements[line.endToken - 1].character;
            // The text itself may begin with a head character or end with a tail character. No
            // break caused that, so the first line's start and the last line's end are left out.
            if (n > 0) EXPECT_EQ(flow.head.count(firstChar), 0u) << "round " << round << " line " << n;
            if (n + 1 < flow.lines.size()) EXPECT_EQ(flow.tail.count(lastChar), 0u) << "round " << round << " line " << n;
            // Holds because evicting moves characters down; a hanging character would pass the
            // edge.
            EXPECT_LE(line.width, flow.settings.boxWidth) << "round " << round << " line " << n;
        }
    }
}
