/*
 * Checks how the named arguments of a script command become typed C++ values, and which box code
 * each wrong argument gives. The fixture registers a probe as command 1, wraps an argument list in
 * a small script and compiles it; the probe then leaves what it parsed in g_received, which the
 * tests read afterwards. That global is reset before each test, so a value seen in it comes from
 * the test's own script.
 */
#include "CompilerTestSupport.h"

#include "core/Easing.h"
#include "script/compiler/CommandTables.h"
#include "script/compiler/CompilerInternal.h"
#include "script/value/CDecorRef.h"

namespace {
// What the test command last received.
struct CReceived {
    bool flag = false;
    int32_t number = 0;
    float real = 0;
    float percent = 0;
    uint32_t color = 0;
    std::string text;
    CVariant any;
    std::string decorName;
    std::string sound;
    CVariant targets;
    std::string soundTargets;
    CPath file;
    EasingFunction easing = nullptr;
    int32_t blend = 0;
    // Starts at 9, which no test expects, so the 1 checked for BieLinear must have been stored by
    // the parser.
    uint8_t sampling = 9;
};
CReceived g_received;

void CompileProbe(CCompileState& state, const CParamList& arguments, CCodeBlock& block) {
    (void)block;
    // Parsed into a local first, so that a parse which aborts halfway leaves g_received as it was.
    CReceived r;
    // The entry "never" has no target to store into, and both forms tried are refused: the literal
    // 1 gives box 1140, the variable $i gives 917.
    ParseNamedArguments(state, arguments,
                        {{2, "flag", &r.flag},         {3, "number", &r.number},  {4, "real", &r.real},
                         {5, "percent", &r.percent},   {6, "color", &r.color},    {7, "text", &r.text},
                         {9, "any", &r.any},           {11, "never", nullptr},    {12, "decor", &r.decorName},
                         {13, "sound", &r.sound},      {14, "to", &r.targets},    {15, "sounds", &r.soundTargets},
                         {16, "file", &r.file},        {17, "step", &r.easing},   {18, "blend", &r.blend},
                         {19, "sampling", &r.sampling}});
    // A check-only pass parses the arguments like the real one but must not change what the tests
    // read.
    if (!state.checkOnly) g_received = r;
}

class CValueKindTest : public CCompilerTest {
protected:
    void SetUp() override {
        CCompilerTest::SetUp();
        RegisterCommand(1, "Probe", CompileProbe);
        g_received = CReceived();
    }
    // The script declares $i and $s so that a row can pass a variable: number = $i compiles,
    // number = $s gives 20569-837.
    std::string Probe(const std::string& arguments) {
        return ErrorOf("method Main() { int $i = 1; string $s = \"x\"; Probe(" + arguments + "); }");
    }
};

// Types are not converted to fit: real = 1 and number = 3.0 both give a box. Names count letter
// case, so DecSig compiles and decsig does not.
TEST_F(CValueKindTest, EachKindAcceptsExactlyItsType) {
    struct CCase {
        const char* arguments;
        const char* boxes;
    };
    const CCase cases[] = {
        {"flag = true, number = 3, real = 1.5, percent = 50%, color = red, text = \"t\"", "ok"},
        {"number = 3.0", "20569-939"},
        {"real = 1", "20569-945"},
        {"real = 50%", "20569-945"},
        {"percent = 0.5", "20569-951"},
        {"color = 1", "20569-957"},
        {"flag = 1", "20569-933"},
        {"never = 1", "20569-1140"},
        {"never = $i", "20569-917"},
        {"number = $s", "20569-837"},
        {"number = $i", "ok"},
        {"decor = \"a/b.c\"", "ok"},
        {"decor = \"\"", "20575-21"},
        {"decor = \"a,b\"", "20575-45"},
        {"decor = \"a*\"", "20575-49"},
        {"to = \"a/*, b\"", "ok"},
        {"to = \"a b\"", "20575-102"},
        {"to = 5", "20569-1025"},
        {"sound = \"SE0\"", "ok"},
        {"sound = \"BGM12\"", "ok"},
        {"sound = \"SE\"", "20575-195"},
        {"sound = \"SE01\"", "20575-195"},
        {"sound = \"FX1\"", "20575-190"},
        {"sound = \"Sound/a_1\"", "ok"},
        {"sound = \"Sound/a.wav\"", "20575-177"},
        {"sound = \"SE 1\"", "20575-124"},
        {"sounds = \"*, BGM*, SE, VOICE3\"", "ok"},
        {"sounds = \"SE 1\"", "20575-257"},
        {"sounds = \"FX\"", "20575-272"},
        {"sounds = \"SEx\"", "20575-278"},
        {"step = \"DecSig\"", "ok"},
        {"step = \"decsig\"", "20569-1072"},
        {"step = \"DecSig2\"", "20569-1072"},
        {"step = 1", "20569-1046"},
        {"blend = \"Dodge\"", "ok"},
        {"blend = \"Nothing\"", "20569-1087"},
        {"sampling = \"BieLinear\"", "ok"},
        {"sampling = \"Bilinear\"", "20569-1114"},
        {"file = 5", "20569-976"},
        {"unknown = 1", "20569-743"},
    };
    for (const CCase& c : cases) EXPECT_EQ(Probe(c.arguments), c.boxes) << c.arguments;
}

TEST_F(CValueKindTest, ConvertedValuesReachTheCompiler) {
    // ASSERT stops the test if the script fails, as the checks below would then just read the
    // defaults.
    ASSERT_EQ(Probe("flag = true, number = 1 + 2, real = 1.5, percent = 50%, color = #102030, text = \"t\", "
                    "any = {1, 2}, step = \"AccDec3\", blend = \"Dodge\", sampling = \"BieLinear\", number = 7"),
              "ok");
    EXPECT_TRUE(g_received.flag);
    EXPECT_EQ(g_received.number, 7); // given twice: the later wins
    EXPECT_FLOAT_EQ(g_received.real, 1.5f);
    EXPECT_FLOAT_EQ(g_received.percent, 50.0f);
    // Six digits carry no alpha, so FF is put in front: #102030 becomes FF102030.
    EXPECT_EQ(g_received.color, 0xFF102030u);
    EXPECT_EQ(g_received.text, "t");
    EXPECT_EQ(g_received.any.GetCode(), kTypeVector);
    EXPECT_EQ(g_received.easing, FindEasingByName("AccDec3"));
    EXPECT_EQ(g_received.blend, 12);
    EXPECT_EQ(g_received.sampling, 1);
}
} // namespace
