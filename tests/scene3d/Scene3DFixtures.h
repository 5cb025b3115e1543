#pragma once
// A base folder with a model folder holding the sample textures, where
// model files are written and read back; and the load-error answer.
#include "core/CPath.h"
#include "core/TempFolder.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CImageCache.h"
#include "graphics/image/ImageFiles.h"
#include "support/MessageBoxScript.h"

#include "ModelWriter.h"
#include "SamplePictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CModelFolderTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        ResetImageCache(64u << 20);
        for (const CSamplePicture& sample : GetSamplePictures()) {
            if (sample.name.rfind("Model\\", 0) != 0) continue;
            CImage picture;
            ASSERT_EQ(picture.Create(sample.width, sample.height), CImage::kCreateOk);
            sample.draw(picture);
            std::vector<uint8_t> bytes;
            ASSERT_EQ(EncodePng(picture, bytes), 0);
            WriteNative(sample.name, std::string(bytes.begin(), bytes.end()));
        }
    }
    void TearDown() override {
        ResetImageCache(64u << 20);
        CTempFolderTest::TearDown();
    }

    // Writes the bytes as Model\<name> and answers its engine path.
    CPath WriteModel(const std::string& name, const std::vector<uint8_t>& bytes) const {
        WriteNative("Model\\" + name, std::string(bytes.begin(), bytes.end()));
        return CPath(Base() + "Model\\" + name);
    }
    std::string ModelFolder() const { return Base() + "Model"; }
};
