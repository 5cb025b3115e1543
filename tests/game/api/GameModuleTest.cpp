/*
 * Holds the registered game built-ins against a written index of their names, signatures and
 * state-changing flags. ParseSignature turns the text of an index row into type codes, and Accepts
 * puts those to the built-in's own argument check, so the declared signature and altered ones go
 * the same way. The later tests call built-ins through small hosts that differ in whether they are
 * a game scene and of which kind. The fixture installs no game data context, so the built-ins
 * called here have to answer without one.
 */
#include "GameApiFixture.h"

#include "game/api/GameModule.h"
#include "game/api/GameSceneLink.h"

#include "core/CException.h"
#include "core/ErrorCause.h"
#include "script/runtime/CScriptHostBase.h"
#include "script/value/CFunctionRef.h"
#include "script/value/CTypeInfo.h"
#include "stage/EngineBuiltins.h"
#include "support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

struct CIndexRow {
    const char* name;
    const char* signature;
    bool changesState;
};
// The order of the rows matters as well as their content: RegistrationFollowsTheIndex compares
// positions in this array.
const CIndexRow kIndex[] = {
#include "GameBuiltinIndex.inc"
};

// A signature as the tables write it: "(string unit, int) -> vector of string".
struct CSignature {
    std::vector<CTypeInfo> arguments;
    int32_t result = 0;
    int32_t element = 0; // of a vector result
};

// An unknown or empty word gives -1, which the index test catches by asking for codes above 0.
int32_t CodeOfWord(const std::string& word) {
    static const std::map<std::string, int32_t> kCodes = {
        {"bool", kTypeBool},       {"int", kTypeInt},   {"float", kTypeFloat}, {"percent", kTypePercent},
        {"string", kTypeString},   {"command", kTypeCommand}, {"path", kTypePath}, {"void", kTypeVoid},
        {"variant", kTypeVariant},
        {"vector", kTypeVector}};
    auto it = kCodes.find(word);
    return it == kCodes.end() ? -1 : it->second;
}

// Expects an opening bracket first, then a closing one and an arrow. "(string unit, int) -> vector
// of string" has its ')' at 17, so the 16 characters "string unit, int" are split at the comma
// into string and int, and the rest gives vector with the element string. "()" leaves an empty
// stream, so the loop never runs and there are no arguments.
CSignature ParseSignature(const std::string& text) {
    CSignature signature;
    const size_t close = text.find(')');
    std::stringstream arguments(text.substr(1, close - 1));
    std::string argument;
    while (std::getline(arguments, argument, ',')) {
        std::stringstream words(argument);
        std::string type;
        words >> type; // a parameter name may follow the type
        signature.arguments.emplace_back(CodeOfWord(type));
    }
    std::stringstream result(text.substr(text.find("->") + 2));
    std::string word, of, element;
    result >> word >> of >> element;
    signature.result = CodeOfWord(word);
    // For any other result the element stays 0, which the signature test reads as nothing to
    // compare.
    if (signature.result == kTypeVector) signature.element = CodeOfWord(element);
    return signature;
}

// CheckArgs refuses by throwing CException_Operate, which becomes false here; another kind of
// exception passes through and fails the test. The caller's result is written only when the
// arguments are accepted.
bool Accepts(const CModuleFunction& function, const std::vector<CTypeInfo>& arguments, CTypeInfo* result = nullptr) {
    CTypeInfo type;
    try {
        function.CheckArgs(type, arguments, nullptr);
    } catch (const CException_Operate&) {
        return false;
    }
    if (result) *result = type;
    return true;
}

class GameModuleTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterGameModule(); }
};

TEST_F(GameModuleTest, TheIndexParsesAndNamesEachBuiltinOnce) {
    std::map<std::string, int> seen;
    for (const CIndexRow& row : kIndex) {
        const CSignature signature = ParseSignature(row.signature);
        EXPECT_GT(signature.result, 0) << row.name;
        for (const CTypeInfo& argument : signature.arguments) EXPECT_GT(argument.GetCode(), 0) << row.name;
        // A new name starts at 0 in the map, so its first row counts 1 and a repeated one 2, which
        // fails.
        EXPECT_EQ(++seen[row.name], 1) << row.name;
    }
    // The expected size is written out, so adding or removing an index row means changing it here
    // too.
    EXPECT_EQ(std::size(kIndex), 534u);
}

