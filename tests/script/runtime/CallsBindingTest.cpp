// A call site keeps the function its name found for every kind of call. It
// must find again whenever the scope it runs in changes or a program comes
// or goes, and every error must stay the one the general way gives.
#include "RuntimeTestSupport.h"

#include "script/runtime/CProgramTable.h"
#include "script/runtime/CScopeChain.h"
#include "script/runtime/ExprNodes.h"
#include "script/value/CLocalScopes.h"

namespace {
// f(n) returns n + `add`; who() returns $g.
void AddAdder(CBlockMap& functions, int add) {
    auto& f = NameMapAt(functions, "f") = std::make_unique<CCodeBlock>();
    f->SetResultType(CTypeInfo(kTypeInt));
    f->AddParameter("n", CTypeInfo(kTypeInt));
    CBodyBuilder(*f, false).ReturnValue(Add(Var("n"), Const(Int(add))));
}

void AddWho(CBlockMap& functions) {
    auto& who = NameMapAt(functions, "who") = std::make_unique<CCodeBlock>();
    who->SetResultType(CTypeInfo(kTypeVariant));
    CBodyBuilder(*who, false).ReturnValue(Var("g"));
}

// Main.txt: Main waits; global f adds 10 + `shift`, who(); class Point's f
// adds 30 + `shift`; alias m for Lib.txt, whose f adds 20 + `shift`.
void BuildMain(CScriptProgram& p, int shift) {
    CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
    p.GlobalClass().Members().SetMemberString("g", "global");
    AddAdder(p.GlobalClass().Functions(), 10 + shift);
    AddWho(p.GlobalClass().Functions());
    p.SetModuleAlias(CPath("Script\\Lib.txt"), "m");
    auto point = std::make_unique<CScriptClass>();
    AddAdder(point->Functions(), 30 + shift);
    AddWho(point->Functions());
    p.ClassTypes()["Point"] = std::move(point);
    // Globals pt of class Point and line of a class nobody declares.
    CScriptStruct members;
    members.SetMemberString("g", "member");
    for (const char* name : {"pt", "line"}) {
        const std::string className = *name == 'p' ? "Point" : "Line";
        CTypedVariable& variable = p.GlobalClass().Members().FindOrAdd(name);
        variable.Type() = CTypeInfo::MakeStructType(className);
        variable.Value().SetStruct(className, members);
    }
}

void BuildLib(CScriptProgram& p, int shift) { AddAdder(p.GlobalClass().Functions(), 20 + shift); }

// Both programs built again and entered under their paths: every block,
// class and function map the call sites found before is gone.
void Reload(CTestHost& host, int shift) {
    auto lib = std::make_unique<CScriptProgram>();
    BuildLib(*lib, shift);
    host.GetProgramTable().Add(CPath("Script\\Lib.txt"), std::move(lib), false);
    auto main = std::make_unique<CScriptProgram>();
    BuildMain(*main, shift);
    host.GetProgramTable().Add(CPath("Script\\Main.txt"), std::move(main), false);
}

// One path value for every frame, as frames copy the path they start with.
const CPath& MainPath() {
    static const CPath path("Script\\Main.txt");
    return path;
}

// $object.method(arguments...)
CExpression MethodCall(const std::string& object, const std::string& method, std::vector<CExpression> arguments) {
    auto call = std::make_unique<CMethodCallExpr>(method, std::make_unique<CNameExpr>(object, std::string()));
    for (CExpression& argument : arguments) call->AddArgument(std::make_unique<CEmbeddedExpr>(std::move(argument)));
    return CExpression(CTypeInfo(kTypeVariant), std::move(call));
}

CScriptProgram& MainProgram(CTestHost& host) {
    CScriptProgram* program = host.GetProgramTable().Find(CPath("Script\\Main.txt"));
    EXPECT_NE(program, nullptr);
    return *program;
}

// Each kind of scope a call runs in, pushed over the program's frame.
enum class EScope { kProgram, kClass, kOwn, kInstance };

class CScopeGuard {
public:
    CScopeGuard(CTestHost& host, EScope scope, const CBlockMap& own, CScriptStruct& instance) : m_host(host) {
        CScopeFrame& frame = host.GetScopeChain().PushSame();
        frame.locals = &host.GetLocalScopes();
        frame.globals = &MainProgram(host).GlobalClass().Members();
        frame.globalFunctions = &MainProgram(host).GlobalClass().Functions();
        frame.program = MainPath();
        if (scope == EScope::kClass) frame.scriptClass = MainProgram(host).FindClassType("Point");
        if (scope == EScope::kOwn) frame.ownFunctions = &own;
        if (scope == EScope::kInstance) frame.instance = &instance;
    }
    ~CScopeGuard() { m_host.GetScopeChain().Pop(); }

private:
    CTestHost& m_host;
};

CVariant Evaluate(CScriptHost& host, const CExpression& expression) {
    CVariant result;
    host.Evaluate(result, expression);
    return result;
}

struct CCallKind {
    const char* what;
    EScope scope;
    const char* qualifier;
    int expected; // f(2) before the programs are loaded again
};

const CCallKind kKinds[] = {
    {"global function", EScope::kProgram, "", 12},
    {"global function from an instance", EScope::kInstance, "", 12},
    {"class function before the global one", EScope::kClass, "", 32},
    {"own function before the global one", EScope::kOwn, "", 42},
    {"qualified by a module alias", EScope::kProgram, "m", 22},
    {"qualified by the current program", EScope::kClass, "<global>", 12},
};

class CallsBinding : public ::testing::Test {
protected:
    void SetUp() override {
        host.Define("Script\\Main.txt", [](CScriptProgram& p) { BuildMain(p, 0); });
        host.Define("Script\\Lib.txt", [](CScriptProgram& p) { BuildLib(p, 0); });
        host.LoadProgram(CPath("Script\\Lib.txt"));
        host.Run();
        AddAdder(own.Functions(), 40);
        instance.SetMemberString("g", "instance");
    }

