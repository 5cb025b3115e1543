#pragma once
// Scenes for the command tests: a headless scene host whose script files
// are texts in memory, which records the action-ended notices and the error
// boxes; and helpers that compile one statement and look at what it built.
#include "core/CException.h"
#include "script/runtime/CScriptProgram.h"
#include "script/value/CVariant.h"
#include "support/MessageBoxScript.h"
#include "support/CSceneTestHost.h"
#include "support/LineEnds.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDecorNode;

class CCommandSceneHost : public CSceneTestHost {
public:
    explicit CCommandSceneHost(std::string mainScript = std::string(), int32_t width = 320, int32_t height = 240);
    ~CCommandSceneHost() override;

    // Starts "Main" of the script given to the constructor.
    void Start();
    // Adds a plain Node child of the root, entered and shown.
    CDecorNode& AddNode(const std::string& name, double x = 0, double y = 0);

    void OnActionEnded(CDecor* decor, int32_t action) override;
    // "ended <name> <channel>" per notice, mixed with what tests add.
    std::vector<std::string> log;

protected:
    void CompileProgram(const CPath& path, CScriptProgram& program) override;

private:
    std::string m_main;
};

// Answers the boxes shown while a test runs and keeps their codes
// ("20568-152"); installs the compiler and the stage commands.
class CCommandTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The codes of the boxes shown since the last call, joined by blanks, or
    // "ok".
    std::string TakeBoxes() { return m_script->TakeCodes(); }

    // Compiles "method Main() { <statement> }" into m_program, in a script
    // that declares `version` first (0: none); "ok", or the box codes.
    std::string ErrorOf(const std::string& statement, int32_t version = 0);
    // Compiles the statement and gives the instructions of Main.
    const CCodeBlock* Build(const std::string& statement);
    // The instructions of Main that the statements made: the command nodes
    // and deferred steps, without scope, passage and method-end steps.
    std::vector<const CInstruction*> Commands(const std::string& statement);

    std::unique_ptr<CMessageBoxScript> m_script;
    // The caption of the last box ErrorOf saw ("" when none).
    std::string m_lastCaption;
    std::unique_ptr<CScriptProgram> m_program;
};

// Script values for the commands' constructors.
CVariant IntValue(int32_t value);
CVariant FloatValue(double value);
CVariant WordValue(const char* word);

