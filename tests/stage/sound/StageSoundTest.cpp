#include "sound/movie/MovieTestSupport.h"
#include "ArchivePacker.h"
#include "engine/EngineServices.h"
#include "engine/CStageManager.h"
#include "core/CSystemConfig.h"
#include "script/compiler/ScriptCompiler.h"
#include "sound/CSoundVoice.h"
#include "stage/sound/SoundSubsystem.h"
#include "sound/script/CSoundManager.h"
#include "stage/CMovieController.h"
#include "stage/CStage.h"
#include "stage/StageSubsystem.h"
#include "support/LineEnds.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {
class CTraceLines : public CDiagnosticSink {
public:
    void Trace(const std::string& text) override { lines.push_back(text); }
    void AssertFailed(const std::string& message, int32_t) override { lines.push_back("assert:" + message); }
    void MessageBox(const std::string&, const std::string&) override {}
    std::vector<std::string> lines;
};
} // namespace

// A scene on the offline sound device: the stage's time drives the sound
// groups, and the waits see the sounds the scene plays.
class CStageSoundTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        InstallStageSubsystem();
        InstallSoundSubsystem();
        SetSoundAvailableOverride(-1);
        SetDiagnosticSink(&m_sink);
        GetSoundManager().Initialize();
    }
    void TearDown() override {
        m_manager.Stop();
        GetSoundManager().Shutdown();
        SyncSoundState() = CSyncSoundState{};
        IsSoundClock = false;
        IsMovieClock = false;
        SetDiagnosticSink(nullptr);
        ClearStageSwitched();
        CSoundTest::TearDown();
    }
    // A mono 48 kHz wave of `ms` milliseconds beside the scene's script.
    void Wave(const std::string& name, uint32_t ms) {
        std::vector<int16_t> samples(ms * 48, 8000);
        const std::string wave = MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples));
        WriteNative(name, wave);
        WriteNative("Scene\\" + name, wave);
    }
    CStage* Start(const std::string& main) {
        WriteNative("Scene\\Main.txt", "method Main() {\r\n" + WithCrLf(main) + "\r\n}\r\n");
        std::string error;
        EXPECT_TRUE(PackFolder(Native("Scene").string(), error)) << error;
        auto* stage = new CStage(CPath("Scene\\Main.txt"), CCommand("Main"));
        m_manager.StartFirstStage(stage);
        return stage;
    }
    // Frames of 10 ms, each after its 10 ms of output, until a trace
    // appears: the stage clock then (-1 for none), and the clock of the
    // first frame that began with `sounds` no longer busy.
    int64_t ClockAtTrace(CStage& stage, const std::string& sounds, int64_t& quietAt, int frames = 100) {
        const size_t count = m_sink.lines.size();
        quietAt = -1;
        for (int i = 0; i < frames && m_sink.lines.size() == count; ++i) {
            Pull(480);
            if (quietAt < 0 && !GetSoundManager().IsListBusy(sounds, 1)) quietAt = stage.GetClock() + 10;
            stage.UpdateFrame(10);
        }
        return m_sink.lines.size() == count ? -1 : stage.GetClock();
    }

    CTraceLines m_sink;
    CMessageBoxScript m_boxes;
    CStageManager m_manager;
};

TEST_F(CStageSoundTest, WaitSoundResumesWhenTheSoundEnds) {
    Wave("beep.wav", 200);
    CStage* stage = Start(R"(    SoundLoad(channel = "SE/beep", sound = "beep.wav");
    SoundPlay(to = "SE/beep");
    Trace(text = "played");
    WaitSound(to = "SE/beep");
    Trace(text = "woke");)");
    ASSERT_EQ(m_sink.lines, std::vector<std::string>{"played"});
    EXPECT_EQ(stage->GetSoundManager(), &GetSoundManager());
    // The sound stops once the device has played its last sample; the
    // inactive main execution sees that in the frame that begins quiet
    // and goes on with the next one.
    int64_t quietAt = 0;
    const int64_t woke = ClockAtTrace(*stage, "SE/beep", quietAt);
    EXPECT_EQ(quietAt, 200);
    EXPECT_GE(woke, quietAt);
    EXPECT_LE(woke, quietAt + 10);
    EXPECT_EQ(m_sink.lines.back(), "woke");
}

TEST_F(CStageSoundTest, FadesAdvanceWithTheStageFrames) {
    Wave("long.wav", 3000);
    CStage* stage = Start(R"(    SoundLoad(channel = "BGM/m", sound = "long.wav");
    SoundPlay(to = "BGM/m", time = 1000);
    wait 5000;)");
    CScriptSound* music = GetSoundManager().FindSound("BGM/m");
    ASSERT_NE(music, nullptr);
    EXPECT_DOUBLE_EQ(music->GetFadeFactor(), 0.0);
    for (int i = 0; i < 25; ++i) stage->UpdateFrame(10);
    EXPECT_DOUBLE_EQ(music->GetFadeFactor(), 0.25);
    for (int i = 0; i < 100; ++i) stage->UpdateFrame(10);
    EXPECT_DOUBLE_EQ(music->GetFadeFactor(), 1.0);
}

TEST_F(CStageSoundTest, FadesAdvanceWhileAMoviePlays) {
    const CSystemSettings saved = GetSystemConfig().settings;
    GetSystemConfig().settings.IsAutoPause = false;
    Wave("long.wav", 3000);
    WriteNative("clip.ogv", MakeTheoraClip(25, 32, 32, false));
    Start(R"(    SoundLoad(channel = "BGM/m", sound = "long.wav");
    SoundPlay(to = "BGM/m", time = 1000);
    wait 5000;)");
    CScriptSound* music = GetSoundManager().FindSound("BGM/m");
    ASSERT_NE(music, nullptr);
    auto* movie = new CMovieController(CPath("clip.ogv"), 2, true);
    m_manager.PushStage(movie);
    for (int i = 0; i < 5; ++i) {
        SetNowMs(NowMs() + 50);
        movie->UpdateFrame(50);
    }
    EXPECT_EQ(m_manager.GetCurrentStage(), movie);
    EXPECT_DOUBLE_EQ(music->GetFadeFactor(), 0.25);
    GetSystemConfig().settings = saved;
}
