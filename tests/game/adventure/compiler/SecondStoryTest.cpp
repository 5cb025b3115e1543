#include "AdvCompileTestSupport.h"

// A story node compiles the next episode of a flow with the same site: the
// instruction file's named effects and skips are read again, not redefined.
TEST_F(CAdvCompileTest, ASecondStoryOnTheSameSiteCompiles) {
    WriteScript("ZELSysGame\\Script\\Instruction.txt",
                {"#define_effect \"Effects.txt\", @Blink, @Blink(count=2)",
                 "#define_skip \"Effects.txt\", Quick, @QuickSkip(time=100)"});
    WriteScript("ZELGame\\Story\\First.txt", {"@wait time=1"});
    WriteScript("ZELGame\\Story\\Second.txt", {"@wait time=2"});
    EXPECT_EQ(BoxCodes([&] { CompileFile("ZELGame\\Story\\First.txt"); }), "ok");
    EXPECT_EQ(BoxCodes([&] { CompileFile("ZELGame\\Story\\Second.txt"); }), "ok");
    EXPECT_EQ(site.GetSkipEffects().count("Quick"), 1u);
}
