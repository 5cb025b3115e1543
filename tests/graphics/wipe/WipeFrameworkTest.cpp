/*
 * Exercises what the wipe patterns share: cutting to source rectangle and clip, drawing of pieces
 * and single pixels, lookup and reversal by name, classes, extents and sine lookups. Most tests
 * draw a picture whose pixels encode their own position, so a destination pixel tells which source
 * pixel landed there, and a count of non-zero pixels tells how much was drawn. Draws run either
 * through RunWipe or through a WipeParams and WipeContext filled by hand where the context itself
 * is inspected. InitSineTable has to run before a pattern or extent that looks up sines; RunWipe
 * does this itself, the other tests call it.
 */
#include "WipeFixtures.h"
#include "core/CException.h"
#include "graphics/draw/DrawImage.h"
#include "support/MessageBoxScript.h"

#include <cmath>
#include <set>

TEST(WipeFramework, ProgressZeroDrawsWholeAndOutOfRangeNothing) {
    CImage source, dest;
    MakePositionPicture(source, 40, 30);
    // RunWipe creates the destination anew for each draw, so a count never includes pixels of the
    // draw before.
    for (const char* name : {"LinearDown", "DitherRandom", "Wave", "TensileRight"}) {
        RunWipe({name, 0.0}, source, dest, 40, 30);
        EXPECT_EQ(CountDrawn(dest), 40 * 30) << name;
        for (double p : {-0.01, 1.01}) {
            RunWipe({name, p}, source, dest, 40, 30);
            EXPECT_EQ(CountDrawn(dest), 0) << name << " " << p;
        }
    }
    // Alpha 0 after rounding draws nothing, even at progress 0.
    WipeRun faint{"LinearDown", 0.0};
    // As an 8-bit alpha this is 0.001 * 255 = 0.255, which rounds to 0.
    faint.state.opacity = 0.001;
    RunWipe(faint, source, dest, 40, 30);
    EXPECT_EQ(CountDrawn(dest), 0);
}

TEST(WipeFramework, SourceRectangleIsWipedInLocalCoordinates) {
    CImage source, dest;
    MakePositionPicture(source, 200, 120);
    WipeRun whole{"LinearDown", 0.0};
    // The rectangle is 64 by 64 and its corner lands at the destination's (0, 0), so destination
    // pixel (63, 63) comes from source row 32 + 63 = 95.
    whole.sourceRect = CIntRect{64, 32, 128, 96};
    RunWipe(whole, source, dest, 64, 64);
    EXPECT_EQ(CountDrawn(dest), 64 * 64);
    EXPECT_EQ(PositionX(dest.GetRow(0)[0]), 64);
    EXPECT_EQ(PositionY(dest.GetRow(63)[63]), 95);
    // A piece (0, 0, 32, 64) shows source pixels (64, 32) to (96, 96).
    InitSineTable();
    WipeParams params;
    params.destination = &dest;
    params.source = &source;
    params.sourceRect = CIntRect{64, 32, 128, 96};
    params.progress = 0.5;
    WipeContext context;
    // The context must be set up here before DrawWipeRect can use it: the piece below is given in
    // local coordinates, and the origin (64, 32) turns them into source pixels.
    ASSERT_TRUE(DrawWipe(context, params));
    EXPECT_EQ(context.width, 64);
    EXPECT_EQ(context.originX, 64);
    // The destination still holds the 64 * 64 pixels of the RunWipe above; without this clear the
    // count would not be that of the single piece.
    dest.FillRect(0);
    DrawWipeRect(context, CIntRect{0, 0, 32, 64}, 0, 0);
    EXPECT_EQ(CountDrawn(dest), 32 * 64);
    // Local column 31 is source column 64 + 31 = 95, and on the next line local row 63 is source
    // row 32 + 63 = 95.
    EXPECT_EQ(PositionX(dest.GetRow(10)[31]), 95);
    EXPECT_EQ(PositionY(dest.GetRow(63)[0]), 95);
}

