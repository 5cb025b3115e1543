/*
 * Compiles small flow scripts from text and checks three outcomes: the node list a method turns
 * into, the error codes a faulty script raises, and the cost of very large or deeply nested input.
 * Scripts usually go through the fixture's Compile inside Codes, which gives "ok" or the codes
 * raised, and the result is then read back through DumpFlowMethod or the node types. Deferred
 * episode calls need a second step, because they are built from a runner's current variable values
 * after compilation.
 */
#include "FlowTestSupport.h"
#include "support/BoundedCost.h"

namespace {

constexpr const char* kGlobals = "bool $a = true;\nint $x = 0;\nstring $s = \"x.txt\";\n";

// The nodes of Main compiled from `body`, without its opening and closing
// scope nodes when it declares nothing.
std::string LayoutOf(const CFlowScript& script) {
    const CStatementBlock* main = script.FindMethod("Main");
    // Returning text instead of dereferencing null turns a missing Main into an ordinary mismatch
    // that shows in the test output.
    if (!main) return "no Main";
    std::string dump = DumpFlowMethod(*main);
    const std::string head = "S1:0 ";
    const std::string tail = " S2:0";
    // Only the S1:0 and S2:0 pair is stripped. A Main with locals of its own is dumped with S3:1
    // and S4:1 instead, and those stay visible, as the row for "int $k = 2;" expects. The tail
    // includes its leading space, so it matches only when another node stands before it.
    if (dump.rfind(head, 0) == 0) dump = dump.substr(head.size());
    if (dump.size() >= tail.size() && dump.compare(dump.size() - tail.size(), tail.size(), tail) == 0) {
        dump.resize(dump.size() - tail.size());
    }
    return dump;
}

class FlowCompiler : public CFlowTest {};

} // namespace

TEST_F(FlowCompiler, StatementLayouts) {
    struct Case {
        const char* body;
        // The dump gives one token per node. A number after B or J is an offset counted from the
        // following node, so J0 simply goes on and a negative offset goes back.
        const char* want;
    };
    // In "B2 E J-3" the branch at index 0 skips two nodes when false, to 0 + 1 + 2 = 3, the end;
    // the jump at index 2 returns to 2 + 1 - 3 = 0, the condition. The W token lists value:offset
    // pairs and, after the bar, the default: in "W1:0,2:2,|5" value 1 goes to index 1, value 2 to
    // index 3 and the rest to index 6. Without a default the last offset leads past the switch, as
    // in "W5:0,|2 E J0".
    const Case cases[] = {
        // if with and without an else part that compiles to nodes
        {"if ($a) operate $x = 1; else operate $x = 2;", "B2 E J1 E"},
        {"if ($a) operate $x = 1;", "B1 E"},
        {"if ($a) operate $x = 1; else {}", "B1 E"},
        // loops: the branch, the body, the jump back
        {"while ($a) operate $x = 1;", "B2 E J-3"},
        {"do operate $x = 1; while ($a)", "E B1 J-3"},
        {"for (int $i = 0; $i < 3; $i++) operate $x = $i;", "S3:2 D B3 E E J-4 S4:2"},
        {"for (;;) operate $x = 1;", "E J-2"},
        {"for (; $a; ) operate $x = 1;", "B2 E J-3"},
        {"for (; ; $x++) operate $x = 1;", "E E J-3"},
        // loop exits: the blocks inside closed, then the jump
        {"while ($a) { break; }", "B3 S4:2 J1 J-4"},
        {"while ($a) { continue; }", "B3 S4:2 J-3 J-4"},
        {"do { continue; } while ($a)", "S4:2 J-2 B1 J-4"},
        {"for (;; $x++) { continue; }", "S4:3 J0 E J-4"},
        {"while ($a) { int $k = 1; if ($a) { break; } }", "B7 S3:2 D B2 S4:2 J2 S4:2 J-8"},
        // switch: cases in order, each ending in a jump to the end
        {"switch ($x) { case 1: operate $x = 1; case 2: { break; } default: operate $x = 3; }",
         "W1:0,2:2,|5 E J4 S4:2 J0 J1 E"},
        {"switch ($x) { case 5: operate $x = 1; }", "W5:0,|2 E J0"},
        {"switch ($x) { default: { break; } }", "W|0 S4:2 J0"},
        // a block with locals opens and closes its scope
        {"{ int $k = 2; operate $x = $k; }", "S3:2 D E S4:2"},
        {"int $k = 2;", "S3:1 D S4:1"},
        {"finish; game_end;", "F G"},
    };
    for (const Case& c : cases) {
        CFlowScript script;
        const std::string text = std::string(kGlobals) + "method Main() {\n" + c.body + "\n}\n";
        // The code check comes first so that a row that fails to compile shows its message box
        // text, not just a differing layout.
        EXPECT_EQ(Codes([&] { Compile(text, script); }), "ok") << c.body << "\n" << FirstBoxText();
        EXPECT_EQ(LayoutOf(script), c.want) << c.body;
    }
}

