#include "AdvControlFixture.h"

#include "game/adventure/control/AdvModes.h"
#include "game/adventure/control/CAdvScene.h"
#include "game/campaign/UserData.h"
#include "support/MessageBoxScript.h"

#include <algorithm>

namespace {

constexpr const char* kVersioned = "#version 604\nmethod Main() { Trace(text = \"story\"); wait 1000000; }\n";
constexpr const char* kBrief = "method Main() { wait 50; }\n";

// A loaded play resumes: the same story version replays to the saved
// position; another version shows the warning and starts at the scene's
// head; with IsLoadHead the head, without a box.
TEST_F(AdvControlTest, ALoadedPlayResumesOrStartsAtTheHead) {
    StartScene({{"Versioned.txt", kVersioned}});
    struct Case {
        bool loadHead;
        int32_t savedVersion; // 0: the story's own
        const char* boxes;
        bool replays;
    };
    const Case cases[] = {{false, 0, "ok", true}, {false, 12345, "", false}, {true, 12345, "ok", false}};
    for (const Case& c : cases) {
        data.user.config.IsLoadHead = c.loadHead;
        CAdvData saved;
        saved.position = 3;
        saved.name = "Scene";
        auto* layer = new CAdvLayer(CPath("ZELSysMain\\Script\\Versioned.txt"), nullptr, scene, 1, CCommand("Main"));
        layer->exitThroughScript = false;
        // The version the story compiles to, when the case wants it.
        saved.scriptVersion = c.savedVersion;
        if (c.savedVersion == 0) {
            scene->AttachToRoot("Probe", new CAdvLayer(CPath("ZELSysMain\\Script\\Versioned.txt"), nullptr, scene, 1,
                                                       CCommand("Main")));
            saved.scriptVersion = data.user.current.adv.scriptVersion;
            scene->GetRoot().DestroyByPath("Probe");
            Frames(1);
        }
        layer->LoadAdvData(saved);
        trace.Take();
        trace.keepControl = true;
        CMessageBoxScript boxes;
        scene->AttachToRoot("Event", layer);
        const std::string codes = boxes.TakeCodes();
        EXPECT_EQ(codes == "ok", std::string(c.boxes) == "ok");
        const AdvLines lines = trace.Take();
        trace.keepControl = false;
        const bool warned = std::find(lines.begin(), lines.end(), "version warning") != lines.end();
        const bool replayed = std::find(lines.begin(), lines.end(), "replay to 3") != lines.end();
        EXPECT_EQ(warned, !c.loadHead && c.savedVersion != 0) << c.loadHead << " " << c.savedVersion;
        EXPECT_EQ(replayed, c.replays) << c.loadHead << " " << c.savedVersion;
        EXPECT_EQ(layer->GetLoadedRecord().position, -1); // the copy is used up
        scene->GetRoot().DestroyByPath("Event");
        Frames(1);
    }
}

// A line reached while the story enters through its transition (as a
// loaded play reaches its saved line at once) waits for the reader through
// the transition and after it; a change to another mode still ends it.
TEST_F(AdvControlTest, AWaitReachedWhileEnteringHoldsForTheReader) {
    constexpr const char* kWaits =
        "method Main() { wait 50; Trace(text = \"line\"); WaitKey(); Trace(text = \"on\"); wait 1000000; }\n";
    StartScene({{"Waits.txt", kWaits}}, MakeAdvSystemScript(300));
    trace.keepControl = true;
    CAdvLayer& adv = StartLayer("Waits.txt", false);
    Frames(5);
    ASSERT_EQ(adv.GetModeNumber(), CModeMachine::kChanging);
    EXPECT_TRUE(adv.IsWaitingForReader());
    Frames(40);
    EXPECT_EQ(adv.GetMode(), EAdvMode::kReading);
    EXPECT_TRUE(adv.IsWaitingForReader());
    AdvLines lines = trace.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "line"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "on"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "hook reader wait end"), lines.end());
    // The reader's advance ends it.
    Request("OK");
    Frames(2);
    lines = trace.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "on"), lines.end());
    trace.keepControl = false;
}

// A layer destroyed while its transition runs goes without a trace of it
// afterwards; the scene goes on.
TEST_F(AdvControlTest, DestroyedMidTransition) {
    StartScene({{"Brief.txt", kBrief}});
    CAdvLayer& adv = StartLayer("Brief.txt", false);
    Request("System");
    ASSERT_EQ(adv.GetModeNumber(), CModeMachine::kChanging);
    EndEvent(*scene);
    Frames(10);
    EXPECT_EQ(scene->GetEventLayer(), nullptr);
    EXPECT_EQ(scene->GetRoot().FindByPath("Event"), nullptr);
}

// The story scene: modes from 100, short transition names, the QuickSave
// button off in every mode, an auto state of its own, and "Shutout" ends
// it with the result "AdvEnd" to the scene below.
TEST_F(AdvControlTest, TheStoryScene) {
    StartScene({{"Versioned.txt", kVersioned}});
    InstallAdvLayer();
    auto* story = new CAdvScene(CPath("ZELSysMain\\Script\\Versioned.txt"), nullptr, 1, CCommand("Main"));
    ASSERT_EQ(manager.PushStage(story), 0);
    story->UpdateFrame(16);
    EXPECT_EQ(story->GetModeNumber(), 100);
    EXPECT_EQ(story->GetSceneKind(), 3);
    trace.Take();
    story->HandleRequest(CCommand("Auto"));
    story->HandleRequest(CCommand("System"));
    story->UpdateFrame(16);
    story->UpdateFrame(16);
    story->UpdateFrame(16);
    EXPECT_EQ(story->GetModeNumber(), 105);
    story->HandleRequest(CCommand("EndMenu"));
    // Reading comes back with auto on: it resumes without its animation.
    EXPECT_EQ(trace.TakeWith("@"),
              (AdvLines{"@ToAuto 1.0", "@SystemBegin false false false", "@SystemEnd ", "@SilentAuto 1.0"}));
    // Each owner class keeps its own auto state.
    EXPECT_TRUE(CAdvScene::SharedAutoState().continues);
    EXPECT_FALSE(CAdvLayer::SharedAutoState().continues);
    EXPECT_EQ(story->QuickSave(), 1);
    // "Finish" is the layer's; the scene passes it on. "Shutout" ends it.
    EXPECT_FALSE(story->HandleRequest(CCommand("Finish")));
    story->ExecuteSystemOrder(CCommand("Shutout"));
    story->UpdateFrame(16);
    manager.DestroyPending();
    EXPECT_EQ(manager.GetCurrentStage(), scene);
    SetEventLayerFactory(nullptr);
}

} // namespace
