/*
 * Tests a voice from load to end on the offline device, where time moves only when Pull takes
 * output. Marker waves let ExpectFrames tell exactly which frame is heard, so each test can
 * compare the heard position with the elapsed time. The tests cover voices held whole in memory
 * and streamed ones, muting with the position kept by the clock alone (virtual play), looping,
 * pausing, levels and read faults. The order of calls and pulls matters in each test, since
 * positions add up from one step to the next.
 */
#include "SoundTestSupport.h"
#include "sound/CSound.h"
#include "sound/CSoundVoice.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

namespace {

// The output runs at 48 kHz, so milliseconds times this give the frames to pull.
constexpr uint32_t kFramesPerMs = 48;

// Left channel of pulled output against the marker sound from `first`
// (wrapping at `total` frames when looping).
void ExpectFrames(const std::vector<int16_t>& out, const std::vector<int16_t>& sound, uint32_t first,
                  bool wrap, const char* what) {
    for (size_t k = 0; k < out.size() / 2; ++k) {
        size_t i = first + k;
        if (wrap) i %= sound.size();
        // Without wrapping, frames past the end must be silent, so a pull longer than the sound
        // checks its tail too.
        const int16_t want = i < sound.size() ? sound[i] : 0;
        ASSERT_EQ(out[2 * k], want) << what << " frame " << k;
    }
}

} // namespace

class CVoiceTest : public CSoundTest {
protected:
    // A mono 48 kHz marker sound of `ms` milliseconds.
    std::vector<int16_t> WriteMarkerWave(const std::string& name, uint32_t ms) {
        std::vector<int16_t> samples = MarkerSamples(ms * kFramesPerMs);
        WriteNative(name, MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples)));
        return samples;
    }
};

