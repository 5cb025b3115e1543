/*
 * Holds the registered battle built-ins against an index table pulled in as initializer rows, then
 * tries the host that offers them to condition scripts. Each row's signature text is parsed into
 * type codes, and those codes are fed back to the registered function's own argument check, so the
 * table and the registration must agree in both directions. The fixture registers the modules
 * before every test. The last test stacks the battle host on a small provider that knows only the
 * engine's names, to show which layer answers for which name.
 */
#include "BattleSceneFixture.h"

#include "core/CException.h"
#include "game/api/GameModule.h"
#include "game/battle/scene/BattleModule.h"
#include "game/defs/CDefinitionDatabase.h"
#include "game/defs/DefinitionHandlers.h"
#include "game/defs/DefinitionReader.h"
#include "script/runtime/BuiltinRegistry.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CFunctionRef.h"
#include "stage/EngineBuiltins.h"

#include <map>
#include <sstream>

namespace {

struct CBattleIndexRow {
    // The position of a row matters as well as its content: the first test compares names index by
    // index with the registration order.
    const char* name;
    const char* signature;
    bool changesState;
};
const CBattleIndexRow kBattleIndex[] = {
#include "BattleBuiltinIndex.inc"
};

// "(string piece, int) -> vector of int": argument codes, result, element.
struct CBattleSignature {
    std::vector<CTypeInfo> arguments;
    int32_t result = -1;
    // Stays -1 unless the result is a vector, so it may be read only after checking the result
    // code.
    int32_t element = -1;
};

// An unknown word gives -1 instead of failing here, so a new type word used in the index has to be
// added to this map too.
int32_t BattleTypeCode(const std::string& word) {
    static const std::map<std::string, int32_t> kWords = {
        {"bool", kTypeBool}, {"int", kTypeInt},   {"float", kTypeFloat}, {"string", kTypeString},
        {"path", kTypePath}, {"command", kTypeCommand}, {"void", kTypeVoid}, {"vector", kTypeVector}};
    auto found = kWords.find(word);
    return found == kWords.end() ? -1 : found->second;
}

// Expects text that opens with "(" and contains both ")" and "->". For "(string piece, int) ->
// vector of int" the cut between the brackets is "string piece, int", which splits at the comma
// into "string piece" and " int"; the first word of each is the type and a parameter name after it
// is dropped. "()" leaves an empty stream, so the loop never runs and the list stays empty.
CBattleSignature ReadBattleSignature(const std::string& text) {
    CBattleSignature signature;
    std::stringstream arguments(text.substr(1, text.find(')') - 1));
    for (std::string argument; std::getline(arguments, argument, ',');) {
        std::stringstream words(argument);
        std::string type;
        words >> type;
        signature.arguments.emplace_back(BattleTypeCode(type));
    }
    std::stringstream result(text.substr(text.find("->") + 2));
    std::string word, of, element;
    // A plain result such as "int" fills only the first word; the other two stay empty and are not
    // looked at.
    result >> word >> of >> element;
    signature.result = BattleTypeCode(word);
    if (signature.result == kTypeVector) signature.element = BattleTypeCode(element);
    return signature;
}

// Turns the refusal that CheckArgs throws into false, so tests can expect either answer. Any other
// exception type passes through and fails the test. The caller's result is written only on
// acceptance.
bool AcceptsArguments(const CModuleFunction& function, const std::vector<CTypeInfo>& arguments,
                      CTypeInfo* result = nullptr) {
    CTypeInfo type;
    try {
        function.CheckArgs(type, arguments, nullptr);
    } catch (const CException_Operate&) {
        return false;
    }
    if (result) *result = type;
    return true;
}

class BattleBuiltinRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallStageSubsystem();
        RegisterGameModule();
        RegisterBattleBuiltins();
    }
};

// Every name of the index is registered, in its order, and nothing else.
TEST_F(BattleBuiltinRegistryTest, TheModuleHoldsTheIndexInItsOrder) {
    const std::vector<std::string>& order = GetBattleBuiltinOrder();
    // The fixed count catches a name dropped from the index and the registration together. Both
    // size checks are ASSERTs because the loop below uses one index for both lists. Adding a
    // built-in means changing this number and the one in the second-registration test.
    ASSERT_EQ(std::size(kBattleIndex), 174u);
    ASSERT_EQ(order.size(), std::size(kBattleIndex));
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], kBattleIndex[i].name) << i;
        EXPECT_NE(FindBattleBuiltin(kBattleIndex[i].name), nullptr) << kBattleIndex[i].name;
        EXPECT_EQ(GetBattleModule().Find(kBattleIndex[i].name), FindBattleBuiltin(kBattleIndex[i].name));
    }
    // The chain behind answers the rest: a game and an engine name.
    EXPECT_EQ(FindBattleBuiltin("GetTechName"), nullptr);
    EXPECT_NE(GetBattleModule().Find("GetTechName"), nullptr);
    EXPECT_NE(GetBattleModule().Find("GetConfig_SEVolume"), nullptr);
}

