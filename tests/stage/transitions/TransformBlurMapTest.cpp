// Transform's patterns and redraws, Blur's radii and cache, MapTransform's
// mesh and map files.
#include "TransitionTestSupport.h"
#include "core/Easing.h"
#include "core/TempFolder.h"
#include "stage/transitions/CBlurTransition.h"
#include "stage/transitions/CMapTransformTransition.h"
#include "stage/transitions/CTransformTransition.h"
#include "stage/transitions/CTransitTransition.h"
#include "stage/transitions/MeshMap.h"

namespace {
// Begin and end are both 0.5, so the result does not depend on time or easing. Half of 100 columns
// is 50: column 49 is the last one drawn and column 50 the first left black.
TEST_F(TransitionTest, LinearLeftAtHalfKeepsTheLeftHalf) {
    CTestPicture* decor = AddPicture("a", 100, 2, 0xFFFF0000u);
    CTransformTransition prototype(0, "LinearLeft", 0.5, 0.5, EaseLinear);
    Apply<CTransformTransition>(*decor, prototype)->Step(0);
    const CImage out = Paint(*decor, 100, 2);
    EXPECT_EQ(out.GetRow(1)[49], 0xFFFF0000u);
    EXPECT_EQ(out.GetRow(1)[50], 0xFF000000u);
}

// A pattern that varies from step to step has to redraw even after its progress has settled, as
// long as it is only partly shown. At 0 or 1 there is nothing left to vary, and LinearLeft looks
// the same at each step with equal progress, so these must leave the decor clean.
TEST_F(TransitionTest, ChangingPatternsRedrawAtAnUnchangedProgress) {
    struct Case {
        const char* effect;
        double end;
        bool redraws;
    };
    const Case cases[] = {{"ShakeRect", 0.5, true},    {"ShakeRect", 0.0, false}, {"DitherRandom", 0.5, true},
                          {"DitherRandom", 1.0, false}, {"LinearLeft", 0.5, false}};
    for (const Case& c : cases) {
        // The end value goes into the name to keep the decors apart: "ShakeRect" gives ShakeRect5
        // and ShakeRect0.
        CTestPicture* decor = AddPicture(c.effect + std::to_string(int(c.end * 10)), 40, 40, 0xFFFF0000u);
        CTransformTransition prototype(100, c.effect, 0.0, c.end, EaseLinear);
        auto* transform = Apply<CTransformTransition>(*decor, prototype);
        transform->Step(100);
        m_host.RunFrame(0); // draws and commits: the decor is clean
        ASSERT_FALSE(decor->IsDirty());
        transform->Step(16);
        EXPECT_EQ(decor->IsDirty(), c.redraws) << c.effect << " " << c.end;
    }
}

// The seed is chosen for each applied copy, not carried over from the prototype; otherwise two
// pictures dissolving by the same command would show the same pattern.
TEST_F(TransitionTest, EveryCopyDrawsItsOwnSeed) {
    CTestPicture* a = AddPicture("a", 10, 10, 0xFFFF0000u);
    CTestPicture* b = AddPicture("b", 10, 10, 0xFFFF0000u);
    CTransformTransition prototype(100, "DitherRandom", 0.0, 1.0, EaseLinear);
    EXPECT_NE(Apply<CTransformTransition>(*a, prototype)->GetSeed(), Apply<CTransformTransition>(*b, prototype)->GetSeed());
}

TEST_F(TransitionTest, TransformThatEndsAtZeroDetachesItself) {
    CTestPicture* decor = AddPicture("a", 10, 10, 0xFFFF0000u);
    CTransformTransition prototype(100, "LinearRight", 1.0, 0.0, EaseLinear);
    Apply<CTransformTransition>(*decor, prototype);
    EXPECT_TRUE(decor->IsActing(6));
    EXPECT_EQ(decor->GetRestActionTime(1), 100u);
    // After 99 of the 100 ms the transition is still attached. The last millisecond brings it to 0
    // and the decor lets go of it, so a pointer to it must not be kept past that step.
    decor->StepActions(99);
    EXPECT_NE(decor->GetTransition(), nullptr);
    decor->StepActions(1);
    EXPECT_EQ(decor->GetTransition(), nullptr);
}

TEST_F(TransitionTest, WaveReportsBoundsBeyondThePicture) {
    CTestPicture* decor = AddPicture("a", 100, 100, 0xFFFF0000u);
    CTransformTransition prototype(0, "Wave", 0.5, 0.5, EaseLinear);
    auto* transform = Apply<CTransformTransition>(*decor, prototype);
    CIntRect rect;
    transform->GetDrawRect(rect, 100, 100);
    // The wave may leave the picture on whichever side, so one exceeded edge is enough. Since it
    // also bends the edges inward, it cannot claim to cover what lies below.
    EXPECT_TRUE(rect.left < 0 || rect.right > 100 || rect.top < 0 || rect.bottom > 100);
    EXPECT_FALSE(transform->Covers(*decor->GetPicture(), nullptr, CDrawState()));
}

TEST_F(TransitionTest, TransformRefusesBadProgressesAndNames) {
    struct Case {
        const char* effect;
        double begin, end;
        const char* code;
    };
    // Both progresses must lie within 0 to 1 and share one code. An empty name and an unknown one
    // have separate codes, and "linearleft" shows that names are case sensitive.
    const Case cases[] = {{"LinearLeft", 1.5, 1.0, "20182-17"}, {"LinearLeft", 0.0, -0.01, "20182-17"},
                          {"", 0.0, 1.0, "20182-26"},           {"linearleft", 0.0, 1.0, "20182-29"}};
    for (const Case& c : cases) {
        // The constructor itself refuses, so a bad command never gets as far as a decor.
        EXPECT_THROW(CTransformTransition(0, c.effect, c.begin, c.end, EaseLinear), CException_Abort);
        EXPECT_EQ(m_boxes.TakeCodes(), c.code) << c.effect;
    }
}

TEST_F(TransitionTest, BlurMovesItsRadiiAndRebuildsOnlyOnChange) {
    CTestPicture* decor = AddPicture("a", 30, 20, 0xFFFF0000u);
    decor->Pixels().FillRect(10, 0, 20, 20, 0xFF0000FFu);
    CBlurTransition prototype(1000, 1, false, 0, 0, 8, 8, 0.0, 1.0, EaseLinear);
    auto* blur = Apply<CBlurTransition>(*decor, prototype);
    blur->Prepare(CDrawState());
    EXPECT_EQ(blur->GetBuildCount(), 0); // radius 0: the picture as it is
    EXPECT_EQ(Paint(*decor, 30, 20).GetRow(5)[10], 0xFF0000FFu);
    // Half of 1000 ms with linear easing takes the radii from 0 to 4, half of 8.
    blur->Step(500);
    EXPECT_EQ(blur->GetRadiusX(), 4);
    EXPECT_EQ(blur->GetRadiusY(), 4);
    blur->Prepare(CDrawState());
    // The second call finds the same radii and source and reuses the built picture, so the count
    // stays at 1.
    blur->Prepare(CDrawState());
    EXPECT_EQ(blur->GetBuildCount(), 1);
    // Column 10 is the first blue one. An even average over columns 6 to 14 would mix 4 red with 5
    // blue, about 113 and 142, which the tolerance of 40 around 0x80 allows for.
    EXPECT_TRUE(Near(Paint(*decor, 30, 20).GetRow(5)[10], 0x80, 0, 0x80, 40));
    // The radii have not moved, so only this notice tells the blur that its cached picture is out
    // of date.
    blur->SourceChanged();
    blur->Prepare(CDrawState());
    EXPECT_EQ(blur->GetBuildCount(), 2);
    // The total of 1100 ms runs past the duration: the radius stops at 8, and the blur stays in
    // force instead of finishing.
    blur->Step(600);
    EXPECT_EQ(blur->GetRadiusX(), 8);
    EXPECT_FALSE(blur->IsFinished());
}

TEST_F(TransitionTest, BlurOverflowGrowsTheBounds) {
    CTestPicture* decor = AddPicture("a", 30, 20, 0xFFFF0000u);
    for (bool overflow : {false, true}) {
        CBlurTransition prototype(0, 2, overflow, 6, 6, 6, 6, 0.0, 1.0, EaseLinear);
        auto* blur = Apply<CBlurTransition>(*decor, prototype);
        blur->Step(0);
        blur->Prepare(CDrawState());
        CIntRect rect;
        blur->GetDrawRect(rect, 30, 20);
        // A radius of 6 widens the 30 by 20 picture by 6 on each side when overflow is on. The
        // spread edge lets the background through, so the blur then no longer covers.
        EXPECT_EQ(rect, (overflow ? CIntRect{-6, -6, 36, 26} : CIntRect{0, 0, 30, 20}));
        EXPECT_EQ(blur->Covers(*decor->GetPicture(), nullptr, CDrawState()), !overflow);
        if (overflow) {
            CImage out;
            ASSERT_EQ(out.Create(50, 40), 0);
            out.FillRect(0xFF000000u);
            CDrawState at;
            // The picture is moved to 10,10, so its spread starts at column 4: column 6 is touched
            // and column 2 is not.
            at.m[2][0] = 10;
            at.m[2][1] = 10;
            blur->Paint(out, *decor->GetPicture(), at, nullptr, CIntRect{0, 0, 50, 40}, 1, false, 0, 1, 1);
            EXPECT_NE(out.GetRow(20)[6], 0xFF000000u); // spread left of the picture
            EXPECT_EQ(out.GetRow(20)[2], 0xFF000000u);
        }
    }
}

// A picture decor of another kind.
class CColourSurface : public CTestPicture {
public:
    using CTestPicture::CTestPicture;
    // Blur tells kinds apart by this id, not by the C++ type: the class is a picture decor in all
    // else and is still refused.
    int32_t GetClassId() const override { return 1004; }
};

TEST_F(TransitionTest, BlurStopsOnAnotherKindAndSkipsAMissingPicture) {
    auto* colour = new CColourSurface(0, 0, 0, 10, 10, 0xFFFFFFFFu);
    m_host.Root().AddChild("c", colour);
    CBlurTransition prototype(0, 1, false, 2, 2, 2, 2, 0.0, 1.0, EaseLinear);
    colour->ApplyCommand(prototype);
    // Applying the blur to the wrong kind goes through; the refusal comes when it is prepared for
    // drawing.
    EXPECT_THROW(colour->GetTransition()->Prepare(CDrawState()), CException_Abort);
    EXPECT_EQ(m_boxes.TakeCodes(), "20178-186");
    CTestPicture* empty = AddPicture("e", 4, 4, 0);
    empty->Pixels().Free();
    auto* blur = Apply<CBlurTransition>(*empty, prototype);
    // A freed picture is no error: Prepare returns without building anything.
    blur->Prepare(CDrawState());
    EXPECT_EQ(blur->GetBuildCount(), 0);
}

// ---- Map files ------------------------------------------------------------------

std::string Map(int columns, int rows, const std::string& points) {
    // The counts and the points are not checked against each other, so the cases can write headers
    // that their points do not match.
    return "map " + std::to_string(columns) + ", " + std::to_string(rows) + " {" + points + "}";
}

TEST(MeshMapTest, ParsesAndRefusesWithOneBoxEach) {
    CMessageBoxScript boxes;
    int32_t columns = 0, rows = 0;
    std::vector<CMeshOffset> offsets;
    // A plus sign and a line end after the closing brace are both accepted. Sizes of zero leave
    // the choice to the map.
    ParseMeshMap(Map(2, 2, "(0,0)(10,-2)(0,0)(+3,4)") + "\r\n", columns, rows, offsets);
    ASSERT_EQ(offsets.size(), 4u);
    EXPECT_EQ(offsets[1].x, 10);
    EXPECT_EQ(offsets[1].y, -2);
    EXPECT_EQ(offsets[3].x, 3);
    struct Case {
        std::string text;
        int32_t columns, rows;
        const char* code;
    };
    // The cases follow the parser through the text, from the keyword to whatever trails the
    // closing brace. Sizes are judged before points, so an empty body is enough for those cases.
    // Non-zero sizes passed in must match the map: 3 by 3 against 4 by 3 is refused.
    const Case cases[] = {
        {"mop 2, 2 {}", 0, 0, "20180-322"},
        {"map 2 2 {}", 0, 0, "20180-325"},
        {Map(1, 3, ""), 0, 0, "20180-330"},
        {Map(4097, 2, ""), 0, 0, "20180-330"},
        {Map(2000, 2000, ""), 0, 0, "20180-330"}, // 4,000,000 points: refused before allocating
        {Map(3, 3, ""), 4, 3, "20180-339"},
        {"map 2, 2 (0,0)", 0, 0, "20180-343"},
        {Map(2, 2, "0,0)"), 0, 0, "20180-349"},
        {Map(2, 2, "(0 0)"), 0, 0, "20180-352"},
        {Map(2, 2, "(0,0("), 0, 0, "20180-355"},
        {"map 2, 2 {(0,0)(0,0)(0,0)(0,0)", 0, 0, "20180-358"},
        {Map(2, 2, "(0,0)(0,0)(0,0)(0,0)") + " x", 0, 0, "20180-360"},
    };
    for (const Case& c : cases) {
        int32_t cs = c.columns, rs = c.rows;
        EXPECT_THROW(ParseMeshMap(c.text, cs, rs, offsets), CException_Abort) << c.text.substr(0, 30);
        EXPECT_EQ(boxes.TakeCodes(), c.code) << c.text.substr(0, 30);
    }
}

class MapTransformTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        m_host = std::make_unique<CSceneTestHost>(320, 240);
        m_decor = new CTestPicture(0, 0, 0, 100, 10, 0xFFFF0000u);
        m_host->Root().AddChild("a", m_decor);
        m_decor->Activate();
        m_decor->Show();
    }
    void TearDown() override {
        // The scene goes first, while the folder its files came from still exists.
        m_host.reset();
        CTempFolderTest::TearDown();
    }

    std::unique_ptr<CSceneTestHost> m_host;
    // Lives in the host's tree, so it is not deleted here and is invalid once the host is reset.
    CTestPicture* m_decor = nullptr;
    CMessageBoxScript m_boxes;
};