// The area is in the picture's own coordinates: the clip moved back by the position, then cut to
// the picture. At (100, 50) the 640 by 480 clip leaves columns up to 640 - 100 = 540 and rows up
// to 480 - 50 = 430; at (-100, -50) it starts at (100, 50) and ends at (740, 530).
TEST(WipeFramework, AreaIsCutToTheClipForUnscaledStates) {
    struct Case {
        CDrawState state;
        CIntRect area;
    };
    CTransformBlock zoom(0, 0, 1, 2, 2, 0);
    const Case cases[] = {
        {Translated(100, 50), {0, 0, 540, 430}},
        {Translated(-100, -50), {100, 50, 740, 530}},
        {zoom.GetDrawState(), {0, 0, 800, 600}}, // scaled: the whole picture
    };
    CImage source, dest;
    ASSERT_EQ(source.Create(800, 600), 0);
    ASSERT_EQ(dest.Create(640, 480), 0);
    for (const Case& c : cases) {
        WipeParams params;
        params.destination = &dest;
        params.source = &source;
        params.clip = CIntRect{0, 0, 640, 480};
        params.state = c.state;
        params.progress = 0.5;
        WipeContext context;
        // Only the prepared context is examined, so the source needs a size but no particular
        // pixels.
        ASSERT_TRUE(PrepareWipe(context, params));
        EXPECT_EQ((CIntRect{context.areaLeft, context.areaTop, context.areaRight, context.areaBottom}), c.area);
    }
}

// With no source picture the source rectangle alone gives the size, here 20 by 10. Moved by (5,
// 7), the ten columns left at half progress cover destination columns 5 to 14 and rows 7 to 16,
// which is why column 15 must stay 0.
TEST(WipeFramework, ColourWipeFillsThePieces) {
    InitSineTable();
    CImage dest;
    ASSERT_EQ(dest.Create(50, 40), 0);
    WipeParams params;
    params.destination = &dest;
    params.sourceRect = CIntRect{0, 0, 20, 10};
    params.colour = 0xFF336699u;
    params.state = Translated(5, 7);
    params.progress = 0.5;
    WipeContext context;
    WipeFromName("LinearLeft")(context, params); // columns 0..9 stay
    EXPECT_EQ(CountDrawn(dest), 10 * 10);
    EXPECT_EQ(dest.GetRow(7)[5], 0xFF336699u);
    EXPECT_EQ(dest.GetRow(16)[14], 0xFF336699u);
    EXPECT_EQ(dest.GetRow(16)[15], 0u);
    // Dither pixels of a colour wipe go through the one-pixel route.
    dest.FillRect(0);
    WipeFromName("DitherRegular")(context, params);
    const int drawn = CountDrawn(dest);
    // Half of the 20 * 10 pixels would be 100; the bounds leave room for the dither's own rounding
    // while still ruling out an empty or a full draw.
    EXPECT_GT(drawn, 50);
    EXPECT_LT(drawn, 150);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            if (dest.GetRow(y)[x]) {
                EXPECT_EQ(dest.GetRow(y)[x], 0xFF336699u);
                EXPECT_TRUE(x >= 5 && x < 25 && y >= 7 && y < 17);
            }
}

TEST(WipeFramework, PixelsAtFractionalPositionsLineUpWithTheWholePicture) {
    // Dither pixels are placed where a whole draw puts the same pixels.
    CImage source, whole, dithered;
    MakePositionPicture(source, 32, 32);
    for (double frac : {0.25, 0.5, 0.75}) {
        WipeRun run{"LinearDown", 0.0};
        run.state = Translated(3 + frac, 2 + frac);
        RunWipe(run, source, whole, 40, 40);
        run.name = "DitherRegular";
        run.progress = 0.5;
        RunWipe(run, source, dithered, 40, 40);
        int drawn = 0;
        for (size_t i = 0; i < dithered.GetPixelCount(); ++i) {
            // Source pixels are opaque, so a zero here means the dither left this pixel out, and
            // only drawn ones are compared.
            if (!dithered.GetPixels()[i]) continue;
            ++drawn;
            ASSERT_EQ(dithered.GetPixels()[i], whole.GetPixels()[i]) << frac;
        }
        // That is 508 of 1024 pixels, just under half. Expecting the same number at every fraction
        // also catches pixels lost or doubled by rounding at the edges.
        EXPECT_EQ(drawn, 4 * 127);
    }
}