TEST_F(FlowCompiler, CallsLabelsAndDeferredCalls) {
    CFlowScript script;
    Compile(std::string(kGlobals) +
                "method Main() {\n"
                "QZR(script=\"a.txt\", skip=true);\n"
                "[Mine] AdvQZR(script=\"b.txt\", call=@Page(n=1));\n"
                "Trace(text=\"t\");\n"
                "AdvMsg(script=\"c.txt\", fade=true);\n"
                "AdvQZR(script=\"e.txt\");\n"
                "Movie(movie=\"m.ogv\", sx=50%, auto_scale=true);\n"
                "AdvMsg(script=$s);\n"
                "}\n"
                "method Other() { QZR(script=\"a.txt\"); }\n",
            script);
    // Automatic labels are the method name and a four-digit counter. The explicit label Mine and
    // the Trace use up no number, so AdvMsg after them gets 0002. Movie does take 0004 although
    // its V token shows no label, which is why the deferred call is Main0005.
    EXPECT_EQ(DumpFlowMethod(*script.FindMethod("Main")),
              "S1:0 QMain0001 AMine Tt MMain0002 AMain0003 V LMain0005 S2:0");
    // The counter starts again for each method: Other begins at 0001 although Main has already
    // reached 0005.
    EXPECT_EQ(DumpFlowMethod(*script.FindMethod("Other")), "S1:0 QOther0001 S2:0");
    const CStatementBlock& main = *script.FindMethod("Main");
    // GetAt uses the same positions as the dump, with the opening scope node at 0. Casting to a
    // reference makes a wrong node type throw instead of yielding a null pointer.
    const auto& qzr = dynamic_cast<const CFlowQZRNode&>(*main.GetAt(1));
    EXPECT_TRUE(qzr.skip);
    EXPECT_FALSE(qzr.accel);
    EXPECT_EQ(qzr.call.GetName(), "Main");
    EXPECT_EQ(CPath(qzr.script).GetKeyString(), "flow\\a.txt");
    const auto& adv = dynamic_cast<const CFlowAdvNode&>(*main.GetAt(2));
    EXPECT_EQ(adv.call.GetName(), "Page");
    // AdvQZR and AdvMsg compile to the same node class; the player kind, 1 or 2, tells them apart.
    EXPECT_EQ(adv.PlayerKind(), 1);
    const auto& message = dynamic_cast<const CFlowAdvNode&>(*main.GetAt(4));
    EXPECT_TRUE(message.fade);
    EXPECT_EQ(message.PlayerKind(), 2);
    EXPECT_EQ(message.Entry().GetName(), "Main");
    const auto& movie = dynamic_cast<const CFlowMovieNode&>(*main.GetAt(6)).settings;
    EXPECT_DOUBLE_EQ(movie.sx, 0.5);
    // Only sx was given, as 50%, so sy and the settings checked below, apart from autoScale, show
    // the defaults.
    EXPECT_DOUBLE_EQ(movie.sy, 1.0);
    EXPECT_TRUE(movie.skip);
    EXPECT_TRUE(movie.autoScale);
    EXPECT_EQ(movie.back, 0xFF000000u);
    EXPECT_EQ(movie.x.GetString(), "Center");
    EXPECT_EQ(movie.oy.GetString(), "Middle");
    // The deferred call is built later with the values of that moment.
    const auto& deferred = dynamic_cast<const CFlowDeferredEpisodeNode&>(*main.GetAt(7));
    EXPECT_EQ(deferred.GetCall().GetName(), "AdvMsg");
    // The runner starts from the script's globals, where $s is "x.txt". Changing it before the
    // build shows that the node takes the new value and not the one known at compile time.
    CFlowTestRunner values(script.globals);
    values.FindVariable(CQualifiedName("s"))->Value() = MakeStringVariant("Later.txt");
    CFlowCompiler runtime(&values, nullptr, nullptr);
    // The deferred node carries the base path of its file, since the second compiler has not read
    // that file. It is what turns "Later.txt" into flow\later.txt.
    runtime.SetBasePath(deferred.GetBasePath());
    const std::unique_ptr<CFlowNode> built = runtime.ParseEpisodeKind(deferred.GetCall(), deferred.GetLabel());
    const auto& later = dynamic_cast<const CFlowAdvNode&>(*built);
    EXPECT_EQ(later.label, "Main0005");
    EXPECT_EQ(CPath(later.script).GetKeyString(), "flow\\later.txt");
}

