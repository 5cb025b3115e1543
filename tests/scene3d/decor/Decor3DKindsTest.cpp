// The mesh kinds: coloured planes, model files, pictures with source
// rectangles, numbers, frame animations and snapshots.
#include "Decor3DTestSupport.h"
#include "decor/kinds/CDecorColor.h"
#include "graphics/image/ImageFiles.h"
#include "platform/PlatformMessageBox.h"
#include "scene3d/CModel3D.h"
#include "script/value/CBuiltinFunction.h"
#include "script/value/CCommand.h"
#include "script/value/ValueTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
// Builds each kind of 3-D mesh decor inside a stage on a test host and checks the result through
// the decor's model, bounding box, pivot and current frame, or through the host's painted pixels.
// Input files are written first, because a decor takes the path of its picture, model or script
// when it is constructed. Table-driven tests replace the host for each row and then make a new
// stage, so references from an earlier row must not be kept. Refusals are provoked by attaching a
// decor with AddChild alone and calling Activate inside ExpectFatal.
class Decor3DKinds : public CStage3DTest {
protected:
    // A picture of w × h whose column x has the colour 0xFF000000 + x.
    CPath Picture(const std::string& name, int w, int h) {
        CImage picture;
        EXPECT_EQ(picture.Create(w, h), CImage::kCreateOk);
        for (int y = 0; y < h; ++y) {
            // The column number goes into the low bits under a full alpha, so widths up to 256
            // stay within the lowest colour channel.
            for (int x = 0; x < w; ++x) picture.GetRow(y)[x] = 0xFF000000u + static_cast<uint32_t>(x);
        }
        std::vector<uint8_t> bytes;
        EXPECT_EQ(EncodePng(picture, bytes), 0);
        // PNG data contains zero bytes, so the string is built from the iterator range and not
        // from a C string, which would end at the first zero.
        WriteNative(name, std::string(bytes.begin(), bytes.end()));
        return CPath(Base() + name);
    }
    // Counts the pixels that differ from 0xFF102030, the background the hosts in these tests are
    // created with. A shape drawn in exactly that colour would count as nothing.
    int64_t PaintedPixels() {
        int64_t painted = 0;
        const CImage& frame = host->Picture();
        for (int y = 0; y < frame.GetHeight(); ++y) {
            for (int x = 0; x < frame.GetWidth(); ++x) painted += frame.GetRow(y)[x] != 0xFF102030u;
        }
        return painted;
    }
};

CCommand Named(const std::string& name, std::initializer_list<std::pair<const char*, CVariant>> params) {
    CCommand command(name);
    for (const auto& [key, value] : params) command.AddParam(key, value);
    return command;
}
} // namespace

TEST_F(Decor3DKinds, ColourPlanesAndModels) {
    CDecor3DStage& stage = MakeStage(0, 0, 200, 100);
    // "w" 0: a degenerate quad, nothing drawn.
    Add(stage, "flat", new CDecor3DColor(0, 0.5, 0xFFFFFFFFu, 1, 1));
    // A model file that is missing shows nothing and asks nothing.
    CMessageBoxScript boxes;
    CDecor3DModel& missing = Add(stage, "missing", new CDecor3DModel(CPath(Base() + "Nothing.model"), 1));
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    // A failed load still leaves a model object to ask, with no polygons in it.
    EXPECT_EQ(missing.GetModel()->GetPolygonCount(), 0);
    host->RunFrame(16);
    // Zero here also gives the baseline: "flat" and "missing" stay in the stage, so the next count
    // belongs to the plane alone.
    EXPECT_EQ(PaintedPixels(), 0);
    // A plane of 1 × 0.5 at the centre covers h/2 × h/4 pixels around it.
    Add(stage, "plane", new CDecor3DColor(1, 0.5, 0xFFFFFFFFu, 1, 1));
    host->RunFrame(16);
    // The stage is 100 high, which gives 50 × 25 = 1250 pixels. The tolerance admits one extra row
    // and column, 51 × 26 = 1326, but not two of each.
    EXPECT_NEAR(static_cast<double>(PaintedPixels()), 50.0 * 25.0, 80.0);
    CVector3 low, high;
    static_cast<CDecor3DNode*>(stage.FindChild("plane"))->GetBoundingBox(low, high);
    // The box is in the plane's own units and centred, so a width of 1 runs from -0.5 to 0.5 and a
    // height of 0.5 from -0.25 to 0.25.
    EXPECT_EQ(low.x, -0.5);
    EXPECT_EQ(high.y, 0.25);
    // A model's box is its points' box.
    const CPath cube = WriteModel("Cube.model", GetSampleModels()[0].write());
    CDecor3DModel& model = Add(stage, "cube", new CDecor3DModel(cube, 1));
    model.GetBoundingBox(low, high);
    EXPECT_GT(model.GetModel()->GetPolygonCount(), 0);
    EXPECT_LT(low.x, high.x);
    EXPECT_EQ(model.GetModel()->owner, &model);
}