    int CallF(const CCallKind& kind, const CExpression& call) {
        CScopeGuard scope(host, kind.scope, own.Functions(), instance);
        return Evaluate(host, call).GetInt();
    }

    CTestHost host;
    CScriptClass own;
    CScriptStruct instance;
};

TEST_F(CallsBinding, EachKindFindsItsFunctionAgainAfterScopeAndProgramChanges) {
    for (const CCallKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        const CExpression call = Call("f", {Const(Int(2))}, kind.qualifier);
        EXPECT_EQ(CallF(kind, call), kind.expected);
        EXPECT_EQ(CallF(kind, call), kind.expected);
        // The same node run in the other scopes of its qualifier between.
        for (const CCallKind& other : kKinds) {
            if (*other.qualifier == *kind.qualifier) EXPECT_EQ(CallF(other, call), other.expected) << other.what;
        }
        EXPECT_EQ(CallF(kind, call), kind.expected);
        // Programs replaced under the same paths: the kept blocks are gone
        // (and new ones may sit at their addresses).
        Reload(host, 100);
        const int own = kind.scope == EScope::kOwn && !*kind.qualifier ? 0 : 100;
        EXPECT_EQ(CallF(kind, call), kind.expected + own);
        EXPECT_EQ(CallF(kind, call), kind.expected + own);
        Reload(host, 0);
        EXPECT_EQ(CallF(kind, call), kind.expected);
    }
}

// A function of a struct's class, called on the instance, sees its members.
TEST_F(CallsBinding, StructMethodFindsItsClassAgainAfterReload) {
    const CExpression add = MethodCall("pt", "f", {Const(Int(2))});
    const CExpression who = MethodCall("pt", "who", {});
    for (int shift : {0, 100, 0}) {
        SCOPED_TRACE(shift);
        Reload(host, shift);
        for (EScope scope : {EScope::kProgram, EScope::kInstance, EScope::kProgram}) {
            CScopeGuard guard(host, scope, own.Functions(), instance);
            const int32_t depth = host.GetScopeChain().GetDepth();
            EXPECT_EQ(Evaluate(host, add).GetInt(), 32 + shift);
            EXPECT_EQ(Evaluate(host, who).GetString(), "member");
            EXPECT_EQ(host.GetScopeChain().GetDepth(), depth);
        }
    }
    // A class or class function nobody declares: the fatal errors, each time.
    const CExpression unknownClass = MethodCall("line", "f", {Const(Int(1))});
    const CExpression unknownFunction = MethodCall("pt", "nothing", {});
    const CExpression tooFew = MethodCall("pt", "f", {});
    for (int round = 0; round < 2; ++round) {
        CScopeGuard guard(host, EScope::kProgram, own.Functions(), instance);
        ExpectFatal([&] { Evaluate(host, unknownClass); }, 20659, 217);
        ExpectFatal([&] { Evaluate(host, unknownFunction); }, 20659, 220);
        CVariant result;
        EXPECT_THROW(host.Evaluate(result, tooFew), CException_Operate);
    }
}

// A bound call that recurses without end stops at the same limit with the
// same box, and leaves no depth counted.
TEST(CallsRecursion, EndlessRecursionThroughABoundCallStopsAtTheLimit) {
    CTestHost host;
    host.Define("Script\\Main.txt", [](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "Main"), true).Wait(1000).End();
        CCodeBlock& deep = AddFunction(p, "deep", kTypeInt);
        deep.AddParameter("n", CTypeInfo(kTypeInt));
        CBodyBuilder(deep, false).ReturnValue(Call("deep", {Add(Var("n"), Const(Int(1)))}));
    });
    host.Run();
    const CExpression call = Call("deep", {Const(Int(0))});
    for (int round = 0; round < 2; ++round) {
        ExpectFatal([&] { Evaluate(host, call); }, 20576, 300, "Script Error");
        EXPECT_EQ(GetFunctionDepth(), 0);
    }
}

TEST_F(CallsBinding, GlobalFunctionCalledFromAnInstanceSeesNoMembers) {
    const CExpression call = Call("who", {});
    for (EScope scope : {EScope::kInstance, EScope::kProgram, EScope::kInstance}) {
        CScopeGuard guard(host, scope, own.Functions(), instance);
        const int32_t depth = host.GetScopeChain().GetDepth();
        EXPECT_EQ(Evaluate(host, call).GetString(), "global");
        EXPECT_EQ(host.GetScopeChain().GetDepth(), depth);
    }
}

