// The Movie decor on real players and clips written by our own encoder:
// start on entering, the decor's clock or the wall clock, acting until the
// player's own end, the alpha movie, and the window messages that reach it
// from the platform window through its host's listeners.
#include "../../sound/SoundTestSupport.h"

#include "app/CMainWindow.h"
#include "app/CMenuBar.h"
#include "core/CSystemConfig.h"
#include "core/EngineMessages.h"
#include "decor/DecorHooks.h"
#include "decor/DecorTypes.h"
#include "sound/decor/CDecorMovie.h"
#include "graphics/image/CImageCache.h"
#include "platform/PlatformMovieWriter.h"
#include "platform/PlatformWindow.h"
#include "sound/script/CScriptSound.h"
#include "support/CSceneTestHost.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
// Frame i of the clips is one flat colour whose red tells the frame.
uint32_t FrameColour(int i) { return 0xFF000000u | static_cast<uint32_t>(20 + 4 * i) << 16 | 0x3060u; }

int FrameOf(uint32_t pixel) {
    const int red = static_cast<int>(pixel >> 16 & 0xFF);
    return (red - 20 + 2) / 4;
}

// A scene host whose listeners are those of a window's dispatcher, as the
// stage's are.
class CListeningHost : public CSceneTestHost {
public:
    explicit CListeningHost(CMessageDispatcher* dispatcher = nullptr) : CSceneTestHost(64, 48), m_dispatcher(dispatcher) {}
    void AddListener(CWindowListener* listener, int32_t priority) override {
        ++listeners;
        if (m_dispatcher) m_dispatcher->AddListener(listener, priority);
    }
    void RemoveListener(CWindowListener* listener) override {
        --listeners;
        if (m_dispatcher) m_dispatcher->RemoveListener(listener);
    }
    int listeners = 0;

private:
    CMessageDispatcher* m_dispatcher;
};

class MovieDecorTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        ResetImageCache(64u << 20);
        InstallDecorHooks();
        m_saved = GetSystemConfig().settings;
        SetSoundAvailableOverride(0);
    }
    void TearDown() override {
        SetSoundAvailableOverride(-1);
        GetSystemConfig().settings = m_saved;
        CSoundTest::TearDown();
    }
    // An MJPEG clip of `frames` frames at 25 fps (40 ms each).
    std::string WriteClip(const std::string& name, int frames, int size, uint32_t (*colour)(int) = FrameColour) {
        std::vector<std::vector<uint32_t>> pictures;
        for (int i = 0; i < frames; ++i) pictures.emplace_back(static_cast<size_t>(size) * size, colour(i));
        const std::string bytes = EncodePlatformMovie("avi", size, size, 25, pictures, nullptr, 2, 44100);
        EXPECT_FALSE(bytes.empty());
        WriteNative("save\\" + name, bytes);
        return "save\\" + name;
    }
    CDecorMovie* AddMovie(CSceneTestHost& host, const std::string& path, bool repeat, bool realTime) {
        auto* movie = new CDecorMovie(0, 0, 0, path, repeat, true, realTime, 1, false);
        host.Root().AddChild("m", movie);
        movie->Activate();
        return movie;
    }
    static int Shown(CSceneTestHost& host) { return FrameOf(host.Picture().GetRow(8)[8]); }

    CSystemSettings m_saved;
};

