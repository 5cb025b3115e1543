/*
 * Checks the table of text styles read from definition text, and the lookup of motion and effect
 * names. Load gives ok or the box codes, and Given lists the fields that a style has marked as
 * set. The marks matter because a value alone does not tell enough: a style that says italic =
 * false differs from one that does not mention italic, and a style takes over the marks of its
 * base.
 */
#include "core/CException.h"
#include "script/defs/CTextStyleTable.h"
#include "script/defs/DefsTestSupport.h"
#include "graphics/text/CFontTagAttributes.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

std::string Load(CTextStyleTable& table, const std::string& text) {
    // The folder System is put before paths, so the sound of the style Full becomes
    // System\Sound\type.ogg.
    return BoxCodes([&] { table.LoadText(WithCrLf(text), "System"); });
}

// The fields whose flag is set, by key name.
std::string Given(const CFontTagAttributes& style) {
    std::string out;
    // Goes through the fields by number, so the names come out in that order and not in the order
    // of the text.
    for (int i = 0; i < kStyleFieldCount; ++i) {
        if (style.IsGiven(static_cast<EStyleField>(i))) out += std::string(out.empty() ? "" : " ") + StyleFieldName(static_cast<EStyleField>(i));
    }
    return out;
}

TEST(TextStyleTable, BlocksBasesAndKeys) {
    CTextStyleTable table;
    ASSERT_EQ(Load(table, R"(// styles of the sample game
style Base { size = 20 }
style Big : Base { color = red }
style Empty { }
style Full {
    color = #fff, color2 = RGB(1, 2, 3), shadow = black, shadow_x = 2, shadow_y = -3,
    rim = blue, rim_thick = 2, rim2 = white, rim2_thick = 4, size = 28,
    bold = true, italic = false, strike = true, under = true,
    frame_mode = "Fade", frame_color = navy, frame_thick = 3, frame_blend = "Add",
    frame2_mode = "Vivid", frame2_color = teal, frame2_thick = 1, frame2_blend = "NoSuchMode",
    face = "M", effect = "Fade", speed = 150, interval = 40, sound = "Sound\\type.ogg",
    size = 30
}
)"),
              "ok");
    const CFontTagAttributes* big = table.Find("Big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->size, 20);
    EXPECT_EQ(big->color, 0xFFFF0000u);
    // size is written in Base alone, yet it counts as given in Big too.
    EXPECT_EQ(Given(*big), "size color");
    EXPECT_EQ(Given(*table.Find("Empty")), "");
    const CFontTagAttributes& full = *table.Find("Full");
    EXPECT_EQ(full.size, 30); // the last value wins
    EXPECT_EQ(full.color, 0xFFF0F0F0u);
    EXPECT_EQ(full.shadow_y, -3);
    // Fade is 2 as a frame mode but 5 as an effect, checked below: the two keys look the word up
    // in separate lists.
    EXPECT_EQ(full.frame_mode, 2);
    EXPECT_GT(full.frame_blend, 0);
    EXPECT_EQ(full.frame2_blend, 0); // an unknown blend name is no error
    EXPECT_EQ(full.effect, 5);
    EXPECT_EQ(full.sound.GetText(), "System\\Sound\\type.ogg");
    EXPECT_TRUE(full.IsGiven(EStyleField::Sound));
    // Marked as given although its value is false.
    EXPECT_TRUE(full.IsGiven(EStyleField::Italic));
    EXPECT_FALSE(full.italic);
    EXPECT_EQ(table.GetCount(), 4u);
}

TEST(TextStyleTable, FaultsShowOneBoxEach) {
    // A base has to come earlier in the text, so A : B fails even though B follows. Fade without
    // quotes fails in the literal reader, hence the 20584 code.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"style A { size = 1 } style A { }", "20667-76"},
        {"style A : B { } style B { }", "20667-134"},
        {"style A : 5 { }", "20667-130"},
        {"style 5 { }", "20667-114"},
        {"font A { }", "20667-104"},
        {"5", "20667-99"},
        {"style A size = 1 }", "20667-145"},
        {"style A { size = 1, }", "20667-163"},
        {"style A { size 1 }", "20667-168"},
        {"style A { size = 1.5 }", "20667-359"},
        {"style A { bold = 1 }", "20667-380"},
        {"style A { color = 255 }", "20667-352"},
        {"style A { face = 5 }", "20667-338"},
        {"style A { sound = 5 }", "20667-345"},
        {"style A { effect = \"fade\" }", "20667-432"},
        {"style A { effect = Fade }", "20584-382"},
        {"style A { frame_mode = \"Soft\" }", "10282-68"},
        {"style A { weight = 1 }", "20667-315"},
        {"style A { size = 1 5", "20667-330"},
        {"style A { size = 1; }", "20667-326"},
        {"style A { size = 1,", "20667-159"},
    };
    for (const auto& c : cases) {
        // A new table for each row, since the rows reuse the name A and a second style A in one
        // table is a fault.
        CTextStyleTable table;
        EXPECT_EQ(Load(table, c.text), c.want) << c.text;
    }
}

TEST(TextStyleTable, MotionNames) {
    // The place in the list gives the id, counted from 1: Normal is 1, Fade is 5 and Splash is 13.
    const char* names[] = {"Normal", "Spit",      "Bang", "Jump", "Fade",   "Shutter", "Flicker",
                           "Stretch", "OffCenter", "Rise", "Wave", "Spring", "Splash"};
    for (int id = 1; id <= 13; ++id) EXPECT_EQ(ReadTextMotion(names[id - 1]), id) << names[id - 1];
    CMessageBoxScript boxes;
    EXPECT_THROW(ReadTextMotion("normal"), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes(), "20667-432");
    EXPECT_EQ(ParseFontEffect("Vivid"), 1);
    EXPECT_EQ(ParseFontEffect("Fade"), 2);
}

} // namespace
