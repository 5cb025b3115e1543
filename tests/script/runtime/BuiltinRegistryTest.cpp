#include "RuntimeTestSupport.h"

#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/runtime/CScriptThread.h"
#include "script/runtime/ExprNodes.h"
#include "support/CountingNew.h"

namespace {
// A module built-in answering a fixed text and recording the host it got.
class CTextModuleFunction final : public CModuleFunction {
public:
    CTextModuleFunction(std::string text, bool sideEffecting) : m_text(std::move(text)), m_side(sideEffecting) {}
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) const override {
        CheckBuiltinArgs(argumentTypes, {kTypeInt});
        result = CTypeInfo(kTypeString);
    }
    bool IsSideEffecting() const override { return m_side; }
    void Call(CVariant& result, CScriptHost& host, CDecor*, const std::vector<CVariant>& arguments) const override {
        result = MakeStringVariant(m_text + std::to_string(arguments.at(0).GetInt()));
        lastHost = &host;
    }
    static inline CScriptHost* lastHost = nullptr;

private:
    std::string m_text;
    bool m_side;
};

class CModuleHost final : public CTestHost {
public:
    explicit CModuleHost(const CModuleMap* modules) : m_modules(modules) {}

protected:
    const CModuleMap* GetModuleMap() const override { return m_modules; }

private:
    const CModuleMap* m_modules;
};
} // namespace

TEST(BuiltinRegistry, ModuleChainsAndTheCoreLibrary) {
    CModuleMap engine;
    CModuleMap game(&engine);
    int fills = 0;
    for (int i = 0; i < 2; ++i) {
        engine.RegisterOnce([&](CModuleMap& map) {
            ++fills;
            map.Register("Shared", std::make_unique<CTextModuleFunction>("engine", false));
            map.Register("Engine", std::make_unique<CTextModuleFunction>("engine", true));
        });
    }
    EXPECT_EQ(fills, 1);
    game.Register("Shared", std::make_unique<CTextModuleFunction>("old", false));
    game.Register("Shared", std::make_unique<CTextModuleFunction>("game", false)); // replaces

    RegisterBuiltin(GetCoreBuiltins(), "CoreOnly",
                    std::make_unique<CPlainBuiltin>(
                        [](CTypeInfo& r, const std::vector<CTypeInfo>& a, const CTypeInfo*) {
                            CheckBuiltinArgs(a, {});
                            r = CTypeInfo(kTypeInt);
                        },
                        [](CVariant& r, CBuiltinContext* context, const std::vector<CVariant>&) {
                            r = MakeIntVariant(dynamic_cast<CScriptEnvironment*>(context) ? 1 : 0);
                        }));

    CModuleHost host(&game);
    host.Define("Script\\Main.txt", [](CScriptProgram& p) { CBodyBuilder(AddMethod(p, "Main"), true).Wait(9).End(); });
    host.Run();
    CFunctionRef call("Shared");
    call.arguments = {MakeIntVariant(1)};
    CVariant result;
    host.CallFunction(result, call);
    EXPECT_EQ(result.GetString(), "game1");
    EXPECT_EQ(CTextModuleFunction::lastHost, &host);
    call.name = "Engine";
    host.CallFunction(result, call);
    EXPECT_EQ(result.GetString(), "engine1");
    call.name = "CoreOnly";
    call.arguments.clear();
    host.CallFunction(result, call);
    EXPECT_EQ(result.GetInt(), 1); // the core library gets the expression environment
    call.name = "Nowhere";
    host.CallFunction(result, call);
    EXPECT_TRUE(result.IsEmpty());

    bool side = false;
    host.IsSideEffecting(CQualifiedName("Engine"), side);
    EXPECT_TRUE(side);
    host.IsSideEffecting(CQualifiedName("Shared"), side);
    EXPECT_FALSE(side);
    CTypeInfo type;
    host.GetFunctionType(type, CQualifiedName("Shared"), {CTypeInfo(kTypeInt)});
    EXPECT_EQ(type.GetCode(), kTypeString);
    EXPECT_THROW(host.GetFunctionType(type, CQualifiedName("Shared"), {CTypeInfo(kTypeFloat)}), CException_Operate);
    host.GetFunctionType(type, CQualifiedName("Nowhere"), {});
    EXPECT_EQ(type.GetCode(), kTypeEmpty);
    EXPECT_TRUE(host.HasFunction(CQualifiedName("CoreOnly")));
    EXPECT_FALSE(host.HasFunction(CQualifiedName("Nowhere")));

    // A thread asks its owner's chain.
    CScriptThread thread(&host, nullptr, CPath("Script\\Main.txt"), CCommand());
    call.name = "Shared";
    call.arguments = {MakeIntVariant(2)};
    thread.CallBuiltin(result, call, nullptr);
    EXPECT_EQ(result.GetString(), "game2");
    EXPECT_EQ(CTextModuleFunction::lastHost, &host);
    GetCoreBuiltins().erase("CoreOnly");
}

