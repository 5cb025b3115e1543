#include "graphics/image/CImage.h"
#include "graphics/image/ImageFiles.h"
#include "graphics/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

fs::path Folder(const char* name) {
    const fs::path dir = fs::current_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void MakePicture(CImage& picture, int w, int h) {
    ASSERT_EQ(picture.Create(w, h), 0);
    for (int i = 0; i < w * h; ++i) picture.GetPixels()[i] = 0x40000000u | static_cast<uint32_t>(i * 0x010203);
}
} // namespace

TEST(ImageFiles, SaveAndLoadByExtension) {
    const fs::path dir = Folder("image_files");
    CImage picture;
    MakePicture(picture, 6, 4);
    picture.SetAlphaSignificant(true);
    for (const char* name : {"a.BMP", "a.Png", "a.jpeg", "b.JPG"}) {
        const std::string path = (dir / name).string();
        ASSERT_EQ(CImage::Save(path, picture), 0) << name;
        EXPECT_FALSE(fs::exists(path + ".tmp")) << name;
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
    EXPECT_EQ(CImage::Save((dir / "a.gif").string(), picture), 1);
    EXPECT_EQ(CImage::Load((dir / "a.gif").string(), other), 1);
    EXPECT_EQ(CImage::LoadSize((dir / "a.gif").string(), other), 1);
    EXPECT_EQ(CImage::Load((dir / "missing.png").string(), other), 2);
    // A damaged file: the reader fails and Load says 2, leaving no picture.
    std::ofstream((dir / "bad.png").string(), std::ios::binary) << "\x89PNG\r\n\x1a\n junk";
    EXPECT_EQ(CImage::Load((dir / "bad.png").string(), other), 2);
    EXPECT_FALSE(other.IsCreated());
}

TEST(ImageFiles, WritersFailWithoutLeavingFiles) {
    const fs::path dir = Folder("image_writers");
    CImage picture, empty;
    MakePicture(picture, 3, 3);
    const std::string noFolder = (dir / "no" / "such.png").string();
    EXPECT_EQ(WriteBmp((dir / "no" / "x.bmp").string(), picture), 1);
    EXPECT_EQ(WritePng(noFolder, picture), 5);
    EXPECT_EQ(WriteJpeg((dir / "no" / "x.jpg").string(), picture, 100), 1);
    EXPECT_EQ(WritePng("", picture), 2);
    EXPECT_EQ(WritePng((dir / "e.png").string(), empty), 3);
    EXPECT_EQ(WriteBmp((dir / "e.bmp").string(), empty), 5);
    EXPECT_EQ(WriteJpeg((dir / "e.jpg").string(), empty, 100), 2);
    // A rename that cannot replace its target (a folder of that name) keeps
    // the folder and removes the temporary file.
    fs::create_directories(dir / "taken.bmp" / "inside");
    EXPECT_EQ(WriteBmp((dir / "taken.bmp").string(), picture), 4);
    EXPECT_TRUE(fs::is_directory(dir / "taken.bmp"));
    EXPECT_FALSE(fs::exists(dir / "taken.bmp.tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
