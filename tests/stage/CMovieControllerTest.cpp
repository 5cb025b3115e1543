/*
 * Plays a movie stage on a fake player and checks its end, skipping, fading, pausing, placement
 * and drawing. The fixture starts a caller stage and pushes the movie on top of it; once the movie
 * is over, the manager makes the caller current again and hands it a result string. The controller
 * gets its player from a factory, so the tests reach that player through the static members of
 * CTestPlayer. Time passes only by the milliseconds given to UpdateFrame, which makes the expected
 * numbers exact.
 */
#include "StageTestSupport.h"

#include "engine/EngineServices.h"
#include "engine/CStageManager.h"
#include "core/CException.h"
#include "core/CFrameTimer.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "graphics/image/CImage.h"
#include "stage/CMovieController.h"
#include "stage/CMoviePlayer.h"

#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// A movie of a fixed length whose frames are one colour each; it records
// what the controller asked of it.
class CTestPlayer : public CMoviePlayer {
public:
    // The player made last, for tests that never see the factory's result. It is null when that
    // player is gone.
    static inline CTestPlayer* last = nullptr;
    // Returned by Open; 0 lets the movie play, and 1 makes the controller report the movie and
    // skip it.
    static inline int openResult = 0;
    static inline int32_t length = 5000;

    CTestPlayer() { last = this; }
    ~CTestPlayer() override {
        // Destroying an older player must not clear the pointer to a newer one.
        if (last == this) last = nullptr;
    }
    int Open(const CPath&) override { return openResult; }
    void Play() override { playing = true; }
    void Pause() override { paused = true; }
    void Resume() override { paused = false; }
    void Stop() override { playing = false; }
    void Update(uint32_t ms) override {
        // Time stands still while paused or stopped, which is how the menu test can tell that the
        // pause reached the player.
        if (!paused && playing) time += static_cast<int32_t>(ms);
        if (time >= length) playing = false;
    }
    bool IsPlaying() const override { return playing; }
    double GetFrameRate() const override { return 30.0; }
    void GetFrameSize(int& w, int& h) const override { w = 640, h = 360; }
    int32_t GetPlayerKind() const override { return 1; }
    int32_t GetCurrentFrameNumber() const override { return time / 33; }
    const CImage* GetCurrentFrame() const override {
        // The picture is made on the first request and then reused, so the returned pointer stays
        // valid as long as the player. The member is mutable because this method is const.
        if (frame.GetWidth() == 0) {
            (void)frame.CreateFilled(640, 360, 0xFF3060C0u);
        }
        return &frame;
    }
    void SetVolume(int32_t v) override { volume = v; }
    void SetMute(bool m) override { muted = m; }
    void EnableSound(bool) override {}

    bool playing = false, paused = false, muted = false;
    int32_t time = 0, volume = 1;
    mutable CImage frame;
};

std::unique_ptr<CMoviePlayer> MakeTestPlayer(const CPath&, int32_t) { return std::make_unique<CTestPlayer>(); }

// The stage below the movie: it notes the result it got back.
class CCallerStage : public CStageBase {
public:
    // Each return adds an entry, even for an empty result, so a list holding one "" means exactly
    // one return.
    void OnCalleeReturned(CStageBase*, const std::string& result) override { results.push_back(result); }
    CStageBase* Clone() const override { return new CCallerStage(); }
    std::vector<std::string> results;
};