namespace {
// A module built-in adding its two int arguments, recording the host and
// decor it got.
class CAddModuleFunction final : public CModuleFunction {
public:
    void CheckArgs(CTypeInfo& result, const std::vector<CTypeInfo>& argumentTypes, const CTypeInfo*) const override {
        CheckBuiltinArgs(argumentTypes, {kTypeInt, kTypeInt});
        result = CTypeInfo(kTypeInt);
    }
    bool IsSideEffecting() const override { return false; }
    void Call(CVariant& result, CScriptHost& host, CDecor* rootDecor,
              const std::vector<CVariant>& arguments) const override {
        result.SetInt(arguments.at(0).GetInt() + arguments.at(1).GetInt());
        lastHost = &host;
        lastDecor = rootDecor;
    }
    static inline CScriptHost* lastHost = nullptr;
    static inline CDecor* lastDecor = nullptr;
};

std::unique_ptr<CCallExpr> CallOf(const std::string& name, std::initializer_list<int32_t> values) {
    auto site = std::make_unique<CCallExpr>(name, "");
    for (int32_t value : values) site->AddArgument(std::make_unique<CConstantExpr>(MakeIntVariant(value)));
    return site;
}

// What the general way gives for the call, by name through the provider.
std::string ByName(CFunctionProvider& functions, const std::string& name, int32_t value) {
    CFunctionRef call(name);
    call.arguments = {MakeIntVariant(value)};
    CVariant result;
    functions.CallFunction(result, call);
    return result.IsEmpty() ? "<empty>" : result.GetString();
}
} // namespace

// One call site evaluated against several hosts, module chains changing
// between calls, and a thread: it reaches what the general way reaches by
// name, every time, with the host the general way gives.
TEST(BuiltinRegistry, ACallSiteReachesWhatTheNameReaches) {
    CModuleMap base;
    CModuleMap first(&base);
    CModuleMap second;
    base.Register("Named", std::make_unique<CTextModuleFunction>("base", false));
    second.Register("Named", std::make_unique<CTextModuleFunction>("second", false));
    CModuleHost a(&first);
    CModuleHost b(&second);
    for (CModuleHost* host : {&a, &b}) {
        host->Define("Script\\Main.txt", [](CScriptProgram& p) { CBodyBuilder(AddMethod(p, "Main"), true).Wait(9).End(); });
        host->Run();
    }
    CScriptThread thread(&a, nullptr, CPath("Script\\Main.txt"), CCommand());
    const std::unique_ptr<CCallExpr> site = CallOf("Named", {3});
    struct Caller {
        CHostProviders* functions;
        CScriptHost* runsWith;
    };
    const Caller callers[] = {{&a, &a}, {&b, &b}, {&thread, &a}};
    const auto check = [&](const std::string& expected) {
        for (const Caller& caller : callers) {
            SCOPED_TRACE(expected);
            CScriptEnvironment environment(caller.functions, caller.functions);
            CTextModuleFunction::lastHost = nullptr;
            const CVariant value = site->Evaluate(environment).GetResolvedValue();
            const std::string text = value.IsEmpty() ? "<empty>" : value.GetString();
            EXPECT_EQ(text, ByName(*caller.functions, "Named", 3));
            EXPECT_EQ(CTextModuleFunction::lastHost, caller.runsWith);
            if (caller.runsWith == &a) EXPECT_EQ(text, expected);
        }
    };
    check("base3");
    // Registered in the map in front: it now wins.
    first.Register("Named", std::make_unique<CTextModuleFunction>("first", false));
    check("first3");
    // Replaced where it was found.
    first.Register("Named", std::make_unique<CTextModuleFunction>("again", false));
    check("again3");
    // A map made and dropped meanwhile changes nothing found.
    { CModuleMap passing(&first); }
    check("again3");
}