TEST_F(Decor3DKinds, ImageSourceRectangles) {
    const CPath wide = Picture("Wide.png", 200, 100);
    struct Case {
        CVariant x, y, w, h;
        double width, height; // of the plane
        double u0, v0, u1, v1;
    };
    // Percentages refer to the 200 × 100 picture. In the second row x 20 gives 20 / 200 = 0.1 and
    // the right edge (20 + 30) / 200 = 0.25; y 10% is 10 pixels, so v runs from 0.1 to (10 + 40) /
    // 100 = 0.5. The far edges lie 0.0001 short of that. The third row starts at the picture's
    // right edge and shows that the rectangle is not clamped: u runs from 1 to 2.
    const Case cases[] = {
        {Int(0), Int(0), Percent(50), Percent(100), 100, 100, 0, 0, 0.5 - 0.0001, 1 - 0.0001},
        {Int(20), Percent(10), Int(30), Int(40), 30, 40, 0.1, 0.1, 0.25 - 0.0001, 0.5 - 0.0001},
        {Percent(100), Int(0), Percent(100), Percent(100), 200, 100, 1, 0, 2 - 0.0001, 1 - 0.0001},
    };
    for (const Case& c : cases) {
        host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
        CDecor3DStage& stage = MakeStage();
        auto* image = new CDecor3DImage(wide, 1, 1, 0);
        image->SetSource(c.x, c.y, c.w, c.h);
        Add(stage, "card", image);
        CVector3 low, high;
        image->GetBoundingBox(low, high);
        EXPECT_EQ(high.x, c.width);
        // "high" is the far corner, not the larger y: the plane hangs down from y 0, so a height
        // of 40 ends at -40.
        EXPECT_EQ(high.y, -c.height);
        // The pivot is the plane's centre.
        EXPECT_EQ(image->GetOrigin3D().x, c.width / 2);
        EXPECT_EQ(image->GetOrigin3D().y, -c.height / 2);
        const ModelPolygon& quad = image->GetModel()->polygons[0];
        const ModelPolygonUv& fractions = image->GetModel()->UvOf(quad);
        // Corners 0 and 2 are opposite ones, so these four values fix the whole source rectangle.
        EXPECT_NEAR(fractions.u[0], c.u0, 1e-12);
        EXPECT_NEAR(fractions.v[0], c.v0, 1e-12);
        EXPECT_NEAR(fractions.u[2], c.u1, 1e-12);
        EXPECT_NEAR(fractions.v[2], c.v1, 1e-12);
        // The first corner is the picture's top-left at the node's origin.
        const ModelPoint& corner = image->GetModel()->points[static_cast<size_t>(quad.points[0])];
        EXPECT_EQ(corner.position.x, 0);
        EXPECT_EQ(corner.position.y, 0);
    }
    // A missing picture: no texture, no polygon drawn, no division by 0.
    CMessageBoxScript boxes({kAnswerYes});
    host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
    CDecor3DStage& stage = MakeStage();
    auto* lost = new CDecor3DImage(CPath(Base() + "Lost.png"), 1, 1, 0);
    // The scripted answer has to be in place before this call, since the missing picture is met
    // while the decor is being added.
    Add(stage, "lost", lost);
    EXPECT_FALSE(lost->GetModel()->polygons[0].enabled);
    CVector3 low, high;
    lost->GetBoundingBox(low, high);
    EXPECT_EQ(high.x, 0);
    // An image without a path is refused.
    auto* empty = new CDecor3DImage(CPath(), 1, 1, 0);
    stage.AddChild("empty", empty);
    ExpectFatal([&] { empty->Activate(); }, 20129, 232);
}

