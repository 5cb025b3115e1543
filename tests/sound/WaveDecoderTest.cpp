/*
 * Checks CWaveDecoder on wave files built in memory, written to disk and opened by name. The first
 * test expects a separate code for each point where the header breaks off, and 210 for a format or
 * chunk size that is refused. The second follows one good file through reading, seeking and
 * rewinding, so its steps depend on the position left by the step before.
 */
#include "SoundTestSupport.h"
#include "sound/CSoundDecoder.h"

#include <gtest/gtest.h>

class CWaveDecoderTest : public CTempFolderTest {};

TEST_F(CWaveDecoderTest, OpenCodesForGoodAndDamagedFiles) {
    const std::string fmt16 = MakeFmt(1, 2, 22050, 16);
    const std::string data = Pcm16({1, 2, 3, 4, 5, 6});
    const std::string good = MakeWave(fmt16, data);
    std::string fmt15 = fmt16.substr(0, 15);
    struct Case { const char* name; std::string bytes; int want; };
    // The cuts count bytes: 12 for the RIFF header, 8 for a chunk header and 16 for the format, so
    // 36 ends just before the data chunk and 40 keeps its name without its size.
    const Case cases[] = {
        {"good", good, 0},
        // Odd chunks before and between are skipped with their pad byte.
        {"odd chunks", MakeWave(fmt16, data, MakeChunk("LIST", "abc"), MakeChunk("junk", "x")), 0},
        {"fmt 18", MakeWave(fmt16 + std::string(2, '\0'), data), 0},
        {"empty", "", 201},
        {"not riff", "RIFX" + good.substr(4), 202},
        {"cut size", "RIFF", 203},
        {"cut form", good.substr(0, 8), 204},
        {"not wave", good.substr(0, 8) + "WAVX" + good.substr(12), 205},
        {"cut before fmt", good.substr(0, 12), 206},
        {"cut fmt size", good.substr(0, 16), 207},
        {"no data", good.substr(0, 12 + 8 + 16), 208},
        {"cut data size", good.substr(0, 12 + 8 + 16 + 4), 209},
        {"float", MakeWave(MakeFmt(3, 2, 22050, 32), data), 210},
        {"adpcm", MakeWave(MakeFmt(2, 2, 22050, 4), data), 210},
        {"three channels", MakeWave(MakeFmt(1, 3, 22050, 16), data), 210},
        {"24 bits", MakeWave(MakeFmt(1, 2, 22050, 24), data), 210},
        {"bad block align", MakeWave(MakeFmt(1, 2, 22050, 16, 3), data), 210},
        {"zero rate", MakeWave(MakeFmt(1, 2, 0, 16), data), 210},
        {"fmt 15", MakeWave(fmt15, data), 210},
        {"data past end", good.substr(0, good.size() - 4), 210},
        {"huge fmt", MakeWave(fmt16 + std::string(70000, '\0'), data), 210},
    };
    for (const Case& c : cases) {
        WriteNative("a.wav", c.bytes);
        CWaveDecoder decoder;
        EXPECT_EQ(decoder.Open("a.wav"), c.want) << c.name;
    }
    CWaveDecoder missing;
    EXPECT_EQ(missing.Open("missing.wav"), 200);
}

TEST_F(CWaveDecoderTest, ReadsSeeksAndMeasures) {
    // 44100 samples of 2 bytes make 88200 bytes, or 22050 stereo frames of 4 bytes: exactly 1000
    // ms at this rate.
    std::vector<int16_t> samples(2 * 22050);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
    // A 16-byte "fmt " and a trailing chunk after the data.
    WriteNative("b.wav", MakeWave(MakeFmt(1, 2, 22050, 16), Pcm16(samples)) + MakeChunk("LIST", "tail"));
    CWaveDecoder decoder;
    ASSERT_EQ(decoder.Open("b.wav"), 0);
    EXPECT_EQ(decoder.GetFormat()->extraSize, 0);
    EXPECT_EQ(decoder.GetTotalBytes(), 88200);
    EXPECT_EQ(decoder.GetLength(), 1000u);
    EXPECT_EQ(decoder.GetBlockAlign(), 4);
    int16_t got[4] = {};
    EXPECT_EQ(decoder.Read(got, 8), 8u);
    EXPECT_EQ(got[3], 3);
    EXPECT_EQ(decoder.GetPosition(), 8);
    // Positions are in bytes. 88196 leaves one frame before 88200, so a read of 8 can give only 4.
    decoder.Seek(88196);
    // The read stops at the data chunk's end, not the file's.
    EXPECT_EQ(decoder.Read(got, 8), 4u);
    EXPECT_EQ(decoder.GetPosition(), 88200);
    // Reading at the end gives 0 bytes.
    EXPECT_EQ(decoder.Read(got, 8), 0u);
    EXPECT_EQ(decoder.Rewind(), 1);
    EXPECT_EQ(decoder.GetPosition(), 0);
}