// The registered names follow the index order, each once, and every one of
// them is in the index.
TEST_F(GameModuleTest, RegistrationFollowsTheIndex) {
    std::map<std::string, size_t> position;
    for (size_t i = 0; i < std::size(kIndex); ++i) position[kIndex[i].name] = i;
    const std::vector<std::string>& order = GetGameBuiltinOrder();
    ASSERT_FALSE(order.empty());
    size_t last = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        auto it = position.find(order[i]);
        // This has to stop the test, since the iterator is dereferenced just below.
        ASSERT_NE(it, position.end()) << order[i] << " is not in the index";
        // The first name has nothing before it, and its position may be 0, which is not greater
        // than the starting value of last. Later positions must rise strictly but may leave gaps:
        // 0, 3, 7 passes, while 0, 3, 3 fails.
        if (i > 0) {
            EXPECT_GT(it->second, last) << order[i] << " out of order";
        }
        last = it->second;
    }
}

// Each signature is accepted as declared; an argument more, one less and an
// int where a float is declared are refused; the result type and the flag
// are the index's.
TEST_F(GameModuleTest, SignaturesAndFlagsAreTheIndexs) {
    const CModuleMap& module = GetGameBuiltins();
    int checked = 0;
    for (const CIndexRow& row : kIndex) {
        const CModuleFunction* function = module.Find(row.name);
        // An index row may have no function behind it; the count after the loop makes sure that
        // the rows checked are as many as the names registered.
        if (!function) continue;
        ++checked;
        const CSignature signature = ParseSignature(row.signature);
        CTypeInfo result;
        ASSERT_TRUE(Accepts(*function, signature.arguments, &result)) << row.name;
        EXPECT_EQ(result.GetCode(), signature.result) << row.name;
        if (signature.element) {
            // The count is asserted first because the next line reads element 0.
            ASSERT_EQ(result.GetElementCount(), 1) << row.name;
            EXPECT_EQ(result.GetElement(0).GetCode(), signature.element) << row.name;
        }
        std::vector<CTypeInfo> more = signature.arguments;
        more.emplace_back(kTypeInt);
        EXPECT_FALSE(Accepts(*function, more)) << row.name << " with an argument more";
        if (!signature.arguments.empty()) {
            std::vector<CTypeInfo> less(signature.arguments.begin(), signature.arguments.end() - 1);
            EXPECT_FALSE(Accepts(*function, less)) << row.name << " with an argument less";
        }
        for (size_t i = 0; i < signature.arguments.size(); ++i) {
            std::vector<CTypeInfo> wrong = signature.arguments;
            const int32_t code = wrong[i].GetCode();
            // Picks a type that differs from the declared one: int for float and string, string
            // for the rest. For (string, int) the calls tried are (int, int) and (string, string),
            // one wrong argument at a time.
            wrong[i] = CTypeInfo(code == kTypeFloat ? kTypeInt : code == kTypeString ? kTypeInt : kTypeString);
            EXPECT_FALSE(Accepts(*function, wrong)) << row.name << " argument " << i;
        }
        EXPECT_EQ(function->IsSideEffecting(), row.changesState) << row.name;
        // The flag is asked for a second time by name through the module, which must agree with
        // the function's own answer.
        EXPECT_EQ(module.IsSideEffecting(row.name), row.changesState) << row.name;
    }
    EXPECT_EQ(checked, static_cast<int>(GetGameBuiltinOrder().size()));
}

// Registering again changes nothing: the same objects under the same names.
TEST_F(GameModuleTest, ASecondRegistrationChangesNothing) {
    // A copy, not a reference: otherwise the comparison after registering could be the list
    // against itself.
    const std::vector<std::string> before = GetGameBuiltinOrder();
    std::vector<const CModuleFunction*> objects;
    for (const std::string& name : before) objects.push_back(GetGameBuiltins().Find(name));
    RegisterGameModule();
    RegisterGameModule();
    EXPECT_EQ(GetGameBuiltinOrder(), before);
    // Comparing addresses also catches a built-in replaced by an equal new object, which would
    // leave earlier pointers stale.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(GetGameBuiltins().Find(before[i]), objects[i]);
}

