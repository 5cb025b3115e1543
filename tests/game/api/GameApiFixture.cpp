/*
 * Puts a play on the sample definitions behind the game built-ins and turns script expressions
 * into text that a table of rows can be checked against. SetUp installs the clock, compiler,
 * module and definitions before the play that needs them, and TearDown takes the hooks and the
 * context away. Run sends a row to Eval or Box, and both name the value through Describe. The
 * definitions outlive a single test, so a test that edits them has to put them back.
 */
#include "GameApiFixture.h"

#include "core/BaseFolder.h"
#include "core/NativePath.h"
#include "core/Timing.h"
#include "game/battle/scene/DefinitionSources.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CExpression.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CCommand.h"
#include "script/value/ScriptContainers.h"

#ifndef QM_SAMPLE_DATA
#error "QM_SAMPLE_DATA names the sample data folder"
#endif

CDefinitionDatabase* CGameApiTest::s_database = nullptr;

namespace {
std::string Describe(const CVariant& value) {
    switch (value.GetCode()) {
    case kTypeBool: return value.GetBool() ? "true" : "false";
    case kTypeInt: return std::to_string(value.GetInt());
    case kTypeFloat: return "float " + std::to_string(value.GetFloat());
    case kTypePercent: return "percent " + std::to_string(value.GetFloat());
    case kTypeString: return "\"" + value.GetString() + "\"";
    case kTypePath: {
        // Names read from the definitions carry the data folder in front.
        std::string text = value.GetPath()->GetText();
        // Finding the folder at position 0 is a prefix test, so a path outside the data folder
        // keeps its full text.
        if (text.rfind(GetBaseFolder(), 0) == 0) text.erase(0, GetBaseFolder().size());
        return "path " + text;
    }
    case kTypeCommand: return "@" + value.GetCommand()->GetName();
    case kTypeVoid: return "void";
    case kTypeVector: {
        std::string text = "[";
        const CScriptVector& vector = *value.GetVector();
        for (int32_t i = 0; i < vector.GetCount(); ++i) text += (i ? ", " : "") + Describe(*vector.GetAt(i));
        return text + "]";
    }
    default: return "type " + std::to_string(value.GetCode());
    }
}
} // namespace

void CGameApiTest::SetUp() {
    SetClockHooks([] { return uint32_t{1000}; }, nullptr);
    InstallScriptCompiler();
    RegisterGameModule();
    // The sample definitions are read once for the whole program.
    if (!s_database) {
        // The closing backslash belongs to the folder, so Describe leaves "Image\a.png" and not
        // "\a.png".
        SetBaseFolder(NativeTextToEngine(QM_SAMPLE_DATA) + "\\");
        s_database = new CDefinitionDatabase();
        InstallDefinitionSources();
        // The conditions call the game built-ins.
        ASSERT_EQ(s_database->LoadAll(0, &m_host, nullptr), 0);
    }
    m_share.definitions = s_database;
    m_play.NewGame(*s_database, m_share);
    m_play.SetPlayerCountry("赤国");
    SetGameDataContext(this);
}

void CGameApiTest::TearDown() {
    // The context is the fixture itself, which gtest destroys after the test; left installed, it
    // would dangle.
    SetGameDataContext(nullptr);
    SetClockHooks(nullptr, nullptr);
}

std::string CGameApiTest::Eval(const std::string& text) {
    CScriptEnvironment environment(&m_host, &m_host);
    const CExpression expression = CompileExpressionText(environment, text, false);
    // An empty expression means the compiler refused the text, so a row can expect the refusal
    // itself.
    if (expression.IsEmpty()) return "refused: " + environment.GetErrorText();
    return Describe(EvaluateExpression(environment, expression));
}

std::string CGameApiTest::Box(const std::string& text) {
    CMessageBoxScript boxes;
    std::string value;
    try {
        value = Eval(text);
    } catch (const CException_Abort&) {
        return boxes.TakeCodes();
    } catch (const CException_Operate&) {
        return "operate";
    }
    return "no box: " + value;
}

void CGameApiTest::Run(const std::vector<CExpressionRow>& rows) {
    for (const CExpressionRow& row : rows) {
        const std::string want = row.want;
        std::string got;
        try {
            // The wanted text picks the path: for "box 40218-242" Box gives "40218-242" and the
            // prefix is put back. A plain value 3 becomes "box no box: 3", which fails the row.
            got = want.rfind("box ", 0) == 0 ? "box " + Box(row.expression) : Eval(row.expression);
        } catch (const std::exception& e) {
            // An exception becomes the row's text, so the rows after it still run.
            got = std::string("threw ") + e.what();
        } catch (...) {
            got = "threw";
        }
        EXPECT_TRUE(got == want) << EngineTextToNative(row.expression) << "\n  gives " << EngineTextToNative(got)
                                 << "\n  wanted " << EngineTextToNative(want);
    }
}