TEST_F(CallsBinding, ErrorsAreTheGeneralWays) {
    struct CCase {
        const char* what;
        CExpression call;
        EScope scope;
    };
    const CCase operateFailures[] = {
        {"unknown function", Call("nothing", {Const(Int(1))}), EScope::kProgram},
        {"unknown function of a module", Call("nothing", {Const(Int(1))}, "m"), EScope::kProgram},
        {"too few arguments", Call("f", {}), EScope::kProgram},
        {"too many arguments", Call("f", {Const(Int(1)), Const(Int(2))}), EScope::kClass},
        {"argument of another type", Call("f", {Const(MakeStringVariant("2"))}), EScope::kOwn},
        {"qualified argument of another type", Call("f", {Const(MakeStringVariant("2"))}, "m"), EScope::kProgram},
    };
    for (const CCase& c : operateFailures) {
        SCOPED_TRACE(c.what);
        // Twice: once while binding, once bound.
        for (int round = 0; round < 2; ++round) {
            CScopeGuard scope(host, c.scope, own.Functions(), instance);
            const int32_t depth = host.GetScopeChain().GetDepth();
            const int32_t calls = host.GetLocalScopes().GetFunctionCount();
            CVariant result;
            EXPECT_THROW(host.Evaluate(result, c.call), CException_Operate);
            EXPECT_EQ(host.GetScopeChain().GetDepth(), depth);
            EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), calls);
        }
    }
    const CExpression unknownAlias = Call("f", {Const(Int(1))}, "zz");
    for (int round = 0; round < 2; ++round) {
        CScopeGuard scope(host, EScope::kProgram, own.Functions(), instance);
        ExpectFatal([&] { Evaluate(host, unknownAlias); }, 20659, 284);
    }
    // A function that went away with its program is unknown.
    const CExpression call = Call("f", {Const(Int(2))}, "m");
    EXPECT_EQ(CallF(kKinds[4], call), 22);
    host.GetProgramTable().Add(CPath("Script\\Lib.txt"), std::make_unique<CScriptProgram>(), false);
    CScopeGuard scope(host, EScope::kProgram, own.Functions(), instance);
    CVariant result;
    EXPECT_THROW(host.Evaluate(result, call), CException_Operate);
}
} // namespace

// ---- call statements ------------------------------------------------------------------

namespace {
// @method(name = expression, ...) written out at the call site.
CExpression CommandWritten(const std::string& method, std::vector<std::pair<std::string, CExpression>> arguments) {
    auto command = std::make_unique<CCommandExpr>(method);
    for (auto& [name, value] : arguments) command->Parameter(name) = std::make_unique<CEmbeddedExpr>(std::move(value));
    return CExpression(CTypeInfo(kTypeCommand), std::move(command));
}

// The three forms a call statement's command takes: written out, folded
// into a constant by the compiler, and computed (the same literal inside
// another node: the general way, which evaluates a command value and calls
// it by name).
enum class EForm { kWritten, kFolded, kComputed };
constexpr EForm kForms[] = {EForm::kWritten, EForm::kFolded, EForm::kComputed};
const char* FormName(EForm form) {
    return form == EForm::kWritten ? "written" : form == EForm::kFolded ? "folded" : "computed";
}

std::unique_ptr<CCallStep> CallStatement(EForm form, const std::string& method,
                                         std::vector<std::pair<std::string, CExpression>> arguments) {
    CExpression written = CommandWritten(method, std::move(arguments));
    if (form == EForm::kWritten) return std::make_unique<CCallStep>(written);
    return std::make_unique<CCallStep>(
        CExpression(CTypeInfo(kTypeCommand), std::make_unique<CEmbeddedExpr>(std::move(written))));
}

// "call @method(arguments)" with constant arguments, in the given form.
std::unique_ptr<CCallStep> CallStatement(EForm form, const std::string& method,
                                         const std::vector<std::pair<std::string, CVariant>>& arguments) {
    CCommand command(method);
    std::vector<std::pair<std::string, CExpression>> written;
    for (const auto& [name, value] : arguments) {
        command.AddParam(name, value);
        written.emplace_back(name, Const(value));
    }
    if (form == EForm::kFolded) return std::make_unique<CCallStep>(CommandLiteral(command));
    return CallStatement(form, method, std::move(written));
}

// Runs a call step that is not owned by the program, so one site outlives
// the programs it calls into (kind 25).
class CRunStep final : public CHostStep {
public:
    explicit CRunStep(const CCodeNode* step) : m_step(step) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CRunStep>(m_step); }
    int32_t ClassId() const override { return 39997; }
    void Execute(CScriptHost& host) const override { m_step->Execute(host); }

private:
    const CCodeNode* m_step;
};

// Declares an int local in the innermost block (kind 25).
class CDeclareStep final : public CHostStep {
public:
    CDeclareStep(std::string name, int32_t value) : m_name(std::move(name)), m_value(value) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CDeclareStep>(m_name, m_value); }
    int32_t ClassId() const override { return 39996; }
    void Execute(CScriptHost& host) const override {
        host.GetLocalScopes().Declare(m_name, CTypedVariable(CTypeInfo(kTypeInt), Int(m_value)));
    }