TEST_F(MovieDecorTest, StartsOnEnteringAndRunsOnTheDecorsClock) {
    const std::string clip = WriteClip("clip.avi", 50, 16);
    CListeningHost host;
    CDecorMovie* movie = AddMovie(host, clip, false, false);
    EXPECT_EQ(movie->GetClassId(), kClassMovie);
    EXPECT_EQ(host.listeners, 1);
    // Created but not entered: nothing drawn, not acting.
    host.RunFrame(40);
    EXPECT_EQ(host.Picture().GetRow(8)[8], 0xFF000000u);
    EXPECT_FALSE(movie->IsActing(kChannelAny));
    EXPECT_FALSE(movie->IsPlaying());

    movie->Show();
    EXPECT_TRUE(movie->IsPlaying());
    host.RunFrame(20);
    EXPECT_EQ(Shown(host), 0);
    EXPECT_TRUE(movie->IsActing(kChannelAny));
    EXPECT_TRUE(movie->IsActing(kChannelEnterExit));
    EXPECT_TRUE(movie->IsActionStarted(kChannelAny));
    EXPECT_FALSE(movie->IsActing(kChannelPosition));
    for (int i = 0; i < 10; ++i) host.RunFrame(40);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 420);
    EXPECT_EQ(Shown(host), 10);
    EXPECT_EQ(movie->GetRestActionTime(kChannelAny), 2000u - 420u);
    // The decor's tempo drives the clock of an "UpdateTime" movie.
    movie->SetTempo(2.0);
    host.RunFrame(200);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 820);
    EXPECT_EQ(Shown(host), 20);
    // The player's own end ends the acting.
    host.RunFrame(1000);
    EXPECT_FALSE(movie->IsActing(kChannelAny));
    EXPECT_EQ(Shown(host), 49);
    host.Root().DestroyChild(movie);
    host.RunFrame(16);
    EXPECT_EQ(host.listeners, 0);
}

TEST_F(MovieDecorTest, WallClockRepeatAndCopies) {
    const std::string clip = WriteClip("loop.avi", 25, 16);
    CListeningHost host;
    auto prototype = std::make_unique<CDecorMovie>(0, 0, 0, clip, true, true, true, 1, false);
    // A copy keeps the path and flags; its players are made at activation.
    auto* movie = static_cast<CDecorMovie*>(prototype->Clone());
    EXPECT_TRUE(movie->IsRepeating());
    EXPECT_TRUE(movie->IsRealTime());
    EXPECT_FALSE(movie->IsOpened());
    host.Root().AddChild("m", movie);
    movie->Activate();
    movie->Show();
    movie->SetTempo(2.0);
    host.RunFrame(16);
    // The wall clock, not the tempo, moves a "RealTime" movie.
    SetNowMs(NowMs() + 400);
    host.RunFrame(16);
    EXPECT_EQ(Shown(host), 10);
    EXPECT_EQ(movie->GetRestActionTime(kChannelAny), kEndlessActionTime);
    SetNowMs(NowMs() + 1000);
    host.RunFrame(16);
    EXPECT_TRUE(movie->IsActing(kChannelAny));
    EXPECT_EQ(Shown(host), 10);
}

TEST_F(MovieDecorTest, AlphaMovieOfHalfTheSizeBecomesTheAlpha) {
    const std::string clip = WriteClip("main.avi", 10, 16);
    const std::string mask = WriteClip("mask.avi", 10, 8, [](int) { return 0xFF000090u; });
    for (bool smooth : {false, true}) {
        CListeningHost host;
        auto* movie = new CDecorMovie(0, 0, 0, clip, false, false, false, 1, smooth);
        CDecorMovie::SetAlphaMovie(*movie, mask);
        EXPECT_TRUE(movie->HasAlphaMovie());
        host.Root().AddChild("m", movie);
        movie->Activate();
        movie->Show();
        host.RunFrame(40);
        CImage* picture = movie->GetPicture();
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->IsAlphaSignificant());
        const uint32_t blue = movie->GetAlpha().GetImage()->GetRow(4)[4] & 0xFF;
        EXPECT_GT(blue, 0x70u);
        EXPECT_LT(blue, 0xB0u);
        for (int y : {0, 7, 15})
            for (int x : {0, 8, 15}) EXPECT_EQ(picture->GetRow(y)[x] >> 24, blue) << x << "," << y << " " << smooth;
        // Colours stay the main movie's; drawn over black at that alpha.
        const uint32_t shown = host.Picture().GetRow(8)[8];
        EXPECT_LT(shown >> 16 & 0xFF, picture->GetRow(8)[8] >> 16 & 0xFF);
    }
}

