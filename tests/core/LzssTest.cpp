#include "core/Lzss.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> packed = LzssEncode(data.data(), data.size());
    std::vector<uint8_t> back(data.size());
    const LzssResult result = LzssDecode(back.data(), back.size(), packed.data(), packed.size());
    EXPECT_EQ(result, data.empty() ? LzssResult::kEmpty : LzssResult::kDone);
    return back;
}

} // namespace

TEST(Lzss, RoundTrips) {
    std::mt19937 random(1234);
    std::vector<std::vector<uint8_t>> inputs;
    inputs.push_back({});
    inputs.push_back({42});
    inputs.push_back(std::vector<uint8_t>(100000, 'a')); // overlapping matches throughout
    std::vector<uint8_t> noise(20000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    inputs.push_back(noise);
    // Text-like data longer than the ring, repeating at distances near 4096,
    // so that matches reach across the ring's wrap.
    std::vector<uint8_t> text;
    std::vector<uint8_t> block(4090);
    for (uint8_t& b : block) b = static_cast<uint8_t>('a' + random() % 6);
    for (int i = 0; i < 5; ++i) {
        text.insert(text.end(), block.begin(), block.end());
        text.push_back(static_cast<uint8_t>(i));
    }
    inputs.push_back(text);
    for (const auto& input : inputs) EXPECT_EQ(RoundTrip(input), input) << input.size();

    const auto packed = LzssEncode(inputs[2].data(), inputs[2].size());
    EXPECT_LT(packed.size(), inputs[2].size() / 8);
}

TEST(Lzss, HandMadeStreams) {
    // Flag 0b01: a literal 'x', then a match at 4078 (the 'x' just written)
    // of length 5 that copies bytes it is itself writing.
    const uint8_t stream[] = {0x01, 'x', 0xEE, 0xF2};
    uint8_t out[6] = {};
    ASSERT_EQ(LzssDecode(out, 6, stream, sizeof(stream)), LzssResult::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "xxxxxx");

    // A match longer than the bytes still missing stops at the unpacked size.
    uint8_t short_out[3] = {};
    ASSERT_EQ(LzssDecode(short_out, 3, stream, sizeof(stream)), LzssResult::kDone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(short_out), 3), "xxx");

    // A match into the untouched ring reads its initial zeros.
    const uint8_t zeros[] = {0x00, 0x00, 0x00};
    uint8_t z[3] = {9, 9, 9};
    ASSERT_EQ(LzssDecode(z, 3, zeros, sizeof(zeros)), LzssResult::kDone);
    EXPECT_EQ(z[0] + z[1] + z[2], 0);
}

TEST(Lzss, TruncatedInputNeverReadsPastItsEnd) {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * i % 251);
    const std::vector<uint8_t> packed = LzssEncode(data.data(), data.size());
    for (size_t cut : {size_t{0}, size_t{1}, packed.size() / 2, packed.size() - 1}) {
        // Exactly `cut` bytes on the heap, so ASan sees any read beyond.
        std::vector<uint8_t> input(packed.begin(), packed.begin() + static_cast<long>(cut));
        std::vector<uint8_t> out(data.size(), 0xAA);
        EXPECT_EQ(LzssDecode(out.data(), out.size(), input.data(), input.size()),
                  LzssResult::kTruncated)
            << cut;
    }
    uint8_t none = 0;
    EXPECT_EQ(LzssDecode(&none, 0, packed.data(), packed.size()), LzssResult::kEmpty);
}
