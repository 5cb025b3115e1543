#include "SoundTestSupport.h"
#include "SynthWriters.h"
#include "sound/CSound.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundVoice.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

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

namespace {

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, no reflection.
uint32_t OggCrc(const std::string& bytes) {
    uint32_t crc = 0;
    for (unsigned char b : bytes) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// `ogg` with the granule of its last page replaced and the page's checksum
// made whole again, as a forger would.
std::string WithLastGranule(std::string ogg, int64_t granule) {
    const size_t at = ogg.rfind("OggS");
    for (int i = 0; i < 8; ++i) ogg[at + 6 + i] = static_cast<char>(static_cast<uint64_t>(granule) >> (8 * i));
    for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = 0;
    const uint32_t crc = OggCrc(ogg.substr(at));
    for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = static_cast<char>(crc >> (8 * i));
    return ogg;
}

} // namespace

// Ogg sounds that promise no samples, or more than their data hold, are
// damaged files: the Load Error question, never the fatal Sound Error of a
// voice that finds nothing to play.
TEST_F(CVorbisDecoderTest, EmptyOrForgedLengthsAreLoadErrors) {
    std::string good;
    ASSERT_TRUE(EncodeOggVorbis(Tone(3 * 22050, 1, 22050), 1, 22050, 0.4f, good));
    std::string empty;
    ASSERT_TRUE(EncodeOggVorbis({}, 1, 22050, 0.4f, empty));
    std::vector<CYuvFrame> frames(3);
    for (CYuvFrame& f : frames) {
        f.width = f.height = 16;
        f.y.assign(256, 80);
        f.u.assign(64, 128);
        f.v.assign(64, 128);
    }
    const std::vector<int16_t> silence;
    std::string movie;
    ASSERT_TRUE(EncodeOggTheora(frames, CTheoraOptions{}, &silence, 1, 22050, movie));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.ogg", empty},
        {"zero.ogg", WithLastGranule(good, 0)},
        {"negative.ogg", WithLastGranule(good, -5)},
        {"Movie\\silent.ogv", movie},
    };
    for (const Case& c : cases) {
        WriteNative(c.name, c.bytes);
        IsLoadErrorQuiet = false;
        CMessageBoxScript boxes({kAnswerYes});
        CSound sound;
        EXPECT_EQ(sound.Load(c.name, false, true), 3) << c.name;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.name;
        EXPECT_EQ(boxes.Shown()[0].caption, "Load Error") << c.name;
        // The box names the file the player would look for.
        const std::string base = std::string(c.name).substr(std::string(c.name).find_last_of('\\') + 1);
        EXPECT_NE(boxes.Shown()[0].text.find(base), std::string::npos) << boxes.Shown()[0].text;
        EXPECT_FALSE(sound.GetVoice().IsOpen()) << c.name;
    }
    IsLoadErrorQuiet = false;
    // A last granule beyond the data is read as far as the data go: the
    // sound plays to its end without a fault.
    for (int64_t granule : {int64_t{3 * 22050}, int64_t{3 * 22050 + 3000}, int64_t{60 * 22050}, int64_t{1} << 40}) {
        WriteNative("more.ogg", WithLastGranule(good, granule));
        CMessageBoxScript boxes;
        CSound sound;
        ASSERT_EQ(sound.Load("more.ogg", false, true), 0) << granule;
        sound.GetVoice().Play();
        (void)Pull(3500 * 48);
        EXPECT_FALSE(sound.GetVoice().IsPlaying()) << granule;
        EXPECT_TRUE(boxes.Shown().empty()) << granule;
    }
}

namespace {

// `ogg` with every page holding audio, except the first, moved `frames`
// later (each page's checksum made whole again): the decoder then counts
// the stream that many frames longer than its data.
std::string WithLaterPages(std::string ogg, int64_t frames) {
    bool first = true;
    for (size_t at = 0; at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0;) {
        const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(ogg[at + 27 + i]);
        uint64_t granule = 0;
        for (int i = 0; i < 8; ++i) granule |= uint64_t{static_cast<unsigned char>(ogg[at + 6 + i])} << (8 * i);
        if (granule != 0 && granule != UINT64_MAX && !std::exchange(first, false)) {
            granule += static_cast<uint64_t>(frames);
            for (int i = 0; i < 8; ++i) ogg[at + 6 + i] = static_cast<char>(granule >> (8 * i));
            for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = 0;
            const uint32_t crc = OggCrc(ogg.substr(at, size));
            for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = static_cast<char>(crc >> (8 * i));
        }
        at += size;
    }
    return ogg;
}

} // namespace