TEST_F(FlowCompiler, FilesIncludesAndGlobals) {
    Write("Flow\\Sub\\A.txt", "#include \"B.txt\"\nint $fromA = 3;\n");
    Write("Flow\\Sub\\B.txt", "method Main(int $n = 4, string $t) { Trace(text=\"b\"); }\n");
    CFlowScript script;
    // $fromA comes from an included file and is used in an initializer straight after the include,
    // so included globals must already have their values at that point: 3 + 1 gives the 4 checked
    // below.
    EXPECT_EQ(Codes([&] {
                  Compile("// only the includes\n#base_path \"Sub\"\n#include \"A.txt\"\nint $sum = $fromA + 1;\n", script);
              }),
              "ok")
        << FirstBoxText();
    ASSERT_NE(script.FindMethod("Main"), nullptr);
    EXPECT_EQ(script.globals.Find("sum")->GetValue().GetInt(), 4);
    const auto& parameters = script.FindMethod("Main")->GetParameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->variable.GetValue().GetInt(), 4);
    // A parameter without a default still holds a value of its type, here the empty string.
    EXPECT_EQ(parameters[1]->variable.GetValue().GetString(), "");
    // A file of comments only holds no method.
    CFlowScript empty;
    Compile("/* nothing */\n// here\n", empty);
    EXPECT_TRUE(empty.methods.empty());
}

TEST_F(FlowCompiler, FaultsNameTheirLine) {
    struct Case {
        const char* text; // a body of Main, or a whole file when it starts with "!"
        // Codes in the order they are raised, separated by spaces: first the one for the
        // particular fault, then 40197-92, which follows in each of these rows.
        const char* want;
    };
    // The rows that fail by a narrow margin show the rules best: a do loop takes no semicolon
    // after its condition, an episode call needs one, a case value cannot be a variable, and
    // continue is refused in a switch even when a loop surrounds it.
    const Case cases[] = {
        {"do operate $x = 1; while ($a);", "40197-697 40197-92"},
        {", ;", "40197-698 40197-92"},
        {"switch ($x) { case 1: operate $x = 1; case 1: operate $x = 2; }", "40197-345 40197-92"},
        {"switch ($x) { case $x: operate $x = 1; }", "40197-338 40197-92"},
        {"switch ($x) { }", "40197-387 40197-92"},
        {"switch ($x) { default: operate $x = 1; default: operate $x = 2; }", "40197-363 40197-92"},
        {"switch ($x) { foo }", "40197-375 40197-92"},
        {"while ($a) switch ($x) { case 1: continue; }", "40197-895 40197-92"},
        {"break;", "40197-607 40197-92"},
        {"continue;", "40197-619 40197-92"},
        {"Foo(a=1);", "40197-688 40197-92"},
        {"[] QZR();", "40197-720 40197-92"},
        {"[L] Foo();", "40197-749 40197-92"},
        {"QZR(script=1);", "40197-1379 40197-92"},
        {"QZR(skip=1);", "40197-1328 40197-92"},
        {"QZR(bogus=1);", "40197-1300 40197-92"},
        {"Movie(sx=1.0);", "40197-1346 40197-92"},
        {"QZR(script=\"a\";", "40197-1227 40197-92"},
        {"QZR(script=\"a\")", "40197-1020 40197-92"},
        {"int $k = 1; int $k = 2;", "40197-1543 40197-92"},
        {"int $k = \"no\";", "40197-1547 40197-92"},
        {"void $k;", "40197-1541 40197-92"},
        {"if (1) operate $x = 1;", "40197-1425 40197-92"},
        {"if $a operate $x = 1;", "40197-1420 40197-92"},
        {"do operate $x = 1; until ($a)", "40197-494 40197-92"},
        {"for ($x = 1 operate $x = 1;", "40197-552 40197-92"},
        {"episode 1;", "40197-639 40197-92"},
        {"!method Main() {", "40197-231 40197-92"},
        {"!method Main()", "40197-188 40197-92"},
        {"!foo", "40197-136 40197-92"},
        {"!# nothing", "40197-149 40197-92"},
        {"!int $g; int $g;", "40197-1498 40197-92"},
        {"!void $g;", "40197-1496 40197-92"},
        {"!method Main(int $n = $x) {}", "40197-1589 40197-92"},
        {"!method Main(int $n = \"a\") {}", "40197-1088 40197-92"},
        {"!#include \"Main.txt\"", "40197-216 40197-92"},
        {"!#include \"Missing.txt\"", "40197-75 40197-92"},
    };
    for (const Case& c : cases) {
        // Faults outside a method need the whole file to themselves. The mark is cut off before
        // compiling, and such rows get no globals.
        const bool whole = c.text[0] == '!';
        const std::string text = whole ? std::string(c.text + 1) + "\n"
                                       : std::string(kGlobals) + "method Main() {\n" + c.text + "\n}\n";
        CFlowScript script;
        EXPECT_EQ(Codes([&] { Compile(text, script); }), c.want) << c.text << "\n" << FirstBoxText();
    }
    // The box names the file and the line.
    CFlowScript script;
    (void)Codes([&] { Compile(std::string(kGlobals) + "method Main() {\n\nbreak;\n}\n", script); });
    EXPECT_NE(FirstBoxText().find("Main.txt (6)"), std::string::npos) << FirstBoxText();
}