TEST_F(Decor3DKinds, NumbersShowTheirDigits) {
    const CPath digits = Picture("Digits.png", 100, 20);
    struct Case {
        int32_t value, slots;
        bool fill;
        // The rows below show align 1 as left, 2 as centred and 3 as right. Spacing is added
        // between neighbouring cells.
        int32_t align, spacing;
        // Per slot: the digit shown and its left edge, or -1 when hidden.
        std::vector<std::pair<int, int>> shown;
    };
    // Digits fill the last slots and alignment only shifts their positions: 42 centred in four
    // slots of 10 leaves 20 free, so it starts at 10. With spacing 2 the second digit starts at 10
    // + 2 = 12. A number too long for its slots keeps its low digits, 12345 becoming 345. The sign
    // is not shown, and INT_MIN, whose absolute value does not fit an int32_t, still ends in 48.
    const Case cases[] = {
        {0, 3, false, 3, 0, {{-1, 0}, {-1, 0}, {0, 20}}},
        {12345, 3, false, 3, 0, {{3, 0}, {4, 10}, {5, 20}}},
        {7, 3, true, 3, 0, {{0, 0}, {0, 10}, {7, 20}}},
        {42, 3, false, 1, 2, {{-1, 0}, {4, 0}, {2, 12}}},
        {42, 4, false, 2, 0, {{-1, 0}, {-1, 0}, {4, 10}, {2, 20}}},
        {-42, 3, false, 3, 0, {{-1, 0}, {4, 10}, {2, 20}}},
        {INT_MIN, 2, false, 3, 0, {{4, 0}, {8, 10}}},
    };
    for (const Case& c : cases) {
        host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
        CDecor3DStage& stage = MakeStage();
        auto* number = new CDecor3DNumber(1, 0, digits, Str("Auto"), Str("Auto"), c.value, c.slots, c.fill, c.align,
                                          c.spacing);
        Add(stage, "n", number);
        // "Auto" takes a tenth of the picture's width, 100 / 10, and its full height.
        EXPECT_EQ(number->GetCellWidth(), 10);
        EXPECT_EQ(number->GetCellHeight(), 20);
        const CModel3D& model = *number->GetModel();
        // There is one polygon per slot, hidden or not. This is an ASSERT because the loop indexes
        // the polygons by slot.
        ASSERT_EQ(model.GetPolygonCount(), c.slots);
        for (int32_t i = 0; i < c.slots; ++i) {
            const ModelPolygon& quad = model.polygons[static_cast<size_t>(i)];
            const auto [digit, left] = c.shown[static_cast<size_t>(i)];
            EXPECT_EQ(quad.enabled, digit >= 0) << c.value << " slot " << i;
            // The left edge of a hidden slot is not checked; the 0 in the table only fills the
            // place.
            if (digit < 0) continue;
            // The ten digits lie side by side, so digit 7 starts at u 0.7.
            EXPECT_NEAR(model.UvOf(quad).u[0], digit * 0.1, 1e-12) << c.value << " slot " << i;
            EXPECT_EQ(model.points[static_cast<size_t>(quad.points[0])].position.x, left) << c.value << " slot " << i;
        }
    }
    // "SetValue" changes what is shown; a missing picture shows no cell.
    host = std::make_unique<CSceneTestHost>(320, 240, 0xFF102030u);
    CDecor3DStage& stage = MakeStage();
    auto* number = new CDecor3DNumber(1, 0, digits, Int(10), Int(20), 5, 2, false, 3, 0);
    Add(stage, "m", number);
    number->Command(Named("SetValue", {{"value", Int(31)}}));
    EXPECT_EQ(number->GetValue(), 31);
    // With 5 and no fill the first slot was hidden; 31 needs both, so the command must also switch
    // polygons back on.
    EXPECT_TRUE(number->GetModel()->polygons[0].enabled);
    CMessageBoxScript boxes({kAnswerYes});
    auto* blind = new CDecor3DNumber(1, 0, CPath(Base() + "None.png"), Str("Auto"), Str("Auto"), 5, 2, true, 3, 0);
    Add(stage, "blind", blind);
    // Fill is on, so 5 would show as 05 in both slots. Only the missing picture can hide them.
    EXPECT_FALSE(blind->GetModel()->polygons[0].enabled);
    EXPECT_FALSE(blind->GetModel()->polygons[1].enabled);
    auto* wrong = new CDecor3DNumber(1, 0, digits, Str("Wide"), Str("Auto"), 5, 2, true, 3, 0);
    stage.AddChild("wrong", wrong);
    ExpectFatal([&] { wrong->Activate(); }, 20135, 250);
}

