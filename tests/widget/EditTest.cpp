// Edit fields on a real stage: typed characters with and without markup,
// Japanese result strings, Backspace, Enter with and without `break`,
// clicks inside and outside, and the input context while editing.
#include "ControlProbes.h"

#include "decor/DecorTypes.h"
#include "platform/PlatformTextInput.h"
#include "text/dynamic/CDecorDynamicText.h"
#include "widget/CDecorEdit.h"

namespace {
constexpr int32_t kBack = 8;
constexpr int32_t kReturnKey = 13;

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
    // After each character the caret stands before the first token.
    EXPECT_EQ(Edit()->GetCaretIndex(), 0);
    EXPECT_FALSE(Edit()->IsCaretAfter());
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
        Key(kBack);
        for (char k : c.keys) Send(WM_CHAR, static_cast<unsigned char>(k));
        EXPECT_EQ(Items(), c.items) << c.keys;
    }
    // The same through the input method's result strings, in one piece.
    Key(kBack);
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
    Key(kBack);
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(Edit()->GetCaretIndex(), 0);
    Type(u8"語");
    Key(kReturnKey); // without `break` Enter ends editing
    EXPECT_FALSE(Edit()->IsEditing());
    EXPECT_FALSE(IsTextInputOn());
    EXPECT_FALSE(IsInputContextAttached());
    EXPECT_EQ(Items(), 1);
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
