// Edit fields on a real stage: typed characters with and without markup,
// Japanese result strings, Backspace, Enter with and without `break`,
// clicks inside and outside, and the input context while editing.
#include "ControlProbes.h"

#include "core/KeyState.h"
#include "decor/DecorTypes.h"
#include "platform/PlatformTextInput.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "text/decor/TextHost.h"
#include "widget/CDecorEdit.h"

#include <random>

namespace {
constexpr int32_t kBack = 8;
constexpr int32_t kReturnKey = 13;
constexpr int32_t kControlKey = 17;
constexpr int32_t kEndKey = 35, kHomeKey = 36, kLeftArrow = 37, kRightArrow = 39, kDeleteKey = 46;

// Edit "e" of 300 x 40 at (100, 100) with a Caret child.
std::string OneEdit(const std::string& keys) {
    return ProbeClass("Probe", "OnEdit_", "e", {"Focus", "UnFocus", "Begin", "End"}) +
           "method Main() {\n"
           "    CreateEdit(name = \"e\", x = 100, y = 100, w = 300, h = 40, class = @Probe()" +
           (keys.empty() ? "" : ", " + keys) +
           ");\n"
           "    CreateColor(name = \"e/Caret\", w = 2, h = 30, color = #000000FF);\n"
           "    Enter(to = \"e\");\n    Enter(to = \"e/Caret\");\n"
           "}\n";
}

class EditTest : public CControlSceneTest {
protected:
    void SetUp() override {
        CControlSceneTest::SetUp();
        ResetTextInputForTests();
    }
    void TearDown() override {
        CControlSceneTest::TearDown();
        ResetTextInputForTests();
    }
    CDecorEdit* Edit() { return dynamic_cast<CDecorEdit*>(Find("e")); }
    int32_t Items() { return Edit()->GetText() ? Edit()->GetText()->GetItemCount() : -1; }
    // What the desktop's input method hands over, as the window hears it.
    void Type(const std::u8string& utf8) {
        for (const CTextInputMessage& m : MapTextInput(std::string(utf8.begin(), utf8.end())))
            Send(m.message, m.wParam, m.lParam);
    }
    // Ctrl+A, then Backspace.
    void ClearAll() {
        SetAsyncKeyDown(kControlKey, true);
        Key('A');
        SetAsyncKeyDown(kControlKey, false);
        Key(kBack);
    }
    // The characters, pictures and line breaks before the caret.
    int32_t UnitsBeforeCaret() {
        const CDynamicTokenList& tokens = Edit()->GetText()->GetTokens();
        const int32_t end = Edit()->GetCaretIndex() + (Edit()->IsCaretAfter() ? 1 : 0);
        int32_t units = 0;
        for (int32_t i = 0; i < end && i < static_cast<int32_t>(tokens.size()); ++i) {
            units += IsDynamicItem(tokens[i]->Kind()) || tokens[i]->Kind() == EDynamicToken::LineBreak;
        }
        return units;
    }
    void ClickIn() {
        Move(150, 110);
        Down(150, 110);
        Up(150, 110);
    }
};
} // namespace

TEST_F(EditTest, TypedPunctuationIsEscapedUnlessTheFieldTakesMarkup) {
    Start(OneEdit(""));
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Edit()->GetClassId(), kClassEdit);
    ClickIn();
    EXPECT_EQ(trace.Take(), (Lines{"e Focus", "e Begin"}));
    ASSERT_TRUE(Edit()->IsEditing());
    EXPECT_TRUE(IsTextInputOn());
    EXPECT_TRUE(IsInputContextAttached());
    for (char c : std::string("a&b")) Send(WM_CHAR, static_cast<unsigned char>(c));
    EXPECT_EQ(Items(), 3); // the ampersand shows as a character
    // After each character the caret stands after it, where text goes in.
    EXPECT_EQ(UnitsBeforeCaret(), 3);
    EXPECT_TRUE(Edit()->IsCaretAfter());
}

TEST_F(EditTest, MarkupInputTakesTheAmpersandAsAnEscape) {
    Start(OneEdit("tag = true"));
    ClickIn();
    for (char c : std::string("a&b")) Send(WM_CHAR, static_cast<unsigned char>(c));
    EXPECT_LT(Items(), 3);
}

// Whatever is typed into a field that takes markup never opens a tag or a
// reading (the markup reader would end the game on it); "&" escapes still
// work, and a lone one at the end cannot swallow the next key's escape.
TEST_F(EditTest, TypingIntoAMarkupFieldNeverOpensATag) {
    Start(OneEdit("tag = true"));
    ClickIn();
    struct Case {
        std::string keys;
        int32_t items;
    };
    const Case cases[] = {
        {"<", 1}, {"a<b", 3}, {"(x", 2}, {"<i>x</i>", 8}, {"&<", 1}, {"&&<", 1}, {"&(<", 2},
    };
    for (const Case& c : cases) {
        ClearAll();
        for (char k : c.keys) Send(WM_CHAR, static_cast<unsigned char>(k));
        EXPECT_EQ(Items(), c.items) << c.keys;
    }
    // The same through the input method's result strings, in one piece.
    ClearAll();
    Type(u8"<b>日&");
    Type(u8"<(");
    EXPECT_EQ(Items(), 6);
}

TEST_F(EditTest, JapaneseBackspaceAndEnter) {
    Start(OneEdit(""));
    ClickIn();
    trace.Take();
    Type(u8"日本");
    Type(u8"a");
    EXPECT_EQ(Items(), 3);
    Key(kBack); // one character, not the whole name
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(UnitsBeforeCaret(), 2);
    Type(u8"語");
    Key(kReturnKey); // without `break` Enter ends editing
    EXPECT_FALSE(Edit()->IsEditing());
    EXPECT_FALSE(IsTextInputOn());
    EXPECT_FALSE(IsInputContextAttached());
    EXPECT_EQ(Items(), 3);
    EXPECT_EQ(trace.Take(), (Lines{"e End"}));
}

