/*
 * Feeds CLayeredImage with bytes built by WritePsx and checks the records, pictures and error
 * numbers that come back. SampleLayers supplies the shared input, and tests of bad input change
 * either its records before writing or the bytes afterwards. Parse takes bytes in memory and
 * answers with a code; Load takes a path and also reports a failure through the load error box.
 * IsLoadErrorQuiet is global, so the fixture clears it around each test.
 */
#include "core/CException.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CLayeredImage.h"
#include "graphics/image/ImageFixtures.h"
#include "graphics/image/PsxWriter.h"
#include "support/MessageBoxScript.h"
#include "core/ErrorBox.h"
#include "core/CPath.h"
#include "core/TempFolder.h"

#include <gtest/gtest.h>


namespace {
// Builds four records: a group start, a layer with alpha, a group end and an opaque layer. Tests
// refer to them by index, so a change of order or count here breaks the expectations below.
std::vector<CPsxLayer> SampleLayers() {
    CPsxLayer group;
    group.kind = 2;
    group.name = "背景";
    group.rect[2] = 640;
    group.blendMode = 3;
    CPsxLayer layer;
    layer.name = "sky";
    layer.rect[0] = 10, layer.rect[1] = 20, layer.rect[2] = 13, layer.rect[3] = 22;
    // Eight different non-zero values reveal a reserved block that is read shifted or only in
    // part.
    for (int i = 0; i < 8; ++i) layer.reserved[i] = static_cast<uint8_t>(i + 1);
    layer.visible = 0;
    layer.opacity = 128;
    layer.blendMode = 7;
    layer.width = 3, layer.height = 2, layer.alpha = 1;
    // Some pixels have colour under zero or partial alpha; a reader that premultiplied or cleared
    // them would no longer match.
    layer.pixels = {0xFF000001u, 0x00000002u, 0x80000003u, 0xFFFFFFFFu, 0x12345678u, 0x00FFFFFFu};
    CPsxLayer end;
    end.kind = 3;
    // The copy inherits the rectangle, opacity and blend mode; only the name, the alpha flag, the
    // size and the pixels are replaced.
    CPsxLayer opaque = layer;
    opaque.name = "";
    opaque.alpha = 0;
    opaque.width = 1, opaque.height = 1;
    opaque.pixels = {0xFFFFFFFFu};
    return {group, layer, end, opaque};
}

class CLayeredImageTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        IsLoadErrorQuiet = false;
    }
    void TearDown() override {
        IsLoadErrorQuiet = false;
        CTempFolderTest::TearDown();
    }
};
} // namespace

TEST_F(CLayeredImageTest, ReadsRecordsAndPixelsExactly) {
    CLayeredImage layered;
    // The second header value is negative to show that it is read as signed.
    ASSERT_EQ(layered.Parse(WritePsx(SampleLayers(), 100, 7, -9)), 0);
    EXPECT_EQ(layered.GetVersion(), 100);
    EXPECT_EQ(layered.GetHeaderValue1(), 7);
    EXPECT_EQ(layered.GetHeaderValue2(), -9);
    ASSERT_EQ(layered.GetCount(), 4u);

    const CLayerRecord& group = layered.GetRecord(0);
    EXPECT_EQ(group.kind, CLayerRecord::kGroupStart);
    EXPECT_EQ(group.name, "背景");
    EXPECT_EQ(group.right, 640);
    EXPECT_EQ(group.blendMode, 3);
    EXPECT_EQ(group.picture, nullptr); // the next record follows the blend mode directly

    const CLayerRecord& layer = layered.GetRecord(1);
    EXPECT_EQ(layer.name, "sky");
    // The four edges are compared as one sum, so two edges swapped with each other would not be
    // noticed here.
    EXPECT_EQ(layer.left + layer.top + layer.right + layer.bottom, 10 + 20 + 13 + 22);
    EXPECT_EQ(layer.reserved[7], 8);
    EXPECT_EQ(layer.visible, 0);
    EXPECT_EQ(layer.opacity, 128);
    EXPECT_EQ(layer.blendMode, 7);
    ASSERT_NE(layer.picture, nullptr);
    EXPECT_TRUE(layer.picture->IsAlphaSignificant());
    EXPECT_FALSE(layer.picture->UsesDibSection());
    const std::vector<uint32_t> want = SampleLayers()[1].pixels;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(layer.picture->GetPixels()[i], want[i]);

    EXPECT_EQ(layered.GetRecord(2).kind, CLayerRecord::kGroupEnd);
    // The alpha flag is the file's, even when every alpha byte is 255.
    EXPECT_FALSE(layered.GetRecord(3).picture->IsAlphaSignificant());

    // Parsing again on the same object replaces the four earlier records, and a file without
    // layers is valid.
    ASSERT_EQ(layered.Parse(WritePsx({})), 0);
    EXPECT_EQ(layered.GetCount(), 0u);
}

