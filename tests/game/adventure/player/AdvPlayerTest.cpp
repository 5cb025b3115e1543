// The players: the stages they build, the auto wait after a text, the
// system player's wait icon.
#include "AdvNodeTestSupport.h"

#include "decor/CDecorNode.h"
#include "decor/kinds/CDecorColor.h"
#include "graphics/image/CImage.h"
#include "script/runtime/CScriptProgram.h"
#include "game/adventure/player/AdvCompilerLink.h"
#include "game/adventure/player/CAdvSystemPlayer.h"
#include "support/CAdvPageBuilder.h"

#include <algorithm>
#include <climits>

namespace {

// A built player starts its story at once: the snapshot's story is one
// empty page.
void CompileEmptyStory(const CPath& path, CScriptProgram& program, CAdvCompileSite& site) {
    (void)site;
    CAdvPageBuilder builder(path);
    builder.Page("Main");
    std::unique_ptr<CScriptProgram> built = builder.Build();
    program.GlobalClass().Methods() = std::move(built->GlobalClass().Methods());
}
class AdvPlayerTest : public CAdvNodeTest {};
} // namespace

TEST_F(AdvPlayerTest, GamePlayerBuildsSystemThenGameAndFadesSystemIn) {
    StartStage();
    SetAdvCompiler(&CompileEmptyStory);
    player.Build(CPath("ZELGame/Story/P.txt"), CCommand("Main"));
    CSubStage* system = dynamic_cast<CSubStage*>(stage->GetRoot().FindChild("System"));
    ASSERT_NE(system, nullptr);
    ASSERT_NE(dynamic_cast<CAdvScriptNode*>(owner.GetGameStage()), nullptr);
    EXPECT_EQ(system->GetDepth(), 200);
    EXPECT_EQ(owner.GetGameStage()->GetDepth(), 100);
    EXPECT_EQ(trace.Take(), (Lines{"system main"}));
    // At once transparent, then in over 300 ms.
    EXPECT_EQ(system->GetFadeValue(), 0.0);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(system->GetFadeValue(), 1.0);
    SetAdvCompiler(nullptr);
}

TEST_F(AdvPlayerTest, SystemPlayerBuildsTheWaitIconOnceAndAGameLayer) {
    StartStage();
    CAdvSystemPlayer system(owner);
    owner.player = &system;
    system.Build(CPath("ZELSysMain\\Script\\Adventure.txt"), CCommand("Event"));
    EXPECT_NE(dynamic_cast<CAdvGameLayer*>(owner.GetGameStage()), nullptr);
    ASSERT_NE(stage->GetRoot().FindByPath("System/Wait"), nullptr);
    system.BuildGame(CPath("ZELSysMain\\Script\\Adventure.txt"), CCommand("Event"));
    Lines lines = trace.Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "wait icon"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "event main"), 2);
    // Without a text written the icon stands at its own place.
    stage->GetRoot().AddChild("System/Wait/S", new CDecorNode());
    system.ShowWaitIcon(true);
    const CDecor* icon = stage->GetRoot().FindByPath("System/Wait");
    EXPECT_EQ(icon->GetX(), CAdvSystemPlayer::kIconX);
    EXPECT_EQ(icon->GetY(), CAdvSystemPlayer::kIconY);
    owner.player = &player;
}

// The reader wait of auto mode: (typing × per character + base) × action
// speed, truncated, × the auto-wait setting; less the text's share when
// the voice outlasts the typing and the owner waits for it.
TEST_F(AdvPlayerTest, AutoWaitByTypingSpeedsAndVoice) {
    CAdvSystemPlayer system(owner);
    struct Case {
        CAdvPlayer* player;
        int32_t typing;
        double actionSpeed;
        double autoWait;
        bool voice;
        int32_t want;
    };
    const Case cases[] = {
        {&player, 0, 1.0, 1.0, false, 65},
        {&player, 0, 2.0, 1.5, false, 195},
        {&system, 0, 1.0, 1.0, false, 50},
        {&player, 10, 1.0, 2.0, false, 5330},
        {&player, 10, 1.0, 2.0, true, 2665},
        {&player, 10, 0.5, 1.0, true, 0},
        // Long texts and large settings saturate.
        {&player, INT32_MAX, 1.0, 1.0, false, INT32_MAX},
        {&player, 1000, 1e300, 1e300, false, INT32_MAX},
    };
    MakeNode("ZELGame/Story/A.txt", nullptr);
    for (const Case& c : cases) {
        user.config.ActionSpeed = c.actionSpeed;
        user.config.AutoWait = c.autoWait;
        node->SetTextState(nullptr, c.typing, c.voice, c.voice);
        owner.waitsForVoice = c.voice;
        EXPECT_EQ(c.player->GetAutoWait(), c.want) << c.typing << " " << c.actionSpeed << " " << c.autoWait;
    }
}

// The snapshot is the screen without the support stage and the Game
// stage's own window parts; what it hid shows again afterwards.
TEST_F(AdvPlayerTest, SnapshotLeavesTheSupportStageAndWindowOut) {
    inGameScene = true;
    StartStage();
    SetAdvCompiler(&CompileEmptyStory);
    EXPECT_EQ(player.MakeSnapshot(), nullptr); // no stages yet
    player.Build(CPath("ZELGame/Story/P.txt"), CCommand("Main"));
    for (int i = 0; i < 20; ++i) Frame();
    CSubStage* system = owner.GetSystemStage();
    CSubStage* game = owner.GetGameStage();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(game, nullptr);
    auto paint = [](CDecor& parent, const char* name, uint32_t colour) {
        auto* decor = new CDecorColor(0, 0, 0, 1280, 720, colour, 1);
        parent.AddChild(name, decor);
        decor->Activate();
        decor->Show();
    };
    paint(*game, "Back", 0xFF0000FFu);
    game->AddChild("System", new CDecorNode(0, 0, 10));
    game->FindChild("System")->Activate();
    game->FindChild("System")->Show();
    paint(*game->FindChild("System"), "Window", 0xFF00FF00u);
    paint(*system, "Cover", 0xFFFF0000u);
    Frame();
    std::unique_ptr<CImage> shot = player.MakeSnapshot();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->GetWidth(), 1280);
    ASSERT_EQ(shot->GetHeight(), 720);
    EXPECT_EQ(shot->GetPixels()[360 * 1280 + 640], 0xFF0000FFu);
    EXPECT_EQ(system->GetOpacity(), 1.0);
    EXPECT_EQ(game->FindChild("System")->GetOpacity(), 1.0);
    EXPECT_EQ(system->GetFadeValue(), 1.0);
}
