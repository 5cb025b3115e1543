#pragma once
#include "core/CPath.h"
#include "script/runtime/CScriptHost.h"
#include "script/value/CLocalScopes.h"

#include <cstdint>
#include <map>
#include <string>

class CLexer;
class CScriptProgram;

// What compiling one script file needs: the host and its providers (so the
// script's expressions are typed against the host's names), the target
// program, the compile-time local scopes and the define table. At compile
// time the context answers as a provider itself.
class CCompileContext : public CVariableProvider, public CFunctionProvider {
public:
    CCompileContext(CVariableProvider* hostVariables, CFunctionProvider* hostFunctions, CScriptHost* host,
                    int32_t hostKind);
    ~CCompileContext() override;
    CCompileContext(const CCompileContext&) = delete;
    CCompileContext& operator=(const CCompileContext&) = delete;

    // Compiles one file into the program; an empty path is fatal.
    void CompileFile(const CPath& path, CScriptProgram* program, int32_t loaderValue);

    CScriptHost* GetHost() const { return m_host; }
    CScriptProgram* GetProgram() const { return m_program; }
    // The program a compilation that does not start from a file fills.
    void SetProgram(CScriptProgram* program) { m_program = program; }
    const CPath& GetSource() const { return m_source; }
    const CPath& GetCurrentFile() const { return m_currentFile; }
    void SetCurrentFile(const CPath& path) { m_currentFile = path; }
    const std::string& GetBaseFolder() const { return m_baseFolder; }
    const std::string& GetCurrentFolder() const { return m_currentFolder; }
    void SetFolders(const std::string& base, const std::string& current) {
        m_baseFolder = base;
        m_currentFolder = current;
    }
    int32_t GetLoaderValue() const { return m_loaderValue; }
    int32_t GetBlockMode() const { return m_blockMode; }
    void SetBlockMode(int32_t mode) { m_blockMode = mode; }
    int32_t GetFormatVersion() const { return m_version; }
    CLocalScopes& GetScopes() { return m_scopes; }
    // While a body compiles: the compiled declaration an unqualified name
    // resolves to among its locals, and its slot index. False when the name
    // is no local there (or no body is being compiled).
    bool FindLocalPlace(const std::string& name, uint64_t& entry, int32_t& index) const;
    std::map<std::string, std::string>& Defines() { return m_defines; }
    // The class being declared and the class whose code is compiled.
    void SetClasses(CScriptClass* declaring, CScriptClass* code) {
        m_declaringClass = declaring;
        m_codeClass = code;
    }

    // CVariableProvider
    CTypedVariable* FindVariable(const CQualifiedName& name) override;
    CTypedVariable* FindGlobalVariable(const CQualifiedName& name) override;
    CScriptClass* FindStructType(const std::string& className) override;
    int32_t GetHostKind() const override { return m_hostKind; }
    // The variable names a body being compiled can see (locals, members,
    // the program's globals), for the nearest names of a misspelt one.
    std::vector<std::string> ListVariableNames() const;

    // CFunctionProvider
    bool HasFunction(const CQualifiedName& name) override;
    void GetFunctionType(CTypeInfo& result, const CQualifiedName& name,
                         const std::vector<CTypeInfo>& argumentTypes) override;
    void IsSideEffecting(const CQualifiedName& name, bool& sideEffecting) override;
    void CallFunction(CVariant& result, const CFunctionRef& call) override;
    void CallMethod(CVariant& result, CScriptStruct* instance, const std::string& className,
                    const CFunctionRef& call) override;
    bool HasBuiltin(const std::string& name) override;
    void GetBuiltinType(CTypeInfo& result, const std::string& name,
                        const std::vector<CTypeInfo>& argumentTypes) override;
    void IsBuiltinSideEffecting(const std::string& name, bool& sideEffecting) override;
    void CallBuiltin(CVariant& result, const CFunctionRef& call, CDecor* rootDecor) override;

private:
    CScriptProgram* ModuleProgram(const std::string& qualifier) const;
    const class CCodeBlock* FindScriptFunction(const CQualifiedName& name) const;

    int32_t m_hostKind;
    int32_t m_loaderValue = 0;
    CScriptHost* m_host;
    CVariableProvider* m_hostVariables;
    CFunctionProvider* m_hostFunctions;
    CPath m_source;
    CPath m_currentFile;
    std::string m_baseFolder;
    std::string m_currentFolder;
    CScriptProgram* m_program = nullptr;
    CScriptClass* m_declaringClass = nullptr;
    CScriptClass* m_codeClass = nullptr;
    int32_t m_version = 100;
    int32_t m_blockMode = 0;
    CLocalScopes m_scopes;
    std::map<std::string, std::string> m_defines;
};

// Compiles every declaration of one source into the program; installed by
// the compiler. Syntax errors end in its own fatal box.
using DeclarationParser = void (*)(CCompileContext& context, CLexer& lexer, CScriptProgram& program);
void SetDeclarationParser(DeclarationParser parser);

// Reads one script file and runs the declaration parser over it: the text
// from its folder's archive, or else the token file "<title>.tkn" beside it.
// `relative` makes the file's own folder the base while it is read
// (included files).
void ReadSource(CCompileContext& context, const CPath& path, CScriptProgram& program, bool relative);
// The "Script Error" box of a script fault met while a source is read.
[[noreturn]] void ThrowSourceScriptError();