private:
    std::string m_name;
    int32_t m_value;
};

int32_t LocalInt(CScriptHost& host, const std::string& name) {
    const CTypedVariable* local = host.GetLocalScopes().Find(name);
    EXPECT_NE(local, nullptr) << name;
    return local ? local->GetValue().GetInt() : -1;
}

// Take(int a = 7, int b = 1, string c = "x") waits; Main, when there is a
// call, runs it and waits.
void DefineTake(CTestHost& host, const CCodeNode* call = nullptr) {
    host.Define("Script\\Main.txt", [call](CScriptProgram& p) {
        CCodeBlock& take = AddMethod(p, "Take");
        take.AddParameter("a", CTypeInfo(kTypeInt));
        take.AddParameter("b", CTypeInfo(kTypeInt));
        take.AddParameter("c", CTypeInfo(kTypeString));
        const auto& parameters = take.GetParameters();
        parameters[0]->variable.Value() = Int(7);
        parameters[1]->variable.Value() = Int(1);
        parameters[2]->variable.Value() = MakeStringVariant("x");
        CBodyBuilder(take, true).Wait(1000).End();
        if (call) CBodyBuilder(AddMethod(p, "Main"), true).Node(std::make_unique<CRunStep>(call)).Wait(50).End();
    });
}
} // namespace

// A method entered through a command value (an entry point) or by a call
// statement in each form: named arguments in any order bind their
// parameters, the others keep their defaults; a name that is no parameter
// or a value of another type is fatal. A call statement runs twice (bound
// the second time); at the callee's wait the stack, scope chain and locals
// are the callee's.
TEST(CallsByCommand, NamedArgumentsBindByNameWithDefaults) {
    struct CCase {
        const char* what;
        std::vector<std::pair<std::string, CVariant>> arguments;
        int32_t a, b;
        const char* c;
        int fatalLine; // 0: runs
    };
    const CCase cases[] = {
        {"none", {}, 7, 1, "x", 0},
        {"one", {{"b", Int(5)}}, 7, 5, "x", 0},
        {"out of order", {{"c", MakeStringVariant("y")}, {"a", Int(2)}}, 2, 1, "y", 0},
        {"all", {{"b", Int(3)}, {"c", MakeStringVariant("z")}, {"a", Int(4)}}, 4, 3, "z", 0},
        {"a name twice: the later wins", {{"a", Int(8)}, {"a", Int(9)}}, 9, 1, "x", 0},
        {"no such parameter", {{"a", Int(8)}, {"z", Int(1)}}, 0, 0, "", 284},
        {"value of another type", {{"b", MakeStringVariant("1")}}, 0, 0, "", 293},
        {"another type before an unknown name", {{"a", MakeStringVariant("1")}, {"z", Int(1)}}, 0, 0, "", 293},
    };
    auto expectBound = [](CTestHost& host, const CCase& c) {
        EXPECT_EQ(host.GetLocalScopes().CountInnermostBlock(), 3);
        EXPECT_EQ(LocalInt(host, "a"), c.a);
        EXPECT_EQ(LocalInt(host, "b"), c.b);
        EXPECT_EQ(host.GetLocalScopes().Find("c")->GetValue().GetString(), c.c);
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SCOPED_TRACE("entry point");
            CTestHost host;
            DefineTake(host);
            CCommand command;
            for (const auto& [name, value] : c.arguments) command.AddParam(name, value);
            if (c.fatalLine) {
                ExpectFatal([&] { host.Run("Take", command); }, 20564, c.fatalLine);
            } else {
                host.Run("Take", command);
                expectBound(host, c);
            }
        }
        for (EForm form : kForms) {
            SCOPED_TRACE(FormName(form));
            CTestHost host;
            std::unique_ptr<CCallStep> call = CallStatement(form, "Take", c.arguments);
            DefineTake(host, call.get());
            if (c.fatalLine) {
                ExpectFatal([&] { host.Run(); }, 20564, c.fatalLine);
                continue;
            }
            for (int round = 0; round < 2; ++round) {
                host.Run();
                ASSERT_NE(host.GetExecutionStack().GetCurrent(), nullptr);
                EXPECT_EQ(host.GetExecutionStack().GetCurrent()->GetMethod(), "Take");
                EXPECT_EQ(host.GetExecutionStack().GetDepth(), 2); // Main, and no caller of Main
                EXPECT_EQ(host.GetScopeChain().GetDepth(), 3);     // base, Main's, Take's
                EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 2);
                expectBound(host, c);
                host.Update(1050);
                EXPECT_TRUE(host.IsStopped());
                EXPECT_EQ(host.GetScopeChain().GetDepth(), 1);
            }
        }
    }
}

