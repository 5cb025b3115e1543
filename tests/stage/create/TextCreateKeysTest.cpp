/*
 * Turns the raw keys of a text Create statement into checked values and into a text prototype,
 * without compiling a script. ResetTextCreateKeys comes first and fills in the defaults of a
 * script version; a test then changes a few keys. ConvertTextCreateKeys reads the words into
 * codes, sizes and lists or raises a numbered error, while BuildTextPrototype makes a CDecorText
 * from the same keys. The version is handed to each step, since it selects the defaults and also
 * which alignment keys are read.
 */
#include "graphics/text/CFontTagAttributes.h"
#include "stage/create/TextCreateKeys.h"
#include "script/value/CBuiltinFunction.h"
#include "text/decor/TextDecorTestSupport.h"

#include <gtest/gtest.h>

namespace {
// The fault of converting keys changed by `change`, or "ok".
std::string Convert(int32_t version, const std::function<void(CTextCreateKeys&)>& change,
                    CTextCreateValues* out = nullptr) {
    CTextCreateKeys keys;
    // Has to come before the change, which overrides single defaults.
    ResetTextCreateKeys(keys, version);
    change(keys);
    CTextCreateValues values;
    const std::string codes = BoxCodes([&] { ConvertTextCreateKeys(keys, version, "Script", values); });
    // Copied after an error as well, so callers that read the values first assert that the result
    // is "ok".
    if (out) *out = values;
    return codes;
}
} // namespace

TEST(TextCreateKeys, WordsAndTheirFaults) {
    struct Case {
        int32_t version;
        // Alters the default keys just enough to reach one check.
        std::function<void(CTextCreateKeys&)> change;
        const char* codes;
    };
    // Version 604 reads the four separate alignment keys, and 599 reads hAlign and vAlign. In 599
    // the direction also picks the line: a bad hAlign gives 315 when horizontal and 333 when
    // vertical. The last row shows that the defaults themselves convert without an error.
    const Case cases[] = {
        {604, [](CTextCreateKeys& k) { k.rubyTiming = "Later"; }, "20571-133"},
        {604, [](CTextCreateKeys& k) { k.logBracket = "Brace"; }, "20571-155"},
        {604, [](CTextCreateKeys& k) { k.lineAlignH = "Top"; }, "20571-180"},
        {604, [](CTextCreateKeys& k) { k.lineAlignV = "Left"; }, "20571-188"},
        {604, [](CTextCreateKeys& k) { k.charAlignH = "Top"; }, "20571-195"},
        {604, [](CTextCreateKeys& k) { k.charAlignV = "Left"; }, "20571-202"},
        {599, [](CTextCreateKeys& k) { k.hAlign = "Top"; }, "20571-315"},
        {599, [](CTextCreateKeys& k) { k.vAlign = "Left"; }, "20571-323"},
        {599, [](CTextCreateKeys& k) { k.direction = "Vertical", k.hAlign = "Top"; }, "20571-333"},
        {599, [](CTextCreateKeys& k) { k.direction = "Vertical", k.vAlign = "Left"; }, "20571-341"},
        {604, [](CTextCreateKeys& k) { k.direction = "Horizontal"; }, "20571-446"},
        {604, [](CTextCreateKeys& k) { k.w = MakeStringVariant("Wide"); }, "20571-463"},
        {604, [](CTextCreateKeys& k) { k.w = MakeBoolVariant(true); }, "20571-467"},
        {604, [](CTextCreateKeys& k) { k.h = MakeStringVariant("Tall"); }, "20571-481"},
        {604, [](CTextCreateKeys& k) { k.h = MakeBoolVariant(true); }, "20571-485"},
        {604, [](CTextCreateKeys&) {}, "ok"},
    };
    // The expected code doubles as the message, as it differs from row to row.
    for (const Case& c : cases) EXPECT_EQ(Convert(c.version, c.change), c.codes) << c.codes;
}

