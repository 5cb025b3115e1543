#pragma once
#include "script/runtime/CScriptHost.h"
#include "script/value/CLocalScopes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CCallInfo;
class CFilePathRegistry;
class CFlowNode;
class CFlowScript;
class CLexer;
class CPath;
class CStatementBlock;

// Deepest nesting of statement bodies (blocks, branches, loops, cases) and
// of include directives in one flow file.
constexpr int32_t kMaxFlowNesting = 64;
constexpr int32_t kMaxFlowIncludeDepth = 32;

// Compiles an episode flow file, with every file it includes, into a flow
// script: methods of flow nodes and the globals with their initial values.
// It is also the variable lookup of the expressions it compiles: the
// method's locals, then the script's globals, then the parent lookup. One
// compiler serves one compilation (or one deferred call at run time).
class CFlowCompiler final : public CVariableProvider {
public:
    // `parent` (where names the script does not declare are found),
    // `functions` and `registry` (episode ids) may be null.
    CFlowCompiler(CVariableProvider* parent, CFunctionProvider* functions, const CFilePathRegistry* registry);
    ~CFlowCompiler() override;

    // Empties `script` and fills it from the file; every fault is fatal.
    void Compile(const CPath& path, CFlowScript& script);
    // The node of one call whose arguments are evaluated now; null when the
    // name is no call kind. Paths resolve against the base path.
    std::unique_ptr<CFlowNode> ParseEpisodeKind(const CCallInfo& call, const std::string& label);
    void SetBasePath(const std::string& basePath) { m_basePath = basePath; }

    CTypedVariable* FindVariable(const CQualifiedName& name) override;
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    CScriptClass* FindStructType(const std::string& className) override;
    int32_t GetHostKind() const override { return 0; }

private:
    class CLoopScope;
    void CompileFile(const CPath& path);
    void ParseFile(CLexer& lexer);
    void ParseDirective(CLexer& lexer);
    void ParseGlobal(CLexer& lexer, const std::string& typeWord);
    void ParseMethod(CLexer& lexer);
    void ParseParameters(CLexer& lexer, CStatementBlock& block);
    int32_t ParseStatement(CLexer& lexer, CStatementBlock& block);
    // ParseStatement without placing the nodes; `line` gets the line of the
    // statement's first word.
    int32_t ParseStatementAt(CLexer& lexer, CStatementBlock& block, int32_t& line);
    void ParseNested(CLexer& lexer, CStatementBlock& block);
    void ParseBlock(CLexer& lexer, CStatementBlock& block);
    void ParseIf(CLexer& lexer, CStatementBlock& block);
    void ParseWhile(CLexer& lexer, CStatementBlock& block);
    void ParseDo(CLexer& lexer, CStatementBlock& block);
    void ParseFor(CLexer& lexer, CStatementBlock& block);
    void ParseSwitch(CLexer& lexer, CStatementBlock& block);
    void ParseLoopExit(CLexer& lexer, CStatementBlock& block, const std::string& word);
    void ParseEpisodeMark(CLexer& lexer, CStatementBlock& block);
    void ParseLocal(CLexer& lexer, CStatementBlock& block, const std::string& typeWord);
    void ParseLabelledCall(CLexer& lexer, CStatementBlock& block);
    void ParseEpisodeCall(const std::string& label, CLexer& lexer, const std::string& name, CStatementBlock& block);
    // The pieces the statements share.
    CExpression ParseCondition(CLexer& lexer);
    CExpression ParseExpression(CLexer& lexer, int line);
    // Type word read: the type with its dimensions, the name, the
    // initializer (may be empty) and the ending ";".
    void ParseDeclarator(CLexer& lexer, const std::string& typeWord, CTypeInfo& type, std::vector<int32_t>& dimensions,
                         std::string& name, CExpression& initializer, int voidLine, int notTypeLine);
    // Placeholders of "break", "continue" and "pop" left in a loop's body
    // become jumps and scope nodes; the targets are body positions.
    void ResolveLoopExits(CStatementBlock& body, int32_t breakTarget, int32_t continueTarget, int32_t popTag);
    void AppendBody(CStatementBlock& block, CStatementBlock& body);
    bool IsTypeWord(CLexer& lexer, const std::string& word);

    CVariableProvider* m_parent;
    CFunctionProvider* m_functions;
    const CFilePathRegistry* m_registry;
    CPath* m_path = nullptr;
    // The file being read (an included one while it is), as its path reads.
    std::string m_file;
    std::string m_mainFolder;
    std::string m_basePath;
    CFlowScript* m_script = nullptr;
    std::set<std::string> m_labels;
    std::string m_method;
    CLocalScopes m_scopes;
    int32_t m_depth = 0;
    int32_t m_loops = 0;
    int32_t m_labelCounter = 1;
    int32_t m_nesting = 0;
    // Files being read, outermost first, by key: a file that includes one
    // of them would include itself without end.
    std::vector<std::string> m_includeChain;
};