// One call site, `call @Take(b = 5)`, outlives the programs it calls into:
// each time Main.txt is built again its Take has other parameters (at other
// slots, or none named b), and the site must bind to the new block.
TEST(CallsByStatement, SiteBindsAgainWhenItsProgramIsLoadedAgain) {
    struct CVersion {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> parameters; // name, default
        std::vector<std::pair<const char*, int32_t>> expected;
        int fatalLine;
    };
    const CVersion versions[] = {
        {"a, b", {{"a", 7}, {"b", 1}}, {{"a", 7}, {"b", 5}}, 0},
        {"b moved last", {{"z", 2}, {"y", 3}, {"b", 4}}, {{"z", 2}, {"y", 3}, {"b", 5}}, 0},
        {"b alone", {{"b", 9}}, {{"b", 5}}, 0},
        {"a, b again", {{"a", 7}, {"b", 1}}, {{"a", 7}, {"b", 5}}, 0},
        {"no b", {{"a", 7}}, {}, 284},
    };
    for (EForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        CTestHost host;
        std::unique_ptr<CCallStep> call = CallStatement(form, "Take", std::vector<std::pair<std::string, CVariant>>{{"b", Int(5)}});
        for (const CVersion& version : versions) {
            SCOPED_TRACE(version.what);
            host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
                CCodeBlock& take = AddMethod(p, "Take");
                for (const auto& [name, value] : version.parameters) {
                    take.AddParameter(name, CTypeInfo(kTypeInt));
                    take.GetParameters().back()->variable.Value() = Int(value);
                }
                CBodyBuilder(take, true).Wait(100).End();
                CBodyBuilder(AddMethod(p, "Main"), true).Node(std::make_unique<CRunStep>(call.get())).End();
            });
            // Built again and entered under its path: the old blocks are gone.
            host.GetProgramTable().Clear();
            if (version.fatalLine) {
                ExpectFatal([&] { host.Run(); }, 20564, version.fatalLine);
                continue;
            }
            for (int round = 0; round < 2; ++round) {
                host.Run();
                EXPECT_EQ(host.GetLocalScopes().CountInnermostBlock(), static_cast<int32_t>(version.parameters.size()));
                for (const auto& [name, value] : version.expected) EXPECT_EQ(LocalInt(host, name), value) << name;
                host.Update(100);
                EXPECT_TRUE(host.IsStopped());
            }
        }
    }
}

// The arguments are evaluated in the caller's scope before the callee's
// scope opens, in the order of their names, as the command value takes
// them; a wait in the callee resumes with them intact, and the callee's
// parameters end with it.
TEST(CallsByStatement, ArgumentsComeFromTheCallerAndSurviveAWait) {
    CTestHost host;
    host.m_share.FindOrAdd("order") = CTypedVariable(CTypeInfo(kTypeInt), Int(0));
    host.m_share.FindOrAdd("sum") = CTypedVariable(CTypeInfo(kTypeInt), Int(0));
    // order = order * 2 + digit, giving the new order: a first makes 1,
    // then 4; b first would make 2, then 5.
    auto step = [](int32_t digit) { return Assign("order", Add(Add(Var("order"), Var("order")), Const(Int(digit)))); };
    std::vector<std::pair<std::string, CExpression>> arguments;
    arguments.emplace_back("b", Add(Var("i"), step(2)));
    arguments.emplace_back("a", Add(Var("i"), step(1)));
    const CCallStep call(CommandWritten("Add", std::move(arguments)));
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CCodeBlock& add = AddMethod(p, "Add");
        add.AddParameter("a", CTypeInfo(kTypeInt));
        add.AddParameter("b", CTypeInfo(kTypeInt));
        // The callee has its own $i, declared before it waits.
        CBodyBuilder(add, true)
            .Node(std::make_unique<CDeclareStep>("i", 1000))
            .Wait(100)
            .Eval(Assign("sum", Add(Var("sum"), Add(Var("a"), Var("b")))))
            .End();
        CBodyBuilder(AddMethod(p, "Main"), true)
            .Node(std::make_unique<CDeclareStep>("i", 30))
            .Node(std::make_unique<CRunStep>(&call))
            .Node(std::make_unique<CRunStep>(&call))
            .End();
    });
    host.Run();
    EXPECT_EQ(host.m_share.Find("order")->GetValue().GetInt(), 4);
    EXPECT_EQ(LocalInt(host, "a"), 31);
    EXPECT_EQ(LocalInt(host, "b"), 34);
    EXPECT_EQ(LocalInt(host, "i"), 1000);
    host.Update(100); // the first call ends, the second starts and waits
    EXPECT_EQ(host.m_share.Find("sum")->GetValue().GetInt(), 65);
    EXPECT_EQ(host.m_share.Find("order")->GetValue().GetInt(), 20);
    EXPECT_EQ(LocalInt(host, "a"), 39);
    EXPECT_EQ(LocalInt(host, "b"), 50);
    host.Update(100);
    EXPECT_EQ(host.m_share.Find("sum")->GetValue().GetInt(), 65 + 89);
    EXPECT_TRUE(host.IsStopped());
    EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 0);
}