TEST_F(MovieDecorTest, VolumeAndMuteFollowTheSettings) {
    const std::string clip = WriteClip("v.avi", 5, 16);
    CSystemSettings& s = GetSystemConfig().settings;
    s.MasterVolume = 50;
    s.BGMVolume = 50;
    CListeningHost host;
    CDecorMovie* movie = AddMovie(host, clip, false, false);
    // A clip without sound answers its set volume.
    EXPECT_EQ(movie->GetMovie().GetVolume(), -1204);
    s.MasterVolume = 0;
    movie->OnMessage(nullptr, WM_CONFIG_CHANGED, SettingNumber::kMasterVolume, 0);
    EXPECT_EQ(movie->GetMovie().GetVolume(), -10000);
}

// Focus and menu messages come from the platform window layer: the window's
// desktop events post WM_ACTIVATE, the self-drawn menu bar sends
// WM_INITMENU and WM_EXITMENULOOP.
TEST_F(MovieDecorTest, WindowMessagesPauseAndResume) {
    const std::string clip = WriteClip("w.avi", 50, 16);
    GetSystemConfig().settings.IsAutoPause = true;
    CMainWindow window;
    CWindowParams params;
    params.title = "Test";
    params.className = "MovieTest";
    params.clientWidth = 64;
    params.clientHeight = 48;
    params.offscreenWidth = 64;
    params.offscreenHeight = 48;
    params.style = 0;
    window.Create(params);
    window.Attach();
    CListeningHost host(&window.GetDispatcher());
    CDecorMovie* movie = AddMovie(host, clip, false, false);
    movie->Show();
    host.RunFrame(100);
    auto pump = [] {
        CPlatformMessage message;
        while (PeekPlatformMessage(message)) DispatchPlatformMessage(message);
    };
    window.GetHandle()->ApplyDesktopEvent({DesktopWindowEvent::kFocusLost});
    pump();
    EXPECT_TRUE(movie->IsWindowPaused());
    host.RunFrame(400);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 100);
    window.GetHandle()->ApplyDesktopEvent({DesktopWindowEvent::kFocusGained});
    pump();
    EXPECT_FALSE(movie->IsWindowPaused());
    host.RunFrame(100);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 200);

    CMenuBar menu;
    menu.SetMenus({CMenu{"File", {}}});
    menu.Open(window.GetHandle(), 0);
    EXPECT_TRUE(movie->IsWindowPaused());
    host.RunFrame(300);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 200);
    menu.Close(window.GetHandle());
    EXPECT_FALSE(movie->IsWindowPaused());
    host.RunFrame(100);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 300);

    // A paused decor hears nothing and its movie stands.
    movie->Pause();
    window.GetHandle()->ApplyDesktopEvent({DesktopWindowEvent::kFocusLost});
    pump();
    EXPECT_FALSE(movie->IsWindowPaused());
    movie->Resume();
    host.RunFrame(100);
    EXPECT_EQ(movie->GetMovie().GetPosition(), 400);
    host.Root().DestroyChild(movie);
    host.RunFrame(16);
}

TEST_F(MovieDecorTest, FilesWithoutAPlayerThrow) {
    CListeningHost host;
    auto* movie = new CDecorMovie(0, 0, 0, "save\\missing.avi", false, true, true, 1, false);
    host.Root().AddChild("a", movie);
    EXPECT_THROW(movie->Activate(), CException_Movie);
    auto* other = new CDecorMovie(0, 0, 0, "save\\clip.mkv", false, true, true, 1, false);
    host.Root().AddChild("b", other);
    EXPECT_THROW(other->Activate(), CException_Movie);
    EXPECT_EQ(host.listeners, 0);
}
} // namespace
