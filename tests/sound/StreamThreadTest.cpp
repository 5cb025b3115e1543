#include "SoundTestSupport.h"
#include "sound/CSound.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundVoice.h"

#include <gtest/gtest.h>

#include <thread>

// The real output (SDL's dummy driver) and the real streaming thread: the
// thread, the audio callback and the main thread's operations run at once.
TEST_F(CTempFolderTest, StreamingThreadOnTheDummyDriver) {
    std::vector<int16_t> samples = MarkerSamples(3 * 22050);
    WriteNative("m.wav", MakeWave(MakeFmt(1, 1, 22050, 16), Pcm16(samples)));
    AcquireSoundDevice();
    ASSERT_EQ(GetSharedSoundDevice()->GetCreationResult(), 0);
    {
        CSound sound;
        ASSERT_EQ(sound.Load("m.wav", false, false), 0);
        CSoundVoice& voice = sound.GetVoice();
        voice.SetLoop(true);
        voice.Play();
        // Refills from a second thread race the streaming thread's; both
        // must keep to the voice's lock.
        std::thread extra([] {
            for (int i = 0; i < 200; ++i) TickStreamingVoices();
        });
        for (int i = 0; i < 200; ++i) {
            (void)voice.GetElapsed();
            if (i % 50 == 0) {
                voice.Pause();
                voice.Resume();
            }
        }
        extra.join();
        uint16_t left = 0;
        uint16_t right = 0;
        EXPECT_EQ(voice.GetLevel(left, right), 0);
        voice.Stop();
        EXPECT_FALSE(voice.IsPlaying());
    }
    ReleaseSoundDevice();
    EXPECT_EQ(GetSharedSoundDevice(), nullptr);
}
