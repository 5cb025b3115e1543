/*
 * Checks the shared table of font definitions and the character pictures a definition holds. Face
 * queries accept any name until the table is marked loaded and then go by exact name, so the order
 * of adding, loading and clearing decides the results. The fixture empties the table around each
 * test so that no definition leaks into the next.
 */
#include "graphics/text/CFontManager.h"

#include <gtest/gtest.h>

namespace {

// A custom definition carries a file path and any other one a face name; the caller owns the
// result until it is moved into the manager.
std::unique_ptr<CFontDefinition> MakeDefinition(bool custom) {
    auto definition = std::make_unique<CFontDefinition>();
    definition->isCustom = custom;
    if (custom) definition->file = CPath("Font\\Title.rfn");
    else definition->face = "G";
    return definition;
}

std::unique_ptr<CCharPicture> MakePicture(int code) {
    auto picture = std::make_unique<CCharPicture>();
    picture->code = code;
    picture->picture = CPath("Font\\missing-heart.png");
    return picture;
}

struct FontTable : testing::Test {
    void SetUp() override { ClearFontDefinitions(); }
    void TearDown() override { ClearFontDefinitions(); }
};

} // namespace

TEST_F(FontTable, KnownFacesBeforeAndAfterLoading) {
    EXPECT_TRUE(IsKnownFace("anything"));
    EXPECT_FALSE(IsCustomFace("anything"));

    CFontManager& manager = CFontManager::Get();
    ASSERT_TRUE(manager.Add("Title", MakeDefinition(true)));
    ASSERT_TRUE(manager.Add("Body", MakeDefinition(false)));
    // The refused duplicate is non-custom, so Title still being custom below shows that the first
    // definition was kept.
    EXPECT_FALSE(manager.Add("Title", MakeDefinition(false)));
    EXPECT_TRUE(IsKnownFace("anything")); // not loaded yet
    manager.SetLoaded(true);
    EXPECT_FALSE(IsKnownFace("anything"));
    EXPECT_FALSE(IsKnownFace("title")); // case-sensitive
    EXPECT_TRUE(IsKnownFace("Title"));
    EXPECT_TRUE(IsCustomFace("Title"));
    EXPECT_FALSE(IsCustomFace("Body"));
    ASSERT_NE(FindFontDefinition("Body"), nullptr);
    EXPECT_EQ(FindFontDefinition("Body")->face, "G");

    // Clearing also undoes the loaded mark, so an unknown name counts as known again.
    ClearFontDefinitions();
    EXPECT_EQ(FindFontDefinition("Title"), nullptr);
    EXPECT_TRUE(IsKnownFace("anything"));
}

TEST_F(FontTable, CharPictures) {
    CFontDefinition definition;
    ASSERT_TRUE(definition.AddCharPicture(MakePicture(0x819F)));
    EXPECT_FALSE(definition.AddCharPicture(MakePicture(0x819F)));
    ASSERT_TRUE(definition.AddCharPicture(MakePicture('A')));
    EXPECT_EQ(definition.GetCharPictureCount(), 2u);
    EXPECT_EQ(definition.FindCharPicture(0x81A0), nullptr);
    EXPECT_EQ(definition.FindCharPicture(-1), nullptr);
    CCharPicture* picture = definition.FindCharPicture(0x819F);
    ASSERT_NE(picture, nullptr);
    // A picture that cannot be loaded measures 0 × 0, every time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(picture->GetImage().GetWidth(), 0);
        EXPECT_EQ(picture->GetImage().GetHeight(), 0);
    }
}
