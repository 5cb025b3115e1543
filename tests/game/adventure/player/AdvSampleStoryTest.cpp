// The sample story, compiled by the story compiler over the sample's
// definitions and played headless on the sample's own support script: every
// wait for the reader is answered with a click, the select takes its only
// visible choice, and the screen along the way is pinned by checksums.
#include "SampleStoryFixture.h"

#include "core/EngineMessages.h"
#include "game/adventure/control/CAdvLayer.h"
#include "game/campaign/CBackLog.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/CampaignDefinitions.h"
#include "graphics/draw/CDrawState.h"
#include "graphics/image/CImage.h"
#include "support/MessageBoxScript.h"

#include <cstdlib>
#include <filesystem>
#include <random>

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
    // The reader's input of kind 0 (a click), 1 (Enter), 2 (a pointer move
    // to a random place) or 3 (a wheel turn either way).
    void ReaderInput(uint32_t kind, std::mt19937& random) {
        if (kind == 0) {
            Click();
        } else if (kind == 1) {
            stage->OnMessage(nullptr, WM_KEY_PRESSED, 13, 0);
        } else if (kind == 2) {
            stage->OnMessage(nullptr, 512, 0, static_cast<LPARAM>(random() % 1280 | ((random() % 720) << 16)));
        } else if (kind == 3) {
            const auto delta = static_cast<uint16_t>(random() % 2 ? 120 : -120);
            stage->OnMessage(nullptr, 522, static_cast<WPARAM>(static_cast<uint32_t>(delta) << 16),
                             static_cast<LPARAM>(640 | (360 << 16)));
        }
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
        10468047035646786288ull, 15191290598162198264ull, 3816598732926928391ull, 9078293146703384092ull,
        13939501737004417228ull, 4141360210146606741ull, 14599194250585340197ull,
    };
    EXPECT_EQ(sums, pinned);
}

// While the prologue waits for its reader the node and its message text
// rest (typed out, the text's clock catching up as it wakes); a click or
// Enter wakes them at once. Over random frames of random lengths with
// clicks, Enter, wheel turns and pointer moves, the tree that rests shows
// the same frames and keeps the same backlog as the one that never does.
TEST_F(AdvSampleStoryTest, AWaitingStoryRestsAndPlaysAsTheAwakeOne) {
    CMessageBoxScript boxes;
    const CIntRect clip{0, 0, 1280, 720};
    int resting = 0, textResting = 0, wokenByInput = 0;
    for (uint32_t seed = 1; seed <= 2; ++seed) {
        std::vector<std::string> logs[2];
        for (int rests = 0; rests < 2; ++rests) {
            CDecor::SetResting(rests == 1);
            // Each run starts as the first did: nothing read, nothing logged.
            user.readText.Reset();
            user.current.backlog.Clear();
            if (!stage) StartStage();
            stage->GetRoot().DestroyByPath("Game");
            Frame();
            CAdvScriptNode& played = MakeNode(kPrologue, nullptr);
            played.Start(CPath(kPrologue), CCommand("Main"));
            std::vector<std::string>& log = logs[rests];
            CImage screen;
            ASSERT_EQ(screen.CreateFilled(1280, 720, 0xFF000000u), 0);
            std::mt19937 random(seed);
            for (int frame = 0; frame < 1200; ++frame) {
                const uint32_t kind = random() % 24;
                const bool wasResting = played.IsRestingTree();
                ReaderInput(kind, random);
                if (kind <= 1 && wasResting && !played.IsRestingTree()) ++wokenByInput;
                const uint32_t lengths[] = {16, 16, 16, 0, 1, 33, 100};
                Frame(lengths[random() % std::size(lengths)]);
                // Drawn as the program draws: the frame's commit is where
                // decors start to rest.
                stage->PrepareDraw(CDrawState());
                stage->Draw(screen, CDrawState(), clip);
                if (rests == 1 && played.IsRestingTree()) ++resting;
                CDecor* text = played.FindByPath("System/Message/Text");
                if (rests == 1 && text && text->IsRestingTree()) ++textResting;
                if (frame % 20 == 19 || kind <= 1) {
                    log.push_back(std::to_string(frame) + " " + std::to_string(Checksum(screen)));
                }
            }
            for (const CBackLogEntry& entry : user.current.backlog.entries) log.push_back(entry.text);
        }
        CDecor::SetResting(true);
        EXPECT_EQ(logs[0], logs[1]) << "seed " << seed;
    }
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    EXPECT_GT(resting, 200);
    EXPECT_GT(textResting, 200);
    EXPECT_GT(wokenByInput, 0);
}

