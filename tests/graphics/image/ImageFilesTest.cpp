#include "core/CPath.h"
#include "core/TempFolder.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/image/ImageFixtures.h"
#include "support/MessageBoxScript.h"
#include "ArchivePacker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
void MakePicture(CImage& picture, int w, int h) {
    ASSERT_EQ(picture.Create(w, h), 0);
    for (int i = 0; i < w * h; ++i) picture.GetPixels()[i] = 0x40000000u | static_cast<uint32_t>(i * 0x010203);
}
} // namespace

TEST_F(CTempFolderTest, ImageFilesSaveAndLoadByExtension) {
    const std::string dir = Base() + "save\\";
    CImage picture;
    MakePicture(picture, 6, 4);
    picture.SetAlphaSignificant(true);
    for (const char* name : {"a.BMP", "a.Png", "a.jpeg", "b.JPG"}) {
        const std::string path = dir + name;
        ASSERT_EQ(CImage::Save(path, picture), 0) << name;
        EXPECT_FALSE(std::filesystem::exists(Native(std::string("save\\") + name + ".tmp"))) << name;
        CImage back;
        back.SetUseDibSection(true);
        ASSERT_EQ(CImage::Load(path, back), 0) << name;
        EXPECT_TRUE(back.UsesDibSection());
        ASSERT_EQ(back.GetWidth() * 10 + back.GetHeight(), 64) << name;
        const bool png = std::string(name).find("ng") != std::string::npos;
        EXPECT_EQ(back.IsAlphaSignificant(), png) << name;
        // PNG keeps every byte, BMP the colour; JPEG is lossy and checked elsewhere.
        const uint32_t mask = png ? 0xFFFFFFFFu : 0xFFFFFFu;
        for (int i = 0; (png || name[2] == 'B') && i < 24; ++i)
            ASSERT_EQ(back.GetPixels()[i] & mask, picture.GetPixels()[i] & mask) << name;
        CImage size;
        ASSERT_EQ(CImage::LoadSize(path, size), 0) << name;
        EXPECT_FALSE(size.IsCreated());
        EXPECT_FALSE(size.HasPixels());
        EXPECT_EQ(size.GetWidth() * 10 + size.GetHeight(), 64) << name;
    }
    CImage other;
    EXPECT_EQ(CImage::Save(dir + "a.gif", picture), 1);
    EXPECT_EQ(CImage::Load(dir + "a.gif", other), 1);
    EXPECT_EQ(CImage::LoadSize(dir + "a.gif", other), 1);
    EXPECT_EQ(CImage::Load(dir + "missing.png", other), 2);
    // A damaged file: the reader fails and Load says 2, leaving no picture.
    WriteNative("save\\bad.png", "\x89PNG\r\n\x1a\n junk");
    EXPECT_EQ(CImage::Load(dir + "bad.png", other), 2);
    EXPECT_FALSE(other.IsCreated());
}

// A picture shipped in its folder's archive loads as the loose file did:
// the same size and pixels, for each kind the game reads.
TEST_F(CTempFolderTest, PicturesLoadFromTheirFoldersArchive) {
    CImage picture;
    MakePicture(picture, 7, 5);
    picture.SetAlphaSignificant(true);
    std::vector<CPackMember> members;
    std::vector<CImage> loose(3);
    const char* names[] = {"Face.png", "Back.BMP", "Photo.jpg"};
    // Pictures are written only into the user's folder; the archive is made
    // from those files.
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string path = Base() + "save\\" + names[i];
        ASSERT_EQ(CImage::Save(path, picture), 0) << names[i];
        ASSERT_EQ(CImage::Load(path, loose[i]), 0) << names[i];
        std::ifstream file(Native(std::string("save\\") + names[i]), std::ios::binary);
        members.push_back({names[i], std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {})});
    }
    const std::vector<uint8_t> archive = BuildArchive("Image.dat", members);
    WriteNative("Image.dat", std::string(archive.begin(), archive.end()));
    for (size_t i = 0; i < std::size(names); ++i) {
        // The member is found whatever the case of the name asked for.
        std::string asked = Base() + "image\\" + names[i];
        CImage packed;
        ASSERT_EQ(CImage::Load(asked, packed), 0) << names[i];
        ASSERT_EQ(packed.GetWidth(), loose[i].GetWidth());
        ASSERT_EQ(packed.GetHeight(), loose[i].GetHeight());
        EXPECT_EQ(packed.IsAlphaSignificant(), loose[i].IsAlphaSignificant()) << names[i];
        EXPECT_TRUE(std::equal(packed.GetPixels(), packed.GetPixels() + 35, loose[i].GetPixels())) << names[i];
        CImage size;
        ASSERT_EQ(CImage::LoadSize(asked, size), 0) << names[i];
        EXPECT_EQ(size.GetWidth() * 10 + size.GetHeight(), 75) << names[i];
    }
    CImage missing;
    EXPECT_NE(CImage::Load(Base() + "Image\\Other.png", missing), 0);
    EXPECT_FALSE(missing.IsCreated());
}

TEST_F(CTempFolderTest, ImageWritersFailWithTheirCodes) {
    CMessageBoxScript boxes; // the saving's retry questions are answered "No"
    CImage picture, empty;
    MakePicture(picture, 3, 3);
    const std::string dir = Base() + "save\\";
    EXPECT_EQ(WriteBmp(dir + "no\\x.bmp", picture), 1);
    EXPECT_EQ(WritePng(dir + "no\\x.png", picture), 5);
    EXPECT_EQ(WriteJpeg(dir + "no\\x.jpg", picture, 100), 1);
    EXPECT_EQ(WriteBmp(Base() + "outside.bmp", picture), 1); // not a user-data folder
    EXPECT_EQ(WritePng(CPath(), picture), 2);
    EXPECT_EQ(WritePng(dir + "e.png", empty), 3);
    EXPECT_EQ(WriteBmp(dir + "e.bmp", empty), 5);
    EXPECT_EQ(WriteJpeg(dir + "e.jpg", empty, 100), 2);
    EXPECT_FALSE(std::filesystem::exists(Native("outside.bmp")));
    // A rename that cannot replace its target (a folder of that name) keeps the folder.
    std::filesystem::create_directories(Native("save\\taken.bmp\\inside"));
    EXPECT_EQ(WriteBmp(dir + "taken.bmp", picture), 4);
    EXPECT_TRUE(std::filesystem::is_directory(Native("save\\taken.bmp")));
    EXPECT_FALSE(boxes.Shown().empty());
}

TEST_F(CTempFolderTest, ImageSizeOfAJpegWithLongMetadata) {
    // Two comment segments of 64 KB put the frame header past the prefix
    // the size query reads first.
    Bytes file = MakeJpeg(21, 13, 3, SmoothSamples(21, 13, 3), false);
    Bytes comments;
    for (int i = 0; i < 2; ++i) {
        comments.insert(comments.end(), {0xFF, 0xFE, 0xFF, 0xFF});
        comments.insert(comments.end(), 65533, 'c');
    }
    file.insert(file.begin() + 2, comments.begin(), comments.end());
    WriteNative("long.jpg", std::string(file.begin(), file.end()));
    CImage size;
    ASSERT_EQ(CImage::LoadSize(Base() + "long.jpg", size), 0);
    EXPECT_EQ(size.GetWidth() * 100 + size.GetHeight(), 2113);
    EXPECT_EQ(CImage::LoadSize(Base() + "missing.jpg", size), 2);
    WriteNative("empty.bmp", "");
    EXPECT_EQ(CImage::LoadSize(Base() + "empty.bmp", size), 2);
}
