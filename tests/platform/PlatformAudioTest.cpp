/*
 * Checks the audio mixer by comparing what it writes with the source samples or with values worked
 * out by hand. Filled creates a buffer and loads it, Play starts it, and Mix then writes
 * interleaved 16-bit stereo frames and moves the play position on, so the order of Play, Mix and
 * cursor calls decides which samples are expected. Sources at 48000 Hz come out sample for sample,
 * which makes that the output rate the other expectations build on.
 */
#include "platform/PlatformAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

CPcmFormat Format(uint16_t channels, uint32_t rate, uint16_t bits) {
    CPcmFormat f;
    f.channels = channels;
    f.rate = rate;
    f.bits = bits;
    // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return f;
}

// Locks the whole buffer from offset 0 and copies only the first region, na bytes; the second
// region is not filled. The checks are EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::shared_ptr<CAudioBuffer> Filled(CAudioMixer& mixer, const CPcmFormat& format, const void* data,
                                     uint32_t bytes) {
    int error = -1;
    auto buffer = mixer.CreateBuffer(format, bytes, error);
    EXPECT_EQ(error, kAudioOk);
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    uint32_t na = 0;
    uint32_t nb = 0;
    EXPECT_TRUE(buffer->Lock(0, bytes, a, na, b, nb));
    std::memcpy(a, data, na);
    buffer->Unlock();
    return buffer;
}

std::vector<int16_t> Ramp(size_t n, int scale) {
    std::vector<int16_t> v(n);
    // The result stays within -15000 to 14999, so it fits int16_t. With scale 137 the ramp drops
    // back at i = 219: 30003 % 30000 - 15000 = -14997.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((static_cast<int>(i) * scale) % 30000 - 15000);
    return v;
}

// Expects interleaved stereo: channel 0 is left and 1 is right. Half the vector's size is the
// number of frames averaged over.
double Rms(const std::vector<int16_t>& v, size_t channel) {
    double sum = 0;
    for (size_t i = channel; i < v.size(); i += 2) sum += double(v[i]) * v[i];
    return std::sqrt(sum / (v.size() / 2));
}

} // namespace

TEST(CAudioMixer, PlaysPcmExactlyAndEndsOrLoops) {
    CAudioMixer mixer;
    const std::vector<int16_t> stereo = Ramp(400, 137);
    // 400 samples make 200 stereo frames of 4 bytes, 800 bytes in all.
    auto buffer = Filled(mixer, Format(2, 48000, 16), stereo.data(), 800);
    buffer->Play(false);
    std::vector<int16_t> out(2 * 150);
    mixer.Mix(out.data(), 150);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], stereo[i]) << i;
    // The cursor counts bytes, not frames.
    EXPECT_EQ(buffer->GetPlayCursor(), 150u * 4);
    mixer.Mix(out.data(), 150);
    // The last 50 frames, then silence; the buffer stops by itself.
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], stereo[300 + i]);
    for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0);
    EXPECT_FALSE(buffer->IsPlaying());

    // Looping wraps without a gap.
    buffer->SetPlayCursor(0);
    buffer->Play(true);
    // 450 frames from a 200-frame buffer are two full passes and a quarter of a third.
    std::vector<int16_t> looped(2 * 450);
    mixer.Mix(looped.data(), 450);
    for (size_t i = 0; i < looped.size(); ++i) ASSERT_EQ(looped[i], stereo[i % 400]) << i;
    EXPECT_TRUE(buffer->IsPlaying());
    mixer.ReleaseBuffer(buffer);
}

TEST(CAudioMixer, EightBitMonoGoesToBothSides) {
    CAudioMixer mixer;
    const uint8_t mono[4] = {0, 128, 255, 64};
    auto buffer = Filled(mixer, Format(1, 48000, 8), mono, 4);
    buffer->Play(false);
    std::vector<int16_t> out(8);
    mixer.Mix(out.data(), 4);
    // Eight-bit samples are unsigned with silence at 128, so each becomes (s - 128) * 256: 255
    // gives 127 * 256 = 32512.
    const int16_t want[4] = {-32768, 0, 32512, -16384};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[2 * i], want[i]);
        EXPECT_EQ(out[2 * i + 1], want[i]);
    }
}

