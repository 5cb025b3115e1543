#pragma once
#include "../../core/TempFolder.h"
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "decor/DecorHooks.h"
#include "decor/DecorTestSupport.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "support/CSceneTestHost.h"
#include "support/MessageBoxScript.h"

#include <functional>
#include <string>

// A fresh base folder and picture cache for each test; pictures are written
// into the "save" folder (where the engine may write) and read from there.
class CKindsTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ResetImageCache(64u << 20);
        IsLoadErrorQuiet = false;
        InstallDecorHooks();
    }
    void TearDown() override {
        ResetImageCache(64u << 20);
        IsLoadErrorQuiet = false;
        CTempFolderTest::TearDown();
    }

    // Writes a picture of w x h whose pixel (x, y) is pixel(x, y); answers
    // its engine path ("save\\name").
    std::string WritePicture(const std::string& name, int32_t w, int32_t h,
                             const std::function<uint32_t(int32_t, int32_t)>& pixel, bool alpha = true) {
        CImage picture;
        EXPECT_EQ(picture.Create(w, h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) picture.GetRow(y)[x] = pixel(x, y);
        picture.SetAlphaSignificant(alpha);
        const std::string path = "save\\" + name;
        EXPECT_EQ(CImage::Save(path, picture), 0) << path;
        return path;
    }
    void WriteFile(const std::string& name, const std::string& bytes) { WriteNative("save\\" + name, bytes); }
};

inline uint32_t PixelAt(CSceneTestHost& host, int32_t x, int32_t y) { return host.Picture().GetRow(y)[x]; }