TEST_F(Decor3DKinds, AnimationFramesAndWaits) {
    Picture("Anim\\f0.png", 8, 6);
    Picture("Anim\\f1.png", 10, 6);
    // The action has four frames, a, b, blank and a, which at 100 each last 400 in total.
    WriteNative("Anim\\Four.txt", "image \"a\", \"f0.png\", 4, 6\r\nimage \"b\", \"f1.png\", 0, 0\r\n"
                                  "action Main { image \"a\" image \"b\" blank 1 image \"a\" }\r\n");
    const CPath path(Base() + "Anim\\Four.txt");
    CDecor3DStage& stage = MakeStage();
    auto& once = Add(stage, "once", new CDecor3DAnimation(path, 100, false, 1));
    auto& loop = Add(stage, "loop", new CDecor3DAnimation(path, 100, true, 1));
    EXPECT_NEAR(once.GetScale3D().y, 1.4142135623730951, 1e-15);
    struct Step {
        uint32_t at;
        int32_t frame;
        bool acting;
    };
    // The frame is the elapsed time divided by 100, so 250 gives frame 2. At 400 the single run
    // ends and the last frame, 3, stays.
    const Step steps[] = {{0, 0, true}, {100, 1, true}, {250, 2, true}, {300, 3, true}, {400, 3, false},
                          {700, 3, false}};
    uint32_t now = 0;
    for (const Step& s : steps) {
        // The host takes the time since the previous step, so 250 after 100 passes 150. The steps
        // must ascend, or the unsigned difference wraps.
        host->RunFrameSlices({s.at - now});
        now = s.at;
        EXPECT_EQ(once.GetCurrentFrame(), s.frame) << s.at;
        EXPECT_EQ(once.IsActing(1), s.acting) << s.at;
        EXPECT_TRUE(loop.IsActing(1)) << s.at;
    }
    EXPECT_EQ(loop.GetRestActionTime(1), kEndlessActionTime);
    // Frame 3 shows "a" with its origin (4, 6) on the node's origin.
    const CModel3D& model = *once.GetModel();
    EXPECT_TRUE(model.polygons[0].enabled);
    // The left edge is 0 - 4. In y the picture stands on the node, from 0 up to 6, unlike the
    // image kind, which hangs below its origin.
    EXPECT_EQ(model.points[0].position.x, -4);
    EXPECT_EQ(model.points[0].position.y, 0);
    EXPECT_EQ(model.points[2].position.y, 6);
    // The blank frame shows nothing; a hidden animation does not advance.
    auto& paused = Add(stage, "paused", new CDecor3DAnimation(path, 100, false, 1));
    host->RunFrameSlices({200});
    // This decor was added at 700 but counts from its own start, so 200 brings it to the blank
    // frame.
    EXPECT_EQ(paused.GetCurrentFrame(), 2);
    EXPECT_FALSE(paused.GetModel()->polygons[0].enabled);
    paused.SetEntered(false, false);
    host->RunFrameSlices({500});
    EXPECT_FALSE(paused.IsActing(1));
    paused.SetEntered(true, false);
    // The 500 spent hidden do not count: 200 + 100 = 300 is frame 3, with 400 - 300 = 100 left.
    host->RunFrameSlices({100});
    EXPECT_EQ(paused.GetCurrentFrame(), 3);
    EXPECT_EQ(paused.GetRestActionTime(1), 100u);
}