TEST(CAudioMixer, VolumeAndPanAreDecibelRatios) {
    struct Case { int volume; int pan; double left; double right; };
    // Volume and pan are in hundredths of a decibel: -602 gives 10^(-602 / 2000), about 0.5. A
    // positive pan lowers the left side, a negative one the right.
    const Case cases[] = {
        {-602, 0, 0.5, 0.5}, {-795, 0, 0.4, 0.4}, {0, 602, 0.5, 1.0}, {0, -602, 1.0, 0.5},
        {-10000, 0, 0.0, 0.0},
    };
    const std::vector<int16_t> stereo = Ramp(2 * 4800, 7919);
    for (const Case& c : cases) {
        // A new mixer for each case, since the looping buffer of the previous case would otherwise
        // be summed in.
        CAudioMixer mixer;
        auto buffer = Filled(mixer, Format(2, 48000, 16), stereo.data(), static_cast<uint32_t>(stereo.size() * 2));
        ASSERT_EQ(buffer->SetVolume(c.volume), kAudioOk);
        ASSERT_EQ(buffer->SetPan(c.pan), kAudioOk);
        buffer->Play(true);
        std::vector<int16_t> out(stereo.size());
        // Exactly one pass of the 4800-frame buffer, so both RMS values cover the same samples.
        mixer.Mix(out.data(), 4800);
        EXPECT_NEAR(Rms(out, 0) / Rms(stereo, 0), c.left, 0.001) << c.volume << " " << c.pan;
        EXPECT_NEAR(Rms(out, 1) / Rms(stereo, 1), c.right, 0.001) << c.volume << " " << c.pan;
    }
}

TEST(CAudioMixer, ResamplesLinearlyAndChecksRanges) {
    CAudioMixer mixer;
    // At 24000 Hz each source step spans two output frames, and the odd ones fall halfway: between
    // 1000 and -1000 lies 0. The repeated 3000 gives the last output an equal neighbour.
    const std::vector<int16_t> mono = {0, 1000, -1000, 3000, 3000};
    auto buffer = Filled(mixer, Format(1, 24000, 16), mono.data(), 10);
    buffer->Play(false);
    std::vector<int16_t> out(2 * 8);
    mixer.Mix(out.data(), 8);
    const int16_t want[8] = {0, 500, 1000, 0, -1000, 1000, 3000, 3000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * i], want[i]) << i;

    EXPECT_EQ(buffer->SetFrequency(99), kAudioInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(200001), kAudioInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(96000), kAudioOk);
    EXPECT_EQ(buffer->GetFrequency(), 96000u);
    // Zero is no rate of its own: it brings back the rate of the buffer's format.
    EXPECT_EQ(buffer->SetFrequency(0), kAudioOk);
    EXPECT_EQ(buffer->GetFrequency(), 24000u);
    EXPECT_EQ(buffer->SetVolume(1), kAudioInvalidParam);
    EXPECT_EQ(buffer->SetPan(10001), kAudioInvalidParam);

    int error = 0;
    // 600 bytes are 100 whole frames of 6 bytes, so it is the three channels that are refused.
    EXPECT_EQ(mixer.CreateBuffer(Format(3, 48000, 16), 600, error), nullptr);
    EXPECT_EQ(error, kAudioInvalidParam);
    // 6 bytes are one and a half 4-byte frames.
    EXPECT_EQ(mixer.CreateBuffer(Format(2, 48000, 16), 6, error), nullptr);
}

TEST(CAudioMixer, SumsAndClips) {
    CAudioMixer mixer;
    const std::vector<int16_t> loud = {30000, -30000};
    auto a = Filled(mixer, Format(1, 48000, 16), loud.data(), 4);
    auto b = Filled(mixer, Format(1, 48000, 16), loud.data(), 4);
    a->Play(false);
    b->Play(false);
    std::vector<int16_t> out(4);
    mixer.Mix(out.data(), 2);
    // The sums are 60000 and -60000; they must stop at the 16-bit limits instead of wrapping
    // round.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
}
