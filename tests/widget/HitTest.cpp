// Hit areas on a real stage: the half-open edges, `hold` over a Button,
// pausing, an area without a class, and the size check of CreateHit.
#include "ControlProbes.h"

#include "core/CException.h"
#include "decor/DecorTypes.h"
#include "graphics/draw/CDrawState.h"
#include "support/MessageBoxScript.h"
#include "widget/CDecorHit.h"

#include <random>
#include <string>
#include <vector>

namespace {
const std::string kHitProbe = ProbeClass("HitProbe", "OnHit_", "h", {"Focus", "UnFocus", "Enable", "Disable"});

// Button "b" with a 100 x 50 face at (200, 200), covered by a Hit area "h"
// of the same size above it.
std::string ButtonUnderHit(bool hold) {
    return kHitProbe + ProbeClass("ButtonProbe", "OnButton_", "b", {"Focus", "UnFocus", "Down", "Up"}) +
           "method Main() {\n"
           "    CreateButton(name = \"b\", x = 200, y = 200, class = @ButtonProbe());\n"
           "    CreateColor(name = \"b/face\", w = 100, h = 50, color = #000000FF);\n"
           "    CreateHit(name = \"h\", x = 200, y = 200, z = 10, w = 100, h = 50, hold = " +
           (hold ? "true" : "false") +
           ", class = @HitProbe());\n"
           "    Enter(to = \"b\");\n    Enter(to = \"b/face\");\n    Enter(to = \"h\");\n"
           "}\n";
}

class HitTest : public CControlSceneTest {
protected:
    CDecorHit* Hit() { return dynamic_cast<CDecorHit*>(Find("h")); }
    void CompareTilesWithTheWalk(uint32_t seed);
};
} // namespace

TEST_F(HitTest, RightAndBottomEdgesAreOutside) {
    Start(kHitProbe + "method Main() {\n"
                      "    CreateHit(name = \"h\", x = 200, y = 200, w = 100, h = 50, hit = \"Rect\", class = @HitProbe());\n"
                      "    Enter(to = \"h\");\n"
                      "}\n");
    ASSERT_NE(Hit(), nullptr);
    EXPECT_EQ(Hit()->GetClassId(), kClassHit);
    Move(299, 249);
    Move(300, 210);
    Move(250, 249);
    Move(250, 250);
    EXPECT_EQ(trace.Take(), (Lines{"h Focus", "h UnFocus", "h Focus", "h UnFocus"}));
    // "Focus" and "UnFocus" as commands, each once.
    Hit()->Command(CCommand("Focus"));
    Hit()->Command(CCommand("Focus"));
    Hit()->Command(CCommand("Disable"));
    Hit()->Command(CCommand("UnFocus"));
    EXPECT_EQ(trace.Take(), (Lines{"h Focus", "h Disable", "h UnFocus"}));
}

TEST_F(HitTest, HoldCoversTheButtonBeneath) {
    Start(ButtonUnderHit(true));
    Move(250, 220);
    EXPECT_EQ(Down(250, 220), 0);
    Up(250, 220);
    EXPECT_EQ(trace.Take(), (Lines{"h Focus"}));
}

TEST_F(HitTest, WithoutHoldTheButtonBeneathReacts) {
    Start(ButtonUnderHit(false));
    Move(250, 220);
    EXPECT_EQ(Down(250, 220), 1);
    Up(250, 220);
    EXPECT_EQ(trace.Take(), (Lines{"b Focus", "h Focus", "b Down", "b Up"}));
}

TEST_F(HitTest, PausingAHighlightedAreaRaisesUnFocus) {
    Start(ButtonUnderHit(true));
    Move(250, 220);
    trace.Take();
    Hit()->Pause();
    EXPECT_EQ(trace.Take(), (Lines{"h UnFocus"}));
    Move(251, 221); // paused: no longer listening
    EXPECT_TRUE(trace.Take().empty());
}

TEST_F(HitTest, AnAreaWithoutAClassNeverLightsUp) {
    Start("method Main() { CreateHit(name = \"h\", x = 0, y = 0, w = 100, h = 100); Enter(to = \"h\"); }\n");
    Move(10, 10);
    Pass(16);
    EXPECT_FALSE(Hit()->IsHighlighted());
}

