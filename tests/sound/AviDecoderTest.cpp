/*
 * Tests the audio side of AVI reading on files built in memory. MakeAvi cuts PCM bytes into equal
 * chunks, writes headers, data and index around them, and the test stores the result in the
 * temporary folder. The decoder must then give back the same bytes, across chunk borders and after
 * a seek into the middle of a chunk. The fixture adds the offline sound device, which the streamed
 * load at the end needs.
 */
#include "SoundTestSupport.h"
#include "sound/CSound.h"
#include "sound/CSoundDecoder.h"
#include "sound/CSoundVoice.h"

#include <gtest/gtest.h>

namespace {

std::string List(const std::string& type, const std::string& body) { return MakeChunk("LIST", type + body); }

// An AVI file with one PCM audio stream in chunks of `chunkFrames`, with
// its index.
std::string MakeAvi(const std::string& pcm, uint16_t channels, uint32_t rate, uint16_t bits,
                    uint32_t chunkFrames) {
    // Bytes of one frame over all channels: 2 channels of 16 bits give 4.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    const uint32_t frames = static_cast<uint32_t>(pcm.size() / align);
    std::string avih;
    // The 14 words of the AVI main header; 0x10 is the flag for a file with an index, and the
    // single 1 is the number of streams.
    for (uint32_t v : {0u, rate * align, 0u, 0x10u, 0u, 0u, 1u, chunkFrames * align, 0u, 0u, 0u, 0u, 0u, 0u})
        PutWord(avih, v);
    std::string strh = "auds";
    PutWord(strh, 0);                  // handler
    PutWord(strh, 0);                  // flags
    PutWord(strh, 0);                  // priority, language
    PutWord(strh, 0);                  // initial frames
    PutWord(strh, align);              // scale
    // Rate divided by scale is the number of frames per second, so both carry the factor align.
    PutWord(strh, rate * align);       // rate
    PutWord(strh, 0);                  // start
    PutWord(strh, frames);             // length
    PutWord(strh, chunkFrames * align); // buffer size
    PutWord(strh, 0xFFFFFFFFu);        // quality
    PutWord(strh, align);              // sample size
    PutWord(strh, 0);
    PutWord(strh, 0);
    const std::string hdrl = List("hdrl", MakeChunk("avih", avih) +
                                              List("strl", MakeChunk("strh", strh) +
                                                               MakeChunk("strf", MakeFmt(1, channels, rate, bits))));
    std::string movi;
    std::string index;
    // The last piece may be shorter, as substr stops at the end: 11025 bytes in steps of 1000 make
    // 11 full chunks and one of 25.
    for (size_t at = 0; at < pcm.size(); at += chunkFrames * align) {
        const std::string piece = pcm.substr(at, chunkFrames * align);
        index += "00wb";
        PutWord(index, 0x10);
        // Offsets count from the "movi" type word, so the first chunk lies at 4. After a chunk of
        // 1000 bytes with its 8-byte header the next lies at 1012.
        PutWord(index, static_cast<uint32_t>(4 + movi.size()));
        PutWord(index, static_cast<uint32_t>(piece.size()));
        movi += MakeChunk("00wb", piece);
    }
    const std::string body = "AVI " + hdrl + List("movi", movi) + MakeChunk("idx1", index);
    std::string file = "RIFF";
    // The RIFF size leaves out the 8 bytes of the tag and of the size itself.
    PutWord(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

} // namespace

class CAviDecoderTest : public CSoundTest {};

TEST_F(CAviDecoderTest, EightAndSixteenBitTracksReadAndSeek) {
    std::string pcm8(11025, '\0');
    // The cast keeps the low byte, so the pattern repeats every 256 bytes and not in step with the
    // 1000-byte chunks.
    for (size_t i = 0; i < pcm8.size(); ++i) pcm8[i] = static_cast<char>(i * 7);
    WriteNative("a8.avi", MakeAvi(pcm8, 1, 11025, 8, 1000));
    CAviAudioDecoder eight;
    ASSERT_EQ(eight.Open("a8.avi"), 0);
    EXPECT_EQ(eight.GetFormat()->bitsPerSample, 8);
    EXPECT_EQ(eight.GetTotalBytes(), 11025);
    EXPECT_EQ(eight.GetLength(), 1000u);
    std::string got(11025, '\0');
    // One read spans all twelve chunks, so the decoder has to join them without headers or padding
    // bytes.
    EXPECT_EQ(eight.Read(got.data(), got.size()), got.size());
    EXPECT_EQ(got, pcm8);

    const std::vector<int16_t> samples = MarkerSamples(2 * 22050 * 3);
    WriteNative("a16.avi", MakeAvi(Pcm16(samples), 2, 22050, 16, 4410));
    CAviAudioDecoder sixteen;
    ASSERT_EQ(sixteen.Open("a16.avi"), 0);
    EXPECT_EQ(sixteen.GetFormat()->channels, 2);
    EXPECT_EQ(sixteen.GetLength(), 3000u);
    // A byte position inside a frame is rounded down to the frame's start: 160007 becomes 160004.
    // Frame 40001 lies inside the chunk that starts at frame 39690, and the 5000 frames read from
    // there cross into the next chunk at 44100.
    sixteen.Seek(40001 * 4 + 3);
    EXPECT_EQ(sixteen.GetPosition(), 40001 * 4);
    std::vector<int16_t> part(2 * 5000);
    ASSERT_EQ(sixteen.Read(part.data(), part.size() * 2), part.size() * 2);
    for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], samples[40001 * 2 + i]) << i;

    // A long track streams like any other sound.
    CSound sound;
    ASSERT_EQ(sound.Load("a16.avi", false, false), 0);
    EXPECT_TRUE(sound.IsStreamed());

    WriteNative("junk.avi", std::string(3000, 'j'));
    CAviAudioDecoder junk;
    // Bytes that are no AVI and a file that does not exist give the same code.
    EXPECT_EQ(junk.Open("junk.avi"), 600);
    CAviAudioDecoder missing;
    EXPECT_EQ(missing.Open("missing.avi"), 600);
}
