#include "SamplePictures.h"

#include "graphics/image/CImage.h"
#include "graphics/image/CLayeredImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

CImage Draw(void (*draw)(CImage&), int w, int h) {
    CImage picture;
    EXPECT_EQ(picture.Create(w, h), CImage::kCreateOk);
    draw(picture);
    return picture;
}

uint32_t Alpha(uint32_t argb) { return argb >> 24; }
uint32_t Blue(uint32_t argb) { return argb & 0xFF; }

TEST(SamplePictures, TheBuildListNamesEveryPicture) {
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/tools/pictures/SamplePictureList.cmake");
    std::stringstream text;
    text << in.rdbuf();
    size_t listed = 0;
    std::vector<std::string> names;
    for (const CSamplePicture& picture : GetSamplePictures()) names.push_back(picture.name);
    for (const CSampleFile& file : GetSampleFiles()) names.push_back(file.name);
    for (std::string name : names) {
        for (char& c : name) {
            if (c == '\\') c = '/';
        }
        EXPECT_NE(text.str().find("    " + name + "\n"), std::string::npos) << name;
        ++listed;
    }
    size_t lines = 0;
    for (const char* folder : {"    Image/", "    Model/", "    ZELSysMain/"}) {
        for (size_t at = text.str().find(folder); at != std::string::npos; at = text.str().find(folder, at + 1))
            ++lines;
    }
    EXPECT_EQ(lines, listed);
}

TEST(SamplePictures, RulesAreGreyRamps) {
    const CImage ramp = Draw(DrawRampRule, 256, 4);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(ramp.GetRow(2)[x], 0xFF000000u | x * 0x010101u) << x;

    const CImage radial = Draw(DrawRadialRule, 64, 36);
    EXPECT_LT(Blue(radial.GetRow(18)[32]), 8u); // centre dark
    EXPECT_GT(Blue(radial.GetRow(0)[0]), 245u); // corner light
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint32_t p = radial.GetRow(y)[x];
            ASSERT_EQ(Alpha(p), 255u);
            ASSERT_EQ((p >> 16) & 0xFF, Blue(p)); // grey
        }
    }
    // The spiral covers the whole grey range, and on a circle round the
    // centre the level climbs with the angle within an arm.
    const CImage spiral = Draw(DrawSpiralRule, 200, 200);
    uint32_t low = 255, high = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            low = std::min(low, Blue(spiral.GetRow(y)[x]));
            high = std::max(high, Blue(spiral.GetRow(y)[x]));
        }
    }
    EXPECT_LT(low, 16u);
    EXPECT_GT(high, 200u);
    EXPECT_LT(Blue(spiral.GetRow(100)[110]), Blue(spiral.GetRow(110)[100]));
}

TEST(SamplePictures, SpritesHaveSoftAlphaEdges) {
    for (auto draw : {DrawBallSprite, DrawStarSprite}) {
        const CImage sprite = Draw(draw, 64, 64);
        EXPECT_TRUE(sprite.IsAlphaSignificant());
        EXPECT_EQ(Alpha(sprite.GetRow(32)[32]), 255u); // centre opaque
        EXPECT_EQ(Alpha(sprite.GetRow(0)[0]), 0u);     // corner clear
        bool partial = false;
        for (int x = 0; x < 64; ++x) partial |= Alpha(sprite.GetRow(32)[x]) > 0 && Alpha(sprite.GetRow(32)[x]) < 255;
        EXPECT_TRUE(partial); // anti-aliased edge
    }
    const CImage card = Draw(DrawCardPicture, 64, 40);
    EXPECT_TRUE(card.IsAlphaSignificant());
    EXPECT_EQ(Alpha(card.GetRow(0)[0]), 0u);     // rounded corner clear
    EXPECT_EQ(Alpha(card.GetRow(20)[0]), 255u);  // straight edge opaque
    EXPECT_NE(card.GetRow(20)[20], card.GetRow(20)[32]); // stripes
    const CImage back = Draw(DrawTitleBackground, 32, 90);
    EXPECT_FALSE(back.IsAlphaSignificant());
    EXPECT_LT(Blue(back.GetRow(0)[0]), Blue(back.GetRow(89)[0]));
    const CImage dusk = Draw(DrawTitleDusk, 320, 180);
    EXPECT_FALSE(dusk.IsAlphaSignificant());
    // Dark sky brightening downwards, a few stars and no more.
    int stars = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) stars += Blue(dusk.GetRow(y)[x]) > 100;
    EXPECT_GT(stars, 10);
    EXPECT_LT(stars, 320 * 180 / 200);
}

} // namespace

