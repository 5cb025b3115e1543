/*
 * Tests sequence files, small texts that name a sound and list jumps from a source frame to a
 * target frame. The fixture writes a marker wave, whose samples tell which frame is heard, and
 * each playing test compares pulled output with the frames the jumps should give. Other tests
 * check the results and boxes of loading bad texts, the search for the next jump, and a cycle of
 * jumps that never reaches a playable frame.
 */
#include "SoundTestSupport.h"
#include "sound/CSound.h"
#include "sound/CSoundSequence.h"
#include "sound/CSoundVoice.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

class CSequenceTest : public CSoundTest {
protected:
    void SetUp() override {
        // The base must come first: it sets up the temporary folder that WriteNative writes to.
        CSoundTest::SetUp();
        m_samples = MarkerSamples(3 * 48000);
        WriteNative("Sound\\m.wav", MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(m_samples)));
    }
    std::vector<int16_t> m_samples;
};

TEST_F(CSequenceTest, FollowsTheLastJumpAtOrAfterThePosition) {
    // The first jump is never taken: from 0 the second one is current, and
    // after it the second one again.
    WriteNative("Sound\\seq.txt", "jump 1000, 0;\r\nsound \"m.wav\";\r\njump 5000,2000 ;");
    CSound sound;
    ASSERT_EQ(sound.Load("Sound\\seq.txt", false, false), 0);
    ASSERT_TRUE(sound.IsStreamed());
    CSoundVoice& voice = sound.GetVoice();
    voice.Play();
    EXPECT_TRUE(voice.IsPlaying());
    const auto out = Pull(5 * 48000);
    for (size_t k = 0; k < out.size() / 2; ++k) {
        // Frames 0 to 4999 play once, then 2000 to 4999 repeat, a loop of 3000 frames. Output 7999
        // is frame 4999 and output 8000 is frame 2000 again.
        const size_t frame = k < 5000 ? k : 2000 + (k - 5000) % 3000;
        // The output is stereo and interleaved, so the even entries are the left channel.
        ASSERT_EQ(out[2 * k], m_samples[frame]) << k;
    }
}

TEST_F(CSequenceTest, IntroThenLoopBodyAndSilenceAfterTheEnd) {
    // An intro of 0.5 s, then the body from 0.5 s to 2.5 s over and over.
    WriteNative("Sound\\loop.txt", "sound \"m.wav\"; jump 120000, 24000;");
    CSound sound;
    ASSERT_EQ(sound.Load("Sound\\loop.txt", false, false), 0);
    sound.GetVoice().Play();
    const auto out = Pull(6 * 48000);
    for (size_t k = 0; k < out.size() / 2; ++k) {
        // The jump is taken before frame 120000 is heard: output 120000 is frame 24000, and the
        // body of 96000 frames starts again at output 216000.
        const size_t frame = k < 120000 ? k : 24000 + (k - 120000) % 96000;
        ASSERT_EQ(out[2 * k], m_samples[frame]) << k;
    }
    // Only a sound: played once, then silence until stopped.
    WriteNative("Sound\\once.txt", "sound \"m.wav\";");
    ASSERT_EQ(sound.Load("Sound\\once.txt", false, false), 0);
    sound.GetVoice().Play();
    const auto once = Pull(4 * 48000);
    EXPECT_EQ(once[2 * 100], m_samples[100]);
    // The sound has 3 * 48000 frames and the output two values per frame, so this range is the
    // whole fourth second.
    EXPECT_EQ(Rms(std::vector<int16_t>(once.begin() + 2 * 3 * 48000, once.end()), 0, 2), 0.0);
    // A sequence does not end by itself; the voice still counts as playing during the silence.
    EXPECT_TRUE(sound.GetVoice().IsPlaying());
}

TEST_F(CSequenceTest, ParseResults) {
    // With a caption the load must abort after one box of that caption; with a null caption it
    // must return the given code without throwing. Code 2 stands for a text without a sound, 3 for
    // a jump onto itself or with an end outside the sound's 144000 frames.
    struct Case { const char* text; int load; const char* caption; };
    const Case cases[] = {
        {"sound \"m.wav\"; jump 07, 0;", 0, nullptr},  // leading zero reads as decimal
        {"", 2, nullptr},                              // names no sound
        {"jump 5, 0;", 2, nullptr},
        {"sound \"m.wav\"; jump 10, 10;", 3, nullptr}, // a jump onto itself
        {"sound \"m.wav\"; jump 999999, 0;", 3, nullptr},
        {"sound \"m.wav\"; jump 10, 999999;", 3, nullptr},
        {"sound \"m.wav\"", 0, "Sintax Error"},
        {"Sound \"m.wav\";", 0, "Sintax Error"},
        {"sound \"m.wav\"; sound \"m.wav\";", 0, "Sintax Error"},
        {"sound \"m.wav\"; jump 1 2;", 0, "Sintax Error"},
        {"sound \"m.wav\"; jump -1, 2;", 0, "Sintax Error"},
        {"sound \"m.wav\"; jump 99999999999999999999, 2;", 0, "Sintax Error"},
        {"sound \"other.txt\";", 0, "Sound Error"},
        {"sound \"m.ogv\";", 0, "Sound Error"},
    };
    for (const Case& c : cases) {
        WriteNative("Sound\\p.txt", c.text);
        CSound sound;
        // A new recorder for each text, so the count of one box belongs to this load alone.
        CMessageBoxScript boxes;
        if (c.caption) {
            EXPECT_THROW((void)sound.Load("Sound\\p.txt", false, false), CException_Abort) << c.text;
            ASSERT_EQ(boxes.Shown().size(), 1u) << c.text;
            EXPECT_EQ(boxes.Shown()[0].caption, c.caption) << c.text;
            // Cleared before the next text, which would otherwise start with the flag of this
            // abort.
            IsAborting = false;
        } else {
            EXPECT_EQ(sound.Load("Sound\\p.txt", false, false), c.load) << c.text;
        }
    }
    // An unreadable file shows the load error question; declining ends.
    CSound sound;
    CMessageBoxScript boxes;
    EXPECT_THROW((void)sound.Load("Sound\\missing.txt", false, false), CException_Abort);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown()[0].caption, "Load Error");
}

TEST(CSoundSequence, CycleOfJumpsEndsTheFill) {
    CSoundSequence sequence;
    sequence.Add(std::make_unique<CSoundJump>(100, 50));
    sequence.Add(std::make_unique<CSoundJump>(50, 100));
    // The search takes the jump added last among those whose source is at or after the position.
    // From 0 both qualify and the second wins; from 60 only the source 100 is left; from 101 there
    // is none.
    EXPECT_EQ(FindSoundJump(sequence, 0)->GetSource(), 50);
    EXPECT_EQ(FindSoundJump(sequence, 60)->GetSource(), 100);
    EXPECT_EQ(FindSoundJump(sequence, 101), nullptr);
}

// Playback reaches 50 and jumps to 100, where the only jump left leads back to 50, so no further
// frame can ever play. The test passes only if the fill gives up on such a cycle and Pull returns,
// with the frames before the cycle still heard.
TEST_F(CSequenceTest, JumpsThatNeverPlayDoNotHoldTheFill) {
    WriteNative("Sound\\cycle.txt", "sound \"m.wav\"; jump 100, 50; jump 50, 100;");
    CSound sound;
    ASSERT_EQ(sound.Load("Sound\\cycle.txt", false, false), 0);
    sound.GetVoice().Play();
    const auto out = Pull(48000);
    EXPECT_EQ(out[0], m_samples[0]);
    EXPECT_TRUE(sound.GetVoice().IsPlaying());
}