// The length in milliseconds is kept in 32 bits: a stream counting more
// frames than 2^32 - 1 ms hold is damaged, refused before its byte count is
// taken, and a Load Error when loaded as a sound.
TEST_F(CVorbisDecoderTest, ALengthBeyondThirtyTwoBitsOfMillisecondsIsADamagedFile) {
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(Tone(10 * 22050, 1, 22050), 1, 22050, 0.4f, ogg));
    WriteNative("honest.ogg", ogg);
    COggVorbisDecoder honest;
    ASSERT_EQ(honest.Open("honest.ogg"), 0);
    const int64_t frames = honest.GetTotalBytes() / 2;
    // The most frames whose length, rounded down, is 2^32 - 1 ms.
    const int64_t most = ((int64_t{UINT32_MAX} + 1) * 22050 - 1) / 1000;
    WriteNative("longest.ogg", WithLaterPages(ogg, most - frames));
    COggVorbisDecoder longest;
    ASSERT_EQ(longest.Open("longest.ogg"), 0);
    EXPECT_EQ(longest.GetTotalBytes(), most * 2);
    EXPECT_EQ(longest.GetLength(), UINT32_MAX);
    for (const int64_t length : {most + 1, most + 22050, int64_t{1} << 40, int64_t{1} << 61}) {
        WriteNative("long.ogg", WithLaterPages(ogg, length - frames));
        COggVorbisDecoder decoder;
        EXPECT_EQ(decoder.Open("long.ogg"), 501) << length;
        IsLoadErrorQuiet = false;
        CMessageBoxScript boxes({kAnswerYes});
        CSound sound;
        EXPECT_EQ(sound.Load("long.ogg", false, true), 3) << length;
        ASSERT_EQ(boxes.Shown().size(), 1u) << length;
        EXPECT_EQ(boxes.Shown()[0].caption, "Load Error") << length;
    }
    IsLoadErrorQuiet = false;
}

// A stream whose last granule claims far more frames than its pages hold
// (2^30 here) is a short stream: it plays what it holds, ends there, and no
// box appears. Its length follows what was found.
TEST_F(CVorbisDecoderTest, AStreamShorterThanItsHeaderSaysEndsWhereItsDataEnd) {
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(Tone(5 * 22050, 1, 22050), 1, 22050, 0.4f, ogg));
    WriteNative("short.ogg", WithLastGranule(ogg, int64_t{1} << 30));
    for (const bool loop : {false, true}) {
        CMessageBoxScript boxes;
        CSound sound;
        ASSERT_EQ(sound.Load("short.ogg", false, true), 0);
        CSoundVoice& voice = sound.GetVoice();
        EXPECT_GT(voice.GetLength(), 40000000u);
        voice.SetLoop(loop);
        voice.Play();
        const auto heard = Pull(4000 * 48);
        EXPECT_GT(Rms(heard, 0, 2), 1000.0) << loop;
        EXPECT_TRUE(voice.IsPlaying()) << loop;
        (void)Pull(2500 * 48);
        // Found out while reading ahead: the length is what the pages hold.
        EXPECT_NEAR(double(voice.GetLength()), 5000.0, 50.0) << loop;
        EXPECT_EQ(voice.IsPlaying(), loop) << loop;
        if (loop) {
            // The loop goes round what there is: sound again after the end.
            EXPECT_GT(Rms(Pull(1000 * 48), 0, 2), 1000.0);
        }
        EXPECT_TRUE(boxes.Shown().empty()) << loop;
        voice.Stop();
    }
}

// The same stream as the music of a sequence (whose jumps are read through
// a decoder that keeps what it played): it ends where its data end, with no
// box, and its length follows what was found, jump or no jump.
TEST_F(CVorbisDecoderTest, ASequenceOverAStreamShorterThanItsHeaderEndsWhereItsDataEnd) {
    std::string ogg;
    ASSERT_TRUE(EncodeOggVorbis(Tone(5 * 22050, 1, 22050), 1, 22050, 0.4f, ogg));
    WriteNative("Sound\\short.ogg", WithLastGranule(ogg, int64_t{1} << 30));
    // A jump the data never reach (at 9 s), and one forward inside them
    // (from 1 s to 4 s); places are in frames.
    for (const char* text : {"sound \"short.ogg\"; jump 198450, 0;", "sound \"short.ogg\"; jump 22050, 88200;"}) {
        WriteNative("Sound\\short.txt", text);
        CMessageBoxScript boxes;
        CSound sound;
        ASSERT_EQ(sound.Load("Sound\\short.txt", false, false), 0) << text;
        CSoundVoice& voice = sound.GetVoice();
        voice.Play();
        EXPECT_GT(Rms(Pull(2000 * 48), 0, 2), 1000.0) << text;
        (void)Pull(8000 * 48);
        EXPECT_TRUE(voice.IsPlaying()) << text;
        EXPECT_NEAR(double(voice.GetLength()), 5000.0, 50.0) << text;
        EXPECT_TRUE(boxes.Shown().empty()) << text << ": " << (boxes.Shown().empty() ? "" : boxes.Shown()[0].text);
        voice.Stop();
    }
}