// The effects' pictures: a texture that tiles without a seam, a palette
// that brightens from index 0 to 255, and a sheet of soft flakes.
TEST(SamplePictures, EffectPicturesTileAndRamp) {
    const CImage cloud = Draw(DrawCloudTexture, 256, 256);
    auto channelGap = [](uint32_t a, uint32_t b) {
        uint32_t gap = 0;
        for (int shift = 0; shift < 24; shift += 8)
            gap = std::max(gap, uint32_t(std::abs(int((a >> shift) & 255) - int((b >> shift) & 255))));
        return gap;
    };
    for (int i = 0; i < 256; ++i) {
        EXPECT_LE(channelGap(cloud.GetRow(i)[255], cloud.GetRow(i)[0]), 24u) << i;
        EXPECT_LE(channelGap(cloud.GetRow(255)[i], cloud.GetRow(0)[i]), 24u) << i;
    }
    const CImage sepia = Draw(DrawSepiaPalette, 256, 1);
    EXPECT_FALSE(sepia.IsAlphaSignificant());
    for (int i = 1; i < 256; ++i) {
        const uint32_t a = sepia.GetRow(0)[i - 1], b = sepia.GetRow(0)[i];
        EXPECT_LE((a >> 16 & 255) + (a >> 8 & 255) + (a & 255), (b >> 16 & 255) + (b >> 8 & 255) + (b & 255)) << i;
    }
    const CImage snow = Draw(DrawSnowSheet, 128, 192);
    EXPECT_TRUE(snow.IsAlphaSignificant());
    for (int cell = 0; cell < 6; ++cell) {
        const int x = 64 * (cell % 2), y = 64 * (cell / 2);
        EXPECT_GT(Alpha(snow.GetRow(y + 32)[x + 32]), 200u) << cell;
        EXPECT_EQ(Alpha(snow.GetRow(y)[x]), 0u) << cell;
    }
}

// The three button plates share one outline (a cross-fade between states
// keeps the edge still) and differ in colour.
TEST(SamplePictures, ButtonPlatesShareTheirOutline) {
    const CImage rest = Draw(DrawButtonPlate, 220, 56);
    const CImage lit = Draw(DrawButtonPlateLit, 220, 56);
    const CImage down = Draw(DrawButtonPlateDown, 220, 56);
    for (const CImage* plate : {&rest, &lit, &down}) {
        EXPECT_TRUE(plate->IsAlphaSignificant());
        EXPECT_EQ(Alpha(plate->GetRow(0)[0]), 0u);       // round end clear
        EXPECT_EQ(Alpha(plate->GetRow(28)[110]), 255u);  // middle opaque
        EXPECT_EQ(Alpha(plate->GetRow(28)[219]), 0u);    // past the end
    }
    for (int y = 0; y < 56; ++y) {
        for (int x = 0; x < 220; ++x) {
            ASSERT_EQ(Alpha(rest.GetRow(y)[x]), Alpha(lit.GetRow(y)[x])) << x << "," << y;
            ASSERT_EQ(Alpha(rest.GetRow(y)[x]), Alpha(down.GetRow(y)[x])) << x << "," << y;
        }
    }
    EXPECT_NE(rest.GetRow(28)[110], lit.GetRow(28)[110]);
    EXPECT_NE(rest.GetRow(28)[110], down.GetRow(28)[110]);
}

TEST(SamplePictures, TheSignIsALayeredPictureWithAHiddenLitLamp) {
    // Read back by the engine's own reader: the records in file order, the
    // lamp group around its two layers, only "On" hidden.
    CLayeredImage layers;
    ASSERT_EQ(layers.Parse(MakeSignLayers()), 0);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {CLayerRecord::kPicture, "Board"}, {CLayerRecord::kGroupEnd, ""},     {CLayerRecord::kPicture, "Off"},
        {CLayerRecord::kPicture, "On"},    {CLayerRecord::kGroupStart, "Lamp"}, {CLayerRecord::kPicture, "Frame"}};
    ASSERT_EQ(layers.GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CLayerRecord& record = layers.GetRecord(i);
        EXPECT_EQ(record.kind, expected[i].first) << i;
        EXPECT_EQ(record.name, expected[i].second) << i;
        EXPECT_EQ(record.visible, record.name == "On" ? 0 : 1) << i;
        if (record.kind != CLayerRecord::kPicture) continue;
        ASSERT_NE(record.picture, nullptr);
        EXPECT_EQ(record.right - record.left, record.picture->GetWidth());
        EXPECT_EQ(record.bottom - record.top, record.picture->GetHeight());
    }
    // The lit lamp is bright at its centre, the dark one is not.
    const CImage& off = *layers.GetRecord(2).picture;
    const CImage& on = *layers.GetRecord(3).picture;
    EXPECT_GT(on.GetRow(30)[30] & 0xFF0000u, 0xC00000u);
    EXPECT_LT(off.GetRow(30)[30] & 0xFF0000u, 0x600000u);
    EXPECT_EQ(Alpha(on.GetRow(30)[30]), 255u);
    EXPECT_EQ(Alpha(on.GetRow(0)[0]), 0u);
}