TEST_F(FlowCompiler, HostileFilesStopQuickly) {
    // Statements nested past 64 bodies.
    CFlowScript script;
    // The blocks are never closed, so the expected code also shows that the depth limit is hit
    // before the missing ends are noticed. The file is written here to keep that work out of the
    // measured call.
    Write("Flow\\Deep.txt", "method Main() " + std::string(100000, '{'));
    ExpectBoundedCost("100,000 nested blocks", [&] {
        CFlowScript deep;
        CFlowCompiler compiler(nullptr, nullptr, nullptr);
        const std::string codes = BoxCodes([&] { compiler.Compile(CPath("Flow\\Deep.txt"), deep); });
        return codes.substr(0, 9) == "40197-233" ? 0 : 1;
    });
    // These blocks are balanced, which leaves their depth as the only fault.
    EXPECT_EQ(Codes([&] { Compile("method Main() { " + std::string(70, '{') + std::string(70, '}') + " }", script); })
                  .substr(0, 9),
              "40197-233");
    std::string nested = "method Main() { ";
    // Pins the exact edge: 63 nested ifs compile, and one more is refused.
    for (int i = 0; i < 63; ++i) nested += "if ($a) ";
    EXPECT_EQ(Codes([&] { Compile(std::string(kGlobals) + nested + "operate $x = 1; }", script); }), "ok");
    EXPECT_EQ(Codes([&] { Compile(std::string(kGlobals) + nested + "if ($a) operate $x = 1; }", script); }),
              "40197-233 40197-92");
    // Two files that include each other, and a chain deeper than 32 files.
    Write("Flow\\A.txt", "#include \"B.txt\"\n");
    Write("Flow\\B.txt", "#include \"A.txt\"\n");
    // The same code as for a file that includes itself, so a cycle is found through an
    // intermediate file too.
    EXPECT_EQ(Codes([&] { Compile("#include \"A.txt\"\n", script); }).substr(0, 9), "40197-216");
    // C0 to C39 each include the next and C40 ends the chain with a valid Main. No file repeats,
    // so the depth alone is at fault, and it has a code different from that of a cycle.
    for (int i = 0; i < 40; ++i) Write("Flow\\C" + std::to_string(i) + ".txt", "#include \"C" + std::to_string(i + 1) + ".txt\"\n");
    Write("Flow\\C40.txt", "method Main() {}\n");
    EXPECT_EQ(Codes([&] { Compile("#include \"C0.txt\"\n", script); }).substr(0, 9), "40197-218");
    // 50,000 cases compile, each to its own case, without pairwise checks.
    std::string many = std::string(kGlobals) + "method Main() { switch ($x) {";
    for (int i = 0; i < 50000; ++i) many += " case " + std::to_string(i) + ": operate $x = " + std::to_string(i) + ";";
    many += " } }";
    Write("Flow\\Many.txt", many);
    ExpectBoundedCost("50,000 cases", [&] {
        CFlowScript wide;
        CFlowCompiler compiler(nullptr, nullptr, nullptr);
        // Different return values separate a failed compile from a wrong node count, and leaving
        // here keeps FindMethod from being used on a script that did not compile.
        if (BoxCodes([&] { compiler.Compile(CPath("Flow\\Many.txt"), wide); }) != "ok") return 1;
        // Two scope nodes, one switch node, and an assignment and a jump for each case: 2 + 1 +
        // 100,000 = 100,003.
        return wide.FindMethod("Main")->GetCount() == 2 + 1 + 2 * 50000 ? 0 : 2;
    }, size_t{256} << 20, 5.0);
}