namespace {
// A core built-in answering a fixed text and recording the function
// provider of the environment it ran in.
CFunctionProvider* g_coreRanWith = nullptr;
void RegisterSiteCore(const char* text) {
    using CheckFn = void (*)(CTypeInfo&, const std::vector<CTypeInfo>&, const CTypeInfo*);
    using CallFn = void (*)(CVariant&, CBuiltinContext*, const std::vector<CVariant>&);
    static std::string s_text;
    s_text = text;
    CheckFn check = [](CTypeInfo& r, const std::vector<CTypeInfo>& a, const CTypeInfo*) {
        CheckBuiltinArgs(a, {kTypeInt});
        r = CTypeInfo(kTypeString);
    };
    CallFn call = [](CVariant& r, CBuiltinContext* context, const std::vector<CVariant>& arguments) {
        auto* environment = dynamic_cast<CScriptEnvironment*>(context);
        g_coreRanWith = environment ? environment->GetFunctions() : nullptr;
        r = MakeStringVariant(s_text + std::to_string(arguments.at(0).GetInt()));
    };
    RegisterBuiltin(GetCoreBuiltins(), "SiteCore", std::make_unique<CPlainBuiltin>(check, call));
}
} // namespace

// The same for a name only the core library holds: the site calls it in an
// environment over the providers of the host the general way ends in, until
// a module takes the name or the core built-in is replaced.
TEST(BuiltinRegistry, ACallSiteReachesTheCoreLibraryAsTheNameDoes) {
    RegisterSiteCore("core");
    CModuleMap base;
    CModuleMap first(&base);
    CModuleHost a(&first);
    CModuleHost b(&base);
    for (CModuleHost* host : {&a, &b}) {
        host->Define("Script\\Main.txt", [](CScriptProgram& p) { CBodyBuilder(AddMethod(p, "Main"), true).Wait(9).End(); });
        host->Run();
    }
    CScriptThread thread(&a, nullptr, CPath("Script\\Main.txt"), CCommand());
    const std::unique_ptr<CCallExpr> site = CallOf("SiteCore", {3});
    CHostProviders* const callers[] = {&a, &b, &thread};
    const auto check = [&](const std::string& forA, const std::string& forB) {
        for (CHostProviders* caller : callers) {
            SCOPED_TRACE(forA);
            CScriptEnvironment environment(caller, caller);
            g_coreRanWith = nullptr;
            const CVariant value = site->Evaluate(environment).GetResolvedValue();
            CFunctionProvider* const ranWith = g_coreRanWith;
            g_coreRanWith = nullptr;
            EXPECT_EQ(value.GetString(), ByName(*caller, "SiteCore", 3));
            EXPECT_EQ(ranWith, g_coreRanWith);
            EXPECT_EQ(value.GetString(), caller == &b ? forB : forA);
        }
    };
    check("core3", "core3");
    EXPECT_EQ(g_coreRanWith, static_cast<CFunctionProvider*>(&a)); // the thread's call ran with its owner
    RegisterSiteCore("replaced");
    check("replaced3", "replaced3");
    // A module of the chain takes the name from the core library.
    first.Register("SiteCore", std::make_unique<CTextModuleFunction>("module", false));
    check("module3", "replaced3");
    GetCoreBuiltins().erase("SiteCore");
}

// A module built-in's call passes its arguments and result without a trip
// to the heap once the site has found it.
TEST(BuiltinRegistry, AModuleCallTakesNothingFromTheHeap) {
    CModuleMap modules;
    modules.Register("AddInts", std::make_unique<CAddModuleFunction>());
    CModuleHost host(&modules);
    host.Define("Script\\Main.txt", [](CScriptProgram& p) { CBodyBuilder(AddMethod(p, "Main"), true).Wait(9).End(); });
    host.Run();
    const std::unique_ptr<CCallExpr> site = CallOf("AddInts", {40, 2});
    CScriptEnvironment environment(&host, &host);
    EXPECT_EQ(site->Evaluate(environment).GetResolvedValue().GetInt(), 42);
    int32_t answer = 0;
    EXPECT_EQ(CountAllocations([&] { answer = site->Evaluate(environment).GetResolvedValue().GetInt(); }), 0);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(CAddModuleFunction::lastHost, &host);
    EXPECT_EQ(CAddModuleFunction::lastDecor, host.GetRootDecor());
}
