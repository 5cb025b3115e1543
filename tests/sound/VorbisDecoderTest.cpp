#include "SoundTestSupport.h"
#include "SynthWriters.h"
#include "sound/CSound.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundVoice.h"

#include <gtest/gtest.h>

namespace {

std::vector<int16_t> Tone(size_t frames, int channels, int rate) {
    std::vector<int16_t> v(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * channels + c] = static_cast<int16_t>(8000 * std::sin(i * (c + 1) * 2 * 3.14159265 * 440 / rate));
    return v;
}

std::vector<int16_t> ReadAll(CSoundDecoder& decoder, size_t bytes) {
    std::vector<int16_t> v(bytes / 2);
    EXPECT_EQ(decoder.Read(v.data(), bytes), bytes);
    return v;
}

} // namespace

class CVorbisDecoderTest : public CSoundTest {};

TEST_F(CVorbisDecoderTest, FrameCountsSeeksAndDamage) {
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(Tone(3 * 22050 + 17, 2, 22050), 2, 22050, 0.4f, ogg));
    WriteNative("t.ogg", ogg);
    COggVorbisDecoder decoder;
    ASSERT_EQ(decoder.Open("t.ogg"), 0);
    EXPECT_EQ(decoder.GetTotalBytes(), (3 * 22050 + 17) * 4);
    EXPECT_EQ(decoder.GetLength(), 3000u);
    EXPECT_EQ(decoder.GetFormat()->bitsPerSample, 16);
    EXPECT_EQ(decoder.GetFormat()->avgBytesPerSec, 88200u);
    const auto whole = ReadAll(decoder, static_cast<size_t>(decoder.GetTotalBytes()));
    int16_t extra[2];
    EXPECT_EQ(decoder.Read(extra, 4), 0u);
    EXPECT_EQ(decoder.GetLastError(), 0);
    // A seek lands on the same samples a straight read gave (on whole frames).
    decoder.Seek(40001 * 4 + 2);
    EXPECT_EQ(decoder.GetPosition(), 40001 * 4);
    const auto part = ReadAll(decoder, 400);
    for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], whole[40001 * 2 + i]) << i;
    EXPECT_EQ(decoder.Rewind(), 1);
    EXPECT_EQ(decoder.GetPosition(), 0);

    COggVorbisDecoder missing;
    EXPECT_EQ(missing.Open("missing.ogg"), 500);
    WriteNative("cut.ogg", ogg.substr(0, 60));
    COggVorbisDecoder cut;
    EXPECT_EQ(cut.Open("cut.ogg"), 501);
    WriteNative("junk.ogg", std::string(5000, 'x'));
    COggVorbisDecoder junk;
    EXPECT_EQ(junk.Open("junk.ogg"), 501);
}

TEST_F(CVorbisDecoderTest, TheSameTrackLoadsAsOggAndOgv) {
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(Tone(48000 * 5 / 2, 1, 48000), 1, 48000, 0.4f, ogg));
    WriteNative("Movie\\clip.ogv", ogg);
    WriteNative("Sound\\clip.ogg", ogg);
    for (const char* name : {"Movie\\clip.ogv", "Sound\\clip.ogg"}) {
        CSound sound;
        ASSERT_EQ(sound.Load(name, false, false), 0) << name;
        EXPECT_TRUE(sound.IsStreamed());
        sound.GetVoice().Play();
        const auto out = Pull(2600 * 48);
        EXPECT_GT(Rms(std::vector<int16_t>(out.begin(), out.begin() + 2 * 48000), 0, 2), 1000.0);
        EXPECT_FALSE(sound.GetVoice().IsPlaying());
    }
}
