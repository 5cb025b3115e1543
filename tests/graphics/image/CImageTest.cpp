/*
 * Pins down CImage's memory layout, size limits, fills, copies, moves and clipboard codes, and
 * then the colour helpers that change a value in place. Failures come in two kinds: a size that is
 * not positive shows a fatal box and throws, while an oversized picture or an empty one is
 * answered with a return code.
 */
#include "core/CException.h"
#include "graphics/image/CImage.h"
#include "graphics/image/ImageColor.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

TEST(CImage, CreateLaysOutZeroedAlignedRows) {
    CImage picture;
    picture.SetUseDibSection(true);
    ASSERT_EQ(picture.Create(3, 2), 0);
    EXPECT_TRUE(picture.IsCreated());
    // The pitch is in bytes: 3 pixels of 4 bytes with no padding after the row.
    EXPECT_EQ(picture.GetPitch(), 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(picture.GetPixels()) % CImage::kImageAlignment, 0u);
    EXPECT_EQ(picture.GetRow(1), picture.GetPixels() + 3);
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) EXPECT_EQ(picture.GetPixels()[i], 0u);
    // Starting from -1 makes an output that GetSize leaves unwritten show up.
    int w = -1, h = -1;
    picture.GetSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    // Free treats the two flags differently: alpha significance is reset with the pixels, while
    // the DIB section choice survives for the next Create.
    picture.SetAlphaSignificant(true);
    picture.Free();
    EXPECT_FALSE(picture.IsCreated());
    EXPECT_FALSE(picture.IsAlphaSignificant());
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetPitch(), 0);
    EXPECT_EQ(picture.GetPixels(), nullptr);
    EXPECT_TRUE(picture.UsesDibSection());
    picture.GetSize(w, h);
    EXPECT_EQ(w + h, 0);
}

TEST(CImage, NonPositiveSizeIsFatal) {
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, -1}}) {
        // A new script for each size keeps the box count at one per case.
        CMessageBoxScript boxes;
        CImage picture;
        EXPECT_THROW((void)picture.Create(w, h), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "Internal Error");
        EXPECT_NE(boxes.Shown()[0].text.find("-10011-96 "), std::string::npos);
        EXPECT_FALSE(picture.IsCreated());
    }
}

TEST(CImage, SizesBeyondTheFixedPointRangeAreRefused) {
    struct Case { int w, h; bool valid; };
    // Two limits apply: a side may be at most 32767, and the bytes must fit a signed 32-bit
    // number. 23171 x 23170 x 4 is 2147488280, just over 2147483647, although both sides are
    // allowed.
    const Case cases[] = {
        {1, 1, true},          {32767, 1, true},      {1, 32767, true},   {32768, 1, false},
        {1, 32768, false},     {32767, 32767, false}, {23170, 23170, true}, // 2 147 395 600 bytes
        {23171, 23170, false}, {0x7FFFFFFF, 0x7FFFFFFF, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CImage::IsValidSize(c.w, c.h), c.valid) << c.w << "x" << c.h;
    CImage picture;
    // The picture starts out valid, so the checks below show that a refused Create also drops the
    // earlier pixels.
    ASSERT_EQ(picture.Create(2, 2), 0);
    EXPECT_EQ(picture.Create(40000, 2), CImage::kCreateTooLarge);
    EXPECT_FALSE(picture.HasPixels());
    EXPECT_FALSE(picture.IsCreated());
}

TEST(CImage, FillCopyAndMove) {
    CImage picture;
    ASSERT_EQ(picture.CreateFilled(2, 2, 0xFF00FF00u), 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(picture.GetPixels()[i], 0xFF00FF00u);
    EXPECT_FALSE(picture.IsAlphaSignificant());

    ASSERT_EQ(picture.Create(4, 3), 0);
    EXPECT_EQ(picture.FillRect(1, 1, 3, 1, 7), 0); // top == bottom: nothing
    EXPECT_EQ(picture.FillRect(1, 1, 3, 2, 7), 0);
    EXPECT_EQ(picture.FillRect(-5, 2, 99, 99, 9), 0); // clipped to the picture
    // Right and bottom edges are exclusive: the second fill covers columns 1 and 2 of row 1,
    // indexes 5 and 6, and the clipped third fill covers the whole of row 2.
    const uint32_t want[12] = {0, 0, 0, 0, 0, 7, 7, 0, 9, 9, 9, 9};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(picture.GetPixels()[i], want[i]) << i;

    picture.SetAlphaSignificant(true);
    CImage copy;
    ASSERT_EQ(copy.CopyFrom(picture), 0);
    EXPECT_TRUE(copy.IsAlphaSignificant());
    EXPECT_NE(copy.GetPixels(), picture.GetPixels());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(copy.GetPixels()[i], want[i]);

    CImage moved(std::move(copy));
    EXPECT_FALSE(copy.HasPixels());
    EXPECT_EQ(moved.GetWidth(), 4);
    EXPECT_EQ(moved.GetPixels()[5], 7u);

    CImage empty;
    EXPECT_EQ(empty.FillRect(0x1234), 1);
    EXPECT_EQ(empty.FillRect(0, 0, 1, 1, 0x1234), 1);
    // Copying from an empty picture fails and also empties the target, which held 4x3 pixels until
    // now.
    EXPECT_EQ(moved.CopyFrom(empty), 1);
    EXPECT_FALSE(moved.HasPixels());
}

TEST(CImage, ClipboardHoldsNoPictures) {
    CImage picture;
    ASSERT_EQ(picture.Create(5, 1), 0);
    EXPECT_EQ(picture.CopyToClipboard(), 1);
    picture.SetUseDibSection(true);
    ASSERT_EQ(picture.Create(5, 1), 0);
    // The code tells the two kinds of picture apart: 1 without a DIB section, 2 with one.
    EXPECT_EQ(picture.CopyToClipboard(), 2);
}

TEST(ImageColor, Helpers) {
    uint32_t c = 0x40A0A0A0u;
    ColorAddSaturate(0x00808080u, c);
    EXPECT_EQ(c, 0x40FFFFFFu);
    c = 0x80FF8000u;
    ColorModulate(c, 0x80808080u);
    // The product is divided by 255, not 256: 0xFF times 0x80 stays 0x80, where a shift by 8 would
    // give 0x7F. Alpha is multiplied as well, unlike in the RGB variant below.
    EXPECT_EQ(c, 0x40804000u);
    c = 0x80FF8000u;
    ColorModulateRGB(c, 0x00808080u);
    EXPECT_EQ(c, 0x80804000u);
    c = 0x11FF6401u;
    ColorScale(0.5, c);
    // Results are cut, not rounded: 255 becomes 127 and 1 becomes 0. Alpha keeps its 0x11.
    EXPECT_EQ(c, 0x117F3200u);

    double v = -1;
    ClampDouble(0, 1, v);
    EXPECT_EQ(v, 0);
    v = 2;
    ClampDouble(0, 1, v);
    EXPECT_EQ(v, 1);
    // Ordered comparisons with NaN are false, so it passes through the clamp instead of turning
    // into a bound.
    v = NAN;
    ClampDouble(0, 1, v);
    EXPECT_TRUE(std::isnan(v));
}
