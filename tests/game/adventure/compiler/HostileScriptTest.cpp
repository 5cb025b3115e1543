// Scripts built to hurt: include cycles and depth, and sizes far past any
// story. Each ends in its box or compiles, quickly and in little memory.
#include "game/adventure/compiler/AdvCompileTestSupport.h"
#include "support/BoundedCost.h"

#include <gtest/gtest.h>

// Feeds the compiler scripts that include themselves or one another, chains of nested includes,
// and generated files of extreme size. The include test compares the first box's code, with "ok"
// for no box. The size test writes its files beforehand, then compiles each inside a cost-bounded
// callback that also checks the codes.
TEST_F(CAdvCompileTest, IncludeCyclesAndDepthAreRefused) {
    WriteScript("ZELGame\\Story\\Self.txt", {"#include \"Self.txt\""});
    EXPECT_EQ(FirstCode({"#include \"Self.txt\""}), "40185-40");
    WriteScript("ZELGame\\Story\\A.txt", {"@wait", "#include \"B.txt\""});
    // The lower-case name still closes the cycle A, B, A, so included files must be compared
    // without regard to case.
    WriteScript("ZELGame\\Story\\B.txt", {"#include \"a.txt\""});
    EXPECT_EQ(FirstCode({"#include \"A.txt\""}), "40185-40");
    EXPECT_EQ(FirstCode({"#include \"Test.txt\""}), "40185-40");
    // A chain: 31 nested files compile (with the script itself, 32 deep), 32 do not.
    for (int i = 0; i < 40; ++i)
        WriteScript("ZELGame\\Story\\N" + std::to_string(i) + ".txt", {"#include \"N" + std::to_string(i + 1) + ".txt\""});
    // Ends the chain: from N1 to N31 it has 31 files, from N0 it has 32.
    WriteScript("ZELGame\\Story\\N31.txt", {"@wait"});
    EXPECT_EQ(FirstCode({"#include \"N1.txt\""}), "ok");
    EXPECT_EQ(FirstCode({"#include \"N0.txt\""}), "40185-41");
    // Test.txt and N0 to N30 are open when N31 is refused, which makes 32 files besides the
    // fault's own box.
    EXPECT_EQ(Boxes().size(), 1u + 32u) << "one Script Error box per file being read";
}

TEST_F(CAdvCompileTest, HostileSizesCostLittle) {
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += (i % 3 == 0 ? "*L" + std::to_string(i) : "@wait time=1") + "\r\n";
    WriteNative("ZELGame\\Story\\Long.txt", lines);
    std::string message = "@message\r\n";
    // Each line is 64 bytes with its line end, so the text comes to 1 MiB.
    for (int i = 0; i < 16384; ++i) message += std::string(62, 'a') + "\r\n";
    message += "\\\r\n";
    WriteNative("ZELGame\\Story\\Big.txt", message);
    std::string arguments = "@wait time=1";
    for (int i = 0; i < 10000; ++i) arguments += ", time=" + std::to_string(i);
    WriteNative("ZELGame\\Story\\Args.txt", arguments + "\r\n");
    std::string unknown = "@wait time=1";
    for (int i = 0; i < 10000; ++i) unknown += ", t" + std::to_string(i) + "=1";
    WriteNative("ZELGame\\Story\\Unknown.txt", unknown + "\r\n");
    std::string embeds;
    // None is closed, and the depth gives a code other than the 898 of two open pages.
    for (int i = 0; i < 50000; ++i) embeds += ":embed_page_begin \"E" + std::to_string(i) + "\"\r\n";
    WriteNative("ZELGame\\Story\\Embeds.txt", embeds);

    struct Case {
        const char* file;
        const char* code;
    };
    for (const Case& c : {Case{"Long.txt", "ok"}, Case{"Big.txt", "ok"}, Case{"Args.txt", "ok"},
                          Case{"Unknown.txt", "40180-1238"}, Case{"Embeds.txt", "40180-866"}}) {
        ExpectBoundedCost(c.file, [&] {
            const std::string codes = BoxCodes([&] { CompileFile(std::string("ZELGame\\Story\\") + c.file); });
            // Further boxes may follow the first, so the expected code is matched as a prefix.
            if (codes.substr(0, std::string(c.code).size()) != c.code) return 1;
            // Pages are not held to 16-bit positions.
            if (std::string(c.file) == "Long.txt" && Page("Main").GetInstructionCount() <= 65535) return 3;
            return 0;
        });
    }
}