namespace {
class CControlLines : public CAdvControlTrace {
public:
    void Line(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};
} // namespace

// The story layer over the prologue rests with its story while it waits
// for the reader: a posted request, a request that changes the mode, input
// (which also restarts the panel's idle time) and the panel's hide timer
// each keep it awake or wake it, and over random frames, clicks, keys,
// moves and requests the frames and the control's trace are those of the
// layer that never rests.
TEST_F(AdvSampleStoryTest, TheStoryLayerRestsWhileItsStoryWaits) {
    CMessageBoxScript boxes;
    CControlLines control;
    SetAdvControlTrace(&control);
    const CIntRect clip{0, 0, 1280, 720};
    int resting = 0, wokenByPost = 0, wokenByInput = 0;
    std::vector<std::string> logs[2];
    for (int rests = 0; rests < 2; ++rests) {
        CDecor::SetResting(rests == 1);
        // Each run starts as the first did: nothing read, nothing logged,
        // auto off.
        user.readText.Reset();
        user.current.backlog.Clear();
        CAdvLayer::SharedAutoState() = CAdvAutoState();
        control.lines.clear();
        if (!stage) StartStage();
        owner.scene->SetEventLayer(nullptr);
        stage->GetRoot().DestroyByPath("Event");
        Frame();
        auto* layer = new CAdvLayer(CPath(kPrologue), nullptr, owner.scene, 2, CCommand("Main"));
        layer->exitThroughScript = false;
        layer->SetDepth(10000);
        owner.scene->SetEventLayer(layer);
        owner.scene->AttachToRoot("Event", layer);
        std::vector<std::string>& log = logs[rests];
        CImage screen;
        ASSERT_EQ(screen.CreateFilled(1280, 720, 0xFF000000u), 0);
        std::mt19937 random(7);
        // Inputs far enough apart that the panel's idle time runs out.
        for (int frame = 0; frame < 2500; ++frame) {
            const uint32_t kind = random() % 160;
            const bool wasResting = layer->IsRestingTree();
            ReaderInput(kind, random);
            if (kind == 2 && wasResting && !layer->IsRestingTree()) ++wokenByInput;
            if (kind == 4) {
                layer->PostRequest(CCommand(random() % 2 ? "Auto" : "RAuto"));
                if (wasResting && !layer->IsRestingTree()) ++wokenByPost;
            } else if (kind == 5) {
                (void)layer->HandleRequest(CCommand("Hide"));
            }
            const uint32_t lengths[] = {16, 16, 16, 0, 33, 100};
            Frame(lengths[random() % std::size(lengths)]);
            stage->PrepareDraw(CDrawState());
            stage->Draw(screen, CDrawState(), clip);
            if (rests == 1 && layer->IsRestingTree()) ++resting;
            if (frame % 25 == 24 || kind <= 5) {
                log.push_back(std::to_string(frame) + " " + std::to_string(Checksum(screen)));
            }
        }
        log.insert(log.end(), control.lines.begin(), control.lines.end());
    }
    CDecor::SetResting(true);
    SetAdvControlTrace(nullptr);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(boxes.TakeCodes(), "ok");
    EXPECT_GT(resting, 200);
    EXPECT_GT(wokenByPost, 0);
    EXPECT_GT(wokenByInput, 0);
}