// A script thread runs call statements on its own stack and locals, in a
// program or on a class; its owner's locals stay as they were.
TEST(CallsByStatement, ThreadsCallWithTheirOwnLocals) {
    for (bool onClass : {false, true}) {
        for (EForm form : kForms) {
            SCOPED_TRACE(std::string(onClass ? "class, " : "program, ") + FormName(form));
            CTestHost host;
            std::unique_ptr<CCallStep> call =
                CallStatement(form, "Take", std::vector<std::pair<std::string, CVariant>>{{"b", Int(5)}});
            // T calls Take(a = 7, b = 1), which waits.
            auto addMethods = [&](CScriptClass& scriptClass) {
                auto& take = NameMapAt(scriptClass.Methods(), "Take") = std::make_unique<CCodeBlock>();
                take->AddParameter("a", CTypeInfo(kTypeInt));
                take->AddParameter("b", CTypeInfo(kTypeInt));
                take->GetParameters()[0]->variable.Value() = Int(7);
                take->GetParameters()[1]->variable.Value() = Int(1);
                CBodyBuilder(*take, true).Wait(100).End();
                auto& t = NameMapAt(scriptClass.Methods(), "T") = std::make_unique<CCodeBlock>();
                CBodyBuilder(*t, true).Node(std::make_unique<CRunStep>(call.get())).End();
            };
            CScriptClass own;
            addMethods(own);
            host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
                CBodyBuilder(AddMethod(p, "Main"), true).Node(std::make_unique<CDeclareStep>("a", -1)).Wait(1000).End();
                addMethods(p.GlobalClass());
            });
            host.m_instance = onClass; // a thread on a class runs for an instance
            host.Run();
            const CPath path = onClass ? CPath() : CPath("Script\\Main.txt");
            for (int round = 0; round < 2; ++round) {
                host.GetThreadList().AddThread(
                    "t", std::make_unique<CScriptThread>(&host, onClass ? &own : nullptr, path, Cmd("T")));
                CScriptThread* thread = host.GetThreadList().Find("t");
                ASSERT_NE(thread, nullptr);
                EXPECT_EQ(thread->GetExecutionStack().GetCurrent()->GetMethod(), "Take");
                EXPECT_EQ(LocalInt(*thread, "a"), 7);
                EXPECT_EQ(LocalInt(*thread, "b"), 5);
                EXPECT_EQ(LocalInt(host, "a"), -1);
                EXPECT_EQ(host.GetLocalScopes().Find("b"), nullptr);
                host.Update(100);
                EXPECT_EQ(host.GetThreadList().GetCount(), 0);
            }
        }
    }
}

// A method that calls itself without end stops at the stack's depth limit
// with the same box, at the same depth, whatever form its call takes.
TEST(CallsByStatement, EndlessRecursionStopsAtTheDepthLimit) {
    for (EForm form : {EForm::kWritten, EForm::kComputed}) {
        SCOPED_TRACE(FormName(form));
        CTestHost host;
        host.m_share.FindOrAdd("deepest") = CTypedVariable(CTypeInfo(kTypeInt), Int(0));
        std::vector<std::pair<std::string, CExpression>> arguments;
        arguments.emplace_back("n", Add(Var("n"), Const(Int(1))));
        std::unique_ptr<CCallStep> call = CallStatement(form, "Deep", std::move(arguments));
        host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CCodeBlock& deep = AddMethod(p, "Deep");
            deep.AddParameter("n", CTypeInfo(kTypeInt));
            deep.GetParameters()[0]->variable.Value() = Int(0);
            CBodyBuilder(deep, true).Eval(Assign("deepest", Var("n"))).Node(std::make_unique<CRunStep>(call.get())).End();
        });
        ExpectFatal([&] { host.Run("Deep"); }, 20576, 300, "Script Error");
        EXPECT_EQ(host.m_share.Find("deepest")->GetValue().GetInt(), kMaxCallDepth - 1);
    }
}

namespace {
// An expression node that gives no value.
class CNothingExpr final : public CExprNode {
public:
    std::string ToText() const override { return "nothing"; }
    CTypeInfo GetType(CScriptEnvironment&) const override { return CTypeInfo(kTypeInt); }
    bool IsConstant() const override { return false; }
    bool HasSideEffect(CScriptEnvironment&) const override { return false; }
    CNamedValue Evaluate(CScriptEnvironment&) const override { return CNamedValue(); }
    int32_t Kind() const override { return 99; } // no kind the runtime looks for
    CExprNodePtr Clone() const override { return std::make_unique<CNothingExpr>(); }
};
} // namespace

// A function whose returned expression gives no value meets the host's own
// fault, as evaluating that expression through the host does.
TEST_F(CallsBinding, ReturningNoValueIsTheHostsEvaluationFault) {
    const CExpression nothing(CTypeInfo(kTypeInt), std::make_unique<CNothingExpr>());
    CCodeBlock& empty = *(NameMapAt(own.Functions(), "empty") = std::make_unique<CCodeBlock>());
    empty.SetResultType(CTypeInfo(kTypeInt));
    CBodyBuilder(empty, false).ReturnValue(nothing);
    const CExpression call = Call("empty", {});
    for (int round = 0; round < 2; ++round) {
        CScopeGuard scope(host, EScope::kOwn, own.Functions(), instance);
        ExpectFatal([&] { Evaluate(host, nothing); }, 20594, 442);
        ExpectFatal([&] { Evaluate(host, call); }, 20594, 442);
    }
}

// ---- frames reused from call to call --------------------------------------------------