TEST(TextCreateKeys, SizesAlignmentsAndLists) {
    CTextCreateValues v;
    // An int width fixes the wrap because the default direction is horizontal; the height in the
    // next call does not run along the lines and leaves it off.
    ASSERT_EQ(Convert(604, [](CTextCreateKeys& k) { k.w = MakeIntVariant(300); }, &v), "ok");
    EXPECT_EQ(v.width, 300);
    EXPECT_TRUE(v.fixedWrap);
    ASSERT_EQ(Convert(604, [](CTextCreateKeys& k) { k.h = MakeIntVariant(300); }, &v), "ok");
    EXPECT_FALSE(v.fixedWrap);
    ASSERT_EQ(Convert(599, [](CTextCreateKeys& k) { k.vAlign = "JustFit"; }, &v), "ok");
    EXPECT_EQ(v.charAlignV, 2);
    // Vertical swaps the roles: vAlign goes to the lines, where "JustFit" is 5, and hAlign to the
    // characters, where "Center" is 2. In the horizontal call before it, the same "JustFit" became
    // character code 2.
    ASSERT_EQ(Convert(599, [](CTextCreateKeys& k) { k.direction = "Vertical", k.vAlign = "JustFit", k.hAlign = "Center"; }, &v),
              "ok");
    EXPECT_EQ(v.lineAlignV, 5);
    EXPECT_EQ(v.charAlignH, 2);
    EXPECT_FALSE(v.horizontal);
    // The id list splits at commas and drops the blanks.
    ASSERT_EQ(Convert(604, [](CTextCreateKeys& k) { k.id = "a, b,c"; k.logBracket = "DQuote"; }, &v), "ok");
    EXPECT_EQ(v.logIds, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(v.logBracket, 8);

    // Looks at the older defaults straight after the reset, with no conversion in between.
    CTextCreateKeys old;
    ResetTextCreateKeys(old, 599);
    EXPECT_EQ(old.lineMin, 16);
    EXPECT_TRUE(old.rubyBreak);
    EXPECT_FALSE(old.rubyEffect);
    EXPECT_EQ(old.logBracket, "Key");
}

TEST(TextCreateKeys, PrototypeTakesTheKeysInOrder) {
    CTextCreateKeys keys;
    ResetTextCreateKeys(keys, 604);
    keys.text = "abc";
    keys.w = MakeIntVariant(200);
    keys.baseSize = 20;
    keys.baseInterval = -30;
    keys.baseSpeed = 150;
    // Below the range on purpose: the prototype holds 0.
    keys.longWait = -1;
    keys.forbidHead = "。、";
    keys.voiceVolume = 50;
    CFontTagAttributes style;
    style.size = 30;
    // Size and effect are marked as given. Speed and interval are not, so their values below come
    // from baseSpeed and baseInterval.
    style.SetGiven(EStyleField::Size);
    style.effect = 4;
    style.SetGiven(EStyleField::Effect);
    // The prototype belongs to the caller, and the unique_ptr frees it.
    std::unique_ptr<CDecorText> decor(BuildTextPrototype(keys, 604, &style, CPath("Script\\Main.txt"), ""));
    EXPECT_EQ(decor->text, "abc");
    EXPECT_EQ(decor->width, 200);
    EXPECT_TRUE(decor->fixedWrap);
    EXPECT_EQ(decor->baseStyle.size, 30) << "the named style wins over base_size";
    // The style replaces the size in baseStyle alone; baseSize keeps the 20 of the key.
    EXPECT_EQ(decor->baseSize, 20);
    EXPECT_EQ(decor->baseStyle.effect, 4);
    EXPECT_EQ(decor->baseStyle.interval, 0) << "negative intervals are clamped";
    EXPECT_EQ(decor->baseStyle.speed, 150);
    EXPECT_EQ(decor->longWait, 0);
    // Counts the two characters, not their bytes.
    EXPECT_EQ(decor->forbidHead.size(), 2u);
    // The key is a percentage and the decor stores a fraction: 50 becomes 0.5.
    EXPECT_FLOAT_EQ(decor->voiceVolume, 0.5f);
    // The old set puts text_base in front.
    keys.textBase = "<B>";
    // The keys still come from the 604 reset, so it is the version passed here that puts text_base
    // in front. The null pointer stands for no named style.
    std::unique_ptr<CDecorText> old(BuildTextPrototype(keys, 599, nullptr, CPath(), ""));
    EXPECT_EQ(old->text, "<B>abc");
}
