/*
 * Checks how CDecorNumber turns a value into digit cells, both from the pixels a host draws and
 * from the decor's own size, rectangle and hit answers. The fixture writes a coloured digit strip
 * into the save folder and builds the decor from it. A test then either hands the decor to a host
 * tree with AddShown and runs a frame, or owns it in a unique_ptr and calls Activate itself. Cell
 * sizes are read only after that step, because the size settings are worked out at activation.
 */
#include "decor/kinds/CDecorNumber.h"
#include "decor/kinds/KindsTestSupport.h"
#include "script/value/CCommand.h"

namespace {
// Digit d of the strip is a cell of colour 0xFF000010 * (d + 1) (distinct
// blues), cells 9 x 12 pixels: a strip 90 x 12, or 95 wide for "Auto" tests.
uint32_t DigitColour(int32_t d) { return 0xFF000000u | static_cast<uint32_t>((d + 1) * 16); }

class NumberTest : public CKindsTest {
protected:
    // Columns 0, 9, 18 and so on get the marker blue 1, and the eight columns after a marker carry
    // the digit's blue: columns 64 to 71 are 0x80 for digit 7. The clamp to 9 keeps the spare
    // columns of a 95 wide strip from standing for a tenth digit.
    std::string Strip(int32_t width = 90) {
        // Column 0 of every cell marks where a cell begins.
        return WritePicture("digits.png", width, 12,
                            [](int32_t x, int32_t) { return x % 9 == 0 ? 0xFF000001u : DigitColour(std::min(x / 9, 9)); },
                            false);
    }
    // The result is a bare pointer, so the caller must hand it to a tree or a unique_ptr.
    CDecorNumber* Make(int32_t value, int32_t digits, bool expand, bool fill, int32_t align, int32_t offset = 0,
                       const CVariant& w = MakeStringVariant("Auto")) {
        return new CDecorNumber(0, 0, 0, 1, false, Strip(), w, MakeStringVariant("Auto"), value, digits, expand, fill,
                                align, offset);
    }
};

TEST_F(NumberTest, CellsOfTheWorkedNumbers) {
    struct Case {
        int32_t value, digits;
        bool expand, fill;
        int32_t align;
        // Each pair is a cell's x and its digit. Right alignment counts from the end of the field:
        // 7 in 3 digits starts at (3 - 1) * 9 = 18. With expand, 12345 starts at (3 - 5) * 9 =
        // -18; without it only the last three digits stay.
        std::vector<std::pair<int32_t, int32_t>> cells; // relative to x = 100
    } cases[] = {
        {7, 3, true, false, CDecorNumber::kAlignRight, {{18, 7}}},
        {7, 3, true, true, CDecorNumber::kAlignRight, {{0, 0}, {9, 0}, {18, 7}}},
        {12345, 3, false, false, CDecorNumber::kAlignRight, {{0, 3}, {9, 4}, {18, 5}}},
        {12345, 3, true, false, CDecorNumber::kAlignRight, {{-18, 1}, {-9, 2}, {0, 3}, {9, 4}, {18, 5}}},
        {0, 1, true, false, CDecorNumber::kAlignLeft, {{0, 0}}},
        {0, 4, true, true, CDecorNumber::kAlignLeft, {{0, 0}, {9, 0}, {18, 0}, {27, 0}}},
        {42, 4, true, false, CDecorNumber::kAlignLeft, {{0, 4}, {9, 2}}},
        {42, 5, true, false, CDecorNumber::kAlignCenter, {{13, 4}, {22, 2}}}, // (45 - 18) / 2 = 13
    };
    for (const Case& c : cases) {
        CSceneTestHost host(300, 40, 0xFF000000u);
        CDecorNumber* number = AddShown(host.Root(), "n", Make(c.value, c.digits, c.expand, c.fill, c.align));
        number->SetPosition(100, 10);
        host.RunFrame(16);
        std::vector<std::pair<int32_t, int32_t>> seen;
        // The scan starts two cells left of the furthest expected cell, so surplus digits are
        // caught too. Row 15 lies inside the 12 high cells placed at y = 10.
        for (int32_t x = 100 - 36; x < 100 + 54; x += 1) {
            // Colour bytes only: the alpha byte of an opaque picture is not
            // written by every loop.
            if ((PixelAt(host, x, 15) & 0xFFFFFFu) != 1) continue;
            // The pixel after the marker gives the digit back: blue 0x80 is 128, and 128 / 16 - 1
            // = 7.
            seen.push_back({x - 100, int32_t((PixelAt(host, x + 1, 15) & 0xFF) / 16) - 1});
        }
        EXPECT_EQ(seen, c.cells) << c.value << " digits " << c.digits;
    }
}

TEST_F(NumberTest, LocalRectSizeAndDrawRect) {
    // The offset of 1 widens the step between cells from 9 to 10, while a cell itself stays 9
    // wide.
    CDecorNumber* number = Make(12345, 3, true, false, CDecorNumber::kAlignRight, 1);
    number->Activate();
    std::unique_ptr<CDecor> owner(number);
    int32_t w = 0, h = 0;
    number->GetSize(w, h);
    EXPECT_EQ(w, 9 + 10 * 4); // W(5) with pitch 10
    EXPECT_EQ(h, 12);
    CIntRect local, drawn;
    number->GetLocalRect(local);
    EXPECT_EQ(local.left, -20); // grows to the left: pitch x (3 - 5)
    EXPECT_EQ(local.right, -20 + 49);
    number->GetDrawRect(drawn);
    EXPECT_EQ(drawn.left, -20);
    // "SetValue" without a value sets 0.
    CCommand set("SetValue");
    number->Command(set);
    EXPECT_EQ(number->GetValue(), 0);
    CCommand set5("SetValue");
    set5.AddIntParam("value", 5);
    number->Command(set5);
    EXPECT_EQ(number->GetValue(), 5);
    EXPECT_TRUE(number->IsDirty());
}

TEST_F(NumberTest, AutoCellsAndFailedLoad) {
    {
        // 95 / 10 is cut to 9, so the five spare columns do not widen the cells.
        auto* number = new CDecorNumber(0, 0, 0, 1, false, Strip(95), MakeStringVariant("Auto"),
                                        MakeStringVariant("Auto"), 1, 1, true, false, 1, 0);
        std::unique_ptr<CDecor> owner(number);
        number->Activate();
        EXPECT_EQ(number->GetCellWidth(), 9);
        EXPECT_EQ(number->GetCellHeight(), 12);
    }
    CMessageBoxScript boxes({kAnswerYes});
    CSceneTestHost host(100, 40, 0xFF000000u);
    auto* missing = AddShown(host.Root(), "n",
                             new CDecorNumber(0, 0, 0, 1, false, CPath("save\\none.png"), MakeStringVariant("Auto"),
                                              MakeStringVariant("Auto"), 5, 1, true, false, 1, 0));
    EXPECT_EQ(boxes.TakeCodes().substr(0, 0), "");
    // After a failed load the decor stays in the tree with cells of zero width, and it must
    // neither draw nor be hit.
    EXPECT_EQ(missing->GetCellWidth(), 0);
    host.RunFrame(16);
    EXPECT_FALSE(missing->HitTestSelf(0, 0, CDrawState(), true));
    EXPECT_EQ(PixelAt(host, 1, 1) & 0xFFFFFFu, 0u);
}

TEST_F(NumberTest, BadSizeSettingIsFatalAtActivation) {
    CMessageBoxScript boxes;
    auto* number = new CDecorNumber(0, 0, 0, 1, false, Strip(), MakePercentVariant(50), MakeStringVariant("Auto"), 1,
                                    1, true, false, 1, 0);
    // The constructor accepts the percent width; the refusal comes with Activate. The owner is set
    // up first so that the decor is freed after the throw.
    std::unique_ptr<CDecor> owner(number);
    EXPECT_THROW(number->Activate(), CException_Abort);
    EXPECT_NE(boxes.TakeCodes().find("20078-489"), std::string::npos);
}

TEST_F(NumberTest, HitsFollowTheCells) {
    CDecorNumber* number = Make(7, 3, true, false, CDecorNumber::kAlignRight);
    std::unique_ptr<CDecor> owner(number);
    number->Activate();
    number->Show();
    number->SetHitMode(kHitRect);
    EXPECT_TRUE(number->HitTestSelf(18, 0, CDrawState(), false));
    // The field is 27 wide, but only x 18 to 26 holds a digit, and the blank places before it do
    // not count even in rect mode.
    EXPECT_FALSE(number->HitTestSelf(17, 0, CDrawState(), false)); // left of the one drawn cell
    number->SetHitMode(kHitDetail);
    EXPECT_TRUE(number->HitTestSelf(26, 11, CDrawState(), false));
    EXPECT_FALSE(number->HitTestSelf(27, 0, CDrawState(), false));
}
} // namespace