// The flags share one shape and differ in their colour: red, blue, green,
// grey and gold fields round a pale disc.
TEST(SamplePictures, FlagsShareTheirShapeAndDifferInColour) {
    const CImage red = Draw(DrawFlagRed, 48, 32);
    const CImage blue = Draw(DrawFlagBlue, 48, 32);
    const CImage green = Draw(DrawFlagGreen, 48, 32);
    const CImage grey = Draw(DrawFlagGrey, 48, 32);
    const CImage gold = Draw(DrawFlagGold, 48, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            ASSERT_EQ(Alpha(red.GetRow(y)[x]), Alpha(blue.GetRow(y)[x])) << x << "," << y;
            ASSERT_EQ(Alpha(red.GetRow(y)[x]), Alpha(grey.GetRow(y)[x])) << x << "," << y;
            ASSERT_EQ(Alpha(red.GetRow(y)[x]), Alpha(gold.GetRow(y)[x])) << x << "," << y;
        }
    }
    auto channel = [](const CImage& flag, int shift) { return flag.GetRow(10)[40] >> shift & 255; };
    EXPECT_EQ(Alpha(red.GetRow(16)[40]), 255u);
    EXPECT_GT(channel(red, 16), channel(red, 0));
    EXPECT_GT(channel(blue, 0), channel(blue, 16));
    EXPECT_GT(channel(green, 8), channel(green, 16));
    EXPECT_EQ(channel(grey, 16), channel(grey, 8));
    EXPECT_GT(channel(gold, 8), channel(gold, 0)); // gold: red over green over blue
    EXPECT_GT(channel(gold, 16), channel(gold, 8));
    EXPECT_GT(Blue(red.GetRow(16)[26]), 180u); // the pale disc
}

// The speakers' faces: clear upper corners, two dark eyes either side of a
// lit face, opaque shoulders along the bottom; the smiling hero differs from
// the plain one only below the eyes.
TEST(SamplePictures, FacesHaveEyesInALitFaceAboveTheShoulders) {
    const struct {
        const char* name;
        void (*draw)(CImage&);
    } faces[] = {{"hero", DrawHeroFace},     {"smile", DrawHeroSmile}, {"guide", DrawGuideFace},
                 {"shadow", DrawShadowFace}, {"elder", DrawElderFace}, {"archer", DrawArcherFace}};
    auto lightness = [](uint32_t argb) { return (argb >> 16 & 255) + (argb >> 8 & 255) + (argb & 255); };
    for (const auto& face : faces) {
        const CImage picture = Draw(face.draw, 128, 128);
        EXPECT_EQ(Alpha(picture.GetRow(0)[0]), 0u) << face.name;
        EXPECT_EQ(Alpha(picture.GetRow(0)[127]), 0u) << face.name;
        for (const int x : {53, 75}) {
            EXPECT_EQ(Alpha(picture.GetRow(56)[x]), 255u) << face.name;
            EXPECT_LT(lightness(picture.GetRow(56)[x]), 150u) << face.name << " eye at " << x;
        }
        EXPECT_GT(lightness(picture.GetRow(56)[64]), 450u) << face.name << " between the eyes";
        EXPECT_EQ(Alpha(picture.GetRow(126)[64]), 255u) << face.name << " shoulders";
    }
    const CImage plain = Draw(DrawHeroFace, 128, 128);
    const CImage smile = Draw(DrawHeroSmile, 128, 128);
    int changedAbove = 0, changedBelow = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            if (plain.GetRow(y)[x] == smile.GetRow(y)[x]) continue;
            ++(y < 60 ? changedAbove : changedBelow);
        }
    }
    EXPECT_EQ(changedAbove, 0);
    EXPECT_GT(changedBelow, 10);
}

// Item icons: clear corners and an opaque middle; the three herbs and the
// two blades share their outline and differ in colour.
TEST(SamplePictures, ItemIconsKeepClearCornersAndShareOutlinesByKind) {
    std::vector<CImage> icons;
    for (auto* draw : {DrawHerbIcon, DrawWildHerbIcon, DrawGoldHerbIcon, DrawBronzeSwordIcon, DrawKatanaIcon,
                       DrawArmourIcon, DrawSandalIcon, DrawMedicineBoxIcon, DrawAbacusIcon}) {
        icons.push_back(Draw(draw, 48, 48));
    }
    for (const CImage& icon : icons) {
        EXPECT_TRUE(icon.IsAlphaSignificant());
        EXPECT_EQ(Alpha(icon.GetRow(0)[47]), 0u); // the top right corner is clear
        EXPECT_EQ(Alpha(icon.GetRow(47)[47]), 0u);
        int opaque = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) opaque += Alpha(icon.GetRow(y)[x]) == 255 ? 1 : 0;
        }
        EXPECT_GT(opaque, 150);
    }
    auto sameOutline = [](const CImage& a, const CImage& b) {
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                if (Alpha(a.GetRow(y)[x]) != Alpha(b.GetRow(y)[x])) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(sameOutline(icons[0], icons[1]));
    EXPECT_TRUE(sameOutline(icons[0], icons[2]));
    EXPECT_TRUE(sameOutline(icons[3], icons[4]));
    EXPECT_FALSE(sameOutline(icons[0], icons[3]));
    EXPECT_NE(icons[0].GetRow(23)[25], icons[1].GetRow(23)[25]);
    EXPECT_NE(icons[0].GetRow(23)[25], icons[2].GetRow(23)[25]);
    EXPECT_NE(icons[3].GetRow(21)[27], icons[4].GetRow(21)[27]);
}
