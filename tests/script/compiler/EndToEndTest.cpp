/*
 * Runs small scripts through the compiler and the runtime together and pins what they show. Most
 * tests pass a text to the fixture's Run and compare the returned traces with answers worked out
 * by hand. Tests that need to control time or answer a wait build a CTextHost, start Main and step
 * it with Update, then read the traces from m_sink. Others stop at the compiled form: Compile
 * leaves its result in m_program, so it has to come before Method or UnpassClasses is used.
 * Refused scripts are recognised by the code of the box they show.
 */
#include "CompilerTestSupport.h"

#include "core/CTextLexer.h"

namespace {
using Lines = std::vector<std::string>;

TEST_F(CCompilerTest, MainComputesAndTraces) {
    const Lines out = Run(R"(
int $g = 2 * 3 + 1;
function int Fib(int $n) { if ($n < 2) return $n; return Fib($n - 1) + Fib($n - 2); }
method Main() {
    int $sum = 0;
    for (int $i = 1; $i <= 10; $i++) { operate $sum += $i; }
    Trace(text = String($sum));
    Trace(text = String(Fib(10)));
    Trace(text = String($g));
    int $n = 0;
    while (true) { operate $n++; if ($n >= 3) break; }
    Trace(text = String($n));
}
)");
    // The sum of 1 to 10 and Fib(10) both happen to be 55; $g is 2 * 3 + 1 = 7, and the endless
    // loop is left by break once $n is 3.
    EXPECT_EQ(out, (Lines{"55", "55", "7", "3"}));
}

// A short colour form gives each digit the high half of its byte, so #f00 has red 240 and not 255;
// with four digits the last is alpha. In the eight-digit form the last pair is alpha, 80 being
// 128. Int subtraction wraps: one below -2147483648 is 2147483647.
TEST_F(CCompilerTest, LiteralsFollowTheSharedGrammar) {
    const Lines out = Run(R"(
method Main() {
    Trace(text = String(2147483647));
    Trace(text = String(-2147483648));
    Trace(text = String(-2147483648 - 1));
    Trace(text = String(#f00 == RGBA(240, 0, 0, 255)));
    Trace(text = String(#8f00 == RGBA(128, 240, 0, 0)));
    Trace(text = String(#ff0000 == red));
    Trace(text = String(#ff000080 == RGBA(255, 0, 0, 128)));
    Trace(text = String(purple == RGB(128, 0, 128)));
    Trace(text = String(clear == RGBA(0, 0, 0, 0)));
}
)");
    EXPECT_EQ(out, (Lines{"2147483647", "-2147483648", "2147483647", "true", "true", "true", "true", "true", "true"}));
}

// At $n = 6 the continue has to reach the test, which ends the loop with 1, 3 and 5 counted.
// Jumping to the top of the body instead would give "7,4".
TEST_F(CCompilerTest, ContinueInDoWhileTestsTheCondition) {
    const Lines out = Run(R"(
method Main() {
    int $n = 0;
    int $odd = 0;
    do {
        operate $n++;
        if ($n == 2 * ($n / 2)) continue;
        operate $odd++;
    } while ($n < 6)
    Trace(text = String($n) + "," + String($odd));
}
)");
    EXPECT_EQ(out, (Lines{"6,3"}));
}

// The default stands before case 2, so Pick(2) shows that later cases are still tried before
// default is taken. Maybe(false) reaches the end of an int function without a return and yields 0.
TEST_F(CCompilerTest, SwitchAndFallOffEnd) {
    const Lines out = Run(R"(
function int Pick(int $v) {
    switch ($v) {
    case 1: return 10;
    default: return 0;
    case 2: { return 20; }
    }
}
function int Maybe(bool $b) { if ($b) return 5; }
method Main() {
    Trace(text = String(Pick(1)) + " " + String(Pick(2)) + " " + String(Pick(3)));
    Trace(text = String(Maybe(true)) + " " + String(Maybe(false)));
}
)");
    EXPECT_EQ(out, (Lines{"10 20 0", "5 0"}));
}

TEST_F(CCompilerTest, AssertFailsWithItsMessage) {
    const Lines out = Run("method Main() { int $a = 1; Assert(exp = $a == 2, message = \"a\"); Trace(text = \"x\"); }");
    // A failed Assert does not end the method, so "x" is still traced. The sink keeps failures
    // apart from traces, so the order here is not the order of execution.
    EXPECT_EQ(out, (Lines{"x", "assert:a"}));
}

TEST_F(CCompilerTest, ReturnInsideOperateEndsTheMethod) {
    const Lines out = Run(R"(
function string Other() { return "s"; }
method Main() { Trace(text = "a"); operate { return; } Trace(text = "b"); }
)");
    EXPECT_EQ(out, (Lines{"a"}));
}
} // namespace

namespace {
TEST_F(CCompilerTest, SelectContinuesAtTheChosenCase) {
    const std::string text = R"(
method Main() {
    select {
    case "a": Trace(text = "first");
    case "b": { Trace(text = "second"); Trace(text = "more"); }
    }
    Trace(text = "after");
}
)";
    ASSERT_TRUE(Compile(text).ok);
    // Wait, first body, jump past the rest, second body.
    EXPECT_EQ(Shape(*Method("Main")), "30026 30017 30090 10004 30090 30090 30090 30026 30012");
    CTextHost host({{"Script\\Main.txt", text}});
    host.StartMethod(CCommand("Main"));
    // The first frame only reaches the select, which waits; nothing of either case may run yet.
    host.Update(0);
    EXPECT_TRUE(m_sink.traces.empty());
    // The value given to EndWait picks the case, and the next Update resumes there: "first" is
    // skipped, and the code after the select follows.
    host.EndWait(MakeStringVariant("b"));
    host.Update(16);
    EXPECT_EQ(m_sink.traces, (std::vector<std::string>{"second", "more", "after"}));
}

TEST_F(CCompilerTest, ClassesStructsAndGlobals) {
    const std::vector<std::string> out = Run(R"(
struct Base { int $a = 1; function int Twice(int $v) { return $v * 2; } }
struct Derived : Base { int $b = 2; }
int $g = 5;
int $h = $g * 2;
class Widget { int $size = 3; method Widget() { } function int Size() { return 7; } }
method Main() {
    Derived $d;
    operate $d.b = $d.a + $d.b;
    Trace(text = String($d.a) + String($d.b) + String($h));
    int $g = 9;
    Trace(text = String($g) + String($::g));
}
)");
    // $h is 5 * 2 = 10 and $d.b becomes 1 + 2 = 3, so the joined digits are "1", "3", "10". In the
    // second trace the local $g is 9 while $::g still reads the global 5.
    EXPECT_EQ(out, (std::vector<std::string>{"1310", "95"}));
    ASSERT_TRUE(Compile("class Widget { method Widget() { } method Other() { } }").ok);
    const auto& classes = m_program->UnpassClasses();
    ASSERT_EQ(classes.count("Widget"), 1u);
    EXPECT_NE(classes.at("Widget")->FindMethod("Other"), nullptr);
}

TEST_F(CCompilerTest, CallsPassNamedArguments) {
    const std::vector<std::string> out = Run(R"(
method Greet(string $who = "nobody", int $times = 1) {
    for (int $i = 0; $i < $times; $i++) { Trace(text = "hi " + $who); }
}
method Main() {
    call @Greet(who = "you", times = 2);
    call @Greet();
    global_call @Greet(times = 0);
    Trace(text = "end");
}
)");
    // The second call leaves out both arguments and gets the defaults, one "hi nobody"; times = 0
    // overrides the default and traces nothing.
    EXPECT_EQ(out, (std::vector<std::string>{"hi you", "hi you", "hi nobody", "end"}));
}

// Methods of command values, called on a local, a struct member and a
// parameter, in a loop: each call reaches the method of its own name, and
// Add changes the place it is called on, never a copy taken before.
TEST_F(CCompilerTest, CommandMethodsActOnTheirOwnPlace) {
    const std::vector<std::string> out = Run(R"(
struct Holder { command $c; }
function bool Has(command $c, string $name) { return $c.IsExistParam($name); }
method Main() {
    command $c = @Go(x = 1, y = "a");
    command $copy = $c;
    operate $c.Add("z", 3);
    Holder $h;
    operate $h.c = $c;
    operate $h.c.Add("w", true);
    for (int $i = 0; $i < 3; $i++) {
        Trace(text = $c.Name() + " " + $c.ParamName($i) + " " + String($c.IsExistParam("z")) + " " +
              String($copy.IsExistParam("z")));
    }
    Trace(text = String(Has($h.c, "w")) + " " + String(Has($c, "w")) + " " + String($h.c.IsExistParam("x")) + " " +
          $h.c.ParamName(3));
}
)");
    // "z" was added after $copy was taken, and "w" went only to $h.c, itself a copy of $c. So
    // $copy lacks "z", $c lacks "w", and "w" sits at index 3 behind x, y and z.
    EXPECT_EQ(out, (std::vector<std::string>{"Go x true false", "Go y true false", "Go z true false",
                                             "true false true w"}));
}
} // namespace

namespace {
// A module alias reaches the globals and functions of another program that
// the host loads for it.
TEST_F(CCompilerTest, ModulesReachAnotherProgram) {
    CTextHost host({{"Script\\Main.txt", "#module Lib, \"Lib.txt\"\nmethod Main() { Trace(text = String(Lib::Twice($Lib::base))); }\n"},
                    {"Lib.txt", "int $base = 21;\nfunction int Twice(int $v) { return $v * 2; }\n"}});
    host.StartMethod(CCommand("Main"));
    host.Update(0);
    EXPECT_EQ(m_sink.traces, (std::vector<std::string>{"42"}));
}
} // namespace

namespace {
TEST_F(CCompilerTest, WaitsPassScriptTime) {
    ASSERT_TRUE(Compile("method Main() { int $t = 20; wait 100; wait $t; }").ok);
    EXPECT_EQ(Shape(*Method("Main")), "30026 30026 30027 10000 30001 30026 30026 30012");
    // The length of a wait must not be a float, and a function may not wait at all; both are
    // refused while compiling.
    EXPECT_EQ(ErrorOf("method Main() { wait 1.5; }"), "20570-955");
    EXPECT_EQ(ErrorOf("function int F() { wait 1; return 1; }"), "20573-244");
    CTextHost host(std::map<std::string, std::string>{{"Script\\Main.txt", "method Main() { wait 100; Trace(text = \"late\"); }"}});
    host.StartMethod(CCommand("Main"));
    host.Update(0);
    // Update takes the time passed since the last frame: after 50 the wait of 100 still holds, and
    // the next 60 brings the total to 110 and ends it.
    host.Update(50);
    EXPECT_TRUE(m_sink.traces.empty());
    host.Update(60);
    EXPECT_EQ(m_sink.traces, (std::vector<std::string>{"late"}));
}
} // namespace

namespace {
TEST_F(CCompilerTest, CompileClassReadsOneClassDefinition) {
    // The text starts at the class name, without the word "class", since CompileClass reads from
    // there on.
    const std::string text = "Door { int $open = 0; method Door() { Trace(); } function int Open() { return 1; } }\r\n";
    CTextLexer lexer(text, true);
    CScriptProgram program;
    CCompileContext context(nullptr, nullptr, nullptr, kStageHostKind);
    CompileClass(context, lexer, program, CPath("Adv\\Door.txt"), "Adv\\");
    ASSERT_EQ(program.UnpassClasses().count("Door"), 1u);
    CScriptClass& door = *program.UnpassClasses().at("Door");
    EXPECT_NE(door.FindMethod("Door"), nullptr);
    EXPECT_NE(door.FindFunction("Open"), nullptr);
    EXPECT_NE(door.Members().Find("open"), nullptr);
    const std::string bad = "Door { motion M() { } }\r\n";
    CTextLexer badLexer(bad, true);
    // Clears earlier codes so that the comparison below sees just the box of the refused motion
    // member. That box ends the compilation as CException_Abort, which reaches the caller.
    m_boxes.clear();
    EXPECT_THROW(CompileClass(context, badLexer, program, CPath("Adv\\Door.txt"), "Adv\\"), CException_Abort);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"20566-838"}));
}
} // namespace
