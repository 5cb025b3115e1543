/*
 * Compares MD5 digests with published test values, then checks that feeding a text in two pieces
 * gives the same digest as hashing it at once.
 */
#include "core/Md5.h"

#include <gtest/gtest.h>

TEST(Md5, Rfc1321Suite) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Hex(CMd5::Of(std::string(c.text))), c.digest) << c.text;
}

TEST(Md5, PiecewiseUpdatesMatchOneShot) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7);
    // MD5 works on 64-byte blocks, so the splits leave the first block partly filled, one byte
    // short, exactly full or one byte over. The second Update must carry on from the buffered
    // rest.
    for (size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 200u}) {
        CMd5 md5;
        md5.Update(text.data(), split);
        md5.Update(text.data() + split, text.size() - split);
        EXPECT_EQ(md5.Final(), CMd5::Of(text)) << split;
    }
}