TEST_F(MapTransformTest, StretchesWithTheEndMapAndStaysAttached) {
    WriteNative("Map\\begin.txt", Map(2, 2, "(0,0)(0,0)(0,0)(0,0)"));
    // Points run row by row, so the second and fourth are the right-hand corners. They move 10 to
    // the right while the left edge stays, stretching the picture from 100 to 110 columns.
    WriteNative("Map\\end.txt", Map(2, 2, "(0,0)(10,0)(0,0)(10,0)"));
    CMapTransformTransition prototype(CPath("Map\\begin.txt"), CPath("Map\\end.txt"), 1000, EaseLinear);
    m_decor->ApplyCommand(prototype);
    auto* map = dynamic_cast<CMapTransformTransition*>(m_decor->GetTransition());
    ASSERT_NE(map, nullptr);
    CIntRect rect;
    map->GetDrawRect(rect, 100, 10);
    // The bounds reach one pixel further right and down than the mesh: 101 for 100 here, 111 for
    // 110 at the end.
    EXPECT_EQ(rect, (CIntRect{0, 0, 101, 11}));
    map->Step(1000);
    map->GetDrawRect(rect, 100, 10);
    EXPECT_EQ(rect, (CIntRect{0, 0, 111, 11}));
    CImage out;
    ASSERT_EQ(out.Create(120, 10), 0);
    out.FillRect(0xFF000000u);
    map->Paint(out, *m_decor->GetPicture(), CDrawState(), nullptr, CIntRect{0, 0, 120, 10}, 1, false, 0, 1, 1);
    EXPECT_EQ(out.GetRow(5)[0], 0xFFFF0000u);
    // Column 108 lies within the stretched 110, column 115 beyond it.
    EXPECT_EQ(out.GetRow(5)[108], 0xFFFF0000u);
    EXPECT_EQ(out.GetRow(5)[115], 0xFF000000u);
    m_decor->StepActions(100);
    EXPECT_NE(m_decor->GetTransition(), nullptr); // never detaches itself
}

