// The players: the stages they build, the auto wait after a text, the
// system player's wait icon.
#include "AdvNodeTestSupport.h"

#include "decor/CDecorNode.h"
#include "decor/kinds/CDecorColor.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "game/adventure/player/AdvTyping.h"
#include "script/runtime/CScriptProgram.h"
#include "game/adventure/player/AdvCompilerLink.h"
#include "game/adventure/player/CAdvSystemPlayer.h"
#include "support/CAdvPageBuilder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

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

// The snapshot fills black only where no opaque decor paints: over random
// scenes of opaque and see-through rectangles, some faded, some in a moved
// group, some reaching past the edges, the picture equals the tree drawn
// over a picture filled black whole.
TEST(AdvSnapshotTest, DrawingOverBlackEqualsAWholeFillOverRandomScenes) {
    constexpr int kWidth = 320, kHeight = 180;
    const CDrawState identity;
    const CIntRect clip{0, 0, kWidth, kHeight};
    int covered = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 random(seed);
        CDecorNode root;
        root.Activate();
        root.Show();
        auto* group = new CDecorNode(static_cast<int32_t>(random() % 60) - 30, static_cast<int32_t>(random() % 40) - 20, 5);
        root.AddChild("Group", group);
        group->Activate();
        group->Show();
        const int count = 1 + static_cast<int>(random() % 5);
        bool cover = false; // an opaque rectangle over the whole picture
        for (int i = 0; i < count; ++i) {
            const bool whole = random() % 4 == 0;
            const int32_t x = whole ? -static_cast<int32_t>(random() % 20) : static_cast<int32_t>(random() % 360) - 40;
            const int32_t y = whole ? -static_cast<int32_t>(random() % 20) : static_cast<int32_t>(random() % 220) - 40;
            const int32_t w = whole ? kWidth + 40 : 8 + static_cast<int32_t>(random() % 200);
            const int32_t h = whole ? kHeight + 40 : 8 + static_cast<int32_t>(random() % 120);
            const uint32_t alpha = random() % 3 == 0 ? 0x80u + random() % 0x7Fu : 0xFFu;
            const uint32_t colour = (alpha << 24) | (random() & 0xFFFFFFu);
            auto* rect = new CDecorColor(x, y, static_cast<int32_t>(random() % 10), w, h, colour, 1);
            const bool grouped = random() % 3 == 0;
            CDecor& parent = grouped ? static_cast<CDecor&>(*group) : static_cast<CDecor&>(root);
            parent.AddChild("R" + std::to_string(i), rect);
            rect->Activate();
            rect->Show();
            const bool faded = random() % 5 == 0;
            if (faded) rect->SetOpacity(0.5);
            if (whole && alpha == 0xFFu && !grouped && !faded) cover = true;
        }
        root.PrepareDraw(identity);
        CImage expected;
        ASSERT_EQ(expected.CreateFilled(kWidth, kHeight, 0xFF000000u), 0);
        root.DrawTree(expected, identity, &clip, kComposeNormal);
        CImage drawn;
        ASSERT_EQ(DrawOverBlack(root, drawn, kWidth, kHeight), 0);
        ASSERT_EQ(drawn.GetWidth(), kWidth);
        ASSERT_EQ(drawn.GetHeight(), kHeight);
        bool same = true;
        for (int row = 0; row < kHeight && same; ++row) {
            same = std::memcmp(drawn.GetRow(row), expected.GetRow(row), sizeof(uint32_t) * kWidth) == 0;
        }
        EXPECT_TRUE(same) << "seed " << seed;
        if (cover) ++covered;
        root.Release();
    }
    // Scenes the black was left out of were among them.
    EXPECT_GT(covered, 10);
}