TEST(WipeFramework, LookupsAndPartners) {
    EXPECT_EQ(WipePatternCount(), 79);
    std::set<std::string> names;
    int partners = 0;
    for (int i = 0; i < WipePatternCount(); ++i) {
        const std::string name = WipePatternName(i);
        // The set drops duplicates, so its size matching the pattern count below proves that no
        // two patterns share a name.
        names.insert(name);
        ASSERT_NE(WipeFromName(name), nullptr);
        std::string lower = name;
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // Lookup is case-sensitive, and each name holds at least one capital, so the lowered form
        // must not be found.
        EXPECT_EQ(WipeFromName(lower), nullptr);
    }
    EXPECT_EQ(names.size(), 79u);
    EXPECT_EQ(WipeFromName(""), nullptr);
    EXPECT_EQ(WipeFromName("LinearDown "), nullptr);
    for (const std::string& name : names) {
        // These patterns are passed over by the partner check; "FanCenter" below shows that asking
        // for a missing partner is an error. A new pattern without a partner has to be added here,
        // or ReverseWipeName throws and fails the test.
        if (name.rfind("Fan", 0) == 0 || name.rfind("Dither", 0) == 0 || name.rfind("Shave", 0) == 0 ||
            name.rfind("Tereco", 0) == 0 || name == "TileLeftTop" || name == "BlindSlant" ||
            name.rfind("Slash", 0) == 0 || name.rfind("Scratch", 0) == 0 || name.rfind("Turn", 0) == 0 ||
            name.rfind("Fat", 0) == 0 || name.rfind("Slim", 0) == 0 || name.rfind("Shake", 0) == 0 ||
            name.rfind("Wave", 0) == 0 || name == "Mosaic")
            continue;
        std::string partner = name;
        float begin = 0, end = 100;
        // Reversal rewrites all three arguments in place: the name becomes its partner's and the
        // two progress ends swap, 0 to 100 becoming 100 to 0. A second call must therefore restore
        // the start.
        ReverseWipeName(partner, begin, end);
        ++partners;
        EXPECT_NE(partner, name);
        EXPECT_EQ(begin, 100.0f);
        EXPECT_EQ(end, 0.0f);
        ReverseWipeName(partner, begin, end);
        EXPECT_EQ(partner, name);
        EXPECT_EQ(begin, 0.0f);
    }
    EXPECT_EQ(partners, 40);
    std::string curtain = "CurtainUp";
    float begin = 0, end = 100;
    ReverseWipeName(curtain, begin, end);
    EXPECT_EQ(curtain, "CurtainDown");
    for (const char* bad : {"FanCenter", "linearUp", ""}) {
        // A fresh script for each name keeps the count of shown boxes at one per failed call.
        CMessageBoxScript boxes;
        std::string name = bad;
        EXPECT_THROW(ReverseWipeName(name, begin, end), CException_Abort);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].caption, "Internal Error");
        // rfind from position 0 can match only at the start, so the message must begin with this
        // text, while the number may stand anywhere in it.
        EXPECT_EQ(boxes.Shown()[0].text.rfind("内部で不正な処理を行いました", 0), 0u);
        EXPECT_NE(boxes.Shown()[0].text.find("20182-337"), std::string::npos);
    }
}