TEST_F(MapTransformTest, MapFaultsAtBegin) {
    WriteNative("Map\\three.txt", Map(3, 3, "(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)(0,0)"));
    WriteNative("Map\\four.txt", Map(4, 3, ""));
    struct Case {
        const char* begin;
        const char* end;
        const char* code;
    };
    // Both maps must have the same size, and the mismatch is reported before the missing points of
    // the 4 by 3 map. An empty path and one that leaves the data folder share a code.
    const Case cases[] = {{"Map\\three.txt", "Map\\four.txt", "20180-339"},
                          {"", "Map\\three.txt", "20180-314"},
                          {"..\\outside.txt", "Map\\three.txt", "20180-314"}};
    // The file does exist, so the refusal comes from its path and not from a missing file.
    WriteNative("..\\outside.txt", Map(3, 3, ""));
    for (const Case& c : cases) {
        CMapTransformTransition prototype(CPath(c.begin), CPath(c.end), 0, EaseLinear);
        // The prototype accepts whatever paths it is given; the maps are read when it is applied.
        EXPECT_THROW(m_decor->ApplyCommand(prototype), CException_Abort) << c.begin;
        EXPECT_EQ(m_boxes.TakeCodes(), c.code) << c.begin;
    }
}
// Pictures named by scripts are read from the data folders only: a path
// that leaves them is a picture that cannot be loaded.
TEST_F(MapTransformTest, TransitPicturesOutsideTheDataFoldersAreNotRead) {
    WriteNative("..\\outside.bmp", "BM");
    CTransitTransition prototype(100, MakeStringVariant("..\\outside.bmp"), 0, 0, 0.0, 1.0, EaseLinear);
    EXPECT_THROW(m_decor->ApplyCommand(prototype), CException_Abort); // the load question declined
    // Nine characters are the length of this first code; whatever codes follow it are left open.
    EXPECT_EQ(m_boxes.TakeCodes().substr(0, 9), "20184-110");
}
} // namespace