TEST_F(Decor3DKinds, SnapshotsOfTheTwoDimensionalScene) {
    // Two coloured squares and a third one left out by "select".
    host->Root().AddChild("board", new CDecorNode);
    CDecor& board = *host->Root().FindChild("board");
    board.Activate();
    board.Show();
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        auto* square = new CDecorColor(i * 10, 0, 0, 10, 10, colours[i], 1);
        board.AddChild(names[i], square);
        square->Activate();
        square->Show();
    }
    CDecor3DStage& stage = MakeStage(0, 100);
    auto& snapshot = Add(stage, "shot", new CDecor3DSnapshot(1, 1, 0));
    // Before the first command there is already a picture, of width 1, so callers need no null
    // check here.
    ASSERT_EQ(snapshot.GetPicture()->GetWidth(), 1);
    snapshot.Command(Named("Snapshot", {{"target", Str("board")}, {"select", Str("red,blue")}, {"w", Int(30)},
                                        {"h", Int(10)}}));
    const CImage* picture = snapshot.GetPicture();
    ASSERT_EQ(picture->GetWidth(), 30);
    // Columns 5, 15 and 25 are the middles of the three squares. The unselected green one leaves
    // 0, fully transparent, and not a background colour.
    EXPECT_EQ(picture->GetRow(5)[5], colours[0]);
    EXPECT_EQ(picture->GetRow(5)[15], 0u);
    EXPECT_EQ(picture->GetRow(5)[25], colours[2]);
    EXPECT_EQ(snapshot.GetOrigin3D().x, 15);
    EXPECT_EQ(snapshot.GetOrigin3D().y, -5);
    // The same size again reuses the picture; another size replaces it.
    snapshot.Command(Named("Snapshot", {{"target", Str("board")}, {"x", Int(10)}, {"w", Int(30)}, {"h", Int(10)}}));
    EXPECT_EQ(snapshot.GetPicture(), picture);
    // With x 10 the picture's column 5 is the board's column 15, the green square, now drawn
    // because no "select" is given.
    EXPECT_EQ(picture->GetRow(5)[5], colours[1]);
    // From here on the old pointer must not be read, because the new size replaces the picture it
    // points to.
    snapshot.Command(Named("Snapshot", {{"target", Str("board")}, {"w", Int(12)}, {"h", Int(4)}}));
    EXPECT_EQ(snapshot.GetPicture()->GetWidth(), 12);
    EXPECT_EQ(snapshot.GetModel()->points[1].position.x, 12);
    host->RunFrame(16);
    // Sizes that no picture can have are refused before anything is made.
    ExpectFatal([&] { snapshot.Command(Named("Snapshot", {{"w", Int(0)}})); }, 20139, 160);
    // The product, 2 to the power of 60, overflows 32 bits. Neither refused size comes with a
    // target, yet both report 160 and not the 185 of an unknown target, so the size is checked
    // first.
    ExpectFatal([&] { snapshot.Command(Named("Snapshot", {{"w", Int(1 << 30)}, {"h", Int(1 << 30)}})); }, 20139,
                160);
    ExpectFatal([&] { snapshot.Command(Named("Snapshot", {{"target", Str("nowhere")}})); }, 20139, 185);
}
