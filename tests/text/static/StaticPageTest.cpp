// Pages of entries: bands, hits, drawing order, the squeeze flag, focus
// events, sizes and measuring pictures.
#include "text/static/StaticTextTestSupport.h"

#include "core/CMessageDispatcher.h"
#include "core/ErrorBox.h"

#include <gtest/gtest.h>

namespace {
// Checks pages of entries: how they are filed in bands of 1024 rows, which one answers a hit or
// the cursor, and what reaches the screen. Many entries get a rectangle from the test or show a
// small picture written by it, which makes their positions exact without regard to a font. Drawing
// tests run a frame and read single pixels; focus tests place a fake cursor and compare the orders
// the decor raised. TakeOrders empties the host's record, so a check covers only what was raised
// since the one before it.
uint32_t PixelAt(CSceneTestHost& host, int32_t x, int32_t y) { return host.Picture().GetRow(y)[x]; }

// An unknown id is recorded as a failure but null is still returned, so a caller that dereferences
// the result needs an id that exists.
CStaticEntry* Entry(CDecorStaticText& decor, uint32_t id) {
    CStaticEntry* entry = decor.FindEntry(id);
    EXPECT_NE(entry, nullptr) << id;
    return entry;
}

bool InBand(const CDecorStaticText& decor, int32_t band, uint32_t id) {
    // Looked up with find, since a band that holds no entry need not exist in the map; a missing
    // band counts as not holding the id.
    const auto it = decor.GetBands().find(band);
    if (it == decor.GetBands().end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [id](const CStaticEntry* e) { return e->id == id; });
}

TEST_F(CStaticPageTest, EntriesAreFiledUnderEveryBandTheySpan) {
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    // Bottom edges are exclusive: this one covers rows 1023 to 1042, the last row of band 0 and
    // the first rows of band 1.
    const CIntRect atEdge{0, 1023, 50, 1043};
    const CIntRect below{0, 1024, 50, 1044};
    const CIntRect tall{0, -10, 50, 3000};
    const uint32_t a = decor->AddTextEntry(0, 1023, "a", &atEdge, 0, 1, 0, 0);
    const uint32_t b = decor->AddTextEntry(0, 1024, "b", &below, 0, 2, 0, 0);
    const uint32_t c = decor->AddTextEntry(0, -10, "c", &tall, 0, 3, 0, 0);
    EXPECT_TRUE(InBand(*decor, 0, a));
    EXPECT_TRUE(InBand(*decor, 1, a)) << "its bottom reaches into band 1";
    EXPECT_FALSE(InBand(*decor, 0, b));
    EXPECT_TRUE(InBand(*decor, 1, b));
    // Rows -10 to 2999 touch four bands; 2999 / 1024 gives 2, so band 3 stays free of the entry.
    for (int32_t band : {-1, 0, 1, 2}) EXPECT_TRUE(InBand(*decor, band, c)) << band;
    EXPECT_FALSE(InBand(*decor, 3, c));
    // Bands round down and not toward zero as C++ division does: -1 / 1024 would give 0 and mix
    // the rows above the origin into band 0.
    EXPECT_EQ(CDecorStaticText::BandOf(-1), -1);
    EXPECT_EQ(CDecorStaticText::BandOf(-1024), -1);
    EXPECT_EQ(CDecorStaticText::BandOf(-1025), -2);
    EXPECT_EQ(decor->GetBounds(), (CIntRect{0, -10, 50, 3000}));
    // A rectangle of two billion pixels is kept aside instead of making a
    // band for every 1024 of them, and is still found.
    const size_t bands = decor->GetBands().size();
    const CIntRect huge{100, -1000000000, 200, 1000000000};
    decor->focusEvents = true;
    decor->AddTextEntry(100, 0, "", &huge, 0, 4, 0, 0);
    EXPECT_EQ(decor->GetBands().size(), bands);
    CFakeWindowLink window;
    // Moves the middle of the huge entry onto the screen: the cursor's row 10 becomes local row
    // 500000010, still short of the bottom edge at 1000000000.
    decor->SetPosition(0, -500000000);
    window.PointAt(150, 10);
    EXPECT_TRUE(decor->TestFocusText(false));
    // Local x 10 lies left of the entry, which starts at 100, and the other entries end far above
    // this row.
    window.PointAt(10, 10);
    EXPECT_FALSE(decor->TestFocusText(false));
    // The number is the sixth argument of AddTextEntry. The miss raised nothing, so there is one
    // order.
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:4");
}

TEST_F(CStaticPageTest, TallEntriesHitBelowTheirFirstBand) {
    const std::string red = WritePicture("tall.png", 8, 2000, 0xFFFF0000u);
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->AddImageEntry(0, 0, red, nullptr);
    const CDrawState identity;
    // The rows 1023 and 1024 stand on either side of the first band edge, and 1999 is the last row
    // of the picture.
    for (int32_t y : {0, 1023, 1024, 1500, 1999}) EXPECT_TRUE(decor->HitTestSelf(4, y, identity, false)) << y;
    // Right and bottom edges do not belong to the entry: 8 x 2000 pixels cover columns 0 to 7 and
    // rows 0 to 1999.
    EXPECT_FALSE(decor->HitTestSelf(4, 2000, identity, false));
    EXPECT_FALSE(decor->HitTestSelf(8, 100, identity, false));
}

TEST_F(CStaticPageTest, AScaledDecorDrawsTheBandsItsClipCovers) {
    const std::string red = WritePicture("red.png", 8, 8, 0xFFFF0000u);
    const std::string blue = WritePicture("blue.png", 8, 8, 0xFF0000FFu);
    CStaticTestHost host(100, 800);
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->SetScale(0.25, 0.25);
    // Local y 3000 lies in band 2, shown at screen y 750; 2040 in band 1 at 510.
    decor->AddImageEntry(0, 3000, red, nullptr);
    decor->AddImageEntry(40, 2040, blue, nullptr);
    host.RunFrame(16);
    // At a quarter of its size the 8 pixel picture covers only 2 x 2 pixels, columns 0 and 1 and
    // rows 750 and 751.
    EXPECT_EQ(PixelAt(host, 1, 751), 0xFFFF0000u);
    // Here 40 becomes column 10 and 2040 row 510, so the blue square covers columns 10 and 11.
    EXPECT_EQ(PixelAt(host, 11, 511), 0xFF0000FFu);
    // Scrolled up by the script: the entries move with their decor.
    decor->SetPosition(0, -600);
    host.RunFrame(16);
    // The position is in screen pixels and is not scaled: 750 - 600 = 150.
    EXPECT_EQ(PixelAt(host, 1, 151), 0xFFFF0000u);
    // The place the square has left must be background again.
    EXPECT_EQ(PixelAt(host, 1, 751), 0xFF000000u);
}

TEST_F(CStaticPageTest, TheFirstAddedWinsOverlapsAndTheLastPaintsOnTop) {
    const std::string clear = WritePicture("clear.png", 20, 20, 0x00000000u);
    const std::string blue = WritePicture("blue.png", 20, 20, 0xFF0000FFu);
    CStaticTestHost host(100, 100);
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->focusEvents = true;
    // Added first and fully transparent: it hides nothing of the blue picture, but it is the one
    // found where the two overlap.
    decor->AddImageEntry(0, 0, clear, nullptr);
    decor->AddImageEntry(10, 10, blue, nullptr);
    host.RunFrame(16);
    EXPECT_EQ(PixelAt(host, 15, 15), 0xFF0000FFu);
    // The hit finds the first entry holding the point, and tests only it.
    EXPECT_FALSE(decor->HitTestSelf(15, 15, CDrawState(), false));
    // The point lies outside the transparent picture, which ends at 20, so the blue one is found.
    EXPECT_TRUE(decor->HitTestSelf(25, 25, CDrawState(), false));
    EXPECT_EQ(Entry(*decor, 0)->rect, (CIntRect{0, 0, 20, 20}));
    // The two rectangles share the columns 10 to 29, and the cursor below stands in them at local
    // 15, 110.
    const CIntRect a{0, 100, 30, 120}, b{10, 100, 40, 120};
    decor->AddTextEntry(0, 100, "", &a, 0, 7, 0, 0);
    decor->AddTextEntry(10, 100, "", &b, 0, 8, 0, 0);
    CFakeWindowLink window;
    window.PointAt(15, 10);
    decor->SetPosition(0, -100);
    EXPECT_TRUE(decor->TestFocusText(false));
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:7");
}

TEST_F(CStaticPageTest, FocusEventsFollowTheCursorThroughTheLetterbox) {
    CStaticTestHost host;
    CFakeWindowLink window;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->SetPosition(100, 50);
    decor->AddTextEntry(0, 0, "漢漢漢漢", nullptr, 0, 11, 0, 0);
    decor->AddTextEntry(0, 40, "漢漢漢漢", nullptr, 0, 22, 0, 0);
    // These limits make the cursor rows below hold for the font in use. With the decor at y 50,
    // screen row 65 is local row 15 in the first entry, 95 is 45 in the second, and 83 is 33 in
    // the gap between them.
    ASSERT_GE(decor->FindEntry(0)->rect.bottom, 16);
    ASSERT_LE(decor->FindEntry(0)->rect.bottom, 32);
    // Attaching the decor has added exactly one listener, the one that must be gone at the end.
    ASSERT_EQ(host.listeners.size(), 1u);
    // A decor whose owner did not ask for the event stays silent.
    window.PointAt(105, 65);
    host.Send(WM_MOUSEMOVE);
    EXPECT_EQ(host.TakeOrders(), "none");
    decor->focusEvents = true;
    host.Send(WM_MOUSEMOVE);
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:11");
    // Raised again for the same entry; buttons test too; a gap finds none.
    host.Send(WM_LBUTTONUP);
    window.PointAt(105, 95);
    host.Send(WM_RBUTTONUP);
    window.PointAt(105, 83);
    host.Send(WM_MBUTTONUP);
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:11 OnStaticText_FocusText:22");
    // Messages reach the decor with the window not under the cursor; the
    // deferred test of the step waits until the cursor is back.
    window.PointAt(105, 65);
    window.underCursor = false;
    host.Send(WM_MOUSEMOVE);
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:11");
    // Activation does not test at once but leaves a test for the next step, which raises nothing
    // while the window is not under the cursor.
    host.Send(WM_ACTIVATEAPP);
    host.RunFrame(16);
    EXPECT_EQ(host.TakeOrders(), "none");
    // With true the test also asks whether the window is under the cursor and fails here, although
    // the point still lies on an entry.
    EXPECT_FALSE(decor->TestFocusText(true));
    window.underCursor = true;
    host.Send(WM_ACTIVATE);
    host.RunFrame(16);
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:11");
    // A moved decor retests at the next step; so does a resumed one.
    decor->SetPosition(100, 20);
    // Row 65 is now local row 45, in the second entry. Two steps are run and one order is
    // expected, so a move is followed by a single test.
    host.RunFrame(16);
    host.RunFrame(16);
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:22");
    decor->Pause();
    decor->Resume();
    host.RunFrame(16);
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:22");
    host.RunFrame(16);
    EXPECT_EQ(host.TakeOrders(), "none");
    // Destroying the decor takes its listener away.
    host.Root().DestroyChild(decor);
    EXPECT_TRUE(host.listeners.empty());
}

TEST_F(CStaticPageTest, TheLeftColumnSqueezeIsTheOwnersChoice) {
    CStaticTestHost host;
    CFakeWindowLink window;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->focusEvents = true;
    // 280 wide at x 150: squeezed to 140 (x 150..290) when the flag is set.
    const CIntRect wide{150, 0, 430, 20};
    decor->AddTextEntry(150, 0, "", &wide, 0, 5, 0, 0);
    window.PointAt(300, 10);
    // At full width the entry reaches to 430, so x 300 lies inside.
    EXPECT_TRUE(decor->TestFocusText(false));
    decor->squeezeLeftColumn = true;
    // Same cursor, but the entry now ends at 290.
    EXPECT_FALSE(decor->TestFocusText(false));
    // The last column of the squeezed entry, as its right edge of 290 is exclusive.
    window.PointAt(289, 10);
    EXPECT_TRUE(decor->TestFocusText(false));
    EXPECT_EQ(host.TakeOrders(), "OnStaticText_FocusText:5 OnStaticText_FocusText:5");
}

TEST_F(CStaticPageTest, SizesPicturesAndUnknownIds) {
    CStaticTestHost host;
    CDecorStaticText* empty = AddStatic(host.Root(), "empty", NewStatic(300, 40));
    EXPECT_EQ(empty->GetEntryCount(), 0u);
    EXPECT_TRUE(empty->GetBounds().IsEmpty());
    int32_t w = 0, h = 0;
    empty->GetSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 40);
    // An unknown id gives an empty rectangle and no fault.
    EXPECT_EQ(empty->GetEntryRect(5), CIntRect());
    const std::string pic = WritePicture("p.png", 30, 10, 0xFF00FF00u);
    CStaticImageEntryParams centred;
    centred.anchorX = 100;
    centred.anchorY = 100;
    centred.originX = MakePercentVariant(50);
    centred.originY = MakePercentVariant(50);
    centred.path = pic;
    // Half of 30 x 10 is taken off the anchor: 100 - 15 = 85 and 100 - 5 = 95.
    EXPECT_EQ(CDecorStaticText::MeasureImage(centred), (CIntRect{85, 95, 115, 105}));
    const uint32_t id = empty->AddImageEntry(centred, nullptr);
    EXPECT_EQ(empty->GetEntryRect(id), (CIntRect{85, 95, 115, 105}));
    empty->GetSize(w, h);
    EXPECT_EQ(w, 300);
    // The bottom edge of 105 exceeds the given height of 40, while the right edge of 115 stays
    // below the given width of 300.
    EXPECT_EQ(h, 105);
    // A picture that cannot be loaded measures 0 x 0 after a load error
    // that does not stop the program.
    {
        // The box is answered with Yes, after which the measuring carries on and returns an empty
        // rectangle at the anchor.
        CMessageBoxScript boxes({kAnswerYes});
        EXPECT_EQ(CDecorStaticText::MeasureImage(5, 6, CPath("save\\none.png")), (CIntRect{5, 6, 5, 6}));
        EXPECT_EQ(boxes.TakeCodes(), "20095-1143");
        // The flag is global, so it is put back for the tests that follow.
        IsLoadErrorQuiet = false;
    }
    // An origin of another type is an internal fault.
    centred.originY = MakeStringVariant("x");
    EXPECT_EQ(BoxCodes([&] { empty->AddImageEntry(centred, nullptr); }), "20095-1185");
}

