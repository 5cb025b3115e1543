#include "RuntimeTestSupport.h"

#include "script/runtime/BuiltinRegistry.h"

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
