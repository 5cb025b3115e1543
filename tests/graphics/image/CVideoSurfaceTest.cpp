/*
 * Checks CVideoSurface's creation, fills, colour matching and copying into a CImage, and the
 * pairing of GetDC with ReleaseDC. GetDC hands out the pixels and marks the surface as held until
 * ReleaseDC; in between, a fill is refused and a second GetDC or a Release is fatal. Bad fill
 * rectangles and failed copies give return codes, while calls in the wrong order end in a box and
 * CException_Abort.
 */
#include "core/CException.h"
#include "core/ErrorBox.h"
#include "graphics/image/CImage.h"
#include "graphics/image/CVideoSurface.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
class CVideoSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { IsAborting = false; }
    void TearDown() override { IsAborting = false; }
};

// Needs a created surface that is not already held, because it takes and gives back the hold
// itself. The pitch is used as an index into the pixels, so it counts pixels, unlike CImage's
// pitch in bytes.
uint32_t PixelAt(CVideoSurface& surface, int x, int y) {
    CSurfacePixels* p = surface.GetDC();
    const uint32_t value = p->pixels[y * p->pitch + x];
    surface.ReleaseDC();
    return value;
}
} // namespace

TEST_F(CVideoSurfaceTest, CreateFillAndMatchColor) {
    CVideoSurface surface;
    EXPECT_EQ(surface.Fill(nullptr, 0x123456), CVideoSurface::kFillNoSurface);
    EXPECT_EQ(surface.GetDC(), nullptr);
    surface.Create(5, 4, true);
    EXPECT_EQ(surface.GetWidth() * 10 + surface.GetHeight(), 54);
    EXPECT_EQ(PixelAt(surface, 4, 3), 0u);

    // A colour 0x00BBGGRR becomes the pixel 0x00RRGGBB; the top byte never survives.
    EXPECT_EQ(surface.MatchColor(0x00332211u), 0x00112233u);
    EXPECT_EQ(surface.MatchColor(0x7F332211u), 0x00112233u);

    // Right and bottom are exclusive, so (2, 3) is the last pixel filled and (3, 1) stays
    // untouched. A bottom of 4 equals the surface height and is still allowed.
    const CFrameRect inner{1, 1, 3, 4};
    EXPECT_EQ(surface.Fill(&inner, 0x00CCBBAAu), CVideoSurface::kFillOk);
    EXPECT_EQ(PixelAt(surface, 1, 1), 0x00AABBCCu);
    EXPECT_EQ(PixelAt(surface, 2, 3), 0x00AABBCCu);
    EXPECT_EQ(PixelAt(surface, 0, 1), 0u);
    EXPECT_EQ(PixelAt(surface, 3, 1), 0u);
    EXPECT_EQ(PixelAt(surface, 1, 0), 0u);

    // Fill refuses what CImage::FillRect would clip or skip: an edge below 0, a right edge of 6 on
    // a width of 5, an empty rectangle and a reversed one.
    const CFrameRect bad[] = {{-1, 0, 2, 2}, {0, 0, 6, 1}, {2, 2, 2, 3}, {3, 1, 1, 2}};
    for (const CFrameRect& r : bad) EXPECT_EQ(surface.Fill(&r, 0xFF), CVideoSurface::kFillBadRect);

    // The invalid colour reports what pixel (0, 0) holds, masked to red, green and blue.
    CSurfacePixels* p = surface.GetDC();
    p->pixels[0] = 0xFF445566u;
    EXPECT_EQ(surface.Fill(nullptr, 0), CVideoSurface::kFillBusy);
    surface.ReleaseDC();
    EXPECT_EQ(surface.MatchColor(CVideoSurface::kInvalidColour), 0x00445566u);

    surface.Release();
    EXPECT_FALSE(surface.IsCreated());
    EXPECT_EQ(surface.GetWidth() + surface.GetHeight(), 0);
}

TEST_F(CVideoSurfaceTest, CopySurfaceToImageCodes) {
    CVideoSurface surface;
    CImage picture;
    EXPECT_EQ(CVideoSurface::CopySurfaceToImage(surface, picture), CVideoSurface::kCopyNoPixels);
    surface.Create(4, 3, false);
    EXPECT_EQ(surface.Fill(nullptr, 0x000000FFu), 0);
    // The surface now has pixels but the picture has none, which gives a different code from the
    // case above.
    EXPECT_EQ(CVideoSurface::CopySurfaceToImage(surface, picture), CVideoSurface::kCopyFailed);
    // A failed copy has to give up its hold too, or the next GetDC would be fatal.
    EXPECT_FALSE(surface.IsHeld());

    // The copy is cut to the smaller picture and leaves the rest alone.
    ASSERT_EQ(picture.CreateFilled(3, 5, 0xFF010203u), 0);
    // A 4x3 surface and a 3x5 picture overlap in 3x3 pixels, so (2, 2) is the last one written and
    // row 3 keeps its fill. The colour 0x000000FF is red and arrives as 0x00FF0000.
    EXPECT_EQ(CVideoSurface::CopySurfaceToImage(surface, picture), CVideoSurface::kCopyOk);
    EXPECT_FALSE(surface.IsHeld());
    EXPECT_EQ(picture.GetRow(0)[0], 0x00FF0000u);
    EXPECT_EQ(picture.GetRow(2)[2], 0x00FF0000u);
    EXPECT_EQ(picture.GetRow(3)[0], 0xFF010203u);
}

TEST_F(CVideoSurfaceTest, AcquireOrderFaultsAreFatal) {
    struct CCase {
        void (*fault)(CVideoSurface&);
        const char* code;
    };
    // Each lambda captures nothing, so it converts to the plain function pointer in the table. The
    // comma operator runs its calls from left to right, so the last call is the one that fails.
    const CCase cases[] = {
        {[](CVideoSurface& s) { s.ReleaseDC(); }, "-10009-249 "},
        {[](CVideoSurface& s) { s.GetDC(), s.GetDC(); }, "-10009-241 "},
        {[](CVideoSurface& s) { s.GetDC(), s.Release(); }, "-10009-38 "},
        {[](CVideoSurface& s) { s.Create(0, 4, false); }, "-10009-201 "},
        {[](CVideoSurface& s) { s.Release(), s.MatchColor(0); }, "-10009-275 "},
    };
    for (const CCase& c : cases) {
        CMessageBoxScript boxes;
        CVideoSurface surface;
        surface.Create(2, 2, false);
        EXPECT_THROW(c.fault(surface), CException_Abort) << c.code;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.code;
        EXPECT_NE(boxes.Shown()[0].text.find(c.code), std::string::npos) << boxes.Shown()[0].text;
        // The flag is cleared so that each case starts from the same state.
        IsAborting = false;
    }
    // A surface still held when its owner goes away is simply freed.
    CVideoSurface held;
    // No script is set up for this surface: its destructor runs with the hold still taken and is
    // expected to raise no box.
    held.Create(1, 1, false);
    EXPECT_NE(held.GetDC(), nullptr);
}