TEST_F(HitTest, SizeMustBeGivenAsInts) {
    CMessageBoxScript boxes;
    EXPECT_THROW(Start("method Main() { CreateHit(name = \"h\", h = 10); }\n"), CException_Abort);
    EXPECT_EQ(boxes.TakeCodes().substr(0, 10), "20571-1943");
}

// A random scene of every kind of control among plain decors (overlapping,
// rotated, scaled, hidden, some without hits, some inside a clipping
// window or a group) under random changes: at random points the stage's
// hit test by tiles finds what the walk over every decor finds, while the
// scene rests and between a change and its frame. The tiles are kept
// while nothing changes.
void HitTest::CompareTilesWithTheWalk(uint32_t seed) {
    std::mt19937 random(seed);
    const char* hits[] = {"None", "Rect", "Ellipse", "Detail"};
    std::string body;
    std::vector<std::string> names;
    auto number = [&](int from, int span) { return std::to_string(from + static_cast<int>(random() % span)); };
    auto common = [&](const std::string& name) {
        std::string keys = "name = \"" + name + "\", x = " + number(-40, 700) + ", y = " + number(-40, 520) +
                           ", z = " + number(0, 4);
        if (random() % 4 == 0) keys += ", angle = " + number(0, 360);
        if (random() % 4 == 0) keys += ", sx = " + number(40, 200) + ", sy = " + number(40, 200);
        if (random() % 5 == 0) keys += ", hit = \"" + std::string(hits[random() % 4]) + "\"";
        return keys;
    };
    auto face = [&](const std::string& parent) {
        body += "    CreateColor(name = \"" + parent + "/face\", w = " + number(10, 160) + ", h = " +
                number(10, 120) + ", color = #336699FF" +
                (random() % 5 == 0 ? std::string(", hit = \"None\"") : std::string()) + ");\n";
        body += "    Enter(to = \"" + parent + "/face\");\n";
    };
    for (int i = 0; i < 90; ++i) {
        std::string name = "d" + std::to_string(i);
        // Some go into a clipping window or a group made before them.
        if (i > 8 && random() % 4 == 0) name = names[random() % 8] + "/" + name;
        const std::string size = ", w = " + number(10, 200) + ", h = " + number(10, 150);
        switch (random() % 9) {
        case 0: body += "    CreateButton(" + common(name) + ", class = @Probe());\n"; face(name); break;
        case 1: body += "    CreateObject(" + common(name) + ", class = @Probe());\n"; face(name); break;
        case 2: body += "    CreateHit(" + common(name) + size + ", class = @Probe());\n"; break;
        case 3:
            body += "    CreateSlider(" + common(name) + ", length = " + number(20, 200) + ", class = @Probe());\n";
            face(name);
            break;
        case 4: body += "    CreateEdit(" + common(name) + size + ", class = @Probe());\n"; break;
        case 5: body += "    CreateWindow(" + common(name) + size + ");\n"; break;
        case 6: body += "    CreateNode(" + common(name) + ");\n"; face(name); break;
        default: body += "    CreateColor(" + common(name) + size + ", color = #CC8844FF);\n"; break;
        }
        if (random() % 6 != 0) body += "    Enter(to = \"" + name + "\");\n";
        names.push_back(name);
    }
    Start(ProbeClass("Probe", "On", "p", {}) + "method Main() {\n" + body + "}\n");
    const CDrawState identity;
    DrawnFrame();
    int compared = 0, hit = 0;
    auto compare = [&](int round) {
        for (int k = 0; k < 150; ++k) {
            const int x = static_cast<int>(random() % 760) - 20, y = static_cast<int>(random() % 560) - 20;
            std::string byTiles, byWalk;
            const bool tiles = stage->HitTestAt(0, byTiles, x, y);
            const bool walk = x >= 0 && y >= 0 && stage->GetRoot().HitTestNamed(x, y, identity, false, byWalk);
            ASSERT_EQ(tiles, walk) << "round " << round << " at " << x << "," << y;
            ASSERT_EQ(byTiles, byWalk) << "round " << round << " at " << x << "," << y;
            ++compared;
            hit += !byTiles.empty();
        }
    };
    for (int round = 0; round < 60; ++round) {
        CDecor* decor = Find(names[random() % names.size()]);
        ASSERT_NE(decor, nullptr);
        switch (random() % 8) {
        case 0:
            decor->SetPosition(decor->GetX() + static_cast<int>(random() % 121) - 60,
                               decor->GetY() + static_cast<int>(random() % 81) - 40);
            break;
        case 1: decor->SetAngle(decor->GetAngle() + 35); break;
        case 2: decor->SetScale(0.5 + (random() % 4) * 0.25, 0.5 + (random() % 4) * 0.25); break;
        case 3: decor->SetEntered(!decor->IsEntered(), false); break;
        case 4: decor->SetDepth(static_cast<int32_t>(random() % 4)); break;
        case 5: decor->SetHitMode(static_cast<int32_t>(1 + random() % 4)); break;
        case 6: decor->Command(CCommand("Disable")); break;
        default:
            // Many at once wake, some more than once: the tiles take in
            // the changes of rest one by one, or all anew past a few.
            for (int n = 1 + static_cast<int>(random() % 48); n > 0; --n) Find(names[random() % names.size()])->WakeTree();
            break;
        }
        // Between the change and its frame, then at rest.
        compare(round);
        DrawnFrame();
        compare(round);
    }
    // Named decors were found, and the tiles were made again far less
    // often than they were asked.
    EXPECT_GT(hit, compared / 4);
    EXPECT_LT(stage->GetHitGrid().GetBuildCount(), static_cast<uint64_t>(compared / 8));
}

