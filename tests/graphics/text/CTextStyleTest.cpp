/*
 * Pins a text style's default values, the split of its fields into a font part and an effect part,
 * and the name lookup that follows the order of the field enum. Font() and Effect() give
 * assignable access to one part, so copying a part leaves the other as it was. A tag's attributes
 * hold style values together with marks saying which of them were given. ApplyFontTo and
 * ApplyEffectTo each copy just the marked fields of their own part into a target style.
 */
#include "graphics/text/CFontTagAttributes.h"
#include "graphics/text/CTextStyle.h"

#include <gtest/gtest.h>

TEST(CTextStyle, Defaults) {
    CTextStyle s;
    EXPECT_EQ(s.face, "M");
    EXPECT_EQ(s.size, 16);
    EXPECT_EQ(s.color, 0xFF000000u);
    const uint32_t zeros[] = {s.color2, s.shadow, s.rim, s.rim2, s.frame_color, s.frame2_color,
                              static_cast<uint32_t>(s.frame_blend), static_cast<uint32_t>(s.frame2_blend)};
    for (uint32_t z : zeros) EXPECT_EQ(z, 0u);
    const int32_t ones[] = {s.shadow_x, s.shadow_y, s.rim_thick, s.rim2_thick, s.frame_mode, s.frame2_mode};
    for (int32_t o : ones) EXPECT_EQ(o, 1);
    EXPECT_EQ(s.frame_thick, 2);
    EXPECT_EQ(s.frame2_thick, 2);
    EXPECT_FALSE(s.bold || s.italic || s.strike || s.under);
    EXPECT_EQ(s.effect, 1);
    EXPECT_EQ(s.interval, 100);
    EXPECT_EQ(s.speed, 200);
    EXPECT_TRUE(s.sound.IsEmpty());

    // The constructor takes size, colour and face in that order; the rest keep their defaults,
    // such as a rim thickness of 1.
    CFontStyle given(24, 0xFFFF0000u, "G");
    EXPECT_EQ(given.size, 24);
    EXPECT_EQ(given.color, 0xFFFF0000u);
    EXPECT_EQ(given.face, "G");
    EXPECT_EQ(given.rim_thick, 1);
}

TEST(CTextStyle, PartAssignmentsLeaveTheOtherPart) {
    CTextStyle a;
    a.face = "G";
    a.size = 30;
    a.under = true;
    a.effect = 5;
    a.interval = 7;
    a.speed = 9;
    a.sound = CPath("Sound\\a.ogg");

    CTextStyle fontOnly;
    fontOnly.Font() = a.Font();
    EXPECT_EQ(fontOnly.face, "G");
    EXPECT_EQ(fontOnly.size, 30);
    EXPECT_TRUE(fontOnly.under);
    EXPECT_EQ(fontOnly.effect, 1);
    EXPECT_EQ(fontOnly.interval, 100);
    EXPECT_TRUE(fontOnly.sound.IsEmpty());

    CTextStyle effectOnly;
    effectOnly.Effect() = a.Effect();
    EXPECT_EQ(effectOnly.face, "M");
    EXPECT_EQ(effectOnly.size, 16);
    EXPECT_EQ(effectOnly.effect, 5);
    EXPECT_EQ(effectOnly.speed, 9);
    EXPECT_EQ(effectOnly.sound.GetText(), "Sound\\a.ogg");
    // The sound shares one body; a self-assignment keeps it whole.
    effectOnly.Effect() = effectOnly.Effect();
    EXPECT_TRUE(effectOnly.sound.Equals(a.sound));
}

TEST(CFontTagAttributes, AppliesOnlyGivenFields) {
    CFontTagAttributes tag;
    EXPECT_FALSE(tag.IsAnyGiven());
    // Storing a value does not mark it as given. Colour and speed are set but left unmarked here,
    // so the target keeps 0xFF123456 and 200 below.
    tag.size = 40;
    tag.color = 0xFF00FF00u;
    tag.speed = 1;
    tag.SetGiven(EStyleField::Size);

    CTextStyle target;
    target.color = 0xFF123456u;
    tag.ApplyFontTo(target);
    tag.ApplyEffectTo(target);
    EXPECT_EQ(target.size, 40);
    EXPECT_EQ(target.color, 0xFF123456u);
    EXPECT_EQ(target.speed, 200);

    // The speed of 1 stored earlier is still there, so marking it is enough to have it applied
    // now.
    tag.SetGiven(EStyleField::Speed);
    tag.SetGiven(EStyleField::Under);
    tag.under = true;
    tag.sound = CPath("a.wav");
    tag.SetGiven(EStyleField::Sound);
    tag.ApplyEffectTo(target);
    EXPECT_EQ(target.speed, 1);
    EXPECT_FALSE(target.under); // a font field: only ApplyFontTo copies it
    EXPECT_EQ(target.sound.GetText(), "a.wav");
    tag.ApplyFontTo(target);
    EXPECT_TRUE(target.under);

    // Assignment must carry the marks along with the values; otherwise a copied tag would apply
    // nothing.
    CFontTagAttributes copy;
    copy = tag;
    EXPECT_TRUE(copy.IsGiven(EStyleField::Sound));
    EXPECT_FALSE(copy.IsGiven(EStyleField::Face));
    EXPECT_EQ(copy.size, 40);
}

TEST(CTextStyle, FieldNamesInRecordOrder) {
    EXPECT_EQ(FindStyleField("face"), static_cast<int>(EStyleField::Face));
    EXPECT_EQ(FindStyleField("frame2_blend"), static_cast<int>(EStyleField::Frame2Blend));
    // Font fields come first in the enum and end with Under; effect fields follow and end with
    // Sound. Moving a field across that border breaks these two checks.
    EXPECT_EQ(FindStyleField("under"), kFontFieldCount - 1);
    EXPECT_EQ(FindStyleField("sound"), kStyleFieldCount - 1);
    // The lookup is case-sensitive and answers -1 for a name it does not know.
    EXPECT_EQ(FindStyleField("Face"), -1);
    EXPECT_STREQ(StyleFieldName(EStyleField::Rim2Thick), "rim2_thick");
}
