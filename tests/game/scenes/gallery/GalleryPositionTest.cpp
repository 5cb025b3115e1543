#include "core/CBinaryStream.h"
#include "core/Timing.h"
#include "game/campaign/CShareData.h"
#include "game/campaign/UserFileCodec.h"
#include "game/scenes/gallery/CGalleryScene.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A share file whose body is the data's, changed by `patch` before it is
// sealed.
template <class Patch>
std::vector<uint8_t> ShareFileWith(CShareData& data, Patch patch, int32_t version = CShareData::kVersion) {
    std::vector<uint8_t> body(4);
    {
        CBinaryStream stream(true, &body);
        data.SerializeBody(stream, version);
    }
    patch(body);
    const uint32_t key = SealBlock(EScrambler::kShare, body);
    std::vector<uint8_t> bytes;
    CBinaryStream stream(true, &bytes);
    stream.WriteBytes("QK01SHAR", 8);
    auto length = static_cast<int32_t>(body.size());
    uint32_t word = key;
    stream.Transfer(version).Transfer(length).Transfer(word);
    stream.WriteBytes(body.data(), static_cast<int64_t>(body.size()));
    return bytes;
}

void PutInt(std::vector<uint8_t>& body, size_t fromEnd, int32_t value) {
    std::memcpy(body.data() + body.size() - fromEnd, &value, 4);
}

TEST(GalleryPositionTest, TheRememberedPositionRoundTripsThroughTheShareFile) {
    CShareData data;
    data.screens.galleryHead = {2, 0};
    data.screens.gallerySections = {3};
    data.screens.galleryTail = {4, 5, 6};
    CShareData read;
    ASSERT_EQ(ReadShareData(read, BuildShareData(data)), ShareDataCode::kOk);
    EXPECT_EQ(read.screens, data.screens);
}

TEST(GalleryPositionTest, HostileTailsAreRefusedOrRepairedQuickly) {
    // The record is the last 28 bytes: version, mode, group, the one
    // group's page, then three pages.
    const uint32_t started = GetTimeMs();
    CShareData data;
    CShareData read;
    const auto cut = ShareFileWith(data, [](std::vector<uint8_t>& body) { body.resize(body.size() - 6); });
    EXPECT_EQ(ReadShareData(read, cut), ShareDataCode::kCut);

    const auto huge = ShareFileWith(data, [](std::vector<uint8_t>& body) {
        PutInt(body, 24, 0x7FFFFFFF); // mode
        PutInt(body, 20, 0x7FFFFFFF); // group
        PutInt(body, 16, -5);
        PutInt(body, 12, 0x7FFFFFFF);
    });
    ASSERT_EQ(ReadShareData(read, huge), ShareDataCode::kOk);
    EXPECT_EQ(read.screens.galleryHead[1], 0x7FFFFFFF);
    EXPECT_EQ(read.screens.gallerySections.size(), 1u);
    RepairGalleryPosition(read.screens, {2}, {3, 1, 1});
    EXPECT_EQ(read.screens.galleryHead, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(read.screens.gallerySections, std::vector<int32_t>{1});
    EXPECT_EQ(read.screens.galleryTail, (std::array<int32_t, 3>{1, 1, 1}));

    // Another version of the record: the gallery starts from the beginning.
    data.screens.galleryHead = {2, 0};
    const auto other = ShareFileWith(data, [](std::vector<uint8_t>& body) { PutInt(body, 28, 101); });
    ASSERT_EQ(ReadShareData(read, other), ShareDataCode::kOk);
    EXPECT_EQ(read.screens.galleryHead[0], 0);
    EXPECT_LT(GetTimeMs() - started, 1000u);
}

TEST(GalleryPositionTest, TheHerosGivenNameIsKeptForReplaysAndABadOneIsDropped) {
    // Each name stored, then read back: what a replayed scene calls the hero.
    const struct {
        std::string stored;
        int32_t version;
        std::string replayed;
    } cases[] = {
        {"ハヤテ", CShareData::kVersion, "ハヤテ"},
        {"Ｋｅｉ  ", CShareData::kVersion, "Ｋｅｉ  "},
        {"", CShareData::kVersion, "主人公"},
        {"ハヤテ", 103, "主人公"},                               // written before the name was kept
        {"九文字ある名前でした", CShareData::kVersion, "主人公"}, // longer than the name box takes
        {"a\x01b", CShareData::kVersion, "主人公"},
        {"\x81", CShareData::kVersion, "主人公"},
        {std::string(200, 'x'), CShareData::kVersion, "主人公"},
    };
    for (const auto& c : cases) {
        CShareData data;
        data.heroName = c.stored;
        data.screens.galleryTail = {4, 5, 6};
        CShareData read;
        read.heroName = "前の名";
        ASSERT_EQ(ReadShareData(read, ShareFileWith(data, [](std::vector<uint8_t>&) {}, c.version)), ShareDataCode::kOk)
            << c.stored;
        EXPECT_EQ(read.ReplayHeroName(), c.replayed) << c.stored;
        // What follows the name still reads in its place.
        EXPECT_EQ(read.screens.galleryTail, data.screens.galleryTail) << c.stored;
    }
}

} // namespace
