/*
 * Calls script functions directly from the host and checks that such a call runs to its end within
 * CallFunction, with types checked on the way in and out. The scripts are built by hand as
 * instruction lists, and Main sits in a wait while the function is called, so the call happens in
 * the middle of a running method. The remaining tests cover runaway recursion and runaway loops,
 * which are cut off by limits. The loop limit and the error flags outlive a host, so the test that
 * changes them has to put them back.
 */
#include "RuntimeTestSupport.h"

#include "script/runtime/ScriptCalls.h"
#include "script/value/CLocalScopes.h"

namespace {
} // namespace

TEST(CallFunctionNow, TypeChecksOfArgumentsAndResults) {
    struct Case {
        int32_t resultCode;
        bool returnsValue;
        CVariant returned;
        std::vector<CVariant> arguments;
        bool throws;
    };
    // The "returned" value counts only where returnsValue is set; the second row never hands its 0
    // to the script. A variant result accepts a string, but a float 5 is refused for an int
    // parameter although it is a whole number.
    const Case cases[] = {
        {kTypeInt, true, Int(1), {Int(5)}, false},
        {kTypeInt, false, Int(0), {Int(5)}, true},                // int function without a value
        {kTypeVoid, true, Int(1), {Int(5)}, true},                // void function with a value
        {kTypeVariant, true, MakeStringVariant("s"), {Int(5)}, false},
        {kTypeInt, true, Int(1), {MakeFloatVariant(5)}, true},    // float for an int parameter
        {kTypeInt, true, Int(1), {}, true},                       // too few arguments
        {kTypeInt, true, Int(1), {Int(1), Int(2)}, true},         // too many
    };
    for (const Case& c : cases) {
        CTestHost host;
        // The builder holds the loop's case by reference, so it has to run before this iteration
        // ends.
        host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
            CCodeBlock& f = AddFunction(p, "f", c.resultCode);
            f.AddParameter("n", CTypeInfo(kTypeInt));
            CBodyBuilder b(f, false);
            if (c.returnsValue) b.ReturnValue(Const(c.returned));
            b.End();
        });
        host.Run();
        CFunctionRef call("f");
        call.arguments = c.arguments;
        CVariant result;
        if (c.throws) {
            EXPECT_THROW(host.CallFunction(result, call), CException_Operate) << c.resultCode;
        } else {
            host.CallFunction(result, call);
            EXPECT_TRUE(result.Equals(c.returned));
        }
    }
}

TEST(CallFunctionNow, LoopsRunToCompletionAndPendingScopeSurvives) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
        // count(n): while (n < 70000) n = n + 1; return n — with a jump back
        // over more than 65,536 instructions of padding.
        CCodeBlock& f = AddFunction(p, "count", kTypeInt);
        f.AddParameter("n", CTypeInfo(kTypeInt));
        CBodyBuilder b(f, false);
        const int32_t top = b.Index();
        const int32_t padding = 70000;
        // Counted from top, the padding fills 1 to 70000, the assignment is 70001, the jump back
        // 70002 and the return 70003. After the fetch the index is 1, and 1 + 70002 = 70003, so a
        // false condition goes straight to the return. It holds for n = 0, 1 and 2, which gives
        // the result 3.
        f.AppendNode(std::make_unique<CBranchStep>(Less(Var("n"), Const(Int(3))), padding + 2));
        for (int32_t i = 0; i < padding; ++i) f.AppendNode(std::make_unique<CBreakNode>("pop"));
        b.Eval(Assign("n", Add(Var("n"), Const(Int(1)))));
        // The target is absolute, so it does not depend on how much padding lies between.
        f.AppendNode(std::make_unique<CBlockNode>(top, false));
        b.ReturnValue(Var("n"));
    });
    host.Run();
    CLocalScopes& scopes = host.GetLocalScopes();
    scopes.PushFunction();
    scopes.MarkFunctionScopeOpened(); // a method about to start owns this scope
    const int32_t before = scopes.GetFunctionCount();
    CFunctionRef call("count");
    call.arguments = {Int(0)};
    CVariant result;
    host.CallFunction(result, call);
    EXPECT_EQ(result.GetInt(), 3);
    // The call must open and close a scope of its own. If it took the pending mark or left a scope
    // behind, the method about to start would find the wrong locals.
    EXPECT_TRUE(scopes.IsFunctionScopeOpened());
    EXPECT_EQ(scopes.GetFunctionCount(), before);
}

TEST(CallFunctionNow, RunawayRecursionShowsTheScriptErrorBox) {
    CTestHost host;
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
        CCodeBlock& f = AddFunction(p, "rec", kTypeInt);
        f.AddParameter("n", CTypeInfo(kTypeInt));
        // There is no condition that ends the recursion: the argument calls rec again before any
        // return completes, so the depth limit has to stop it.
        CBodyBuilder(f, false).ReturnValue(Call("rec", {Add(Var("n"), Const(Int(1)))}));
    });
    host.Run();
    CFunctionRef call("rec");
    call.arguments = {Int(0)};
    CVariant result;
    ExpectFatal([&] { host.CallFunction(result, call); }, 20576, 300, "Script Error");
    // The depth must be back at 0 after the error, or later calls would start with part of their
    // allowance used up.
    EXPECT_EQ(GetFunctionDepth(), 0);
}

TEST(CScriptHost, RunawayLoopShowsTheInfiniteLoopBox) {
    const int32_t savedLimit = GetInfiniteLoopStepLimit();
    EXPECT_EQ(savedLimit, 100000000);
    // A low limit makes the loop below, which runs until i reaches 2500, exceed it quickly.
    SetInfiniteLoopStepLimit(1000);
    for (bool goOn : {false, true}) {
        CTestHost host;
        host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CCodeBlock& m = AddMethod(p, "Main");
            m.AddParameter("i", CTypeInfo(kTypeInt));
            CBodyBuilder b(m, true);
            b.Eval(Assign("i", Add(Var("i"), Const(Int(1))))); // 1
            // Once i is 2500 this skips the jump, 3 + 1 = 4, and reaches the end; until then the
            // jump goes back to 4 - 3 = 1.
            m.AppendNode(std::make_unique<CBranchStep>(Less(Var("i"), Const(Int(2500))), 1)); // 2
            m.AppendNode(std::make_unique<CBlockNode>(-3, true));                              // 3
            b.End();
        });
        CMessageBoxScript boxes({goOn ? kAnswerYes : kAnswerNo});
        IsInfiniteLoopErrorQuiet = false;
        if (goOn) {
            host.Run();
            EXPECT_TRUE(host.IsStopped());
            // After a yes the loop runs on to its normal end without asking again, although it
            // passes the limit more than once.
            ASSERT_EQ(boxes.Shown().size(), 1u);
        } else {
            EXPECT_THROW(host.Run(), CException_Abort);
            ASSERT_EQ(boxes.Shown().size(), 2u); // the question, then the forced exit
        }
        EXPECT_EQ(boxes.Shown()[0].caption, "InfiniteLoop Error");
        EXPECT_NE(boxes.Shown()[0].text.find("-20594-2040 ["), std::string::npos);
        // Both flags are shared between hosts; left set, they would change how the next pass or a
        // later test behaves.
        IsInfiniteLoopErrorQuiet = false;
        IsAborting = false;
    }
    SetInfiniteLoopStepLimit(savedLimit);
}
