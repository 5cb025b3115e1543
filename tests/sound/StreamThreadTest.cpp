#include "SoundTestSupport.h"
#include "sound/CSound.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundVoice.h"

#include <gtest/gtest.h>

#include <random>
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

// Random voice operations from the main thread while the audio callback
// mixes and the streaming thread refills, on the real output. Under the
// thread sanitizer every refill the main thread makes of a buffer the mixer
// might be reading is a report.
TEST_F(CTempFolderTest, RandomVoiceOperationsAgainstTheRealThreads) {
    WriteNative("long.wav", MakeWave(MakeFmt(1, 2, 22050, 16), Pcm16(MarkerSamples(2 * 3 * 22050))));
    WriteNative("short.wav", MakeWave(MakeFmt(1, 1, 11025, 8), std::string(11025 / 2, '\x60')));
    AcquireSoundDevice();
    ASSERT_EQ(GetSharedSoundDevice()->GetCreationResult(), 0);
    {
        CSound sounds[4];
        ASSERT_EQ(sounds[0].Load("long.wav", false, false), 0);
        ASSERT_EQ(sounds[1].Load("long.wav", false, false), 0);
        ASSERT_EQ(sounds[2].Load("short.wav", false, false), 0);
        ASSERT_EQ(sounds[3].Load("long.wav", true, false), 0);
        ASSERT_TRUE(sounds[0].IsStreamed());
        ASSERT_FALSE(sounds[2].IsStreamed());
        std::mt19937 random(39);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        int operations = 0;
        while (std::chrono::steady_clock::now() < until) {
            CSoundVoice& voice = sounds[random() % 4].GetVoice();
            switch (random() % 12) {
            case 0: voice.Play(); break;
            case 1: voice.PlayFrom(random() % 5000); break;
            case 2: voice.Stop(); break;
            case 3: voice.Pause(); break;
            case 4: voice.Resume(); break;
            case 5: voice.SetMute(random() % 2 == 0); break;
            case 6: voice.SetMuteRestart(random() % 2 == 0); break;
            case 7: voice.SetLoop(random() % 2 == 0); break;
            case 8: (void)voice.SetVolume(-static_cast<int>(random() % 3000)); break;
            case 9: (void)voice.SetFrequency(random() % 2 == 0 ? 0 : 8000 + static_cast<int>(random() % 40000)); break;
            case 10: {
                uint16_t left = 0;
                uint16_t right = 0;
                (void)voice.GetLevel(left, right);
                break;
            }
            default: (void)voice.GetElapsed(); break;
            }
            ++operations;
            if (operations % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        }
        EXPECT_GT(operations, 100);
        for (CSound& sound : sounds) sound.GetVoice().Stop();
    }
    ReleaseSoundDevice();
    EXPECT_EQ(GetSharedSoundDevice(), nullptr);
}