// Each signature is accepted as declared; an argument more, one less and an
// int for a float are refused; the result and the flag are the index's.
TEST_F(BattleBuiltinRegistryTest, SignaturesAndFlagsAreTheIndexs) {
    for (const CBattleIndexRow& row : kBattleIndex) {
        const CModuleFunction* function = FindBattleBuiltin(row.name);
        ASSERT_NE(function, nullptr) << row.name;
        const CBattleSignature signature = ReadBattleSignature(row.signature);
        CTypeInfo result;
        // An ASSERT, since the result type compared next is filled only when the arguments were
        // accepted.
        ASSERT_TRUE(AcceptsArguments(*function, signature.arguments, &result)) << row.name;
        EXPECT_EQ(result.GetCode(), signature.result) << row.name;
        if (signature.result == kTypeVector) {
            EXPECT_EQ(result.GetElement(0).GetCode(), signature.element) << row.name;
        }
        EXPECT_EQ(function->IsSideEffecting(), row.changesState) << row.name;
        EXPECT_FALSE(function->ReadsScript()) << row.name;
        std::vector<CTypeInfo> more = signature.arguments;
        more.emplace_back(kTypeInt);
        EXPECT_FALSE(AcceptsArguments(*function, more)) << row.name << " took an argument more";
        // A function without arguments has none to drop, and end() - 1 on an empty vector is
        // invalid.
        if (!signature.arguments.empty()) {
            std::vector<CTypeInfo> less(signature.arguments.begin(), signature.arguments.end() - 1);
            EXPECT_FALSE(AcceptsArguments(*function, less)) << row.name << " took one less";
        }
        for (size_t i = 0; i < signature.arguments.size(); ++i) {
            if (signature.arguments[i].GetCode() != kTypeFloat) continue;
            // Starts again from the declared types each time, so exactly one float is swapped per
            // check: (float, int, float) gives two checks, at positions 0 and 2.
            std::vector<CTypeInfo> asInt = signature.arguments;
            asInt[i] = CTypeInfo(kTypeInt);
            EXPECT_FALSE(AcceptsArguments(*function, asInt)) << row.name << " took an int for a float";
        }
    }
}

// A second registration changes no module and makes no objects.
TEST_F(BattleBuiltinRegistryTest, ASecondRegistrationMakesNothing) {
    // SetUp has already registered once, so this number and the pointer below are the state that
    // the repeated call must leave alone.
    const uint32_t generation = GetModuleGeneration();
    const CModuleFunction* first = FindBattleBuiltin("Battle_GetTurn");
    RegisterBattleBuiltins();
    EXPECT_EQ(GetModuleGeneration(), generation);
    EXPECT_EQ(FindBattleBuiltin("Battle_GetTurn"), first);
    EXPECT_EQ(GetBattleBuiltinOrder().size(), 174u);
}

// The engine's built-ins, standing for a reader's own function source.
class CEngineOnlyFunctions : public CFunctionProvider {
public:
    // Only the plain name is looked up; any qualifier is ignored.
    bool HasFunction(const CQualifiedName& name) override { return HasBuiltin(name.name); }
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& argumentTypes) override {
        GetBuiltinType(result, name.name, argumentTypes);
    }
    void IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) override {
        IsBuiltinSideEffecting(name.name, sideEffecting);
    }
    void CallFunction(CVariant&, const CFunctionRef&) override {}
    void CallMethod(CVariant&, CScriptStruct*, const std::string&, const CFunctionRef&) override {}
    bool HasBuiltin(const std::string& name) override { return GetEngineBuiltins().Has(name); }
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override {
        GetEngineBuiltins().GetResultType(result, name, argumentTypes);
    }
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override {
        sideEffecting = GetEngineBuiltins().IsSideEffecting(name);
    }
    // A fixed 0 without running the built-in, as compiling needs only the lookup, type and
    // side-effect answers.
    void CallBuiltin(CVariant& result, const CFunctionRef&, CDecor*) override { result.SetInt(0); }
};

// Conditions compile with battle names in front of the reader's source and
// with the reader's own names behind them; nothing runs through the host.
TEST_F(BattleBuiltinRegistryTest, TheConditionHostCompilesAndNeverRuns) {
    InstallStageSubsystem();
    CEngineOnlyFunctions engine;
    // The host and the environment are given addresses, so the provider is declared first and is
    // destroyed last.
    CBattleBuiltinHost host(&engine);
    CScriptEnvironment environment(&host, nullptr);
    const CExpression turn = CompileExpressionText(environment, "Battle_GetTurn() > 2 && Battle_IsTurnPlayer()", false);
    ASSERT_FALSE(turn.IsEmpty()) << environment.GetErrorText();
    // Mixes an engine name with a battle name, so a single expression needs both layers to answer.
    EXPECT_FALSE(CompileExpressionText(environment, "GetConfig_SEVolume() == GetConfig_SEVolume() || Battle_IsEnd()", false).IsEmpty())
        << environment.GetErrorText();
    // The flag is reused on purpose: the first call must turn it true, and the second must write
    // false over that.
    bool changes = false;
    host.IsBuiltinSideEffecting("Battle_BraveAdd", changes);
    EXPECT_TRUE(changes);
    host.IsBuiltinSideEffecting("Battle_GetBrave", changes);
    EXPECT_FALSE(changes);
    // A battle name with a wrong argument is refused when compiled.
    CTypeInfo type;
    EXPECT_THROW(host.GetBuiltinType(type, "Battle_GetTurn", {CTypeInfo(kTypeInt)}), CException_Operate);
    // The reader's source alone does not know the battle's names.
    CScriptEnvironment plain(&engine, nullptr);
    // A failed compile shows as an empty expression, not as an exception.
    EXPECT_TRUE(CompileExpressionText(plain, "Battle_GetTurn() > 2", false).IsEmpty());
    // Running a condition through the host is a fault, by call form.
    CVariant value;
    // An empty call is enough, because the host must refuse before it uses one. Each call form has
    // its own code, so a form that ended up in another's path would show.
    CFunctionRef call;
    EXPECT_EQ(BoxCodes([&] { host.CallFunction(value, call); }), "40222-80");
    EXPECT_EQ(BoxCodes([&] { host.CallMethod(value, nullptr, "S", call); }), "40222-113");
    EXPECT_EQ(BoxCodes([&] { host.CallBuiltin(value, call, nullptr); }), "40222-107");
}

} // namespace