TEST_F(CLayeredImageTest, BadFilesGiveTheirNumbers) {
    CLayeredImage layered;
    EXPECT_EQ(layered.Parse(WritePsx(SampleLayers(), 100, 0, 0, "PSXImagf")), CLayeredImage::kParseBadMagic);
    EXPECT_EQ(layered.Parse(WritePsx(SampleLayers(), 101)), CLayeredImage::kParseBadVersion);

    // Cut inside the last record: the records before it stay, the cut one
    // without its picture.
    Bytes file = WritePsx(SampleLayers());
    // Forty bytes are taken off the end, which is enough to reach into the last record's data.
    Bytes cut(file.begin(), file.end() - 40);
    EXPECT_EQ(layered.Parse(cut), CLayeredImage::kParseTruncated);
    ASSERT_EQ(layered.GetCount(), 4u);
    EXPECT_NE(layered.GetRecord(1).picture, nullptr);
    EXPECT_EQ(layered.GetRecord(3).picture, nullptr);

    struct Case { const char* name; int32_t w, h; };
    // The sizes are checked before any pixels are read: 300 x 200 needs 240000 bytes, far more
    // than the file has, and 30000 x 30000 x 4 is beyond a signed 32-bit number. All four report a
    // bad size, not a truncated file.
    const Case sizes[] = {{"zero width", 0, 2}, {"negative height", 3, -2}, {"huge", 30000, 30000}, {"more than the file", 300, 200}};
    for (const Case& c : sizes) {
        std::vector<CPsxLayer> layers = SampleLayers();
        layers[1].width = c.w, layers[1].height = c.h;
        EXPECT_EQ(layered.Parse(WritePsx(layers)), CLayeredImage::kParseBadLayerSize) << c.name;
    }
    // A hostile count allocates nothing; the bytes run out first.
    file = WritePsx(SampleLayers());
    // In little-endian order these bytes make 0x7FFFFFFF, the largest signed 32-bit count.
    file[20] = 0xFF, file[21] = 0xFF, file[22] = 0xFF, file[23] = 0x7F;
    EXPECT_EQ(layered.Parse(file), CLayeredImage::kParseTruncated);

    const int refused = Mistreat(WritePsx(SampleLayers()), [&](const Bytes& b) { return layered.Parse(b); });
    // The refusals have to add up to the file's length in bytes, so a parser that accepts more or
    // fewer of the damaged inputs fails here.
    EXPECT_EQ(static_cast<size_t>(refused), WritePsx(SampleLayers()).size());
    layered.Clear();
    EXPECT_EQ(layered.GetCount(), 0u);
}

TEST_F(CLayeredImageTest, LoadReportsThroughTheLoadErrorBox) {
    // WriteNative takes its content as a string, so the bytes are copied into one; building it
    // from a range keeps zero bytes.
    auto write = [&](const std::string& name, const Bytes& b) { WriteNative(name, std::string(b.begin(), b.end())); };
    write("good.psx", WritePsx(SampleLayers()));
    write("bad.psx", WritePsx(SampleLayers(), 101));
    const std::string good = Base() + "good.psx", bad = Base() + "bad.psx";

    CLayeredImage layered;
    ASSERT_EQ(layered.Load(good), 0);
    EXPECT_EQ(layered.GetCount(), 4u);

    CMessageBoxScript boxes({kAnswerYes});
    // Load has its own codes: 2 for a file that was found but did not parse, 1 below for a missing
    // one. The box text carries a different number for each.
    EXPECT_EQ(layered.Load(bad), 2);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("-10069-72 [00000002]"), std::string::npos);
    // The flag outlives a load, so it is cleared to give the next one the same start as the first.
    IsLoadErrorQuiet = false;
    // The earlier script is still alive, but the newest one receives the box, so its count starts
    // from zero.
    CMessageBoxScript more({kAnswerYes});
    EXPECT_EQ(layered.Load(Base() + "missing.psx"), 1);
    ASSERT_EQ(more.Shown().size(), 1u);
    EXPECT_NE(more.Shown()[0].text.find("-10069-63 "), std::string::npos);
    IsLoadErrorQuiet = false;
    CMessageBoxScript last({kAnswerNo});
    EXPECT_THROW((void)layered.Load(bad), CException_Abort); // "No" ends the run
}
