/*
 * Plays a generated movie through the stage's player interface and reads the playing position of a
 * named sound, with time moved by hand in both cases. The movie advances when SetNowMs and a
 * matching Update go together; the sound advances as output is pulled. IsSoundClock is shared
 * global state, so the sound test clears it before it ends.
 */
#include "sound/movie/MovieTestSupport.h"
#include "engine/EngineServices.h"
#include "sound/CSoundVoice.h"
#include "stage/sound/SoundSubsystem.h"
#include "sound/script/CSoundManager.h"
#include "stage/CMoviePlayer.h"

#include <gtest/gtest.h>

// What the engine and the stage get from the sound layer: movie players
// behind the stage's player interface, and the synchronised sound's clock.
class CSoundSubsystemTest : public CSoundTest {};

TEST_F(CSoundSubsystemTest, StagePlayersDecodeTheirMovies) {
    WriteNative("clip.ogv", MakeTheoraClip(25, 32, 32, false));
    EXPECT_EQ(CreateStageMoviePlayer("clip.mkv", 2), nullptr);
    std::unique_ptr<CMoviePlayer> player = CreateStageMoviePlayer("clip.ogv", 2);
    ASSERT_NE(player, nullptr);
    player->EnableSound(false);
    ASSERT_EQ(player->Open("clip.ogv"), 0);
    EXPECT_EQ(player->GetPlayerKind(), CMoviePlayer::kDirectKind);
    EXPECT_EQ(player->GetFrameRate(), 25.0);
    int w = 0, h = 0;
    player->GetFrameSize(w, h);
    EXPECT_EQ(w, 32);
    player->Play();
    // At 25 frames a second a frame lasts 40 ms, so 400 ms lands on frame 10.
    SetNowMs(NowMs() + 400);
    player->Update(400);
    ASSERT_NE(player->GetCurrentFrame(), nullptr);
    EXPECT_EQ(player->GetCurrentFrameNumber(), 10);
    // Direct kind: the frames go into the picture the controller lends.
    CImage back;
    ASSERT_EQ(back.CreateFilled(64, 64, 0xFF000000u), 0);
    player->SetTargetImage(&back, 16, 16);
    SetNowMs(NowMs() + 40);
    player->Update(40);
    // The 32 by 32 picture placed at 16,16 covers 16 to 47 both ways: 20,20 is inside it, 8,8
    // keeps the fill.
    EXPECT_NE(back.GetRow(20)[20], 0xFF000000u);
    EXPECT_EQ(back.GetRow(8)[8], 0xFF000000u);
    SetNowMs(NowMs() + 2000);
    player->Update(2000);
    EXPECT_FALSE(player->IsPlaying());

    // The name alone earns a player; the contents are judged by Open.
    WriteNative("broken.ogv", "OggS but nothing else");
    std::unique_ptr<CMoviePlayer> broken = CreateStageMoviePlayer("broken.ogv", 2);
    ASSERT_NE(broken, nullptr);
    EXPECT_NE(broken->Open("broken.ogv"), 0);
}

TEST_F(CSoundSubsystemTest, TheFrameClockFollowsTheSynchronisedSound) {
    std::vector<int16_t> samples(3000 * 48, 8000);
    WriteNative("long.wav", MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples)));
    CSoundManager& manager = GetSoundManager();
    manager.Initialize();
    manager.GetBGMGroup()->LoadSound("m", "long.wav");
    CScriptSound& music = *manager.FindSound("BGM/m");
    music.Play(true);
    EXPECT_TRUE(IsSoundClock);
    // At 48 samples per millisecond this is 300 ms of output, the position expected below.
    Pull(48 * 300);
    uint32_t position = 0;
    EXPECT_FALSE(ReadSoundClock("BGM/other", position));
    ASSERT_TRUE(ReadSoundClock("BGM/m", position));
    EXPECT_EQ(position, 300u);
    music.Stop();
    EXPECT_FALSE(ReadSoundClock("BGM/m", position));
    manager.Shutdown();
    IsSoundClock = false;
}