namespace {
// Ends the running method and starts another in its place at the same
// depth, inside one plain instruction, as a built-in that switches scenes
// may do. The new frame may be the ended one, reused.
class CSwitchMethodStep final : public CHostStep {
public:
    explicit CSwitchMethodStep(std::string method) : m_method(std::move(method)) {}
    std::unique_ptr<CCodeNode> Clone() const override { return std::make_unique<CSwitchMethodStep>(m_method); }
    int32_t ClassId() const override { return 39995; }
    bool RunInline(CScriptHost& host, CExecutionStack& stack, CScriptEnvironment& env) const override {
        (void)stack, (void)env;
        host.GetLocalScopes().PopFunction();
        host.ReturnFromCall();
        host.CallMethod(Cmd(m_method));
        return true;
    }

private:
    std::string m_method;
};

// A host that looks at its stack after every node, as the mode stage does:
// it logs each marker it is shown with the method then running.
class CWatchingHost final : public CTestHost {
public:
    void ExecuteNode(const CVariant& operand, const CCodeNode& node) override {
        if (node.Kind() == ENodeKind::kLoopMarker) {
            const CExecFrame* frame = GetExecutionStack().GetCurrent();
            log.push_back("marker in " + (frame ? frame->GetMethod() : std::string("none")));
        }
        CTestHost::ExecuteNode(operand, node);
    }
};

std::string RunningMethod(CScriptHost& host) {
    const CExecFrame* frame = host.GetExecutionStack().GetCurrent();
    return frame ? frame->GetMethod() : std::string("none");
}
} // namespace

// Main calls A, which waits and returns, then B, then A again: each call
// takes the frame the last one ended with. Each must run its own method
// from its first instruction, with its own parameters, at every wait.
TEST(CallsFrames, AFrameReusedAfterAWaitAndAReturnRunsItsOwnMethod) {
    for (EForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        CTestHost host;
        std::unique_ptr<CCallStep> callA =
            CallStatement(form, "A", std::vector<std::pair<std::string, CVariant>>{{"n", Int(5)}});
        std::unique_ptr<CCallStep> callB =
            CallStatement(form, "B", std::vector<std::pair<std::string, CVariant>>{{"m", Int(6)}});
        host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CCodeBlock& a = AddMethod(p, "A");
            a.AddParameter("n", CTypeInfo(kTypeInt));
            CBodyBuilder(a, true).Node(std::make_unique<CLogStep>(&host.log, "A", &host)).Wait(100).End();
            CCodeBlock& b = AddMethod(p, "B");
            b.AddParameter("m", CTypeInfo(kTypeInt));
            b.AddParameter("k", CTypeInfo(kTypeInt));
            b.GetParameters()[1]->variable.Value() = Int(8);
            CBodyBuilder(b, true)
                .Node(std::make_unique<CLogStep>(&host.log, "B", &host))
                .Wait(50)
                .Node(std::make_unique<CLogStep>(&host.log, "B after", &host))
                .Wait(50)
                .End();
            CBodyBuilder(AddMethod(p, "Main"), true)
                .Node(std::make_unique<CRunStep>(callA.get()))
                .Node(std::make_unique<CRunStep>(callB.get()))
                .Node(std::make_unique<CRunStep>(callA.get()))
                .Node(std::make_unique<CLogStep>(&host.log, "Main", &host))
                .End();
        });
        host.Run();
        struct CWaitPoint {
            const char* method;
            int32_t index; // of the next instruction
            std::vector<std::pair<const char*, int32_t>> locals;
        };
        const CWaitPoint points[] = {
            {"A", 3, {{"n", 5}}},
            {"B", 3, {{"m", 6}, {"k", 8}}},
            {"B", 5, {{"m", 6}, {"k", 8}}},
            {"A", 3, {{"n", 5}}},
        };
        const int32_t steps[] = {100, 50, 50, 100};
        for (size_t i = 0; i < std::size(points); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(RunningMethod(host), points[i].method);
            EXPECT_EQ(host.GetExecutionStack().GetCurrent()->GetIndex(), points[i].index);
            EXPECT_EQ(host.GetExecutionStack().GetDepth(), 2);
            EXPECT_EQ(host.GetScopeChain().GetDepth(), 3);
            EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 2);
            EXPECT_EQ(host.GetLocalScopes().CountInnermostBlock(), static_cast<int32_t>(points[i].locals.size()));
            for (const auto& [name, value] : points[i].locals) EXPECT_EQ(LocalInt(host, name), value) << name;
            host.Update(steps[i]);
        }
        EXPECT_TRUE(host.IsStopped());
        EXPECT_EQ(host.log, (std::vector<std::string>{"A@0", "B@100", "B after@150", "A@200", "Main@300"}));
    }
}

// A plain instruction that ends its method and starts another at the same
// depth changed the stack, though the new frame may sit where the old one
// did: a host that watches its stack is shown the change once.
TEST(CallsFrames, AMethodSwitchedInsideAnInstructionIsShownToAWatchingHost) {
    CWatchingHost host;
    const std::unique_ptr<CCallStep> callA =
        CallStatement(EForm::kWritten, "A", std::vector<std::pair<std::string, CVariant>>{});
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CBodyBuilder(AddMethod(p, "A"), true).Node(std::make_unique<CSwitchMethodStep>("B")).Wait(1000).End();
        CBodyBuilder(AddMethod(p, "B"), true).Node(std::make_unique<CLogStep>(&host.log, "B", &host)).Wait(100).End();
        CBodyBuilder(AddMethod(p, "Main"), true).Node(std::make_unique<CRunStep>(callA.get())).End();
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        host.log.clear();
        host.Run();
        EXPECT_EQ(host.log, (std::vector<std::string>{"marker in B", "B@" + std::to_string(round * 100)}));
        EXPECT_EQ(RunningMethod(host), "B");
        EXPECT_EQ(host.GetExecutionStack().GetDepth(), 2);
        EXPECT_EQ(host.GetScopeChain().GetDepth(), 3);
        EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 2);
        host.Update(100);
        EXPECT_TRUE(host.IsStopped());
    }
}

