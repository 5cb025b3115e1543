#include "RuntimeTestSupport.h"

#include "script/runtime/CScopeChain.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/ExprNodes.h"
#include "support/CountingNew.h"

namespace {
// Main.txt: globals g and local, functions who() and seeLocal() returning
// them, method Main(local) waiting, class Point with who(); module alias m
// for Lib.txt with its own g and who().
void DefinePrograms(CTestHost& host) {
    host.Define("Script\\Main.txt", [](CScriptProgram& p) {
        CCodeBlock& m = AddMethod(p, "Main");
        m.AddParameter("local", CTypeInfo(kTypeString));
        CBodyBuilder(m, true).Wait(1000).End();
        p.GlobalClass().Members().SetMemberString("g", "main");
        p.GlobalClass().Members().SetMemberString("local", "global");
        CBodyBuilder(AddFunction(p, "who", kTypeVariant), false).ReturnValue(Var("g"));
        CBodyBuilder(AddFunction(p, "seeLocal", kTypeVariant), false).ReturnValue(Var("local"));
        p.SetModuleAlias(CPath("Script\\Lib.txt"), "m");
        auto point = std::make_unique<CScriptClass>();
        point->Members().SetMemberString("g", "member");
        auto& who = NameMapAt(point->Functions(), "who") = std::make_unique<CCodeBlock>();
        who->SetResultType(CTypeInfo(kTypeVariant));
        CBodyBuilder(*who, false).ReturnValue(Var("g"));
        p.ClassTypes()["Point"] = std::move(point);
    });
    host.Define("Script\\Lib.txt", [](CScriptProgram& p) {
        p.GlobalClass().Members().SetMemberString("g", "lib");
        CBodyBuilder(AddFunction(p, "who", kTypeVariant), false).ReturnValue(Var("g"));
    });
}

std::string CallText(CTestHost& host, const std::string& name, const std::string& qualifier) {
    CFunctionRef call(name, qualifier);
    CVariant result;
    host.CallFunction(result, call);
    return result.GetString();
}

// A host with the programs above defined. `PushMemberFrame` runs it and
// pushes a frame that searches an instance's members and the host's members
// before the globals, as a method of a hosted object runs.
class ScopeResolution : public ::testing::Test {
protected:
    ScopeResolution() { DefinePrograms(host); }

    CScopeChain& PushMemberFrame() {
        host.Run();
        CScopeChain& chain = host.GetScopeChain();
        auto frame = std::make_unique<CScopeFrame>(chain.Top());
        frame->instance = &instance;
        frame->hostMembers = &hostMembers;
        chain.Push(std::move(frame));
        return chain;
    }

    CTestHost host;
    CScriptStruct instance;
    CScriptStruct hostMembers;
};
} // namespace

TEST_F(ScopeResolution, QualifiedAndUnqualifiedCalls) {
    host.LoadProgram(CPath("Script\\Lib.txt"));
    CCommand arguments;
    arguments.AddStringParam("local", "mine");
    host.Run("Main", arguments);

    EXPECT_EQ(CallText(host, "who", ""), "main");
    EXPECT_EQ(CallText(host, "who", kGlobalQualifier), "main");
    EXPECT_EQ(CallText(host, "who", "m"), "lib");
    // A function's locals are its own call's: the caller's are hidden.
    EXPECT_EQ(CallText(host, "seeLocal", ""), "global");
    EXPECT_EQ(host.FindVariable(CQualifiedName("local"))->GetValue().GetString(), "mine");

    const int32_t depth = host.GetScopeChain().GetDepth();
    CVariant result;
    EXPECT_EQ(CallFunctionFromHost(host.GetScopeChain(), host, CFunctionRef("nothing", "m"), result), 1);
    EXPECT_EQ(CallFunctionFromHost(host.GetScopeChain(), host, CFunctionRef("nothing"), result), 1);
    EXPECT_EQ(host.GetScopeChain().GetDepth(), depth);

    // "<global>" matches byte for byte only; other spellings are aliases.
    ExpectFatal([&] { (void)CallText(host, "who", "<GLOBAL>"); }, 20659, 284);

    // An instance's class function sees its members; a global one does not.
    CScriptStruct point;
    point.SetMemberString("g", "instance");
    host.CallMethod(result, &point, "Point", CFunctionRef("who"));
    EXPECT_EQ(result.GetString(), "instance");
    ExpectFatal([&] { host.CallMethod(result, &point, "Line", CFunctionRef("who")); }, 20659, 217);
    ExpectFatal([&] { host.CallMethod(result, &point, "Point", CFunctionRef("area")); }, 20659, 220);
}