// Keeps a caller stage below the movie and replaces the player factory and volume settings for the
// length of a test.
class MovieControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = GetSystemConfig().settings;
        // With both volumes at 100 the player's volume depends on the fade alone, as the skip test
        // expects.
        GetSystemConfig().settings.BGMVolume = 100;
        GetSystemConfig().settings.MasterVolume = 100;
        SetMoviePlayerFactory(MakeTestPlayer);
        CTestPlayer::openResult = 0;
        CTestPlayer::length = 5000;
        // The caller has to be running before a movie is pushed, or there would be no stage to
        // return to. Both are handed to the manager as raw pointers and are not deleted here.
        manager.StartFirstStage(caller);
    }
    void TearDown() override {
        manager.Stop();
        SetMoviePlayerFactory(nullptr);
        GetSystemConfig().settings = m_saved;
        ClearStageSwitched();
    }
    CMovieController* Push(bool skippable = true) {
        auto* movie = new CMovieController(CPath("Movie\\Op.ogv"), 2, true);
        // Set before the push, so the stage already has it when it starts.
        movie->skippable = skippable;
        manager.PushStage(movie);
        return movie;
    }
    // Runs frames of `ms` until the stage below is current again; the
    // number of milliseconds run.
    int RunUntilReturned(int ms, int limit = 20000) {
        int total = 0;
        // The limit ends the loop if the movie never returns; the total is then at least 20000 and
        // the comparison in the test fails instead of hanging.
        while (manager.GetCurrentStage() != caller && total < limit) {
            manager.GetCurrentStage()->UpdateFrame(static_cast<uint32_t>(ms));
            total += ms;
        }
        return total;
    }
    // Calls the handler directly with no window and drops its result; the tests look at the state
    // afterwards.
    void Send(CStageBase* stage, UINT message, WPARAM w = 0) { stage->OnMessage(nullptr, message, w, 0); }

    // Members are destroyed in reverse order, so the window outlives the manager and its stages.
    CFakeMainWindow window;
    CStageManager manager;
    CCallerStage* caller = new CCallerStage();
    CSystemSettings m_saved;
};

TEST_F(MovieControllerTest, PlaysToTheEndAndReturnsEmpty) {
    Push();
    EXPECT_TRUE(IsMovieClock);
    // Fifty frames of 100 ms reach the length of 5000 exactly.
    EXPECT_EQ(RunUntilReturned(100), 5000);
    EXPECT_EQ(caller->results, (std::vector<std::string>{""}));
    // The clock flag is checked after the finished stage has been destroyed, not right after the
    // return.
    manager.DestroyPending();
    EXPECT_FALSE(IsMovieClock);
}

TEST_F(MovieControllerTest, ClickSkipsOnlyAfterTheFirstSecondWithAFullFade) {
    CMovieController* movie = Push();
    movie->UpdateFrame(500);
    Send(movie, WM_LBUTTONDOWN);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kPlaying); // too early
    // 500 + 500 makes exactly 1000 ms, and the click already counts at that point.
    movie->UpdateFrame(500);
    Send(movie, WM_LBUTTONDOWN);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kFadingOut);
    for (int i = 0; i < 9; ++i) movie->UpdateFrame(100);
    EXPECT_EQ(movie->GetFade(), 900);
    // At a fade of 900 out of 1000 a tenth of the volume is left, which is -2000 in hundredths of
    // a decibel.
    EXPECT_EQ(CTestPlayer::last->volume, CMovieController::VolumeToHundredthsOfDecibel(0.1));
    movie->UpdateFrame(100);
    EXPECT_TRUE(movie->IsFadedOut());
    EXPECT_EQ(manager.GetCurrentStage(), movie); // the return comes in the next frame
    movie->UpdateFrame(16);
    EXPECT_EQ(manager.GetCurrentStage(), caller);
    EXPECT_EQ(caller->results, (std::vector<std::string>{""}));
}