// A fault inside a callee shows its box and leaves the stack, scope chain
// and locals as they were at the faulting instruction; the host stopped and
// started again runs the same way on the frames it kept.
TEST(CallsFrames, AFaultInACalleeLeavesItsFramesAndTheHostRunsAgain) {
    CTestHost host;
    const CExpression nothing(CTypeInfo(kTypeInt), std::make_unique<CNothingExpr>());
    const std::unique_ptr<CCallStep> call =
        CallStatement(EForm::kWritten, "Take", std::vector<std::pair<std::string, CVariant>>{{"a", Int(3)}});
    host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
        CCodeBlock& take = AddMethod(p, "Take");
        take.AddParameter("a", CTypeInfo(kTypeInt));
        CBodyBuilder(take, true).Node(std::make_unique<CDeclareStep>("i", 4)).Eval(nothing).End();
        CBodyBuilder(AddMethod(p, "Main"), true)
            .Node(std::make_unique<CDeclareStep>("i", 1))
            .Node(std::make_unique<CRunStep>(call.get()))
            .End();
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ExpectFatal([&] { host.Run(); }, 20594, 442);
        ASSERT_EQ(RunningMethod(host), "Take");
        EXPECT_EQ(host.GetExecutionStack().GetCurrent()->GetIndex(), 3);
        EXPECT_EQ(host.GetExecutionStack().GetDepth(), 2);
        EXPECT_EQ(host.GetScopeChain().GetDepth(), 3);
        EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 2);
        EXPECT_EQ(LocalInt(host, "a"), 3);
        EXPECT_EQ(LocalInt(host, "i"), 4);
        host.StopScript();
        EXPECT_EQ(host.GetScopeChain().GetDepth(), 1);
        EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 0);
    }
}

// Recursion through call statements down to the deepest stack allowed runs
// and returns all the way; one call deeper is the depth box. Each depth runs
// twice on one host, the second time on the frames the first one left.
TEST(CallsFrames, RecursionThroughCallStatementsAtTheDepthLimit) {
    struct CCase {
        int32_t deepest; // the n at which Deep stops calling itself
        bool fatal;
        int32_t reached;
    };
    const CCase cases[] = {
        {kMaxCallDepth - 1, false, kMaxCallDepth - 1},
        {kMaxCallDepth, true, kMaxCallDepth - 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.deepest);
        CTestHost host;
        host.m_share.FindOrAdd("reached") = CTypedVariable(CTypeInfo(kTypeInt), Int(0));
        host.m_share.FindOrAdd("returns") = CTypedVariable(CTypeInfo(kTypeInt), Int(0));
        std::vector<std::pair<std::string, CExpression>> arguments;
        arguments.emplace_back("n", Add(Var("n"), Const(Int(1))));
        const std::unique_ptr<CCallStep> call = CallStatement(EForm::kWritten, "Deep", std::move(arguments));
        host.Define("Script\\Main.txt", [&](CScriptProgram& p) {
            CCodeBlock& deep = AddMethod(p, "Deep");
            deep.AddParameter("n", CTypeInfo(kTypeInt));
            deep.GetParameters()[0]->variable.Value() = Int(0);
            // Deep(n): reached = n; if (n < deepest) call Deep(n + 1); returns++
            CBodyBuilder(deep, true)
                .Eval(Assign("reached", Var("n")))
                .Node(std::make_unique<CBranchStep>(Less(Var("n"), Const(Int(c.deepest))), 1))
                .Node(std::make_unique<CRunStep>(call.get()))
                .Eval(Assign("returns", Add(Var("returns"), Const(Int(1)))))
                .End();
        });
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            host.m_share.Find("returns")->Value() = Int(0);
            if (c.fatal) {
                ExpectFatal([&] { host.Run("Deep"); }, 20576, 300, "Script Error");
                EXPECT_EQ(host.GetExecutionStack().GetDepth(), kMaxCallDepth);
                EXPECT_EQ(host.m_share.Find("returns")->GetValue().GetInt(), 0);
                host.StopScript();
            } else {
                host.Run("Deep");
                EXPECT_TRUE(host.IsStopped());
                EXPECT_EQ(host.m_share.Find("returns")->GetValue().GetInt(), c.deepest + 1);
                EXPECT_EQ(host.GetScopeChain().GetDepth(), 1);
                EXPECT_EQ(host.GetLocalScopes().GetFunctionCount(), 0);
            }
            EXPECT_EQ(host.m_share.Find("reached")->GetValue().GetInt(), c.reached);
        }
    }
}