TEST_F(ScopeResolution, VariablesShadowOutwardAndFallBackToShare) {
    CScopeChain& chain = PushMemberFrame();

    host.m_share.SetMemberString("n", "share");
    auto lookup = [&] {
        CTypedVariable* v = host.FindVariable(CQualifiedName("n"));
        return v ? v->GetValue().GetString() : std::string("none");
    };
    EXPECT_EQ(lookup(), "share");
    host.GetProgramTable().Find(CPath("Script\\Main.txt"))->GlobalClass().Members().SetMemberString("n", "global");
    EXPECT_EQ(lookup(), "global");
    hostMembers.SetMemberString("n", "host");
    EXPECT_EQ(lookup(), "host");
    instance.SetMemberString("n", "instance");
    EXPECT_EQ(lookup(), "instance");
    host.GetLocalScopes().Declare("n", CTypedVariable(CTypeInfo(kTypeString), MakeStringVariant("local")));
    EXPECT_EQ(lookup(), "local");
    EXPECT_EQ(host.FindVariable(CQualifiedName("missing")), nullptr);
    chain.Pop();
    chain.Pop();
    chain.Pop(); // never below the base frame
    EXPECT_EQ(chain.GetDepth(), 1);
}

// A name node keeps what the top frame's tables gave it, and must answer
// as the host's own lookup does after every change that could move the
// answer: a member added to a table searched earlier, the variable removed,
// tables swapped for others, a local declared.
TEST_F(ScopeResolution, NameNodesKeepWhatTheFrameFoundWhileItShowsTheSame) {
    CScopeChain& chain = PushMemberFrame();
    CScriptStruct otherGlobals;
    CScriptStruct& globals = *chain.Top().globals;

    const CNameExpr node("n", "");
    auto both = [&](const char* expected) {
        CScriptEnvironment env(&host.GetFunctionProvider(), &host.GetVariableProvider(), SearchedChainOf(host));
        ASSERT_EQ(env.GetSearchedChain(), &chain);
        CTypedVariable* general = host.FindVariable(CQualifiedName("n"));
        // Twice: the second answer comes from what the node kept.
        for (int i = 0; i < 2; ++i) {
            CTypedVariable* found = node.TryFind(env);
            EXPECT_EQ(found, general) << expected;
            EXPECT_EQ(found ? found->GetValue().GetString() : std::string("none"), expected);
        }
    };
    both("none");
    host.m_share.SetMemberString("n", "share");
    both("share");
    globals.SetMemberString("n", "global");
    both("global");
    otherGlobals.SetMemberString("n", "other");
    chain.Top().globals = &otherGlobals;
    both("other");
    chain.Top().globals = &globals;
    both("global");
    hostMembers.SetMemberString("n", "host");
    both("host");
    instance.SetMemberString("n", "instance");
    both("instance");
    instance.GetMembers().erase("n");
    both("host");
    hostMembers.GetMembers().clear();
    both("global");
    globals.GetMembers().erase("n");
    both("share");
    globals.SetMemberString("n", "again");
    both("again");
    host.GetLocalScopes().Declare("n", CTypedVariable(CTypeInfo(kTypeString), MakeStringVariant("local")));
    both("local");
    chain.Pop();
}

namespace {
// A frame pushed for a program and popped again is the next push's frame,
// set afresh: a host that calls into its program again and again holds as
// many frames as its deepest chain, not one more per call.
TEST(ScopeChain, ProgramFramesPoppedAreTakenAgain) {
    CScriptProgram program;
    program.GlobalClass().Members().SetMemberInt("n", 1);
    CLocalScopes locals;
    CScopeChain chain;
    const CPath path("Script\\Lib.txt");
    CScopeFrame& pushed = chain.PushSame();
    CScriptStruct instance;
    pushed.instance = &instance;
    chain.Pop();
    const int64_t allocations = CountAllocations([&] {
        for (int call = 0; call < 1000; ++call) {
            CScopeFrame& frame = chain.PushProgram(path, &locals, program);
            ASSERT_EQ(chain.GetDepth(), 2);
            // Nothing of the frame popped before shows through.
            ASSERT_EQ(frame.instance, nullptr);
            ASSERT_EQ(frame.globals, &program.GlobalClass().Members());
            ASSERT_EQ(frame.locals, &locals);
            ASSERT_TRUE(frame.program.Equals(path));
            chain.Pop();
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(chain.GetDepth(), 1);
}
} // namespace