TEST_F(CStaticPageTest, HitModesOnAPictureEntry) {
    CImage picture;
    // Starts out fully transparent; the next line makes the left half, columns 0 to 4, opaque
    // white.
    ASSERT_EQ(picture.CreateFilled(10, 10, 0), 0);
    picture.FillRect(0, 0, 5, 10, 0xFFFFFFFFu);
    picture.SetAlphaSignificant(true);
    ASSERT_EQ(CImage::Save("save\\half.png", picture), 0);
    CStaticTestHost host;
    CDecorStaticText* decor = AddStatic(host.Root(), "log", NewStatic());
    decor->AddImageEntry(0, 0, CPath("save\\half.png"), nullptr);
    const CDrawState identity;
    EXPECT_TRUE(decor->HitTestSelf(2, 5, identity, false));
    EXPECT_FALSE(decor->HitTestSelf(7, 5, identity, false)) << "transparent in Detail";
    // In this mode the rectangle alone decides, so the transparent half is hit as well.
    decor->SetHitMode(kHitRect);
    EXPECT_TRUE(decor->HitTestSelf(7, 5, identity, false));
    decor->SetHitMode(kHitNone);
    EXPECT_FALSE(decor->HitTestSelf(2, 5, identity, false));
    EXPECT_TRUE(decor->HitTestSelf(2, 5, identity, true)) << "force tests as Detail";
    // Forcing overrides the mode None but still looks at the pixels, so the transparent half stays
    // without a hit.
    EXPECT_FALSE(decor->HitTestSelf(7, 5, identity, true));
}
} // namespace
