// Marking and collecting a root of many controls, most of them resting: the
// runs of resting children whose recorded covers and reaches stand for them
// give each frame the dirty rectangles and pixels the walk into every child
// gives.
#include "ControlProbes.h"

#include "decor/CDecor.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "script/value/CCommand.h"

#include <random>
#include <string>
#include <vector>

namespace {
class ChildCoverRunsTest : public CControlSceneTest {
protected:
    // What each frame of a random scene under random changes gave: its
    // dirty rects and a hash of the picture. `wakes` keeps the draw list
    // as it is: the changes only wake decors or fade them, so the runs
    // split around the woken children instead of being made again.
    std::vector<std::string> RunScene(uint32_t seed, bool runs, bool wakes);
    // The scene run both ways (one scene a test: its archive is read once).
    void CompareWithTheWalk(uint32_t seed, bool wakes = false);
};

std::vector<std::string> ChildCoverRunsTest::RunScene(uint32_t seed, bool runs, bool wakes) {
    CDecor::SetChildCoverRuns(runs);
    std::mt19937 random(seed);
    auto number = [&](int from, int span) { return std::to_string(from + static_cast<int>(random() % span)); };
    std::string body;
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i) {
        const std::string name = "d" + std::to_string(i);
        std::string keys = "name = \"" + name + "\", x = " + number(-30, 1250) + ", y = " + number(-30, 700) +
                           ", z = " + number(0, 3);
        if (random() % 6 == 0) keys += ", angle = " + number(0, 360);
        const std::string face = "#" + std::string(random() % 3 == 0 ? "CC8844" : "336699") +
                                 (random() % 4 == 0 ? "80" : "FF");
        const std::string size = ", w = " + number(8, 140) + ", h = " + number(8, 110);
        switch (random() % 6) {
        case 0:
        case 1:
            body += "    CreateButton(" + keys + ", class = @Face());\n";
            body += "    CreateColor(name = \"" + name + "/face\"" + size + ", color = " + face + ");\n";
            body += "    Enter(to = \"" + name + "/face\");\n";
            break;
        case 2:
            body += "    CreateNode(" + keys + ");\n";
            body += "    CreateColor(name = \"" + name + "/face\"" + size + ", color = " + face + ");\n";
            body += "    Enter(to = \"" + name + "/face\");\n";
            break;
        case 3:
            // Copies show decors made before them, resting or changing.
            if (i > 4) {
                body += "    CreateCopy(" + keys + ", target = \"" + names[random() % names.size()] + "\");\n";
                break;
            }
            [[fallthrough]];
        default: body += "    CreateColor(" + keys + size + ", color = " + face + ");\n"; break;
        }
        body += "    Enter(to = \"" + name + "\");\n";
        names.push_back(name);
    }
    Start("class Face {\n"
          "    method OnButton_Focus() { Opaque(to = \"face\", alpha = 50%); }\n"
          "    method OnButton_UnFocus() { Opaque(to = \"face\", alpha = 100%); }\n"
          "}\n"
          "method Main() {\n" +
          body + "}\n");
    CImage picture;
    EXPECT_EQ(picture.CreateFilled(1280, 720, 0), 0);
    const CDrawState identity;
    std::vector<std::string> frames;
    for (int frame = 0; frame < 90; ++frame) {
        // Mostly quiet frames with the cursor moving over the controls, now
        // and then a change to one decor.
        Move(static_cast<int32_t>(random() % 1280), static_cast<int32_t>(random() % 720));
        if (random() % 3 == 0) {
            CDecor* decor = Find(names[random() % names.size()]);
            if (!decor) continue;
            const uint32_t change = random() % 6;
            switch (wakes ? (change % 2 == 0 ? 2u : 5u) : change) {
            case 0: decor->SetPosition(decor->GetX() + random() % 41 - 20.0, decor->GetY() + random() % 31 - 15.0); break;
            case 1: decor->SetEntered(!decor->IsEntered(), false); break;
            case 2: decor->SetOpacity((random() % 5) / 4.0); break;
            case 3: decor->SetDepth(static_cast<int32_t>(random() % 3)); break;
            case 4: decor->Command(CCommand("Disable")); break;
            default: decor->WakeTree(); break;
            }
        }
        Pass(16);
        stage->PrepareDraw(identity);
        stage->Draw(picture, identity, CIntRect{0, 0, 1280, 720});
        std::string line;
        for (const CIntRect& r : stage->GetDirtyRects())
            line += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                    std::to_string(r.bottom) + " ";
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < picture.GetHeight(); ++y) {
            const uint32_t* row = picture.GetRow(y);
            for (int x = 0; x < picture.GetWidth(); ++x) hash = (hash ^ row[x]) * 1099511628211ull;
        }
        frames.push_back(line + "| " + std::to_string(hash));
    }
    manager.Stop();
    CDecor::SetChildCoverRuns(true);
    return frames;
}

void ChildCoverRunsTest::CompareWithTheWalk(uint32_t seed, bool wakes) {
    const std::vector<std::string> byRuns = RunScene(seed, true, wakes);
    const std::vector<std::string> byWalk = RunScene(seed, false, wakes);
    ASSERT_EQ(byRuns.size(), byWalk.size());
    int changed = 0;
    for (size_t i = 0; i < byRuns.size(); ++i) {
        EXPECT_EQ(byRuns[i], byWalk[i]) << "frame " << i;
        changed += byWalk[i][0] != '|';
    }
    // Frames repainted something, and some repainted nothing.
    EXPECT_GT(changed, 10);
    EXPECT_LT(changed, static_cast<int>(byWalk.size()));
}

TEST_F(ChildCoverRunsTest, RunsOfRestingChildrenMarkAsTheWalkIntoEachDoes) { CompareWithTheWalk(961); }
TEST_F(ChildCoverRunsTest, RunsMarkAsTheWalkInAnotherScene) { CompareWithTheWalk(962); }
TEST_F(ChildCoverRunsTest, RunsMarkAsTheWalkInAThirdScene) { CompareWithTheWalk(963); }
TEST_F(ChildCoverRunsTest, RunsSplitAroundWokenChildrenAsTheWalkGoes) { CompareWithTheWalk(964, true); }
TEST_F(ChildCoverRunsTest, RunsSplitAsTheWalkGoesInAnotherScene) { CompareWithTheWalk(965, true); }
} // namespace
