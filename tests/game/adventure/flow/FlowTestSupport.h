#pragma once
// What the flow tests share: a base folder the flow files are written to
// (CP932 already, CR LF line ends), the boxes a step showed, a dump of a
// method's nodes, and a flow context of the test's own.
#include "core/CException.h"
#include "core/TempFolder.h"
#include "game/adventure/flow/CFlowCompiler.h"
#include "game/adventure/flow/CFlowScript.h"
#include "game/adventure/flow/FlowEpisodeNodes.h"
#include "script/compiler/ScriptCompiler.h"
#include "script/runtime/CScriptEnvironment.h"
#include "script/value/CLocalScopes.h"
#include "support/MessageBoxScript.h"

#include <functional>
#include <string>
#include <vector>

class CFlowTest : public CTempFolderTest {
protected:
    void SetUp() override {
        CTempFolderTest::SetUp();
        InstallScriptCompiler();
    }

    void Write(const std::string& relative, const std::string& text) const {
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        WriteNative(relative, crlf);
    }
    // "Flow\Main.txt" holding `text`, compiled without parent or registry.
    void Compile(const std::string& text, CFlowScript& script) {
        Write("Flow\\Main.txt", text);
        CFlowCompiler compiler(nullptr, nullptr, nullptr);
        compiler.Compile(CPath("Flow\\Main.txt"), script);
    }
    // The codes of the boxes `action` showed ("40197-697 40197-92"), or "ok".
    std::string Codes(const std::function<void()>& action) {
        CMessageBoxScript boxes;
        try {
            action();
        } catch (const CException_Abort&) {
        }
        m_boxes = boxes.Shown();
        return boxes.TakeCodes();
    }
    std::string FirstBoxText() const { return m_boxes.empty() ? std::string() : m_boxes.front().text; }

private:
    std::vector<CMessageBoxRequest> m_boxes;
};

// One word per node: E expression, B<skip> branch, W<v:skip,...|default>
// switch, J<distance> jump, D<name> local, S<op>:<tag> scope, F finish,
// P<word> placeholder, T<text> trace, L<label> deferred, and the episode
// nodes by their call ("Q<label>", "A<label>", "M<label>", "V", "K<id>",
// "G").
std::string DumpFlowMethod(const CStatementBlock& block);

// A flow context over local scopes and a table of globals (a copy of a
// script's), as the play scene steps a method, without the scene.
class CFlowTestRunner final : public CFlowRunner, public CVariableProvider {
public:
    explicit CFlowTestRunner(const CScriptStruct& globals) : m_globals(globals) {}
    CFlowFrame& GetFlowState() override { return m_frame; }
    void Evaluate(CVariant& result, const CExpression& expression) override {
        CScriptEnvironment environment(nullptr, this);
        expression.Evaluate(result, environment);
    }
    CLocalScopes& GetLocalScopes() override { return m_scopes; }
    void Finish() override { finished = true; }
    void Trace(const std::string& text) override { traces.push_back(text); }

    CTypedVariable* FindVariable(const CQualifiedName& name) override {
        if (CTypedVariable* local = m_scopes.Find(name.name)) return local;
        return m_globals.Find(name.name);
    }
    CTypedVariable* FindGlobalVariable(const CQualifiedName&) override { return nullptr; }
    CScriptClass* FindStructType(const std::string&) override { return nullptr; }
    int32_t GetHostKind() const override { return 0; }

    // Steps the method from its start the way the play scene does, at most
    // `limit` nodes; false when the limit stopped it.
    bool Run(const CStatementBlock& block, int64_t limit);

    int32_t Global(const std::string& name) { return m_globals.Find(name)->GetValue().GetInt(); }

    bool finished = false;
    std::vector<std::string> traces;
    int64_t steps = 0;

private:
    CFlowFrame m_frame;
    CLocalScopes m_scopes;
    CScriptStruct m_globals;
};