TEST_F(CVoiceTest, VoiceKindFollowsLength) {
    // Streaming starts at a length of 2000 ms, and 1999 ms still loads whole; the second argument
    // of Load forces a long sound to load whole as well.
    WriteMarkerWave("short.wav", 1999);
    WriteMarkerWave("long.wav", 2000);
    CSound sound;
    ASSERT_EQ(sound.Load("short.wav", false, false), 0);
    EXPECT_FALSE(sound.IsStreamed());
    ASSERT_EQ(sound.Load("long.wav", false, false), 0);
    EXPECT_TRUE(sound.IsStreamed());
    ASSERT_EQ(sound.Load("long.wav", true, false), 0);
    EXPECT_FALSE(sound.IsStreamed());
    // The codes tell the cause: 1 for an empty name, 2 for an extension that is not supported, 3
    // for a file that cannot be read.
    EXPECT_EQ(sound.Load("", false, false), 1);
    EXPECT_EQ(sound.Load("x.mp3", false, false), 2);
    // A failed load leaves the sound empty, its old voice closed.
    EXPECT_EQ(sound.Load("missing.wav", false, false), 3);
    EXPECT_FALSE(sound.GetVoice().IsOpen());
    // A closed voice refuses the setting with 1.
    EXPECT_EQ(sound.GetVoice().SetVolume(0), 1);
    CMessageBoxScript boxes;
    // With the third argument true, the extension that gave 2 above shows a box and aborts.
    EXPECT_THROW((void)sound.Load("x.mp3", false, true), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sound Error");
}

TEST_F(CVoiceTest, StaticVoiceVirtualPlayAndUnmute) {
    const auto samples = WriteMarkerWave("s.wav", 3000);
    CSound sound;
    ASSERT_EQ(sound.Load("s.wav", true, false), 0);
    CSoundVoice& voice = sound.GetVoice();
    voice.Play();
    ExpectFrames(Pull(100 * kFramesPerMs), samples, 0, false, "start");
    voice.SetMute(true);
    EXPECT_TRUE(voice.IsVirtual());
    const auto quiet = Pull(1400 * kFramesPerMs);
    EXPECT_EQ(Rms(quiet, 0, 2), 0.0);
    EXPECT_TRUE(voice.IsPlaying());
    // The clock counts on through the mute: 100 ms heard plus 1400 ms muted.
    EXPECT_EQ(voice.GetElapsed(), 1500u);
    voice.SetMute(false);
    ExpectFrames(Pull(200 * kFramesPerMs), samples, 1500 * kFramesPerMs, false, "after unmute");
    // Muted again until past the end: the clock ends it.
    voice.SetMute(true);
    // The voice stood at 1700 ms, so 1400 ms more pass the end at 3000 ms although nothing is
    // mixed.
    Pull(1400 * kFramesPerMs);
    EXPECT_FALSE(voice.IsPlaying());

    // Virtual play forbidden: the muted voice plays on at −10000.
    voice.Stop();
    voice.SetVirtualPlay(false);
    voice.Play();
    EXPECT_FALSE(voice.IsVirtual());
    EXPECT_EQ(Rms(Pull(100 * kFramesPerMs), 0, 2), 0.0);
    voice.SetMute(false);
    // The muted voice went on through its samples, so after 100 ms of silence it is heard from 100
    // ms.
    ExpectFrames(Pull(10 * kFramesPerMs), samples, 100 * kFramesPerMs, false, "kept playing");
}

TEST_F(CVoiceTest, PlayFromPastTheEndAndPauseResume) {
    const auto samples = WriteMarkerWave("s.wav", 3000);
    CSound sound;
    ASSERT_EQ(sound.Load("s.wav", true, false), 0);
    CSoundVoice& voice = sound.GetVoice();
    // An offset past the end starts nothing without a loop. With one it wraps by the length: 5000
    // in 3000 ms begins at 2000.
    voice.PlayFrom(5000);
    EXPECT_FALSE(voice.IsPlaying());
    voice.SetLoop(true);
    voice.PlayFrom(5000);
    ExpectFrames(Pull(50 * kFramesPerMs), samples, 2000 * kFramesPerMs, false, "looped offset");
    voice.Pause();
    // Held time must not move while the clock runs on, and must go on from the same value after
    // Resume.
    const uint32_t held = voice.GetElapsed();
    Pull(500 * kFramesPerMs);
    EXPECT_EQ(voice.GetElapsed(), held);
    voice.Resume();
    Pull(100 * kFramesPerMs);
    EXPECT_EQ(voice.GetElapsed(), held + 100);
    // Play on a playing voice does nothing.
    voice.Play();
    EXPECT_EQ(voice.GetElapsed(), held + 100);
}

TEST_F(CVoiceTest, StreamLoopWrapsWithoutGapAndEndsAfterLoopOff) {
    const auto samples = WriteMarkerWave("m.wav", 10000);
    CSound sound;
    ASSERT_EQ(sound.Load("m.wav", false, false), 0);
    ASSERT_TRUE(sound.IsStreamed());
    CSoundVoice& voice = sound.GetVoice();
    voice.SetLoop(true);
    voice.Play();
    ExpectFrames(Pull(10500 * kFramesPerMs), samples, 0, true, "first wrap");
    Pull(12000 * kFramesPerMs);
    // Elapsed time does not wrap with the loop: 10500 plus 12000 ms, which is 2500 ms into the
    // third pass.
    EXPECT_EQ(voice.GetElapsed(), 22500u);
    // Turning the loop off lets the current pass finish, so the voice ends at 30000 ms. The pull
    // of 7490 ms stops 10 ms before that and the next one reaches it exactly.
    voice.SetLoop(false);
    EXPECT_TRUE(voice.IsPlaying());
    ExpectFrames(Pull(7490 * kFramesPerMs), samples, 2500 * kFramesPerMs, false, "third pass");
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_EQ(voice.GetElapsed(), 29990u);
    Pull(10 * kFramesPerMs);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(Rms(Pull(200 * kFramesPerMs), 0, 2), 0.0);
}

TEST_F(CVoiceTest, StreamWithoutLoopEndsWithSilence) {
    const auto samples = WriteMarkerWave("m.wav", 2500);
    CSound sound;
    ASSERT_EQ(sound.Load("m.wav", false, false), 0);
    CSoundVoice& voice = sound.GetVoice();
    voice.Play();
    // The pull is 200 ms longer than the sound, so it also checks the silence after the end.
    ExpectFrames(Pull(2700 * kFramesPerMs), samples, 0, false, "whole");
    EXPECT_FALSE(voice.IsPlaying());
    // Stop, then Play starts again from the beginning.
    voice.Stop();
    voice.Play();
    ExpectFrames(Pull(300 * kFramesPerMs), samples, 0, false, "again");
}

TEST_F(CVoiceTest, StreamMuteRestartAndUnmute) {
    const auto samples = WriteMarkerWave("m.wav", 6000);
    CSound sound;
    // Set before Load, so that the new voice is muted from its first Play.
    sound.SetMutedFlag(true);
    ASSERT_EQ(sound.Load("m.wav", false, false), 0);
    CSoundVoice& voice = sound.GetVoice();
    voice.Play();
    EXPECT_TRUE(voice.IsVirtual());
    Pull(1000 * kFramesPerMs);
    // Leaving mute this way starts the sound again at frame 0, although 1000 ms have passed on the
    // clock.
    voice.SetMuteRestart(false);
    ExpectFrames(Pull(2500 * kFramesPerMs), samples, 0, false, "restarted");

    voice.Stop();
    voice.SetMute(true);
    voice.Play();
    Pull(1500 * kFramesPerMs);
    // A plain unmute joins at the clock's position instead, and the stream has to be filled from
    // 1500 ms.
    voice.SetMute(false);
    ExpectFrames(Pull(2500 * kFramesPerMs), samples, 1500 * kFramesPerMs, false, "joined");

    // A changed frequency makes a muted voice leave virtual play.
    voice.SetMute(true);
    EXPECT_TRUE(voice.IsVirtual());
    EXPECT_EQ(voice.SetFrequency(44100), 0);
    EXPECT_FALSE(voice.IsVirtual());
}

TEST_F(CVoiceTest, LevelsUnderThePlayCursor) {
    std::vector<int16_t> stereo(2 * 48000 * 3, 0);
    // Frame 0 holds -32768 on the left and 1000 on the right, and frame 1 holds 32767 on the left.
    // Levels are twice the magnitude, held at 65535: 65536 becomes 65535, 32767 gives 65534 and
    // 1000 gives 2000.
    stereo[0] = -32768;
    stereo[1] = 1000;
    stereo[2] = 32767;
    WriteNative("l.wav", MakeWave(MakeFmt(1, 2, 48000, 16), Pcm16(stereo)));
    CSound sound;
    ASSERT_EQ(sound.Load("l.wav", false, false), 0);
    uint16_t left[2] = {};
    uint16_t right[2] = {};
    // Each entry is the level of one frame, counted from the play cursor, which is still at the
    // start because nothing has played.
    ASSERT_EQ(sound.GetVoice().GetLevels(2, left, right), 0);
    EXPECT_EQ(left[0], 65535);
    EXPECT_EQ(right[0], 2000);
    EXPECT_EQ(left[1], 65534);
    CSound shortSound;
    WriteMarkerWave("s.wav", 100);
    ASSERT_EQ(shortSound.Load("s.wav", false, false), 0);
    // A sound of 100 ms is not streamed, and its voice answers 1 to a level query.
    EXPECT_EQ(shortSound.GetVoice().GetLevel(left[0], right[0]), 1);
}

TEST_F(CVoiceTest, NullVoiceAnswers) {
    CSound sound;
    // A sound that was never loaded still hands out a voice: its queries answer false or 0 and its
    // settings 1.
    CSoundVoice& voice = sound.GetVoice();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetElapsed(), 0u);
    EXPECT_EQ(voice.SetPan(10), 1);
    EXPECT_EQ(voice.SetLoop(true), 1);
    EXPECT_FALSE(voice.Open(nullptr));
}

