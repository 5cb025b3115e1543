// A sequence whose jump plays one frame over and over must refill its
// buffer in less than the time the buffer plays: each jump used to seek the
// compressed stream, a second of buffer costing seconds.
#include "SoundTestSupport.h"
#include "SynthWriters.h"
#include "sound/CSound.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundSequence.h"
#include "sound/CSoundVoice.h"
#include "support/BoundedCost.h"

#include <gtest/gtest.h>

#include <random>

class CSequenceBound : public CSoundTest {};

TEST_F(CSequenceBound, OneFrameJumpsOfAnOggRefillInRealTime) {
    std::vector<int16_t> tone(48000 * 3);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(tone, 1, 48000, 0.4f, ogg));
    WriteNative("Sound\\t.ogg", ogg);
    WriteNative("Sound\\one.txt", "sound \"t.ogg\"; jump 1, 0;");
    // The frame that plays for ever, as the decoder gives it.
    COggVorbisDecoder decoder;
    ASSERT_EQ(decoder.Open("Sound\\t.ogg"), 0);
    int16_t first = 0;
    ASSERT_EQ(decoder.Read(&first, 2), 2u);
    ExpectBoundedCost("load and 1 s of a one-frame loop", [&] {
        CSound sound;
        if (sound.Load("Sound\\one.txt", false, false) != 0) return 1;
        sound.GetVoice().Play();
        const auto out = Pull(48000);
        for (size_t k = 0; k < out.size(); ++k) {
            if (out[k] != first) return 2;
        }
        return 0;
    });
}

// Jumps between short runs all over a sound play as the rule says: the
// kept runs give the bytes the decoder would.
TEST_F(CSequenceBound, ShortRunsPlayAsTheJumpsSay) {
    const std::vector<int16_t> samples = MarkerSamples(3 * 48000);
    WriteNative("Sound\\m.wav", MakeWave(MakeFmt(1, 1, 48000, 16), Pcm16(samples)));
    std::mt19937 random(5);
    for (int round = 0; round < 4; ++round) {
        CSoundSequence rule;
        std::string text = "sound \"m.wav\";";
        for (int j = 0; j < 40; ++j) {
            const int64_t source = 1 + static_cast<int64_t>(random() % 40000);
            const int64_t target = static_cast<int64_t>(random() % source);
            text += " jump " + std::to_string(source) + ", " + std::to_string(target) + ";";
            rule.Add(std::make_unique<CSoundJump>(source, target));
        }
        WriteNative("Sound\\r.txt", text);
        CSound sound;
        ASSERT_EQ(sound.Load("Sound\\r.txt", false, false), 0);
        sound.GetVoice().Play();
        const auto out = Pull(2 * 48000);
        int64_t position = 0;
        const CSoundJump* next = FindSoundJump(rule, 0);
        for (size_t k = 0; k < out.size() / 2; ++k) {
            while (next && next->GetSource() <= position) {
                position = next->GetTarget();
                next = FindSoundJump(rule, position);
            }
            const int16_t want = position < static_cast<int64_t>(samples.size()) ? samples[position] : 0;
            ASSERT_EQ(out[2 * k], want) << round << " " << k;
            ++position;
        }
    }
}
