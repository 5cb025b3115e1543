#include "SoundTestSupport.h"
#include "SynthWriters.h"
#include "sound/CSound.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundVoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

// The sample game's title music, as the build writes it: a 20 s tune whose
// sequence repeats the body from 4 s.
TEST_F(CVorbisDecoderTest, SampleMusicLoadsAsASequence) {
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char* name : {"Title.ogg", "Title.txt", "Click.wav", "Type.wav"}) {
        std::ifstream in(std::string(source) + "/data/Sound/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        WriteNative(std::string("Sound\\") + name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    COggVorbisDecoder decoder;
    ASSERT_EQ(decoder.Open("Sound\\Title.ogg"), 0);
    EXPECT_EQ(decoder.GetTotalBytes(), 882000 * 4);
    CSound music;
    ASSERT_EQ(music.Load("Sound\\Title.txt", false, false), 0);
    EXPECT_TRUE(music.IsStreamed());
    CSound click;
    ASSERT_EQ(click.Load("Sound\\Click.wav", false, false), 0);
    EXPECT_FALSE(click.IsStreamed());
    CSound type;
    ASSERT_EQ(type.Load("Sound\\Type.wav", false, false), 0);
}