TEST(WipeFramework, ClassesAndExtents) {
    struct Case {
        const char* name;
        int wipeClass;
        bool extent;
    };
    // Class and extent are independent: "Mosaic" has class 1 with an extent function and
    // "LinearUp" class 1 without, so neither can be derived from the other.
    const Case cases[] = {{"LinearUp", 1, false},  {"ShakeRect", 3, true},   {"ShakeHLine", 3, true},
                          {"ShaveHole", 2, false}, {"DitherRandom", 2, false}, {"DitherRegular", 1, false},
                          {"ScratchLeft", 2, true}, {"TensileUp", 1, true},  {"Mosaic", 1, true},
                          {"SlashH", 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(WipeClass(WipeFromName(c.name)), c.wipeClass) << c.name;
        EXPECT_EQ(WipeSpanInit(WipeFromName(c.name)) != nullptr, c.extent) << c.name;
    }
    // A null pattern is valid input for both lookups and gives class 1 and no extent function.
    EXPECT_EQ(WipeClass(nullptr), 1);
    EXPECT_EQ(WipeSpanInit(nullptr), nullptr);

    InitSineTable();
    struct Extent {
        const char* name;
        double progress;
        CIntRect rect;
    };
    // Extents are for a picture of 100 by 80 in its own coordinates, so negative or larger edges
    // are room beyond the picture: "ShakeHLine" at one half reaches 17 columns past either side.
    // An extent may also collapse, as "TurnV" does at one quarter, with top and bottom both 40.
    const Extent extents[] = {
        {"ShakeHLine", 0.5, {-17, 0, 117, 80}},   {"ShakeRect", 0.5, {-8, -8, 108, 88}},
        {"ScratchLeft", 0.3, {0, -25, 100, 105}}, {"FatV", 0.5, {0, -20, 100, 100}},
        {"Wave", 1.0, {-255, 0, 355, 80}},        {"TensileRight", 1.0, {0, 0, 0, 0}},
        {"TensileLeft", 1.0, {-32768, 0, 100, 80}}, {"TensileDown", 0.5, {0, 0, 100, 32767}},
        {"TurnH", 0.0, {0, 0, 100, 80}},          {"TurnH", 0.5, {0, 0, 100, 80}},
        {"TurnV", 0.25, {0, 40, 100, 40}},         {"SlimH", 0.7, {0, 0, 100, 80}},
    };
    for (const Extent& e : extents) {
        // The starting values match no expected edge in their place, so an extent function that
        // leaves an edge unwritten is caught.
        CIntRect rect{1, 2, 3, 4};
        WipeSpanInit(WipeFromName(e.name))(rect, 100, 80, e.progress);
        EXPECT_EQ(rect, e.rect) << e.name << " " << e.progress;
    }
}

// A script may name a source rectangle as wide as the int range, or turned
// inside out: every pattern's extent stays in range (the sanitizers catch an
// overflow); a pattern that spreads past its picture at an ordinary size
// still holds as much of the rectangle as any picture can show at the
// range's end, and has an empty extent for a rectangle of no size, which
// draws nothing.
TEST(WipeFramework, ExtentsOfExtremeRectanglesStayInRange) {
    InitSineTable();
    // INT32_MIN has no positive counterpart in 32 bits while INT32_MIN + 1 has, so the two
    // together catch a careless negation or subtraction.
    const int32_t sizes[] = {INT32_MIN, INT32_MIN + 1, -1000, -1, 0, 1, 10, 100000, INT32_MAX - 1, INT32_MAX};
    int withExtent = 0;
    for (int i = 0; i < WipePatternCount(); ++i) {
        const char* name = WipePatternName(i);
        const WipeExtentFunc extent = WipeSpanInit(WipeFromName(name));
        if (!extent) continue;
        ++withExtent;
        const double progresses[] = {0.001, 0.3, 0.5, 0.99};
        // Only a pattern whose extent holds the whole 100 by 80 picture at all four progresses is
        // held to containment below; "TurnV", which shrinks, is not.
        bool spreads = true;
        for (const double p : progresses) {
            CIntRect ordinary;
            extent(ordinary, 100, 80, p);
            spreads = spreads && ordinary.left <= 0 && ordinary.top <= 0 && ordinary.right >= 100 && ordinary.bottom >= 80;
        }
        for (const double p : progresses) {
            for (const int32_t w : sizes) {
                for (const int32_t h : sizes) {
                    CIntRect e{1, 2, 3, 4};
                    extent(e, w, h, p);
                    const std::string where = std::string(name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                              " at " + std::to_string(p);
                    // The extent has already been computed at this point, so patterns that do not
                    // spread are still checked for overflow.
                    if (!spreads) continue;
                    // A side longer than kMaxSide needs covering only up to kMaxSide, since no
                    // picture is larger.
                    if (w <= 0 || h <= 0) EXPECT_TRUE(e.IsEmpty()) << where;
                    else EXPECT_TRUE(e.left <= 0 && e.top <= 0 && e.right >= std::min(w, CImage::kMaxSide) &&
                                     e.bottom >= std::min(h, CImage::kMaxSide))
                        << where;
                }
            }
        }
    }
    // Guards against the loop passing because it found no extent functions to try.
    EXPECT_EQ(withExtent, 20);
}

TEST(WipeFramework, FastSineLookups) {
    InitSineTable();
    EXPECT_EQ(FastCos(0), 1.0);
    EXPECT_EQ(FastSin(0), 0.0);
    EXPECT_NEAR(FastSin(M_PI / 2), 1.0, 1e-6);
    EXPECT_NEAR(FastCos(-M_PI), -1.0, 1e-3);
    // Converting a double too large for the integer type is undefined in C++, so huge angles and
    // NaN must be dealt with before the index is formed.
    EXPECT_EQ(SineIndex(-1e300), SineIndex(-1e300)); // defined for any angle
    EXPECT_GE(SineIndex(1e300), 0);
    EXPECT_EQ(SineIndex(NAN), 0);
}