TEST_F(EditTest, EnterWithBreakStartsALine) {
    Start(OneEdit("break = true"));
    ClickIn();
    Type(u8"a");
    Key(kReturnKey);
    Type(u8"b");
    EXPECT_TRUE(Edit()->IsEditing());
    EXPECT_EQ(Edit()->GetText()->GetLineCount(), 2);
}

TEST_F(EditTest, ClicksOutsideEndEditingAndAreConsumedOnlyThen) {
    Start(OneEdit(""));
    EXPECT_EQ(Down(600, 600), 0); // not editing: the click is not the field's
    Up(600, 600);
    ClickIn();
    trace.Take();
    Move(600, 600);
    EXPECT_EQ(Down(600, 600), 1);
    Up(600, 600);
    EXPECT_FALSE(Edit()->IsEditing());
    EXPECT_EQ(trace.Take(), (Lines{"e End", "e UnFocus"}));
}

TEST_F(EditTest, WithoutImeOnlySingleByteCharactersArrive) {
    Start(OneEdit("ime = false"));
    ClickIn();
    EXPECT_TRUE(Edit()->IsEditing());
    EXPECT_FALSE(IsInputContextAttached());
    Type(u8"日本");
    Type(u8"x");
    EXPECT_EQ(Items(), 1);
}

// Random keys against a plain model of the field: a list of characters, the
// caret between them and the Ctrl+A selection. Typing goes in at the caret,
// Backspace and Delete take one character, Ctrl+A then a key replaces all.
TEST_F(EditTest, KeysEditAtTheCaretLikeAPlainModel) {
    Start(OneEdit(""));
    ClickIn();
    std::vector<std::string> model;
    size_t caret = 0;
    bool all = false;
    std::mt19937 random(75);
    const std::string typed[] = {"a", "b", "&", "z"};
    for (int step = 0; step < 400; ++step) {
        const int op = static_cast<int>(random() % 9);
        std::string what;
        switch (op) {
        case 0: case 1: case 2: {
            const std::string& c = typed[random() % 4];
            what = "type " + c;
            Send(WM_CHAR, static_cast<unsigned char>(c[0]));
            if (all) model.clear(), caret = 0, all = false;
            model.insert(model.begin() + static_cast<ptrdiff_t>(caret), c);
            ++caret;
            break;
        }
        case 3:
            what = "back";
            Key(kBack);
            if (all) model.clear(), caret = 0, all = false;
            else if (caret > 0) model.erase(model.begin() + static_cast<ptrdiff_t>(--caret));
            break;
        case 4:
            what = "delete";
            Key(kDeleteKey);
            if (all) model.clear(), caret = 0, all = false;
            else if (caret < model.size()) model.erase(model.begin() + static_cast<ptrdiff_t>(caret));
            break;
        case 5:
            what = "left";
            Key(kLeftArrow);
            all = false;
            if (caret > 0) --caret;
            break;
        case 6:
            what = "right";
            Key(kRightArrow);
            all = false;
            if (caret < model.size()) ++caret;
            break;
        case 7:
            what = random() % 2 ? "home" : "end";
            Key(what == "home" ? kHomeKey : kEndKey);
            all = false;
            caret = what == "home" ? 0 : model.size();
            break;
        default:
            what = "ctrl+a";
            SetAsyncKeyDown(kControlKey, true);
            Key('A');
            SetAsyncKeyDown(kControlKey, false);
            caret = model.size();
            all = !model.empty();
            break;
        }
        std::string want;
        for (const std::string& c : model) want += c == "&" ? "&&" : c;
        std::string shown;
        CTextRecordOptions options;
        Edit()->GetText()->WriteAllMarkup(shown, options);
        ASSERT_EQ(shown, want) << "step " << step << " " << what;
        ASSERT_EQ(UnitsBeforeCaret(), static_cast<int32_t>(caret)) << "step " << step << " " << what;
        ASSERT_EQ(Edit()->IsAllSelected(), all) << "step " << step << " " << what;
    }
}

// The caret child is drawn where the next character goes: after the typed
// text, and back with the caret keys.
TEST_F(EditTest, TheCaretIsDrawnWhereTextGoesIn) {
    Start(OneEdit(""));
    ClickIn();
    const double start = Find("e/Caret")->GetX();
    Type(u8"日本");
    const double afterTwo = Find("e/Caret")->GetX();
    EXPECT_GT(afterTwo, start);
    Key(kLeftArrow);
    const double afterOne = Find("e/Caret")->GetX();
    EXPECT_GT(afterOne, start);
    EXPECT_LT(afterOne, afterTwo);
    Type(u8"a"); // in the middle
    EXPECT_EQ(UnitsBeforeCaret(), 2);
    std::string shown;
    Edit()->GetText()->WriteAllMarkup(shown, CTextRecordOptions());
    EXPECT_EQ(shown, "日a本");
    Key(kHomeKey);
    EXPECT_EQ(Find("e/Caret")->GetX(), start);
}

TEST_F(EditTest, EnterWithBreakGoesInAtTheCaretAndBackspaceJoinsTheLines) {
    Start(OneEdit("break = true"));
    ClickIn();
    Type(u8"ab");
    Key(kLeftArrow);
    Key(kReturnKey);
    EXPECT_EQ(Edit()->GetText()->GetLineCount(), 2);
    Key(kBack);
    EXPECT_EQ(Edit()->GetText()->GetLineCount(), 1);
    EXPECT_EQ(Items(), 2);
}