TEST_F(MovieControllerTest, RightClickAndWheelFadeBackIn) {
    CMovieController* movie = Push();
    movie->UpdateFrame(1000);
    // A plain key starts a fade-out just as a click does.
    Send(movie, WM_KEY_PRESSED, 'A');
    movie->UpdateFrame(300);
    Send(movie, WM_RBUTTONDOWN);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kFadingIn);
    movie->UpdateFrame(200);
    // The fade had reached 300, and 200 ms back leave 100.
    EXPECT_EQ(movie->GetFade(), 100);
    movie->UpdateFrame(200);
    // Another 200 ms would pass zero, so the fade stops at 0 and normal play resumes.
    EXPECT_EQ(movie->GetFade(), 0);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kPlaying);
    // Wheel towards the user starts the fade, away from the user cancels it.
    Send(movie, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16);
    // The wheel delta travels in the high word. Going through uint16_t turns -120 into 0xFF88
    // there, with no sign bits spilling above it.
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kFadingOut);
    Send(movie, WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kFadingIn);
    // BackSpace toggles in any state; another key does not cancel a fade.
    Send(movie, WM_KEY_PRESSED, 8);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kFadingOut);
    Send(movie, WM_KEY_PRESSED, 'A');
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kFadingOut);
}

TEST_F(MovieControllerTest, UnskippableAndMenuPause) {
    CMovieController* movie = Push(false);
    // Well past the first second, so only the skippable flag can be what holds the click back.
    movie->UpdateFrame(2000);
    Send(movie, WM_LBUTTONDOWN);
    EXPECT_EQ(movie->GetPlayState(), CMovieController::kPlaying);
    Send(movie, WM_INITMENU);
    EXPECT_TRUE(CTestPlayer::last->paused);
    movie->UpdateFrame(500);
    // The 500 ms run under the open menu are not counted.
    EXPECT_EQ(movie->GetPlayTime(), 2000);
    Send(movie, WM_EXITMENULOOP);
    movie->UpdateFrame(500);
    EXPECT_EQ(movie->GetPlayTime(), 2500);
    // 5000 - 2500 = 2500 ms are left, so the pause did not shorten the movie.
    EXPECT_EQ(RunUntilReturned(100), 2500); // the rest of the movie
}

TEST_F(MovieControllerTest, MovieThatCannotBeOpenedIsReportedAndSkipped) {
    // Created before the push, since the failure is reported while the stage is being pushed.
    CMessageBoxScript boxes;
    CTestPlayer::openResult = 1;
    Push();
    EXPECT_EQ(boxes.TakeCodes(), "20605-183");
    // A single frame is enough to get back to the caller.
    EXPECT_EQ(RunUntilReturned(16), 16);
    EXPECT_EQ(caller->results, (std::vector<std::string>{""}));
    // Having no factory is another failure than a refused open, with a code of its own.
    SetMoviePlayerFactory(nullptr);
    Push();
    EXPECT_EQ(boxes.TakeCodes(), "20605-175");
}

// Placement needs no manager: the controller is used without being pushed, and each call computes
// from its four fields and the two sizes.
TEST(MovieControllerPlacement, WordsIntsAndFaults) {
    CMovieController movie(CPath("a.ogv"), 2, true);
    movie.x = MakeStringVariant("Center");
    movie.y = MakeStringVariant("Middle");
    movie.ox = MakeStringVariant("Center");
    movie.oy = MakeStringVariant("Middle");
    int x, y, ox, oy;
    movie.ComputePlacement(1280, 720, 640, 360, x, y, ox, oy);
    // The middle of the target less the middle of the frame: 1280 / 2 - 640 / 2 = 320, and below
    // it 720 / 2 - 360 / 2 = 180.
    EXPECT_EQ(x - ox, 320);
    EXPECT_EQ(y - oy, 180);
    movie.x = MakeStringVariant("Right");
    movie.oy = MakeStringVariant("Bottom");
    movie.y.SetInt(700);
    movie.ComputePlacement(1280, 720, 640, 360, x, y, ox, oy);
    // "Right" is the full target width and "Bottom" for oy the full frame height, while an int
    // such as 700 is taken as it is.
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 700);
    EXPECT_EQ(oy, 360);

    CMessageBoxScript boxes;
    // Each row spoils one field through a member pointer. Words are case-sensitive and belong to
    // one axis, so "center" fails for x and "Center" for y. A wrong word and a wrong type have
    // separate codes.
    const struct {
        CVariant CMovieController::*field;
        CVariant value;
        const char* want;
    } faults[] = {
        {&CMovieController::x, MakeStringVariant("center"), "20605-717"},
        {&CMovieController::x, MakePercentVariant(50), "20605-720"},
        {&CMovieController::y, MakeStringVariant("Center"), "20605-731"},
        {&CMovieController::y, MakeColorVariant(0), "20605-734"},
        {&CMovieController::ox, MakeStringVariant("Top"), "20605-745"},
        {&CMovieController::ox, MakePercentVariant(1), "20605-748"},
        {&CMovieController::oy, MakeStringVariant("Left"), "20605-759"},
        {&CMovieController::oy, MakePercentVariant(1), "20605-762"},
    };
    for (const auto& f : faults) {
        // A fresh controller for each row, so a bad value from an earlier row cannot raise the box
        // first.
        CMovieController probe(CPath("a.ogv"), 2, true);
        probe.*f.field = f.value;
        EXPECT_THROW(probe.ComputePlacement(1280, 720, 640, 360, x, y, ox, oy), CException_Abort);
        EXPECT_EQ(boxes.TakeCodes(), f.want);
    }
}