TEST_F(HitTest, TheTilesFindWhatTheWalkFinds) { CompareTilesWithTheWalk(96); }
TEST_F(HitTest, TheTilesFindWhatTheWalkFindsInAnotherScene) { CompareTilesWithTheWalk(97); }

// Tiles made while a scene's controls are all awake ask every control at
// every point; once the controls rest with their boxes, the tiles are made
// again to hold them, and kept while nothing changes. The answers stay the
// walk's throughout.
TEST_F(HitTest, TilesMadeBeforeTheControlsRestAreMadeAgainOnceTheyRest) {
    Start(ProbeClass("Probe", "OnButton_", "b", {"Focus", "UnFocus"}) +
          "method Main() {\n"
          "    int $i = 0;\n"
          "    while ($i < 60) {\n"
          "        string $name = \"b\" + String($i);\n"
          "        CreateButton(name = $name, x = mod($i, 10) * 64, y = ($i / 10) * 64, class = @Probe());\n"
          "        CreateColor(name = $name + \"/face\", w = 60, h = 60, color = #336699FF);\n"
          "        Enter(to = $name);\n"
          "        Enter(to = $name + \"/face\");\n"
          "        operate $i++;\n"
          "    }\n"
          "}\n");
    const CDrawState identity;
    auto compare = [&](int x, int y) {
        std::string byTiles, byWalk;
        const bool tiles = stage->HitTestAt(0, byTiles, x, y);
        const bool walk = stage->GetRoot().HitTestNamed(x, y, identity, false, byWalk);
        EXPECT_EQ(tiles, walk) << x << "," << y;
        EXPECT_EQ(byTiles, byWalk) << x << "," << y;
    };
    ASSERT_FALSE(stage->GetRoot().GetDrawList().front()->IsRestingTree());
    compare(100, 100);
    const uint64_t awake = stage->GetHitGrid().GetBuildCount();
    DrawnFrame();
    DrawnFrame();
    ASSERT_TRUE(stage->GetRoot().GetDrawList().front()->IsRestingTree());
    compare(130, 70);
    EXPECT_EQ(stage->GetHitGrid().GetBuildCount(), awake + 1);
    for (int k = 0; k < 40; ++k) compare(k * 16, (k * 37) % 400);
    EXPECT_EQ(stage->GetHitGrid().GetBuildCount(), awake + 1);
}