// Names the game module lacks reach the engine's map; unknown names are
// absent and leave the flag alone.
TEST_F(GameModuleTest, TheEngineModuleIsBehindTheGameModule) {
    const CModuleMap& module = GetGameBuiltins();
    EXPECT_EQ(module.Find("GetOffScreenW"), GetEngineBuiltins().Find("GetOffScreenW"));
    // Without this, two null pointers would satisfy the comparison above.
    EXPECT_NE(module.Find("GetOffScreenW"), nullptr);
    EXPECT_EQ(module.Find("NoSuchBuiltin"), nullptr);
    // Starts as int so that the change to the empty type shows.
    CTypeInfo type(kTypeInt);
    module.GetResultType(type, "NoSuchBuiltin", {});
    EXPECT_EQ(type.GetCode(), kTypeEmpty);
}

// A host that is a game scene of a chosen kind, with the game module.
class CKindHost : public CScriptHostBase, public CGameSceneLink {
public:
    explicit CKindHost(int32_t kind) : m_kind(kind) {}
    const CModuleMap* GetModuleMap() const override { return &GetGameBuiltins(); }
    int32_t GetSceneKind() const override { return m_kind; }
    const CVariant& GetSystemResult() const override { return m_result; }

private:
    int32_t m_kind;
    CVariant m_result;
};

TEST_F(GameModuleTest, FixedAnswersAndTheSceneKind) {
    struct Case {
        const char* name;
        bool isBool;
        // Holds both kinds of answer; for a bool, 0 is false and anything else true.
        int32_t want;
    };
    const Case cases[] = {
        {"Battle_IsPiecePlayer", true, 1},          {"Battle_IsFieldOnPiece", true, 0},
        {"Battle_GetFieldPieceX", false, 0},        {"Battle_GetFieldPieceY", false, 0},
        {"IsPartyUnitAll", true, 1},                {"IsExtraClear01", true, 1},
        {"IsExtraClear02", true, 1},                {"Develop_IsDevelopMode", true, 0},
        {"Develop_IsMapShowRouteLink", true, 0},    {"Develop_IsMissionForceExec", true, 0},
        {"Develop_IsBattleMovieSpecial", true, 0},  {"Develop_IsBattleSelectCommand", true, 0},
        {"Develop_IsBattleSelectResult", true, 0},  {"Develop_IsBattleAutoWin", true, 0},
        {"GetSelectStage", false, 0},
    };
    CKindHost host(0);
    for (const Case& c : cases) {
        // Takes the number of arguments from the index, so the table above needs only names. The
        // row found is used unchecked, so each name in the table must be in the index.
        const size_t count = ParseSignature(std::find_if(std::begin(kIndex), std::end(kIndex), [&](const CIndexRow& r) {
                                                return std::string(r.name) == c.name;
                                            })->signature)
                                 .arguments.size();
        // Every argument is the same string, whatever type the signature declares, since the
        // answers are expected to be fixed.
        const CVariant value = CallGameBuiltin(host, c.name, std::vector<CVariant>(count, MakeStringVariant("u1")));
        if (c.isBool) {
            // The type is asserted before the value is read as that type.
            ASSERT_EQ(value.GetCode(), kTypeBool) << c.name;
            EXPECT_EQ(value.GetBool(), c.want != 0) << c.name;
        } else {
            ASSERT_EQ(value.GetCode(), kTypeInt) << c.name;
            EXPECT_EQ(value.GetInt(), c.want) << c.name;
        }
    }
    // Kind 1 is the map and kind 2 the battle; kinds 0 and 3 must answer false to both.
    for (int32_t kind = 0; kind < 4; ++kind) {
        CKindHost scene(kind);
        EXPECT_EQ(CallGameBuiltin(scene, "IsStageMap").GetBool(), kind == 1) << kind;
        EXPECT_EQ(CallGameBuiltin(scene, "IsStageBattle").GetBool(), kind == 2) << kind;
    }
}

// A host that is no game scene (a sub-stage's script, a plain stage) never
// reaches a built-in's work: the box says where the call came from.
TEST_F(GameModuleTest, ABuiltinOutsideAGameSceneSaysSo) {
    // Offers the game module but does not derive from CGameSceneLink, which is the one difference
    // from CKindHost that matters here.
    class CPlainHost : public CScriptHostBase {
    public:
        const CModuleMap* GetModuleMap() const override { return &GetGameBuiltins(); }
    };
    InstallErrorCauseReporting();
    CPlainHost host;
    // The capture surrounds only the call and is ended before the checks, so their own output is
    // not swallowed.
    testing::internal::CaptureStderr();
    const std::string codes = BoxCodes([&] { (void)CallGameBuiltin(host, "IsStageMap"); });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(codes, "40218-90");
    EXPECT_NE(errors.find("a game built-in is called outside a game scene"), std::string::npos) << errors;
}

} // namespace
