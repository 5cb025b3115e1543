// A call site keeps the script function it found; it must find again
// whenever the scope it runs in or the programs of the host change.
#include "RuntimeTestSupport.h"

#include "script/runtime/CScopeChain.h"

namespace {
// Main waits; f(n) returns n + `add`.
void DefineAdder(CScriptProgram& p, int add) {
    CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
    CCodeBlock& f = AddFunction(p, "f", kTypeInt);
    f.AddParameter("n", CTypeInfo(kTypeInt));
    CBodyBuilder(f, false).ReturnValue(Add(Var("n"), Const(Int(add))));
}

int32_t EvaluateInt(CScriptHost& host, const CExpression& expression) {
    CVariant result;
    host.Evaluate(result, expression);
    return result.GetInt();
}

TEST(CallSites, FindAgainInAnotherHostAndAfterTheProgramIsReplaced) {
    const CExpression call = Call("f", {Const(Int(2))});
    CTestHost first;
    first.Define("Script\\Main.txt", [](CScriptProgram& p) { DefineAdder(p, 10); });
    first.Run();
    CTestHost second;
    second.Define("Script\\Main.txt", [](CScriptProgram& p) { DefineAdder(p, 20); });
    second.Run();

    EXPECT_EQ(EvaluateInt(first, call), 12);
    EXPECT_EQ(EvaluateInt(first, call), 12);
    EXPECT_EQ(EvaluateInt(second, call), 22);
    EXPECT_EQ(EvaluateInt(first, call), 12);

    // The same path loaded anew: the old program and its functions are gone.
    const CPath path("Script\\Main.txt");
    auto replacement = std::make_unique<CScriptProgram>();
    DefineAdder(*replacement, 30);
    CScriptProgram& loaded = *replacement;
    first.GetProgramTable().Add(path, std::move(replacement), false);
    first.GetScopeChain().PushProgram(path, &first.GetLocalScopes(), loaded);
    EXPECT_EQ(EvaluateInt(first, call), 32);

    // Once the function is gone the call finds the built-ins, and fails.
    NameMapAt(loaded.GlobalClass().Functions(), "f").reset();
    loaded.GlobalClass().Functions().erase("f");
    first.GetProgramTable().Add(CPath("Script\\Other.txt"), std::make_unique<CScriptProgram>(), false);
    CVariant result;
    EXPECT_THROW(first.Evaluate(result, call), CException_Operate);
}

// Arguments are evaluated before the call and moved into the callee; a
// nested call among them must not disturb the values already evaluated.
TEST(CallSites, NestedCallsAmongArgumentsKeepEarlierValues) {
    CTestHost host;
    host.Define("Script\\Main.txt", [](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
        CCodeBlock& f = AddFunction(p, "sum", kTypeInt);
        f.AddParameter("a", CTypeInfo(kTypeInt));
        f.AddParameter("b", CTypeInfo(kTypeInt));
        CBodyBuilder(f, false).ReturnValue(Add(Var("a"), Var("b")));
    });
    host.Run();
    // sum(1, sum(sum(2, 3), 4)) = 10
    const CExpression call =
        Call("sum", {Const(Int(1)), Call("sum", {Call("sum", {Const(Int(2)), Const(Int(3))}), Const(Int(4))})});
    EXPECT_EQ(EvaluateInt(host, call), 10);
    EXPECT_EQ(EvaluateInt(host, call), 10);
}
} // namespace
