// The sample story, compiled by the story compiler over the sample's
// definitions and played headless on the sample's own support script: every
// wait for the reader is answered with a click, the select takes its only
// visible choice, and the screen along the way is pinned by checksums.
#include "SampleStoryFixture.h"

#include "game/campaign/CBackLog.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CampaignDefinitions.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "support/MessageBoxScript.h"

#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kPrologue = "ZELGame\\Story\\Prologue.txt";

// FNV-1a over the pixels.
uint64_t Checksum(const CImage& picture) {
    uint64_t hash = 1469598103934665603ull;
    const uint32_t* pixels = picture.GetPixels();
    for (size_t i = 0; i < picture.GetPixelCount(); ++i) {
        hash ^= pixels[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

class AdvSampleStoryTest : public CSampleStoryTest {
protected:
    void SetUp() override {
        CSampleStoryTest::SetUp();
        if (HasFatalFailure()) return;
        // The select's condition asks the play about its events.
        auto alliance = std::make_unique<CEventDefinition>();
        alliance->id = "同盟";
        GetDefinitions().events.emplace("同盟", std::move(alliance));
        GetPlay().definitions = &GetDefinitions();
        GetPlay().shareCollection = &GetCollection();
    }
    // A click in the middle of the screen, as the reader answers a wait.
    void Click() {
        const LPARAM where = static_cast<LPARAM>(640 | (360 << 16));
        stage->OnMessage(nullptr, 513, 1, where);
        stage->OnMessage(nullptr, 514, 0, where);
    }
};

} // namespace

TEST_F(AdvSampleStoryTest, ProloguePlaysToItsEndWithTheSameFrames) {
    CMessageBoxScript boxes;
    CAdvScriptNode& played = MakeNode(kPrologue, nullptr);
    played.Start(CPath(kPrologue), CCommand("Main"));
    std::vector<uint64_t> sums;
    const CIntRect clip{0, 0, 1280, 720};
    int frames = 0;
    for (; frames < 3000; ++frames) {
        Frame();
        if (frames % 50 == 49) {
            // The screen as the frame would show it, then the reader's click.
            CImage screen;
            ASSERT_EQ(screen.CreateFilled(1280, 720, 0xFF000000u), 0);
            stage->PrepareDraw(CDrawState());
            stage->GetRoot().DrawTree(screen, CDrawState(), &clip, kComposeNormal);
            sums.push_back(Checksum(screen));
            Click();
        }
        if (played.GetScriptHost().IsStoppedConst() && frames > 10) break;
    }
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    EXPECT_LT(frames, 3000) << "the story never ended";
    const CBackLog& backlog = user.current.backlog;
    std::vector<std::string> texts;
    for (const CBackLogEntry& entry : backlog.entries) texts.push_back(entry.text);
    // The select's second choice waits for an event not cleared: only the
    // first is offered, and taken at once.
    EXPECT_EQ(texts, (std::vector<std::string>{"町から遠く離れた、夕暮れの道。", "こんばんは。この道を一人で行くのですか？",
                                               "ミラ「もう一人じゃないみたい！」", "湖のほとりの古い遺跡へ向かっているの。",
                                               "話すうちに、夜が来た。", "", "では、一緒に行きましょう。"}));
    const std::vector<uint64_t> pinned = {
        5501769261781138055ull, 3305289670266788019ull,  12208727666676097840ull, 4162547727854689184ull,
        1584411389608585004ull, 11350848113603256740ull, 13552974894105366075ull, 9078293146703384092ull,
        13939501737004417228ull, 4141360210146606741ull, 14599194250585340197ull,
    };
    EXPECT_EQ(sums, pinned);
}
