#include "SceneFixture.h"

#include "core/CException.h"
#include "decor/CDecorNode.h"
#include "game/campaign/UserData.h"
#include "game/defs/TechDefinitions.h"
#include "game/scenes/CGameScene.h"
#include "game/scenes/EventLayer.h"
#include "platform/WindowMessages.h"
#include "script/runtime/ShareVariables.h"
#include "sound/script/CSoundManager.h"
#include "stage/CMovieController.h"
#include "support/MessageBoxScript.h"

namespace {

// A decor that keeps the commands it is sent, as text.
class CRecordingDecor : public CDecorNode {
public:
    void Command(const CCommand& command) override { commands.push_back(command.ToText()); }
    Lines commands;
};

// A scene that keeps the requests it receives.
class CRequestScene : public CGameScene {
public:
    using CGameScene::CGameScene;
    void ExecuteSystemOrder(const CCommand& order) override {
        requests.push_back(order.GetName());
        CGameScene::ExecuteSystemOrder(order);
    }
    Lines requests;
};

// The fatal box's code ("40203-619"), or "" when the call returned.
template <class Call>
std::string FatalCode(Call call) {
    CMessageBoxScript boxes;
    try {
        call();
    } catch (const CException_Abort&) {
        return boxes.TakeCodes().substr(0, 11);
    }
    return "";
}

// The base's requests, their errors and edge cases.
TEST_F(GameSceneTest, RequestTable) {
    auto* tech = new CTechDefinition();
    tech->selectionRange.width = 2;
    tech->selectionRange.height = 2;
    tech->selectionRange.cells = {3, 1, 0, 2};
    data.definitions.techs["T"].reset(tech);
    data.definitions.techs["Empty"].reset(new CTechDefinition());
    auto* scene = new CGameScene(Script("Req.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    auto* target = new CRecordingDecor();
    scene->AttachToRoot("Target", target);
    const auto range = [](const CVariant& where, const char* id) {
        CCommand order("CreateRange_TechSelect");
        order.AddParam("target", where);
        order.AddStringParam("tech", id);
        return order;
    };
    CVariant path;
    path.SetString("Target");
    scene->ExecuteSystemOrder(range(path, "T"));
    EXPECT_EQ(target->commands,
              (Lines{"@OnCreateRange_Panel(w=2, h=2, x=0, y=0, kind=3, size=\"Mini\")",
                     "@OnCreateRange_Panel(w=2, h=2, x=1, y=0, kind=1, size=\"Mini\")",
                     "@OnCreateRange_Panel(w=2, h=2, x=0, y=1, kind=0, size=\"Mini\")",
                     "@OnCreateRange_Panel(w=2, h=2, x=1, y=1, kind=2, size=\"Mini\")"}));
    target->commands.clear();
    scene->ExecuteSystemOrder(range(path, "Empty"));
    path.SetString("Nowhere");
    scene->ExecuteSystemOrder(range(path, "T"));
    EXPECT_TRUE(target->commands.empty());
    CVariant five;
    five.SetInt(5);
    EXPECT_EQ(FatalCode([&] { scene->ExecuteSystemOrder(range(five, "T")); }), "40203-619");
    EXPECT_EQ(FatalCode([&] { scene->ExecuteSystemOrder(CCommand("ExecuteBattle")); }), "40203-393");
    CCommand mode("SetPlayMode");
    mode.AddIntParam("PlayMode", 4);
    EXPECT_EQ(FatalCode([&] { scene->ExecuteSystemOrder(mode); }).substr(0, 5), "40041");
    CCommand name("SetPlayerName");
    name.AddStringParam("default", "ミナ");
    scene->ExecuteSystemOrder(name);
    EXPECT_EQ(data.GetPlay().player.name, "ミナ");
    // Ignored: no stage below to take decors from, a name nobody answers.
    scene->ExecuteSystemOrder(CCommand("AttachShareDecor"));
    scene->ExecuteSystemOrder(CCommand("NoSuchRequest"));
    // A movie without "skip" cannot be skipped, on black.
    CCommand movie("ExecuteMovie");
    movie.AddStringParam("movie", "Sound\\None.ogv");
    scene->ExecuteSystemOrder(movie);
    auto* controller = dynamic_cast<CMovieController*>(manager.GetCurrentStage());
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->skippable);
    EXPECT_EQ(controller->background, 0xFF000000u);
}

// "AttachShareDecor" takes the decors the scene below set aside for it.
TEST_F(GameSceneTest, AttachShareDecorTakesTheCarriedDecors) {
    const CPath path = Script("Share.txt", "method Main() { }\n");
    auto* below = new CGameScene(path, CCommand("Main"));
    manager.StartFirstStage(below);
    below->AttachToRoot("Panel", new CDecorNode());
    below->AddCarriedDecor("Panel", "Carried", true);
    below->TakeCarriedDecors();
    auto* above = new CGameScene(path, CCommand("Main"));
    manager.PushStage(above);
    above->ExecuteSystemOrder(CCommand("AttachShareDecor"));
    EXPECT_NE(above->GetRoot().FindByPath("Carried"), nullptr);
    EXPECT_EQ(below->GetRoot().FindByPath("Panel"), nullptr);
}

// Persistent variables: the play's, then the share data's, then the temp
// table's, then the engine's share variables.
TEST_F(GameSceneTest, VariablesResolvePlayShareTempEngine) {
    auto* scene = new CGameScene(Script("Vars.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    CScriptStruct temp;
    CGameScene::SetTempVariables(&temp);
    CScriptStruct* owners[] = {&data.user.current.playVariables.variables, &data.user.share.variables, &temp,
                               &GetShareVariables().table};
    for (CScriptStruct* owner : owners) (void)owner->FindOrAdd("v");
    for (int first = 0; first < 4; ++first) {
        EXPECT_EQ(scene->FindGlobalVariable(CQualifiedName("v")), owners[first]->Find("v")) << first;
        owners[first]->GetMembers().erase("v");
    }
    EXPECT_EQ(scene->FindGlobalVariable(CQualifiedName("v")), nullptr);
    EXPECT_EQ(scene->FindGlobalVariable(CQualifiedName("v", "Other")), nullptr);
    CGameScene::SetTempVariables(nullptr);
}

// The stand-in event layer: "Event" at depth 10000 runs the event's page;
// the scene hears "AdvEnd" once when its threads have ended; a second event
// restarts the same layer; EndEvent removes it.
TEST_F(GameSceneTest, TheStandInEventLayer) {
    Write("Host.txt", "method Main() { }\n");
    Write("Ev.txt", "method Main() { Trace(text = \"main\"); wait 100; }\n"
                    "method Page2() { Trace(text = \"page2\"); ThreadCreate(name = \"t\", call = @Late()); }\n"
                    "method Late() { wait 300; Trace(text = \"late\"); }\n");
    Pack();
    auto* scene = new CRequestScene(CPath("Scene\\Host.txt"), CCommand("Main"));
    manager.StartFirstStage(scene);
    CEventDefinition event;
    event.script = CPath("Scene\\Ev.txt");
    StartEvent(event, *scene, false, true);
    CEventLayer* layer = scene->GetEventLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(scene->GetRoot().FindByPath("Event"), &layer->GetDecor());
    EXPECT_EQ(layer->GetDecor().GetDepth(), 10000);
    for (int i = 0; i < 10; ++i) scene->UpdateFrame(20);
    EXPECT_EQ(scene->requests, (Lines{"AdvEnd"}));
    event.page = "Page2";
    StartEvent(event, *scene, false, true);
    EXPECT_EQ(scene->GetEventLayer(), layer);
    for (int i = 0; i < 10; ++i) scene->UpdateFrame(20);
    EXPECT_EQ(scene->requests, (Lines{"AdvEnd"})); // its thread still runs
    for (int i = 0; i < 10; ++i) scene->UpdateFrame(20);
    EXPECT_EQ(scene->requests, (Lines{"AdvEnd", "AdvEnd"}));
    EXPECT_EQ(sink.lines, (Lines{"main", "page2", "late"}));
    EndEvent(*scene);
    EXPECT_EQ(scene->GetEventLayer(), nullptr);
    scene->UpdateFrame(20);
    EXPECT_EQ(scene->GetRoot().FindByPath("Event"), nullptr);
}

// A story the scene's own script starts plays in the scene's layer and
// goes with its end, so the script can wait for it; a story a caller
// started (the map's, the runner's) stays for a restart. The request
// without a script is the box.
TEST_F(GameSceneTest, AStoryTheScriptStartsEndsWithItsLayer) {
    Write("Host.txt", "method Main() {\n"
                      "    System(order = @StartEvent(script = \"Scene\\\\Ev.txt\", page = \"Short\"));\n"
                      "    wait 20;\n"
                      "    while (IsExistDecor(\"Event\")) { wait 20; }\n"
                      "    Trace(text = \"story over\");\n"
                      "}\n");
    Write("Ev.txt", "method Short() { Trace(text = \"short\"); wait 100; }\n");
    Pack();
    auto* scene = new CRequestScene(CPath("Scene\\Host.txt"), CCommand("Main"));
    manager.StartFirstStage(scene);
    scene->UpdateFrame(20);
    CEventLayer* layer = scene->GetEventLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(scene->GetRoot().FindByPath("Event"), &layer->GetDecor());
    for (int i = 0; i < 12; ++i) scene->UpdateFrame(20);
    EXPECT_EQ(scene->GetEventLayer(), nullptr);
    EXPECT_EQ(scene->GetRoot().FindByPath("Event"), nullptr);
    EXPECT_EQ(sink.lines, (Lines{"short", "story over"}));
    EXPECT_EQ(scene->requests, (Lines{"StartEvent", "AdvEnd"}));
    EXPECT_EQ(FatalCode([&] { scene->ExecuteSystemOrder(CCommand("StartEvent")); }), "40203-3300");
}

// The window menu's opening rebuilds the voice units whose condition
// holds; units always shown are not listed, nor those the voice file marks
// false (no condition); a condition that gives no bool is the "Internal
// Error".
TEST_F(GameSceneTest, VoiceUnitsAtMenuOpen) {
    auto* scene = new CGameScene(Script("Menu.txt", "method Main() { }\n"), CCommand("Main"));
    manager.StartFirstStage(scene);
    const auto unit = [&](const char* id, bool visible, const char* condition) {
        CVoiceUnitDefinition definition;
        definition.id = id;
        definition.visible = visible;
        definition.condition = condition;
        data.story.voices.units[id] = definition;
    };
    unit("A", false, "true");
    unit("B", false, "1 == 2");
    unit("C", true, "");
    unit("E", false, ""); // "false" in the definitions: never listed, no box
    scene->OnMessage(nullptr, WM_ENTERMENULOOP, 0, 0);
    EXPECT_EQ(GetAvailableVoiceUnits(), (std::set<std::string>{"A"}));
    data.story.voices.units.clear();
    scene->OnMessage(nullptr, WM_ENTERMENULOOP, 0, 0);
    EXPECT_TRUE(GetAvailableVoiceUnits().empty());
    unit("D", false, "3");
    EXPECT_EQ(FatalCode([&] { scene->OnMessage(nullptr, WM_ENTERMENULOOP, 0, 0); }), "40203-729");
}

// Pictures shown and sounds played mark what the galleries track; the
// running scene hears every sound group, a called scene while it runs.
TEST_F(GameSceneTest, SeenPicturesAndHeardSoundsAreMarked) {
    const CPath path = Script("Marks.txt", "method Main() { }\n");
    // The run's groups, as the sound subsystem makes them.
    GetSoundManager().Initialize();
    auto* scene = new CGameScene(path, CCommand("Main"));
    manager.StartFirstStage(scene);
    const CPath picture("Image\\Seen.png"), other("Image\\Other.png"), music("Sound\\Heard.ogg");
    data.story.gallery.graphicsFiles.insert(picture.GetKeyString());
    data.story.gallery.musicFiles.insert(music.GetKeyString());
    scene->OnPictureShown(picture);
    scene->OnPictureShown(other);
    scene->OnSoundPlayed(music);
    EXPECT_EQ(data.user.share.graphicsFiles, (std::set<std::string>{picture.GetKeyString()}));
    EXPECT_EQ(data.user.share.musicFiles, (std::set<std::string>{music.GetKeyString()}));
    EXPECT_EQ(GetSoundManager().GetRoot().GetNotifyTarget(), scene);
    ASSERT_NE(GetSoundManager().GetVoiceGroup(), nullptr);
    EXPECT_NE(GetSoundManager().GetVoiceGroup()->FindChildGroup("System"), nullptr);
    EXPECT_NE(GetSoundManager().GetVoiceGroup()->FindChildGroup("Game"), nullptr);
    auto* above = new CGameScene(path, CCommand("Main"));
    manager.PushStage(above);
    EXPECT_EQ(GetSoundManager().GetRoot().GetNotifyTarget(), above);
    manager.PopStage("");
    EXPECT_EQ(GetSoundManager().GetRoot().GetNotifyTarget(), scene);
    manager.Stop();
    GetSoundManager().Shutdown();
}

} // namespace