TEST(MovieControllerVolume, HundredthsOfDecibel) {
    EXPECT_EQ(CMovieController::VolumeToHundredthsOfDecibel(1.0), 0);
    // The values follow 2000 * log10(volume): 0.5 gives -602.06, cut to -602.
    EXPECT_EQ(CMovieController::VolumeToHundredthsOfDecibel(0.5), -602);
    EXPECT_EQ(CMovieController::VolumeToHundredthsOfDecibel(0.1), -2000);
    EXPECT_EQ(CMovieController::VolumeToHundredthsOfDecibel(0.00001), -10000);
    // Zero has no logarithm, so it gets -10000, the same value that 0.00001 reaches.
    EXPECT_EQ(CMovieController::VolumeToHundredthsOfDecibel(0.0), -10000);
}

TEST_F(MovieControllerTest, DrawsPlacedFrameAndFadeOverlay) {
    CMovieController* movie = Push();
    // Without scaling the frame keeps its 640 x 360 size inside the 1280 x 720 target.
    movie->autoScale = false;
    movie->x = MakeStringVariant("Center");
    movie->y = MakeStringVariant("Middle");
    movie->ox = MakeStringVariant("Center");
    movie->oy = MakeStringVariant("Middle");
    CImage target;
    ASSERT_EQ(target.CreateFilled(1280, 720, 0xFF000000u), 0);
    movie->UpdateFrame(1000);
    movie->Draw(target, CDrawState(), CIntRect{0, 0, 1280, 720});
    // Centred, the frame covers columns 320 to 959 and rows 180 to 539. The first two checks are
    // its corner pixels, the next two lie just outside it.
    EXPECT_EQ(target.GetRow(180)[320], 0xFF3060C0u);
    EXPECT_EQ(target.GetRow(539)[959], 0xFF3060C0u);
    EXPECT_EQ(target.GetRow(179)[320], 0xFF000000u);
    EXPECT_EQ(target.GetRow(540)[960], 0xFF000000u);
    EXPECT_EQ(movie->GetDirtyRect(), (CIntRect{0, 0, 1280, 720})); // the first frame's whole picture is still due
    Send(movie, WM_LBUTTONDOWN);
    movie->UpdateFrame(500); // fade 500: overlay alpha 127 of black
    movie->Draw(target, CDrawState(), CIntRect{0, 0, 1280, 720});
    const uint32_t half = target.GetRow(200)[400];
    // Blue starts at 0xC0, or 192. Black at alpha 127 leaves about half, near 96, so the bounds of
    // 80 and 192 allow for rounding.
    EXPECT_LT(half & 0xFF, 0xC0u);
    EXPECT_GT(half & 0xFF, 0x50u);
}

} // namespace