TEST_F(CVoiceTest, ReadFailureOnTheRefillIsReportedOnTheMainThread) {
    WriteMarkerWave("m.wav", 5000);
    CSound sound;
    ASSERT_EQ(sound.Load("m.wav", false, false), 0);
    CSoundVoice& voice = sound.GetVoice();
    voice.Play();
    // The file loses its end while it plays: the refill reads short.
    std::filesystem::resize_file(Native("m.wav"), 44 + 3000 * kFramesPerMs * 2);
    // The file keeps 3000 ms of samples after its 44-byte header, so this pull runs into the
    // missing part.
    const auto out = Pull(3500 * kFramesPerMs);
    // The voice fell silent at the fault; the refill itself showed nothing.
    EXPECT_EQ(Rms(std::vector<int16_t>(out.end() - 2 * 200 * kFramesPerMs, out.end()), 0, 2), 0.0);
    CMessageBoxScript boxes;
    // The refill keeps the fault and this query raises it. It is raised once only, so the query
    // below simply answers false.
    EXPECT_THROW((void)voice.IsPlaying(), CException_Abort);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Sound Error");
    EXPECT_FALSE(voice.IsPlaying());
}

// A sound shorter than a millisecond reads as 0 ms long yet has frames: it
// plays (silence, to the ear) in every way a longer one does. A wave with
// no frame at all is a damaged file.
TEST_F(CVoiceTest, SoundsShorterThanAMillisecondPlay) {
    // 20 frames at 48 kHz last 0.42 ms, which is cut to a length of 0.
    WriteNative("tiny.wav", MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(std::vector<int16_t>(20, 0))));
    WriteNative("none.wav", MakeWave(MakeFmt(1, 1, 48000, 16), ""));
    // The one scripted answer is for the failed load at the end; the tiny sound must not use it
    // up.
    CMessageBoxScript boxes({kAnswerYes});
    CSound sound;
    ASSERT_EQ(sound.Load("tiny.wav", false, true), 0);
    CSoundVoice& voice = sound.GetVoice();
    EXPECT_EQ(voice.GetLength(), 0u);
    voice.Play();
    (void)Pull(480);
    voice.SetLoop(true);
    // The offset lies past a length of 0 ms with the loop on, the case where a longer sound wraps
    // by its length.
    voice.PlayFrom(5);
    voice.Pause();
    voice.Resume();
    voice.SetMute(true);
    voice.SetMute(false);
    (void)Pull(480);
    voice.Stop();
    EXPECT_TRUE(boxes.Shown().empty());
    // With the answer Yes the load returns its code after the box and does not abort.
    EXPECT_EQ(sound.Load("none.wav", false, true), 3);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Load Error");
    // The flag is global, so it is cleared to keep load error boxes showing in later tests.
    IsLoadErrorQuiet = false;
}
